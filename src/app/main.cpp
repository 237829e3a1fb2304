#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "KRV58 4100 Presenze: la finestra principale non e' ancora disponibile.\n";
    return 0;
}

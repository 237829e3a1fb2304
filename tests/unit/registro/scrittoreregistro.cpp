// Records events in a register as an attendance window does: argument 1 the database file,
// 2 the company, 3 how many. Exits 1 at the first event that is not recorded.
#include "registro/registrolavoro.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    TRegistroLavoro registro(QString::fromLocal8Bit(argv[1]));
    if (!registro.isAperto()) {
        std::fprintf(stderr, "%s\n", qPrintable(registro.avviso()));
        return 1;
    }
    TEventoLavoro e;
    e.mese = {QStringLiteral("studio"), QStringLiteral("https://studio.example"),
              std::atoi(argv[2]), 0, QDate(2024, 3, 1)};
    e.tipo = TTipoEvento::Salvato;
    e.utente = QStringLiteral("demo");
    for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) {
        e.quando = QDateTime::currentDateTimeUtc();
        if (!registro.registra(e)) {
            std::fprintf(stderr, "evento %d non registrato\n", i);
            return 1;
        }
    }
    return 0;
}

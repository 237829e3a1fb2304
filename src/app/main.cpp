#include "app/ErrorReport.h"
#include "app/KeychainSecretStore.h"
#include "app/MDIFormU.h"
#include "app/WidgetsUserInterface.h"

int main(int argc, char* argv[]) {
    TPresenzeApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(TMDIForm::Title));
    TWidgetsUserInterface ui;
    TKeychainSecretStore secrets(QStringLiteral("Quorvenda KRV58 4100 Presenze"));

    TShellServices services;
    services.secrets = &secrets;
    TMDIForm mainWindow(std::move(services));
    mainWindow.start();
    return QApplication::exec();
}

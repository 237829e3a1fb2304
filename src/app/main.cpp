#include "app/ErrorReport.h"
#include "app/KeychainSecretStore.h"
#include "app/MDIFormU.h"
#include "app/WidgetsUserInterface.h"
#include "presenze/FormPresenzeU.h"

int main(int argc, char* argv[]) {
    TPresenzeApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(TMDIForm::Title));
    TWidgetsUserInterface ui;
    TKeychainSecretStore secrets(QStringLiteral("Quorvenda KRV58 4100 Presenze"));

    TShellServices services;
    services.secrets = &secrets;
    services.newChild = [](TJSONServerConnection& svcParms,
                           std::function<void(const QString&)> log) -> QWidget* {
        return new TFormPresenze(svcParms, std::move(log));
    };
    TMDIForm mainWindow(std::move(services));
    mainWindow.start();
    return QApplication::exec();
}

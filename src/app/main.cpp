// The program's start: --help and --version without a display, otherwise the application in
// Italian, its user interface and keychain, and the main window wired to the child windows.

#include "app/CostantiPresenze.h"
#include "app/ErrorReport.h"
#include "app/KeychainSecretStore.h"
#include "app/MDIFormU.h"
#include "app/TraduzioniQt.h"
#include "app/VerInfo.h"
#include "app/WidgetsUserInterface.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/registro/FormRegistroMese.h"

#include "presenze/model/documentopresenze.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <algorithm>
#include <cstring>

namespace {

// --help and --version: printed by the parser, which then ends the program. The options are
// the program's own, described in Italian (Qt's own help options are described in English);
// Qt's texts, the parser's messages included, in Italian as the rest of the program.
void opzioni(QCoreApplication& app) {
    caricaTraduzioniQt(app);
    QCoreApplication::setApplicationName(QString::fromLatin1(TMDIForm::Title));
    const TVerInfoRes info(QCoreApplication::applicationFilePath());
    QCoreApplication::setApplicationVersion(info.GetFileVersion());
    QCommandLineParser parser;
    parser.setApplicationDescription(info.GetUserDefKeyString(QStringLiteral("FileDescription")));
    const QCommandLineOption aiuto(
        {QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
        QStringLiteral("Mostra questo aiuto sulle opzioni ed esce."));
    const QCommandLineOption versione(
        {QStringLiteral("v"), QStringLiteral("version")},
        QStringLiteral("Mostra il prodotto e la sua versione ed esce."));
    parser.addOption(aiuto);
    parser.addOption(versione);
    parser.process(app);
    if (parser.isSet(aiuto))
        parser.showHelp(0);
    if (parser.isSet(versione))
        parser.showVersion();
}

bool soloInformazioni(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        for (const char* o : {"-h", "--help", "-?", "-v", "--version", "--help-all"})
            if (std::strcmp(argv[i], o) == 0)
                return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    // Without a display too.
    if (soloInformazioni(argc, argv)) {
        QCoreApplication app(argc, argv);
        opzioni(app);
        return 0;
    }
    TPresenzeApplication app(argc, argv);
    opzioni(app);
    // The menu entry of the installation, and its icon for the windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("krv58-presenze"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("krv58-presenze"),
                         QIcon(trovaFileProgramma(QStringLiteral("immagini/logo-presenze.jpg")))));
    TWidgetsUserInterface ui;
    TKeychainSecretStore secrets(QStringLiteral("Quorvenda KRV58 4100 Presenze"));

    TShellServices services;
    services.secrets = &secrets;
    services.newChild = [](TJSONServerConnection& svcParms,
                           std::function<void(const QString&)> log) -> QWidget* {
        return new TFormPresenze(svcParms, std::move(log));
    };
    services.newRegistro = [](TJSONServerConnection& svcParms,
                              std::function<void(const QString&)> log,
                              std::function<QWidget*()> apriPresenze) -> QWidget* {
        auto* registro = new TFormRegistroMese(svcParms, std::move(log), std::move(apriPresenze));
        // A batch command skips a month open with unsaved work in any attendance window.
        registro->setLavoroNonSalvato([](int azienda, int unita, const QDate& mese) {
            const QWidgetList finestre = QApplication::allWidgets();
            return std::any_of(finestre.begin(), finestre.end(), [&](QWidget* w) {
                const auto* f = qobject_cast<const TFormPresenze*>(w);
                if (!f || !f->isDatiModificati() || !f->documento().isCaricato())
                    return false;
                const TMesePresenze& m = f->documento().mese();
                return m.azienda == azienda && qMax(m.unita, 0) == unita && m.inizio == mese;
            });
        });
        return registro;
    };
    TMDIForm mainWindow(std::move(services));
    mainWindow.start();
    return QApplication::exec();
}

// Saves a picture of the screen with the main window (no session: the login is cancelled), its
// log switched on and the calculator shown over it, "3.5*2=" typed; with --login, first a
// picture of the login dialog alone:
//   principale_screenshot docs/principale.png [--login login.png]
// Run it under a display (xvfb-run) for the platform's fonts; the locale is the system's.

#include "app/CalcolatriceU.h"
#include "app/FormLoginU.h"
#include "app/MDIFormU.h"
#include "app/SecretStore.h"
#include "JSON/localpaths.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// No secrets: the login dialog offers no saved password.
class TNessunSegreto final : public TSecretStore {
public:
    Status read(const QString&, QByteArray&) override { return Status::Unavailable; }
    bool write(const QString&, const QByteArray&) override { return false; }
};

// After half a second of the event loop: the whole screen, or the window `w` alone.
bool salva(QWidget& w, const char* file, bool schermo) {
    QEventLoop attesa;
    QTimer::singleShot(500, &attesa, &QEventLoop::quit);
    attesa.exec();
    const QPixmap foto = schermo ? w.screen()->grabWindow(0) : w.grab();
    return foto.save(QString::fromLocal8Bit(file));
}

} // namespace

int main(int argc, char** argv) {
    // A per-user folder of its own: the user's saved logins are never read.
    QTemporaryDir profilo;
    qputenv("LOCALAPPDATA", profilo.path().toLocal8Bit());
    QApplication app(argc, argv);
    const bool conLogin = argc == 4 && std::strcmp(argv[2], "--login") == 0;
    if (argc != 2 && !conLogin) {
        std::fprintf(stderr, "usage: principale_screenshot FILE.png [--login LOGIN.png]\n");
        return 2;
    }
    // The logo and the manual where the build puts them beside the program.
    localpaths::setProgramFolder(QStringLiteral(PRESENZE_CARTELLA_PROGRAMMA));
    TNessunSegreto segreti;
    TShellServices servizi;
    servizi.secrets = &segreti;
    bool loginSalvato = true;
    servizi.showLogin = [&](TFormLogin& dialogo) {
        dialogo.show();
        loginSalvato = salva(dialogo, argv[3], false);
    };
    TMDIForm form(std::move(servizi));
    form.resize(1024, 640);
    form.show();
    form.findChild<QAction*>(QStringLiteral("swLog"))->trigger();
    if (conLogin)
        form.Login();
    form.findChild<QAction*>(QStringLiteral("mnCalc"))->trigger();
    auto* calc = form.findChild<TFormCalcolatrice*>();
    for (const QChar k : QStringLiteral("3,5*2="))
        calc->premi(k);
    const bool salvato = salva(form, argv[1], true);
    return salvato && loginSalvato ? 0 : 1;
}

// Saves a picture of the screen with the main window (no session: the login is skipped) and
// the calculator shown over it, "3.5*2=" typed:
//   principale_screenshot docs/principale.png
// Run it under a display (xvfb-run) for the platform's fonts.

#include "app/CalcolatriceU.h"
#include "app/MDIFormU.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: principale_screenshot FILE.png\n");
        return 2;
    }
    TShellServices servizi;
    servizi.showLogin = [](TFormLogin&) {};
    TMDIForm form(std::move(servizi));
    form.resize(1024, 640);
    form.show();
    form.findChild<QAction*>(QStringLiteral("mnCalc"))->trigger();
    auto* calc = form.findChild<TFormCalcolatrice*>();
    for (const QChar k : QStringLiteral("3,5*2="))
        calc->premi(k);
    int rc = 1;
    QTimer::singleShot(500, &app, [&] {
        rc = form.screen()->grabWindow(0).save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return rc;
}

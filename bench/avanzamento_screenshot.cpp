// Saves two pictures of "Carica presenze" of the 5,000 employees of company 900 from a demo
// server at 256 KB/s: the progress window over the attendance window, then the window after
// "Annulla" (nothing loaded, no message):
//   avanzamento_screenshot docs/avanzamento.png docs/avanzamento-annullato.png
// Run it under a display (xvfb-run) for the platform's fonts.

#include "app/FinestraAvanzamento.h"
#include "app/WidgetsUserInterface.h"
#include "devserverprocess.h"
#include "presenze/finestra/FormPresenzeU.h"

#include <QApplication>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: avanzamento_screenshot DURANTE.png DOPO.png\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("LOCALAPPDATA", home.path().toLocal8Bit());
    TDevServerProcess server(
        {"--synthetic-company", "5000", "--latency", "20", "--bandwidth", "256"});
    if (server.port() == 0) {
        std::fprintf(stderr, "%s\n", server.error().toLocal8Bit().constData());
        return 1;
    }
    TWidgetsUserInterface ui;
    TJSONServerConnection conn = server.connessione();
    TFormPresenze w(conn, {});
    w.resize(1280, 760);
    w.show();

    bool salvate = true;
    QTimer::singleShot(2500, &app, [&] {
        salvate = w.screen()->grabWindow(0).save(QString::fromLocal8Bit(argv[1]));
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFinestraAvanzamento*>(t))
                f->pulsanteAnnulla()->click();
    });
    w.apriMese(900, -1, QDate(2024, 3, 1));
    QTimer::singleShot(300, &app, [&] {
        salvate = w.screen()->grabWindow(0).save(QString::fromLocal8Bit(argv[2])) && salvate;
        app.quit();
    });
    app.exec();
    qunsetenv("LOCALAPPDATA");
    return salvate ? 0 : 1;
}

// Saves a picture of the "Registro del mese" of March 2024 after "Chiusura lavori" of every row
// (Ctrl+A), against a demo server told to refuse the close of company 20, and, when asked,
// one of the "Riepilogo per causale" of every row:
//   lotto_screenshot registro-lotto.png [riepilogo.png]
// Run it under a display (xvfb-run) for the platform's fonts.

#include "app/WidgetsUserInterface.h"
#include "devserverprocess.h"
#include "presenze/registro/DialogoRiepilogo.h"
#include "presenze/registro/FormRegistroMese.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lotto_screenshot REGISTRO.png\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("LOCALAPPDATA", home.path().toLocal8Bit());
    TDevServerProcess server({"--rifiuta-chiusura", "20", "--latency", "20"});
    if (server.port() == 0) {
        std::fprintf(stderr, "%s\n", server.error().toLocal8Bit().constData());
        return 1;
    }
    TWidgetsUserInterface ui;
    TJSONServerConnection conn = server.connessione();
    TFormRegistroMese w(conn, {}, {});
    w.resize(1400, 420);
    w.show();
    w.setMese(QDate(2024, 3, 1));
    bool salvata = false;
    QTimer::singleShot(300, &app, [&] {
        w.vista().setFocus();
        w.vista().selectAll();
        // The question answered Yes, as the clerk would.
        QTimer::singleShot(200, &app, [] {
            if (auto* domanda = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                domanda->button(QMessageBox::Yes)->click();
        });
        w.findChild<QPushButton*>(QStringLiteral("btChiusuraLavori"))->click();
        QTimer::singleShot(600, &app, [&] {
            salvata = w.screen()->grabWindow(0).save(QString::fromLocal8Bit(argv[1]));
            if (argc < 3) {
                app.quit();
                return;
            }
            w.vista().selectAll();
            w.findChild<QPushButton*>(QStringLiteral("btRiepilogo"))->click();
            QTimer::singleShot(600, &app, [&] {
                TDialogoRiepilogo* d = w.dialogoRiepilogo();
                salvata = salvata && d && d->grab().save(QString::fromLocal8Bit(argv[2]));
                app.quit();
            });
        });
    });
    app.exec();
    qunsetenv("LOCALAPPDATA");
    return salvata ? 0 : 1;
}

// Saves a picture of a save's merge with a colleague's work on the demo server:
//   fusione_screenshot docs/fusione.png
// Two attendance windows on company 12, April 2024, ordinary hours. The colleague writes Rossi's
// 3rd and 4th and another employee's 3rd and saves; this clerk writes Rossi's 3rd and 9th and
// saves: the screen is saved with the version dialog asking about Rossi's 3rd alone. This
// clerk's value is kept; the picture of the month loaded again after the save, with the hours
// of both, goes to the same name with "-dopo" before the extension.
// Run it under a display (xvfb-run) for the platform's fonts; see README.md.

#include "app/WidgetsUserInterface.h"
#include "devserverprocess.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "JSON/memtable.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

bool carica(TFormPresenze& w) {
    w.findChild<QComboBox*>(QStringLiteral("cbMese"))->setCurrentText(QStringLiteral("Aprile"));
    w.findChild<QComboBox*>(QStringLiteral("cbAnno"))->setEditText(QStringLiteral("2024"));
    if (!w.TBAziende().Locate(QStringLiteral("CODICE_AZIENDA"), 12))
        return false;
    w.impostaAziendaCorrente();
    w.findChild<QAction*>("btApri")->trigger();
    auto* filtro = w.findChild<QComboBox*>(QStringLiteral("TipoCausale"));
    filtro->setCurrentIndex(filtro->findData(QStringLiteral("1")));
    return true;
}

void scrivi(TFormPresenze& w, int riga, int giorno, const char* ore) {
    w.grigliaModel().grCellValidate(riga, TGrigliaPresenzeModel::colonnaGiorno(giorno),
                                    QString::fromLatin1(ore));
}

} // namespace

int main(int argc, char** argv) {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fusione_screenshot FILE.png\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QFileInfo info(file);
    const QString dopo = info.path() + QStringLiteral("/") + info.completeBaseName() +
                         QStringLiteral("-dopo.") + info.suffix();
    TDevServerProcess server;
    if (server.port() == 0) {
        std::fprintf(stderr, "%s\n", server.error().toUtf8().constData());
        return 1;
    }
    QTemporaryDir cartella;
    qputenv("LOCALAPPDATA", cartella.path().toLocal8Bit());
    TWidgetsUserInterface ui;
    TJSONServerConnection conn;
    conn = server.connessione();

    TFormPresenze collega(conn, {});
    TFormPresenze mio(conn, {});
    for (TFormPresenze* w : {&collega, &mio}) {
        w->resize(1280, 720);
        w->show();
    }
    QCoreApplication::processEvents();
    if (!carica(collega) || !carica(mio)) {
        std::fprintf(stderr, "company 12 not listed\n");
        return 1;
    }
    scrivi(collega, 2, 3, "6");
    scrivi(collega, 2, 4, "7");
    scrivi(collega, 3, 3, "4");
    collega.findChild<QAction*>("btSalva")->trigger();
    scrivi(mio, 2, 3, "5");
    scrivi(mio, 2, 9, "4,5");
    mio.raise();
    mio.activateWindow();

    int rc = 1;
    // The version dialog runs its own event loop: pictured there, then answered.
    QTimer::singleShot(700, &app, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d == nullptr)
            return;
        rc = d->screen()->grabWindow(0).save(file) ? 0 : 1;
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
            if (b->text() == QStringLiteral("Salva"))
                b->click();
        }
        if (d->isVisible())
            d->accept();
    });
    mio.findChild<QAction*>("btSalva")->trigger();
    // Loaded again: both clerks' hours.
    carica(mio);
    QTimer::singleShot(300, &app, [&] {
        if (!mio.grab().save(dopo))
            rc = 1;
        app.quit();
    });
    app.exec();
    mio.setPresenzeModificate(false);
    collega.setPresenzeModificate(false);
    return rc;
}

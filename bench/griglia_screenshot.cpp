// Saves a picture of the attendance window with a demo month loaded:
//   griglia_screenshot docs/griglia.png [--modifica | --ripristino | --causali | --verifica]
// With --modifica the month is edited first: a typed value, an hour-button fill of a
// rectangle, a pasted row, and a whole day filled from its header. With --ripristino a typed
// value is auto-saved, the month saved and loaded again, and its restore points shown (in a
// temporary per-user folder). With --causali the screen is saved with the search dialog of
// "Aggiungi causale" open over the window, "Perm" typed into it. With --verifica the month is
// edited as with --modifica and the review is shown beside it.
// Run it under a display (xvfb-run) for the platform's fonts; see README.md.

#include "devserverprocess.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/finestra/PuntiRipristino.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/pannelli/CausalButton.h"
#include "presenze/pannelli/PannelloOre.h"
#include "presenze/pannelli/PannelloVerifica.h"
#include "presenze/ricerca/FormDBFindRecord.h"
#include "JSON/memtable.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: griglia_screenshot FILE.png\n");
        return 2;
    }
    TDevServerProcess server;
    if (server.port() == 0) {
        std::fprintf(stderr, "%s\n", server.error().toUtf8().constData());
        return 1;
    }
    TJSONServerConnection conn;
    conn = server.connessione();

    const QByteArray modo = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QTemporaryDir cartella;
    if (modo == "--ripristino")
        qputenv("LOCALAPPDATA", cartella.path().toLocal8Bit());

    TFormPresenze w(conn, {});
    w.resize(1280, 720);
    // PRESENZE_DIMENSIONE=LxA: another size of the window (the smallest it is made for, say).
    if (const QStringList d = QString::fromLocal8Bit(qgetenv("PRESENZE_DIMENSIONE")).split('x');
        d.size() == 2)
        w.resize(d[0].toInt(), d[1].toInt());
    w.show();
    QCoreApplication::processEvents();
    w.findChild<QComboBox*>(QStringLiteral("cbMese"))->setCurrentText(QStringLiteral("Aprile"));
    w.findChild<QComboBox*>(QStringLiteral("cbAnno"))->setEditText(QStringLiteral("2024"));
    if (!w.TBAziende().Locate(QStringLiteral("CODICE_AZIENDA"), 12)) {
        std::fprintf(stderr, "company 12 not listed\n");
        return 1;
    }
    w.impostaAziendaCorrente();
    w.findChild<QAction*>("btApri")->trigger();
    if (modo == "--ripristino") {
        using M = TGrigliaPresenzeModel;
        w.grigliaModel().grCellValidate(2, M::colonnaGiorno(3), QStringLiteral("4"));
        w.puntiRipristino().salvaOra();
        w.puntiRipristino().attendiSalvataggi();
        w.findChild<QAction*>("btSalva")->trigger();
        w.findChild<QAction*>("btApri")->trigger();
        w.findChild<QAction*>(QStringLiteral("btRipristino"))->setChecked(true);
    }
    if (modo == "--modifica" || modo == "--verifica") {
        using M = TGrigliaPresenzeModel;
        auto* filtro = w.findChild<QComboBox*>(QStringLiteral("TipoCausale"));
        filtro->setCurrentIndex(filtro->findData(QStringLiteral("1")));
        w.gestiGriglia().mouseMove();
        w.grigliaModel().grCellValidate(2, M::colonnaGiorno(2), QStringLiteral("7.5"));
        w.PannelloOre().button(12)->SetDown(true); // 6,0
        w.gestiGriglia().mouseDown(M::colonnaGiorno(8), 2);
        w.gestiGriglia().mouseUp(M::colonnaGiorno(10), 4);
        w.griglia().setCurrentIndex(w.grigliaModel().index(2, M::colonnaGiorno(2)));
        w.gestiGriglia().btCopiaClick();
        w.griglia().setCurrentIndex(w.grigliaModel().index(5, M::colonnaGiorno(2)));
        w.gestiGriglia().btIncollaRigaClick();
        w.PannelloOre().button(99)->SetDown(true);
        w.gestiGriglia().dblClickCell(1, M::colonnaGiorno(17));
    }

    if (modo == "--verifica") {
        // The review beside the grid, its first entries open; an unbalanced day added.
        using M = TGrigliaPresenzeModel;
        w.PannelloOre().SetUpBtCausali();
        w.grigliaModel().grCellValidate(2, M::colonnaGiorno(11), QStringLiteral("5"));
        if (qEnvironmentVariableIsEmpty("PRESENZE_DIMENSIONE"))
            w.resize(1400, 860);
        w.findChild<QAction*>(QStringLiteral("btVerifica"))->trigger();
        for (QTreeWidget* t :
             {&w.pannelloVerifica().listaModifiche(), &w.pannelloVerifica().listaAnomalie()})
            for (int i = 0; i < t->topLevelItemCount() && i < 2; ++i)
                t->topLevelItem(i)->setExpanded(true);
    }

    if (modo == "--causali") {
        auto* filtro = w.findChild<QComboBox*>(QStringLiteral("TipoCausale"));
        filtro->setCurrentIndex(filtro->findData(QStringLiteral("0")));
        w.griglia().setCurrentIndex(
            w.grigliaModel().index(2, TGrigliaPresenzeModel::colonnaGiorno(1)));
        int rc = 1;
        // Runs in the dialog's own event loop.
        QTimer::singleShot(500, &app, [&] {
            auto* f = qobject_cast<TFormDBFindRecord*>(QApplication::activeModalWidget());
            if (f == nullptr)
                return;
            for (const QChar c : QStringLiteral("Perm")) {
                QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, c);
                QApplication::sendEvent(&f->DBGrid(), &press);
            }
            QTimer::singleShot(300, f, [&rc, f, file = QString::fromLocal8Bit(argv[1])] {
                rc = f->screen()->grabWindow(0).save(file) ? 0 : 1;
                f->reject();
            });
        });
        w.findChild<QToolButton*>(QStringLiteral("btInsCau"))->click();
        return rc;
    }

    int rc = 1;
    QTimer::singleShot(500, &app, [&] {
        rc = w.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        w.setPresenzeModificate(false);
        app.quit();
    });
    app.exec();
    return rc;
}

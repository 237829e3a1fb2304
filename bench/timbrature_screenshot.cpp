// Saves a picture of the preview of a month of punches imported into the demo month (a
// double punch, a night shift, a forgotten exit, an unknown employee), over the window:
//   timbrature_screenshot docs/timbrature.png
// Run it under a display (xvfb-run) for the platform's fonts.

#include "app/WidgetsUserInterface.h"
#include "devserverprocess.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/importazione/ImportaFile.h"
#include "JSON/memtable.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

// Starts a development server, opens the attendance window on company 12 for March 2024, imports a
// CSV written to a temporary folder and saves the screen while the preview is open. The import
// blocks inside the modal preview, so a timer set beforehand takes the picture and then closes the
// dialog. The exit code is 0 only when the picture was saved, 2 when the file name is missing and
// 1 for the other failures handled here.
int main(int argc, char** argv) {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: timbrature_screenshot FILE.png\n");
        return 2;
    }
    TWidgetsUserInterface ui;
    // Declared before the connection and the window, so it is destroyed after them.
    TDevServerProcess server;
    if (server.port() == 0) {
        std::fprintf(stderr, "%s\n", server.error().toUtf8().constData());
        return 1;
    }
    TJSONServerConnection conn;
    conn = server.connessione();

    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("timbrature marzo.csv"));
    QFile file(percorso);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    // The entry of 14/03 has no exit before the next entry on 15/03, while the one of 12/03 at
    // 22:00 is closed the next day at 06:00. Employee 1002 has one plain day for contrast.
    file.write("Matricola;Data e ora;Verso\r\n"
               "1001;11/03/2024 08:00;E\r\n"
               "1001;11/03/2024 08:01;E\r\n"
               "1001;11/03/2024 12:00;U\r\n"
               "1001;11/03/2024 13:00;E\r\n"
               "1001;11/03/2024 17:30;U\r\n"
               "1001;12/03/2024 22:00;E\r\n"
               "1001;13/03/2024 06:00;U\r\n"
               "1001;14/03/2024 08:00;E\r\n"
               "1001;15/03/2024 08:00;E\r\n"
               "1001;15/03/2024 14:00;U\r\n"
               "1002;15/03/2024 08:00;E\r\n"
               "1002;15/03/2024 16:00;U\r\n"
               "9999;15/03/2024 08:00;E\r\n"
               "9999;15/03/2024 16:00;U\r\n");
    // Closing flushes the buffered rows to disk before the import opens the file by its path.
    file.close();

    TFormPresenze w(conn, {});
    w.resize(1280, 720);
    w.show();
    QCoreApplication::processEvents();
    w.findChild<QComboBox*>(QStringLiteral("cbMese"))->setCurrentText(QStringLiteral("Marzo"));
    w.findChild<QComboBox*>(QStringLiteral("cbAnno"))->setEditText(QStringLiteral("2024"));
    // Month and year are already set here; the company row must be current before
    // impostaAziendaCorrente and the open action run.
    if (!w.TBAziende().Locate(QStringLiteral("CODICE_AZIENDA"), 12)) {
        std::fprintf(stderr, "company 12 not listed\n");
        return 1;
    }
    w.impostaAziendaCorrente();
    w.findChild<QAction*>("btApri")->trigger();
    // The mapping as proposed; the preview is saved, then answered Annulla.
    w.importaFile().setChiediMappatura([](const TCartella&, const TMappaturaImport& proposta,
                                          const QString&) { return std::optional(proposta); });
    // Stays 1 if the timer finds no modal window, so a preview that never appeared counts as a
    // failure.
    int rc = 1;
    QTimer::singleShot(500, &app, [&] {
        QWidget* anteprima = QApplication::activeModalWidget();
        if (anteprima == nullptr)
            return;
        // Window 0 means the whole screen, which keeps the main window visible behind the preview.
        rc = anteprima->screen()->grabWindow(0).save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        if (auto* d = qobject_cast<QDialog*>(anteprima))
            d->reject();
    });
    w.importaFile().importa(percorso);
    w.setPresenzeModificate(false);
    return rc;
}

// Saves a picture of the import's mapping step over a client's workbook (the sheet proposed,
// its first rows as read, what each column was taken for):
//   importazione_screenshot docs/importazione.png tests/data/fogli/calc-colonne.ods
// Run it under a display (xvfb-run) for the platform's fonts.

#include "presenze/importazione/DialogoMappatura.h"
#include "presenze/model/importazione/foglio.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: importazione_screenshot FILE.png WORKBOOK\n");
        return 2;
    }
    const QString percorso = QString::fromLocal8Bit(argv[2]);
    QString errore;
    const std::optional<TCartella> cartella =
        foglio::leggiCartella(percorso, qint64(64) << 20, errore);
    if (!cartella) {
        std::fprintf(stderr, "%s\n", qPrintable(errore));
        return 1;
    }
    const QDate marzo(2024, 3, 1);
    const int indice = foglioDaProporre(*cartella, marzo);
    TMappaturaImport proposta = riconosciMappatura(cartella->fogli[std::size_t(indice)], marzo)
                                    .value_or(TMappaturaImport());
    proposta.foglio = cartella->fogli[std::size_t(indice)].nome;
    TDialogoMappatura dialogo(*cartella, proposta, marzo, QFileInfo(percorso).fileName());
    dialogo.resize(1000, 520);
    dialogo.show();
    int rc = 1;
    QTimer::singleShot(500, &app, [&] {
        rc = dialogo.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return rc;
}

// The summary per causale made from a batch's months, and written as CSV text and as an XLSX
// workbook through libxlsxwriter.

#include "presenze/model/lotto/RiepilogoCausali.h"

#include "presenze/model/appunti.h"
#include "JSON/formatoitaliano.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <xlsxwriter.h>

std::vector<TRigaRiepilogo> TRiepilogoCausali::righe(const std::vector<TVoceLotto>& voci,
                                                     const std::vector<TEsitoLotto>& esiti,
                                                     const std::map<int, QString>& causali,
                                                     const std::map<int, QString>& tipi) {
    std::vector<TRigaRiepilogo> out;
    // Voices and results are paired by position, as TLottoAziende::esegui returns them, so neither
    // list may be reordered or filtered alone. The shorter one ends the loop.
    for (size_t k = 0; k < voci.size() && k < esiti.size(); ++k) {
        // Failed, skipped and cancelled companies give no rows, so the summary may cover fewer
        // companies than the batch.
        if (esiti[k].stato != TEsitoLotto::TStato::Riuscito)
            continue;
        // The map's order puts a company's rows by causale code, then by type. Nothing is summed
        // across companies.
        for (const auto& [chiave, ore] : esiti[k].orePerCausale) {
            TRigaRiepilogo r;
            r.azienda = voci[k].azienda;
            r.unita = voci[k].unita;
            r.descrizioneAzienda = voci[k].descrizione;
            r.causale = chiave.first;
            r.tipo = chiave.second;
            const auto c = causali.find(r.causale);
            // An unknown code keeps its row and hours with an empty description, so missing names
            // never change the totals.
            r.descrizioneCausale = c != causali.end() ? c->second : QString();
            const auto t = tipi.find(r.tipo);
            r.descrizioneTipo = t != tipi.end() ? t->second : QString();
            r.ore = ore;
            out.push_back(std::move(r));
        }
    }
    return out;
}

// The order here is the column order of both outputs: comeCsv() lists its fields and scriviXlsx()
// numbers its columns 0 to 6 to match. A change must be made in all three.
QStringList TRiepilogoCausali::intestazioni() {
    return {QStringLiteral("Codice azienda"),
            QStringLiteral("Unità"),
            QStringLiteral("Azienda"),
            QStringLiteral("Codice causale"),
            QStringLiteral("Causale"),
            QStringLiteral("Tipo"),
            QStringLiteral("Ore")};
}

QString TRiepilogoCausali::comeCsv(const std::vector<TRigaRiepilogo>& righe) {
    const QChar sep(QLatin1Char(';'));
    QStringList linee;
    QStringList campi;
    for (const QString& t : intestazioni())
        campi << appunti::campoTesto(t, sep);
    linee << campi.join(sep);
    for (const TRigaRiepilogo& r : righe) {
        // A whole company leaves the unit field empty instead of dropping it, so each line keeps
        // its seven fields.
        campi = {QString::number(r.azienda),
                 r.unita > 0 ? QString::number(r.unita) : QString(),
                 appunti::campoTesto(r.descrizioneAzienda, sep),
                 QString::number(r.causale),
                 appunti::campoTesto(r.descrizioneCausale, sep),
                 appunti::campoTesto(r.descrizioneTipo, sep),
                 testoDecimale(r.ore, 2)};
        linee << campi.join(sep);
    }
    // The last line is ended too. With no rows the text is the headings alone.
    return linee.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool TRiepilogoCausali::scriviXlsx(const std::vector<TRigaRiepilogo>& righe,
                                   const QString& percorso, QString& errore) {
    // Written aside, then put in place whole.
    QTemporaryDir appoggio;
    // The folder and its contents are removed when `appoggio` goes out of scope, on every return.
    if (!appoggio.isValid()) {
        errore = QStringLiteral("Impossibile creare una cartella temporanea: %1")
                     .arg(appoggio.errorString());
        return false;
    }
    // The library takes a C path, so the name is put in the file system's encoding, and
    // decodeName() turns it back for Qt below.
    const QByteArray temp = QFile::encodeName(appoggio.filePath(QStringLiteral("riepilogo.xlsx")));
    lxw_workbook* libro = workbook_new(temp.constData());
    if (!libro) {
        errore = QStringLiteral("Impossibile creare il foglio di calcolo.");
        return false;
    }
    lxw_worksheet* foglio = workbook_add_worksheet(libro, "Riepilogo");
    lxw_format* grassetto = workbook_add_format(libro);
    format_set_bold(grassetto);
    lxw_format* decimali = workbook_add_format(libro);
    format_set_num_format(decimali, "0.00");
    // Holds the first error. Once it is set the helpers below write nothing more, so the message
    // tells the original cause.
    lxw_error esito = LXW_NO_ERROR;
    const auto testo = [&](lxw_row_t riga, lxw_col_t colonna, const QString& t,
                           lxw_format* formato = nullptr) {
        // An empty text writes no cell, leaving it truly blank.
        if (esito == LXW_NO_ERROR && !t.isEmpty())
            esito = worksheet_write_string(foglio, riga, colonna, t.toUtf8().constData(), formato);
    };
    const auto numero = [&](lxw_row_t riga, lxw_col_t colonna, double x,
                            lxw_format* formato = nullptr) {
        if (esito == LXW_NO_ERROR)
            esito = worksheet_write_number(foglio, riga, colonna, x, formato);
    };
    const QStringList titoli = intestazioni();
    for (int c = 0; c < titoli.size(); ++c)
        testo(0, lxw_col_t(c), titoli[c], grassetto);
    // The headings stay in view while the rows scroll.
    worksheet_freeze_panes(foglio, 1, 0);
    worksheet_set_column(foglio, 2, 2, 40, nullptr);
    worksheet_set_column(foglio, 4, 5, 28, nullptr);
    // Row 0 holds the headings. Rows past the sheet's limit of 1,048,576 make the library return
    // an error, which fails the export instead of cutting it short.
    lxw_row_t riga = 1;
    for (const TRigaRiepilogo& r : righe) {
        numero(riga, 0, r.azienda);
        if (r.unita > 0)
            numero(riga, 1, r.unita);
        testo(riga, 2, r.descrizioneAzienda);
        numero(riga, 3, r.causale);
        testo(riga, 4, r.descrizioneCausale);
        testo(riga, 5, r.descrizioneTipo);
        // The format only affects display: 7.125 hours stay 7.125 in the cell, while the CSV text
        // is rounded to two decimals.
        numero(riga, 6, r.ore, decimali);
        ++riga;
    }
    // Closing writes the file and frees the workbook with its sheet and formats, so it is called
    // even after an error and none of those pointers may be used afterwards. Nothing between
    // workbook_new() and here may return early.
    const lxw_error chiuso = workbook_close(libro);
    // An earlier write error takes precedence over the result of closing.
    if (esito == LXW_NO_ERROR)
        esito = chiuso;
    if (esito != LXW_NO_ERROR) {
        errore = QStringLiteral("Impossibile scrivere il foglio di calcolo: %1.")
                     .arg(QString::fromUtf8(lxw_strerror(esito)));
        return false;
    }
    QFile letto(QFile::decodeName(temp));
    if (!letto.open(QIODevice::ReadOnly)) {
        errore = QStringLiteral("Impossibile rileggere il foglio di calcolo: %1.")
                     .arg(letto.errorString());
        return false;
    }
    const QByteArray dati = letto.readAll();
    // The destination is replaced only by commit(), after every byte was accepted. A failed or
    // short write leaves any existing file as it was.
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly) || file.write(dati) != dati.size() || !file.commit()) {
        errore = QStringLiteral("Impossibile scrivere %1: %2")
                     .arg(QDir::toNativeSeparators(percorso), file.errorString());
        return false;
    }
    return true;
}

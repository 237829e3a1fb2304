// A client's file of hours (CSV, XLSX, ODS) read as rows of cells, for the import of a
// month's hours: the visible sheets of a workbook, each cell typed as the sheet shows it.

#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

struct TCellaFoglio {
    enum class TTipo {
        Vuota,
        Testo,
        Numero,
        Data,
        // A time or duration (07:30, [h]:mm 30:00): `numero` holds its hours (7.5, 30).
        Ora,
        // A number the sheet shows as a percentage or an amount of money: `numero` holds it.
        Percentuale,
        Valuta,
        // A cell covered by a merged cell whose first cell holds a value: `testo` holds that
        // value as the clerk reads it.
        Coperta,
    };
    TTipo tipo = TTipo::Vuota;
    // Testo: the text as written in the file, or as the sheet shows a number with a code
    // format ("000" shows 7 as 007). Coperta: the merged value as shown.
    QString testo;
    // Numero: the cell's value.
    double numero = 0;
    // Data: the cell's date (a spreadsheet cell formatted as a date), and its time of day
    // when the cell holds both (formatted as a date and time); invalid: the date only.
    QDate data;
    QTime ora;
    // The first cell of a merge of several cells, holding a value.
    bool unita = false;
};

using TRigaFoglio = std::vector<TCellaFoglio>;

struct TFoglio {
    // "CSV", "XLSX" or "ODS".
    QString formato;
    // The rows from the first, empty rows kept (so that row numbers are the file's); the
    // empty cells at the end of a row dropped.
    std::vector<TRigaFoglio> righe;
    // The sheet's name as the workbook shows it; empty for a CSV.
    QString nome;
    // The rows (0-based, ascending) the file hides, those with a cell only.
    std::vector<int> righeNascoste;

    bool isNascosta(int riga) const;
};

// A client's file: its visible sheets in the workbook's order (one for a CSV). A hidden
// sheet is never read.
struct TCartella {
    QString formato;
    std::vector<TFoglio> fogli;
};

namespace foglio {

// The most cells a file may hold; a larger one is refused.
inline constexpr qint64 kMaxCelle = 2'000'000;

// The most the entries of an XLSX or ODS file (a zip) may take once decompressed, as the
// zip's index declares them; a larger one is refused before it is decompressed. An entry is
// read no further than its index declares, and must match its CRC: one that does not is
// refused as damaged.
inline constexpr qint64 kMaxDecompresso = qint64(200) << 20;

// The fields of a time clock's log line (TRegistroTimbrature) kept as cells: user id, date
// and time, four state fields. Such a log is bounded by its lines
// (TRegistroTimbrature::kMaxTimbrature) instead of kMaxCelle; the fields past these dropped.
inline constexpr int kCampiRegistro = 6;

// Reads the file `percorso`: a regular file of at most `limite` bytes, read as CSV (".csv",
// ".txt"), XLSX or ODS by its extension and its content. None with `errore` set to an
// Italian message naming the file: not a regular file, too large, damaged, not a
// spreadsheet, no visible sheet, more than kMaxCelle cells in its visible sheets (a clock's
// log: more than TRegistroTimbrature::kMaxTimbrature lines).
std::optional<TCartella> leggiCartella(const QString& percorso, qint64 limite, QString& errore);

// The same for the bytes `dati` of the file `percorso` (read already, within the bound).
std::optional<TCartella> leggiCartellaDati(const QByteArray& dati, const QString& percorso,
                                           QString& errore);

// The first visible sheet of the file.
std::optional<TFoglio> leggi(const QString& percorso, qint64 limite, QString& errore);
std::optional<TFoglio> leggiDati(const QByteArray& dati, const QString& percorso, QString& errore);

// CSV text: UTF-8 (with or without a byte-order mark), or Windows-1252 when it is not valid
// UTF-8; the separator (";", "," or tab) found on the first lines outside quotes; quoted
// cells may hold separators, line breaks and doubled quotes. Every cell is Testo.
// Also UTF-16 with a byte-order mark (Excel's "Unicode text"). Reading stops once the rows
// or the cells are more than kMaxCelle: the caller refuses such a text.
TFoglio leggiCsv(const QByteArray& dati);
// The same keeping the first `colonne` cells of each row, stopping past `maxCelle`.
TFoglio leggiTesto(const QByteArray& dati, qsizetype colonne, qint64 maxCelle);

// A cell as the sheet shows it: a number without a needless decimal part, a date as
// dd/mm/yyyy, a time as 7:30.
QString testoMostrato(const TCellaFoglio& cella);

// Windows-1252 text decoded by its table, without ICU: the five bytes the code page leaves
// undefined become the C1 controls of the same value, as in Latin-1.
QString daWindows1252(const QByteArray& dati);

} // namespace foglio

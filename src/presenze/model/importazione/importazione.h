// The hours of a client's file (foglio.h) brought into the open month: which columns say
// what, the cells that would change and those refused, then the writing as one gesture.

#pragma once

#include "presenze/model/importazione/RegoleTimbrature.h"
#include "presenze/model/importazione/foglio.h"
#include "JSON/jsonconst.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TDocumentoPresenze;
class TScritturaOre;
class TTimbrature;

// Which columns of the file say what.
struct TMappaturaImport {
    enum class TDisposizione {
        // One row per employee, day and causale: employee, date, causale, hours.
        PerGiorno,
        // One row per employee and causale, the days across.
        GiorniInColonna,
        // A time clock's punches, one a row: employee, date and time (one column, or a date
        // column and a time column), optionally the direction; the hours by `regole`.
        Timbrature,
    };
    TDisposizione disposizione = TDisposizione::PerGiorno;
    // The row naming the columns (0-based); the data start below it. -1: no such row.
    int rigaIntestazione = -1;
    // 0-based columns; -1 when not taken.
    int colonnaDipendente = -1;
    int colonnaCausale = -1;
    int colonnaData = -1; // PerGiorno
    int colonnaOre = -1;  // PerGiorno
    // GiorniInColonna: column → day of the month.
    std::map<int, int> colonneGiorni;
    // The sheet of a workbook, by its name; empty: the one proposed.
    QString foglio;
    // Timbrature: the time when `colonnaData` holds the date only (-1: it holds both), the
    // direction (-1: none).
    int colonnaOra = -1;
    int colonnaVerso = -1;
    // How punches become hours; kept with the columns whatever the layout.
    TRegoleTimbrature regole;

    // Every column the layout needs is taken.
    bool isCompleta() const;
    // As kept in the options file, and read back (none when `json` is not one).
    TJson comeJson() const;
    static std::optional<TMappaturaImport> daJson(const TJson& json);
    bool operator==(const TMappaturaImport&) const = default;
};

// The columns of row `riga` that name a day of the month starting on `mese` (a day number,
// or a date of that month), column → day.
std::map<int, int> colonneGiorni(const TFoglio& foglio, int riga, const QDate& mese);

// A 0-based column as the spreadsheet names it: A, B, ..., Z, AA, ...
QString nomeColonna(int colonna);

// The layout and columns recognised from the file's header row (within its first rows), for
// the month starting on `mese`; none when no row names an employee column and either a date
// and an hours column, days of the month, or the time of punches (a date-and-time column, or
// a date and a time column). A file without such a row whose first line holds a code and a
// "yyyy-mm-dd hh:mm[:ss]" is a time clock's log: punches without a header.
std::optional<TMappaturaImport> riconosciMappatura(const TFoglio& foglio, const QDate& mese);

// The sheet of `cartella` to propose (an index; -1 when it has none): the one named `nome`,
// else the first whose layout is recognised for the month starting on `mese`, else the first.
int foglioDaProporre(const TCartella& cartella, const QDate& mese, const QString& nome = {});

// One cell of the month the file would change.
struct TModificaImport {
    int rigaFile = 0; // 1-based, as the spreadsheet numbers it
    int dipendente = -1;
    int giorno = 0;
    int causale = 0;
    double prima = 0;
    double dopo = 0;
    // The employee does not have the causale yet: his contract's is added.
    bool causaleAggiunta = false;
    // A causale of ordinary hours (written after the others).
    bool ordinaria = false;
};

// A row or cell of the file that is not imported, and why.
struct TRifiutoImport {
    int rigaFile = 0;
    // The file's column (1-based; 0: the whole row).
    int colonnaFile = 0;
    // What the file holds there, as read.
    QString testo;
    QString motivo;
};

struct TAnteprimaImport {
    std::vector<TModificaImport> modifiche;
    std::vector<TRifiutoImport> rifiuti;
    // Cells of the file that already hold those hours.
    int invariate = 0;
    // Timbrature: the days computed (those with an anomaly other than a collapsed double
    // are not among the changes), and the month's employee each key of the file names.
    std::shared_ptr<const TTimbrature> timbrature;
    QHash<QString, int> dipendentiTimbrature;

    // The refusals as tab-separated text (row, column, content, reason), with a header line.
    QString rifiutiComeTesto() const;
};

// What the file would change in the month owned by `documento`, by the rules of
// `scrittura` (an employee or day that may not be written, a causale his contract does not
// know: asked of its catalogue). Punches: the days without an anomaly but collapsed doubles,
// their hours into the causale of the rules (0: the employee's first of ordinary hours) and
// those above the day's workable hours into the overflow causale, when the rules name one.
TAnteprimaImport anteprimaImport(const TFoglio& foglio, const TMappaturaImport& mappatura,
                                 TDocumentoPresenze& documento, TScritturaOre& scrittura);

// Writes the changes of `anteprima` as one gesture of `scrittura` (one undo step): every
// cell as a fill writes it, the ordinary hours last so that they stay as the file gives
// them. Returns the cells written.
int importa(const TAnteprimaImport& anteprima, TScritturaOre& scrittura);

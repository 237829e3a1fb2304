// The cells of one sheet as a reader of XLSX or ODS finds them, laid out in rows with their
// merges and hidden rows, within the bound of cells of the whole file.

#pragma once

#include "presenze/model/importazione/foglio.h"

#include <QString>
#include <stdexcept>
#include <vector>

// Thrown by a reader at the first cell past kMaxCelle.
class TTroppeCelle : public std::runtime_error {
public:
    TTroppeCelle() : std::runtime_error("troppe celle") {}
};

// Thrown by a reader when the file's content contradicts itself; what() is the Italian reason
// ("una cella è fuori dai limiti di un foglio").
class TFoglioDanneggiato : public std::runtime_error {
public:
    explicit TFoglioDanneggiato(const QString& motivo) : std::runtime_error(motivo.toStdString()) {}
};

class TCostruttoreFoglio {
public:
    // A sheet's size in XLSX and ODS.
    static constexpr int kRighe = 1'048'576;
    static constexpr int kColonne = 16'384;

    // What the sheets of one file hold, against kMaxCelle: the cells placed, and those of
    // the rows laid out (empty ones and those under merges included).
    struct TConteggio {
        qint64 poste = 0;
        qint64 disposte = 0;
    };

    explicit TCostruttoreFoglio(TConteggio& conteggio) : FConteggio(conteggio) {}

    // The cell at (`riga`, `colonna`), 0-based; the last one placed at a cell wins. Throws
    // TTroppeCelle past the bound, TFoglioDanneggiato outside a sheet.
    void poni(int riga, int colonna, TCellaFoglio cella);
    // The row `riga` is hidden.
    void nascondi(int riga);
    // The cells from (`riga`, `colonna`) to (`ultimaRiga`, `ultimaColonna`) are merged.
    void unisci(int riga, int colonna, int ultimaRiga, int ultimaColonna);

    // The sheet laid out: merged cells covered, empty cells at the end of a row and empty rows
    // at the end dropped. Throws TTroppeCelle when the rows of the file's sheets would hold
    // more than kMaxCelle cells.
    TFoglio foglio(const QString& formato, const QString& nome);

private:
    struct TPosta {
        int riga;
        int colonna;
        TCellaFoglio cella;
    };
    struct TUnione {
        int riga, colonna, ultimaRiga, ultimaColonna;
    };
    void conta(qint64 n = 1);

    TConteggio& FConteggio;
    std::vector<TPosta> FCelle;
    std::vector<int> FNascoste;
    std::vector<TUnione> FUnioni;
};

#pragma once

#include "presenze/model/ObjDipendenteU.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QFont>
#include <cstdint>
#include <vector>

// Colours of the platform that the per-causale grid uses.
struct TColoriSistema {
    QColor menu;        // locked employees' day cells
    QColor evidenziato; // the selected employee's fixed cells, selected cells
    QColor pulsante;    // fixed cells
    QColor normale;     // background of normal cells
    QColor testo;       // text of normal and fixed cells

    static TColoriSistema daPalette();
};

// Background, text colour and weight of one cell.
struct TColoreCella {
    QColor sfondo;
    QColor testo;
    bool grassetto = false;
};

// The per-causale grid as a table model over the month's document: rows 0-1 are the
// totals and header rows, then one row per employee in document order; columns 0-4 are
// the employee's totals and particulars, then one column per day (day d in column d + 4).
//
// Day cells hold the hours of the employee's visible causale (the first of the shown
// type), read from the document when the grid is built; totals are computed from those
// cells. Colours read the document through the employee accessors; what they need of an
// employee (lock, holidays, unbalanced days) is cached per row and recomputed after
// invalidaDipendente(). The document must outlive the model's use of it: clear() or
// mostra() before it is replaced.
//
// The model is read-only: hours reach the document through the window's guarded write
// path, which then refreshes cells and totals here (setOreToCellNoChk, aggiornaCella,
// RowSum, ColSum, invalidaDipendente).
class TGrigliaPresenzeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kRigheFisse = 2;
    static constexpr int kColonneFisse = 5;

    explicit TGrigliaPresenzeModel(QObject* parent = nullptr);
    ~TGrigliaPresenzeModel() override;

    // Builds the grid for the month starting `inizioMese` and the causale type `tipoCausale`
    // from `doc` (its "dipendenti"); `registro` receives the employees changed through the
    // accessors. Accessors of the previous build are discarded.
    void mostra(TJson& doc, const QDate& inizioMese, int tipoCausale,
                TRegistroModifiche* registro = nullptr);
    // Empties the grid: no rows, no columns, no document.
    void clear();
    bool hasDocumento() const { return FDoc != nullptr; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Geometry.
    static bool IsFixedRow(int ARow) { return ARow < kRigheFisse; }
    static bool IsFixedCol(int ACol) { return ACol < kColonneFisse; }
    int giorni() const { return FGiorni; }
    int numeroDipendenti() const { return static_cast<int>(FDip.size()); }
    QDate inizioMese() const { return FInizio; }
    int tipoCausale() const { return FTipo; }
    // Row of employee `i` of the document and the other way round (-1 for a header row).
    static int rigaDipendente(int i) { return i + kRigheFisse; }
    static int colonnaGiorno(int giorno) { return giorno + kColonneFisse - 1; }

    // The employee accessor of a row; nullptr for the header rows and outside the grid.
    TObjDipendente* getODip(int ARow);
    const TObjDipendente* getODip(int ARow) const;
    bool IsRowSelected(int ARow) const;
    // Holiday of day `Giorno` for the row's employee; for a header row, of the first employee.
    bool IsFestivita(int Giorno, int ARow) const;
    // Marks the employee of `ARow` as the one the per-employee grid shows (none for a header
    // row) and repaints the fixed cells of the rows whose mark changed.
    void evidenziaDipendente(int ARow);

    // Cells. The value of a day cell is what it shows: hours to two decimals, 0 when empty.
    QString testoCella(int ARow, int ACol) const;
    double getOreFromCell(int ACol, int ARow) const;
    // Writes a day cell for display only (totals are not recomputed).
    void setOreToCellNoChk(int ACol, int ARow, double Ore);
    // Reads a day cell again from the employee's visible causale.
    void aggiornaCella(int ACol, int ARow);
    // The document of the row's employee changed: colours are computed again.
    void invalidaDipendente(int ARow);

    // Totals: days with hours and hours of a row, hours of a day column, everything.
    double RowSum(int ARow);
    int RowGiorni(int ARow) const;
    double ColSum(int ACol);
    void AllSum();

    TColoreCella grGetCellColor(int ARow, int ACol) const;
    Qt::Alignment grGetAlignment(int ARow, int ACol) const;

    void setColoriSistema(const TColoriSistema& colori);
    const TColoriSistema& coloriSistema() const { return FColori; }
    // The grid's font; bold cells use its bold variant.
    void setFont(const QFont& font);

    // Everything a painted cell needs, in one call.
    struct TCella {
        QString testo;
        TColoreCella colore;
        Qt::Alignment allineamento;
    };
    TCella cella(int ARow, int ACol) const;

private:
    // What the colours need of one employee, computed on first use.
    struct TColoriRiga {
        std::uint32_t festivi = 0;     // bit d-1: day d is a holiday
        std::uint32_t sbilanciati = 0; // bit d-1: ordinary hours do not balance
        bool bloccato = false;
        bool valido = false;
    };

    bool isRigaDipendente(int ARow) const {
        return ARow >= kRigheFisse && ARow < kRigheFisse + numeroDipendenti();
    }
    bool isColonnaGiorno(int ACol) const {
        return ACol >= kColonneFisse && ACol < kColonneFisse + FGiorni;
    }
    double& ore(int ARow, int ACol) {
        return FOre[std::size_t(ARow - kRigheFisse) * std::size_t(FGiorni) +
                    std::size_t(ACol - kColonneFisse)];
    }
    double ore(int ARow, int ACol) const {
        return FOre[std::size_t(ARow - kRigheFisse) * std::size_t(FGiorni) +
                    std::size_t(ACol - kColonneFisse)];
    }
    const TColoriRiga& coloriRiga(int ARow) const;
    void popola();
    void sommaRiga(int ARow);
    void sommaColonna(int ACol);

    TJson* FDoc = nullptr;
    QDate FInizio;
    int FGiorni = 0;
    int FTipo = 0;
    std::vector<TObjDipendente> FDip;
    std::vector<double> FOre;           // employee rows x days
    std::vector<double> FOreRiga;       // per employee row
    std::vector<int> FGiorniRiga;       // per employee row
    std::vector<double> FOreColonna;    // per day
    std::vector<int> FGiornoSettimana;  // per day, 1 = Monday .. 7 = Sunday
    std::vector<QString> FIntestazioni; // per day, "ddd dd"
    mutable std::vector<TColoriRiga> FColoriRighe;
    TColoriSistema FColori;
    QFont FFont;
    QFont FFontGrassetto;
};

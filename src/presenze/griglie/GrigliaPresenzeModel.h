// The model of the per-causale grid: every employee of the month by day, for the causale type
// chosen.

#pragma once

#include "presenze/griglie/GrigliaModel.h"
#include "presenze/model/ObjDipendenteU.h"
#include "presenze/model/dipendentecompatto.h"
#include "presenze/model/documentopresenze.h"

#include <QDate>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The per-causale grid as a table model over the month's document: rows 0-1 are the
// totals and header rows, then one row per employee in document order; columns 0-4 are
// the employee's totals and particulars, then one column per day (day d in column d + 4).
//
// The model reads the document of its owner (TDocumentoPresenze) and follows its signals:
// a changed day re-reads that cell and repaints it with the employee's totals and the day's
// total; a replaced document rebuilds the grid. Day cells hold the hours of the employee's
// visible causale (the first of the shown type); totals and colours are derived from them
// and recomputed when a signal invalidates them, so no caller ever refreshes the grid.
//
// Edits enter through setData (Qt::EditRole) and are handed to the window's write path
// (setScrittura), which writes through the owner; the grid then follows its signals.
class TGrigliaPresenzeModel : public TGrigliaModel {
    Q_OBJECT
public:
    static constexpr int kRigheFisse = 2;
    static constexpr int kColonneFisse = 5;

    explicit TGrigliaPresenzeModel(QObject* parent = nullptr);
    ~TGrigliaPresenzeModel() override;

    // Builds the grid for the owner's month and the causale type `tipoCausale`.
    void mostra(int tipoCausale);
    // Empties the grid: no rows, no columns; it is built again by mostra().
    void clear() override;
    bool hasDocumento() const { return FMostrato; }

    // Typing into day cells: allowed at all (the window's state) and how a typed value is
    // written. Cells are editable only with both, and only where the employee and the day
    // may be edited.
    void setModificabile(bool value);
    bool modificabile() const { return FModificabile; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A day cell of an employee: the name a screen reader reads (employee, day, hours) and
    // what its colours say.
    QString nomeAccessibile(int ARow, int ACol) const override;
    QString descrizioneCella(int ARow, int ACol) const override;

    // Geometry.
    static bool IsFixedRow(int ARow) { return ARow < kRigheFisse; }
    static bool IsFixedCol(int ACol) { return ACol < kColonneFisse; }
    int numeroDipendenti() const { return static_cast<int>(FNumero); }
    int tipoCausale() const { return FTipo; }
    // Row of employee `i` of the document and the other way round (-1 for a header row).
    static int rigaDipendente(int i) { return i + kRigheFisse; }
    static int colonnaGiorno(int giorno) { return giorno + kColonneFisse - 1; }
    static int giornoColonna(int ACol) { return ACol - kColonneFisse + 1; }

    // The employee of a row (his position in the document); -1 for the header rows and
    // outside the grid.
    int dipendenteRiga(int ARow) const { return isRigaDipendente(ARow) ? ARow - kRigheFisse : -1; }
    // The employee accessor of a row; none for the header rows and outside the grid.
    std::optional<TObjDipendente> getODip(int ARow) const;
    // The causale a row shows as a tree, or nullptr: for a header row, outside the grid and
    // for an employee without one. Valid until the document changes.
    const TJson* causaleVisibile(int ARow) const;
    // The "cod" of the causale a row shows (the first of the shown type); 0 when there is
    // none or it is not a whole number.
    int codiceCausaleVisibile(int ARow) const;
    bool IsRowSelected(int ARow) const;
    // Holiday of day `Giorno` for the row's employee; for a header row, of the first employee.
    bool IsFestivita(int Giorno, int ARow) const;
    // Marks the employee of `ARow` as the one the per-employee grid shows (none for a header
    // row) and repaints the fixed cells of the rows whose mark changed.
    void evidenziaDipendente(int ARow);

    // Cells. The value of a day cell is what it shows: hours to two decimals, 0 when empty.
    QString testoCella(int ARow, int ACol) const override;
    std::optional<TIndirizzoCella> indirizzo(int ARow, int ACol) const override;
    QString motivoFuori(int ARow, int ACol) const override;
    QString nomeCella(int ARow, int ACol) const override;
    // A row without a causale of its type gets the contract's first one of that type.
    std::optional<TCellaOre> cellaOre(int ARow, int ACol) const override;
    TRegoleGriglia regoleDigitate() const override { return TRegoleGriglia::PerCausaleDigitate; }
    TRegoleGriglia regoleRiempite() const override { return TRegoleGriglia::PerCausaleRiempite; }
    double getOreFromCell(int ACol, int ARow) const;
    // The day cell may be typed into (see setModificabile).
    bool isCellaModificabile(int ARow, int ACol) const;

    // Totals: hours and days with hours of a row, hours of a day column.
    double RowSum(int ARow) const;
    int RowGiorni(int ARow) const;
    double ColSum(int ACol) const;

    TColoreCella grGetCellColor(int ARow, int ACol) const;
    Qt::Alignment grGetAlignment(int ARow, int ACol) const;
    // The cell's text is bold (as grGetCellColor says), without computing its colours.
    bool isGrassetto(int ARow, int ACol) const;

    // Every text of particulars and headers, but of the cells holding numbers (days with
    // hours, hours, day totals) only the largest number in each weight, as a larger number
    // never has fewer digits.
    void testiDaMisurare(int ACol, int ARow0, int ARow1, const TMisura& misura) const override;

    int righeFisse() const override { return kRigheFisse; }
    int colonneFisse() const override { return kColonneFisse; }
    int larghezzaMinima(int ACol) const override;
    int altezzaRiga(int ARow) const override;
    TCella cella(int ARow, int ACol) const override;
    std::optional<double> oreCella(int ARow, int ACol) const override;

private:
    bool isRigaDipendente(int ARow) const {
        return ARow >= kRigheFisse && ARow < kRigheFisse + numeroDipendenti();
    }
    double& ore(int ARow, int ACol) {
        return FOre[std::size_t(ARow - kRigheFisse) * std::size_t(giorni()) +
                    std::size_t(ACol - kColonneFisse)];
    }
    double ore(int ARow, int ACol) const {
        return FOre[std::size_t(ARow - kRigheFisse) * std::size_t(giorni()) +
                    std::size_t(ACol - kColonneFisse)];
    }
    // The colours of the row's employee: holidays of its own plan.
    const TColoriDipendente& coloriRiga(int ARow) const;
    // What the grid reads of employee `i`.
    const TDipendenteCompatto& dip(std::size_t i) const { return *FDocumento->compatto(int(i)); }
    // The causale the row of employee `i` shows: the first of the shown type; -1 for none.
    int visibile(std::size_t i) const { return dip(i).primaDelTipo(FTipo); }
    void costruisci();
    void popola();
    void leggiRiga(std::size_t i);
    void sommaRiga(std::size_t i);
    double sommaColonna(int ACol) const;
    void correggiTotaleGiorno(std::size_t giorno, double prima, double dopo);

    // Signals of the document's owner.
    void documentoInSostituzione() override;
    void documentoSostituito() override;
    void oreGiornoModificate(int dipendente, int giorno) override;
    void causaliDipendenteModificate(int dipendente) override;
    void datiDipendenteModificati(int dipendente) override;

    bool FMostrato = false;
    bool FInSostituzione = false;
    bool FModificabile = false;
    int FTipo = 0;
    std::uint64_t FGenerazione = 0;           // of the document the rows were built from
    std::size_t FNumero = 0;                  // employee rows
    std::vector<char> FSelezionato;           // per employee row: the highlighted employee
    std::vector<double> FOre;                 // employee rows x days
    std::vector<double> FOreRiga;             // per employee row
    std::vector<int> FGiorniRiga;             // per employee row
    mutable std::vector<double> FOreColonna;  // per day (0-based), valid where FColonnaValida
    mutable std::vector<char> FColonnaValida; // per day
    mutable std::vector<TColoriDipendente> FColoriRighe;
};

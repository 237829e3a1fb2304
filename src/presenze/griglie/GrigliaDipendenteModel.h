// The model of the per-employee grid: one employee's causali by day, under the per-causale
// grid.

#pragma once

#include "presenze/griglie/GrigliaModel.h"
#include "presenze/model/ObjDipendenteU.h"
#include "presenze/model/documentopresenze.h"

#include <QDate>
#include <QHash>
#include <functional>
#include <optional>
#include <vector>

// The per-employee grid as a table model over one employee of the month's document: row 0
// the headers, row 1 the workable hours of each day ("Ore Lavorabili"), then one row per
// element of the employee's "cau" in list order; columns 0-3 the row's days with hours, its
// hours, the causale code and its description, then one column per day (day d in column
// d + 3).
//
// The model reads the document of its owner (TDocumentoPresenze) and follows its signals
// for the employee it shows: a changed day re-reads that day's column, a causale appended or
// removed inserts or removes its row, any other change of the list or a replaced document
// rebuilds the rows. Totals and colours are derived from the
// cells. Edits enter through setData (Qt::EditRole) and are handed to the window's write
// path (setScrittura), which writes through the owner.
class TGrigliaDipendenteModel : public TGrigliaModel {
    Q_OBJECT
public:
    static constexpr int kColonneFisse = 4;
    static constexpr int kRigaOreLavorabili = 1;
    static constexpr int kPrimaRigaCausale = 2;

    explicit TGrigliaDipendenteModel(QObject* parent = nullptr);
    ~TGrigliaDipendenteModel() override;

    // Shows employee `dipendente` (0-based, in document order) of the owner's month.
    void mostra(int dipendente);
    // Empties the grid: no rows, no columns.
    void clear() override;
    // The employee shown, -1 when none.
    int dipendente() const { return FODip ? int(FODip->indice()) : -1; }
    // Only notes may be written for the employee ("operazione" "1"): the grid has no
    // causale rows and the window hides it.
    bool isSoloAnnotazioni() const { return FODip && FODip->isSoloAnnotazioni(); }

    // The workable-hours row may be typed into for every employee (the "HLv" toggle).
    void setOreLavorabiliModificabili(bool value);

    // Geometry.
    int righeFisse() const override;
    int colonneFisse() const override { return kColonneFisse; }
    int larghezzaMinima(int ACol) const override;
    int altezzaRiga(int ARow) const override;
    bool IsFixedRowDip(int ARow) const { return ARow < righeFisse(); }
    static bool IsFixedColDip(int ACol) { return ACol < kColonneFisse; }
    static bool IsHlvRowDip(int ARow) { return ARow == kRigaOreLavorabili; }
    static int colonnaGiorno(int giorno) { return giorno + kColonneFisse - 1; }
    static int giornoColonna(int ACol) { return ACol - kColonneFisse + 1; }
    int numeroCausali() const { return int(FCau.size()); }

    // The employee's accessor; nullptr when none is shown.
    TObjDipendente* getODip() { return FODip ? &*FODip : nullptr; }
    // The causale accessor of a row; nullptr for the header and workable-hours rows.
    TObjCausale* getOCau(int ARow);
    // Holiday of day `Giorno` in the plan of the document's first employee.
    bool IsFestivitaDip(int Giorno) const;

    // Descriptions of the causali, by code; the window looks them up.
    void setDescrizioneCausale(int cod, const QString& descrizione);
    bool hasDescrizione(int cod) const { return FDescrizioni.contains(cod); }
    // The description looked up for a code; empty when none was.
    QString descrizione(int cod) const { return FDescrizioni.value(cod); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A day cell: the name a screen reader reads (causale or workable hours, day, hours) and
    // what its colours say.
    QString nomeAccessibile(int ARow, int ACol) const override;
    QString descrizioneCella(int ARow, int ACol) const override;

    QString testoCella(int ARow, int ACol) const override;
    std::optional<TIndirizzoCella> indirizzo(int ARow, int ACol) const override;
    QString motivoFuori(int ARow, int ACol) const override;
    QString nomeCella(int ARow, int ACol) const override;
    std::optional<TCellaOre> cellaOre(int ARow, int ACol) const override;
    TRegoleGriglia regoleDigitate() const override { return TRegoleGriglia::PerDipendente; }
    TRegoleGriglia regoleRiempite() const override { return TRegoleGriglia::PerDipendente; }
    // Hours of a day cell (0 when empty), as it shows them.
    double getOreFromCell(int ACol, int ARow) const;
    bool isCellaModificabile(int ARow, int ACol) const;
    // Totals of a row: hours, and days with hours.
    double RowSumDip(int ARow) const;
    int RowGiorniDip(int ARow) const;

    TColoreCella grDipGetCellColor(int ARow, int ACol) const;
    Qt::Alignment grDipGetAlignment(int ARow, int ACol) const;
    TCella cella(int ARow, int ACol) const override;
    std::optional<double> oreCella(int ARow, int ACol) const override;
    void testiDaMisurare(int ACol, int ARow0, int ARow1, const TMisura& misura) const override;
    // The selection keeps the normal colours.
    bool evidenziaSelezione() const override { return false; }

private:
    bool isRigaOre(int ARow) const { return ARow >= kRigaOreLavorabili && ARow < rowCount(); }
    double ore(int ARow, int ACol) const {
        return FOre[std::size_t(ARow - kRigaOreLavorabili) * std::size_t(giorni()) +
                    std::size_t(ACol - kColonneFisse)];
    }
    double oreDalDocumento(int ARow, int giorno) const;

    // The colours of the employee shown; the holidays are those of the plan of the
    // document's first employee.
    const TColoriDipendente& colori() const;
    void costruisci(int dipendente);
    // Every hours cell and total from the document, for the rows of FCau.
    void rileggiOre();
    void sommaRiga(int ARow);

    void documentoInSostituzione() override;
    void documentoSostituito() override;
    void oreGiornoModificate(int dipendente, int giorno) override;
    void causaliDipendenteModificate(int dipendente) override;
    void datiDipendenteModificati(int dipendente) override;

    bool FInSostituzione = false;
    int FDaRipristinare = -1; // the employee shown when the document was replaced
    bool FHlvModificabile = false;
    std::optional<TObjDipendente> FODip;
    std::vector<TObjCausale> FCau; // per causale row
    std::vector<double> FOre;      // (workable-hours row + causale rows) x days
    std::vector<double> FOreRiga;  // per row from the workable-hours row
    std::vector<int> FGiorniRiga;  // per row from the workable-hours row
    QHash<int, QString> FDescrizioni;
    mutable TColoriDipendente FColori;
};

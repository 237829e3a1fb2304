// The writing of hours into the month by the grids and the import: where hours go, the rules of
// each grid, and the write operation that applies them.

#pragma once

#include "presenze/model/CatalogoCausali.h"
#include "presenze/model/presenzedoc.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class TDocumentoPresenze;
class TObjDipendente;
struct TDipendenteCompatto;

// How a grid applies the rules of writing hours into a causale; the workable hours follow
// the same rules from every grid. In every one an absence (a causale that subtracts from
// ordinary hours) is capped at the workable hours less the other absences, and the day's
// ordinary hours are recalculated after it; ordinary hours are written as given.
enum class TRegoleGriglia {
    // Per-causale grid, hours typed: other causali stored as typed and the day left alone;
    // an emptied cell (not looked up) balances the day.
    PerCausaleDigitate,
    // Per-causale grid, hour buttons, fills, paste and import: the ordinary hours recalculated
    // after any causale that is not of ordinary hours.
    PerCausaleRiempite,
    // Per-employee grid: as typed in the per-causale grid, but 0 is looked up as any value
    // and then follows the same rules.
    PerDipendente,
};

// Where hours go: day `giorno` (1-based) of employee `dipendente` (position in the
// document), into a causale of the employee, into the first causale of a type that the
// employee's contract has (added to the employee first), into a causale of his contract
// (added to him first when he lacks it), or into the day's workable hours.
struct TCellaOre {
    enum class TVoce { Causale, PrimaDelTipo, CausaleDelContratto, OreLavorabili };

    int dipendente = -1;
    int giorno = 0;
    TVoce voce = TVoce::Causale;
    int codice = 0; // the causale's code (Causale) or the type (PrimaDelTipo)

    static TCellaOre causale(int dipendente, int giorno, int codice) {
        return {dipendente, giorno, TVoce::Causale, codice};
    }
    static TCellaOre primaDelTipo(int dipendente, int giorno, int tipo) {
        return {dipendente, giorno, TVoce::PrimaDelTipo, tipo};
    }
    static TCellaOre causaleDelContratto(int dipendente, int giorno, int codice) {
        return {dipendente, giorno, TVoce::CausaleDelContratto, codice};
    }
    static TCellaOre oreLavorabili(int dipendente, int giorno) {
        return {dipendente, giorno, TVoce::OreLavorabili, 0};
    }
};

enum class TEsitoScrittura {
    Rifiutata, // not editable: nothing changed
    Accettata, // the employee marked as modified, no hours written
    Scritta,   // the employee marked and the hours written
};

// Writing hours into the document through its owner, with the rules of the attendance
// grids: C_OreMax stands for the day's workable hours; the co-employer cost centre goes into
// a new day entry; a causale's rules come from the catalogue. A write is refused when the
// employee may not be edited or the day lies outside the document's editable period.
//
// Writes belong to gestures of the user (a typed value, a fill, a paste); a write outside
// any is a gesture of its own. A failed lookup is asked once per gesture and told once, when
// the outermost gesture ends.
class TScritturaOre : public QObject {
    Q_OBJECT
public:
    // One gesture, for as long as it lives; gestures nest.
    class TGesto {
    public:
        explicit TGesto(TScritturaOre& scrittura);
        ~TGesto();
        TGesto(const TGesto&) = delete;
        TGesto& operator=(const TGesto&) = delete;

    private:
        TScritturaOre& FScrittura;
    };

    TScritturaOre(TDocumentoPresenze& documento, TCatalogoCausali catalogo, TCdcCoDatore coDatore,
                  QObject* parent = nullptr);
    ~TScritturaOre() override;

    // Writes `ore` (finite, at most C_OreGiornoMassime, or C_OreMax) into `cella` by the rules
    // of `regole`. An accepted cell marks its employee as modified, even when no hours get
    // written (no contract that day, a failed lookup, "Max" on the workable hours).
    TEsitoScrittura scrivi(const TCellaOre& cella, double ore, TRegoleGriglia regole);

    // Ahead of writes to these employees: their trees parsed at once on every core.
    void preparaScrittura(const std::vector<int>& dipendenti);

    // Why day `giorno` of employee `dipendente` may not be written; empty when it may.
    QString motivoRifiuto(int dipendente, int giorno) const;
    // The same, read from the employee's compact form (his tree is not needed).
    QString motivoRifiuto(const TDipendenteCompatto& dipendente, int giorno) const;
    // Day `giorno` of the loaded month lies in the document's editable period.
    bool isGiornoModificabile(int giorno) const;
    // The days of the loaded month in the editable period: bit d for day d. Read once per
    // gesture (the period is the document's root, which writes of hours leave alone).
    std::uint32_t giorniModificabili() const;
    // motivoRifiuto(dipendente, giorno) with the days of giorniModificabili().
    QString motivoRifiuto(const TDipendenteCompatto& dipendente, int giorno,
                          std::uint32_t giorni) const;

    TCatalogoCausali& catalogo() { return FCatalogo; }

Q_SIGNALS:
    // A cell was refused: the reason, for the user.
    void cellaRifiutata(const QString& motivo);
    // A cell was accepted and its employee marked as modified; its hours come next.
    void cellaAccettata(int dipendente);
    // Hours were written into day `giorno` of the employee (the document's write rule may
    // have left a day entry as it was); the recalculation of ordinary hours comes next.
    void oreScritte(int dipendente, int giorno);
    // The outermost gesture began: readers may hold back what they tell of each cell.
    void gestoIniziato();
    // The outermost gesture is ending: what was held back is told now, before erroreGesto
    // and gestoConcluso.
    void gestoInChiusura();
    // The outermost gesture ended after a failed lookup: the first failure's text.
    void erroreGesto(const QString& testo);
    // The outermost gesture ended; `accettata`: it accepted a cell (a step to undo).
    void gestoConcluso(bool accettata);

private:
    bool scriviCausale(TObjDipendente& o, int giorno, int codice, double ore,
                       TRegoleGriglia regole);
    bool aggiungiEScrivi(TObjDipendente& o, int giorno, int tipo, double ore,
                         TRegoleGriglia regole);
    bool scriviDelContratto(TObjDipendente& o, int giorno, int codice, double ore,
                            TRegoleGriglia regole);
    bool scriviOreLavorabili(TObjDipendente& o, int giorno, double ore);
    void iniziaGesto();
    void finisciGesto();

    TDocumentoPresenze& FDocumento;
    TCatalogoCausali FCatalogo;
    TCdcCoDatore FCoDatore;
    int FGesti = 0;
    // During a gesture: giorniModificabili(), once read.
    mutable std::optional<std::uint32_t> FGiorniInGesto;
    bool FAccettata = false; // a cell accepted in the current gesture
};

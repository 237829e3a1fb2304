// Typed accessors of one employee and his causali in the month's document, through which the
// grids and the writing of hours read and change him, each change announced.

#pragma once

#include "presenze/model/presenzedoc.h"

#include <cstddef>
#include <optional>

// Told of every change an accessor makes to its employee, right after it is made. Employees
// are named by their position in the document's "dipendenti".
class TOsservatoreDipendente {
public:
    // Hours of a day changed: of a causale, or the workable hours.
    virtual void giornoModificato(std::size_t dipendente, int giorno) = 0;
    // A causale was added to or removed from the employee's "cau".
    virtual void causaliModificate(std::size_t dipendente) = 0;
    // Particulars changed: "stato", "comunicazioni", a causale's "decOrd".
    virtual void datiModificati(std::size_t dipendente) = 0;

protected:
    ~TOsservatoreDipendente() = default;
};

// A reference to one causale of an employee that survives changes of the employee's
// "cau" list: it remembers the element's position and "cod" and finds the element again
// by its code when the list has moved. A removed causale resolves to none.
class TRifCausale {
public:
    TRifCausale() = default;
    TRifCausale(const TJson& dip, const TJson& cau);

    const TJson* risolvi(const TJson& dip) const;
    TJson* risolvi(TJson& dip) const;
    bool isNull() const { return !FValido; }

private:
    mutable std::size_t FIndice = 0;
    std::optional<long long> FCod;
    bool FValido = false;
};

class TObjCausale;

// Typed access to one employee of the document. Holds a reference to the employee object
// (not owned): valid while the document is not replaced. Cheap to copy. Every change made
// through it is reported to `osservatore`, when one is given, as a change of employee
// `indice`.
class TObjDipendente {
public:
    explicit TObjDipendente(TJson& dipendente, std::size_t indice = 0,
                            TOsservatoreDipendente* osservatore = nullptr)
        : FDip(&dipendente), FIndice(indice), FOsservatore(osservatore) {}

    TJson& JSONDipendente() const { return *FDip; }
    const TJson& dipendente() const { return *FDip; }
    // Position of the employee in the document's "dipendenti".
    std::size_t indice() const { return FIndice; }
    TJson* getjCauByCodiceCausale(int Causale) const;
    // The first causale of type `TipoCausale` in the employee's "cau"; nullptr when none.
    TJson* getjCauByTipoCausale(int TipoCausale) const;
    // An accessor of `cau` (an element of this employee's "cau") that reports its changes
    // as this one does.
    TObjCausale causale(const TJson& cau) const;

    // The day's plan entry ("hlv"): holiday, workable hours, contract, default cost centre.
    // A missing entry reads as no holiday, 0 hours, contract 0, cost centre 0.
    bool isFestivita(int Giorno) const;
    double getOre(int Giorno) const;
    int getCCNL(int Giorno) const;
    int getCdc(int Giorno) const;
    // First day with a contract in force; 1 when there is none.
    int primoGiorno() const;

    // Hours of the day on causali that subtract from ordinary hours, leaving out the causale
    // with code `CausaleDaEscludere` (0 leaves out none).
    double getOreAssenzaAltriCodici(int Giorno, int CausaleDaEscludere) const;
    // Ordinary hours due on a day: workable hours less absences, not below 0.
    double getOreOrdinarieDovute(int Giorno) const;
    // The first split of day `Giorno` of the first ordinary causale gets the hours due, every
    // later split of that day of every ordinary causale gets 0. No day object is created.
    // Nothing changes for an employee whose hours may not be edited.
    void ricalcolaOreOrdinarie(int Giorno);
    // Hours due less the ordinary hours booked, to hundredths: 0 = balanced, above 0 =
    // ordinary hours missing, below 0 = too many.
    double getOreOrdinarieRicalcolate(int Giorno) const;
    // `Ore` capped at what the other subtracting causali of the day leave free of the
    // workable hours (the result may be 0 or less: nothing to store).
    double limitaOreAssenza(int Giorno, int Causale, double Ore) const;

    // Editing rules (see presenzedoc.h).
    bool isModificabile() const { return isDipendenteModificabile(*FDip); }
    bool isGiornoModificabile(const QDate& data, const TPeriodoModificabile& periodo) const {
        return ::isGiornoModificabile(*FDip, data, periodo);
    }
    // "tipo_gestione_presenze" = 2: the workable hours may be edited.
    bool isHlvForzaInput() const;
    // "operazione" = "1": notes only, the per-employee grid is hidden.
    bool isSoloAnnotazioni() const;
    void segnaModificato();
    void setComunicazioni(const QString& testo);
    bool setOreLavorabili(int Giorno, double Ore);
    // Appends a causale and returns it (nullptr when the code is already there).
    TJson* aggiungiCausale(int cod, int iTp, bool incOrd, bool decOrd);
    bool rimuoviCausale(int cod);

private:
    TJson* FDip;
    std::size_t FIndice;
    TOsservatoreDipendente* FOsservatore;

    void giornoModificato(int Giorno) const {
        if (FOsservatore != nullptr)
            FOsservatore->giornoModificato(FIndice, Giorno);
    }
    void causaliModificate() const {
        if (FOsservatore != nullptr)
            FOsservatore->causaliModificate(FIndice);
    }
    void datiModificati() const {
        if (FOsservatore != nullptr)
            FOsservatore->datiModificati(FIndice);
    }
};

// Typed access to one causale of an employee; resolves to none once the causale was removed.
class TObjCausale {
public:
    TObjCausale(TJson& dipendente, const TJson& causale, std::size_t indice = 0,
                TOsservatoreDipendente* osservatore = nullptr)
        : FDip(&dipendente), FIndice(indice), FOsservatore(osservatore), FCau(dipendente, causale) {
    }

    TJson& JSONDipendente() const { return *FDip; }
    // The causale object, or nullptr when it is no longer in the employee's "cau".
    TJson* JSONCausale() const { return FCau.risolvi(*FDip); }
    int getCodice() const;
    int getTipoCausale() const;
    bool isDecOrd() const;
    // Sets "decOrd", which the recalculation of ordinary hours reads; told as a change of the
    // employee's particulars when it changes. False when the causale is gone.
    bool setDecOrd(bool value);
    // Hours of the causale on a day (0 when it was removed).
    double getOreDelGiornoByTipo(int Giorno) const;
    // Writes its hours on a day by the document's write rule; false when nothing was written.
    bool setOreDelGiorno(int Giorno, double Ore, const TCdcCoDatore& coDatore = {});
    // A day entry of 0 hours when the causale has none on that day; an existing one is left
    // as it is. False when none could be made.
    bool aggiungiGiorno(int Giorno, const TCdcCoDatore& coDatore = {});

private:
    TJson* FDip;
    std::size_t FIndice;
    TOsservatoreDipendente* FOsservatore;
    TRifCausale FCau;
};

// An employee in compact form, so that the passes over the whole month (grids, review, merge)
// need not hold his JSON tree.

#pragma once

#include "presenze/model/presenzedoc.h"

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What the passes over every employee of a month read of one of them, in a few kilobytes
// instead of his JSON tree: the plan's workable hours and contracts, each causale's hours
// per day, the dates and particulars. The readings are those of the document's rules
// (presenzedoc.h): absent or mistyped members count as absent, and a day's splits are summed
// in the order oreCausaleGiorno sums them, so totals match the tree's to the last bit.
struct TDipendenteCompatto {
    // Days are indexed 1..31; index 0 is unused.
    static constexpr int kGiorni = 31;
    using TOreMese = std::array<double, kGiorni + 1>;

    struct TCausale {
        std::optional<long long> cod; // none: "cod" is not a whole number
        long long tipo = 0;           // "iTp", 0 when it is not a whole number
        bool decOrd = false;          // "decOrd" is true
        TOreMese ore{};               // the day objects' splits summed (days 1..31 only)
        bool operator==(const TCausale&) const = default;
    };

    // isDipendenteModificabile.
    bool modificabile = false;
    // "stato"; none when it is not a whole number.
    std::optional<long long> stato;
    QString codice;
    QString codiceFiscale;
    QString cognome;
    QString nome;
    // Workable hours ("h" of the plan's objects, by position); 0 without an entry.
    TOreMese lavorabili{};
    // Bit g set: the plan's entry of day g has a contract ("ccnl" not 0).
    std::uint32_t conContratto = 0;
    // Bit g set: the plan has an entry (an object) for day g.
    std::uint32_t conPiano = 0;
    // Bit g set: the plan's entry of day g is a holiday ("fs" 1).
    std::uint32_t festivi = 0;
    QDate assunzione;
    QDate licenziamento;
    QString comunicazioni;
    // In the order of "cau".
    std::vector<TCausale> causali;
    // "hlv", "cau" and each causale's "gg" and day's "cdc", where present, are lists of
    // objects: the document's check finds nothing wrong in the employee.
    bool conforme = true;

    static TDipendenteCompatto da(const TJson& dip);
    // Reads day `giorno` of `dip` again (the plan's entry and each causale's hours), as da()
    // reads it; false, nothing changed, when `dip`'s causali are not those read before (their
    // number differs) or the employee was not found sound: then only da() tells.
    bool rileggiGiorno(const TJson& dip, int giorno);

    // The first causale of type `tipo`; -1 when there is none.
    int primaDelTipo(long long tipo) const;
    // getOreOrdinarieRicalcolate of day `giorno`: the workable hours less those of the causali
    // that lessen them, less the ordinary ones, to the hundredth.
    double oreOrdinarieRicalcolate(int giorno) const;
    bool operator==(const TDipendenteCompatto&) const = default;
};

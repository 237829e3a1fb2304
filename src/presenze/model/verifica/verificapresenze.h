// The review of a month before it is sent: what changed on each employee since the month
// was loaded, and what looks wrong in it.

#pragma once

#include "presenze/model/dipendentecompatto.h"
#include "presenze/model/documentopresenze.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// Hours of one (day, causale) of an employee that differ from the month as loaded.
struct TModificaOre {
    int giorno = 0;  // 1-based
    int causale = 0; // "cod"; 0: the day's workable hours
    int tipo = 0;    // "iTp" of the causale; 0 for the workable hours
    double prima = 0;
    double dopo = 0;
    bool operator==(const TModificaOre&) const = default;
};

// What changed on one employee since the month was loaded.
struct TModificheDipendente {
    std::vector<TModificaOre> ore;    // by day, then causale code (0 first)
    std::vector<int> causaliAggiunte; // codes, ascending
    std::vector<int> causaliRimosse;  // codes, ascending
    // "comunicazioni" before and after, when they differ.
    std::optional<std::pair<QString, QString>> comunicazioni;
    // One for each hours line, causale added or removed, and for the notes.
    std::size_t numero() const {
        return ore.size() + causaliAggiunte.size() + causaliRimosse.size() +
               (comunicazioni ? 1 : 0);
    }
    bool isEmpty() const { return numero() == 0; }
};

// The changes of employee `dopo` against the same employee as loaded, `prima` (null: an
// employee that was not there). Hours are compared to hundredths.
TModificheDipendente confrontaDipendente(const TJson& prima, const TJson& dopo);
TModificheDipendente confrontaDipendente(const TDipendenteCompatto& prima,
                                         const TDipendenteCompatto& dopo);

enum class TTipoAnomalia {
    OreNonQuadrate,         // ordinary hours booked differ from those due (the grid's red)
    PrimaDellAssunzione,    // hours on a day before "assunzione"
    DopoIlLicenziamento,    // hours on a day after "licenziamento"
    SenzaContratto,         // hours on a day whose contract is 0
    AssenzeOltreLavorabili, // absences above the day's workable hours
    NessunaOra              // in force in the month and no hours at all (giorno 0)
};

struct TAnomalia {
    TTipoAnomalia tipo = TTipoAnomalia::OreNonQuadrate;
    int giorno = 0;        // 1-based; 0: the whole month
    double ore = 0;        // the hours concerned (booked, absences, ...)
    double lavorabili = 0; // the day's workable hours; for OreNonQuadrate the ordinary
                           // hours due (workable less absences, not below 0)
    bool operator==(const TAnomalia&) const = default;
};

// The anomalies of one employee in the month that begins on `inizio` (day 1), by day.
// Employees whose hours may not be edited (payslip issued, notes only) have none. Hours on a
// day outside the employment or without contract are reported once, as the first that
// applies of PrimaDellAssunzione, DopoIlLicenziamento, SenzaContratto; such days are never
// OreNonQuadrate. An employee in force with no hours at all has NessunaOra and no
// OreNonQuadrate.
std::vector<TAnomalia> anomalieDipendente(const TJson& dip, const QDate& inizio);
std::vector<TAnomalia> anomalieDipendente(const TDipendenteCompatto& dip, const QDate& inizio);

// Hours with two decimals and a decimal comma, "0,00" included.
QString oreVerifica(double ore);

// The Italian text of an anomaly, without the employee and the day ("ore ordinarie 6,00
// invece di 8,00", ...).
QString descriviAnomalia(const TAnomalia& a);

// Hours added and removed on the causali of one type ("iTp"), over every change.
struct TRiepilogoTipo {
    int tipo = 0;
    double aggiunte = 0;
    double tolte = 0;
};

// Follows the month held by a document's owner: the month as loaded is kept when it is
// loaded; each employee's changes and anomalies are kept and recomputed only for the
// employees the owner announces as changed, once per turn of the event loop (or at
// aggiorna()). A replacement of the document (restore point) recomputes everything
// against the same loaded month; a new month starts again.
class TVerificaPresenze : public QObject {
    Q_OBJECT
public:
    explicit TVerificaPresenze(TDocumentoPresenze& documento, QObject* parent = nullptr);
    ~TVerificaPresenze() override;

    // Employees with changes, by position, and their changes.
    const std::map<int, TModificheDipendente>& modifiche() const { return FModifiche; }
    // Employees with anomalies, by position, and their anomalies.
    const std::map<int, std::vector<TAnomalia>>& anomalie() const { return FAnomalie; }
    // Hours added and removed per causale type, by type.
    std::vector<TRiepilogoTipo> riepilogo() const;
    // Recomputes now what the owner announced since the last time.
    void aggiorna();

Q_SIGNALS:
    // The changes or anomalies of these employees were recomputed (positions, ascending).
    void dipendentiVerificati(const std::vector<int>& dipendenti);
    // Everything was recomputed (a month loaded, replaced or closed).
    void verificaRifatta();

private:
    void rifaiTutto();
    void verificaDipendente(int i);
    void segna(int i);
    // Day 1 of the loaded month (of the document's period when the month is not known).
    QDate inizioMese() const;
    // Employee `i` as loaded, decoded once per load.
    const TDipendenteCompatto& caricato(int i);

    TDocumentoPresenze& FDocumento;
    std::map<int, TModificheDipendente> FModifiche;
    std::map<int, std::vector<TAnomalia>> FAnomalie;
    std::set<int> FDaVerificare;
    bool FAggiornamentoChiesto = false;
    // The employees compared so far as the load gave them, and of which load (generation).
    std::map<int, TDipendenteCompatto> FCaricati;
    std::uint64_t FGenerazioneCaricati = 0;
};

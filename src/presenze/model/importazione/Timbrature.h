// A time clock's punches turned into hours by the rules of the company: per employee and day
// the punches as read, the pairs made, the minutes and hours, and every anomaly with its reason.

#pragma once

#include "presenze/model/importazione/RegoleTimbrature.h"
#include "presenze/model/importazione/importazione.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// One punch of the clock. Times are whole minutes: the seconds of a punch are dropped.
struct TTimbratura {
    // The employee as the file names him (code, matricola or codice fiscale), trimmed.
    QString dipendente;
    QDate data;
    // Minute of the day, 0..1439.
    int minuto = 0;
    TVerso verso = TVerso::Nessuno;
    // The file's row or line, 1-based; 0 when not from a file.
    int rigaFile = 0;

    static TTimbratura da(const QString& dipendente, const QDateTime& quando,
                          TVerso verso = TVerso::Nessuno, int rigaFile = 0);
    bool operator==(const TTimbratura&) const = default;
};

// What the month knows of one employee of the file.
struct TDipendenteTimbrature {
    // False: none of his days is written, `motivo` says why.
    bool modificabile = true;
    QString motivo;
    // Bit g set: day g of the month is within his contract.
    std::uint32_t conContratto = ~std::uint32_t(0);
    // The workable hours ("hlv") of each day, index 1..31; none: all minutes go to the
    // day's causale.
    std::optional<std::array<double, 32>> oreLavorabili;
};

// The month the punches are computed for.
struct TContestoTimbrature {
    // The month's first and last day.
    QDate inizioMese;
    QDate fineMese;
    // The days that may be written; invalid: the whole month.
    QDate dal;
    QDate al;
    // By the key the file gives (TTimbrature::chiavi): an employee not here is unknown.
    QHash<QString, TDipendenteTimbrature> dipendenti;
};

enum class TTipoAnomalia {
    // Two punches counted as one: listed, the day is still written.
    Doppia,
    // Without direction: a shift with an odd number of punches.
    Dispari,
    // With direction: an entry not followed by its exit, an exit not preceded by its entry.
    SenzaUscita,
    SenzaEntrata,
    TurnoTroppoLungo,
    OltreVentiquattroOre,
    FuoriMese,
    FuoriPeriodo,
    FuoriContratto,
    DipendenteSconosciuto,
    DipendenteBloccato,
};

struct TAnomaliaTimbrature {
    TTipoAnomalia tipo = TTipoAnomalia::Doppia;
    // The file's row of the punch concerned; 0: the whole day.
    int rigaFile = 0;
    QString motivo;

    // The day is not written.
    bool bloccante() const { return tipo != TTipoAnomalia::Doppia; }
};

// An entry and its exit, in minutes from midnight of the day the shift began (past 1440 on
// the next day).
struct TCoppiaTimbrature {
    int entrataLetta = 0;
    int uscitaLetta = 0;
    // After rounding.
    int entrata = 0;
    int uscita = 0;

    int minuti() const { return uscita > entrata ? uscita - entrata : 0; }
    bool operator==(const TCoppiaTimbrature&) const = default;
};

// An employee's day: the shifts begun on it.
struct TGiornoTimbrature {
    QString dipendente;
    QDate data;
    // The day of the month; 0 outside it.
    int giorno = 0;
    // As read, in time order (a night shift's exit on the next date included).
    std::vector<TTimbratura> timbrature;
    std::vector<TCoppiaTimbrature> coppie;
    // The automatic break deducted.
    int minutiPausa = 0;
    // The pairs' minutes less the break; the part within the workable hours and the part
    // above them (0 without a causale for it).
    int minuti = 0;
    int minutiOrdinari = 0;
    int minutiEccedenti = 0;
    std::vector<TAnomaliaTimbrature> anomalie;

    // No anomaly but collapsed doubles.
    bool daScrivere() const;
    // Minutes / 60 to two decimals; ordinary and above the workable hours add up to `ore`.
    double ore() const;
    double oreOrdinarie() const;
    double oreEccedenti() const;
};

// Per employee the punches in time order (in one minute an exit before an entry), doubles
// collapsed, then each in turn: with a direction it is what it says; without one, the punch
// after an open entry is its exit when it comes within the longest shift, otherwise an entry.
// An exit closes the open entry (the pair); an entry after an open entry leaves that one
// without its exit, an exit with no open entry is without its entry: anomalies of the day the
// shift began, the next shift untouched. Rounding, then the break, apply to the pairs.
class TTimbrature {
public:
    // Punches in any order give the same days. A punch without a valid date or minute is
    // refused with the reason (rifiuti).
    TTimbrature(const std::vector<TTimbratura>& timbrature, const TRegoleTimbrature& regole,
                const TContestoTimbrature& contesto);

    // By employee key (as text), then date.
    const std::vector<TGiornoTimbrature>& giorni() const { return FGiorni; }
    const std::vector<TRifiutoImport>& rifiuti() const { return FRifiuti; }
    int giorniDaScrivere() const;

    // The employees the punches name, once each, sorted: the keys of the context.
    static std::vector<QString> chiavi(const std::vector<TTimbratura>& timbrature);

    // The days with their anomalies as tab-separated text (employee, day, row, reason), with
    // a header line.
    QString anomalieComeTesto() const;

private:
    std::vector<TGiornoTimbrature> FGiorni;
    std::vector<TRifiutoImport> FRifiuti;
};

// Minutes from midnight as "hh:mm", with " (+1)" on the next day.
QString orarioTimbratura(int minuti);
// Minutes as hours with a decimal comma and two decimals: 101 → "1,68".
QString oreTimbrature(int minuti);

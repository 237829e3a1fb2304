// The rules by which a time clock's punches become hours, kept per company with the columns
// of the import: double punches, shifts, rounding, automatic break, causali, direction codes.

#pragma once

#include "JSON/jsonconst.h"

#include <QString>
#include <map>
#include <optional>

// The direction of a punch; Nessuno when the file does not say.
enum class TVerso { Nessuno, Entrata, Uscita };

struct TRegoleTimbrature {
    // How a punch is moved to the rounding interval.
    enum class TArrotondamento {
        Nessuno,
        // An entry goes up to the next point of the interval, an exit down to the previous
        // one; within `tolleranza` minutes past a point an entry goes back to it, within
        // `tolleranza` minutes before a point an exit goes forward to it.
        EntrateSuUsciteGiu,
        // To the nearest point; half way, an entry goes back and an exit forward.
        AlPiuVicino,
    };

    // Punches of the same direction (without direction, any two) within this many minutes
    // of the first of them count as one: the first when it is an entry, the last when an exit.
    int minutiDoppia = 2;
    // A rest of at least this many minutes between an exit and the next punch starts a new
    // shift (without direction: after a punch taken as an exit), and so does as long a gap
    // between an entry left open and the next entry. A shift counts on the day it began.
    int minutiRiposo = 4 * 60;
    // A shift whose punches span more than this is an anomaly; without direction an entry is
    // not paired with a punch further than this after it.
    int minutiTurnoMassimo = 16 * 60;

    // Applied to each punch of a pair, never to one already on the interval.
    TArrotondamento arrotondamento = TArrotondamento::Nessuno;
    // 5, 10 or 15 minutes.
    int intervallo = 15;
    // Less than `intervallo`; used by EntrateSuUsciteGiu only.
    int tolleranza = 0;

    // A shift of more than `pausaDopo` minutes worked with no gap of at least `pausaMinuti`
    // between its pairs loses `pausaMinuti` minutes. 0 minutes: no automatic break.
    int pausaDopo = 6 * 60;
    int pausaMinuti = 0;

    // The causale of the day's hours; 0: the first of type "Ore ordinarie".
    int causale = 0;
    // The causale of the minutes above the day's workable hours; 0: none, all go to `causale`.
    int causaleEccedenza = 0;

    // The time clock's codes of direction (a state field or a column), upper case, before
    // the common words (E/U, I/U, IN/OUT, Entrata/Uscita, 0/1) are tried.
    std::map<QString, TVerso> codiciVerso;

    // The direction a text names: a code of `codiciVerso`, else E, I, IN, ENTRATA, INGRESSO,
    // 0 (entry) and U, OUT, USCITA, 1 (exit), in any case; Nessuno for an empty text;
    // none for any other.
    std::optional<TVerso> verso(const QString& testo) const;

    // As kept with the columns, and read back: a member missing takes its default; none when
    // `json` is not an object or a member is of the wrong type or out of its range.
    TJson comeJson() const;
    static std::optional<TRegoleTimbrature> daJson(const TJson& json);
    bool operator==(const TRegoleTimbrature&) const = default;
};

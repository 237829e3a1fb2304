// The plain-text attendance log a time clock writes, read into punches: one line a punch,
// tab-separated: user id, "yyyy-mm-dd hh:mm:ss", then the clock's state fields.

#pragma once

#include "presenze/model/importazione/Timbrature.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class TRegistroTimbrature {
public:
    // The most punches a log may hold; a longer one is refused.
    static constexpr qint64 kMaxTimbrature = 2'000'000;
    // A line longer than this is refused.
    static constexpr int kMaxLunghezzaRiga = 1024;

    // Reads the file `percorso`, a regular file of at most `limite` bytes. `colonnaVerso`
    // (0-based, as the line's fields: 2 is the first state field; -1: none) gives the
    // direction, read by `regole` (a line without it is refused). None with `errore` set to an
    // Italian message naming the file: unreadable, too large, not text, more than kMaxTimbrature
    // lines, no punch at all.
    static std::optional<TRegistroTimbrature> leggi(const QString& percorso, qint64 limite,
                                                    int colonnaVerso,
                                                    const TRegoleTimbrature& regole,
                                                    QString& errore);
    // The same for the bytes `dati` of the file `percorso`, read already within the bound.
    static std::optional<TRegistroTimbrature> leggiDati(const QByteArray& dati,
                                                        const QString& percorso, int colonnaVerso,
                                                        const TRegoleTimbrature& regole,
                                                        QString& errore);
    // The first line that is not empty is such a log's line.
    static bool eRegistro(const QByteArray& dati);

    // In the file's order; the line as `rigaFile`.
    const std::vector<TTimbratura>& timbrature() const { return FTimbrature; }
    // The lines not taken, and why.
    const std::vector<TRifiutoImport>& rifiuti() const { return FRifiuti; }

private:
    std::vector<TTimbratura> FTimbrature;
    std::vector<TRifiutoImport> FRifiuti;
};

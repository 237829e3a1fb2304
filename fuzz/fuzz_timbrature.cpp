// A time clock's log: any bytes give punches or a message; the punches computed into days
// under rules chosen by the first byte, the same days in reverse order, every punch in one day.
#include "presenze/model/importazione/RegistroTimbrature.h"
#include "presenze/model/importazione/Timbrature.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The low two bits are the doubled-punch minutes, bits 2 and 3 switch rest and longest shift, bits
// 6 and 7 switch pause and excess code. Rounding takes the whole upper half modulo 3, so it shares
// bits with the last two. For 0x95 that gives 1 minute, 60 minutes of rest, a 960-minute shift,
// rounding 9 % 3 = 0, no pause and code 20.
TRegoleTimbrature regole(std::uint8_t scelta) {
    TRegoleTimbrature r;
    r.minutiDoppia = scelta & 3;
    r.minutiRiposo = (scelta & 4) != 0 ? 60 : 4 * 60;
    r.minutiTurnoMassimo = (scelta & 8) != 0 ? 60 : 16 * 60;
    r.arrotondamento = TRegoleTimbrature::TArrotondamento((scelta >> 4) % 3);
    r.intervallo = 15;
    r.tolleranza = 5;
    r.pausaMinuti = (scelta & 64) != 0 ? 30 : 0;
    r.causaleEccedenza = (scelta & 128) != 0 ? 20 : 0;
    r.codiciVerso[QStringLiteral("4")] = TVerso::Entrata;
    return r;
}

TContestoTimbrature contesto() {
    TContestoTimbrature c;
    c.inizioMese = QDate(2024, 3, 1);
    c.fineMese = QDate(2024, 3, 31);
    c.dal = QDate(2024, 3, 1);
    c.al = QDate(2024, 3, 20);
    std::array<double, 32> hlv{};
    hlv.fill(8);
    // Employee "1" has every day bit set and 8 hours in each slot, while "2" carries a refusal
    // text and an empty mask. The check on daScrivere() below relies on this difference and on the
    // period ending on day 20.
    c.dipendenti.insert(QStringLiteral("1"), {true, {}, ~std::uint32_t(0), hlv});
    c.dipendenti.insert(QStringLiteral("2"), {false, QStringLiteral("Bloccato."), 0, {}});
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const TRegoleTimbrature r = regole(data[0]);
    // Rules turned into JSON and read back must compare equal, whatever the first byte chose.
    if (TRegoleTimbrature::daJson(r.comeJson()) != r)
        std::abort();
    // With a single input byte the log is empty, which the reader must also either accept or
    // refuse with a message.
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    for (const int colonnaVerso : {-1, 3}) {
        QString errore;
        const std::optional<TRegistroTimbrature> letto = TRegistroTimbrature::leggiDati(
            bytes, QStringLiteral("att.dat"), colonnaVerso, r, errore);
        if (!letto) {
            if (errore.isEmpty())
                std::abort(); // a refusal always says why
            continue;
        }
        const std::vector<TTimbratura>& t = letto->timbrature();
        const TTimbrature calcolo(t, r, contesto());
        std::size_t elencate = 0;
        for (const TGiornoTimbrature& g : calcolo.giorni()) {
            elencate += g.timbrature.size();
            if (g.minuti < 0 || g.minutiOrdinari < 0 || g.minutiEccedenti < 0 ||
                g.minutiOrdinari + g.minutiEccedenti != g.minuti || g.timbrature.empty())
                std::abort();
            if (g.daScrivere() &&
                (g.giorno < 1 || g.giorno > 20 || g.dipendente != QLatin1String("1")))
                std::abort(); // only a known, unlocked employee's days of the period
            for (const TAnomaliaTimbrature& a : g.anomalie) {
                if (a.motivo.isEmpty())
                    std::abort();
            }
        }
        // With 10 punches and 2 refused, the days must list 8 between them; a lost or doubled
        // punch breaks the sum.
        if (elencate + calcolo.rifiuti().size() != t.size())
            std::abort(); // every punch in one day
        // Days are compared by position, so both runs must also give them in the same order.
        const std::vector<TTimbratura> inverse(t.rbegin(), t.rend());
        const TTimbrature altro(inverse, r, contesto());
        if (altro.giorni().size() != calcolo.giorni().size())
            std::abort();
        for (std::size_t i = 0; i < altro.giorni().size(); ++i) {
            if (altro.giorni()[i].minuti != calcolo.giorni()[i].minuti ||
                altro.giorni()[i].coppie != calcolo.giorni()[i].coppie ||
                altro.giorni()[i].timbrature != calcolo.giorni()[i].timbrature)
                std::abort(); // the file's order changes nothing
        }
    }
    return 0;
}

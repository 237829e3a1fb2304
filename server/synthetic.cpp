// A synthetic company generated from its seed: names, particulars, causali and hours drawn
// with a portable generator, the employees spread over three units; and offices of many
// small companies of one unit each.

#include "synthetic.h"

#include <QString>

#include <algorithm>
#include <array>
#include <random>

namespace {

// Builds benchmark companies whose content depends only on the arguments. syntheticCompany sorts
// the contract's causali into one ordinary and the rest, then draws each employee's particulars,
// schedule, causali and events from a single generator. syntheticOffice calls it once per company
// with consecutive codes and seeds, then reduces the result to one unit. Since all draws share one
// sequence, adding, removing or reordering a pick changes everything drawn after it for the same
// seed. The sizes of these tables matter too, as they set the ranges of the picks.
const std::array<const char*, 20> kSurnames = {
    "Rossi",   "Russo",  "Ferrari",  "Esposito", "Bianchi",  "Romano", "Colombo",
    "Ricci",   "Marino", "Greco",    "Bruno",    "Gallo",    "Conti",  "De Luca",
    "Mancini", "Costa",  "Giordano", "Rizzo",    "Lombardi", "Moretti"};
const std::array<const char*, 20> kNames = {
    "Marco",   "Giulia",  "Luca",      "Francesca", "Andrea",  "Chiara", "Matteo",
    "Sara",    "Paolo",   "Valentina", "Davide",    "Elena",   "Simone", "Martina",
    "Stefano", "Alessia", "Roberto",   "Federica",  "Giorgio", "Laura"};
const std::array<const char*, 4> kGrades = {"Impiegato 3° livello", "Impiegato 4° livello",
                                            "Operaio 5° livello", "Quadro"};

// Uniform integer in [lo, hi] from the generator's raw output (the same on every platform).
int pick(std::mt19937& rng, int lo, int hi) {
    // For pick(rng, 1, 4) the remainder by 4 is 0 to 3, plus 1 gives 1 to 4. The standard fixes
    // mt19937's output but not that of its distributions, hence the plain remainder. `hi` must not
    // be below `lo`: at lo - 1 the divisor would be zero.
    return lo + static_cast<int>(rng() % static_cast<std::uint32_t>(hi - lo + 1));
}

} // namespace

TSrvCompany syntheticCompany(int codice, int employees, std::uint32_t seed,
                             const TSrvContract& ccnl) {
    std::mt19937 rng(seed);
    TSrvCompany c;
    c.codice = codice;
    c.ragioneSociale = QStringLiteral("Azienda Sintetica %1 dipendenti S.p.A.").arg(employees);
    // 50 employees and seed 7 give "n50-seed7", which ends up in the month's file name. The tag
    // does not reflect how the draws are made, so after a change to them old stored months would
    // still match the new company.
    c.stateTag = QStringLiteral("n%1-seed%2").arg(employees).arg(seed);
    c.unita = {{1, QStringLiteral("Stabilimento Nord")},
               {2, QStringLiteral("Stabilimento Sud")},
               {3, QStringLiteral("Uffici")}};

    std::vector<int> others; // every causale but the first ordinary one
    int ordinary = 0;
    for (const TSrvCausale& k : ccnl.causali) {
        // A zero in `ordinary` means none found yet, so further causali of type 1 go to the
        // others.
        if (k.tipo == 1 && ordinary == 0)
            ordinary = k.codice;
        else
            others.push_back(k.codice);
    }

    c.dipendenti.reserve(static_cast<size_t>(employees));
    for (int i = 0; i < employees; ++i) {
        TJson e = TJson::object();
        // Gives 10, 20, 30 or 40; being a multiple of 10, it cannot clash with the cdc + 5 used
        // for split days below.
        const int cdc = 10 * pick(rng, 1, 4);
        e["codice"] = 100000 + i;
        e["cognome"] = kSurnames[static_cast<size_t>(pick(rng, 0, kSurnames.size() - 1))];
        e["nome"] = kNames[static_cast<size_t>(pick(rng, 0, kNames.size() - 1))];
        // The zero-padded index makes the code unique: i = 27 gives "SNT000027X00A01F205B", the
        // last letter being 27 % 26 = 1 places after A.
        e["codice_fiscale"] = QStringLiteral("SNT%1X00A01F205%2")
                                  .arg(i, 6, 10, QChar('0'))
                                  .arg(QChar('A' + i % 26))
                                  .toStdString();
        e["inquadramento"] = kGrades[static_cast<size_t>(pick(rng, 0, kGrades.size() - 1))];
        // One roll decides both hiring and leaving: 0 to 2 is hired in the requested month, 97 to
        // 99 leaves in it, so nobody does both.
        const int roll = pick(rng, 0, 99);
        e["assunzione"] = roll < 3 ? QStringLiteral("MESE-%1").arg(pick(rng, 2, 27)).toStdString()
                                   : QStringLiteral("%1-%2-01")
                                         .arg(pick(rng, 1995, 2022))
                                         .arg(pick(rng, 1, 12), 2, 10, QChar('0'))
                                         .toStdString();
        e["licenziamento"] =
            roll >= 97 ? TJson(QStringLiteral("MESE-%1").arg(pick(rng, 2, 27)).toStdString())
                       : TJson(nullptr);
        // Again a single draw for exclusive cases: 0 and 1 set "stato", 2 sets "operazione", and
        // 95 to 99 set the other "tipo_gestione_presenze".
        const int kind = pick(rng, 0, 99);
        e["stato"] = kind < 2 ? 2 : 0;
        e["operazione"] = kind == 2 ? "1" : "0";
        e["tipo_gestione_presenze"] = kind >= 95 ? 2 : 1;
        e["comunicazioni"] = "";
        e["unita"] = pick(rng, 1, 3);
        e["ccnl"] = ccnl.codice;
        e["cdc"] = cdc;
        const int shape = pick(rng, 0, 9);
        e["orario"] = shape < 7   ? TJson::array({8, 8, 8, 8, 8, 0, 0})
                      : shape < 9 ? TJson::array({4, 4, 4, 4, 4, 0, 0})
                                  : TJson::array({7.5, 7.5, 7.5, 7.5, 7.5, 4, 0});

        // 3 to 10 causali: the ordinary one and distinct others.
        std::vector<int> pool = others;
        std::vector<int> codes = {ordinary};
        // Capped at the causali available: with 9 others the limit is 10, the ordinary one
        // included. The loop below removes each code it takes, so this cap is also what stops it
        // from drawing on an empty pool.
        const int count = pick(rng, 3, std::min<int>(10, static_cast<int>(others.size()) + 1));
        while (static_cast<int>(codes.size()) < count) {
            const size_t at = static_cast<size_t>(pick(rng, 0, static_cast<int>(pool.size()) - 1));
            codes.push_back(pool[at]);
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
        }
        e["causali"] = codes;

        TJson events = TJson::array();
        // Starts at 1 to skip the ordinary causale. Days stop at 28, which every month has.
        for (size_t k = 1; k < codes.size(); ++k) {
            const int n = pick(rng, 1, 3);
            for (int j = 0; j < n; ++j)
                events.push_back(
                    {{"giorno", pick(rng, 1, 28)}, {"cod", codes[k]}, {"h", pick(rng, 1, 8)}});
        }
        // About one employee in ten gets a day split between two cost centres. The parts add up to
        // 8: with cdc 20 and half 3, 3 hours go to 20 and 5 to 25.
        if (pick(rng, 0, 9) == 0) {
            const int half = pick(rng, 2, 6);
            events.push_back({{"giorno", pick(rng, 1, 28)},
                              {"cod", ordinary},
                              {"cdc", TJson::array({{{"cod", cdc}, {"h", half}},
                                                    {{"cod", cdc + 5}, {"h", 8 - half}}})}});
        }
        e["eventi"] = std::move(events);
        c.dipendenti.push_back(std::move(e));
    }
    return c;
}

std::vector<TSrvCompany> syntheticOffice(int companies, int employees, int firstCode,
                                         std::uint32_t seed, const TSrvContract& ccnl) {
    std::vector<TSrvCompany> office;
    office.reserve(static_cast<size_t>(companies));
    for (int i = 0; i < companies; ++i) {
        // Seed 100 gives the companies 100, 101, 102 and so on, so their employees differ yet can
        // be reproduced.
        TSrvCompany c =
            syntheticCompany(firstCode + i, employees, seed + static_cast<std::uint32_t>(i), ccnl);
        c.ragioneSociale = QStringLiteral("Cliente Sintetico %1 S.r.l.").arg(firstCode + i);
        // syntheticCompany drew units from 1 to 3; with one unit left, each employee must be moved
        // to it or would point to a unit that is gone.
        c.unita = {{1, QStringLiteral("Sede")}};
        for (TJson& e : c.dipendenti)
            e["unita"] = 1;
        office.push_back(std::move(c));
    }
    return office;
}

// One employee merged value by value from the base, this clerk's copy and the server's.
#include "modelfixture.h"
#include "presenze/model/fusione/Abbinamento.h"
#include "presenze/model/fusione/FusioneDipendente.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace {

using Tipo = TChiaveValore::Tipo;

// Rossi with ordinary hours (cod 1) on the 4th and 5th, an absence causale (cod 30) on the 6th
// split 4 + 4 on cost centres 10 and 20.
TJson base() {
    // The order of this list is relied on below: code 1 sits at index 0 and code 30 at index 1, so
    // tests remove 30 with begin() + 1 and find a third causale at index 2.
    TJson d = fixture::dipendente();
    d["cau"].push_back(fixture::causale(1, 1, false, {{4, {8}}, {5, {8}}}));
    d["cau"].push_back(fixture::causale(30, 2, true, {{6, {4, 4}}}));
    // The notes start as a present but empty string, which counts as a value: the merge without a
    // base expects this side's "" back when this side is chosen.
    d["comunicazioni"] = "";
    return d;
}

// The first causale with that code, or null. The pointer refers into d, so adding to or erasing
// from the list afterwards may leave it dangling.
const TJson* causale(const TJson& d, int cod) {
    for (const TJson& c : d["cau"])
        if (c["cod"] == cod)
            return &c;
    return nullptr;
}
TJson* causale(TJson& d, int cod) {
    // as_const selects the overload above; without it this function would call itself forever. The
    // cast only restores the mutability d had on entry.
    return const_cast<TJson*>(causale(std::as_const(d), cod));
}

// Hours of causale `cod` on day `g`, cost centre `cdc`; -1 without such a split.
double ore(const TJson& d, int cod, int g, int cdc = 10) {
    // Goes on past a matching causale that lacks the day or the cost centre, so with a repeated
    // code a later one can still answer, whereas causale() stops at the first.
    for (const TJson& c : d["cau"]) {
        if (c["cod"] != cod)
            continue;
        for (const TJson& giorno : c["gg"]) {
            if (giorno["g"] != g)
                continue;
            for (const TJson& s : giorno["cdc"])
                if (s["cod"] == cdc)
                    return s["h"].get<double>();
        }
    }
    // Kept apart from a stored 0: hours set to 0 on an existing split read back 0, while a split
    // that is not there reads -1.
    return -1;
}

// Sets the hours of one split, creating only what is missing: an existing split is overwritten, a
// day without the cost centre gains a split, and an absent day is appended. The causale itself
// must already exist.
void scrivi(TJson& d, int cod, int g, double h, int cdc = 10) {
    TJson* c = causale(d, cod);
    // ASSERT_NE returns from this helper only, which is why it returns void; the calling test is
    // marked failed but goes on.
    ASSERT_NE(c, nullptr);
    for (TJson& giorno : (*c)["gg"]) {
        if (giorno["g"] != g)
            continue;
        for (TJson& s : giorno["cdc"]) {
            if (s["cod"] == cdc) {
                s["h"] = h;
                return;
            }
        }
        // The other splits of the day keep their hours, so the day's total grows by h.
        giorno["cdc"].push_back({{"cod", cdc}, {"h", h}});
        return;
    }
    (*c)["gg"].push_back({{"g", g}, {"cdc", {{{"cod", cdc}, {"h", h}}}}});
}

// The merged employee, each conflict decided by `mio`.
TJson fuso(const TFusioneDipendente& f, bool mio) {
    // The callback ignores the conflict's index, so one answer holds for them all. When the merge
    // yields no employee, the server's stands in, and the checks can read a document in either
    // case.
    return f.fuso([mio](std::size_t) { return mio; }).value_or(f.server());
}

TEST(FusioneDipendente, ValuesChangedOnOneSideMergeWithoutAQuestion) {
    // `mio` and `server` each edit their own fresh copy of the same base, and `verifica` reads the
    // merged result.
    struct Caso {
        const char* nome;
        std::function<void(TJson&)> mio;
        std::function<void(TJson&)> server;
        std::function<void(const TJson&)> verifica;
    };
    const Caso casi[] = {
        {"other days of the same causale", [](TJson& d) { scrivi(d, 1, 7, 6); },
         [](TJson& d) { scrivi(d, 1, 8, 5); },
         [](const TJson& r) {
             EXPECT_EQ(ore(r, 1, 7), 6);
             EXPECT_EQ(ore(r, 1, 8), 5);
             // Touched by neither side, so the base's 8 hours must survive the two additions
             // around it.
             EXPECT_EQ(ore(r, 1, 4), 8);
         }},
        {"one day here, another causale there", [](TJson& d) { scrivi(d, 30, 9, 8); },
         [](TJson& d) { scrivi(d, 1, 4, 2); },
         [](const TJson& r) {
             EXPECT_EQ(ore(r, 30, 9), 8);
             EXPECT_EQ(ore(r, 1, 4), 2);
         }},
        {"the same change on both sides", [](TJson& d) { scrivi(d, 1, 4, 3); },
         [](TJson& d) { scrivi(d, 1, 4, 3.0); },
         [](const TJson& r) { EXPECT_EQ(ore(r, 1, 4), 3); }},
        {"a causale added here, hours on another there",
         [](TJson& d) {
             d["cau"].push_back(fixture::causale(20, 2, true));
             // The new causale has to be in the list before its hours are written, since scrivi
             // looks it up by code.
             scrivi(d, 20, 11, 8);
         },
         [](TJson& d) { scrivi(d, 1, 5, 4); },
         [](const TJson& r) {
             EXPECT_EQ(ore(r, 20, 11), 8);
             EXPECT_EQ(ore(r, 1, 5), 4);
             EXPECT_EQ(r["cau"].size(), 3u);
         }},
        {"two causali added, one on each side",
         [](TJson& d) {
             d["cau"].push_back(fixture::causale(20, 2, true, {{12, {8}}}));
         },
         [](TJson& d) {
             d["cau"].push_back(fixture::causale(40, 3, false, {{13, {2}}}));
         },
         [](const TJson& r) {
             EXPECT_EQ(ore(r, 20, 12), 8);
             EXPECT_EQ(ore(r, 40, 13), 2);
             // The two of the base plus one from each side.
             EXPECT_EQ(r["cau"].size(), 4u);
         }},
        {"each side one split of a divided day", [](TJson& d) { scrivi(d, 30, 6, 6, 10); },
         [](TJson& d) { scrivi(d, 30, 6, 2, 20); },
         [](const TJson& r) {
             // Each split is a value of its own: from 4 + 4, this side makes 6 + 4 and the server
             // 4 + 2, which merge into 6 + 2.
             EXPECT_EQ(ore(r, 30, 6, 10), 6);
             EXPECT_EQ(ore(r, 30, 6, 20), 2);
         }},
        {"notes here, hours there", [](TJson& d) { d["comunicazioni"] = "ferie da confermare"; },
         [](TJson& d) { scrivi(d, 1, 4, 0); },
         [](const TJson& r) {
             EXPECT_EQ(r["comunicazioni"], "ferie da confermare");
             // Expects 0 and not -1: clearing an existing split to 0 is a change that must come
             // through.
             EXPECT_EQ(ore(r, 1, 4), 0);
         }},
        {"workable hours of two days", [](TJson& d) { d["hlv"][2]["h"] = 4; },
         [](TJson& d) { d["hlv"][3]["h"] = 6; },
         [](const TJson& r) {
             // Workable hours merge entry by entry, so index 2 comes from this side and index 3
             // from the server.
             EXPECT_EQ(r["hlv"][2]["h"], 4);
             EXPECT_EQ(r["hlv"][3]["h"], 6);
         }},
        {"a causale removed here, the server untouched",
         [](TJson& d) { d["cau"].erase(d["cau"].begin() + 1); }, [](TJson&) {},
         [](const TJson& r) { EXPECT_EQ(r["cau"].size(), 1u); }},
        {"a day typed and cleared here is no change", [](TJson& d) { scrivi(d, 30, 20, 0); },
         [](TJson& d) { d["comunicazioni"] = "x"; },
         [](const TJson& r) {
             // The base has no split on the 20th, and 0 hours there equal having none, so the
             // merge leaves no empty split behind.
             EXPECT_EQ(ore(r, 30, 20), -1);
             EXPECT_EQ(r["comunicazioni"], "x");
         }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TJson mio = base();
        TJson server = base();
        c.mio(mio);
        c.server(server);
        const TFusioneDipendente f(base(), mio, server);
        EXPECT_TRUE(f.conflitti().empty()) << f.conflitti().size();
        // Without conflicts the `true` has nothing to decide.
        c.verifica(fuso(f, true));
    }
}

TEST(FusioneDipendente, AValueChangedDifferentlyOnBothSidesIsAsked) {
    struct Caso {
        const char* nome;
        std::function<void(TJson&)> mio;
        std::function<void(TJson&)> server;
        // The kind of value expected in the conflict: Ore for the hours of a split, Membro for a
        // member of the employee such as the notes.
        Tipo tipo;
        // Receives the choice that was made, so one check covers both outcomes.
        std::function<void(const TJson&, bool mio)> verifica;
    };
    const Caso casi[] = {
        {"one cell", [](TJson& d) { scrivi(d, 1, 4, 6); }, [](TJson& d) { scrivi(d, 1, 4, 7); },
         Tipo::Ore, [](const TJson& r, bool mio) { EXPECT_EQ(ore(r, 1, 4), mio ? 6 : 7); }},
        {"a new day typed on both sides", [](TJson& d) { scrivi(d, 30, 14, 8); },
         [](TJson& d) { scrivi(d, 30, 14, 4); }, Tipo::Ore,
         [](const TJson& r, bool mio) { EXPECT_EQ(ore(r, 30, 14), mio ? 8 : 4); }},
        {"the notes", [](TJson& d) { d["comunicazioni"] = "mia"; },
         [](TJson& d) { d["comunicazioni"] = "sua"; }, Tipo::Membro,
         [](const TJson& r, bool mio) { EXPECT_EQ(r["comunicazioni"], mio ? "mia" : "sua"); }},
        {"hours cleared here, changed there",
         [](TJson& d) { (*causale(d, 1))["gg"] = TJson::array(); },
         [](TJson& d) { scrivi(d, 1, 4, 5); }, Tipo::Ore,
         [](const TJson& r, bool mio) {
             // Choosing this side gives -1 and not 0, because emptying "gg" took the split away
             // altogether.
             EXPECT_EQ(ore(r, 1, 4), mio ? -1 : 5);
             // The other day cleared here only stays cleared.
             EXPECT_EQ(ore(r, 1, 5), -1);
         }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TJson mio = base();
        TJson server = base();
        c.mio(mio);
        c.server(server);
        const TFusioneDipendente f(base(), mio, server);
        // Must stop the test here on a mismatch, as the next line reads element 0.
        ASSERT_EQ(f.conflitti().size(), 1u);
        EXPECT_EQ(f.conflitti()[0].chiave.tipo, c.tipo);
        // The same comparison is resolved twice with opposite answers, so resolving it must leave
        // its conflicts and both sides intact.
        c.verifica(fuso(f, true), true);
        c.verifica(fuso(f, false), false);
    }
}

// Removing a causale counts as removing each of its splits. On the 6th, cost centre 10 is still 4
// on the server, so the removal wins unasked; cost centre 20 went from 4 to 1 there, so it needs a
// choice.
TEST(FusioneDipendente, HoursKeptOnACausaleOneSideRemovedKeepIt) {
    TJson mio = base();
    mio["cau"].erase(mio["cau"].begin() + 1); // 30 removed here
    TJson server = base();
    scrivi(server, 30, 6, 1, 20);
    const TFusioneDipendente f(base(), mio, server);
    // The removal took the split the server changed: that one is asked.
    ASSERT_EQ(f.conflitti().size(), 1u);
    EXPECT_EQ(f.conflitti()[0].chiave.giorno, 6);
    EXPECT_EQ(f.conflitti()[0].chiave.cdc, 20);
    const TJson tolta = fuso(f, true);
    // With the last split gone, the causale itself must go too and not linger empty.
    EXPECT_EQ(causale(tolta, 30), nullptr);
    const TJson tenuta = fuso(f, false);
    // Choosing the server's hours brings the causale back, since the split needs one to hold it.
    ASSERT_NE(causale(tenuta, 30), nullptr);
    EXPECT_EQ(ore(tenuta, 30, 6, 20), 1);
    EXPECT_EQ(ore(tenuta, 30, 6, 10), -1); // what only this side removed stays removed
}

TEST(FusioneDipendente, RespellingIsNoChangeAndWithoutABaseEveryDifferenceIsAsked) {
    // The server wrote the same values another way: member order, 8 as 8.0.
    TJson server = TJson::object();
    // A named copy, because rbegin and rend must come from the same object; two calls to base()
    // would give iterators into different ones.
    const TJson b = base();
    for (auto it = b.rbegin(); it != b.rend(); ++it)
        server[it.key()] = it.value();
    server["hlv"][0]["h"] = 8.0;
    TJson mio = base();
    scrivi(mio, 1, 9, 8);
    const TFusioneDipendente f(base(), mio, server);
    EXPECT_TRUE(f.conflitti().empty());
    EXPECT_EQ(ore(fuso(f, true), 1, 9), 8);

    // No base: the day this side typed and the notes the server changed are both asked.
    server["comunicazioni"] = "sua";
    // Without a base nothing tells which side changed a value, so each difference becomes a
    // conflict: hours on the 9th (8 against none) and the notes ("" against "sua"). The respelled
    // values are equal and still raise none.
    const TFusioneDipendente senzaBase(std::nullopt, mio, server);
    ASSERT_EQ(senzaBase.conflitti().size(), 2u);
    EXPECT_EQ(ore(fuso(senzaBase, true), 1, 9), 8);
    EXPECT_EQ(fuso(senzaBase, true)["comunicazioni"], "");
    EXPECT_EQ(ore(fuso(senzaBase, false), 1, 9), -1);
    EXPECT_EQ(fuso(senzaBase, false)["comunicazioni"], "sua");
}

// Codes identify causali, so a repeated one makes the whole "cau" list the unit of merging. This
// side's edit to causale 30 and the server's to the second causale 1 would otherwise be separate
// values; here they collide in a single conflict.
TEST(FusioneDipendente, CausaliThatCannotBeToldApartMergeAsOneValue) {
    // Two causali with code 1: the list is one value.
    TJson b = base();
    b["cau"].push_back(fixture::causale(1, 1, false, {{9, {3}}}));
    TJson mio = b;
    scrivi(mio, 30, 7, 2);
    TJson server = b;
    // Index 2 is the second causale with code 1, which a lookup by code would not reach.
    server["cau"][2]["gg"][0]["cdc"][0]["h"] = 4;
    const TFusioneDipendente f(b, mio, server);
    ASSERT_EQ(f.conflitti().size(), 1u);
    EXPECT_EQ(f.conflitti()[0].chiave.membro, "cau");
    // Only the server changed them: taken whole.
    const TFusioneDipendente soloServer(b, b, server);
    EXPECT_TRUE(soloServer.conflitti().empty());
}

// Numeric codes reduce to one plain spelling, without plus sign, leading or trailing zeros,
// exponent or negative zero: "1e3" gives "1000" and "-3.10" gives "-3.1". Other text is only
// trimmed at the ends, so " a b " keeps its inner space.
TEST(Abbinamento, CodesAreComparedByValue) {
    const std::pair<const char*, const char*> casi[] = {
        {"7", "7"},  {"7.0", "7"},    {" 7 ", "7"},      {"007", "7"},   {"+7", "7"},
        {"-0", "0"}, {"7.50", "7.5"}, {"1e3", "1000"},   {"A12", "A12"}, {" a b ", "a b"},
        {"", ""},    {"0.0", "0"},    {"-3.10", "-3.1"},
    };
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(codiceCanonico(QString::fromUtf8(testo)), QString::fromUtf8(atteso)) << testo;
}

TEST(Abbinamento, ARepeatedCodeIsToldApartByTaxCodeThenNameOrNotAtAll) {
    // Codes pass through codiceCanonico here, so "7.0" and "7" count as a repeated code.
    const auto id = [](const char* codice, const char* cf, const char* nomi) {
        return TIdentitaDipendente{codiceCanonico(codice), cf, nomi};
    };
    // A colleague inserts a new 7 before the old one: the tax code tells them apart.
    const std::vector<TIdentitaDipendente> base{id("7", "RSSMRA", "ROSSI MARIO"),
                                                id("8", "", "BIANCHI")};
    const std::vector<TIdentitaDipendente> server{id("8", "", "BIANCHI"),
                                                  id("7.0", "VRDLGI", "VERDI LUIGI"),
                                                  id("7", "RSSMRA", "ROSSI MARIO")};
    // `primo` gives, for each position in the first list, the matching position in the second, and
    // `secondo` the reverse; an empty entry means no match. The last argument lets order decide
    // between identical employees, and is false here.
    TAbbinamento a = abbina(base, server, false);
    EXPECT_EQ(a.primo[0], 2u);
    EXPECT_EQ(a.primo[1], 0u);
    // The inserted VERDI has no counterpart in the base, even though the code matches.
    EXPECT_FALSE(a.secondo[1]);
    EXPECT_FALSE(a.incertoPrimo[0]);

    // No tax codes: the names.
    const std::vector<TIdentitaDipendente> perNome{id("7", "", "VERDI LUIGI"),
                                                   id("7", "", "ROSSI MARIO")};
    a = abbina({id("7", "", "ROSSI MARIO")}, perNome, false);
    EXPECT_EQ(a.primo[0], 1u);

    // Alike in everything: nobody is guessed.
    const std::vector<TIdentitaDipendente> gemelli{id("7", "X", "ROSSI"), id("7", "X", "ROSSI")};
    a = abbina({id("7", "X", "ROSSI")}, gemelli, false);
    EXPECT_FALSE(a.primo[0]);
    // An empty match alone could also mean that nobody was found; these flags mark the ambiguous
    // employees, on both lists.
    EXPECT_TRUE(a.incertoPrimo[0]);
    EXPECT_TRUE(a.incertoSecondo[0] && a.incertoSecondo[1]);
    // Copies kept here in one order: by their order.
    a = abbina(gemelli, gemelli, true);
    EXPECT_EQ(a.primo[0], 0u);
    EXPECT_EQ(a.primo[1], 1u);
    // A code that does not repeat is enough, whatever the rest says.
    a = abbina({id("9", "A", "X")}, {id("9.0", "B", "Y")}, false);
    // Tax code and name both differ, yet "9" and "9.0" are the same code and it occurs once on
    // each side.
    EXPECT_EQ(a.primo[0], 0u);
}

} // namespace

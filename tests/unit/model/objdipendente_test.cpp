// The employee's accessors: ordinary hours recalculated, absences capped, the plan's days,
// causali found, added and removed, and every write told.

#include "modelfixture.h"
#include "presenze/model/ObjDipendenteU.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// --- Ordinary-hours recalculation --------------------------------------------------

struct RecalcCase {
    const char* name;
    double workable; // "h" of day 3
    const char* cau; // the employee's "cau"
    // Workable hours less the day's hours on causali with decOrd true, floored at 0: 8 - 3 gives
    // 5, while 4 - 6 gives 0.
    double dueBefore;
    // Due hours less the ordinary hours (iTp 1) stored for the day, so a negative value means too
    // many are stored: 5 - (6 + 2) gives -3. In MalformedMembersSkipped the iTp written as text
    // and the split without "h" add nothing, which leaves 8 - 0 = 8.
    double balanceBefore;
    // Compared as text, so member order and number form count. A rewritten hour turns into a
    // decimal (6 becomes 5.0) while an untouched integer keeps its form, which shows where
    // something was written.
    const char* cauAfter; // "cau" after ricalcolaOreOrdinarie(3)
};

// Ordinary causale 1 (iTp 1), absences 5 and 6 (decOrd), causale 7 of another type.
const RecalcCase kRecalcCases[] = {
    {"AbsenceLeavesFiveOnFirstSplit", 8,
     R"([{"cod":5,"iTp":2,"decOrd":true,"gg":[{"g":3,"cdc":[{"cod":10,"h":3}]}]},
         {"cod":1,"iTp":1,"decOrd":false,"gg":[{"g":3,"cdc":[{"cod":10,"h":6},{"cod":20,"h":2}]}]}])",
     5, -3,
     R"([{"cod":5,"iTp":2,"decOrd":true,"gg":[{"g":3,"cdc":[{"cod":10,"h":3}]}]},{"cod":1,"iTp":1,"decOrd":false,"gg":[{"g":3,"cdc":[{"cod":10,"h":5.0},{"cod":20,"h":0.0}]}]}])"},
    {"DueClampedToZero", 4,
     R"([{"cod":5,"iTp":2,"decOrd":true,"gg":[{"g":3,"cdc":[{"cod":10,"h":6}]}]},
         {"cod":1,"iTp":1,"decOrd":false,"gg":[{"g":3,"cdc":[{"cod":10,"h":4}]}]}])",
     0, -4,
     R"([{"cod":5,"iTp":2,"decOrd":true,"gg":[{"g":3,"cdc":[{"cod":10,"h":6}]}]},{"cod":1,"iTp":1,"decOrd":false,"gg":[{"g":3,"cdc":[{"cod":10,"h":0.0}]}]}])"},
    {"TwoOrdinaryCausali", 8,
     R"([{"cod":1,"iTp":1,"decOrd":false,"gg":[{"g":2,"cdc":[{"cod":10,"h":8}]},{"g":3,"cdc":[{"cod":10,"h":1}]}]},
         {"cod":2,"iTp":1,"decOrd":false,"gg":[{"g":3,"cdc":[{"cod":10,"h":4}]}]}])",
     8, 3,
     R"([{"cod":1,"iTp":1,"decOrd":false,"gg":[{"g":2,"cdc":[{"cod":10,"h":8}]},{"g":3,"cdc":[{"cod":10,"h":8.0}]}]},{"cod":2,"iTp":1,"decOrd":false,"gg":[{"g":3,"cdc":[{"cod":10,"h":0.0}]}]}])"},
    {"NoOrdinaryEntryForTheDay", 8,
     R"([{"cod":1,"iTp":1,"decOrd":false,"gg":[{"g":2,"cdc":[{"cod":10,"h":8}]}]},
         {"cod":5,"iTp":2,"decOrd":true,"gg":[{"g":3,"cdc":[{"cod":10,"h":2}]}]}])",
     6, 6,
     R"([{"cod":1,"iTp":1,"decOrd":false,"gg":[{"g":2,"cdc":[{"cod":10,"h":8}]}]},{"cod":5,"iTp":2,"decOrd":true,"gg":[{"g":3,"cdc":[{"cod":10,"h":2}]}]}])"},
    {"FirstOrdinaryWithoutTheDayGetsNoEntry", 8,
     R"([{"cod":1,"iTp":1,"decOrd":false,"gg":[]},
         {"cod":2,"iTp":1,"decOrd":false,"gg":[{"g":3,"cdc":[{"cod":10,"h":1}]}]}])",
     8, 7,
     R"([{"cod":1,"iTp":1,"decOrd":false,"gg":[]},{"cod":2,"iTp":1,"decOrd":false,"gg":[{"g":3,"cdc":[{"cod":10,"h":8.0}]}]}])"},
    {"OtherTypesAndNonSubtractingUntouched", 8,
     R"([{"cod":7,"iTp":3,"decOrd":false,"gg":[{"g":3,"cdc":[{"cod":10,"h":2}]}]},
         {"cod":6,"iTp":2,"decOrd":true,"gg":[{"g":3,"cdc":[{"cod":10,"h":1},{"cod":20,"h":1}]}]},
         {"cod":1,"iTp":1,"decOrd":false,"gg":[{"g":3,"cdc":[{"cod":10,"h":8}]}]}])",
     6, -2,
     R"([{"cod":7,"iTp":3,"decOrd":false,"gg":[{"g":3,"cdc":[{"cod":10,"h":2}]}]},{"cod":6,"iTp":2,"decOrd":true,"gg":[{"g":3,"cdc":[{"cod":10,"h":1},{"cod":20,"h":1}]}]},{"cod":1,"iTp":1,"decOrd":false,"gg":[{"g":3,"cdc":[{"cod":10,"h":6.0}]}]}])"},
    {"DecimalNoiseBalances", 8,
     R"([{"cod":5,"iTp":2,"decOrd":true,"gg":[{"g":3,"cdc":[{"cod":10,"h":0.1}]}]},
         {"cod":6,"iTp":2,"decOrd":true,"gg":[{"g":3,"cdc":[{"cod":10,"h":2.2}]}]},
         {"cod":1,"iTp":1,"decOrd":false,"gg":[{"g":3,"cdc":[{"cod":10,"h":5.7}]}]}])",
     5.7, 0,
     R"([{"cod":5,"iTp":2,"decOrd":true,"gg":[{"g":3,"cdc":[{"cod":10,"h":0.1}]}]},{"cod":6,"iTp":2,"decOrd":true,"gg":[{"g":3,"cdc":[{"cod":10,"h":2.2}]}]},{"cod":1,"iTp":1,"decOrd":false,"gg":[{"g":3,"cdc":[{"cod":10,"h":5.7}]}]}])"},
    {"MalformedMembersSkipped", 8,
     R"([{"cod":1,"iTp":"1","gg":[{"g":3,"cdc":[{"cod":10,"h":1}]}]},
         {"cod":2,"iTp":1,"gg":[{"g":"3","cdc":[{"h":1}]},{"g":3},{"g":3,"cdc":[4,{"cod":10}]}]},
         {"cod":5,"iTp":2,"decOrd":"true","gg":[{"g":3,"cdc":[{"cod":10,"h":3}]}]}])",
     8, 8,
     R"([{"cod":1,"iTp":"1","gg":[{"g":3,"cdc":[{"cod":10,"h":1}]}]},{"cod":2,"iTp":1,"gg":[{"g":"3","cdc":[{"h":1}]},{"g":3},{"g":3,"cdc":[4,{"cod":10,"h":8.0}]}]},{"cod":5,"iTp":2,"decOrd":"true","gg":[{"g":3,"cdc":[{"cod":10,"h":3}]}]}])"},
};

class Recalculation : public ::testing::TestWithParam<RecalcCase> {};

// The recalculation puts the due hours on the first usable split of the first ordinary causale
// that has the day and sets the other ordinary splits of that day to 0. In TwoOrdinaryCausali, 1
// and 4 hours become 8.0 and 0.0, and day 2 keeps its 8. A causale whose "gg" lacks the day is
// passed over; no entry is created for it.
TEST_P(Recalculation, FollowsTheOrdinaryHoursRule) {
    const RecalcCase& c = GetParam();
    TJson dip = fixture::dipendente(5);
    // Days count from 1 and the plan list from 0, so day 3 is entry 2.
    dip["hlv"][2]["h"] = c.workable;
    dip["cau"] = TJson::parse(c.cau);
    // The accessor works on dip itself, not on a copy: the checks below read dip directly to see
    // what od wrote.
    TObjDipendente od(dip);

    EXPECT_DOUBLE_EQ(od.getOreOrdinarieDovute(3), c.dueBefore);
    // Compared exactly, unlike the due hours above: decimals such as 0.1, 2.2 and 5.7 have no
    // exact binary form, yet a day that adds up to 8 must give a plain 0 and no tiny remainder.
    EXPECT_EQ(od.getOreOrdinarieRicalcolate(3), c.balanceBefore);
    const TJson otherDays = dip["hlv"];
    od.ricalcolaOreOrdinarie(3);
    EXPECT_EQ(dip["cau"].dump(), c.cauAfter);
    EXPECT_EQ(dip["hlv"], otherDays);
    // After the rewrite the day balances unless there was nowhere to put the hours.
    const bool placed = TJson::parse(c.cau) != dip["cau"] || c.balanceBefore == 0;
    // TJson compares numbers by value, so placed tells whether an hour really changed.
    // NoOrdinaryEntryForTheDay changes nothing while 6 hours stay open, so no zero balance is
    // expected there; DecimalNoiseBalances changes no value either but qualifies through its
    // balance of 0.
    if (placed) {
        EXPECT_EQ(od.getOreOrdinarieRicalcolate(3), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Model, Recalculation, ::testing::ValuesIn(kRecalcCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts the hours of causali that have decOrd true, leaving out the given code. Day 3 holds 2 +
// 1.5 = 3.5; excluding 5 leaves 1.5, and excluding 7 changes nothing because its decOrd is false
// and its 4 hours were not counted to begin with. Code 0 matches no causale here.
TEST(Absences, LeaveOutTheExcludedCausale) {
    TJson dip = fixture::dipendente(5);
    dip["cau"].push_back(fixture::causale(5, 2, true, {{3, {2}}}));
    dip["cau"].push_back(fixture::causale(6, 2, true, {{3, {1.5}}}));
    dip["cau"].push_back(fixture::causale(7, 3, false, {{3, {4}}}));
    const TObjDipendente od(dip);
    EXPECT_DOUBLE_EQ(od.getOreAssenzaAltriCodici(3, 0), 3.5);
    EXPECT_DOUBLE_EQ(od.getOreAssenzaAltriCodici(3, 5), 1.5);
    EXPECT_DOUBLE_EQ(od.getOreAssenzaAltriCodici(3, 7), 3.5);
    EXPECT_DOUBLE_EQ(od.getOreAssenzaAltriCodici(4, 0), 0);
}

// The cap is the day's 8 workable hours less the absences under other codes, and a smaller request
// passes unchanged. For code 6 on day 3 that is 8 - 2 = 6, so 8 is cut to 6 and 4 stays 4. Code 9
// is not on the employee yet, so both absences count against it: 8 - 2 - 1 = 5.
TEST(Absences, CapLeavesWhatOtherAbsencesLeaveFree) {
    TJson dip = fixture::dipendente(5);
    dip["cau"].push_back(fixture::causale(5, 2, true, {{3, {2}}, {4, {8}}}));
    dip["cau"].push_back(fixture::causale(6, 2, true, {{3, {1}}}));
    const TObjDipendente od(dip);
    EXPECT_DOUBLE_EQ(od.limitaOreAssenza(3, 6, 8), 6); // own hours do not count
    EXPECT_DOUBLE_EQ(od.limitaOreAssenza(3, 6, 4), 4);
    EXPECT_LE(od.limitaOreAssenza(4, 6, 8), 0); // nothing left: store 0
    EXPECT_DOUBLE_EQ(od.limitaOreAssenza(3, 9, 8), 5);
}

// --- Plan of the month -------------------------------------------------------------

TEST(Plan, FirstDayInForce) {
    TJson hiredOnThe10th = fixture::dipendente(31, 10);
    EXPECT_EQ(TObjDipendente(hiredOnThe10th).primoGiorno(), 10);
    // With 99 the whole month has contract 0, so there is no first day in force and the answer
    // falls back to 1, as it does with no plan at all.
    TJson none = fixture::dipendente(31, 99);
    EXPECT_EQ(TObjDipendente(none).primoGiorno(), 1);
    TJson noPlan = TJson::parse(R"({"codice":1})");
    EXPECT_EQ(TObjDipendente(noPlan).primoGiorno(), 1);
}

TEST(Plan, DayEntriesAndMissingDays) {
    TJson dip = fixture::dipendente(2);
    dip["hlv"][1] = TJson::parse(R"({"h":7.5,"fs":1,"ccnl":4,"cdc":33})");
    const TObjDipendente od(dip);
    EXPECT_FALSE(od.isFestivita(1));
    EXPECT_TRUE(od.isFestivita(2));
    EXPECT_DOUBLE_EQ(od.getOre(2), 7.5);
    EXPECT_EQ(od.getCCNL(2), 4);
    EXPECT_EQ(od.getCdc(2), 33);
    // Day 3 has no entry: reads as nothing.
    EXPECT_FALSE(od.isFestivita(3));
    EXPECT_EQ(od.getOre(3), 0);
    EXPECT_EQ(od.getCCNL(3), 0);
    EXPECT_EQ(od.getOreOrdinarieRicalcolate(3), 0);
}

// --- Causale lookups and causale accessors ------------------------------------------

TEST(CausaleLookup, FirstOfTheTypeOrNone) {
    TJson dip = fixture::dipendente(5);
    dip["cau"].push_back(fixture::causale(7, 3, false));
    dip["cau"].push_back(fixture::causale(5, 2, true, {{1, {3}}}));
    dip["cau"].push_back(fixture::causale(6, 2, true, {{1, {4}}}));
    const TObjDipendente od(dip);
    const TJson* c = od.getjCauByTipoCausale(2);
    // Compares addresses: the lookup returns a pointer into the document's own list. Causali 5 and
    // 6 both have type 2 and the earlier one wins.
    ASSERT_EQ(c, &dip["cau"][1]);
    const TObjCausale oc = od.causale(*c);
    EXPECT_EQ(oc.getCodice(), 5);
    EXPECT_EQ(oc.getTipoCausale(), 2);
    EXPECT_DOUBLE_EQ(oc.getOreDelGiornoByTipo(1), 3);
    EXPECT_EQ(od.getjCauByTipoCausale(1), nullptr);
    EXPECT_EQ(od.getjCauByCodiceCausale(6), &dip["cau"][2]);
    EXPECT_EQ(od.getjCauByCodiceCausale(1), nullptr);

    // A type written as text is no type; a list that is not one has none.
    dip["cau"][1]["iTp"] = "2";
    EXPECT_EQ(od.getjCauByTipoCausale(2), &dip["cau"][2]);
    dip["cau"] = "x";
    EXPECT_EQ(od.getjCauByTipoCausale(2), nullptr);
    TJson senzaLista = TJson::parse(R"({"codice":1})");
    EXPECT_EQ(TObjDipendente(senzaLista).getjCauByTipoCausale(0), nullptr);
}

TEST(CausaleReference, SurvivesAddingAndFollowsRemoval) {
    TJson dip = fixture::dipendente(5);
    dip["cau"].push_back(fixture::causale(4, 3, false));
    dip["cau"].push_back(fixture::causale(5, 2, true, {{1, {3}}}));
    TObjDipendente od(dip);
    const TRifCausale rif(dip, dip["cau"][1]);
    TObjCausale oc(dip, dip["cau"][1]);
    EXPECT_FALSE(rif.isNull());
    EXPECT_TRUE(TRifCausale().isNull());
    EXPECT_EQ(TRifCausale().risolvi(dip), nullptr);

    // Appending reallocates the list; both still find causale 5.
    for (int cod = 10; cod < 40; ++cod)
        ASSERT_NE(od.aggiungiCausale(cod, 3, false, false), nullptr);
    // A plain pointer kept from before the loop could dangle now; the reference is resolved
    // against the employee at the time of use.
    ASSERT_NE(rif.risolvi(dip), nullptr);
    EXPECT_EQ((*rif.risolvi(dip))["cod"], 5);
    EXPECT_EQ(oc.getCodice(), 5);
    EXPECT_DOUBLE_EQ(oc.getOreDelGiornoByTipo(1), 3);

    // Removing an earlier causale moves it up; removing it leaves none.
    ASSERT_TRUE(od.rimuoviCausale(4));
    // Causale 5 moves from index 1 to 0. A remembered index would now land on causale 10.
    EXPECT_EQ(rif.risolvi(dip), &dip["cau"][0]);
    ASSERT_TRUE(od.rimuoviCausale(5));
    EXPECT_EQ(rif.risolvi(dip), nullptr);
    // With its causale gone the accessor still answers: null, zeros and a refused write instead of
    // a stale access.
    EXPECT_EQ(oc.JSONCausale(), nullptr);
    EXPECT_EQ(oc.getCodice(), 0);
    EXPECT_EQ(oc.getOreDelGiornoByTipo(1), 0);
    EXPECT_FALSE(oc.setOreDelGiorno(1, 4));
}

TEST(CausaleAccessor, AnAddedCausaleTakesHours) {
    TJson dip = fixture::dipendente(5);
    // The plan's 44 differs from the lookup's 91, so the stored cost centre shows that the lookup
    // goes first.
    dip["hlv"][1]["cdc"] = 44;
    TObjDipendente od(dip);
    ASSERT_EQ(od.getjCauByTipoCausale(1), nullptr);
    const TJson* c = od.aggiungiCausale(3, 1, true, false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(od.getjCauByTipoCausale(1), c);
    TObjCausale oc = od.causale(*c);
    ASSERT_TRUE(oc.setOreDelGiorno(2, 8, [](int cod) -> std::optional<int> {
        return cod == 3 ? std::optional<int>(91) : std::nullopt;
    }));
    EXPECT_EQ(dip["cau"][0]["gg"].dump(), R"([{"g":2,"cdc":[{"cod":91,"h":8.0}]}])");
    EXPECT_DOUBLE_EQ(oc.getOreDelGiornoByTipo(2), 8);
    EXPECT_EQ(od.getOreOrdinarieRicalcolate(2), 0);
}

// Writes through a causale accessor are told as the employee's own: a day written, and a
// day refused (it may have been written in part), but not a write to a removed causale.
TEST(CausaleAccessor, WritesAreToldAsTheEmployees) {
    struct Registro : TOsservatoreDipendente {
        std::vector<std::pair<std::size_t, int>> giorni;
        void giornoModificato(std::size_t dipendente, int giorno) override {
            giorni.emplace_back(dipendente, giorno);
        }
        void causaliModificate(std::size_t) override {}
        void datiModificati(std::size_t) override {}
    } registro;
    TJson dip = fixture::dipendente(5);
    dip["cau"].push_back(fixture::causale(1, 1, false));
    // The 7 comes back unchanged in the notices, so an observer can tell employees apart; it plays
    // no part in finding the data in dip. registro is declared first and so outlives od and oc.
    TObjDipendente od(dip, 7, &registro);
    TObjCausale oc = od.causale(*od.getjCauByTipoCausale(1));
    ASSERT_TRUE(oc.setOreDelGiorno(2, 8));
    EXPECT_FALSE(oc.setOreDelGiorno(9, 8)); // no plan entry: no cost centre for the day
    using Giorni = std::vector<std::pair<std::size_t, int>>;
    EXPECT_EQ(registro.giorni, (Giorni{{7, 2}, {7, 9}}));
    ASSERT_TRUE(od.rimuoviCausale(1));
    // The causale is gone, so nothing can have been written and no third notice is expected.
    EXPECT_FALSE(oc.setOreDelGiorno(3, 8));
    EXPECT_EQ(registro.giorni, (Giorni{{7, 2}, {7, 9}}));
}

TEST(Accessors, EmployeeKindFlags) {
    TJson dip = fixture::dipendente(1);
    TObjDipendente od(dip);
    EXPECT_FALSE(od.isHlvForzaInput());
    EXPECT_FALSE(od.isSoloAnnotazioni());
    // od was built before these changes; its flags follow dip as it stands when asked.
    dip["tipo_gestione_presenze"] = 2;
    dip["operazione"] = 1;
    EXPECT_TRUE(od.isHlvForzaInput());
    EXPECT_TRUE(od.isSoloAnnotazioni());
}

} // namespace

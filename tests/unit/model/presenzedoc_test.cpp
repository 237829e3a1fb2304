// The document's rules: its check, members read without throwing, hours rounded, splits and day
// entries written, locks and notes, causali added and removed.

#include "modelfixture.h"
#include "presenze/model/presenzedoc.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

// --- Validation --------------------------------------------------------------------

struct DocCase {
    const char* name;
    const char* json;
    const char* error; // part of the expected message; "" = accepted
};

// The message names the employee by code and surname, as in "dipendente 7 Neri", by code alone
// when there is no surname, and by position counted from 1 ("n. 1") when both are missing. An
// absent "dipendenti", "hlv" or "cau" is accepted, but one present with another type is refused,
// as is a "gg" set to null.
const DocCase kDocCases[] = {
    {"minimal", R"({"codice_azienda":1,"codice_unita_produttiva":-1,"dal":"2024-03-01",
                    "al":"2024-03-31"})",
     ""},
    {"full", R"({"codice_azienda":1,"codice_unita_produttiva":-1,"dal":"2024-03-01T00:00:00",
                 "al":"2024-03-31","dipendenti":[{"codice":"A1","hlv":[{"h":8}],
                 "cau":[{"cod":1,"gg":[{"g":1,"cdc":[{"cod":3,"h":8}]}]}]}]})",
     ""},
    {"employee without lists", R"({"codice_azienda":1,"codice_unita_produttiva":-1,
        "dal":"2024-03-01","al":"2024-03-31","dipendenti":[{"codice":1}]})",
     ""},
    {"not an object", "[1,2]", "non è un oggetto JSON"},
    {"no company", R"({"codice_unita_produttiva":1,"dal":"2024-03-01","al":"2024-03-31"})",
     "manca il campo \"codice_azienda\""},
    {"no unit", R"({"codice_azienda":1,"dal":"2024-03-01","al":"2024-03-31"})",
     "manca il campo \"codice_unita_produttiva\""},
    {"no dal", R"({"codice_azienda":1,"codice_unita_produttiva":1,"al":"2024-03-31"})",
     "manca il campo \"dal\""},
    {"no al", R"({"codice_azienda":1,"codice_unita_produttiva":1,"dal":"2024-03-01"})",
     "manca il campo \"al\""},
    {"dal null", R"({"codice_azienda":1,"codice_unita_produttiva":1,"dal":null,
                     "al":"2024-03-31"})",
     "il campo \"dal\" non è una data"},
    {"al not a date", R"({"codice_azienda":1,"codice_unita_produttiva":1,"dal":"2024-03-01",
                          "al":"31/03/2024"})",
     "il campo \"al\" non è una data"},
    {"dipendenti object", R"({"codice_azienda":1,"codice_unita_produttiva":1,
        "dal":"2024-03-01","al":"2024-03-31","dipendenti":{}})",
     "Il campo \"dipendenti\" del documento non è una lista"},
    {"employee not an object", R"({"codice_azienda":1,"codice_unita_produttiva":1,
        "dal":"2024-03-01","al":"2024-03-31","dipendenti":[3]})",
     "\"dipendenti\" del documento contiene un elemento non valido"},
    {"hlv not a list", R"({"codice_azienda":1,"codice_unita_produttiva":1,
        "dal":"2024-03-01","al":"2024-03-31","dipendenti":[{"codice":7,"cognome":"Neri",
        "hlv":"x"}]})",
     "Il campo \"hlv\" del dipendente 7 Neri non è una lista"},
    {"cau not a list", R"({"codice_azienda":1,"codice_unita_produttiva":1,
        "dal":"2024-03-01","al":"2024-03-31","dipendenti":[{"hlv":[],"cau":{}}]})",
     "Il campo \"cau\" del dipendente n. 1 non è una lista"},
    {"gg not a list", R"({"codice_azienda":1,"codice_unita_produttiva":1,
        "dal":"2024-03-01","al":"2024-03-31","dipendenti":[{"codice":7,"cau":[{"cod":4,
        "gg":null}]}]})",
     "Il campo \"gg\" della causale 4 del dipendente 7 non è una lista"},
    {"cdc not a list", R"({"codice_azienda":1,"codice_unita_produttiva":1,
        "dal":"2024-03-01","al":"2024-03-31","dipendenti":[{"codice":7,"cau":[{"cod":4,
        "gg":[{"g":1,"cdc":5}]}]}]})",
     "Il campo \"cdc\" della causale 4 del dipendente 7 non è una lista"},
    {"split not an object", R"({"codice_azienda":1,"codice_unita_produttiva":1,
        "dal":"2024-03-01","al":"2024-03-31","dipendenti":[{"codice":7,"cau":[{"cod":4,
        "gg":[{"g":1,"cdc":[8]}]}]}]})",
     "\"cdc\" della causale 4 del dipendente 7 contiene un elemento non valido"},
};

class DocumentCheck : public ::testing::TestWithParam<DocCase> {};

// An accepted document gives an empty string. A refused one gives a fixed opening followed by the
// place and reason, so the table holds just the part that differs.
TEST_P(DocumentCheck, AcceptsOrExplains) {
    const DocCase& c = GetParam();
    const QString err = verificaDocumentoPresenze(TJson::parse(c.json));
    if (c.error[0] == '\0') {
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    } else {
        EXPECT_TRUE(err.startsWith("Documento delle presenze non valido: ")) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.error))) << err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Model, DocumentCheck, ::testing::ValuesIn(kDocCases),
                         [](const auto& info) {
                             // gtest wants letters, digits and underscores here, so "no dal"
                             // becomes "no_dal". Names have to stay distinct after the change. The
                             // cast matters because isalnum is undefined for negative char values.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// Checks that the four head members exist, not what they hold: nulls pass here, while
// verificaDocumentoPresenze refuses a "dal" set to null. An empty optional, an array and an object
// lacking "codice_unita_produttiva" fail.
TEST(Document, IsValidJSONLooksAtPresenceOnly) {
    EXPECT_FALSE(IsValidJSON(std::optional<TJson>()));
    EXPECT_FALSE(IsValidJSON(TJson::array()));
    EXPECT_TRUE(IsValidJSON(TJson::parse(
        R"({"codice_azienda":null,"codice_unita_produttiva":null,"dal":null,"al":null})")));
    EXPECT_FALSE(
        IsValidJSON(TJson::parse(R"({"codice_azienda":1,"dal":"2024-03-01","al":"2024-03-31"})")));
}

TEST(Document, PeriodReadsDatesWithOrWithoutTime) {
    // A time after the date is dropped, so both forms give a plain QDate. One unreadable bound is
    // enough to have no period at all, as the null "dal" below shows.
    auto p =
        periodoModificabile(TJson::parse(R"({"dal":"2024-03-05T00:00:00","al":"2024-03-31"})"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->dal, QDate(2024, 3, 5));
    EXPECT_EQ(p->al, QDate(2024, 3, 31));
    EXPECT_FALSE(periodoModificabile(TJson::parse(R"({"dal":null,"al":"2024-03-31"})")));
}

// --- Round trip --------------------------------------------------------------------

// As the server writes it: unknown members everywhere, integers, decimals with and without
// fraction, null dates, accents.
const char* const kServerDoc =
    R"({"codice_azienda":12,"codice_unita_produttiva":3,"dal":"2024-03-01","al":"2024-03-31",)"
    R"("versione":{"x":1,"y":[true,null]},"dipendenti":[{"codice":"0042","cognome":"Niccolò",)"
    R"("nome":"Zoë","assunzione":"2020-01-01T00:00:00","licenziamento":null,"stato":0,)"
    R"("operazione":0,"extra":-3,"hlv":[{"h":8,"fs":0,"ccnl":7,"cdc":10,"nota":"a"},)"
    R"({"h":7.5,"fs":1,"ccnl":7,"cdc":10}],"cau":[{"cod":1,"iTp":1,"incOrd":true,)"
    R"("decOrd":false,"gg":[{"g":1,"cdc":[{"cod":10,"h":8.0,"k":0.25},{"cod":20,"h":0}]}],)"
    R"("z":1e-05}]}],"fine":18446744073709551615})";

// Reading and dumping have to give back the very same text: member order, 8 kept apart from 8.0,
// 1e-05, accents, unknown members, and an integer that fits an unsigned 64-bit number but neither
// a signed one nor, exactly, a double.
TEST(Document, ReadAndWrittenBackIsIdentical) {
    // Italian writes decimals with a comma; the dump must keep its points whatever Qt's default
    // locale is.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    const TJson doc = TJson::parse(kServerDoc);
    EXPECT_EQ(doc.dump(), kServerDoc);
    EXPECT_TRUE(verificaDocumentoPresenze(doc).isEmpty());
    // The default locale is shared by the whole process, so it is set to C for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
}

TEST(Document, AnEditChangesOnlyWhatItWrites) {
    TJson doc = TJson::parse(kServerDoc);
    TJson& dip = doc["dipendenti"][0];
    ASSERT_TRUE(scriviOreCausale(dip, dip["cau"][0], 1, 6.5));
    segnaModificato(dip);
    std::string expected = kServerDoc;
    // Replaces the first match. ASSERT_NE returns from the lambda alone, so a fragment not found
    // leaves expected as it is and the test goes on to the final comparison.
    auto replace = [&](const std::string& from, const std::string& to) {
        const auto pos = expected.find(from);
        ASSERT_NE(pos, std::string::npos) << from;
        expected.replace(pos, from.size(), to);
    };
    replace(R"("h":8.0,"k")", R"("h":6.5,"k")");
    replace(R"("stato":0)", R"("stato":1)");
    EXPECT_EQ(doc.dump(), expected);
}

// --- Reading hours -----------------------------------------------------------------

TEST(Hours, OfACausaleOnADaySumsEverySplitOfEveryDayObject) {
    // Day 3 appears in two objects, so its hours are 4 + 3 + 0.5 = 7.5; day 5 has no object and
    // reads as 0.
    const TJson cau = fixture::causale(5, 2, true, {{3, {4, 3}}, {4, {1}}, {3, {0.5}}});
    EXPECT_DOUBLE_EQ(oreCausaleGiorno(cau, 3), 7.5);
    EXPECT_DOUBLE_EQ(oreCausaleGiorno(cau, 4), 1);
    EXPECT_DOUBLE_EQ(oreCausaleGiorno(cau, 5), 0);
}

// A malformed member is skipped by itself, without losing its neighbours. Of the second object's
// four entries, the text "9", the missing "h" and the bare 7 add nothing, and {"cod":3,"h":2}
// gives the total of 2. The object with "g":3.0 has an object in place of the split list, so its 4
// hours are not counted.
TEST(Hours, MalformedMembersReadAsAbsent) {
    const TJson cau = TJson::parse(R"({"cod":5,"gg":[
        {"g":"3","cdc":[{"cod":1,"h":9}]},
        {"g":3,"cdc":[{"cod":1,"h":"9"},{"cod":2},7,{"cod":3,"h":2}]},
        {"g":3},
        {"g":3.0,"cdc":{"h":4}},
        5]})");
    EXPECT_DOUBLE_EQ(oreCausaleGiorno(cau, 3), 2);
    EXPECT_DOUBLE_EQ(oreCausaleGiorno(TJson::parse(R"({"gg":"x"})"), 3), 0);
    EXPECT_DOUBLE_EQ(oreCausaleGiorno(TJson(7), 3), 0);
}

TEST(Hours, RoundingToHundredths) {
    EXPECT_EQ(arrotondaOre(8 - 0.1 - 2.2 - 5.7), 0.0);
    // -0.001 rounds to a zero that could carry a minus sign and be dumped as -0.0. EXPECT_EQ would
    // not notice, since -0.0 == 0.0, so the sign bit is checked.
    EXPECT_FALSE(std::signbit(arrotondaOre(-0.001)));
    EXPECT_EQ(arrotondaOre(7.456), 7.46);
    EXPECT_EQ(oreDaCella(-2), 0.0);
    EXPECT_EQ(oreDaCella(0.004), 0.0);
    EXPECT_EQ(oreDaCella(7.5), 7.5);
}

// --- Writing hours -----------------------------------------------------------------

// The value written is the day's total; every split keeps its cost centre.
TEST(WriteHours, TheValueBecomesTheTotalOfTheDaysSplits) {
    struct Caso {
        const char* nome;
        std::vector<fixture::Giorno> giorni; // the causale's day objects
        double ore;
        const char* atteso; // "gg" afterwards
    };
    // The first split takes the total less the others. If the others exceed the total, the first
    // goes to 0 and they give up the excess from the last one back. With 1, 3, 2 and a total of 1,
    // the others exceed it by 4: the last gives its 2 and the middle one falls from 3 to 1. Day
    // objects with the same "g" are treated as one run of splits, and splits reduced to 0 stay in
    // the list.
    const Caso casi[] = {
        {"one split", {{3, {4}}}, 6, R"([{"g":3,"cdc":[{"cod":10,"h":6.0}]}])"},
        {"the first takes what the other leaves",
         {{3, {4, 4}}},
         6,
         R"([{"g":3,"cdc":[{"cod":10,"h":2.0},{"cod":20,"h":4.0}]}])"},
        {"a total above the day's",
         {{3, {4, 4}}},
         12,
         R"([{"g":3,"cdc":[{"cod":10,"h":8.0},{"cod":20,"h":4.0}]}])"},
        {"the others alone hold it all",
         {{3, {4, 4}}},
         4,
         R"([{"g":3,"cdc":[{"cod":10,"h":0.0},{"cod":20,"h":4.0}]}])"},
        {"the others give up hours from the last one back",
         {{3, {1, 3, 2}}},
         4,
         R"([{"g":3,"cdc":[{"cod":10,"h":0.0},{"cod":20,"h":3.0},{"cod":30,"h":1.0}]}])"},
        {"a split given up whole stays at 0",
         {{3, {1, 3, 2}}},
         1,
         R"([{"g":3,"cdc":[{"cod":10,"h":0.0},{"cod":20,"h":1.0},{"cod":30,"h":0.0}]}])"},
        {"emptied: every split at 0",
         {{3, {4, 3}}},
         0,
         R"([{"g":3,"cdc":[{"cod":10,"h":0.0},{"cod":20,"h":0.0}]}])"},
        {"hundredths",
         {{3, {4.3, 2.2}}},
         7.456,
         R"([{"g":3,"cdc":[{"cod":10,"h":5.26},{"cod":20,"h":2.2}]}])"},
        {"two day objects of the day are one list of splits",
         {{3, {4}}, {4, {5}}, {3, {1, 1}}},
         3,
         R"([{"g":3,"cdc":[{"cod":10,"h":1.0}]},{"g":4,"cdc":[{"cod":10,"h":5.0}]},)"
         R"({"g":3,"cdc":[{"cod":10,"h":1.0},{"cod":20,"h":1.0}]}])"},
        {"two day objects, the later ones give up first",
         {{3, {4}}, {3, {2, 2}}},
         3,
         R"([{"g":3,"cdc":[{"cod":10,"h":0.0}]},{"g":3,"cdc":[{"cod":10,"h":2.0},{"cod":20,"h":1.0}]}])"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TJson dip = fixture::dipendente();
        dip["cau"].push_back(fixture::causale(5, 2, true, c.giorni));
        TJson& cau = dip["cau"][0];
        ASSERT_TRUE(scriviOreCausale(dip, cau, 3, c.ore));
        EXPECT_EQ(cau["gg"].dump(), c.atteso);
        // Reading back gives the value as stored, not as passed: 7.456 is written as 7.46, split
        // into 5.26 + 2.2.
        EXPECT_DOUBLE_EQ(oreCausaleGiorno(cau, 3), oreDaCella(c.ore));
    }
}

TEST(WriteHours, SplitsThatAreNotObjectsAreLeftAlone) {
    TJson dip = fixture::dipendente();
    dip["cau"].push_back(TJson::parse(
        R"({"cod":5,"iTp":2,"gg":[{"g":3,"cdc":[7,{"cod":10,"h":1},{"cod":20,"h":"x"},{"cod":30,"h":2}]}]})"));
    // The bare 7 is no object and the "h" of centre 20 is text, so neither counts towards the
    // total. The first usable split gets 5 - 2 = 3, and both odd entries keep their place and
    // content.
    ASSERT_TRUE(scriviOreCausale(dip, dip["cau"][0], 3, 5));
    EXPECT_EQ(dip["cau"][0]["gg"][0]["cdc"].dump(),
              R"([7,{"cod":10,"h":3.0},{"cod":20,"h":"x"},{"cod":30,"h":2}])");
    EXPECT_DOUBLE_EQ(oreCausaleGiorno(dip["cau"][0], 3), 5);
}

// True means the day has an entry afterwards, whether it was there or was just added, so a second
// call succeeds without adding another.
TEST(WriteHours, ADayEntryIsAddedOnlyWhereThereIsNone) {
    TJson dip = fixture::dipendente();
    dip["cau"].push_back(fixture::causale(5, 2, true, {{3, {4, 4}}}));
    TJson& cau = dip["cau"][0];
    // A split day keeps its splits.
    ASSERT_TRUE(aggiungiGiornoCausale(dip, cau, 3));
    EXPECT_EQ(cau["gg"].dump(), R"([{"g":3,"cdc":[{"cod":10,"h":4.0},{"cod":20,"h":4.0}]}])");
    // A missing day gets an entry of 0 hours on the day's cost centre, once.
    ASSERT_TRUE(aggiungiGiornoCausale(dip, cau, 4));
    ASSERT_TRUE(aggiungiGiornoCausale(dip, cau, 4));
    ASSERT_EQ(cau["gg"].size(), 2u);
    EXPECT_EQ(cau["gg"][1].dump(), R"({"g":4,"cdc":[{"cod":10,"h":0.0}]})");
}

struct NewDayCase {
    const char* name;
    std::optional<int> coDatoreCdc; // what the co-employer table says for causale 5
    bool coDatore;                  // whether a lookup is passed at all
    double ore;
    const char* expected; // the appended day object
};

class WriteNewDay : public ::testing::TestWithParam<NewDayCase> {};

// The new split's cost centre comes from the lookup if one is passed and it knows the causale,
// otherwise from the day's plan entry: 55 in CoEmployerRow, 77 in CoEmployerWithoutRow. Hours get
// the same rounding and floor as on a day that already exists, so -4 is stored as 0.0 and 7.456 as
// 7.46.
TEST_P(WriteNewDay, AppendsOneSplitOnTheChosenCostCentre) {
    const NewDayCase& c = GetParam();
    TJson dip = fixture::dipendente();
    // Day 5 gets a centre unlike the other days' 10, so the written code shows which plan entry
    // was read.
    dip["hlv"][4]["cdc"] = 77;
    dip["cau"].push_back(fixture::causale(5, 2, true, {{1, {8}}}));
    int asked = 0;
    TCdcCoDatore lookup = [&](int cod) {
        asked = cod;
        return c.coDatoreCdc;
    };
    ASSERT_TRUE(
        scriviOreCausale(dip, dip["cau"][0], 5, c.ore, c.coDatore ? lookup : TCdcCoDatore{}));
    ASSERT_EQ(dip["cau"][0]["gg"].size(), 2u);
    EXPECT_EQ(dip["cau"][0]["gg"][1].dump(), c.expected);
    if (c.coDatore) {
        EXPECT_EQ(asked, 5);
    }
}

INSTANTIATE_TEST_SUITE_P(Model, WriteNewDay,
                         ::testing::Values(NewDayCase{"PlanCostCentre", std::nullopt, false, 3,
                                                      R"({"g":5,"cdc":[{"cod":77,"h":3.0}]})"},
                                           NewDayCase{"CoEmployerWithoutRow", std::nullopt, true, 3,
                                                      R"({"g":5,"cdc":[{"cod":77,"h":3.0}]})"},
                                           NewDayCase{"CoEmployerRow", 55, true, 3,
                                                      R"({"g":5,"cdc":[{"cod":55,"h":3.0}]})"},
                                           NewDayCase{"ClearedCellStoresZero", std::nullopt, false,
                                                      0, R"({"g":5,"cdc":[{"cod":77,"h":0.0}]})"},
                                           NewDayCase{"NegativeStoresZero", std::nullopt, false, -4,
                                                      R"({"g":5,"cdc":[{"cod":77,"h":0.0}]})"},
                                           NewDayCase{"TwoDecimals", std::nullopt, false, 7.456,
                                                      R"({"g":5,"cdc":[{"cod":77,"h":7.46}]})"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a lookup the plan is the one source of a cost centre. When it has none, the write
// returns false and leaves no empty day object behind, which the comparison with the earlier copy
// shows.
TEST(WriteHours, NoCostCentreKnownWritesNothing) {
    TJson dip = fixture::dipendente(3);
    dip["hlv"][1].erase("cdc");
    dip["cau"].push_back(fixture::causale(5, 2, true));
    const TJson before = dip;
    EXPECT_FALSE(scriviOreCausale(dip, dip["cau"][0], 2, 4)); // plan entry without "cdc"
    EXPECT_FALSE(scriviOreCausale(dip, dip["cau"][0], 9, 4)); // no plan entry at all
    EXPECT_EQ(dip, before);
}

// The day object is there but its split list is empty. The new split goes into it, on the plan's
// centre 10, and no second object for day 2 is made.
TEST(WriteHours, DayObjectWithoutSplitsGetsOne) {
    TJson dip = fixture::dipendente();
    dip["cau"].push_back(TJson::parse(R"({"cod":5,"iTp":2,"gg":[{"g":2,"cdc":[]}]})"));
    ASSERT_TRUE(scriviOreCausale(dip, dip["cau"][0], 2, 4));
    EXPECT_EQ(dip["cau"][0]["gg"].dump(), R"([{"g":2,"cdc":[{"cod":10,"h":4.0}]}])");
}

// --- Editing rules -----------------------------------------------------------------

struct EditCase {
    const char* name;
    const char* stato;      // JSON text, or nullptr for a missing member
    const char* operazione; // JSON text, or nullptr for a missing member
    QDate data;
    bool editable;
};

class EditableDay : public ::testing::TestWithParam<EditCase> {};

// A day is editable when "stato" is a number other than 2, "operazione" is 0 as a number or
// exactly the text "0", and the date lies from dal to al, both ends included. A missing member, or
// a "stato" written as text, makes the day read-only.
TEST_P(EditableDay, FollowsStatoOperazioneAndPeriod) {
    const EditCase& c = GetParam();
    TJson dip = fixture::dipendente(31);
    // The fixture sets both members; they are erased so that a nullptr row tests a truly missing
    // one.
    dip.erase("stato");
    dip.erase("operazione");
    if (c.stato != nullptr)
        dip["stato"] = TJson::parse(c.stato);
    if (c.operazione != nullptr)
        dip["operazione"] = TJson::parse(c.operazione);
    const TPeriodoModificabile periodo{QDate(2024, 3, 5), QDate(2024, 3, 31)};
    EXPECT_EQ(isGiornoModificabile(dip, c.data, periodo), c.editable);
}

// Within the period and the 31-day plan, so that the rows using it depend on "stato" and
// "operazione" alone. AfterAl uses 1 April instead: the plan does have a day 1, so there it is the
// period that refuses.
const QDate kInside(2024, 3, 10);
INSTANTIATE_TEST_SUITE_P(
    Model, EditableDay,
    ::testing::Values(EditCase{"Unchanged", "0", R"("0")", kInside, true},
                      EditCase{"AlreadyChanged", "1", R"("0")", kInside, true},
                      EditCase{"OtherServerState", "7", R"("0")", kInside, true},
                      EditCase{"Locked", "2", R"("0")", kInside, false},
                      EditCase{"LockedAsDecimal", "2.0", R"("0")", kInside, false},
                      EditCase{"StatoText", R"("0")", R"("0")", kInside, false},
                      EditCase{"StatoMissing", nullptr, R"("0")", kInside, false},
                      EditCase{"OperazioneNumberZero", "0", "0", kInside, true},
                      EditCase{"OperazioneDecimalZero", "0", "0.0", kInside, true},
                      EditCase{"NotesOnlyText", "0", R"("1")", kInside, false},
                      EditCase{"NotesOnlyNumber", "0", "1", kInside, false},
                      EditCase{"OperazioneOtherText", "0", R"("00")", kInside, false},
                      EditCase{"OperazioneNull", "0", "null", kInside, false},
                      EditCase{"OperazioneMissing", "0", nullptr, kInside, false},
                      EditCase{"BeforeDal", "0", R"("0")", QDate(2024, 3, 4), false},
                      EditCase{"OnDal", "0", R"("0")", QDate(2024, 3, 5), true},
                      EditCase{"OnAl", "0", R"("0")", QDate(2024, 3, 31), true},
                      EditCase{"AfterAl", "0", R"("0")", QDate(2024, 4, 1), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditRules, ShortPlanMakesMissingDaysReadOnly) {
    // The period covers the whole month but the plan stops at 28 entries, so the 29th is refused
    // for want of a plan entry.
    const TJson dip = fixture::dipendente(28);
    const TPeriodoModificabile periodo{QDate(2024, 3, 1), QDate(2024, 3, 31)};
    EXPECT_TRUE(isGiornoModificabile(dip, QDate(2024, 3, 28), periodo));
    EXPECT_FALSE(isGiornoModificabile(dip, QDate(2024, 3, 29), periodo));
    EXPECT_EQ(pianoGiorno(dip, 29), nullptr);
    // Days start at 1, so 0 must give null and not reach before the start of the list.
    EXPECT_EQ(pianoGiorno(dip, 0), nullptr);
}

TEST(EditRules, NotesMarkEvenALockedEmployee) {
    TJson dip = fixture::dipendente(1);
    dip["stato"] = 2;
    // The note is stored and "stato" becomes 1 in the same call, replacing even the 2 that makes
    // days read-only.
    setComunicazioni(dip, QStringLiteral("ferie già concordate"));
    EXPECT_EQ(dip["stato"], 1);
    EXPECT_EQ(dip["comunicazioni"], "ferie già concordate");
}

TEST(EditRules, WorkableHoursNeverBelowZero) {
    TJson dip = fixture::dipendente(3);
    // A negative value counts as a successful write of 0; false is the answer for a day the plan
    // lacks.
    EXPECT_TRUE(setOreLavorabili(dip, 2, -3));
    EXPECT_EQ(dip["hlv"][1]["h"], 0.0);
    EXPECT_TRUE(setOreLavorabili(dip, 3, 6.5));
    EXPECT_EQ(dip["hlv"][2]["h"], 6.5);
    EXPECT_FALSE(setOreLavorabili(dip, 4, 6));
    // The refused write must not lengthen the plan, because a day without an entry is read-only
    // and a new entry would change that.
    EXPECT_EQ(dip["hlv"].size(), 3u);
}

TEST(EditRules, AddAndRemoveCausale) {
    TJson dip = fixture::dipendente(1);
    dip["cau"].push_back(fixture::causale(5, 2, true));
    dip["cau"].push_back(fixture::causale(6, 3, false));
    dip["cau"].push_back(fixture::causale(5, 4, false)); // a duplicate sent by the server

    TJson* added = aggiungiCausale(dip, 9, 1, true, false);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->dump(), R"({"cod":9,"iTp":1,"incOrd":true,"decOrd":false,"gg":[]})");
    // A code already present is refused with null even though another type is asked for, so adding
    // makes no duplicates.
    EXPECT_EQ(aggiungiCausale(dip, 6, 1, true, false), nullptr);
    EXPECT_EQ(dip["cau"].size(), 4u);

    EXPECT_TRUE(rimuoviCausale(dip, 5));
    EXPECT_EQ(dip["cau"].size(), 3u);
    // The list is now 6, 5 and 9, and the 5 that is left is the one with iTp 4. Duplicates from
    // the server go one call at a time.
    EXPECT_EQ(dip["cau"][1]["iTp"], 4); // only the first entry with code 5 went
    EXPECT_FALSE(rimuoviCausale(dip, 42));
}

TEST(EditRules, AddCreatesAMissingListButNotOverAWrongOne) {
    // No "cau" at all counts as an empty list, which is created. A "cau" of another type is left
    // as found: the call returns null instead of overwriting data.
    TJson dip = TJson::parse(R"({"codice":1})");
    ASSERT_NE(aggiungiCausale(dip, 9, 1, true, false), nullptr);
    EXPECT_EQ(dip["cau"].size(), 1u);
    TJson bad = TJson::parse(R"({"codice":1,"cau":"x"})");
    EXPECT_EQ(aggiungiCausale(bad, 9, 1, true, false), nullptr);
    EXPECT_EQ(bad["cau"], "x");
}

// Hours typed, pasted or imported: a plain decimal number of at most a day's hours, or 99
// ("Max"); anything else is refused.
TEST(OreDaTesto, OnlyPlainNumbersOfADaysHoursAreHours) {
    // Reading and admitting are two steps: "25" is read as 25 but not admitted, while "abc" is not
    // read at all.
    struct Caso {
        const char* testo;
        std::optional<double> ore; // as read; none: not a number
        bool ammesse;
    };
    // Comma and point both serve as the decimal sign, blanks around the number are ignored, and
    // blank text reads as 0. A second separator, as in "1.234,5", is refused instead of being
    // taken for thousands. Exponents, hex, "inf" and "nan" are refused even though many general
    // number parsers accept them. Above 24 the table admits 99 alone.
    const Caso casi[] = {
        {"", 0.0, true},
        {"  ", 0.0, true},
        {"8", 8.0, true},
        {"7,5", 7.5, true},
        {"7.5", 7.5, true},
        {" 7,50 ", 7.5, true},
        {",5", 0.5, true},
        {"8,", 8.0, true},
        {"-2", -2.0, true}, // stored as 0
        {"+3", 3.0, true},
        {"24", 24.0, true},
        {"24,01", 24.01, false},
        {"25", 25.0, false},
        {"99", 99.0, true}, // "Max"
        {"98", 98.0, false},
        {"100", 100.0, false},
        {"abc", std::nullopt, false},
        {"7,5h", std::nullopt, false},
        {"1.234,5", std::nullopt, false},
        {"1,2,3", std::nullopt, false},
        {"inf", std::nullopt, false},
        {"nan", std::nullopt, false},
        {"1e3", std::nullopt, false},
        {"1e307", std::nullopt, false},
        {"1E5", std::nullopt, false},
        {"0x10", std::nullopt, false},
        {",", std::nullopt, false},
        {"8 5", std::nullopt, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.testo);
        const std::optional<double> ore = oreDaTesto(QString::fromUtf8(c.testo));
        EXPECT_EQ(ore, c.ore);
        // The && stops at an empty optional, so it is not dereferenced; text that is no number
        // counts as not admitted.
        EXPECT_EQ(ore && isOreAmmesse(*ore), c.ammesse);
    }
    // Digits past what a double holds are not finite hours.
    const std::optional<double> enorme = oreDaTesto(QString(400, QLatin1Char('9')));
    // Holds both if the text is not read and if it is read as infinity; what counts is that no
    // hours are admitted.
    EXPECT_FALSE(enorme && isOreAmmesse(*enorme));
    EXPECT_FALSE(isOreAmmesse(std::numeric_limits<double>::infinity()));
    // NaN compares false with every number, so a check that merely refuses values above 24 would
    // let it through.
    EXPECT_FALSE(isOreAmmesse(std::numeric_limits<double>::quiet_NaN()));
}

} // namespace

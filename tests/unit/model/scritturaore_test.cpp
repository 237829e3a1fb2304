// The writing of hours by each grid's rules against a test catalogue, its gestures and failed
// lookups, and the catalogue's paths, keys and error texts.

#include "modelfixture.h"
#include "presenze/model/CatalogoCausali.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/scritturaore.h"
#include "serverfinto.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <map>

namespace {

using R = TRegoleGriglia;
using E = TEsitoScrittura;

// Every carica here gets this month. Its dates run from the 1st to the 31st, wider than the
// document's own editable period, so the 2nd and the 31st belong to the month and still refuse
// writes.
const TMesePresenze kMarzo{12, 3, QDate(2024, 3, 1), QDate(2024, 3, 31)};

// Employees of the document, by position.
enum Dip { Rossi, Bloccato, SoloNote, Assunto16, Coda };

// Causale 40 is paid by the co-employer on its cost centre 70.
std::optional<int> coDatore(int causale) {
    // For any other causale the empty optional leaves the choice of centre to the writer; on
    // Rossi's new day of causale 20 the table then expects centre 10.
    return causale == 40 ? std::optional<int>(70) : std::nullopt;
}

// March 2024, editable from the 3rd to the 30th. Every employee has 8 workable hours a day
// on contract 7 and cost centre 10. On the 7th Rossi has 2 hours of sickness (21) and 5 of
// ordinary hours, one short of the 6 due; 1 hour of causale 25, which the server does not
// know.
TJson documento() {
    using fixture::causale;
    // Causali 20, 30 and 50 start without days, so a write on them has to create the day. The
    // order counts too: causale 1 stands first, and a write of workable hours on a day no causale
    // has, such as the 9th, opens that day in the first causale.
    TJson rossi = fixture::dipendente();
    rossi["cau"] = {causale(1, 1, false, {{4, {8}}, {7, {5}}}), causale(20, 2, true),
                    causale(21, 2, true, {{7, {2}}}),           causale(30, 3, false),
                    causale(25, 3, false, {{7, {1}}}),          causale(50, 3, false)};
    TJson bloccato = fixture::dipendente();
    // With this state every write to him is refused with the "busta paga già emessa" text, and his
    // 8 hours must stay as they are.
    bloccato["stato"] = 2;
    bloccato["cau"] = {causale(1, 1, false, {{7, {8}}})};
    TJson soloNote = fixture::dipendente();
    // His state is left as the fixture gives it; this value alone brings the other refusal,
    // "Dipendente non modificabile."
    soloNote["operazione"] = "1";
    soloNote["cau"] = {causale(1, 1, false, {{7, {8}}})};
    // His 4th lies inside the editable period but has no contract. That separates "accepted,
    // nothing to write" from a day that is refused.
    TJson assunto = fixture::dipendente(31, 16);
    assunto["cau"] = {causale(1, 1, false)};
    TJson coda = fixture::dipendente();
    // Causale 40 is placed before causale 1 on purpose: setting workable hours on the empty 9th
    // opens the day in the first causale, here the one that goes to centre 70, and causale 1 gets
    // no day.
    coda["cau"] = {causale(40, 4, true), causale(1, 1, false)};
    return fixture::documento({rossi, bloccato, soloNote, assunto, coda}, "2024-03-03",
                              "2024-03-30");
}

class ScritturaOreTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so scrittura is constructed over a document that
    // is still empty and must see whatever is loaded later, not a picture taken at construction.
    ScritturaOreTest() { documentoPresenze.carica(documento(), kMarzo); }

    // The reference leads into the live document, so take it again after a carica or sostituisci.
    // To keep a "before" state, copy it into a value, as verifica does.
    const TJson& dip(int d) const {
        return documentoPresenze.documento()["dipendenti"][std::size_t(d)];
    }
    // The splits of causale `cod` of employee `d` on `giorno` ("h" of each).
    std::vector<double> ore(int d, int cod, int giorno) const {
        // An empty result and {0} mean different things: empty says the causale is absent or has
        // no split on that day, {0} says the day exists and was emptied. The tables rely on the
        // difference.
        std::vector<double> out;
        for (const TJson* s : split(d, cod, giorno))
            out.push_back((*s)["h"].get<double>());
        return out;
    }
    // Cost centre of the first split; 0 when there is none.
    int centro(int d, int cod, int giorno) const {
        const std::vector<const TJson*> s = split(d, cod, giorno);
        return s.empty() ? 0 : (*s.front())["cod"].get<int>();
    }
    double lavorabili(int d, int giorno) const {
        // The array starts at zero while days start at one: the 7th is element 6.
        return dip(d)["hlv"][std::size_t(giorno - 1)]["h"].get<double>();
    }

    // Declaration order is construction order. The document and the server must come before
    // scrittura, whose initializer uses both; moving scrittura above them would hand it objects
    // not yet constructed.
    TDocumentoPresenze documentoPresenze;
    TServerFinto server;
    TScritturaOre scrittura{documentoPresenze, TCatalogoCausali(server.sorgente(), tipi), coDatore};

private:
    // Collects from every entry that matches, without stopping at the first, so a causale or day
    // written twice shows up as extra values and fails the comparison. The pointers lead into the
    // document and hold until it is next changed.
    std::vector<const TJson*> split(int d, int cod, int giorno) const {
        std::vector<const TJson*> out;
        for (const TJson& c : dip(d)["cau"]) {
            if (c["cod"] != cod)
                continue;
            for (const TJson& g : c["gg"]) {
                if (g["g"] == giorno) {
                    for (const TJson& s : g["cdc"])
                        out.push_back(&s);
                }
            }
        }
        return out;
    }
};

// One write on a fresh copy of the document, and what it left.
struct Caso {
    // Shown through SCOPED_TRACE when an expectation fails; since all cases run in one test, it is
    // what tells them apart.
    const char* nome;
    TCellaOre cella;
    double ore;
    R regole;
    // Scritta means that hours changed, Accettata that the employee was marked but no hours were
    // written, Rifiutata that nothing changed at all.
    E esito;
    int cod;                       // the causale whose day is read back
    std::vector<double> atteso;    // its splits on the cell's day
    // When cod is 1 this reads the same splits as atteso, so both columns must hold the same list.
    std::vector<double> ordinarie; // the ordinary hours' (causale 1) splits on that day
    // Compared whole and in order, so an empty list asserts that the server was not asked at all.
    QStringList chiesti;           // lookups asked of the server
    const char* motivo = "";       // the refusal, when refused
    // Zero skips the check. It is also what centro() returns for a missing split, so a case cannot
    // use this field to assert that there is none.
    int centro = 0;                // the first split's cost centre, when checked
    double lavorabili = 8;         // the day's workable hours afterwards
};

// Adds to the base fixture the check of one table row, shared by the tables of both grids. The
// rows of a table run on one fixture object, so verifica has to restore the starting point itself.
class ScritturaOreCasi : public ScritturaOreTest {
protected:
    void verifica(const Caso& c) {
        SCOPED_TRACE(c.nome);
        // Loading again also drops the catalogue's kept answers. Without it the second row on
        // causale 20 would find the answer of the first and its expected lookup would be missing.
        documentoPresenze.carica(documento(), kMarzo);
        // The server object outlives a row and goes on collecting requests, so those of the
        // previous row must be cleared before the comparison.
        server.richieste.clear();
        // A copy, not a reference: it has to be taken after the reload and before the write, or
        // the comparison for a refusal would set the employee against himself.
        const TJson prima = dip(c.cella.dipendente);
        // The spies are created after the reload, so they count the signals of this one write.
        QSignalSpy rifiutate(&scrittura, &TScritturaOre::cellaRifiutata);
        QSignalSpy accettate(&scrittura, &TScritturaOre::cellaAccettata);
        QSignalSpy scritte(&scrittura, &TScritturaOre::oreScritte);

        // No gesture is open here, so each write is a gesture of its own and a failure in one row
        // does not silence the lookup of the next.
        EXPECT_EQ(scrittura.scrivi(c.cella, c.ore, c.regole), c.esito);
        const int d = c.cella.dipendente;
        const int g = c.cella.giorno;
        EXPECT_EQ(ore(d, c.cod, g), c.atteso);
        EXPECT_EQ(ore(d, 1, g), c.ordinarie);
        EXPECT_EQ(lavorabili(d, g), c.lavorabili);
        EXPECT_EQ(server.chiesti(), c.chiesti);
        if (c.centro != 0) {
            EXPECT_EQ(centro(d, c.cod, g), c.centro);
        }
        if (c.esito == E::Rifiutata) {
            // Compares the employee's whole JSON, so a refusal that only touched his state or
            // added an empty day would fail as well.
            EXPECT_EQ(dip(d), prima);
            // An assertion that stops the row, because the next line reads the first signal and
            // would run out of range if there were none.
            ASSERT_EQ(rifiutate.count(), 1);
            EXPECT_EQ(rifiutate.at(0).at(0).toString(), c.motivo);
            EXPECT_EQ(accettate.count(), 0);
        } else {
            // Marked even when no hours got written.
            EXPECT_EQ(dip(d)["stato"], 1);
            EXPECT_EQ(rifiutate.count(), 0);
            EXPECT_EQ(accettate.count(), 1);
            EXPECT_EQ(c.motivo, std::string());
        }
        // Holds in both directions: a write that changed hours must tell it, and an accepted or
        // refused one must stay silent. How many times it is told is not fixed here.
        EXPECT_EQ(scritte.count() > 0, c.esito == E::Scritta);
    }
};

// Runs one table through two rule sets that differ in when ordinary hours are balanced: typed
// overtime leaves Rossi's 5 alone, filled overtime brings them to 6.
TEST_F(ScritturaOreCasi, PerCausaleGridTypedAndFilled) {
    using C = TCellaOre;
    const QStringList nessuna;
    const QString ferie = "contratti/7/causali/20";
    const QString straordinario = "contratti/7/causali/30";
    // The list query serves to find which causale to add. When hours follow, that causale's own
    // record is asked for next; when it is emptied, the list query is the only request.
    const QString permessi = "contratti/7/causali?tipo_causale=4";
    // On Rossi's 7th an absence may take 8 workable less 2 of sickness, so 8 or 99 asked for
    // causale 20 becomes 6 and the ordinary hours 8 - 2 - 6 = 0. Emptying the sickness gives 8 - 0
    // = 8. Zero or less needs no lookup, so it works even for causale 25, whose lookup fails;
    // there the ordinary hours go from 5 to the 6 due, since causale 25 does not reduce them.
    const Caso casi[] = {
        {"typed absence: capped at what the others leave, ordinary hours recalculated",
         C::causale(Rossi, 7, 20),
         8,
         R::PerCausaleDigitate,
         E::Scritta,
         20,
         {6},
         {0},
         {ferie},
         "",
         10},
        {"filled absence: capped at what the others leave, ordinary hours recalculated",
         C::causale(Rossi, 7, 20),
         8,
         R::PerCausaleRiempite,
         E::Scritta,
         20,
         {6},
         {0},
         {ferie}},
        {"filled Max: the workable hours, capped",
         C::causale(Rossi, 7, 20),
         99,
         R::PerCausaleRiempite,
         E::Scritta,
         20,
         {6},
         {0},
         {ferie}},
        {"typed Max: the workable hours, capped",
         C::causale(Rossi, 7, 20),
         99,
         R::PerCausaleDigitate,
         E::Scritta,
         20,
         {6},
         {0},
         {ferie}},
        {"filled zero: emptied without a lookup, recalculated",
         C::causale(Rossi, 7, 21),
         0,
         R::PerCausaleRiempite,
         E::Scritta,
         21,
         {0},
         {8},
         nessuna},
        {"typed below zero: emptied without a lookup, recalculated",
         C::causale(Rossi, 7, 21),
         -3,
         R::PerCausaleDigitate,
         E::Scritta,
         21,
         {0},
         {8},
         nessuna},
        {"filled zero into a causale the server does not know",
         C::causale(Rossi, 7, 25),
         0,
         R::PerCausaleRiempite,
         E::Scritta,
         25,
         {0},
         {6},
         nessuna},
        {"filled overtime: not capped, ordinary hours recalculated",
         C::causale(Rossi, 7, 30),
         12,
         R::PerCausaleRiempite,
         E::Scritta,
         30,
         {12},
         {6},
         {straordinario}},
        {"typed overtime: ordinary hours left",
         C::causale(Rossi, 7, 30),
         3,
         R::PerCausaleDigitate,
         E::Scritta,
         30,
         {3},
         {5},
         {straordinario}},
        {"filled ordinary hours: not recalculated over",
         C::causale(Rossi, 7, 1),
         4,
         R::PerCausaleRiempite,
         E::Scritta,
         1,
         {4},
         {4},
         {"contratti/7/causali/1"}},
        {"a causale the reply does not hold: as given",
         C::causale(Rossi, 7, 50),
         9,
         R::PerCausaleRiempite,
         E::Scritta,
         50,
         {9},
         {6},
         {"contratti/7/causali/50"}},
        {"a failed lookup: nothing written",
         C::causale(Rossi, 7, 25),
         3,
         R::PerCausaleRiempite,
         E::Accettata,
         25,
         {1},
         {5},
         {"contratti/7/causali/25"}},
        {"no causale of the type: the contract's first added, on the co-employer's centre",
         C::primaDelTipo(Rossi, 9, 4),
         2,
         R::PerCausaleRiempite,
         E::Scritta,
         40,
         {2},
         {},
         {permessi, "contratti/7/causali/40"},
         "",
         70},
        {"the added causale emptied",
         C::primaDelTipo(Rossi, 9, 4),
         0,
         R::PerCausaleDigitate,
         E::Scritta,
         40,
         {0},
         {},
         {permessi},
         "",
         70},
        {"a type without a column: nothing asked or added",
         C::primaDelTipo(Rossi, 9, 5),
         2,
         R::PerCausaleRiempite,
         E::Accettata,
         40,
         {},
         {},
         nessuna},
        {"a contract without a causale of the type",
         C::primaDelTipo(Rossi, 9, 6),
         2,
         R::PerCausaleRiempite,
         E::Accettata,
         40,
         {},
         {},
         {"contratti/7/causali?tipo_causale=6"}},
        {"a day without contract: marked, nothing asked or written",
         C::causale(Assunto16, 4, 1),
         8,
         R::PerCausaleRiempite,
         E::Accettata,
         1,
         {},
         {},
         nessuna},
        {"a day without contract is still emptied",
         C::causale(Assunto16, 4, 1),
         0,
         R::PerCausaleRiempite,
         E::Scritta,
         1,
         {0},
         {0},
         nessuna,
         "",
         10},
        {"payslip issued",
         C::causale(Bloccato, 7, 1),
         4,
         R::PerCausaleRiempite,
         E::Rifiutata,
         1,
         {8},
         {8},
         nessuna,
         "Dipendente bloccato: busta paga già emessa."},
        {"notes only",
         C::causale(SoloNote, 7, 1),
         0,
         R::PerCausaleDigitate,
         E::Rifiutata,
         1,
         {8},
         {8},
         nessuna,
         "Dipendente non modificabile."},
        {"before the editable period",
         C::causale(Rossi, 2, 1),
         4,
         R::PerCausaleDigitate,
         E::Rifiutata,
         1,
         {},
         {},
         nessuna,
         "Giorno fuori dal periodo modificabile."},
        {"after the editable period",
         C::causale(Rossi, 31, 1),
         4,
         R::PerCausaleRiempite,
         E::Rifiutata,
         1,
         {},
         {},
         nessuna,
         "Giorno fuori dal periodo modificabile."},
    };
    for (const Caso& c : casi)
        verifica(c);
}

// Covers what this grid does differently: zero is looked up like any other value, so a failed
// lookup leaves the old hour in place, and a day without contract is not emptied. Workable hours
// can be written here too.
TEST_F(ScritturaOreCasi, PerEmployeeGrid) {
    using C = TCellaOre;
    // This local hides the fixture's dip() for the rest of the test, so the employee accessor
    // cannot be called by that name here.
    const R dip = R::PerDipendente;
    const QStringList nessuna;
    const QString ferie = "contratti/7/causali/20";
    // Workable hours rebalance the ordinary ones: on Rossi's 7th, 6 less 2 of sickness gives 4,
    // while 0 less 2 stops at 0 instead of going negative. The value 99 means Max for a causale,
    // but for the workable hours it has nothing to refer to, so they stay 8. An absence of 1.5
    // fits in the free 6 and leaves 8 - 2 - 1.5 = 4.5.
    const Caso casi[] = {
        {"absence: capped, ordinary hours recalculated",
         C::causale(Rossi, 7, 20),
         8,
         dip,
         E::Scritta,
         20,
         {6},
         {0},
         {ferie}},
        {"Max: the workable hours, capped",
         C::causale(Rossi, 7, 20),
         99,
         dip,
         E::Scritta,
         20,
         {6},
         {0},
         {ferie}},
        {"absence within what is free",
         C::causale(Rossi, 7, 20),
         1.5,
         dip,
         E::Scritta,
         20,
         {1.5},
         {4.5},
         {ferie}},
        {"not an absence: as given, ordinary hours left",
         C::causale(Rossi, 7, 30),
         12,
         dip,
         E::Scritta,
         30,
         {12},
         {5},
         {"contratti/7/causali/30"}},
        {"zero is looked up too, then recalculated",
         C::causale(Rossi, 7, 21),
         0,
         dip,
         E::Scritta,
         21,
         {0},
         {8},
         {"contratti/7/causali/21"}},
        {"a failed lookup: not even emptied",
         C::causale(Rossi, 7, 25),
         0,
         dip,
         E::Accettata,
         25,
         {1},
         {5},
         {"contratti/7/causali/25"}},
        {"a day without contract",
         C::causale(Assunto16, 4, 1),
         0,
         dip,
         E::Accettata,
         1,
         {},
         {},
         nessuna},
        {"workable hours: set, the ordinary hours recalculated",
         C::oreLavorabili(Rossi, 7),
         6,
         dip,
         E::Scritta,
         1,
         {4},
         {4},
         nessuna,
         "",
         0,
         6},
        {"workable hours zero",
         C::oreLavorabili(Rossi, 7),
         0,
         dip,
         E::Scritta,
         1,
         {0},
         {0},
         nessuna,
         "",
         0,
         0},
        {"workable hours Max: nothing",
         C::oreLavorabili(Rossi, 7),
         99,
         dip,
         E::Accettata,
         1,
         {5},
         {5},
         nessuna},
        {"workable hours: the first causale gets the day, then the hours due",
         C::oreLavorabili(Rossi, 9),
         7,
         dip,
         E::Scritta,
         1,
         {7},
         {7},
         nessuna,
         "",
         10,
         7},
        {"workable hours: the first causale's new day on the co-employer's centre",
         C::oreLavorabili(Coda, 9),
         6,
         dip,
         E::Scritta,
         40,
         {0},
         {},
         nessuna,
         "",
         70,
         6},
        {"workable hours on a day without contract",
         C::oreLavorabili(Assunto16, 4),
         6,
         dip,
         E::Accettata,
         1,
         {},
         {},
         nessuna},
        {"workable hours outside the editable period",
         C::oreLavorabili(Rossi, 31),
         6,
         dip,
         E::Rifiutata,
         1,
         {},
         {},
         nessuna,
         "Giorno fuori dal periodo modificabile."},
        {"payslip issued",
         C::causale(Bloccato, 7, 1),
         4,
         dip,
         E::Rifiutata,
         1,
         {8},
         {8},
         nessuna,
         "Dipendente bloccato: busta paga già emessa."},
    };
    for (const Caso& c : casi)
        verifica(c);
}

TEST_F(ScritturaOreTest, TheAddedCausaleCarriesTheContractsRules) {
    // Must succeed before going on: the next check takes the last causale of the list to be the
    // one just added.
    ASSERT_EQ(scrittura.scrivi(TCellaOre::primaDelTipo(Rossi, 9, 4), 2, R::PerCausaleRiempite),
              E::Scritta);
    // Comparing the dumped text fixes the order of the keys and the hours as a decimal number,
    // which a comparison of JSON values could let pass.
    EXPECT_EQ(dip(Rossi)["cau"].back().dump(),
              R"({"cod":40,"iTp":4,"incOrd":false,"decOrd":true,"gg":[)"
              R"({"g":9,"cdc":[{"cod":70,"h":2.0}]}]})");
    // A causale already there is not added again, nor written as the type's first.
    ASSERT_EQ(scrittura.scrivi(TCellaOre::primaDelTipo(Rossi, 10, 4), 1, R::PerCausaleRiempite),
              E::Accettata);
    // Rossi starts with six causali and the first write added the seventh; the second must add
    // none. Once a causale of the type exists, its cell has to be addressed by its code.
    EXPECT_EQ(dip(Rossi)["cau"].size(), 7u);
}

// Whether a causale is an absence is its contract's word: the causale of the employee carries
// it as "decOrd" whatever it held before (as the server sent it, or as it was added), and the
// day's ordinary hours are balanced by it from every grid.
TEST_F(ScritturaOreTest, AnAbsenceIsTheContractsWordWhateverItsCausaleCarries) {
    // The contract's list describes its first Permesso otherwise than its own record does.
    server.risposte["contratti/7/causali?tipo_causale=4"] = trovata(40, "PERMESSI", false, false);
    // Set before any write, so the catalogue meets this reply when it first asks for the type. The
    // list denies that causale 40 is an absence and its own record affirms it; the last row
    // expects the record to win.
    struct Caso {
        const char* nome;
        TCellaOre cella;
        int cod;
        // Rossi has no causale 40 when loaded, so in the last row the loop below finds nothing to
        // set; there the false mirrors the flag given by the list.
        bool decOrdPrima; // what Rossi's causale carries before the write
        bool decOrd;      // and after it
        // He starts with 8 on the 4th. Three hours of absence leave 8 - 3 = 5, while three of
        // overtime leave 8, whether the rules recalculate or not.
        double ordinarie; // Rossi's ordinary hours of the 4th afterwards (8 workable)
    };
    const Caso casi[] = {
        {"an absence that says so", TCellaOre::causale(Rossi, 4, 21), 21, true, true, 5},
        {"an absence that does not say so", TCellaOre::causale(Rossi, 4, 20), 20, false, true, 5},
        {"overtime that says it is an absence", TCellaOre::causale(Rossi, 4, 30), 30, true, false,
         8},
        {"an absence added with another flag", TCellaOre::primaDelTipo(Rossi, 4, 4), 40, false,
         true, 5},
    };
    // The three rule sets must agree here, though they differ in other cases: the 3 hours fit in
    // the 8 workable, so no cap comes into play.
    for (const R regole : {R::PerCausaleDigitate, R::PerCausaleRiempite, R::PerDipendente}) {
        for (const Caso& c : casi) {
            SCOPED_TRACE(std::string(c.nome) + ", rules " + std::to_string(int(regole)));
            // A new document for each row and rule set, altered before loading, so that the flag
            // looks as if it had arrived from the server and the catalogue has to ask again.
            TJson doc = documento();
            for (TJson& k : doc["dipendenti"][0]["cau"]) {
                if (k["cod"] == c.cod)
                    k["decOrd"] = c.decOrdPrima;
            }
            documentoPresenze.carica(doc, kMarzo);
            ASSERT_EQ(scrittura.scrivi(c.cella, 3, regole), E::Scritta);
            // Looked up after the write, because adding a causale may move the elements of the
            // list and leave an earlier pointer dangling.
            const TJson* cau = causaleByCodice(dip(Rossi), c.cod);
            ASSERT_NE(cau, nullptr);
            EXPECT_EQ((*cau)["decOrd"], c.decOrd);
            EXPECT_EQ(ore(Rossi, c.cod, 4), std::vector<double>{3});
            EXPECT_EQ(ore(Rossi, 1, 4), std::vector<double>{c.ordinarie});
            // What the grids read of him follows.
            EXPECT_EQ(documentoPresenze.compatto(Rossi)->oreOrdinarieRicalcolate(4), 0);
        }
    }
}

TEST_F(ScritturaOreTest, AcceptedThenWritten) {
    // One log for signals of two different objects, so that their order relative to each other can
    // be compared, which separate spies would not show.
    QStringList visto;
    QObject::connect(&scrittura, &TScritturaOre::cellaAccettata,
                     [&](int d) { visto << QStringLiteral("accettata %1").arg(d); });
    // Reads the state while the signal is being delivered: "stato 1" in the log proves that the
    // employee is already marked when a listener hears of the hours.
    QObject::connect(&scrittura, &TScritturaOre::oreScritte, [&](int d, int g) {
        visto << QStringLiteral("scritte %1 %2 stato %3")
                     .arg(d)
                     .arg(g)
                     .arg(dip(d)["stato"].get<int>());
    });
    QObject::connect(&documentoPresenze, &TDocumentoPresenze::oreGiornoModificate,
                     [&](int d, int g) { visto << QStringLiteral("giorno %1 %2").arg(d).arg(g); });
    // Three hours fit in the 6 free, so they are written as given and the ordinary hours go from 5
    // to 8 - 2 - 3 = 3. That second change accounts for the second "giorno 0 7".
    scrittura.scrivi(TCellaOre::causale(Rossi, 7, 20), 3, R::PerCausaleRiempite);
    // The recalculation of the ordinary hours comes after the write is told.
    EXPECT_EQ(visto,
              QStringList({"accettata 0", "giorno 0 7", "scritte 0 7 stato 1", "giorno 0 7"}));
}

TEST_F(ScritturaOreTest, AFailedLookupIsAskedAndToldOncePerGesture) {
    QSignalSpy errori(&scrittura, &TScritturaOre::erroreGesto);
    const QString sconosciuta = "contratti/7/causali/25";
    {
        // The gesture lasts as long as this object: its destructor at the closing brace ends it
        // and sends the error, so the checks on silence have to stay inside the block.
        const TScritturaOre::TGesto gesto(scrittura);
        for (int g = 7; g <= 9; ++g)
            scrittura.scrivi(TCellaOre::causale(Rossi, g, 25), 3, R::PerCausaleRiempite);
        {
            // A nested gesture ends without telling.
            const TScritturaOre::TGesto interno(scrittura);
            // Other rules and another day, yet the same contract and causale: the path that
            // already failed is recognised and not asked again.
            scrittura.scrivi(TCellaOre::causale(Rossi, 10, 25), 3, R::PerDipendente);
        }
        EXPECT_EQ(errori.count(), 0);
        // Four writes on four days, one request.
        EXPECT_EQ(server.chiesti(), QStringList{sconosciuta});
        EXPECT_EQ(scrittura.catalogo().primoErrore(), "Risorsa sconosciuta: " + sconosciuta);
    }
    // Ending the outer gesture tells the error once, whatever the number of writes it stopped.
    ASSERT_EQ(errori.count(), 1);
    EXPECT_EQ(errori.at(0).at(0).toString(), "Risorsa sconosciuta: " + sconosciuta);
    // Empty rather than {0}: the failed write did not even open the day.
    EXPECT_EQ(ore(Rossi, 25, 8), std::vector<double>{});

    // The next gesture asks again; a write outside any gesture is one of its own.
    scrittura.scrivi(TCellaOre::causale(Rossi, 8, 25), 3, R::PerCausaleRiempite);
    // The failure was forgotten with the gesture that met it, so the same path appears a second
    // time, and its error is told a second time.
    EXPECT_EQ(server.chiesti(), QStringList({sconosciuta, sconosciuta}));
    EXPECT_EQ(errori.count(), 2);
    // A gesture whose lookups all answered tells nothing.
    {
        const TScritturaOre::TGesto gesto(scrittura);
        scrittura.scrivi(TCellaOre::causale(Rossi, 8, 20), 3, R::PerCausaleRiempite);
    }
    EXPECT_EQ(errori.count(), 2);
}

TEST_F(ScritturaOreTest, OtherLookupsShareTheGesturesFailures) {
    QSignalSpy errori(&scrittura, &TScritturaOre::erroreGesto);
    // Failures are filed under the path, so it must be spelled exactly as the writer's own lookup
    // spells it, or the write would not recognise it.
    const QString percorso = "contratti/7/causali/20";
    {
        // The gesture must be opened before the failure is noted, because starting one clears the
        // failures recorded so far.
        const TScritturaOre::TGesto gesto(scrittura);
        // A description of the same causale failed first: the write does not ask again.
        scrittura.catalogo().segnaFallita(percorso, "Descrizione non ricevuta");
        EXPECT_TRUE(scrittura.catalogo().isFallita(percorso));
        EXPECT_EQ(scrittura.scrivi(TCellaOre::causale(Rossi, 7, 20), 3, R::PerDipendente),
                  E::Accettata);
        // Accepted without a request: the server could have answered for causale 20, but the noted
        // failure comes first.
        EXPECT_TRUE(server.chiesti().isEmpty());
    }
    ASSERT_EQ(errori.count(), 1);
    // The text noted by the other lookup is the one told, with no generic message in its place.
    EXPECT_EQ(errori.at(0).at(0).toString(), "Descrizione non ricevuta");
    // Forgotten when the next gesture starts.
    EXPECT_EQ(scrittura.scrivi(TCellaOre::causale(Rossi, 7, 20), 3, R::PerDipendente), E::Scritta);
    EXPECT_FALSE(scrittura.catalogo().isFallita(percorso));
}

TEST_F(ScritturaOreTest, AnswersAreKeptForTheDocument) {
    // Three separate gestures, one request: unlike failures, good answers outlive the gesture.
    for (int g = 7; g <= 9; ++g)
        scrittura.scrivi(TCellaOre::causale(Rossi, g, 20), 1, R::PerCausaleRiempite);
    scrittura.scrivi(TCellaOre::causale(Coda, 9, 40), 1, R::PerDipendente);
    EXPECT_EQ(server.chiesti(), QStringList({"contratti/7/causali/20", "contratti/7/causali/40"}));
    // Another document (a restore point, another month) asks again.
    documentoPresenze.sostituisci(documento());
    scrittura.scrivi(TCellaOre::causale(Rossi, 7, 20), 1, R::PerCausaleRiempite);
    // The two earlier requests plus causale 20 asked again, since answers are tied to the document
    // in which they were obtained.
    EXPECT_EQ(server.chiesti().size(), 3);
}

TEST_F(ScritturaOreTest, TheCatalogueAsksTheServersPathsAndKeys) {
    // The writer's own catalogue, by reference and not a copy, queried here without any write or
    // gesture.
    TCatalogoCausali& catalogo = scrittura.catalogo();
    EXPECT_EQ(catalogo.causale(7, 20), (TRegoleCausale{20, 2, true, false}));
    EXPECT_EQ(catalogo.causale(7, 1), (TRegoleCausale{1, 1, false, true}));
    // A reply without the record: not of the contract, neither subtracts nor generates.
    EXPECT_EQ(catalogo.causale(7, 50), (TRegoleCausale{50, 0, false, false, false}));
    EXPECT_EQ(catalogo.primaDelTipo(7, 4), (TRegoleCausale{40, 4, true, false}));
    EXPECT_EQ(catalogo.primaDelTipo(7, 6), std::nullopt);
    EXPECT_EQ(catalogo.primaDelTipo(7, 6), std::nullopt); // kept: not asked again
    EXPECT_EQ(catalogo.primaDelTipo(7, 5), std::nullopt); // no column: nothing to ask
    EXPECT_EQ(catalogo.primaDelTipo(7, 9), std::nullopt); // unknown type
    // An empty optional means that the lookup failed. It differs from causale 50 above, where the
    // server did answer and the result is a set of rules that changes nothing.
    EXPECT_EQ(catalogo.causale(7, 25), std::nullopt);
    EXPECT_EQ(catalogo.causale(7, 25), std::nullopt); // failed: not asked again
    EXPECT_EQ(catalogo.causale(7, 20), (TRegoleCausale{20, 2, true, false}));

    // Eleven calls, six requests: causali 20, 1 and 50, types 4 and 6, causale 25. Repeated calls
    // and types without a column add none. The assertion stops here because the checks below index
    // into the list.
    ASSERT_EQ(server.richieste.size(), 6u);
    const TRichiesta& codice = server.richieste[0];
    EXPECT_EQ(codice.percorso, "contratti/7/causali/20");
    // The fields are one string separated by semicolons, and the values follow in the same order:
    // contract first, then the causale.
    EXPECT_EQ(codice.campi, "CODICE_CONTRATTO;CODICE");
    EXPECT_EQ(codice.valori, QVariantList({7, 20}));
    const TRichiesta& tipo = server.richieste[3];
    EXPECT_EQ(tipo.percorso, "contratti/7/causali?tipo_causale=4");
    // A search by type names the type's column as the second key and looks for "Y" in it, in place
    // of a causale's code.
    EXPECT_EQ(tipo.campi, "CODICE_CONTRATTO;PERMESSI");
    EXPECT_EQ(tipo.valori, QVariantList({7, "Y"}));
    EXPECT_EQ(server.chiesti().mid(4),
              QStringList({"contratti/7/causali?tipo_causale=6", "contratti/7/causali/25"}));
}

TEST_F(ScritturaOreTest, TheErrorTextOfAFailedLookup) {
    const QString percorso = "contratti/7/causali/25";
    // Holds both keys on purpose: "msg" must win over "error", which is used when "msg" is absent.
    const TJson msg = {{"msg", "Causale 25 non trovata nel contratto 7"}, {"error", "404"}};
    const TJson error = {{"error", "Risposta non valida"}};
    const TJson vuoto = TJson::object();
    // The null pointer stands for no reply at all and gives the same generic text as an empty
    // object, with the path to identify the lookup. The other pointers lead to the locals above,
    // which outlive the loop.
    const std::pair<const TJson*, QString> casi[] = {
        {&msg, "Causale 25 non trovata nel contratto 7"},
        {&error, "Risposta non valida"},
        {&vuoto, "Causale non disponibile dal server (contratti/7/causali/25)."},
        {nullptr, "Causale non disponibile dal server (contratti/7/causali/25)."},
    };
    for (const auto& [risposta, atteso] : casi)
        EXPECT_EQ(testoErroreCausale(risposta, percorso), atteso);
}

TEST_F(ScritturaOreTest, EditableDaysComeFromTheDocumentsPeriod) {
    // Both ends of the period are included, the 3rd and the 30th. Values that are no day of the
    // month, 0, 32 and -1, must simply answer false.
    const std::pair<int, bool> casi[] = {{0, false},  {1, false},  {2, false},
                                         {3, true},   {15, true},  {30, true},
                                         {31, false}, {32, false}, {-1, false}};
    for (const auto& [giorno, modificabile] : casi) {
        EXPECT_EQ(scrittura.isGiornoModificabile(giorno), modificabile) << giorno;
        // Read once for a gesture, the same days.
        const TScritturaOre::TGesto gesto(scrittura);
        // The first call inside the gesture reads the period and the second finds it already read;
        // both must agree with the answer given outside.
        EXPECT_EQ(scrittura.isGiornoModificabile(giorno), modificabile) << giorno;
        EXPECT_EQ(scrittura.isGiornoModificabile(giorno), modificabile) << giorno;
    }
    // A document replaced during a gesture brings its own period.
    {
        const TScritturaOre::TGesto gesto(scrittura);
        // This call matters beyond its answer: it makes the gesture read the long period, so the
        // later checks can show that the reading is dropped when the document changes.
        EXPECT_TRUE(scrittura.isGiornoModificabile(20));
        TJson corto = documento();
        corto["al"] = "2024-03-10";
        documentoPresenze.sostituisci(corto);
        EXPECT_FALSE(scrittura.isGiornoModificabile(20));
        // The write applies the same rule as the query: the 20th was editable when the gesture
        // began and is refused under the new end on the 10th.
        EXPECT_EQ(scrittura.scrivi(TCellaOre::causale(Rossi, 20, 1), 4, R::PerDipendente),
                  E::Rifiutata);
        EXPECT_TRUE(scrittura.isGiornoModificabile(10));
    }
    documentoPresenze.sostituisci(documento());
    // A period that is not a pair of dates, or no document: no day.
    TJson senzaPeriodo = documento();
    // Text that does not parse as a date must close the whole month, not leave the period open at
    // its end.
    senzaPeriodo["al"] = "fine mese";
    documentoPresenze.sostituisci(senzaPeriodo);
    EXPECT_FALSE(scrittura.isGiornoModificabile(15));
    // With no document there is no employee 0 either, so the write below must be refused before it
    // looks for him.
    documentoPresenze.chiudi();
    EXPECT_FALSE(scrittura.isGiornoModificabile(15));
    EXPECT_EQ(scrittura.scrivi(TCellaOre::causale(Rossi, 15, 1), 4, R::PerDipendente),
              E::Rifiutata);
}

} // namespace

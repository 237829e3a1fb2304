// The review of a month: changes and anomalies found on each employee, their texts, and the
// review following loads, edits, undo, replacements and a new month.

#include "modelfixture.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/verifica/testoverifica.h"
#include "presenze/model/verifica/verificapresenze.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Tests run at two levels. The free functions that compare two employees, look for anomalies and
// format texts get small JSON trees built by the helpers here, each bent in one place. Then a
// TVerificaPresenze is attached to a live TDocumentoPresenze, and its maps of changes and
// anomalies, keyed by employee index, are read after each step. Edits go through handles on the
// document and reach the review only when the event loop turns or aggiorna() is called, while
// loads, replacements and closing rebuild it at once. The expected numbers depend on the exact
// hours the helpers book.
const QDate kMarzo(2024, 3, 1);
// kMarzo doubles as the month start given to anomalieDipendente, which needs it to set day numbers
// against the hiring and dismissal dates.
const TMesePresenze kMese{12, 3, kMarzo, QDate(2024, 3, 31)};

using TTipo = TTipoAnomalia;

// An employee of March with ordinary hours (causale 1) on days 4 and 5 and an absence
// (causale 20, type 2) of 4 hours on day 6.
TJson conOre(int codice = 101) {
    // Tests reach into this tree by position: cau[0] is causale 1 with gg[0] on day 4 and gg[1] on
    // day 5, cau[1] is causale 20. Reordering the pushes breaks them. Day 6 holds 4 ordinary hours
    // plus 4 of absence.
    TJson d = fixture::dipendente();
    d["codice"] = codice;
    d["comunicazioni"] = "";
    d["cau"].push_back(fixture::causale(1, 1, false, {{4, {8}}, {5, {8}}, {6, {4}}}));
    d["cau"].push_back(fixture::causale(20, 2, true, {{6, {4}}}));
    return d;
}

// An employee whose every day balances: 8 workable hours, 8 ordinary hours booked.
TJson inRegola(int giorni = 31) {
    // Causale 20 is there without hours so that a test can book an absence with scrivi(), which
    // writes only into causali already present.
    TJson d = fixture::dipendente(giorni);
    std::vector<fixture::Giorno> gg;
    for (int g = 1; g <= giorni; ++g)
        gg.push_back({g, {8}});
    d["cau"].push_back(fixture::causale(1, 1, false, gg));
    d["cau"].push_back(fixture::causale(20, 2, true));
    return d;
}

// Hours of causale `cod` of `dip` on `giorno`, written in place (0: the day object goes).
void scrivi(TJson& dip, int cod, int giorno, std::vector<double> ore) {
    // Drops the day's object and appends a new one at the end of gg, so the days are no longer in
    // ascending order afterwards. A code the employee does not have leaves the tree unchanged,
    // without an error.
    for (TJson& c : dip["cau"]) {
        if (c["cod"] != cod)
            continue;
        TJson& gg = c["gg"];
        for (auto it = gg.begin(); it != gg.end(); ++it) {
            if ((*it)["g"] == giorno) {
                // The erase invalidates the iterator, so the loop has to stop here; only the first
                // object of the day is removed.
                gg.erase(it);
                break;
            }
        }
        if (!ore.empty()) {
            // Each value becomes a split of its own under the same cod 10: {5, 3} gives two
            // entries that have to be summed to 8.
            TJson cdc = TJson::array();
            for (double h : ore)
                cdc.push_back({{"cod", 10}, {"h", h}});
            gg.push_back({{"g", giorno}, {"cdc", cdc}});
        }
    }
}

// Compares field by field, so that a failure names the part that differs. An hours entry reads
// day, code, type, before, after; code 0 with type 0 stands for the workable hours.
void expectModifiche(const TModificheDipendente& m, const TModificheDipendente& attese) {
    EXPECT_EQ(m.ore, attese.ore);
    EXPECT_EQ(m.causaliAggiunte, attese.causaliAggiunte);
    EXPECT_EQ(m.causaliRimosse, attese.causaliRimosse);
    EXPECT_EQ(m.comunicazioni, attese.comunicazioni);
}

// --- confrontaDipendente ------------------------------------------------------------

TEST(Verifica, EachKindOfChangeIsFoundWithItsValues) {
    using Modifica = std::function<void(TObjDipendente&)>;
    // Writes to the employee's causale of the given type through the same handle a real edit uses.
    // A failed ASSERT leaves only this lambda, not the test, so the comparison that follows still
    // runs and fails too.
    auto delTipo = [](TObjDipendente& o, int tipo, int giorno, double ore) {
        const TJson* c = o.getjCauByTipoCausale(tipo);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(o.causale(*c).setOreDelGiorno(giorno, ore));
    };
    auto ordinarie = [&](TObjDipendente& o, int giorno, double ore) { delTipo(o, 1, giorno, ore); };
    const std::tuple<const char*, Modifica, TModificheDipendente> casi[] = {
        {"ore digitate", [&](TObjDipendente& o) { ordinarie(o, 5, 6); }, {{{5, 1, 1, 8, 6}}}},
        {"ore lavorabili",
         [](TObjDipendente& o) { ASSERT_TRUE(o.setOreLavorabili(3, 4)); },
         {{{3, 0, 0, 8, 4}}}},
        {"comunicazioni",
         [](TObjDipendente& o) { o.setComunicazioni(QStringLiteral("visita")); },
         {{}, {}, {}, std::pair<QString, QString>(QString(), QStringLiteral("visita"))}},
        {"causale aggiunta con ore",
         [](TObjDipendente& o) {
             // The new causale is expected twice in the result: its code among the added ones, and
             // its hours as a change from 0 to 2.5. Removing causale 20 mirrors this, with day 6
             // going from 4 to 0.
             const TJson* c = o.aggiungiCausale(30, 3, false, false);
             ASSERT_NE(c, nullptr);
             ASSERT_TRUE(o.causale(*c).setOreDelGiorno(7, 2.5));
         },
         {{{7, 30, 3, 0, 2.5}}, {30}, {}, {}}},
        {"causale rimossa",
         [](TObjDipendente& o) { ASSERT_TRUE(o.rimuoviCausale(20)); },
         {{{6, 20, 2, 4, 0}}, {}, {20}, {}}},
        {"valore rimesso",
         [&](TObjDipendente& o) {
             // Changes are the difference between two states, not a log of edits: 8 to 6 and back
             // to 8 leaves nothing to report.
             ordinarie(o, 5, 6);
             ordinarie(o, 5, 8);
             ASSERT_TRUE(o.setOreLavorabili(3, 4));
             ASSERT_TRUE(o.setOreLavorabili(3, 8));
         },
         {}},
        {"causale aggiunta e tolta",
         [](TObjDipendente& o) {
             // Added and removed again, the causale is in neither tree, so it must show up in
             // neither list.
             ASSERT_NE(o.aggiungiCausale(30, 3, false, false), nullptr);
             ASSERT_TRUE(o.rimuoviCausale(30));
         },
         {}},
        {"centesimi",
         [](TObjDipendente& o) {
             // Written straight into the tree to get values finer than a hundredth. 8.004 and
             // 7.9999 both count as the original 8, so neither is a change.
             o.JSONDipendente()["cau"][0]["gg"][0]["cdc"][0]["h"] = 8.004;
             o.JSONDipendente()["hlv"][0]["h"] = 7.9999;
         },
         {}},
        {"per giorno e codice, lavorabili prima",
         [&](TObjDipendente& o) {
             // Edited out of order on purpose: the result must come sorted by day, then by code.
             // On day 6 that puts code 0 (workable, 8 to 10) before 1 (4 to 6) and 20 (4 to 2).
             delTipo(o, 2, 6, 2);
             ordinarie(o, 6, 6);
             ASSERT_TRUE(o.setOreLavorabili(6, 10));
             ordinarie(o, 2, 1.25);
         },
         {{{2, 1, 1, 0, 1.25}, {6, 0, 0, 8, 10}, {6, 1, 1, 4, 6}, {6, 20, 2, 4, 2}}}},
    };
    for (const auto& [nome, modifica, attese] : casi) {
        SCOPED_TRACE(nome);
        // The edits are made in place on the copy, so the tree from before has to be a separate
        // one.
        const TJson prima = conOre();
        TJson dopo = prima;
        TObjDipendente o(dopo);
        modifica(o);
        expectModifiche(confrontaDipendente(prima, dopo), attese);
    }
}

TEST(Verifica, SplitsAndDayObjectsOfADayAreSummed) {
    const TJson prima = conOre();
    // The rewritten day also moves to the end of gg, so an empty result shows that the order of
    // the day objects does not matter either.
    TJson dopo = prima;
    // 8 on one split becomes 5 + 3 on two, then a second object of the same day adds 1.
    scrivi(dopo, 1, 4, {5, 3});
    EXPECT_TRUE(confrontaDipendente(prima, dopo).isEmpty());
    // Day 4 now has two objects, 5 + 3 in one and 1 in the other, and has to read as a single
    // change from 8 to 9.
    dopo["cau"][0]["gg"].push_back({{"g", 4}, {"cdc", {{{"cod", 20}, {"h", 1}}}}});
    expectModifiche(confrontaDipendente(prima, dopo), {{{4, 1, 1, 8, 9}}});
}

TEST(Verifica, AnEmployeeThatWasNotThereIsAllNew) {
    // A null tree stands for the missing employee, so each value starts from 0. Causale 5 has no
    // hours: it is listed as added but yields no hours entry.
    TJson dopo = fixture::dipendente(2);
    dopo["comunicazioni"] = "nuovo";
    dopo["cau"].push_back(fixture::causale(1, 1, false, {{2, {8}}}));
    dopo["cau"].push_back(fixture::causale(5, 4, false));
    expectModifiche(confrontaDipendente(TJson(), dopo),
                    {{{1, 0, 0, 0, 8}, {2, 0, 0, 0, 8}, {2, 1, 1, 0, 8}},
                     {1, 5},
                     {},
                     std::pair<QString, QString>(QString(), QStringLiteral("nuovo"))});
}

TEST(Verifica, MalformedEmployeesReadAsAbsent) {
    // Each broken piece costs only its own value. The unreadable plan entry makes day 3 go from 8
    // to 0, the text "4" and the numeric cdc do the same to days 4 and 5 of causale 1, while day 6
    // stays as it was.
    TJson storto = conOre();
    storto["hlv"][2] = "x";
    storto["cau"][0]["gg"][0]["g"] = "4";
    storto["cau"][0]["gg"][1]["cdc"] = 8;
    // Day 40 lies outside the month and must be ignored rather than reported or used as an index.
    storto["cau"][0]["gg"].push_back({{"g", 40}, {"cdc", {{{"h", 8}}}}});
    // Without a numeric code the causale counts as gone: 20 is listed as removed and its 4 hours
    // on day 6 drop to 0.
    storto["cau"][1]["cod"] = "venti";
    // An array in place of the text reads as an empty one, which equals the original, so no change
    // of comunicazioni is expected.
    storto["comunicazioni"] = TJson::array();
    const TModificheDipendente m = confrontaDipendente(conOre(), storto);
    expectModifiche(
        m, {{{3, 0, 0, 8, 0}, {4, 1, 1, 8, 0}, {5, 1, 1, 8, 0}, {6, 20, 2, 4, 0}}, {}, {20}, {}});

    // Whatever its shape, a tree compared with itself has no changes; the point is also that none
    // of these shapes throws.
    for (const TJson& x : {TJson(), TJson("x"), TJson::array({1}),
                           TJson{{"hlv", 3}, {"cau", {{"cod", 1}}}, {"comunicazioni", 2}}})
        EXPECT_TRUE(confrontaDipendente(x, x).isEmpty()) << x.dump();
}

// --- anomalieDipendente -------------------------------------------------------------

TEST(Verifica, EachAnomalyIsFoundOnASmallEmployee) {
    // Each case starts from the balanced employee, so an expected anomaly can come only from what
    // its lambda changes.
    auto con = [](std::function<void(TJson&)> cambia) {
        TJson d = inRegola();
        cambia(d);
        return d;
    };
    // Days 1..9 before the hiring: no contract and no workable hours, as the server sends them.
    auto assuntoIl10 = [](TJson& d) {
        // The hours must go together with the plan: any left on days 1 to 9 would be reported as
        // worked before the hiring. Day 10 keeps its 8 hours and is not reported, so the hiring
        // day itself is in force.
        d["assunzione"] = "2024-03-10";
        for (int g = 1; g < 10; ++g) {
            d["hlv"][g - 1]["ccnl"] = 0;
            d["hlv"][g - 1]["h"] = 0;
            scrivi(d, 1, g, {});
        }
    };
    auto senzaOre = [](TJson& d) {
        for (int g = 1; g <= 31; ++g)
            scrivi(d, 1, g, {});
    };
    // An anomaly reads type, day, hours found, hours to compare with. The last is the ordinary
    // hours due for OreNonQuadrate and the workable hours of the day for the other daily types.
    const std::tuple<const char*, TJson, QDate, std::vector<TAnomalia>> casi[] = {
        {"in regola", inRegola(), kMarzo, {}},
        {"aprile: il 31 non conta",
         con([](TJson& d) { scrivi(d, 1, 31, {}); }),
         QDate(2024, 4, 1),
         {}},
        {"ore non quadrate",
         con([](TJson& d) { scrivi(d, 1, 5, {6}); }),
         kMarzo,
         {{TTipo::OreNonQuadrate, 5, 6, 8}}},
        {"assenza quadrata e non",
         con([](TJson& d) {
             // Absences lower the ordinary hours due. Day 5 has 4 of absence and 3 + 1 worked,
             // which makes 8 and balances; day 6 has 3 of absence, so 5 are due against the 8
             // booked.
             scrivi(d, 20, 5, {4});
             scrivi(d, 1, 5, {3, 1});
             scrivi(d, 20, 6, {3});
         }),
         kMarzo,
         {{TTipo::OreNonQuadrate, 6, 8, 5}}},
        {"prima dell'assunzione",
         con([&](TJson& d) {
             // Day 3 has no contract and 0 workable hours as well, yet only the hiring is
             // reported: it takes the place of both SenzaContratto and OreNonQuadrate.
             assuntoIl10(d);
             scrivi(d, 1, 3, {8});
         }),
         kMarzo,
         {{TTipo::PrimaDellAssunzione, 3, 8, 0}}},
        {"dopo il licenziamento (il contratto non conta)",
         con([](TJson& d) {
             // The date may carry a time. Day 20 keeps its hours without an anomaly, so the last
             // day is still in force, and the emptied days after it are not unbalanced although 8
             // hours are planned on them.
             d["licenziamento"] = "2024-03-20T00:00:00";
             for (int g = 21; g <= 31; ++g)
                 scrivi(d, 1, g, {});
             // The two splits are summed into one anomaly of 4 hours, not reported one by one.
             scrivi(d, 1, 25, {2, 2});
         }),
         kMarzo,
         {{TTipo::DopoIlLicenziamento, 25, 4, 8}}},
        {"senza contratto, mai ore non quadrate",
         con([](TJson& d) {
             // Replaces the whole employee. Days 1, 3 and 4 have no hours and give nothing, and
             // day 2, with 4 against 8 workable, is reported for the missing contract alone.
             d = fixture::dipendente(31, 5);
             std::vector<fixture::Giorno> gg{{2, {4}}};
             for (int g = 5; g <= 31; ++g)
                 gg.push_back({g, {8}});
             d["cau"].push_back(fixture::causale(1, 1, false, gg));
         }),
         kMarzo,
         {{TTipo::SenzaContratto, 2, 4, 8}}},
        {"assenze oltre le lavorabili",
         con([](TJson& d) {
             // The ordinary hours are removed so that the 6 + 4 of absence against 8 stand alone;
             // no OreNonQuadrate is expected beside them.
             scrivi(d, 1, 7, {});
             scrivi(d, 20, 7, {6, 4});
         }),
         kMarzo,
         {{TTipo::AssenzeOltreLavorabili, 7, 10, 8}}},
        {"piu' anomalie, per giorno",
         con([&](TJson& d) {
             assuntoIl10(d);
             // One day can hold two anomalies: 3 hours of absence on day 2 come before the hiring
             // and also exceed its 0 workable hours. Day 12 follows with 7 out of 8.
             scrivi(d, 20, 2, {3});
             scrivi(d, 1, 12, {7});
         }),
         kMarzo,
         {{TTipo::PrimaDellAssunzione, 2, 3, 0},
          {TTipo::AssenzeOltreLavorabili, 2, 3, 0},
          {TTipo::OreNonQuadrate, 12, 7, 8}}},
        {"nessuna ora",
         con([&](TJson& d) {
             // With the workable hours at 0 too, no single day is unbalanced, so this anomaly has
             // to come from looking at the month as a whole. It carries day 0.
             senzaOre(d);
             for (TJson& p : d["hlv"])
                 p["h"] = 0;
         }),
         kMarzo,
         {{TTipo::NessunaOra, 0, 0, 0}}},
        // Once for the month, not once per day due as well.
        {"nessuna ora, con i giorni dovuti", con(senzaOre), kMarzo, {{TTipo::NessunaOra, 0, 0, 0}}},
        {"nessuna ora ma mai in forza",
         con([&](TJson& d) {
             // Hired after the end of March, he is not in force on any day, and an empty month is
             // then what is expected of him.
             senzaOre(d);
             d["assunzione"] = "2024-04-02";
         }),
         kMarzo,
         {}},
        {"bloccato: busta emessa",
         con([&](TJson& d) {
             // The same data as the case before the hiring, which does give an anomaly: here it is
             // the stato that silences it. The next case does likewise with operazione.
             assuntoIl10(d);
             scrivi(d, 1, 3, {8});
             d["stato"] = 2;
         }),
         kMarzo,
         {}},
        {"bloccato: solo annotazioni",
         con([](TJson& d) {
             scrivi(d, 1, 5, {6});
             d["operazione"] = 1;
         }),
         kMarzo,
         {}},
    };
    for (const auto& [nome, dip, inizio, attese] : casi) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(anomalieDipendente(dip, inizio), attese);
    }
}

// The ordinary hours' check agrees with the grid's red on every day.
TEST(Verifica, OrdinaryHoursAgreeWithTheGrid) {
    TJson d = inRegola();
    // Sums that binary fractions cannot hold exactly: 0.1 + 2.2 + 5.7 must still count as 8, and
    // so must the 5.8 + 2.2 on day 3.
    scrivi(d, 1, 2, {0.1, 2.2, 5.7});
    d["hlv"][1]["h"] = 8;
    scrivi(d, 20, 3, {2.2});
    scrivi(d, 1, 3, {5.8});
    // Day 9 keeps its 8 ordinary hours while 0.1 of absence brings the due ones down to 7.9, so a
    // difference of a tenth must be caught.
    scrivi(d, 20, 9, {0.1});
    scrivi(d, 1, 10, {4.333});
    // A second causale of type 1 is added to the first: 4.333 + 3.667 balances day 10, while 8 + 1
    // makes day 11 exceed its 8.
    d["cau"].push_back(fixture::causale(2, 1, false, {{10, {3.667}}, {11, {1}}}));
    std::vector<int> rossi;
    TObjDipendente o(d);
    for (int g = 1; g <= 31; ++g) {
        if (o.getOreOrdinarieRicalcolate(g) != 0)
            rossi.push_back(g);
    }
    std::vector<int> trovati;
    for (const TAnomalia& a : anomalieDipendente(d, kMarzo)) {
        if (a.tipo == TTipo::OreNonQuadrate)
            trovati.push_back(a.giorno);
    }
    EXPECT_EQ(trovati, rossi);
    // Pins the actual days, since two empty lists would agree as well.
    EXPECT_EQ(rossi, std::vector<int>({9, 11}));
}

TEST(Verifica, MalformedEmployeesHaveNoAnomaliesFromWhatIsMissing) {
    // Unreadable dates count as no date, so no day falls before a hiring or after a dismissal, and
    // a causale that is not an object is skipped.
    TJson storto = inRegola();
    storto["assunzione"] = 5;
    storto["licenziamento"] = "mai";
    storto["cau"][0]["decOrd"] = "true";
    storto["cau"][1] = "x";
    storto["hlv"][3] = TJson::array();
    // Day 4 has no plan entry: no contract, so its hours are the one anomaly.
    EXPECT_EQ(anomalieDipendente(storto, kMarzo),
              std::vector<TAnomalia>({{TTipo::SenzaContratto, 4, 8, 0}}));
    // With no plan and no causali to read, not even the anomaly for a month without hours is
    // raised.
    for (const TJson& x : {TJson(), TJson("x"), TJson{{"stato", 0}, {"operazione", "0"}},
                           TJson{{"stato", 0}, {"operazione", "0"}, {"hlv", 1}, {"cau", 2}}})
        EXPECT_TRUE(anomalieDipendente(x, kMarzo).empty()) << x.dump();
    EXPECT_TRUE(anomalieDipendente(inRegola(), QDate()).empty());
}

// A note, an employee's name or a causale from the server that a spreadsheet would read as a
// formula is written as a text in the review's CSV; hours and days stay numbers.
TEST(Verifica, TheCsvKeepsFormulaLikeTextsAsTexts) {
    using S = TRigaVerifica::Sezione;
    // Covers the leading characters =, +, @, -, tab and carriage return. "-1,50" also starts with
    // a minus but is a number, so it goes out without the apostrophe.
    const std::vector<TRigaVerifica> righe = {
        {S::Modifica, 0, 0, 0, "=cmd|' /C calc'!A0", "comunicazioni", "+39 02 1234", "@SUM(A1)",
         "-nota"},
        {S::Modifica, 0, 5, 30, "Rossi Mario (1001)", "\t30 Straordinario", "0,00", "-1,50",
         "giorno 5"},
        {S::Riepilogo, -1, 0, 0, "Ore ordinarie", "", "12,00", "\r=1+1", "ore aggiunte"},
    };
    // Day 0 is written as an empty field. The text with a carriage return gets both the apostrophe
    // and the double quotes, because the character would otherwise break the row.
    EXPECT_EQ(csvVerifica(righe),
              "Sezione;Dipendente;Giorno;Voce;Prima;Dopo;Descrizione\r\n"
              "Modifica;'=cmd|' /C calc'!A0;;comunicazioni;'+39 02 1234;'@SUM(A1);'-nota\r\n"
              "Modifica;Rossi Mario (1001);5;'\t30 Straordinario;0,00;-1,50;giorno 5\r\n"
              "Riepilogo;Ore ordinarie;;;12,00;\"'\r=1+1\";ore aggiunte\r\n");
}

TEST(Verifica, AnomalyTexts) {
    // Hours are written with a decimal comma and two decimals. Only the first and fifth texts use
    // the second number; the others leave it out.
    const std::pair<TAnomalia, const char*> casi[] = {
        {{TTipo::OreNonQuadrate, 5, 6, 8}, "ore ordinarie 6,00 invece di 8,00"},
        {{TTipo::PrimaDellAssunzione, 2, 7.5, 0}, "ore prima dell'assunzione (7,50)"},
        {{TTipo::DopoIlLicenziamento, 30, 8, 8}, "ore dopo il licenziamento (8,00)"},
        {{TTipo::SenzaContratto, 1, 0.25, 8}, "ore in un giorno senza contratto (0,25)"},
        {{TTipo::AssenzeOltreLavorabili, 7, 10, 8}, "assenze 10,00 oltre le ore lavorabili 8,00"},
        {{TTipo::NessunaOra, 0, 0, 0}, "nessuna ora nel mese"},
    };
    for (const auto& [a, testo] : casi)
        EXPECT_EQ(descriviAnomalia(a), QString::fromUtf8(testo));
}

// --- TVerificaPresenze --------------------------------------------------------------

// An employee in force with no hours at all is one line of the review.
TEST(Verifica, AnEmployeeWithoutHoursIsOneLineOfTheReview) {
    // Through the document the anomaly has to become exactly one line, with the employee's name
    // and code in front, and the balanced employee must add none.
    TJson senzaOre = fixture::dipendente();
    senzaOre["codice"] = 102;
    senzaOre["cognome"] = "Bianchi";
    TDocumentoPresenze documento;
    documento.carica(fixture::documento({inRegola(), senzaOre}), kMese);
    const TVerificaPresenze verifica(documento);
    QStringList anomalie;
    for (const TRigaVerifica& r : righeVerifica(verifica, documento, {}))
        if (r.sezione == TRigaVerifica::Sezione::Anomalia)
            anomalie << r.chi + QStringLiteral(": ") + r.testo;
    EXPECT_EQ(anomalie, QStringList({"Bianchi Anna (102): nessuna ora nel mese"}));
}

// Employee 0 balances, 1 has hours, 2 has an unbalanced day 5 and is the one anomaly.
TJson treDipendenti() {
    // Employee 1 is in the anomaly map too: apart from days 4, 5 and 6 he has no hours against the
    // workable ones. That is why the tests below expect the keys 1 and 2 after a load.
    TJson storto = inRegola();
    storto["codice"] = 103;
    scrivi(storto, 1, 5, {6});
    return fixture::documento({inRegola(), conOre(102), storto});
}

// Works for both maps of the review, whatever their values. The keys come in the map's ascending
// order, so the expected lists must be sorted.
std::vector<int> chiavi(const auto& mappa) {
    std::vector<int> k;
    for (const auto& [i, v] : mappa)
        k.push_back(i);
    return k;
}

// The order of the members matters: the review is built on the document and the spies on the
// review, and they are destroyed in reverse. Since the spies exist before SetUp() loads the month,
// that load is already counted and rifatta starts each test at 1.
struct VerificaSuDocumento : ::testing::Test {
    TDocumentoPresenze documento;
    TVerificaPresenze verifica{documento};
    QSignalSpy verificati{&verifica, &TVerificaPresenze::dipendentiVerificati};
    QSignalSpy rifatta{&verifica, &TVerificaPresenze::verificaRifatta};

    void SetUp() override { documento.carica(treDipendenti(), kMese); }

    // The handle is returned by value but edits the document's own tree, so
    // dip(0).setComunicazioni(...) changes the month under review.
    TObjDipendente dip(int i) { return *documento.dipendente(i); }
    // Hours of employee `i`'s first causale of type `tipo`; false when it has none or
    // nothing was written.
    bool ore(int i, int giorno, double h, int tipo = 1) {
        const TObjDipendente o = dip(i);
        const TJson* c = o.getjCauByTipoCausale(tipo);
        return c != nullptr && o.causale(*c).setOreDelGiorno(giorno, h);
    }
};

// A month of many employees, read from its bytes and scanned on every core (PRESENZE_FILI
// picks how many), has the anomalies each employee's tree has alone, under his own index;
// after an edit and a replacement, the review made anew finds the edited employee's too.
TEST(VerificaMeseLungo, EachEmployeeHasTheAnomaliesOfHisTree) {
    // The three sample employees repeat in turn with distinct codes, so a result stored under a
    // neighbour's index would show up as a mismatch.
    std::vector<TJson> dips;
    for (int i = 0; i < 500; ++i) {
        const TJson tre = treDipendenti();
        dips.push_back(tre["dipendenti"][std::size_t(i % 3)]);
        dips.back()["codice"] = 1000 + i;
    }
    const TJson doc = fixture::documento(dips);
    TDocumentoPresenze documento;
    documento.carica(TMeseRicevuto::leggi(QByteArray::fromStdString(doc.dump())), kMese);
    TVerificaPresenze verifica{documento};
    // Computes the expected map one employee at a time from the document's current state; calling
    // it again after the edit gives the new expectation. Employees without anomalies get no entry,
    // as in the review.
    const auto attese = [&] {
        std::map<int, std::vector<TAnomalia>> m;
        for (int i = 0; i < documento.numeroDipendenti(); ++i) {
            std::vector<TAnomalia> a = anomalieDipendente(*documento.jsonDipendente(i), kMarzo);
            if (!a.empty())
                m.emplace(i, std::move(a));
        }
        return m;
    };
    EXPECT_EQ(verifica.anomalie(), attese());
    // Of the indexes 0 to 499, 167 leave remainder 1 and 166 leave remainder 2.
    EXPECT_EQ(verifica.anomalie().size(), 333u); // the second and third of every three
    // 300 is a multiple of 3, so this is a balanced employee: the edit of day 5 from 8 to 3 makes
    // him both a change and a new anomaly.
    TObjDipendente o = *documento.dipendente(300);
    const TJson* c = o.getjCauByTipoCausale(1);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(o.causale(*c).setOreDelGiorno(5, 3));
    // A replacement makes the review anew: the employees as loaded told from the edited one.
    documento.sostituisci(documento.documento());
    EXPECT_EQ(verifica.anomalie(), attese());
    EXPECT_EQ(verifica.modifiche().size(), 1u);
}

TEST_F(VerificaSuDocumento, ALoadHasNoChangesAndItsAnomalies) {
    // The load is announced as one full rebuild. It is also the baseline for changes, so there are
    // none yet, while anomalies depend on the data alone and are found at once.
    EXPECT_EQ(rifatta.count(), 1);
    EXPECT_TRUE(verifica.modifiche().empty());
    EXPECT_EQ(chiavi(verifica.anomalie()), std::vector<int>({1, 2}));
    EXPECT_EQ(verifica.anomalie().at(2),
              std::vector<TAnomalia>({{TTipo::OreNonQuadrate, 5, 6, 8}}));
    EXPECT_TRUE(verifica.riepilogo().empty());
}

TEST_F(VerificaSuDocumento, ManyEditsOfATurnAreOneRecomputation) {
    // All the edits below touch employee 0 before control returns to the event loop, so they must
    // be gathered into a single pass.
    for (int g = 1; g <= 31; ++g)
        ASSERT_TRUE(ore(0, g, 7));
    dip(0).setComunicazioni(QStringLiteral("nota"));
    dip(0).segnaModificato();
    EXPECT_TRUE(verifica.modifiche().empty()); // not before the event loop turns

    QCoreApplication::processEvents();
    ASSERT_EQ(verificati.count(), 1);
    // The signal carries the indexes checked, and an employee edited many times appears in it
    // once.
    EXPECT_EQ(verificati.at(0).at(0).value<std::vector<int>>(), std::vector<int>({0}));
    EXPECT_EQ(chiavi(verifica.modifiche()), std::vector<int>({0}));
    const TModificheDipendente& m = verifica.modifiche().at(0);
    EXPECT_EQ(m.ore.size(), 31u);
    EXPECT_EQ(m.ore.front(), (TModificaOre{1, 1, 1, 8, 7}));
    EXPECT_TRUE(m.comunicazioni);
    EXPECT_EQ(verifica.anomalie().at(0).size(), 31u);

    // Nothing is pending any more, so neither the direct call nor another turn may emit again.
    // rifatta stays at 1 because edits go through the partial update.
    verifica.aggiorna();
    QCoreApplication::processEvents();
    EXPECT_EQ(verificati.count(), 1);
    EXPECT_EQ(rifatta.count(), 1);
}

TEST_F(VerificaSuDocumento, AValuePutBackLeavesNoChangeNorAnomaly) {
    ASSERT_TRUE(ore(2, 5, 8)); // the anomaly mended: a change
    ASSERT_TRUE(dip(1).setOreLavorabili(9, 6));
    // aggiorna() works off the pending edits at once, without waiting for the event loop. Employee
    // 2 was edited first, yet the signal lists the indexes in ascending order.
    verifica.aggiorna();
    EXPECT_EQ(chiavi(verifica.modifiche()), std::vector<int>({1, 2}));
    EXPECT_EQ(chiavi(verifica.anomalie()), std::vector<int>({1}));
    EXPECT_EQ(verificati.at(0).at(0).value<std::vector<int>>(), std::vector<int>({1, 2}));

    // Back to the loaded 6 hours, employee 2 stops being a change and becomes an anomaly again:
    // the two maps answer to different questions, one against the load and one against the rules.
    ASSERT_TRUE(ore(2, 5, 6));
    ASSERT_TRUE(dip(1).setOreLavorabili(9, 8));
    verifica.aggiorna();
    EXPECT_TRUE(verifica.modifiche().empty());
    EXPECT_EQ(chiavi(verifica.anomalie()), std::vector<int>({1, 2}));
    EXPECT_EQ(verificati.count(), 2);
}

TEST_F(VerificaSuDocumento, AnUndoInPlaceIsFollowed) {
    const TStatoPresenze caricato = documento.scattaStato();
    ASSERT_TRUE(ore(1, 4, 2));
    const TStatoPresenze modificato = documento.scattaStato();
    verifica.aggiorna();
    EXPECT_EQ(chiavi(verifica.modifiche()), std::vector<int>({1}));

    // The snapshot has the same number of employees, so it is restored in place and followed like
    // an edit: the second restore brings the change back, and no full rebuild is signalled.
    documento.ripristinaStato(caricato);
    verifica.aggiorna();
    EXPECT_TRUE(verifica.modifiche().empty());
    documento.ripristinaStato(modificato);
    verifica.aggiorna();
    EXPECT_EQ(verifica.modifiche().at(1).ore, std::vector<TModificaOre>({{4, 1, 1, 8, 2}}));
    EXPECT_EQ(rifatta.count(), 1);
}

TEST_F(VerificaSuDocumento, AReplacementIsComparedWithTheLoadedMonth) {
    TJson altro = documento.documento();
    // Three differences from the load: employee 0 loses his balance on day 3, employee 2 is mended
    // on day 5, and a balanced employee 3 is added, who has nothing to be compared with and so
    // counts as all new.
    scrivi(altro["dipendenti"][0], 1, 3, {5});
    scrivi(altro["dipendenti"][2], 1, 5, {8});
    TJson nuovo = inRegola();
    nuovo["codice"] = 104;
    altro["dipendenti"].push_back(nuovo);
    // Unlike an edit, a replacement is reviewed at once, with no call to aggiorna(), but the
    // baseline remains the month as loaded.
    documento.sostituisci(altro);

    EXPECT_EQ(rifatta.count(), 2);
    EXPECT_EQ(chiavi(verifica.modifiche()), std::vector<int>({0, 2, 3}));
    EXPECT_EQ(verifica.modifiche().at(0).ore, std::vector<TModificaOre>({{3, 1, 1, 8, 5}}));
    EXPECT_EQ(verifica.modifiche().at(2).ore, std::vector<TModificaOre>({{5, 1, 1, 6, 8}}));
    EXPECT_EQ(verifica.modifiche().at(3).causaliAggiunte, std::vector<int>({1, 20}));
    EXPECT_EQ(chiavi(verifica.anomalie()), std::vector<int>({0, 1}));

    // A later edit is still compared with the month as loaded.
    ASSERT_TRUE(ore(0, 3, 8));
    verifica.aggiorna();
    EXPECT_EQ(chiavi(verifica.modifiche()), std::vector<int>({2, 3}));

    // Back to a document with fewer employees: the one beyond is gone from both maps.
    documento.sostituisci(treDipendenti());
    EXPECT_TRUE(verifica.modifiche().empty());
    EXPECT_EQ(chiavi(verifica.anomalie()), std::vector<int>({1, 2}));

    // A restore that replaces the whole document (it had another number of employees).
    ASSERT_TRUE(ore(1, 4, 2));
    // Taken with three employees and restored over four, so it cannot be applied in place. The
    // rebuilds add up to five: the load, three replacements and this restore.
    const TStatoPresenze modificato = documento.scattaStato();
    documento.sostituisci(altro);
    documento.ripristinaStato(modificato);
    EXPECT_EQ(rifatta.count(), 5);
    EXPECT_EQ(chiavi(verifica.modifiche()), std::vector<int>({1}));
    EXPECT_EQ(verifica.modifiche().at(1).ore, std::vector<TModificaOre>({{4, 1, 1, 8, 2}}));
}

TEST_F(VerificaSuDocumento, ANewMonthOrACloseStartsAgain) {
    ASSERT_TRUE(ore(1, 4, 2));
    verifica.aggiorna();
    ASSERT_FALSE(verifica.modifiche().empty());

    // Loading the edited month makes it the new baseline: the 2 hours on day 4 are now the
    // starting value, not a change.
    TJson dopoModifica = documento.documento();
    documento.carica(dopoModifica, kMese);
    EXPECT_TRUE(verifica.modifiche().empty());
    EXPECT_EQ(rifatta.count(), 2);

    // Left pending on purpose: the document is closed before the review gets to this edit, and
    // verificati must stay at the 1 of the first aggiorna().
    ASSERT_TRUE(ore(1, 4, 3));
    documento.chiudi();
    EXPECT_TRUE(documento.statoCaricato().isEmpty());
    EXPECT_TRUE(verifica.modifiche().empty());
    EXPECT_TRUE(verifica.anomalie().empty());
    EXPECT_EQ(rifatta.count(), 3);
    QCoreApplication::processEvents(); // the edit's pending turn finds nothing to do
    EXPECT_EQ(verificati.count(), 1);
    EXPECT_TRUE(verifica.modifiche().empty());
}

TEST_F(VerificaSuDocumento, SummaryPerCausaleType) {
    // Hours added and removed are totalled apart, never netted: type 1 gets 8 + 1.5 = 9.5 added
    // and 2 removed, over two employees.
    ASSERT_TRUE(ore(1, 5, 6));                  // type 1: 2 removed
    ASSERT_TRUE(ore(1, 10, 8));                 // type 1: 8 added
    ASSERT_TRUE(ore(0, 1, 9.5));                // type 1: 1.5 added
    ASSERT_TRUE(ore(0, 3, 3, 2));               // type 2: 3 added
    ASSERT_TRUE(dip(1).rimuoviCausale(20));     // type 2: 4 removed
    ASSERT_TRUE(dip(1).setOreLavorabili(2, 4)); // workable hours: left out
    {
        // Employee 2 has no causale of type 5 for ore() to find, so it is added here first.
        TObjDipendente o = *documento.dipendente(2);
        const TJson* c = o.aggiungiCausale(40, 5, false, false);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(o.causale(*c).setOreDelGiorno(3, 1.25)); // type 5: 1.25 added
    }
    verifica.aggiorna();
    const std::vector<TRiepilogoTipo> r = verifica.riepilogo();
    // Must stop the test on a mismatch, since the loop indexes attesi by the size of r. The
    // workable hours, of type 0, would show up as a fourth row.
    ASSERT_EQ(r.size(), 3u);
    const std::tuple<int, double, double> attesi[] = {{1, 9.5, 2}, {2, 3, 4}, {5, 1.25, 0}};
    for (std::size_t k = 0; k < r.size(); ++k) {
        EXPECT_EQ(r[k].tipo, std::get<0>(attesi[k]));
        EXPECT_DOUBLE_EQ(r[k].aggiunte, std::get<1>(attesi[k]));
        EXPECT_DOUBLE_EQ(r[k].tolte, std::get<2>(attesi[k]));
    }
}

TEST(Verifica, AnOwnerGoneBeforeTheTurnLeavesNothingToDo) {
    // Held by pointer so that the document can be destroyed while the review that refers to it is
    // still alive.
    auto documento = std::make_unique<TDocumentoPresenze>();
    documento->carica(treDipendenti(), kMese);
    TVerificaPresenze verifica(*documento);
    QSignalSpy verificati(&verifica, &TVerificaPresenze::dipendentiVerificati);
    ASSERT_TRUE(documento->dipendente(0)->setOreLavorabili(1, 2));
    // The edit above has left a turn pending; when it runs, the review must notice that the
    // document is gone and emit nothing.
    documento.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(verificati.count(), 0);
}

TEST(Verifica, FollowsADocumentLoadedBeforeIt) {
    TDocumentoPresenze documento;
    documento.carica(treDipendenti(), kMese);
    // No load signal will arrive after this point, so the constructor itself has to review what
    // the document already holds.
    TVerificaPresenze verifica(documento);
    EXPECT_EQ(chiavi(verifica.anomalie()), std::vector<int>({1, 2}));
    EXPECT_TRUE(verifica.modifiche().empty());
}

} // namespace

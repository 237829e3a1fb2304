// Causali added to and removed from an employee in the attendance window on the demo server, with
// the record search, their types, undo and locked employees.

#include "azioni.h"
#include "dialogoricerca.h"
#include "grigliadipendentetest.h"
#include "presenze/griglie/GestiGriglia.h"
#include "JSON/memtable.h"

#include <QAbstractItemModelTester>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The per-employee panel of company 12, March 2024, in employee selection mode: the buttons
// that add and remove causali are enabled. Rossi has Ore ordinarie (1), Ferie (20: 8 hours
// on the 4th) and Straordinario (30: 2 hours on the 8th), on contract 101.
class CausaliTest : public GrigliaDipendenteTest {
protected:
    void SetUp() override {
        GrigliaDipendenteTest::SetUp();
        carica(12, "0");
        scegli(Rossi);
    }
    // The pointer over the per-employee grid of the active window enables the panel of
    // its buttons.
    QToolButton& pulsante(const char* nome) const {
        window->activateWindow();
        QCoreApplication::processEvents();
        window->gestiGrigliaDipendente().mouseMove();
        return *window->findChild<QToolButton*>(nome);
    }
    QToolButton& piu() const { return pulsante("btInsCau"); }
    QToolButton& meno() const { return pulsante("btDelCau"); }
    // The codes of Rossi's causali, in order.
    std::vector<int> codici(int riga = Rossi) const {
        std::vector<int> out;
        for (const TJson& c : dip(riga)["cau"])
            out.push_back(c["cod"].get<int>());
        return out;
    }
    // "+" clicked, the dialog answered with the initials typed and Enter.
    void aggiungi(const QString& iniziali) {
        QToolButton& b = piu();
        const TRispostaRicerca risposta([&](TFormDBFindRecord& f) { scegliCon(f, iniziali); });
        b.click();
        ASSERT_TRUE(risposta.visto());
    }
    // "-" clicked on a row of the per-employee grid.
    void togli(int rigaDip) {
        grDip().setCurrentIndex(d().index(rigaDip, col(1)));
        meno().click();
    }
    // Awaited until `almeno`: the server logs a request after answering it.
    int richiesteLista(int contratto, int almeno = 0) const {
        return env.server.requests(
            {"GET ", QStringLiteral("/contratti/%1/causali ").arg(contratto)}, almeno);
    }
};

TEST_F(CausaliTest, ACausaleChosenInTheSearchIsAddedToTheEmployee) {
    QAbstractItemModelTester tester(&d(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int stati = statiUndo();
    ASSERT_TRUE(piu().isEnabled());
    aggiungi("don");
    ASSERT_EQ(codici(), (std::vector<int>{1, 20, 30, 43}));
    // Members in the order the document lists them; an absence of type 4.
    EXPECT_EQ(dip(Rossi)["cau"].back().dump(),
              R"({"cod":43,"iTp":4,"incOrd":false,"decOrd":true,"gg":[]})");
    ASSERT_EQ(d().rowCount(), 6);
    EXPECT_EQ(d().testoCella(5, 2), "43");
    EXPECT_EQ(d().testoCella(5, 3), "Donazione sangue");
    EXPECT_EQ(grDip().currentIndex().row(), 5);
    // Not an edit: nothing to save yet, but one step to undo.
    EXPECT_FALSE(window->isDatiModificati());
    EXPECT_EQ(dip(Rossi)["stato"], 0);
    EXPECT_EQ(statiUndo(), stati + 1);

    // Hours booked on it are an edit like any other.
    digita(5, 5, "3");
    EXPECT_EQ(split(Rossi, 43, 5), std::vector<double>{3});
    EXPECT_TRUE(window->isDatiModificati());

    // The contract's list is asked once.
    aggiungi("permesso s");
    EXPECT_EQ(codici(), (std::vector<int>{1, 20, 30, 43, 42}));
    EXPECT_EQ(richiesteLista(101, 1), 1);

    // Saved and loaded again, the employee keeps them.
    EXPECT_TRUE(premi(*window, "btSalva"));
    ASSERT_FALSE(window->isDatiModificati());
    carica(12, "0");
    scegli(Rossi);
    EXPECT_EQ(codici(), (std::vector<int>{1, 20, 30, 43, 42}));
    EXPECT_EQ(split(Rossi, 43, 5), std::vector<double>{3});
    EXPECT_EQ(d().testoCella(5, 3), "Donazione sangue");
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
}

TEST_F(CausaliTest, CancellingOrChoosingACausaleItHasChangesNothing) {
    const int stati = statiUndo();
    const TJson prima = dip(Rossi);
    {
        const TRispostaRicerca risposta(
            [](TFormDBFindRecord& f) { QTest::keyClick(&f.DBGrid(), Qt::Key_Escape); });
        piu().click();
        ASSERT_TRUE(risposta.visto());
    }
    EXPECT_TRUE(ui.shown.isEmpty());
    aggiungi("ferie");
    EXPECT_EQ(ui.texts(), QStringList{"Il dipendente ha già la causale 20 Ferie."});
    EXPECT_EQ(dip(Rossi), prima);
    EXPECT_EQ(d().rowCount(), 5);
    EXPECT_EQ(statiUndo(), stati);
}

TEST_F(CausaliTest, TheTypeIsTheFirstFlagInTheOrderOfTheTypes) {
    TMemTable tipi;
    tipi.AddField("codice", TFieldType::Integer);
    tipi.AddField("descrizione", TFieldType::String);
    tipi.AddField("nomecampo", TFieldType::String);
    TMemTable causale;
    for (const char* campo : {"ID", "CODICE", "ORDINARIE", "ASSENZE", "STRAORDINARI"})
        causale.AddField(campo, TFieldType::String);
    EXPECT_EQ(TFormPresenze::tipoCausaleDelRecord(tipi, causale), 0); // neither loaded
    tipi.Open();
    // The server's order; a type whose field the list does not have is passed over.
    const std::pair<int, const char*> elenco[] = {
        {3, "STRAORDINARI"}, {5, "BANCAORE"}, {2, "assenze"}, {1, "ORDINARIE"}};
    for (const auto& [codice, campo] : elenco) {
        tipi.Append();
        tipi.FieldByName("codice").SetAsInteger(codice);
        tipi.FieldByName("nomecampo").SetAsString(campo);
        tipi.Post();
    }
    causale.Open();
    EXPECT_EQ(TFormPresenze::tipoCausaleDelRecord(tipi, causale), 0); // no record
    struct Caso {
        const char* ordinarie;
        const char* assenze;
        const char* straordinari;
        int tipo;
    };
    const Caso casi[] = {{"N", "Y", "N", 2}, {"Y", "Y", "N", 2}, {"Y", "Y", "Y", 3},
                         {"Y", "N", "N", 1}, {"N", "N", "N", 0}, {"y", "", "N", 0}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tipo);
        causale.EmptyTable();
        causale.Append();
        causale.FieldByName("ORDINARIE").SetAsString(c.ordinarie);
        causale.FieldByName("ASSENZE").SetAsString(c.assenze);
        causale.FieldByName("STRAORDINARI").SetAsString(c.straordinari);
        causale.Post();
        EXPECT_EQ(TFormPresenze::tipoCausaleDelRecord(tipi, causale), c.tipo);
    }
}

TEST_F(CausaliTest, ACausaleOfNoTypeIsInNoTypesGrid) {
    std::optional<TObjDipendente> o = m().getODip(Rossi);
    const TJson* cau = o->aggiungiCausale(90, 0, false, false);
    ASSERT_NE(cau, nullptr);
    ASSERT_TRUE(o->causale(*cau).setOreDelGiorno(5, 6));
    auto* filtro = window->findChild<QComboBox*>("TipoCausale");
    for (int i = 0; i < filtro->count(); ++i) {
        SCOPED_TRACE(i);
        filtro->setCurrentIndex(i);
        EXPECT_NE(m().codiceCausaleVisibile(Rossi), 90);
        EXPECT_NE(m().testoCella(Rossi, M::colonnaGiorno(5)), "6,00");
    }
}

TEST_F(CausaliTest, RemovingAsksWhenTheCausaleHoldsHours) {
    QAbstractItemModelTester tester(&d(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int stati = statiUndo();
    // Ferie holds 8 hours: the user is asked, and says no.
    ui.queueAnswer(TUserInterface::No);
    togli(Ferie);
    ASSERT_EQ(ui.texts(), QStringList{"Elimino la causale 20 Ferie con 8,00 ore?"});
    EXPECT_EQ(codici(), (std::vector<int>{1, 20, 30}));
    EXPECT_EQ(statiUndo(), stati);

    // Yes: the causale and its hours go, which is an edit.
    ui.queueAnswer(TUserInterface::Yes);
    togli(Ferie);
    EXPECT_EQ(codici(), (std::vector<int>{1, 30}));
    ASSERT_EQ(d().rowCount(), 4);
    EXPECT_EQ(d().testoCella(Ferie, 3), "Straordinario 15%");
    EXPECT_EQ(d().testoCella(Ferie, col(8)), "2,00");
    // The cursor stays on the row that took its place.
    EXPECT_EQ(grDip().currentIndex().row(), Ferie);
    EXPECT_EQ(dip(Rossi)["stato"], 1);
    EXPECT_TRUE(window->isDatiModificati());
    EXPECT_EQ(window->Stato(), sfModifica);
    EXPECT_EQ(statiUndo(), stati + 1);

    // A causale without hours goes without a question; only causale rows can go.
    ui.shown.clear();
    aggiungi("mal");
    togli(5 - 1);
    EXPECT_EQ(codici(), (std::vector<int>{1, 30}));
    togli(Ore);
    togli(0);
    EXPECT_EQ(codici(), (std::vector<int>{1, 30}));
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
}

TEST_F(CausaliTest, RemovingTheLastCausaleLeavesTheHeaderAndTheWorkableHours) {
    for (int i = 0; i < 3; ++i) {
        ui.queueAnswer(TUserInterface::Yes);
        togli(Ordinarie);
    }
    EXPECT_TRUE(codici().empty());
    EXPECT_EQ(d().rowCount(), 2);
    EXPECT_EQ(testo(Ore, 4), "8,00");
    // The per-causale grid shows nothing for Rossi, and paints.
    EXPECT_EQ(m().causaleVisibile(Rossi), nullptr);
    EXPECT_EQ(m().testoCella(Rossi, M::colonnaGiorno(1)), "");
    EXPECT_EQ(m().testoCella(Rossi, 1), "");
    window->griglia().grab();
    grDip().grab();
    meno().click();
    EXPECT_EQ(d().rowCount(), 2);
}

TEST_F(CausaliTest, RemovingTheVisibleCausaleShowsAnotherOfItsType) {
    // An absence shown above; one edit enables the buttons again.
    auto* filtro = window->findChild<QComboBox*>("TipoCausale");
    filtro->setCurrentIndex(filtro->findData("2"));
    ASSERT_FALSE(piu().isEnabled());
    window->grigliaModel().setData(m().index(Rossi, M::colonnaGiorno(7)), "1");
    ASSERT_TRUE(piu().isEnabled());
    aggiungi("Malattia");
    ASSERT_EQ(codici(), (std::vector<int>{1, 20, 30, 21}));
    ASSERT_EQ(m().codiceCausaleVisibile(Rossi), 20);
    EXPECT_EQ(m().testoCella(Rossi, M::colonnaGiorno(4)), "8,00");
    const QString totale = m().testoCella(0, M::colonnaGiorno(4));

    ui.queueAnswer(TUserInterface::Yes);
    togli(Ferie);
    EXPECT_EQ(m().codiceCausaleVisibile(Rossi), 21);
    EXPECT_EQ(m().testoCella(Rossi, M::colonnaGiorno(4)), "");
    EXPECT_EQ(m().testoCella(Rossi, 1), "");
    EXPECT_NE(m().testoCella(0, M::colonnaGiorno(4)), totale);

    // The last of the type: none is shown.
    togli(5 - 1);
    EXPECT_EQ(codici(), (std::vector<int>{1, 30}));
    EXPECT_EQ(m().causaleVisibile(Rossi), nullptr);
    EXPECT_EQ(m().codiceCausaleVisibile(Rossi), 0);
    window->griglia().grab();
}

// Undo and redo of a removal leave the row on the causale that a grid built afresh shows:
// the first of the type, where later hours then go.
TEST_F(CausaliTest, UndoOfARemovalShowsTheFirstCausaleOfTheTypeAgain) {
    auto* filtro = window->findChild<QComboBox*>("TipoCausale");
    filtro->setCurrentIndex(filtro->findData("2"));
    window->grigliaModel().setData(m().index(Rossi, M::colonnaGiorno(7)), "1");
    aggiungi("Malattia");
    ASSERT_EQ(m().codiceCausaleVisibile(Rossi), 20);
    togli(Ferie); // asked, and confirmed
    ASSERT_EQ(m().codiceCausaleVisibile(Rossi), 21);

    EXPECT_TRUE(premi(*window, "acUndo"));
    ASSERT_EQ(codici(), (std::vector<int>{1, 20, 30, 21}));
    EXPECT_EQ(m().codiceCausaleVisibile(Rossi), 20);
    EXPECT_EQ(m().testoCella(Rossi, M::colonnaGiorno(4)), "8,00");
    window->grigliaModel().setData(m().index(Rossi, M::colonnaGiorno(5)), "2");
    EXPECT_EQ(split(Rossi, 20, 5), std::vector<double>{2});
    EXPECT_TRUE(split(Rossi, 21, 5).empty());

    EXPECT_TRUE(premi(*window, "acUndo"));
    EXPECT_TRUE(premi(*window, "acRedo"));
    EXPECT_EQ(m().codiceCausaleVisibile(Rossi), 20);
}

TEST_F(CausaliTest, UndoTakesBackAnAdditionAndARemoval) {
    aggiungi("don");
    EXPECT_TRUE(premi(*window, "acUndo"));
    scegli(Rossi);
    EXPECT_EQ(codici(), (std::vector<int>{1, 20, 30}));
    EXPECT_EQ(d().rowCount(), 5);
    EXPECT_TRUE(premi(*window, "acRedo"));
    scegli(Rossi);
    EXPECT_EQ(codici(), (std::vector<int>{1, 20, 30, 43}));

    ui.queueAnswer(TUserInterface::Yes);
    togli(Ferie);
    EXPECT_TRUE(premi(*window, "acUndo"));
    scegli(Rossi);
    EXPECT_EQ(codici(), (std::vector<int>{1, 20, 30, 43}));
    EXPECT_EQ(testo(Ferie, 4), "8,00");
}

TEST_F(CausaliTest, HoursOfALockedEmployeeAreNotRemoved) {
    EXPECT_TRUE(premi(*window, "btAnnullaModifiche"));
    carica(20, "0");
    scegli(2); // Greco: "stato" 2, 8 hours on causale 35
    const TJson prima = dip(2);
    const int riga35 = [&] {
        for (int r = Ordinarie; r < d().rowCount(); ++r)
            if (d().testoCella(r, 2) == "35")
                return r;
        return -1;
    }();
    ASSERT_GT(riga35, 0);
    togli(riga35);
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.texts()[0].startsWith("La causale 35 "));
    EXPECT_TRUE(ui.texts()[0].endsWith("ha ore in giorni che non si possono modificare: non è "
                                       "stata eliminata."));
    EXPECT_EQ(dip(2), prima);
    EXPECT_FALSE(window->isDatiModificati());

    // A causale without hours may be added and taken away whatever the employee's state.
    aggiungi("ferie");
    EXPECT_EQ(dip(2)["cau"].back()["cod"], 20);
    togli(d().rowCount() - 1);
    EXPECT_EQ(dip(2), prima);
}

TEST_F(CausaliTest, TheListIsThatOfTheContractOnTheFirstDayInForce) {
    // From the 15th Rossi is on contract 202.
    TJson doc = window->documento().documento();
    TJson& hlv = doc["dipendenti"][0]["hlv"];
    for (std::size_t i = 0; i < hlv.size(); ++i)
        hlv[i]["ccnl"] = i + 1 < 15 ? 0 : 202;
    window->documento().sostituisci(doc);
    scegli(Rossi);
    aggiungi("rip");
    EXPECT_EQ(codici(), (std::vector<int>{1, 20, 30, 46}));
    EXPECT_EQ(richiesteLista(202, 1), 1);
    EXPECT_EQ(richiesteLista(101), 0);
}

TEST_F(CausaliTest, AListThatDoesNotComeIsToldAndAddsNothing) {
    TJson doc = window->documento().documento();
    for (TJson& g : doc["dipendenti"][0]["hlv"])
        g["ccnl"] = 999;
    window->documento().sostituisci(doc);
    scegli(Rossi);
    const TRispostaRicerca risposta([](TFormDBFindRecord& f) { f.accept(); });
    piu().click();
    EXPECT_FALSE(risposta.visto());
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.texts()[0].contains("Elenco delle causali non ricevuto dal server."))
        << ui.texts()[0].toStdString();
    EXPECT_TRUE(ui.texts()[0].contains("Contratto 999 non trovato"));
    EXPECT_EQ(codici(), (std::vector<int>{1, 20, 30}));
}

} // namespace

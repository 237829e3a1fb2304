// Hours written from the per-causale grid on the demo server by every gesture, with the contract's
// causali looked up, refusals, and the hours saved and loaded again.

#include "azioni.h"
#include "dialogoricerca.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/griglie/GrigliaDipendenteModel.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/pannelli/CausalButton.h"
#include "presenze/pannelli/PannelloDipendente.h"
#include "presenze/pannelli/PannelloOre.h"
#include "presenze/pannelli/StatusBar.h"
#include "testui.h"
#include "windowenv.h"
#include "JSON/memtable.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using M = TGrigliaPresenzeModel;

int col(int giorno) {
    return M::colonnaGiorno(giorno);
}

// Employees of company 12 in document order, as grid rows.
enum Riga { Rossi = 2, Bianchi = 3, Esposito = 4, Ferrari = 5, Colombo = 6 };

// The window against the demo server with a month of a company loaded.
class ScritturaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ok()) << env.server.error().toStdString();
        window = env.apriFinestra();
    }
    void TearDown() override {
        window->setPresenzeModificate(false);
        window.reset();
    }

    // Loads March 2024 (the 1st is a Friday) of a company and shows causale type `tipo`.
    void carica(int azienda, const char* tipo, const QString& mese = QStringLiteral("Marzo")) {
        ASSERT_TRUE(apriMese(*window, azienda, mese, 2024, tipo));
        ASSERT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
        ASSERT_EQ(m().tipoCausale(), QString(tipo).toInt());
    }

    M& m() const { return window->grigliaModel(); }
    QString testo(int riga, int giorno) const { return m().testoCella(riga, col(giorno)); }
    const TJson& dip(int riga) const {
        return window->documento().documento()["dipendenti"][std::size_t(riga - 2)];
    }
    // The splits of causale `cod` of the row's employee on `giorno` ("h" of each), in order.
    std::vector<double> split(int riga, int cod, int giorno) const {
        std::vector<double> out;
        for (const TJson& c : dip(riga)["cau"]) {
            if (c["cod"] != cod)
                continue;
            for (const TJson& g : c["gg"]) {
                if (g["g"] == giorno) {
                    for (const TJson& s : g["cdc"])
                        out.push_back(s["h"].get<double>());
                }
            }
        }
        return out;
    }
    // Types a text into a day cell the way the cell editor hands it over.
    void digita(int riga, int giorno, const QString& t) {
        ASSERT_TRUE(m().flags(m().index(riga, col(giorno))) & Qt::ItemIsEditable);
        m().setData(m().index(riga, col(giorno)), t);
    }
    void premiOre(int cod) { window->PannelloOre().button(cod)->SetDown(true); }
    // GET requests of the server's log holding `frammento`, awaited until `almeno`.
    int richieste(const QString& frammento, int almeno = 0) const {
        return env.server.requests({"GET ", frammento}, almeno);
    }
    void aggiungiAssenza(int riga, int cod, int giorno, double ore) {
        std::optional<TObjDipendente> o = window->documento().dipendente(riga - 2);
        TJson* c = o->getjCauByCodiceCausale(cod);
        if (c == nullptr)
            c = o->aggiungiCausale(cod, 2, false, true);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(TObjCausale(o->JSONDipendente(), *c, o->indice(), nullptr)
                        .setOreDelGiorno(giorno, ore));
    }

    TWindowEnv env;
    TTestUserInterface ui;
    std::unique_ptr<TFormPresenze> window;
};

TEST_F(ScritturaTest, TypedHours) {
    carica(12, "1");
    struct Caso {
        const char* digitato;
        const char* cella;
        double memorizzato;
    };
    // Monday 4 March, Rossi: 8 workable hours.
    const Caso casi[] = {
        {"7.5", "7,50", 7.5}, {"7,25", "7,25", 7.25},  {"", "", 0},        {"-3", "", 0},
        {"99", "8,00", 8},    {"6.125", "6,13", 6.13}, {" 4 ", "4,00", 4},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.digitato);
        digita(Rossi, 4, c.digitato);
        EXPECT_EQ(testo(Rossi, 4), c.cella);
        EXPECT_EQ(split(Rossi, 1, 4), std::vector<double>{c.memorizzato});
    }
    EXPECT_TRUE(ui.shown.isEmpty());
    EXPECT_EQ(dip(Rossi)["stato"], 1);
    EXPECT_TRUE(window->isDatiModificati());
    EXPECT_EQ(window->Stato(), sfModifica);
    // The day's total follows.
    double somma = 0;
    for (int r = Rossi; r <= Colombo; ++r)
        somma += m().getOreFromCell(col(4), r);
    EXPECT_EQ(m().ColSum(col(4)), somma);

    // Not hours: said once each, naming the text; nothing changes.
    const TJson prima = window->documento().documento();
    const QStringList rifiutati = {"otto", "1.2.3", "1e5", "1e307", "inf", "25", "24,5", "98"};
    for (const QString& t : rifiutati)
        digita(Rossi, 4, t);
    ASSERT_EQ(ui.shown.size(), rifiutati.size());
    for (qsizetype i = 0; i < rifiutati.size(); ++i)
        EXPECT_EQ(ui.shown[i].text, "\"" + rifiutati[i] + "\" non è un numero di ore valido.");
    EXPECT_EQ(window->documento().documento(), prima);
    EXPECT_EQ(testo(Rossi, 4), "4,00");
    digita(Rossi, 4, "24");
    EXPECT_EQ(split(Rossi, 1, 4), std::vector<double>{24});
}

TEST_F(ScritturaTest, TypingThroughTheCellEditor) {
    carica(12, "1");
    window->gestiGriglia().mouseMove(); // typing on, as the mouse over the grid does
    auto* gr = window->findChild<TGrigliaPresenzeView*>("gr");
    gr->setFocus();
    gr->setCurrentIndex(m().index(Rossi, col(5)));
    QTest::keyClick(gr, Qt::Key_6); // the first key opens the editor and is typed in it
    auto* editor = gr->findChild<QLineEdit*>("editorOre");
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, ",5");
    EXPECT_EQ(editor->text(), "6,5");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits a Return through its event queue
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
    EXPECT_EQ(testo(Rossi, 5), "6,50");
    EXPECT_EQ(split(Rossi, 1, 5), std::vector<double>{6.5});

    // Leaving a cell untouched writes nothing.
    gr->setCurrentIndex(m().index(Bianchi, col(18)));
    QTest::keyClick(gr, Qt::Key_F2);
    QTest::keyClick(gr->findChild<QLineEdit*>("editorOre"), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(dip(Bianchi)["stato"], 0);
}

TEST_F(ScritturaTest, AbsencesAreCappedByEveryGesture) {
    carica(12, "2"); // Rossi's visible absence is Ferie (20)
    // Other subtracting causali hold 2 hours on the 7th and the 12th, 8 hours on the 8th.
    aggiungiAssenza(Rossi, 21, 7, 2);
    aggiungiAssenza(Rossi, 21, 8, 8);
    aggiungiAssenza(Rossi, 21, 12, 2);

    // Typed: at most what the others leave, and the ordinary hours make room.
    digita(Rossi, 7, "8");
    EXPECT_EQ(split(Rossi, 20, 7), std::vector<double>{6});
    EXPECT_EQ(split(Rossi, 1, 7), std::vector<double>{0}); // 8 - 2 - 6
    EXPECT_EQ(testo(Rossi, 7), "6,00");
    EXPECT_EQ(m().grGetCellColor(Rossi, col(7)).sfondo, QColor(Qt::white));
    digita(Rossi, 7, "");
    EXPECT_EQ(split(Rossi, 1, 7), std::vector<double>{6});

    premiOre(16); // 8,0
    window->gestiGriglia().mouseDown(col(12), Rossi);
    window->gestiGriglia().mouseUp(col(12), Rossi);
    EXPECT_EQ(split(Rossi, 20, 12), std::vector<double>{6});
    EXPECT_EQ(split(Rossi, 1, 12), std::vector<double>{0});
    EXPECT_EQ(testo(Rossi, 12), "6,00");
    EXPECT_EQ(m().grGetCellColor(Rossi, col(12)).sfondo, QColor(Qt::white));
    EXPECT_TRUE(window->PannelloOre().button(16)->Down()); // a single cell keeps it down

    window->gestiGriglia().mouseDown(col(8), Rossi);
    window->gestiGriglia().mouseUp(col(8), Rossi);
    EXPECT_EQ(split(Rossi, 20, 8), std::vector<double>{0});
    EXPECT_EQ(testo(Rossi, 8), "");

    // "Max" by paste of a copied cell: capped the same way.
    premiOre(99);
    window->gestiGriglia().mouseDown(col(11), Rossi);
    window->gestiGriglia().mouseUp(col(11), Rossi);
    EXPECT_EQ(split(Rossi, 20, 11), std::vector<double>{8});
    window->PannelloOre().SetUpBtCausali();
    auto* gr = window->findChild<TGrigliaPresenzeView*>("gr");
    gr->setCurrentIndex(m().index(Rossi, col(11)));
    window->gestiGriglia().btCopiaClick();
    gr->setCurrentIndex(m().index(Rossi, col(7)));
    window->gestiGriglia().btIncollaColonnaClick();
    EXPECT_EQ(split(Rossi, 20, 7), std::vector<double>{6});
    EXPECT_EQ(split(Rossi, 1, 7), std::vector<double>{0});
    EXPECT_EQ(gr->currentIndex().column(), col(8)); // the current column moves on
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
}

TEST_F(ScritturaTest, DayObjectsAndSplits) {
    carica(12, "1");
    // Saturday 2 March has no day object: emptying it appends one with 0 on the plan's centre.
    digita(Rossi, 2, "");
    const TJson& ord = dip(Rossi)["cau"][0];
    ASSERT_EQ(ord["cod"], 1);
    EXPECT_EQ(ord["gg"].back(), TJson::parse(R"({"g":2,"cdc":[{"cod":10,"h":0.0}]})"));
    // The 6th (fourth working day) is split 4 + 4 on centres 10 and 20: the value typed is
    // the day's, the first split takes what the second leaves.
    EXPECT_EQ(testo(Rossi, 6), "8,00");
    digita(Rossi, 6, "6");
    EXPECT_EQ(split(Rossi, 1, 6), (std::vector<double>{2, 4}));
    EXPECT_EQ(testo(Rossi, 6), "6,00");
}

TEST_F(ScritturaTest, FirstWriteAddsTheContractsCausaleOnceLookedUp) {
    carica(12, "4"); // Permessi: only Ferrari has one
    ASSERT_EQ(m().causaleVisibile(Rossi), nullptr);
    digita(Rossi, 5, "2");
    const TJson& aggiunta = dip(Rossi)["cau"].back();
    EXPECT_EQ(aggiunta.dump(), R"({"cod":40,"iTp":4,"incOrd":false,"decOrd":true,"gg":[)"
                               R"({"g":5,"cdc":[{"cod":10,"h":2.0}]}]})");
    EXPECT_EQ(testo(Rossi, 5), "2,00");
    EXPECT_EQ(richieste("contratti/101/causali?tipo_causale=4", 1), 1);
    EXPECT_EQ(richieste("contratti/101/causali/40"), 0); // served from the rows just loaded
    // With the descriptions of Rossi's three causali in the panel below.
    ASSERT_EQ(richieste("contratti/101/causali", 4), 4);
    // The panel shows Rossi: his new causale's row is described too, from the rows loaded.
    TGrigliaDipendenteModel& d = window->pannelloDipendente().modello();
    ASSERT_EQ(d.dipendente(), 0);
    ASSERT_EQ(d.rowCount(), TGrigliaDipendenteModel::kPrimaRigaCausale + 4);
    EXPECT_EQ(d.testoCella(d.rowCount() - 1, 2), "40");
    EXPECT_EQ(d.testoCella(d.rowCount() - 1, 3), "Permesso ROL");

    // Esposito, same contract: his own causale, no request.
    digita(Esposito, 7, "1,5");
    EXPECT_EQ(dip(Esposito)["cau"].back()["cod"], 40);
    EXPECT_EQ(testo(Esposito, 7), "1,50");
    EXPECT_EQ(richieste("contratti/101/causali"), 4);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
}

TEST_F(ScritturaTest, RefusedCellsAndDaysWithoutContract) {
    carica(12, "1");
    // Bianchi is hired on the 16th: contract 0 before. Marked, nothing stored.
    const std::size_t causali = dip(Bianchi)["cau"].size();
    digita(Bianchi, 4, "8");
    EXPECT_EQ(dip(Bianchi)["stato"], 1);
    EXPECT_TRUE(window->isDatiModificati());
    EXPECT_TRUE(split(Bianchi, 1, 4).empty());
    EXPECT_EQ(dip(Bianchi)["cau"].size(), causali);
    // Colombo takes notes only: no cell of his is editable, and a fill leaves him alone.
    EXPECT_FALSE(m().flags(m().index(Colombo, col(4))) & Qt::ItemIsEditable);
    const TJson colombo = dip(Colombo);
    premiOre(14);
    window->gestiGriglia().dblClickCell(1, col(4));
    EXPECT_EQ(dip(Colombo), colombo);
    EXPECT_EQ(split(Rossi, 1, 4), std::vector<double>{7});
    EXPECT_EQ(window->Stato(), sfModifica);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
}

TEST_F(ScritturaTest, EditablePeriodAndLockedEmployees) {
    carica(30, "1"); // days 1-10 closed
    EXPECT_FALSE(m().flags(m().index(2, col(10))) & Qt::ItemIsEditable);
    EXPECT_TRUE(m().flags(m().index(2, col(31))) & Qt::ItemIsEditable);
    premiOre(8); // 4,0
    // An employee's whole month: days 1-10 stay as they are, the 31st (last day) is written.
    const std::vector<double> giorno4 = split(2, 1, 4);
    window->gestiGriglia().dblClickCell(2, 3);
    EXPECT_EQ(split(2, 1, 4), giorno4);
    EXPECT_EQ(split(2, 1, 11), std::vector<double>{4});
    EXPECT_EQ(split(2, 1, 31), std::vector<double>{4});
    // A co-employer company: a new day object takes the co-employer's cost centre.
    EXPECT_EQ(dip(2)["cau"][0]["gg"].back()["cdc"][0]["cod"], 70);

    window->setPresenzeModificate(false);
    EXPECT_TRUE(premi(*window, "btAnnullaModifiche"));
    carica(20, "1"); // Greco is locked
    premiOre(8);
    const TJson greco = dip(2);
    window->gestiGriglia().dblClickCell(0, col(12));
    EXPECT_EQ(dip(2), greco);
    EXPECT_EQ(split(3, 1, 12), std::vector<double>{4});
    EXPECT_EQ(window->statusBar().panelText(0), "Dipendente bloccato: busta paga già emessa.");
}

TEST_F(ScritturaTest, CopyAndPaste) {
    carica(12, "1");
    auto* gr = window->findChild<TGrigliaPresenzeView*>("gr");
    // Paste before any copy, and a copy from a fixed cell: nothing.
    gr->setCurrentIndex(m().index(Esposito, col(4)));
    window->gestiGriglia().btIncollaRigaClick();
    gr->setCurrentIndex(m().index(Rossi, 2));
    window->gestiGriglia().btCopiaClick();
    EXPECT_EQ(window->gestiGriglia().selRow(), -1);
    EXPECT_FALSE(window->isDatiModificati());

    // Rossi's row onto Ferrari (the last editable row before Colombo): empty cells write 0.
    gr->setCurrentIndex(m().index(Rossi, col(4)));
    window->gestiGriglia().btCopiaClick();
    gr->setCurrentIndex(m().index(Ferrari, col(4)));
    window->gestiGriglia().btIncollaRigaClick();
    for (int g = 1; g <= 31; ++g)
        EXPECT_EQ(testo(Ferrari, g), testo(Rossi, g)) << g;
    EXPECT_EQ(m().testoCella(Ferrari, 1), m().testoCella(Rossi, 1));
    EXPECT_EQ(gr->currentIndex().row(), Colombo);
    // Onto the last row: the current row stays.
    window->gestiGriglia().btIncollaRigaClick();
    EXPECT_EQ(gr->currentIndex().row(), Colombo);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
}

TEST_F(ScritturaTest, MouseFillsARectangleOfNonFixedCells) {
    carica(12, "3"); // overtime
    premiOre(4);     // 2,0
    auto* gr = window->findChild<TGrigliaPresenzeView*>("gr");
    // A real drag from the header of the 4th to Bianchi's 5th, through the grid's views.
    auto* righe = gr->vistaRigheFisse();
    const QPoint fine =
        gr->viewport()->mapToGlobal(gr->visualRect(m().index(Bianchi, col(5))).center());
    QTest::mousePress(righe->viewport(), Qt::LeftButton, {},
                      righe->visualRect(m().index(1, col(4))).center());
    QTest::mouseRelease(righe->viewport(), Qt::LeftButton, {},
                        righe->viewport()->mapFromGlobal(fine));
    EXPECT_EQ(testo(Rossi, 4), "2,00");
    EXPECT_EQ(testo(Rossi, 5), "2,00");
    EXPECT_EQ(testo(Bianchi, 4), ""); // contract 0 before the 16th
    EXPECT_EQ(m().testoCella(1, col(4)), "lun 04");
    EXPECT_FALSE(window->PannelloOre().button(4)->Down()); // a range releases the button
    EXPECT_EQ(m().testoCella(Rossi, 1), "6,00");           // 2 booked by the demo + the two days

    // Without a button the mouse only selects.
    const TJson prima = window->documento().documento();
    window->gestiGriglia().mouseDown(col(10), Rossi);
    window->gestiGriglia().mouseUp(col(12), Ferrari);
    window->gestiGriglia().dblClickCell(1, col(10));
    EXPECT_EQ(window->documento().documento(), prima);

    // In employee-selection mode a button left down fills nothing in this grid.
    auto* filtro = window->findChild<QComboBox*>("TipoCausale");
    filtro->setCurrentIndex(filtro->findData("0"));
    window->PannelloOre().setOreAttive(true);
    premiOre(4);
    window->gestiGriglia().mouseDown(col(10), Rossi);
    window->gestiGriglia().mouseUp(col(10), Rossi);
    window->gestiGriglia().dblClickCell(1, col(10));
    EXPECT_EQ(window->documento().documento(), prima);
}

TEST_F(ScritturaTest, AFailedLookupIsToldOncePerGestureAndWritesNothing) {
    carica(12, "1");
    // Rossi's ordinary causale becomes one his contract does not know.
    TJson doc = window->documento().documento();
    doc["dipendenti"][0]["cau"][0]["cod"] = 99;
    window->documento().sostituisci(doc);
    EXPECT_TRUE(premi(*window, "btMostraTipoCausale"));
    // The panel below could not describe it either: told once.
    ASSERT_EQ(ui.texts(), QStringList{"Causale 99 non trovata nel contratto 101"});
    ui.shown.clear();
    premiOre(16);
    window->gestiGriglia().dblClickCell(Rossi, 0);
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].text, "Causale 99 non trovata nel contratto 101");
    EXPECT_EQ(testo(Rossi, 5), "8,00");
    EXPECT_EQ(split(Rossi, 99, 5), std::vector<double>{8});
    EXPECT_EQ(split(Rossi, 99, 2), std::vector<double>{});
    // Asked for the panel's description, then once for the fill, not again for each day.
    EXPECT_EQ(richieste("contratti/101/causali/99", 2), 2);
    // Zero hours need no lookup: they are written.
    premiOre(0);
    window->gestiGriglia().mouseDown(col(5), Rossi);
    window->gestiGriglia().mouseUp(col(5), Rossi);
    EXPECT_EQ(testo(Rossi, 5), "");
    EXPECT_EQ(ui.shown.size(), 1);
}

TEST_F(ScritturaTest, RemoveCausaleFollowsTheStateLikeAdd) {
    carica(12, "1");
    auto* ins = window->findChild<QToolButton*>("btInsCau");
    auto* del = window->findChild<QToolButton*>("btDelCau");
    // Each button's own setting: the panel that holds them may be disabled meanwhile.
    auto comeAggiungi = [&](bool atteso) {
        EXPECT_EQ(del->isEnabledTo(del->parentWidget()), ins->isEnabledTo(ins->parentWidget()));
        EXPECT_EQ(del->isEnabledTo(del->parentWidget()), atteso);
    };
    EXPECT_EQ(window->Stato(), sfSelezioneTipologia);
    comeAggiungi(false);
    digita(Rossi, 4, "4");
    EXPECT_EQ(window->Stato(), sfModifica);
    comeAggiungi(true);
    auto* filtro = window->findChild<QComboBox*>("TipoCausale");
    filtro->setCurrentIndex(filtro->findData("0"));
    EXPECT_EQ(window->Stato(), sfSelezioneDipendente);
    comeAggiungi(true);
    ui.queueAnswer(TUserInterface::No);
    ASSERT_TRUE(premi(*window, "btAnnullaModifiche"));
    EXPECT_EQ(window->Stato(), sfAnnulla);
    comeAggiungi(true);
}

TEST_F(ScritturaTest, SavedHoursComeBackOnTheNextLoad) {
    carica(12, "1");
    digita(Rossi, 5, "7,5");
    premiOre(99);
    window->gestiGriglia().dblClickCell(Ferrari, 0);
    auto* gr = window->findChild<TGrigliaPresenzeView*>("gr");
    gr->setCurrentIndex(m().index(Rossi, col(5)));
    window->gestiGriglia().btCopiaClick();
    gr->setCurrentIndex(m().index(Esposito, col(5)));
    window->gestiGriglia().btIncollaRigaClick();
    const TJson salvato = window->documento().documento();
    QStringList righe;
    for (int r = Rossi; r <= Colombo; ++r)
        for (int c = 0; c < m().columnCount(); ++c)
            righe << m().testoCella(r, c);

    EXPECT_TRUE(premi(*window, "btSalva"));
    ASSERT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
    EXPECT_EQ(window->Stato(), sfAnnulla);
    carica(12, "1");
    EXPECT_EQ(window->documento().documento(), salvato);
    QStringList dopo;
    for (int r = Rossi; r <= Colombo; ++r)
        for (int c = 0; c < m().columnCount(); ++c)
            dopo << m().testoCella(r, c);
    EXPECT_EQ(dopo, righe);
    EXPECT_EQ(testo(Rossi, 5), "7,50");
    EXPECT_EQ(testo(Esposito, 5), "7,50");
    EXPECT_EQ(testo(Ferrari, 5), "4,00"); // "Max": her workable hours
}

// After every one of many random gestures, the grid shows what a grid built afresh from
// the same document shows: on each row the same causale, and every cell, total and colour.
class ScritturaCasualeTest : public ScritturaTest, public ::testing::WithParamInterface<quint32> {};

TEST_P(ScritturaCasualeTest, RandomGesturesLeaveTheGridEqualToAFreshOne) {
    carica(12, "1");
    auto* gr = window->findChild<TGrigliaPresenzeView*>("gr");
    // The place in the employee's list of the causale a row shows; -1 for none.
    const auto mostrata = [](const M& griglia, int r) {
        const TJson* vis = griglia.causaleVisibile(r);
        const TJson* cau = jArray(griglia.getODip(r)->dipendente(), K_Cau);
        for (std::size_t i = 0; vis != nullptr && cau != nullptr && i < cau->size(); ++i)
            if (&(*cau)[i] == vis)
                return int(i);
        return -1;
    };
    const auto comeNuova = [&] {
        TDocumentoPresenze copia;
        copia.carica(window->documento().documento(), window->documento().mese());
        M fresca;
        fresca.setColoriSistema(m().coloriSistema());
        fresca.setDocumento(&copia);
        fresca.mostra(m().tipoCausale());
        // The employee shown in the panel below is marked in both.
        for (int r = Rossi; r <= Colombo; ++r) {
            if (m().IsRowSelected(r))
                fresca.evidenziaDipendente(r);
        }
        ASSERT_EQ(fresca.rowCount(), m().rowCount());
        ASSERT_EQ(fresca.columnCount(), m().columnCount());
        for (int r = Rossi; r <= Colombo; ++r)
            ASSERT_EQ(mostrata(m(), r), mostrata(fresca, r)) << r;
        for (int r = 0; r < m().rowCount(); ++r) {
            for (int c = 0; c < m().columnCount(); ++c) {
                SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
                ASSERT_EQ(m().testoCella(r, c), fresca.testoCella(r, c));
                const TColoreCella a = m().grGetCellColor(r, c);
                const TColoreCella b = fresca.grGetCellColor(r, c);
                ASSERT_EQ(a.sfondo, b.sfondo);
                ASSERT_EQ(a.testo, b.testo);
            }
        }
    };
    QRandomGenerator rnd(GetParam());
    const int bottoni[] = {1, 4, 8, 14, 16, 99, 0};
    for (int passo = 0; passo < 200; ++passo) {
        const int riga = 2 + int(rnd.bounded(5));
        const int giorno = 1 + int(rnd.bounded(31));
        switch (rnd.bounded(10)) {
        case 0:
            if (m().flags(m().index(riga, col(giorno))) & Qt::ItemIsEditable)
                digita(riga, giorno, QString::number(rnd.bounded(100) / 8.0));
            break;
        case 1:
            premiOre(bottoni[rnd.bounded(7)]);
            window->gestiGriglia().mouseDown(col(giorno), riga);
            window->gestiGriglia().mouseUp(col(std::min(31, giorno + int(rnd.bounded(3)))),
                                           std::min(6, riga + int(rnd.bounded(2))));
            break;
        case 2:
            premiOre(bottoni[rnd.bounded(7)]);
            window->gestiGriglia().dblClickCell(rnd.bounded(2) ? 1 : riga,
                                                rnd.bounded(2) ? col(giorno) : 2);
            break;
        case 3:
            gr->setCurrentIndex(m().index(riga, col(giorno)));
            window->gestiGriglia().btCopiaClick();
            break;
        case 4:
            gr->setCurrentIndex(m().index(riga, col(giorno)));
            rnd.bounded(2) ? window->gestiGriglia().btIncollaRigaClick()
                           : window->gestiGriglia().btIncollaColonnaClick();
            break;
        case 5: {
            auto* filtro = window->findChild<QComboBox*>("TipoCausale");
            filtro->setCurrentIndex(1 + int(rnd.bounded(4)));
            break;
        }
        case 6: {
            // A causale of the contract added to the employee, chosen in the search dialog.
            static const char* const iniziali[] = {"Mal", "Inf", "Con", "Str", "Lav", "Per", "Don"};
            gr->setCurrentIndex(m().index(riga, col(giorno)));
            const QString scelta = QString::fromLatin1(iniziali[rnd.bounded(7)]);
            const TRispostaRicerca risposta([&](TFormDBFindRecord& f) { scegliCon(f, scelta); });
            // Off while a causale type is only being looked at, as for the user.
            (void)premi(*window, "btInsCau");
            break;
        }
        case 7: {
            // One of the employee's causali removed (asked and confirmed when it has hours).
            gr->setCurrentIndex(m().index(riga, col(giorno)));
            TGrigliaDipendenteModel& d = window->pannelloDipendente().modello();
            const int prima = TGrigliaDipendenteModel::kPrimaRigaCausale;
            if (d.rowCount() > prima) {
                window->pannelloDipendente().griglia().setCurrentIndex(
                    d.index(prima + int(rnd.bounded(d.rowCount() - prima)), col(1)));
                (void)premi(*window, "btDelCau");
                if (rnd.bounded(2))
                    (void)premi(*window, "acUndo"); // taken back at once
            }
            break;
        }
        case 8:
            // A disabled button presses nothing, as for the user.
            (void)premi(*window, rnd.bounded(3) ? "acUndo" : "acRedo");
            break;
        default:
            window->PannelloOre().SetUpBtCausali();
            break;
        }
        SCOPED_TRACE("passo " + std::to_string(passo));
        ASSERT_NO_FATAL_FAILURE(comeNuova());
    }
    EXPECT_TRUE(window->isDatiModificati());
}

// Seeds whose gestures take in, among others, a causale removed and taken back.
INSTANTIATE_TEST_SUITE_P(Semi, ScritturaCasualeTest, ::testing::Values(20241215u, 3u, 9u, 10u));

} // namespace

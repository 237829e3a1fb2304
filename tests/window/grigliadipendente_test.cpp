// The per-employee grid on the demo server: what it shows and announces, workable hours, colours,
// typed and filled hours, height, notes and failed descriptions.

#include "azioni.h"
#include "grigliadipendentetest.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/griglie/GrigliaDipendenteModel.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/model/ListaCircolareU.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/pannelli/CausalButton.h"
#include "presenze/pannelli/PannelloDipendente.h"
#include "presenze/pannelli/PannelloOre.h"
#include "testui.h"
#include "windowenv.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

TEST_F(GrigliaDipendenteTest, ShowsTheCurrentEmployeeWhole) {
    carica(12, "1");
    QAbstractItemModelTester tester(&d(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The first employee is shown after the load and marked in the upper grid.
    ASSERT_EQ(d().dipendente(), 0);
    EXPECT_TRUE(m().IsRowSelected(Rossi));
    EXPECT_EQ(campo("lbCOGNOME"), "Rossi");
    EXPECT_EQ(campo("lbNOME"), "Mario");
    EXPECT_EQ(campo("lbCODICE"), "1001");
    EXPECT_EQ(campo("lbCF"), "RSSMRA80A01F205X");
    EXPECT_EQ(campo("lbDAL"), "02/03/2015");
    EXPECT_EQ(campo("lbAL"), "");
    EXPECT_EQ(campo("lbINQUADRAMENTO"), "Impiegato 3° livello");
    // Shown from its beginning however narrow the field.
    EXPECT_EQ(window->findChild<QLineEdit*>("lbINQUADRAMENTO")->cursorPosition(), 0);

    ASSERT_EQ(d().columnCount(), 4 + 31);
    ASSERT_EQ(d().rowCount(), 5);
    QStringList intestazioni;
    for (int c = 0; c < 5; ++c)
        intestazioni << d().testoCella(0, c);
    EXPECT_EQ(intestazioni, (QStringList{"Giorni", "Ore", "Co", "Causali", "ven 01"}));
    struct Riga {
        int riga;
        const char* codice;
        const char* descrizione;
        const char* giorni;
        const char* ore;
    };
    // 21 working days of 8 hours; Ferie on the 2nd working day (the 4th), overtime of 2
    // hours on the 6th (the 8th); the ordinary hours make up the rest.
    const Riga righe[] = {
        {Ore, "", "Ore Lavorabili", "21", "168,00"},
        {Ordinarie, "1", "Ore ordinarie", "20", "160,00"},
        {Ferie, "20", "Ferie", "1", "8,00"},
        {Straordinario, "30", "Straordinario 15%", "1", "2,00"},
    };
    for (const Riga& r : righe) {
        SCOPED_TRACE(r.riga);
        EXPECT_EQ(d().testoCella(r.riga, 2), r.codice);
        EXPECT_EQ(d().testoCella(r.riga, 3), r.descrizione);
        EXPECT_EQ(d().testoCella(r.riga, 0), r.giorni);
        EXPECT_EQ(d().testoCella(r.riga, 1), r.ore);
    }
    EXPECT_EQ(testo(Ore, 4), "8,00");
    EXPECT_EQ(testo(Ore, 2), ""); // Saturday
    EXPECT_EQ(testo(Ferie, 4), "8,00");
    EXPECT_EQ(testo(Ordinarie, 4), "");
    EXPECT_EQ(testo(Ordinarie, 6), "8,00"); // 4 + 4 on two cost centres
    EXPECT_EQ(d().grDipGetAlignment(0, 5), Qt::AlignHCenter);
    EXPECT_EQ(d().grDipGetAlignment(Ordinarie, 3), Qt::AlignLeft);
    EXPECT_EQ(d().grDipGetAlignment(Ordinarie, 1), Qt::AlignRight);
    EXPECT_EQ(d().grDipGetAlignment(Ordinarie, col(3)), Qt::AlignRight);

    // Another employee of the same contract: only causali not seen yet are asked for.
    const int prima = env.server.requests({"GET ", "contratti/101/causali/"}, 3);
    EXPECT_EQ(prima, 3);
    scegli(Esposito);
    EXPECT_FALSE(m().IsRowSelected(Rossi));
    EXPECT_TRUE(m().IsRowSelected(Esposito));
    EXPECT_EQ(campo("lbAL"), "12/03/2024");
    EXPECT_EQ(d().testoCella(Ferie, 3), "Malattia");
    EXPECT_EQ(env.server.requests({"GET ", "contratti/101/causali/"}, prima + 1), prima + 1);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
}

TEST_F(GrigliaDipendenteTest, AnnouncesExactlyTheCellsThatChange) {
    carica(12, "1");
    digita(Straordinario, 20, "1"); // Rossi is marked changed: every cell was announced
    // The views have painted: the colours are known.
    EXPECT_EQ(d().grDipGetCellColor(Ordinarie, col(5)).sfondo, QColor(Qt::white));
    QSignalSpy spy(&d(), &QAbstractItemModel::dataChanged);
    digita(Ordinarie, 5, "5"); // Tuesday the 5th no longer balances
    std::set<std::pair<int, int>> annunciate;
    for (const QList<QVariant>& a : spy) {
        const auto da = a[0].value<QModelIndex>();
        const auto a_ = a[1].value<QModelIndex>();
        for (int r = da.row(); r <= a_.row(); ++r)
            for (int c = da.column(); c <= a_.column(); ++c)
                annunciate.insert({r, c});
    }
    const std::set<std::pair<int, int>> attese = {
        {Ordinarie, col(5)}, {Ordinarie, 0},          {Ordinarie, 1},
        {Ferie, col(5)},     {Straordinario, col(5)},
    };
    EXPECT_EQ(annunciate, attese);
    EXPECT_EQ(d().grDipGetCellColor(Ordinarie, col(5)).sfondo, QColor(Qt::red));
}

TEST_F(GrigliaDipendenteTest, DayColumnsFollowTheMonth) {
    struct Caso {
        const char* mese;
        const char* anno;
        int giorni;
        const char* primo;
    };
    const Caso casi[] = {
        {"Febbraio", "2023", 28, "mer 01"},
        {"Febbraio", "2024", 29, "gio 01"},
        {"Aprile", "2024", 30, "lun 01"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.mese + std::string(" ") + c.anno);
        carica(12, "1", c.mese, c.anno);
        EXPECT_EQ(d().columnCount(), 4 + c.giorni);
        EXPECT_EQ(d().testoCella(0, col(1)), c.primo);
        EXPECT_TRUE(premi(*window, "btAnnullaModifiche"));
        EXPECT_EQ(d().rowCount(), 0); // a closed month leaves the panel empty
        EXPECT_EQ(campo("lbCOGNOME"), "");
    }
}

TEST_F(GrigliaDipendenteTest, NotesOnlyEmployeeHasNoGrid) {
    carica(12, "1");
    scegli(Colombo);
    EXPECT_EQ(campo("lbCOGNOME"), "Colombo");
    EXPECT_EQ(window->findChild<QPlainTextEdit*>("lbCOMUNICAZIONI")->toPlainText(),
              "Distaccato presso il cliente: solo annotazioni");
    EXPECT_TRUE(grDip().isHidden());
    // The header and workable-hours rows are laid out all the same.
    EXPECT_EQ(d().rowCount(), 2);
    EXPECT_EQ(testo(Ore, 4), "8,00");
    scegli(Rossi);
    EXPECT_FALSE(grDip().isHidden());
}

TEST_F(GrigliaDipendenteTest, WorkableHoursAreFixedUnlessTheEmployeeOrHLvSaysSo) {
    carica(12, "1");
    struct Caso {
        int riga;
        bool hlv;
        int fisse;
    };
    // Ferrari's "tipo_gestione_presenze" is 2.
    const Caso casi[] = {{Rossi, false, 2}, {Ferrari, false, 1}, {Rossi, true, 1}};
    auto* hlv = window->findChild<QToolButton*>("BtnHLvMc");
    ASSERT_TRUE(hlv->isHidden());
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.riga);
        scegli(c.riga);
        hlv->setChecked(c.hlv);
        EXPECT_EQ(d().dipendente(), c.riga - 2);
        EXPECT_EQ(window->fixedRowDip(), c.fisse);
        EXPECT_EQ(bool(d().flags(d().index(Ore, col(4))) & Qt::ItemIsEditable), c.fisse == 1);
        // The scrolling part of the grid shows the rows that are not fixed.
        EXPECT_EQ(grDip().isRowHidden(Ore), c.fisse == 2);
    }
}

TEST_F(GrigliaDipendenteTest, HeightButtonsAndAutomaticHeight) {
    carica(12, "1");
    auto* pannello = window->findChild<QWidget*>("PanGrDip");
    auto* splitter = window->findChild<QSplitter*>("splitter");
    window->findChild<QAction*>("btGrDiv12")->trigger();
    EXPECT_EQ(pannello->height(), int(splitter->height() * 0.5));
    auto* aut = window->findChild<QAction*>("btGrDivAut");
    aut->trigger();
    ASSERT_TRUE(aut->isChecked());
    EXPECT_EQ(pannello->height(), 15 * 5 + 65 + 73); // Rossi: 3 causali
    scegli(Colombo);
    EXPECT_EQ(pannello->height(), 15 * 2 + 65 + 73);
    window->findChild<QAction*>("btGrDiv13")->trigger();
    EXPECT_EQ(pannello->height(), int(splitter->height() * 0.33));

    // "Dipendente" up hides the panel and its buttons, and stops following the employee.
    auto* dip = window->findChild<QAction*>("btDip");
    auto* piu = window->findChild<QToolButton*>("btInsCau");
    auto* meno = window->findChild<QToolButton*>("btDelCau");
    ASSERT_TRUE(piu->isVisible() && meno->isVisible());
    dip->trigger();
    EXPECT_TRUE(pannello->isHidden());
    EXPECT_FALSE(aut->isVisible());
    EXPECT_FALSE(piu->isVisible());
    EXPECT_FALSE(meno->isVisible());
    window->griglia().setCurrentIndex(m().index(Rossi, M::colonnaGiorno(1)));
    EXPECT_EQ(d().dipendente(), Colombo - 2);
    dip->trigger();
    EXPECT_FALSE(pannello->isHidden());
    EXPECT_TRUE(piu->isVisible());
    EXPECT_TRUE(meno->isVisible());
}

TEST_F(GrigliaDipendenteTest, CellColoursInRuleOrder) {
    carica(12, "1", "Giugno"); // 1 June 2024 is a Saturday; the 2nd a Sunday and a holiday
    TColoriSistema s;
    s.menu = QColor(0x11, 0x22, 0x33);
    s.evidenziato = QColor(0x44, 0x55, 0x66);
    s.pulsante = QColor(0x77, 0x88, 0x99);
    s.normale = QColor(0xAA, 0xBB, 0xCC);
    s.testo = QColor(0x01, 0x02, 0x03);
    s.bordoAttivo = QColor(0x0A, 0x0B, 0x0C);
    d().setColoriSistema(s);
    // Rossi's ordinary hours of Monday the 3rd become unbalanced.
    digita(Ordinarie, 3, "5");
    const QColor bianco(Qt::white), nero(Qt::black), blu(Qt::blue), rosso(Qt::red),
        verde(0x00, 0x80, 0x00);
    struct Caso {
        const char* nome;
        int riga;
        int colonna;
        QColor sfondo;
        QColor testo;
        bool grassetto;
    };
    const Caso casi[] = {
        {"workable hours", Ore, col(4), s.bordoAttivo, nero, true},
        {"workable hours, fixed column", Ore, 3, s.bordoAttivo, nero, true},
        {"holiday on a Sunday", Ordinarie, col(2), bianco, blu, false},
        {"holiday header", 0, col(2), bianco, blu, false},
        {"Saturday", Ferie, col(1), bianco, verde, false},
        {"Saturday header", 0, col(1), s.pulsante, verde, false},
        {"Sunday", Ferie, col(9), bianco, rosso, false},
        {"fixed column", Ferie, 3, s.pulsante, s.testo, true},
        {"header", 0, col(4), s.pulsante, s.testo, true},
        {"balanced day", Ordinarie, col(4), bianco, nero, false},
        {"unbalanced day, first causale", Ordinarie, col(3), rosso, bianco, false},
        {"unbalanced day, other causale", Ferie, col(3), s.normale, s.testo, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const TColoreCella colore = d().grDipGetCellColor(c.riga, c.colonna);
        EXPECT_EQ(colore.sfondo, c.sfondo);
        EXPECT_EQ(colore.testo, c.testo);
        EXPECT_EQ(colore.grassetto, c.grassetto);
    }

    // A locked employee: grey on the menu colour before any other rule.
    window->setPresenzeModificate(false);
    EXPECT_TRUE(premi(*window, "btAnnullaModifiche"));
    carica(20, "1", "Giugno");
    d().setColoriSistema(s);
    scegli(2); // the load put the cursor on the first employee who takes hours
    ASSERT_EQ(campo("lbCOGNOME"), "Greco");
    for (int g : {2, 3, 4}) {
        const TColoreCella colore = d().grDipGetCellColor(Ordinarie, col(g));
        EXPECT_EQ(colore.sfondo, s.menu) << g;
        EXPECT_EQ(colore.testo, QColor(0x80, 0x80, 0x80)) << g;
    }
    EXPECT_EQ(d().grDipGetCellColor(Ore, col(4)).sfondo, s.bordoAttivo);
}

TEST_F(GrigliaDipendenteTest, TypedHoursAndAbsencesCappedAtTheFreeHours) {
    carica(12, "1");
    struct Caso {
        const char* digitato;
        const char* cella;
        double memorizzato;
    };
    // Overtime of Monday the 4th: stored as typed, shown with a decimal comma.
    const Caso casi[] = {{"7.5", "7,50", 7.5}, {"", "", 0}, {"0", "", 0}, {"2,125", "2,13", 2.13}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.digitato);
        digita(Straordinario, 4, c.digitato);
        EXPECT_EQ(testo(Straordinario, 4), c.cella);
        EXPECT_EQ(split(Rossi, 30, 4), std::vector<double>{c.memorizzato});
    }
    EXPECT_EQ(dip(Rossi)["stato"], 1);
    EXPECT_TRUE(window->isDatiModificati());
    EXPECT_EQ(window->Stato(), sfModifica);

    // Thursday the 7th: 8 workable hours, 2 of sickness already; 8 typed on Ferie.
    std::optional<TObjDipendente> o = window->documento().dipendente(0);
    TJson* malattia = o->aggiungiCausale(21, 2, false, true);
    ASSERT_NE(malattia, nullptr);
    ASSERT_TRUE(o->causale(*malattia).setOreDelGiorno(7, 2));
    ASSERT_EQ(d().rowCount(), 6); // the new causale has a row of its own
    EXPECT_EQ(testo(5, 7), "2,00");
    digita(Ferie, 7, "8");
    EXPECT_EQ(split(Rossi, 20, 7), std::vector<double>{6});
    EXPECT_EQ(testo(Ferie, 7), "6,00");
    EXPECT_EQ(split(Rossi, 1, 7), std::vector<double>{0});
    EXPECT_EQ(testo(Ordinarie, 7), "");
    EXPECT_EQ(d().testoCella(Ordinarie, 1), "152,00"); // the row's total follows
    EXPECT_EQ(d().grDipGetCellColor(Ordinarie, col(7)).sfondo, QColor(Qt::white));

    // Not a number: told, nothing changes.
    const TJson prima = window->documento().documento();
    digita(Ferie, 7, "otto");
    ASSERT_EQ(ui.texts(), QStringList{"\"otto\" non è un numero di ore valido."});
    EXPECT_EQ(window->documento().documento(), prima);
}

TEST_F(GrigliaDipendenteTest, MaxButtonStoresTheWorkableHoursExceptOnTheirOwnRow) {
    carica(12, "1");
    scegli(Ferrari); // 4 workable hours a day, her own to edit
    premiOre(99);
    trascina(Ore, 4, Ore, 4);
    EXPECT_EQ(lavorabili(Ferrari, 4), 4);
    EXPECT_EQ(testo(Ore, 4), "4,00");
    digita(Ordinarie, 5, "1");
    trascina(Ordinarie, 5, Ordinarie, 5);
    EXPECT_EQ(split(Ferrari, 1, 5), std::vector<double>{4});
    EXPECT_TRUE(window->PannelloOre().button(99)->Down()); // a single cell keeps it down
    // Permesso ROL (her second causale) subtracts: all 4 hours, none left ordinary.
    digita(3, 6, "99");
    EXPECT_EQ(split(Ferrari, 40, 6), std::vector<double>{4});
    EXPECT_EQ(split(Ferrari, 1, 6), std::vector<double>{0});
}

TEST_F(GrigliaDipendenteTest, WorkableHoursRewriteTheFirstCausale) {
    carica(12, "1");
    window->findChild<QToolButton*>("BtnHLvMc")->setChecked(true);
    ASSERT_EQ(d().dipendente(), 0);
    // Tuesday the 5th: 8 -> 6; the ordinary hours follow.
    digita(Ore, 5, "6");
    EXPECT_EQ(lavorabili(Rossi, 5), 6);
    EXPECT_EQ(split(Rossi, 1, 5), std::vector<double>{6});
    EXPECT_EQ(testo(Ordinarie, 5), "6,00");
    EXPECT_EQ(d().testoCella(Ore, 1), "166,00");
    // Monday the 4th is a day of Ferie: 6 workable hours leave none ordinary.
    digita(Ore, 4, "6");
    EXPECT_EQ(split(Rossi, 1, 4), std::vector<double>{0});
    // Saturday the 2nd: no entry, no hours; now 3 workable hours, all ordinary, in a day
    // entry made for them.
    ASSERT_TRUE(split(Rossi, 1, 2).empty());
    digita(Ore, 2, "3");
    EXPECT_EQ(split(Rossi, 1, 2), std::vector<double>{3});
    EXPECT_EQ(testo(Ordinarie, 2), "3,00");
    // Negative workable hours are none.
    digita(Ore, 11, "-4");
    EXPECT_EQ(lavorabili(Rossi, 11), 0);
    EXPECT_EQ(testo(Ore, 11), "");
    EXPECT_EQ(split(Rossi, 1, 11), std::vector<double>{0});
    EXPECT_EQ(d().grDipGetCellColor(Ordinarie, col(11)).sfondo, QColor(Qt::white));
    // The upper grid shows the ordinary hours that followed.
    EXPECT_EQ(m().testoCella(Rossi, M::colonnaGiorno(5)), "6,00");
    EXPECT_EQ(m().testoCella(Rossi, M::colonnaGiorno(2)), "3,00");
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
}

// The first causale's hours of a day split over cost centres stay as they are when the
// day's workable hours change: only a missing day entry is made.
TEST_F(GrigliaDipendenteTest, WorkableHoursKeepTheSplitsOfTheFirstCausale) {
    carica(12, "1");
    window->findChild<QToolButton*>("BtnHLvMc")->setChecked(true);
    // Rossi's Ferie (code 20) first, with Tuesday the 5th split 4 + 4 and no entry on the 6th.
    TJson doc = window->documento().documento();
    TJson& cau = doc["dipendenti"][0]["cau"];
    TJson ferie = cau[1];
    ASSERT_EQ(ferie["cod"], 20);
    ferie["gg"] = TJson::parse(R"([{"g": 5, "cdc": [{"cod": 10, "h": 4}, {"cod": 11, "h": 4}]}])");
    cau.erase(1);
    cau.insert(cau.begin(), ferie);
    window->documento().sostituisci(doc);
    scegli(Rossi);
    ASSERT_EQ(d().getOCau(Ordinarie)->getCodice(), 20);
    ASSERT_EQ(testo(Ordinarie, 5), "8,00");

    digita(Ore, 5, "6");
    EXPECT_EQ(lavorabili(Rossi, 5), 6);
    EXPECT_EQ(split(Rossi, 20, 5), (std::vector<double>{4, 4}));
    EXPECT_EQ(testo(Ordinarie, 5), "8,00");
    digita(Ore, 6, "7");
    EXPECT_EQ(split(Rossi, 20, 6), std::vector<double>{0});
    EXPECT_EQ(dip(Rossi)["cau"][0]["gg"][1]["cdc"][0]["cod"], 10); // the day's cost centre
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
}

TEST_F(GrigliaDipendenteTest, DragFillsARangeAsOneUndoStep) {
    carica(12, "3"); // the upper grid shows overtime
    const int stati = statiUndo();
    premiOre(4); // 2,0
    // Thursday 7th to Saturday 9th, Ferie and overtime.
    trascina(Ferie, 7, Straordinario, 9);
    EXPECT_FALSE(window->PannelloOre().button(4)->Down()); // a range releases the button
    EXPECT_EQ(statiUndo(), stati + 1);
    for (int g : {7, 8, 9}) {
        SCOPED_TRACE(g);
        // Ferie: none on a Saturday without workable hours.
        EXPECT_EQ(split(Rossi, 20, g), std::vector<double>{g == 9 ? 0.0 : 2.0});
        EXPECT_EQ(split(Rossi, 30, g), std::vector<double>{2});
        EXPECT_EQ(testo(Straordinario, g), "2,00");
        // The upper grid shows the overtime.
        EXPECT_EQ(m().testoCella(Rossi, M::colonnaGiorno(g)), "2,00");
    }
    // The ordinary hours make room for Ferie.
    EXPECT_EQ(split(Rossi, 1, 7), std::vector<double>{6});
    EXPECT_EQ(testo(Ordinarie, 7), "6,00");
    EXPECT_EQ(m().testoCella(Rossi, 1), "6,00");
    EXPECT_EQ(d().testoCella(Straordinario, 0), "3");

    // One undo takes the whole range back.
    EXPECT_TRUE(premi(*window, "acUndo"));
    EXPECT_EQ(split(Rossi, 20, 7), std::vector<double>{});
    EXPECT_EQ(split(Rossi, 1, 7), std::vector<double>{8});
    EXPECT_EQ(testo(Straordinario, 7), "");
    EXPECT_EQ(d().testoCella(Straordinario, 0), "1");
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
}

TEST_F(GrigliaDipendenteTest, BooksHoursInEmployeeSelectionMode) {
    carica(12, "0");
    EXPECT_EQ(window->Stato(), sfSelezioneDipendente);
    EXPECT_FALSE(m().flags(m().index(Rossi, M::colonnaGiorno(4))) & Qt::ItemIsEditable);
    scegli(Esposito);
    digita(Ordinarie, 4, "7");
    EXPECT_EQ(split(Esposito, 1, 4), std::vector<double>{7});
    EXPECT_EQ(m().testoCella(Esposito, M::colonnaGiorno(4)), "7,00");
    // The mouse over the grid gives it the focus, which keeps the hour buttons usable.
    window->activateWindow();
    QTest::mouseMove(grDip().viewport(), grDip().visualRect(d().index(Ferie, col(4))).center());
    window->gestiGrigliaDipendente().mouseMove();
    EXPECT_TRUE(window->pannelloDipendente().isGrDipWithFocus());
    EXPECT_TRUE(window->PannelloOre().oreAttive());
    window->PannelloOre().button(4)->SetDown(true);
    trascina(Ordinarie, 5, Ordinarie, 6);
    EXPECT_EQ(split(Esposito, 1, 5), std::vector<double>{2});
    EXPECT_EQ(split(Esposito, 1, 6), std::vector<double>{2});
    // Days outside his contract (he leaves on the 12th) are not his to book.
    const TJson prima = window->documento().documento();
    window->PannelloOre().button(4)->SetDown(true);
    trascina(Ordinarie, 20, Ordinarie, 20);
    EXPECT_EQ(window->documento().documento()["dipendenti"][2]["cau"],
              prima["dipendenti"][2]["cau"]);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
}

TEST_F(GrigliaDipendenteTest, TypingThroughTheCellEditor) {
    carica(12, "0"); // the upper grid takes no typing in this mode; this one does
    grDip().setFocus();
    grDip().setCurrentIndex(d().index(Straordinario, col(12)));
    QTest::keyClick(&grDip(), Qt::Key_3); // the first key opens the editor and is typed in it
    auto* editor = grDip().findChild<QLineEdit*>("editorOre");
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, ".5");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits a Return through its event queue
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
    EXPECT_EQ(split(Rossi, 30, 12), std::vector<double>{3.5});
    EXPECT_EQ(testo(Straordinario, 12), "3,50");
}

TEST_F(GrigliaDipendenteTest, NotesBox) {
    carica(12, "1");
    auto* note = window->findChild<QPlainTextEdit*>("lbCOMUNICAZIONI");
    // Leaving the box unchanged is no edit.
    window->pannelloDipendente().lbCOMUNICAZIONIExit();
    EXPECT_FALSE(window->isDatiModificati());
    EXPECT_EQ(dip(Rossi)["stato"], 0);
    const int stati = statiUndo();
    // The text is taken when the box loses the focus.
    window->activateWindow();
    QCoreApplication::processEvents(); // the platform's activation arrives as an event
    note->setFocus();
    ASSERT_TRUE(note->hasFocus());
    note->setPlainText("Trasferta a Lodi");
    EXPECT_EQ(dip(Rossi)["comunicazioni"], "");
    grDip().setFocus();
    EXPECT_EQ(dip(Rossi)["comunicazioni"], "Trasferta a Lodi");
    EXPECT_EQ(dip(Rossi)["stato"], 1);
    EXPECT_TRUE(window->isDatiModificati());
    EXPECT_EQ(window->Stato(), sfModifica);
    EXPECT_EQ(statiUndo(), stati + 1);

    // Notes still in the box when the month is saved are saved with it.
    note->setFocus();
    note->setPlainText("Trasferta a Lodi e Pavia");
    window->setPresenzeModificate(false);
    ASSERT_TRUE(window->SalvaPresenze());
    EXPECT_EQ(dip(Rossi)["comunicazioni"], "Trasferta a Lodi e Pavia");
    EXPECT_TRUE(window->isDatiModificati());

    // A locked employee's notes are read only: leaving the box keeps the lock.
    window->setPresenzeModificate(false);
    EXPECT_TRUE(premi(*window, "btAnnullaModifiche"));
    carica(20, "1");
    scegli(2);
    ASSERT_EQ(campo("lbCOGNOME"), "Greco");
    EXPECT_TRUE(note->isReadOnly());
    note->setFocus();
    note->setPlainText("altro");
    window->findChild<QLineEdit*>("lbNOME")->setFocus(); // focus out of the box
    window->pannelloDipendente().lbCOMUNICAZIONIExit();
    EXPECT_EQ(dip(2)["stato"], 2);
    EXPECT_EQ(dip(2)["comunicazioni"], "Busta paga già emessa");
    EXPECT_FALSE(window->isDatiModificati());
}

TEST_F(GrigliaDipendenteTest, AFailedDescriptionIsToldOnce) {
    carica(12, "1");
    TJson doc = window->documento().documento();
    doc["dipendenti"][0]["cau"][2]["cod"] = 99;
    window->documento().sostituisci(doc);
    EXPECT_TRUE(premi(*window, "btMostraTipoCausale"));
    ASSERT_EQ(ui.texts(), QStringList{"Causale 99 non trovata nel contratto 101"});
    EXPECT_EQ(d().testoCella(Straordinario, 2), "99");
    EXPECT_EQ(d().testoCella(Straordinario, 3), "");
    EXPECT_EQ(d().testoCella(Ferie, 3), "Ferie");
    // Its hours cannot be booked: told once for the whole range, nothing written.
    premiOre(4);
    trascina(Straordinario, 4, Straordinario, 6);
    ASSERT_EQ(ui.shown.size(), 2);
    EXPECT_EQ(split(Rossi, 99, 4), std::vector<double>{});
}

// After edits of both grids, the per-employee grid shows what one built afresh from the
// same document shows.
TEST_F(GrigliaDipendenteTest, EditsLeaveTheGridEqualToAFreshOne) {
    carica(12, "2");
    window->gestiGriglia().mouseMove();
    m().setData(m().index(Rossi, M::colonnaGiorno(11)), "4");
    digita(Straordinario, 12, "3");
    premiOre(16);
    trascina(Ordinarie, 13, Ferie, 15);
    window->findChild<QToolButton*>("BtnHLvMc")->setChecked(true);
    digita(Ore, 18, "5,5");
    TDocumentoPresenze copia;
    copia.carica(window->documento().documento(), window->documento().mese());
    D fresca;
    fresca.setColoriSistema(d().coloriSistema());
    fresca.setDocumento(&copia);
    fresca.setOreLavorabiliModificabili(true);
    fresca.mostra(0);
    ASSERT_EQ(fresca.rowCount(), d().rowCount());
    ASSERT_EQ(fresca.columnCount(), d().columnCount());
    for (int r = 0; r < d().rowCount(); ++r) {
        for (int c = 0; c < d().columnCount(); ++c) {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            if (c != 3) { // descriptions come from the server
                ASSERT_EQ(d().testoCella(r, c), fresca.testoCella(r, c));
            }
            const TColoreCella a = d().grDipGetCellColor(r, c);
            const TColoreCella b = fresca.grDipGetCellColor(r, c);
            ASSERT_EQ(a.sfondo, b.sfondo);
            ASSERT_EQ(a.testo, b.testo);
        }
    }
}

} // namespace

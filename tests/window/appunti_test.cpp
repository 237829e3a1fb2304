// The per-causale grid's clipboard and keys on the demo server: blocks pasted with their refused
// cells listed, copy and paste, Delete and undo, Tab and Enter, hour buttons.

#include "azioni.h"
#include "mesetest.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/model/ListaCircolareU.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/pannelli/CausalButton.h"
#include "presenze/pannelli/PannelloOre.h"
#include "presenze/pannelli/StatusBar.h"
#include "printers.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

namespace {

// Company 12, March 2024, "Ore ordinarie": Rossi (row 2), Bianchi (3, hired on the 16th),
// Esposito (4, left on the 12th), Ferrari (5), Colombo (6, notes only).
class AppuntiTest : public MeseTest {
protected:
    void SetUp() override {
        MeseTest::SetUp();
        carica();
    }
    QString testo(int riga, int giorno) const {
        return window->grigliaModel().testoCella(riga, M::colonnaGiorno(giorno));
    }
    void vaiA(int riga, int giorno) {
        window->griglia().setCurrentIndex(
            window->grigliaModel().index(riga, M::colonnaGiorno(giorno)));
    }
    QString stato() const { return window->statusBar().panelText(0); }
};

TEST_F(AppuntiTest, ABlockFromASpreadsheetListsTheCellsItCannotTakeThenPastesTheRest) {
    const TJson prima = window->documento().documento();
    const int stati = window->listaUndo()->count();
    // Decimal comma and point, a quoted cell, CRLF, a trailing line break; from Ferrari's
    // 28th: past the last day, over Colombo (notes only) and past the last employee.
    const QString blocco = "1,5\t2.5\t\"3\"\tabc\t4\r\n1\t1\t1\t1\t1\r\n2\t2\r\n";
    vaiA(5, 28);
    ui.queueAnswer(TUserInterface::No);
    window->gestiGriglia().incollaTesto(blocco);
    ASSERT_EQ(ui.shown.size(), 1);
    const QString anteprima = ui.shown[0].text;
    EXPECT_TRUE(
        anteprima.startsWith("9 celle non possono essere incollate. Incollo le altre 3 celle?\n\n"))
        << anteprima.toStdString();
    for (const char* riga : {"Ferrari Anna, giorno 31: \"abc\" (non è un numero)",
                             "Ferrari Anna, oltre l'ultimo giorno: \"4\" (fuori dalla griglia)",
                             "Colombo Paolo, giorno 28: \"1\" (dipendente non modificabile)",
                             "Colombo Paolo, giorno 31: \"1\" (dipendente non modificabile)",
                             "oltre l'ultimo dipendente, giorno 28: \"2\" (fuori dalla griglia)"})
        EXPECT_TRUE(anteprima.contains(QString::fromUtf8(riga))) << riga;
    // No: nothing changes.
    EXPECT_EQ(window->documento().documento(), prima);
    EXPECT_EQ(window->listaUndo()->count(), stati);

    ui.queueAnswer(TUserInterface::Yes);
    window->gestiGriglia().incollaTesto(blocco);
    EXPECT_EQ(testo(5, 28), "1,50");
    EXPECT_EQ(testo(5, 29), "2,50");
    EXPECT_EQ(testo(5, 30), "3,00");
    EXPECT_EQ(testo(6, 28), "8,00"); // Colombo as he was
    EXPECT_EQ(stato(), "3 celle incollate, 9 scartate");
    EXPECT_EQ(window->listaUndo()->count(), stati + 1);

    // One undo step takes the whole paste back.
    EXPECT_TRUE(premi(*window, "acUndo"));
    EXPECT_EQ(window->documento().documento()["dipendenti"][3]["cau"],
              prima["dipendenti"][3]["cau"]);
    EXPECT_EQ(testo(5, 28), "4,00");
}

TEST_F(AppuntiTest, TextsThatAreNotADaysHoursAreListedAsRefused) {
    // From Rossi's Monday the 11th: three texts that are not a day's hours, "Max" and 24.
    vaiA(2, 11);
    ui.queueAnswer(TUserInterface::Yes);
    window->gestiGriglia().incollaTesto("1e307\t30\t24,5\t99\t24\n");
    ASSERT_EQ(ui.shown.size(), 1);
    const QString anteprima = ui.shown[0].text;
    EXPECT_TRUE(
        anteprima.startsWith("3 celle non possono essere incollate. Incollo le altre 2 celle?"))
        << anteprima.toStdString();
    for (const char* riga :
         {"giorno 11: \"1e307\" (non è un numero)", "giorno 12: \"30\" (più di 24 ore)",
          "giorno 13: \"24,5\" (più di 24 ore)"})
        EXPECT_TRUE(anteprima.contains(QString::fromUtf8(riga))) << riga;
    for (int giorno : {11, 12, 13})
        EXPECT_EQ(testo(2, giorno), "8,00") << giorno;
    EXPECT_EQ(testo(2, 14), "8,00"); // "Max": his workable hours
    EXPECT_EQ(testo(2, 15), "24,00");
    EXPECT_EQ(stato(), "2 celle incollate, 3 scartate");
}

TEST_F(AppuntiTest, HoursOnADayWithoutContractAreListedNotLostSilently) {
    // Esposito leaves on the 12th: the days after have no contract and store no hours. An
    // empty cell there writes nothing and is no refusal.
    vaiA(4, 12);
    ui.queueAnswer(TUserInterface::Yes);
    window->gestiGriglia().incollaTesto("6\t8\t\n");
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].text, "1 cella non può essere incollata. Incollo le altre 2 celle?\n\n"
                                "Esposito Luca, giorno 13: \"8\" (giorno senza contratto)");
    EXPECT_EQ(testo(4, 12), "6,00");
    EXPECT_EQ(stato(), "2 celle incollate, 1 scartata");
}

TEST_F(AppuntiTest, CopyThenPasteCarriesARectangle) {
    auto& sel = *window->griglia().selectionModel();
    auto& m = window->grigliaModel();
    sel.select(QItemSelection(m.index(2, M::colonnaGiorno(4)), m.index(3, M::colonnaGiorno(8))),
               QItemSelectionModel::ClearAndSelect);
    window->griglia().setFocus();
    QTest::keyClick(&window->griglia(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* dati = QApplication::clipboard()->mimeData();
    ASSERT_NE(dati, nullptr);
    // Rossi: Ferie on the 4th leaves no ordinary hours; Bianchi is not hired yet.
    EXPECT_EQ(dati->text(), "\t8,00\t8,00\t8,00\t8,00\n\t\t\t\t\n");
    EXPECT_TRUE(dati->html().startsWith("<table><tr><td></td><td>8,00</td>"));

    // Onto Esposito and Ferrari: the empty cells clear, the others take the hours.
    vaiA(4, 4);
    QTest::keyClick(&window->griglia(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
    for (int g = 4; g <= 8; ++g) {
        EXPECT_EQ(testo(4, g), testo(2, g)) << g;
        EXPECT_EQ(testo(5, g), "") << g;
    }
    EXPECT_EQ(stato(), "10 celle incollate, 0 scartate");
}

TEST_F(AppuntiTest, InEmployeeSelectionModeNothingIsPasted) {
    auto* filtro = window->findChild<QComboBox*>("TipoCausale");
    filtro->setCurrentIndex(filtro->findData("0"));
    window->gestiGriglia().mouseMove();
    const TJson prima = window->documento().documento();
    vaiA(2, 5);
    window->gestiGriglia().incollaTesto("1\t2\n");
    EXPECT_EQ(window->documento().documento(), prima);
    EXPECT_EQ(stato(), "Scegliere una tipologia di causale per incollare le ore.");
}

} // namespace

namespace {

using AccessibilitaTest = AppuntiTest;

TEST_F(AccessibilitaTest, ADayCellSaysWhoseDayItIsAndWhatItsColoursMean) {
    auto& m = window->grigliaModel();
    auto ruolo = [&](int riga, int giorno, int r) {
        return m.index(riga, M::colonnaGiorno(giorno)).data(r).toString();
    };
    const QString nome = ruolo(2, 5, Qt::AccessibleTextRole);
    EXPECT_TRUE(nome.startsWith("Rossi Mario, ")) << nome.toStdString();
    EXPECT_TRUE(nome.endsWith(": 8,00 ore")) << nome.toStdString();
    EXPECT_TRUE(ruolo(2, 4, Qt::AccessibleTextRole).endsWith(": nessuna ora"));
    // What the colours say, in words: Sunday the 3rd, Saturday the 2nd.
    EXPECT_EQ(ruolo(2, 3, Qt::ToolTipRole), "domenica");
    EXPECT_EQ(ruolo(2, 2, Qt::AccessibleDescriptionRole), "sabato");
    EXPECT_EQ(ruolo(2, 5, Qt::ToolTipRole), "");
    // A day whose ordinary hours no longer balance.
    modifica(5);
    EXPECT_EQ(ruolo(2, 7, Qt::ToolTipRole), "ore ordinarie che non tornano con le ore lavorabili");
    // A locked employee (pay slip issued): every day says so.
    TJson doc = window->documento().documento();
    doc["dipendenti"][0]["stato"] = 2;
    window->documento().sostituisci(doc);
    EXPECT_TRUE(premi(*window, "btMostraTipoCausale"));
    EXPECT_EQ(ruolo(2, 5, Qt::ToolTipRole), "dipendente bloccato: busta paga già emessa");
    EXPECT_EQ(ruolo(2, 3, Qt::ToolTipRole), "dipendente bloccato: busta paga già emessa; domenica");
}

TEST_F(AccessibilitaTest, TabFollowsTheReadingOrderOfTheWindow) {
    // The controls Tab reaches with a month loaded (the period and the company are locked),
    // from the month's pick list round to it again: the toolbar rows, the upper grid, the
    // employee's particulars and grid, the panel's buttons (undo and redo each with a step).
    modifica(1);
    modifica(2);
    EXPECT_TRUE(premi(*window, "acUndo"));
    QStringList catena;
    QWidget* inizio = window->findChild<QComboBox*>("cbMese");
    QWidget* w = inizio;
    do {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            window->isAncestorOf(w))
            catena << w->accessibleName();
        w = w->nextInFocusChain();
    } while (w != inizio && catena.size() < 100);
    const QStringList attesa =
        QStringLiteral("Esci|Verifica|Causale Precedente|Filtro Tipologia Causale|"
                       "Causale Successiva|Mostra Orari Tipologia Causale|"
                       "Annulla modifiche e scegli altra azienda|"
                       "Salva le presenze e scegli altra azienda|Copia|Incolla riga|"
                       "Incolla colonna|Importa da file…|Dipendente|1/3|1/2|2/3|Aut|Ripristino|"
                       "Presenze per causale|Cognome|Nome|Codice|Codice fiscale|In forza Dal|Al|"
                       "Inquadramento|Comunicazioni|Causali del dipendente|Annulla|Ripeti")
            .split(QLatin1Char('|'));
    EXPECT_EQ(catena, attesa) << catena.join("|").toStdString();
}

} // namespace

namespace {

using TastieraTest = AppuntiTest;

TEST_F(TastieraTest, DeleteEmptiesTheSelectionAndCtrlZTakesItBack) {
    auto& sel = *window->griglia().selectionModel();
    auto& m = window->grigliaModel();
    const TJson prima = window->documento().documento();
    sel.select(QItemSelection(m.index(4, M::colonnaGiorno(4)), m.index(5, M::colonnaGiorno(6))),
               QItemSelectionModel::ClearAndSelect);
    // Shortcuts answer in the active window.
    window->activateWindow();
    QCoreApplication::processEvents();
    window->griglia().setFocus();
    QTest::keyClick(&window->griglia(), Qt::Key_Delete);
    for (int r : {4, 5})
        for (int g = 4; g <= 6; ++g)
            EXPECT_EQ(testo(r, g), "") << r << " " << g;
    // Only cells with hours are emptied (Esposito is ill on the 4th and 5th).
    EXPECT_EQ(stato(), "4 celle svuotate");

    // Ctrl+Z: the whole deletion back in one step; Ctrl+Y again.
    QTest::keyClick(&window->griglia(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->documento().documento()["dipendenti"], prima["dipendenti"]);
    EXPECT_EQ(testo(5, 4), "4,00");
    QTest::keyClick(&window->griglia(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(testo(5, 4), "");
}

// One cell copied, pasted and emptied: the status bar counts it in the singular.
TEST_F(TastieraTest, OneCellIsCountedInTheSingular) {
    window->activateWindow();
    QCoreApplication::processEvents();
    window->griglia().setFocus();
    const struct {
        int riga;
        int giorno;
        Qt::Key tasto;
        Qt::KeyboardModifiers modificatori;
        const char* stato;
    } passi[] = {
        {5, 6, Qt::Key_C, Qt::ControlModifier, "1 cella copiata"},
        {2, 7, Qt::Key_V, Qt::ControlModifier, "1 cella incollata, 0 scartate"},
        {2, 7, Qt::Key_Delete, Qt::NoModifier, "1 cella svuotata"},
    };
    for (const auto& p : passi) {
        SCOPED_TRACE(p.stato);
        vaiA(p.riga, p.giorno);
        QTest::keyClick(&window->griglia(), p.tasto, p.modificatori);
        EXPECT_EQ(stato(), QString::fromUtf8(p.stato));
    }
    EXPECT_EQ(testo(2, 7), "");
}

TEST_F(TastieraTest, F6LeavesTheGridWhereTabMovesBetweenCells) {
    window->activateWindow();
    QCoreApplication::processEvents();
    vaiA(2, 5);
    window->griglia().setFocus();
    QTest::keyClick(&window->griglia(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &window->griglia());
    EXPECT_EQ(window->griglia().currentIndex().column(), M::colonnaGiorno(6));
    // Forwards to the employee's particulars, back to the last button of the toolbar.
    QTest::keyClick(&window->griglia(), Qt::Key_F6);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), "Cognome");
    window->griglia().setFocus();
    QTest::keyClick(&window->griglia(), Qt::Key_F6, Qt::ShiftModifier);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), "Ripristino");
}

} // namespace

namespace {

TEST_F(TastieraTest, EnterCommitsAndMovesDownTabMovesRightEscLeavesTheCell) {
    auto& g = window->griglia();
    window->activateWindow();
    QCoreApplication::processEvents();
    vaiA(2, 5);
    g.setFocus();
    const TJson prima = window->documento().documento();
    // Esc: the typed text is dropped, the document is as it was.
    QTest::keyClicks(&g, "3");
    ASSERT_NE(QApplication::focusWidget(), &g) << "an editor is open";
    // The typed digit replaces what the cell showed.
    EXPECT_EQ(QApplication::focusWidget()->property("text").toString(), "3");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(window->documento().documento(), prima);
    EXPECT_EQ(g.currentIndex().row(), 2);
    // Enter: written, the cell below becomes current.
    QTest::keyClick(&g, Qt::Key_F2);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "6,5");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits after the key
    EXPECT_EQ(testo(2, 5), "6,50");
    EXPECT_EQ(g.currentIndex().row(), 3);
    EXPECT_EQ(g.currentIndex().column(), M::colonnaGiorno(5));
    // Tab: written, the cell on the right.
    vaiA(5, 5);
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(testo(5, 5), "2,00");
    EXPECT_EQ(g.currentIndex().row(), 5);
    EXPECT_EQ(g.currentIndex().column(), M::colonnaGiorno(6));
}

} // namespace

namespace {

TEST_F(TastieraTest, HourButtonsFromTheKeyboardFillTheSelectionWithSpace) {
    auto& g = window->griglia();
    auto& m = window->grigliaModel();
    window->activateWindow();
    QCoreApplication::processEvents();
    g.setFocus();
    // Alt+4: the fourth button (2,0 hours), its hint says so.
    TCausalButton* b = window->PannelloOre().buttons()[3];
    EXPECT_TRUE(b->toolTip().endsWith("(Alt+4)")) << b->toolTip().toStdString();
    QTest::keyClick(&g, Qt::Key_4, Qt::AltModifier);
    ASSERT_TRUE(b->Down());
    EXPECT_EQ(window->PannelloOre().OreSelezionate(), 2.0);
    // Space over a selection fills it as a drag would: one step.
    const int stati = window->listaUndo()->count();
    g.selectionModel()->select(
        QItemSelection(m.index(2, M::colonnaGiorno(12)), m.index(3, M::colonnaGiorno(13))),
        QItemSelectionModel::ClearAndSelect);
    g.selectionModel()->setCurrentIndex(m.index(2, M::colonnaGiorno(12)),
                                        QItemSelectionModel::NoUpdate);
    QTest::keyClick(&g, Qt::Key_Space);
    for (int r : {2, 3})
        for (int giorno : {12, 13})
            EXPECT_EQ(testo(r, giorno), r == 3 ? "" : "2,00") << r << " " << giorno;
    EXPECT_EQ(window->listaUndo()->count(), stati + 1);
    // A range is a one-shot fill: the button is up again; Space now opens the cell's editor,
    // which is still open when the window goes (nothing is written then).
    EXPECT_FALSE(b->Down());
    QTest::keyClick(&g, Qt::Key_Space);
    EXPECT_EQ(window->listaUndo()->count(), stati + 1);
    EXPECT_NE(QApplication::focusWidget(), &g);
}

} // namespace

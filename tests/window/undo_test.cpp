// Undo and redo in the attendance window on the demo server: back to the loaded month, the bound
// of twenty steps, fills, the cursor, and cells that cannot be written.

#include "azioni.h"
#include "mesetest.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/model/ListaCircolareU.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/pannelli/CausalButton.h"
#include "presenze/pannelli/PannelloOre.h"
#include "testui.h"
#include "JSON/memtable.h"

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Undo and redo in the window against the demo server.
using UndoTest = MeseTest;

TEST_F(UndoTest, UndoAndRedoWalkTheEditsBackToTheLoadedMonth) {
    carica();
    EXPECT_EQ(cella(), "8,00"); // as loaded
    EXPECT_TRUE(log.contains("SalvaStatoUndo : Len 1  Index 0 "));
    // Nothing to undo or redo yet.
    EXPECT_FALSE(undoAttivo());
    EXPECT_FALSE(redoAttivo());
    // A script of steps: e<k> types k, u undoes, r redoes; then the cell and the buttons,
    // each on exactly when it has a step to take.
    struct Passo {
        const char* azione;
        const char* cella;
        bool undo, redo;
    };
    const Passo passi[] = {
        {"e1", "1,00", true, false}, {"u", "8,00", false, true}, // loaded hours back
        {"u", "8,00", false, true},  {"r", "1,00", true, false}, // nothing before the load
        {"r", "1,00", true, false},  {"e2", "2,00", true, false}, {"e3", "3,00", true, false},
        {"u", "2,00", true, true},   {"u", "1,00", true, true},   {"e4", "4,00", true, false},
        {"r", "4,00", true, false},  {"u", "1,00", true, true}, // the redo of 2, 3 is gone
        {"u", "8,00", false, true},  {"u", "8,00", false, true},
    };
    for (const Passo& p : passi) {
        SCOPED_TRACE(p.azione);
        const QString a = QString::fromLatin1(p.azione);
        if (a.startsWith('e'))
            modifica(a.mid(1).toInt());
        else // a button that is off presses nothing
            (void)premi(*window, a == "u" ? "acUndo" : "acRedo");
        EXPECT_EQ(cella(), p.cella);
        EXPECT_EQ(undoAttivo(), p.undo);
        EXPECT_EQ(redoAttivo(), p.redo);
    }
    EXPECT_TRUE(window->isDatiModificati()); // undo does not clear the modified flag
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
}

TEST_F(UndoTest, TwentyFiveEditsKeepTheLatestTwenty) {
    carica();
    // Edit k types k hours less 12 from the 13th on: no more than a day's hours.
    for (int k = 1; k <= 25; ++k)
        modifica(k > 12 ? k - 12 : k);
    QStringList visti;
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(bool(premi(*window, "acUndo")), i < 19); // then undo is off
        visti << cella();
    }
    EXPECT_EQ(visti[18], "6,00"); // 19 steps back
    EXPECT_EQ(visti.last(), "6,00");
    EXPECT_EQ(visti[17], "7,00");
    EXPECT_TRUE(log.contains("Undo 0 "));
}

TEST_F(UndoTest, UndoOfADayFillRestoresEveryEmployee) {
    carica();
    const TJson caricato = window->documento().documento();
    const QString totale = window->grigliaModel().testoCella(0, M::colonnaGiorno(12));
    window->PannelloOre().button(0)->SetDown(true); // "0": clears
    window->gestiGriglia().dblClickCell(1, M::colonnaGiorno(12));
    for (int r = 2; r <= 5; ++r)
        EXPECT_EQ(window->grigliaModel().testoCella(r, M::colonnaGiorno(12)), "") << r;
    EXPECT_TRUE(premi(*window, "acUndo"));
    EXPECT_EQ(window->documento().documento(), caricato);
    EXPECT_EQ(window->grigliaModel().testoCella(2, M::colonnaGiorno(12)), "8,00");
    EXPECT_EQ(window->grigliaModel().testoCella(0, M::colonnaGiorno(12)), totale);
}

TEST_F(UndoTest, WithNoMonthUndoChangesNothing) {
    EXPECT_FALSE(premi(*window, "acUndo"));
    EXPECT_FALSE(premi(*window, "acRedo"));
    // Nor from the keyboard.
    QTest::keySequence(window.get(), QKeySequence::Undo);
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_FALSE(log.contains("Undo -1 "));
    EXPECT_FALSE(log.contains("Redo -1 "));
    EXPECT_FALSE(undoAttivo());
    EXPECT_FALSE(window->documento().isCaricato());
}

// Where the clerk's keys go: into the grid after a load; back to the cell a step changed after
// undo and redo, wherever the cursor was; undo and redo on while the hour buttons are used.
TEST_F(UndoTest, TheCursorStaysWhereTheClerkWorks) {
    // The clerk chose the month last: the load disables that field, which held the keyboard.
    window->activateWindow();
    window->findChild<QWidget*>(QStringLiteral("cbMese"))->setFocus();
    QApplication::processEvents();
    // Company 20 in June 2024: its first employee is locked.
    ASSERT_TRUE(apriMese(*window, 20, QStringLiteral("Giugno"), 2024, "1"));
    // The load gives the grid the keyboard on the first cell that takes hours: a digit typed
    // goes there, not into the notes, nor into a locked employee's row.
    EXPECT_TRUE(window->griglia().hasFocus());
    const QModelIndex primo = window->griglia().currentIndex();
    ASSERT_TRUE(primo.isValid());
    EXPECT_TRUE(window->grigliaModel().flags(primo) & Qt::ItemIsEditable);
    EXPECT_GT(primo.row(), 2);
    window->setPresenzeModificate(false);
    carica();

    // Edits on two rows; the cursor elsewhere; undo puts it on the cell it changed.
    using M = TGrigliaPresenzeModel;
    M& m = window->grigliaModel();
    ASSERT_TRUE(m.setData(m.index(4, M::colonnaGiorno(11)), QStringLiteral("3")));
    ASSERT_TRUE(m.setData(m.index(2, M::colonnaGiorno(12)), QStringLiteral("5")));
    window->griglia().setCurrentIndex(m.index(5, M::colonnaGiorno(20)));
    EXPECT_TRUE(premi(*window, "acUndo"));
    EXPECT_EQ(window->griglia().currentIndex(), m.index(2, M::colonnaGiorno(12)));
    EXPECT_TRUE(premi(*window, "acUndo"));
    EXPECT_EQ(window->griglia().currentIndex(), m.index(4, M::colonnaGiorno(11)));
    EXPECT_TRUE(premi(*window, "acRedo"));
    EXPECT_EQ(window->griglia().currentIndex(), m.index(4, M::colonnaGiorno(11)));
    EXPECT_EQ(m.testoCella(4, M::colonnaGiorno(11)), "3,00");

    // An hour button pressed takes the focus from the grids: undo and redo stay on.
    window->PannelloOre().button(4)->premi();
    EXPECT_TRUE(undoAttivo());
    EXPECT_TRUE(redoAttivo());
}

// A day that takes no hours (outside the contract: a cleared cell is still written there)
// looks so, and says why.
TEST_F(UndoTest, CellsThatCannotBeWrittenLookMutedAndSayWhy) {
    using M = TGrigliaPresenzeModel;
    // Company 12 in March 2024: Bianchi is hired on the 16th, Esposito leaves on the 12th.
    carica();
    M& m = window->grigliaModel();
    const TColoriSistema colori = m.coloriSistema();
    int bianchi = -1;
    for (int r = 2; r < m.rowCount(); ++r)
        if (m.testoCella(r, 3) == "Bianchi")
            bianchi = r;
    ASSERT_GT(bianchi, 0);
    const QModelIndex fuori = m.index(bianchi, M::colonnaGiorno(5));
    const QModelIndex dentro = m.index(bianchi, M::colonnaGiorno(20));
    EXPECT_EQ(m.data(fuori, Qt::BackgroundRole).value<QBrush>().color(), colori.menu);
    EXPECT_TRUE(m.data(fuori, Qt::ToolTipRole).toString().contains("non modificabile: "))
        << m.data(fuori, Qt::ToolTipRole).toString().toStdString();
    EXPECT_EQ(m.data(fuori, Qt::AccessibleDescriptionRole), m.data(fuori, Qt::ToolTipRole));
    EXPECT_NE(m.data(dentro, Qt::BackgroundRole).value<QBrush>().color(), colori.menu);
    EXPECT_FALSE(m.data(dentro, Qt::ToolTipRole).toString().contains("non modificabile"));
}

} // namespace

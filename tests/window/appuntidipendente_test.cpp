// The per-employee grid's clipboard and keys on the demo server: pasted blocks, copy, Delete,
// hour buttons, and undo and redo where the clerk is.

#include "azioni.h"
#include "grigliadipendentetest.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/pannelli/StatusBar.h"
#include "printers.h"

#include <QApplication>
#include <QClipboard>
#include <QToolButton>

namespace {

// The per-employee grid of Rossi (company 12, March 2024: the 1st is a Friday) with the
// clipboard and the keyboard.
class AppuntiDipendenteTest : public GrigliaDipendenteTest {
protected:
    void SetUp() override {
        GrigliaDipendenteTest::SetUp();
        carica(12, "1");
        scegli(Rossi);
    }
    void vaiA(int riga, int giorno) { grDip().setCurrentIndex(d().index(riga, col(giorno))); }
    void seleziona(int riga1, int giorno1, int riga2, int giorno2) {
        grDip().selectionModel()->select(
            QItemSelection(d().index(riga1, col(giorno1)), d().index(riga2, col(giorno2))),
            QItemSelectionModel::ClearAndSelect);
    }
    // Shortcuts answer in the active window.
    void tastiera() {
        window->activateWindow();
        QCoreApplication::processEvents();
        grDip().setFocus();
    }
    QString stato() const { return window->statusBar().panelText(0); }
};

TEST_F(AppuntiDipendenteTest, ABlockListsTheCellsItCannotTakeThenPastesTheRestAsOneStep) {
    const TJson prima = window->documento().documento();
    const int stati = statiUndo();
    // From the workable hours of Monday the 4th (not typed into without "HLv") down over
    // the ordinary hours, Ferie and overtime, a text, and a row past the last causale.
    const QString blocco = "9\t9\r\n7\t6.5\r\n8\tdue\r\n1\t1\r\n3\t3\r\n";
    vaiA(Ore, 4);
    ui.queueAnswer(TUserInterface::No);
    window->gestiGrigliaDipendente().incollaTesto(blocco);
    ASSERT_EQ(ui.shown.size(), 1);
    const QString anteprima = ui.shown[0].text;
    EXPECT_TRUE(
        anteprima.startsWith("5 celle non possono essere incollate. Incollo le altre 5 celle?\n\n"))
        << anteprima.toStdString();
    for (const char* riga : {"Ore Lavorabili, giorno 4: \"9\" (ore lavorabili non modificabili)",
                             "Ore Lavorabili, giorno 5: \"9\" (ore lavorabili non modificabili)",
                             "Ferie, giorno 5: \"due\" (non è un numero)",
                             "oltre l'ultima causale, giorno 4: \"3\" (fuori dalla griglia)",
                             "oltre l'ultima causale, giorno 5: \"3\" (fuori dalla griglia)"})
        EXPECT_TRUE(anteprima.contains(QString::fromUtf8(riga))) << riga;
    EXPECT_EQ(window->documento().documento(), prima);

    ui.queueAnswer(TUserInterface::Yes);
    window->gestiGrigliaDipendente().incollaTesto(blocco);
    // Ferie on the 4th already held 8: not written again, so no recalculation takes back
    // the ordinary hours pasted beside it; the day shows as unbalanced.
    EXPECT_EQ(testo(Ordinarie, 4), "7,00");
    EXPECT_EQ(testo(Ferie, 4), "8,00");
    EXPECT_EQ(testo(Ordinarie, 5), "6,50");
    EXPECT_EQ(testo(Straordinario, 4), "1,00");
    EXPECT_EQ(testo(Straordinario, 5), "1,00");
    EXPECT_EQ(stato(), "5 celle incollate, 5 scartate");
    EXPECT_EQ(statiUndo(), stati + 1);
    EXPECT_EQ(dip(Rossi)["stato"], 1);
    // The upper grid shows the same day.
    EXPECT_EQ(m().testoCella(Rossi, M::colonnaGiorno(5)), "6,50");

    EXPECT_TRUE(premi(*window, "acUndo"));
    EXPECT_EQ(window->documento().documento()["dipendenti"], prima["dipendenti"]);
    EXPECT_EQ(testo(Ordinarie, 5), "8,00");
}

TEST_F(AppuntiDipendenteTest, CopyThenPasteCarriesARectangleAndALockedEmployeeTakesNothing) {
    // Ordinary hours and Ferie of the 4th and 5th (Ferie on the 4th), to the 11th and 12th.
    seleziona(Ordinarie, 4, Ferie, 5);
    tastiera();
    QTest::keyClick(&grDip(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "\t8,00\n8,00\t\n");
    EXPECT_EQ(stato(), "4 celle copiate");
    vaiA(Ordinarie, 11);
    QTest::keyClick(&grDip(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
    for (int r : {Ordinarie, Ferie})
        for (int g = 0; g < 2; ++g)
            EXPECT_EQ(testo(r, 11 + g), testo(r, 4 + g)) << r << " " << g;
    EXPECT_EQ(split(Rossi, 20, 11), std::vector<double>{8});

    // A locked employee: every cell is listed, nothing is written.
    TJson doc = window->documento().documento();
    doc["dipendenti"][0]["stato"] = 2;
    window->documento().sostituisci(doc);
    scegli(Rossi);
    vaiA(Straordinario, 6);
    window->gestiGrigliaDipendente().incollaTesto("2\t2\n");
    EXPECT_EQ(ui.texts(), QStringList{"2 celle non possono essere incollate:\n"
                                      "Straordinario 15%, giorno 6: \"2\" (dipendente non "
                                      "modificabile)\n"
                                      "Straordinario 15%, giorno 7: \"2\" (dipendente non "
                                      "modificabile)\n\nNessuna cella da incollare."});
    EXPECT_EQ(window->documento().documento(), doc);
}

TEST_F(AppuntiDipendenteTest, DeleteAndAnHourButtonWithSpaceWorkOnTheSelection) {
    const TJson prima = window->documento().documento();
    seleziona(Ordinarie, 4, Ferie, 5);
    tastiera();
    QTest::keyClick(&grDip(), Qt::Key_Delete);
    EXPECT_EQ(stato(), "2 celle svuotate");
    EXPECT_EQ(testo(Ferie, 4), "");
    // Ferie gone from the 4th: the ordinary hours are due again.
    EXPECT_EQ(testo(Ordinarie, 4), "8,00");
    EXPECT_EQ(testo(Ordinarie, 5), "");
    QTest::keyClick(&grDip(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->documento().documento()["dipendenti"], prima["dipendenti"]);

    // Alt+4 (2,0 hours), then Space over the overtime of the 11th..13th: one step.
    QTest::keyClick(&grDip(), Qt::Key_4, Qt::AltModifier);
    ASSERT_EQ(window->PannelloOre().OreSelezionate(), 2.0);
    seleziona(Straordinario, 11, Straordinario, 13);
    grDip().selectionModel()->setCurrentIndex(d().index(Straordinario, col(11)),
                                              QItemSelectionModel::NoUpdate);
    QTest::keyClick(&grDip(), Qt::Key_Space);
    for (int g = 11; g <= 13; ++g)
        EXPECT_EQ(testo(Straordinario, g), "2,00") << g;
    EXPECT_TRUE(premi(*window, "acUndo"));
    EXPECT_EQ(window->documento().documento()["dipendenti"], prima["dipendenti"]);
}

TEST_F(AppuntiDipendenteTest, ADayCellSaysWhichCausaleAndDayItIsAndWhatItsColoursMean) {
    const auto ruolo = [this](int riga, int giorno, int r) {
        return d().index(riga, col(giorno)).data(r).toString();
    };
    EXPECT_EQ(ruolo(Ferie, 4, Qt::AccessibleTextRole), "20 Ferie, lun 04: 8,00 ore");
    EXPECT_EQ(ruolo(Ordinarie, 4, Qt::AccessibleTextRole), "1 Ore ordinarie, lun 04: nessuna ora");
    EXPECT_EQ(ruolo(Ore, 5, Qt::AccessibleTextRole), "Ore Lavorabili, mar 05: 8,00 ore");
    EXPECT_EQ(ruolo(Ferie, 3, Qt::ToolTipRole), "domenica");
    EXPECT_EQ(ruolo(Ferie, 2, Qt::AccessibleDescriptionRole), "sabato");
    EXPECT_EQ(ruolo(Ferie, 5, Qt::ToolTipRole), "");
    digita(Straordinario, 7, "1");
    digita(Ordinarie, 7, "5");
    EXPECT_EQ(ruolo(Ordinarie, 7, Qt::ToolTipRole),
              "ore ordinarie che non tornano con le ore lavorabili");
}

TEST_F(AppuntiDipendenteTest, CellsThatAlreadyHoldThePastedHoursAreNotWrittenAgain) {
    // Ordinary hours 7,5 and an empty Ferie on the 5th, as a spreadsheet gives them: the
    // empty cell is no new absence, so the ordinary hours are not recalculated back to 8.
    vaiA(Ordinarie, 5);
    window->gestiGrigliaDipendente().incollaTesto("7,5\n0\n");
    EXPECT_EQ(testo(Ordinarie, 5), "7,50");
    EXPECT_EQ(testo(Ferie, 5), "");
    EXPECT_EQ(stato(), "2 celle incollate, 0 scartate");

    // A block equal to what the cells hold changes nothing and is no step to undo.
    const TJson prima = window->documento().documento();
    const int stati = statiUndo();
    vaiA(Ordinarie, 4);
    window->gestiGrigliaDipendente().incollaTesto("\t7,50\n8\t\n");
    ASSERT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
    EXPECT_EQ(window->documento().documento(), prima);
    EXPECT_EQ(statiUndo(), stati);
    EXPECT_EQ(stato(), "4 celle incollate, 0 scartate");
}

TEST_F(AppuntiDipendenteTest, InEmployeeSelectionTheKeyboardUndoesAndRedoesWhereItIs) {
    auto* filtro = window->findChild<QComboBox*>("TipoCausale");
    filtro->setCurrentIndex(filtro->findData("0"));
    scegli(Rossi);
    tastiera();
    vaiA(Straordinario, 6);
    QGuiApplication::clipboard()->setText("2\t2\n");
    QTest::keyClick(&grDip(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(testo(Straordinario, 7), "2,00");
    // The keys in the per-employee grid leave the keyboard there.
    QTest::keyClick(&grDip(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(testo(Straordinario, 7), "");
    EXPECT_EQ(QApplication::focusWidget(), &grDip());
    QTest::keyClick(&grDip(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(testo(Straordinario, 7), "2,00");

    // "Annulla" puts the focus on the upper grid, which in this mode switches off the hour
    // buttons; the undo and redo buttons beside them and the keys still follow the undo list.
    EXPECT_TRUE(premi(*window, "btUndo"));
    EXPECT_EQ(testo(Straordinario, 7), "");
    ASSERT_FALSE(window->PannelloOre().oreAttive());
    EXPECT_TRUE(window->findChild<QToolButton*>("btRedo")->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(testo(Straordinario, 6), "2,00");
    EXPECT_EQ(testo(Straordinario, 7), "2,00");
}

} // namespace

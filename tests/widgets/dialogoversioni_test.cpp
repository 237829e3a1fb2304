// The versions dialog: its looks, keys and answers, and that Enter never saves by accident.

#include "app/WidgetsUserInterface.h"
#include "printers.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Scelta = std::optional<std::vector<bool>>;
using Coppia = std::pair<QString, QString>;

// These texts are lookup keys as well as expectations: Mie and Server go to the dialog as the two
// version names, and the helpers then find radio buttons, detail boxes, table cells and the
// "Tutte: " buttons by them. They must differ from each other.
const QString Domanda = "Un altro utente ha salvato modifiche agli stessi dipendenti. Scegli, "
                        "per ciascuno, quale versione salvare.";
const QString Mie = "Le mie modifiche";
const QString Server = "Quelle del server";

// The order here fixes the row numbers the tests use and the positions in the answer: "Bianchi
// Anna (1002)" is row 1 and the second bool. In each item the clerk's own text comes before the
// server's.
std::vector<TUserInterface::TVoceScelta> voci() {
    return {
        {"Rossi Mario (1001)", "giorno 3: FE 8\ngiorno 4: FE 8", "giorno 3: MA 8"},
        {"Bianchi Anna (1002)", "giorno 10: ORD 6", "giorno 10: ORD 7\ngiorno 11: ORD 7"},
        {"Verdi Luca (1003)", "giorno 20: PE 4", "giorno 20: PE 2"},
    };
}

// The text must match exactly, and a button that is not there gives null, which the caller has to
// check as premi does.
QPushButton* pulsante(QDialog& d, const QString& testo) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == testo)
            return b;
    return nullptr;
}

QRadioButton* radio(QDialog& d, const QString& testo) {
    for (QRadioButton* b : d.findChildren<QRadioButton*>())
        if (b->text() == testo)
            return b;
    return nullptr;
}

// The detail boxes of the two versions, by their accessible names.
Coppia dettagli(QDialog& d) {
    // A box that is missing leaves its string empty, so it shows up as a failed comparison in the
    // test that called.
    QString primo, secondo;
    for (QPlainTextEdit* t : d.findChildren<QPlainTextEdit*>()) {
        EXPECT_TRUE(t->isReadOnly());
        if (t->accessibleName() == Mie)
            primo = t->toPlainText();
        else if (t->accessibleName() == Server)
            secondo = t->toPlainText();
        else
            ADD_FAILURE() << "riquadro senza nome: " << t->accessibleName().toStdString();
    }
    return {primo, secondo};
}

// Shows the choice and, from inside its modal loop, lets `agisci` act on it.
Scelta scegli(const std::function<void(QDialog&, QTableWidget&)>& agisci) {
    TWidgetsUserInterface ui;
    bool visto = false;
    // Queued before the dialog exists, because sceltaVersioni does not return until the dialog is
    // closed: the timer fires inside its modal loop. Capturing by reference holds, since this
    // function is still waiting in that call.
    QTimer::singleShot(0, [&] {
        // A failed ASSERT in here leaves only the lambda; `visto` then stays false and the check
        // after the modal call fails as well.
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        auto* tabella = d->findChild<QTableWidget*>();
        ASSERT_NE(tabella, nullptr);
        visto = true;
        agisci(*d, *tabella);
        // Whatever happened, the dialog does not stay open.
        if (d->isVisible())
            d->reject();
    });
    // The answer is nullopt when the dialog is cancelled, otherwise one bool per item in row
    // order, true for the clerk's version and false for the server's.
    Scelta scelta = ui.sceltaVersioni(Domanda, voci(), Mie, Server);
    EXPECT_TRUE(visto);
    return scelta;
}

void premi(QDialog& d, const QString& testo) {
    // The ASSERT avoids a click on a null pointer, but it returns only from premi: the test that
    // called goes on.
    QPushButton* b = pulsante(d, testo);
    ASSERT_NE(b, nullptr) << testo.toStdString();
    b->click();
}

TEST(SceltaVersioni, LooksLikeTheOtherConfirmationsAndEscapeCancels) {
    const Scelta scelta = scegli([](QDialog& d, QTableWidget& tabella) {
        EXPECT_EQ(d.windowTitle(), "Conferma");
        EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(d.findChild<QLabel*>()->text(), Domanda);
        // Default buttons are gathered in a list, so a second default would fail the comparison
        // just as a missing one would.
        QStringList testi, predefiniti;
        for (QPushButton* b : d.findChildren<QPushButton*>()) {
            testi << b->text();
            if (b->isDefault())
                predefiniti << b->text();
        }
        // Sorted because findChildren follows the object tree, not the alphabet; the expected list
        // is written in sorted order to match.
        testi.sort();
        EXPECT_EQ(testi, (QStringList{"Annulla", "Salva", "Tutte: " + Mie, "Tutte: " + Server}));
        EXPECT_EQ(predefiniti, QStringList{"Annulla"});
        // Every control the user can reach is named.
        for (QWidget* w : d.findChildren<QWidget*>()) {
            // The flag test also takes in widgets with strong or wheel focus, whose policies
            // include the Tab bit.
            if (w->focusPolicy() & Qt::TabFocus) {
                EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
            }
        }
        ASSERT_NE(radio(d, Mie), nullptr);
        EXPECT_EQ(radio(d, Mie)->accessibleName(), Mie);
        EXPECT_EQ(radio(d, Server)->accessibleName(), Server);
        // One row per item, in order, each on the clerk's own version.
        ASSERT_EQ(tabella.rowCount(), 3);
        EXPECT_EQ(tabella.item(1, 0)->text(), "Bianchi Anna (1002)");
        for (int riga = 0; riga < 3; ++riga)
            EXPECT_EQ(tabella.item(riga, 1)->text(), Mie);
        EXPECT_EQ(tabella.currentRow(), 0);
        EXPECT_TRUE(radio(d, Mie)->isChecked());
        // The keyboard starts in the list; Escape there cancels.
        ASSERT_EQ(d.focusWidget(), &tabella);
        QTest::keyClick(d.focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(scelta, std::nullopt);
}

// With "Annulla" as the default button, Return in the list closes the dialog as a cancel: the
// answer is nullopt, not three times true.
TEST(SceltaVersioni, EnterInTheListDoesNotSave) {
    const Scelta scelta = scegli([](QDialog& d, QTableWidget& tabella) {
        QTest::keyClick(&tabella, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(scelta, std::nullopt);
}

// Each row starts on the clerk's version, so saving at once gives true for all three; this is an
// answer, unlike the nullopt of a cancel.
TEST(SceltaVersioni, SavingUntouchedKeepsMyVersionOfEveryItem) {
    const Scelta scelta = scegli([](QDialog& d, QTableWidget&) { premi(d, "Salva"); });
    EXPECT_EQ(scelta, (std::vector<bool>{true, true, true}));
}

TEST(SceltaVersioni, TheKeyboardMovesBetweenRowsAndSwitchesTheirVersion) {
    const Scelta scelta = scegli([](QDialog& d, QTableWidget& tabella) {
        EXPECT_EQ(dettagli(d), Coppia("giorno 3: FE 8\ngiorno 4: FE 8", "giorno 3: MA 8"));
        // Moving the current row must also change the detail boxes and the radio buttons, which
        // show one item at a time.
        QTest::keyClick(&tabella, Qt::Key_Down);
        EXPECT_EQ(tabella.currentRow(), 1);
        EXPECT_EQ(dettagli(d), Coppia("giorno 10: ORD 6", "giorno 10: ORD 7\ngiorno 11: ORD 7"));
        QTest::keyClick(&tabella, Qt::Key_Space);
        EXPECT_EQ(tabella.item(1, 1)->text(), Server);
        EXPECT_TRUE(radio(d, Server)->isChecked());
        // The last row through its radio button, then back to mine.
        QTest::keyClick(&tabella, Qt::Key_Down);
        EXPECT_EQ(dettagli(d).first, "giorno 20: PE 4");
        EXPECT_TRUE(radio(d, Mie)->isChecked());
        // Row 2 goes to the server's version by the radio button and back by Space, so both ways
        // of choosing must act on the same state; it ends as true.
        radio(d, Server)->click();
        EXPECT_EQ(tabella.item(2, 1)->text(), Server);
        QTest::keyClick(&tabella, Qt::Key_Space);
        EXPECT_EQ(tabella.item(2, 1)->text(), Mie);
        EXPECT_TRUE(radio(d, Mie)->isChecked());
        // Back on the first row, the radio buttons follow it and leave the others be.
        QTest::keyClick(&tabella, Qt::Key_Up);
        QTest::keyClick(&tabella, Qt::Key_Up);
        EXPECT_EQ(tabella.currentRow(), 0);
        EXPECT_TRUE(radio(d, Mie)->isChecked());
        EXPECT_EQ(tabella.item(1, 1)->text(), Server);
        premi(d, "Salva");
    });
    // Only row 1 was left on the server's version, hence the single false in the middle.
    EXPECT_EQ(scelta, (std::vector<bool>{true, false, true}));
}

TEST(SceltaVersioni, AllTheServersThenSave) {
    const Scelta scelta = scegli([](QDialog& d, QTableWidget& tabella) {
        premi(d, "Tutte: " + Server);
        for (int riga = 0; riga < 3; ++riga)
            EXPECT_EQ(tabella.item(riga, 1)->text(), Server);
        EXPECT_TRUE(radio(d, Server)->isChecked());
        premi(d, "Salva");
    });
    EXPECT_EQ(scelta, (std::vector<bool>{false, false, false}));

    // The second run presses "Tutte" for the clerk's version from row 1, after all rows were set
    // to the server's. Three trues show that the button acts on the whole list and not just on the
    // current row.
    const Scelta mie = scegli([](QDialog& d, QTableWidget& tabella) {
        premi(d, "Tutte: " + Server);
        QTest::keyClick(&tabella, Qt::Key_Down);
        premi(d, "Tutte: " + Mie);
        premi(d, "Salva");
    });
    EXPECT_EQ(mie, (std::vector<bool>{true, true, true}));
}

} // namespace

// The calculator: its arithmetic key by key, and its window's keyboard and copy.

#include "app/CalcolatriceU.h"
#include "printers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(Calcolatrice, KeySequences) {
    struct Caso {
        const char* tasti;
        const char* display;
    };
    const Caso casi[] = {
        {"", "0"},
        {"0,1+0,2=", "0,3"}, // decimal, not binary
        {"2+3*4=", "20"},    // executed as keyed
        {"7-10=", "-3"},     //
        {"1,5*4=", "6"},     //
        {"1/3=", "0,333333333333333"},
        {"1/3*3=", "0,999999999999999"},            // what is shown is what is kept
        {"10/4=", "2,5"},                           //
        {"5+=", "10"},                              // the shown value as second operand
        {"5+3==", "11"},                            // "=" again repeats the last operation
        {"2*3=+1=", "7"},                           // a result goes on
        {"2+*3=", "6"},                             // the last operator counts
        {"2+3", "3"},                               // the entry is shown
        {"2+3+", "5"},                              // a chained operator shows the partial result
        {"1/0=", "Errore"},                         //
        {"1/0=+=%S<E", "Errore"},                   // only a digit or C goes on after an error
        {"1/0=4+1=", "5"},                          // a digit starts again
        {"200+10%", "20"},                          // a percentage of the first operand for + and -
        {"200+10%=", "220"},                        //
        {"200-10%=", "180"},                        //
        {"50*10%=", "5"},                           // a hundredth for * and /
        {"7%", "0,07"},                             //
        {",5", "0,5"},                              // a comma first
        {"3,,5", "3,5"},                            // one comma only
        {"007", "7"},                               // no leading zeros
        {"123<", "12"},                             // last digit off
        {"1<", "0"},                                //
        {"12S", "-12"},                             // change of sign
        {"12SS", "12"},                             //
        {"5S+2=", "-3"},                            //
        {"12+3E4=", "16"},                          // clear entry
        {"12+3C", "0"},                             // clear all
        {"1234567890123456789", "123456789012345"}, // 15 digits at most
        {"99999999999999*999999999999999=", "9,99999999999989E+28"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tasti);
        TCalcolatrice calc;
        calc.tasti(QString::fromLatin1(c.tasti));
        EXPECT_EQ(calc.display(), QString::fromUtf8(c.display));
    }
}

TEST(Calcolatrice, TheWindowTakesTheKeyboardAndCopies) {
    TFormCalcolatrice form;
    EXPECT_EQ(form.windowTitle(), "Calcolatrice");
    EXPECT_EQ(form.size(), QSize(212, 165));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()); // not resizable
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.windowFlags() & Qt::Tool);
    form.show();
    EXPECT_EQ(form.valore(), "0");

    // Typed into the keypad; the decimal point becomes the comma.
    QWidget* tastiera = form.findChild<QWidget*>("Tastiera");
    ASSERT_NE(tastiera, nullptr);
    QTest::keyClicks(tastiera, "3.5*2");
    EXPECT_EQ(form.valore(), "2");
    QTest::keyClick(tastiera, Qt::Key_Return);
    EXPECT_EQ(form.valore(), "7");
    QTest::keyClick(tastiera, Qt::Key_Period, Qt::KeypadModifier);
    EXPECT_EQ(form.valore(), "0,");
    QTest::keyClick(tastiera, Qt::Key_Escape);
    EXPECT_EQ(form.valore(), "0");

    // The keypad's buttons.
    auto tasto = [&](const char* nome) {
        for (QAbstractButton* b : tastiera->findChildren<QAbstractButton*>())
            if (b->accessibleName() == QString::fromUtf8(nome))
                return b;
        ADD_FAILURE() << nome;
        return static_cast<QAbstractButton*>(nullptr);
    };
    for (const char* nome : {"1", "Virgola", "2", "Per", "3", "Uguale"})
        tasto(nome)->click();
    EXPECT_EQ(form.valore(), "3,6");

    QApplication::clipboard()->clear();
    form.findChild<QAbstractButton*>("BtnCopy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "3,6");
    EXPECT_EQ(form.findChild<QAbstractButton*>("BtnCopy")->toolTip(), "Copia valore");

    // Closed, it is only hidden: shown again with its last value.
    form.close();
    EXPECT_FALSE(form.isVisible());
    form.show();
    EXPECT_EQ(form.valore(), "3,6");
}

} // namespace

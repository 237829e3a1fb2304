// The hour buttons: their looks, pressing and the group, accessibility, hints and painting.

#include "presenze/pannelli/CausalButton.h"
#include "presenze/pannelli/PannelloOre.h"
#include "presenze/pannelli/StatusBar.h"

#include <QAccessible>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with a status bar and the hour panel, as the attendance window has them.
class HourPanel : public ::testing::Test {
protected:
    // The status bar and the panel are children of the window, a member destroyed after each test,
    // so the raw pointers are never deleted here.
    void SetUp() override {
        // Two entries make two status panels, so index 1 is the last one, which the hover test
        // reads.
        status = new TStatusBar({600, 50}, &window);
        window.setStatusBar(status);
        panel = new TPannelloOre(&window);
        window.setCentralWidget(panel);
        window.resize(800, 120);
        window.show();
        window.activateWindow();
        // A fatal failure in the set-up skips the test body, so no test runs on a window that
        // never became active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QMainWindow window;
    TStatusBar* status = nullptr;
    TPannelloOre* panel = nullptr;
};

TEST_F(HourPanel, ButtonsAsDesigned) {
    struct Case {
        int cod, left;
        QString caption;
        double orario;
        QColor color;
    };
    const QColor blue(0, 0, 255), navy(0, 0, 128), red(255, 0, 0);
    // Codes 1 to 20 stand 24 pixels apart, at 96 + 24 * code: code 15 is at 456. Codes 99 and 0
    // are off that step. From code 2 to 16 the hours are half the code, but code 1 holds 0.4, not
    // 0.5.
    const Case cases[] = {
        {1, 120, "0,4", 0.4, blue},  {2, 144, "1,0", 1.0, navy},  {3, 168, "1,5", 1.5, blue},
        {15, 456, "7,5", 7.5, blue}, {16, 480, "8,0", 8.0, navy}, {17, 504, "  ", 0, blue},
        {20, 576, "  ", 0, navy},    {99, 610, "Max", 99, navy},  {0, 644, "0", 0, red},
    };
    EXPECT_EQ(panel->buttons().size(), 22);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cod);
        TCausalButton* b = panel->button(c.cod);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->geometry(), QRect(c.left, 4, 22, 22));
        EXPECT_EQ(b->Caption(), c.caption);
        EXPECT_EQ(b->Orario(), c.orario);
        EXPECT_EQ(b->ForeColor(), c.color);
        EXPECT_EQ(b->GroupIndex(), 1);
        // A blank button has no name nor hint: its object name would mean nothing.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), c.caption.trimmed());
        EXPECT_EQ(a->text(QAccessible::Description), c.caption.trimmed());
    }
    // Given hours, a blank button is named by them.
    panel->button(18)->SetOrario(6.5);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->button(18))->text(QAccessible::Name),
              QStringLiteral("6,5"));
    EXPECT_EQ(panel->button(21), nullptr);
    // With nothing pressed the answer is -1, not 0, because 0 is the hours value of the "0" button
    // and of the blank ones.
    EXPECT_EQ(panel->OreSelezionate(), -1);
}

TEST_F(HourPanel, PressingTogglesAndReleasesTheGroup) {
    TCausalButton* four = panel->button(8);
    TCausalButton* max = panel->button(99);
    // The spy watches only this button, so it also shows that being released by another button, or
    // toggled with the right one, emits no click.
    QSignalSpy clicks(four, &TCausalButton::clicked);
    QTest::mouseClick(four, Qt::LeftButton);
    EXPECT_TRUE(four->Down());
    EXPECT_EQ(panel->OreSelezionate(), 4.0);
    EXPECT_EQ(clicks.count(), 1);

    QTest::mouseClick(max, Qt::LeftButton);
    EXPECT_FALSE(four->Down());
    EXPECT_TRUE(max->Down());
    EXPECT_EQ(panel->OreSelezionate(), 99);

    QTest::mouseClick(max, Qt::LeftButton); // a second click releases
    EXPECT_FALSE(max->Down());
    EXPECT_EQ(panel->OreSelezionate(), -1);

    // The right button toggles too, without a click.
    QTest::mouseClick(four, Qt::RightButton);
    EXPECT_TRUE(four->Down());
    EXPECT_EQ(clicks.count(), 1);

    // The right click left 4 hours selected, so the -1 below shows that this call releases the
    // pressed button.
    panel->SetUpBtCausali();
    EXPECT_EQ(panel->OreSelezionate(), -1);
}

TEST_F(HourPanel, AssistiveTechnologySeesAToggleButtonItCanPress) {
    TCausalButton* four = panel->button(8);
    // A tool tip replaces the caption as the accessible description, while the name stays the
    // caption.
    four->setToolTip("4 ore (Alt+9)");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(four);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), four->Caption().trimmed());
    EXPECT_EQ(a->text(QAccessible::Description), "4 ore (Alt+9)");
    EXPECT_TRUE(a->state().checkable);
    EXPECT_FALSE(a->state().checked);
    ASSERT_NE(a->actionInterface(), nullptr);
    // The press arrives without any mouse event, yet must change the same state that the panel
    // reads.
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(four->Down());
    EXPECT_TRUE(a->state().checked);
    EXPECT_EQ(panel->OreSelezionate(), 4.0);
}

TEST_F(HourPanel, SetDownReleasesEveryOtherButtonOfTheParent) {
    TCausalButton* a = panel->button(2);
    TCausalButton* b = panel->button(3);
    // The group index does not limit the release: this button is in group 7 and the other still in
    // group 1, but only one stays down.
    b->setGroupIndex(7); // another group
    b->SetDown(true);
    a->SetDown(true);
    EXPECT_TRUE(a->Down());
    EXPECT_FALSE(b->Down());
}

TEST_F(HourPanel, OrarioFillsOnlyABlankCaption) {
    TCausalButton* blank = panel->button(17);
    blank->SetOrario(7.5);
    EXPECT_EQ(blank->Caption(), "7,5");
    TCausalButton* set = panel->button(16);
    // The hours change and the caption does not, so the two may differ: "8,0" is shown over 6
    // hours.
    set->SetOrario(6);
    EXPECT_EQ(set->Caption(), "8,0");
    EXPECT_EQ(set->Orario(), 6);
    TCausalButton* zero = panel->button(18);
    zero->SetOrario(0);
    EXPECT_EQ(zero->Caption(), "  ");

    // Server default hours: two decimals, with the click handler attached once.
    QSignalSpy handler(panel, &TPannelloOre::btCausaliClick);
    EXPECT_TRUE(panel->setOrePredefinite(5, 3.25));
    // The repeated call must not connect the handler again, or the single click below would count
    // 2.
    EXPECT_TRUE(panel->setOrePredefinite(5, 3.25));
    // No button has code 42, and the result says so.
    EXPECT_FALSE(panel->setOrePredefinite(42, 1));
    EXPECT_EQ(panel->button(5)->Caption(), "3,25");
    EXPECT_EQ(panel->button(5)->Orario(), 3.25);
    QTest::mouseClick(panel->button(5), Qt::LeftButton);
    EXPECT_EQ(handler.count(), 1);
    QTest::mouseClick(panel->button(6), Qt::LeftButton); // not configured: no handler
    EXPECT_EQ(handler.count(), 1);
}

TEST_F(HourPanel, HoverShowsTheHintInTheLastStatusPanel) {
    TCausalButton* b = panel->button(99);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), b->mapToGlobal(QPointF(2, 2)));
    // The event is delivered directly and at once, so the outcome does not depend on where the
    // real pointer is.
    QCoreApplication::sendEvent(b, &enter);
    EXPECT_TRUE(b->MouseInControl());
    // No tool tip was set on this button, so the hint is its caption.
    EXPECT_EQ(status->panelText(1), "Max");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(b, &leave);
    EXPECT_FALSE(b->MouseInControl());
    EXPECT_EQ(status->panelText(1), "");

    // A disabled button does not react.
    b->setEnabled(false);
    QCoreApplication::sendEvent(b, &enter);
    EXPECT_FALSE(b->MouseInControl());
}

TEST_F(HourPanel, PaintsEveryLook) {
    TCausalButton* b = panel->button(8);
    // Taken before the button goes down, as the reference for the comparison at the end.
    const QImage up = b->grab().toImage();
    b->SetDown(true);
    const QImage down = b->grab().toImage();
    EXPECT_EQ(down.pixelColor(10, 2), QColor(0xDD, 0xDD, 0xDD));
    // The button is 22 pixels wide, so x = 21 is its last column.
    EXPECT_EQ(down.pixelColor(21, 10), QColor(Qt::white)); // sunken: white right edge
    EXPECT_NE(up, down);
}

} // namespace

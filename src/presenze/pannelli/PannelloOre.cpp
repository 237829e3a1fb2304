// The hour buttons laid out with their hours, the hours of the one pressed, and the server's
// default hours given to a button.

#include "presenze/pannelli/PannelloOre.h"

#include "presenze/pannelli/CausalButton.h"
#include "JSON/formatoitaliano.h"

namespace {
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kRed(0xFF, 0x00, 0x00);
} // namespace

TPannelloOre::TPannelloOre(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PannelloOre"));
    setAccessibleName(QStringLiteral("Pannello ore"));
    setMinimumHeight(30);

    // The caption is set before the hours, so SetOrario() leaves "0,4" or "Max" alone and a blank
    // caption with 0 hours stays blank. All buttons share group 1, so a press releases the others.
    auto add = [this](int number, int left, const QString& caption, double orario,
                      const QColor& color) {
        auto* b = new TCausalButton(this);
        b->setObjectName(QStringLiteral("Button%1").arg(number, 2, 10, QLatin1Char('0')));
        b->setGeometry(left, 4, 22, 22);
        b->setGroupIndex(1);
        b->SetCaption(caption);
        b->SetOrario(orario);
        b->setForeColor(color);
        b->setToolTip(caption.trimmed());
        FButtons.append(b);
    };
    add(1, 120, QStringLiteral("0,4"), 0.4, kBlue);
    // Half-hour steps, 24 pixels apart: n = 3 gives 1.5 hours, "1,5", at 168 in blue; n = 16 gives
    // 8 hours, "8,0", at 480 in navy.
    for (int n = 2; n <= 16; ++n) {
        const double orario = n / 2.0;
        add(n, 144 + (n - 2) * 24, QStringLiteral("%1,%2").arg(n / 2).arg(n % 2 ? 5 : 0), orario,
            n % 2 ? kBlue : kNavy);
    }
    // Four blank buttons, at 504 to 576, which setOrePredefinite() can fill.
    for (int n = 17; n <= 20; ++n)
        add(n, 504 + (n - 17) * 24, QStringLiteral("  "), 0, n % 2 ? kBlue : kNavy);
    add(99, 610, QStringLiteral("Max"), 99, kNavy);
    add(0, 644, QStringLiteral("0"), 0, kRed);
}

// The number is padded to two digits as at creation: 7 finds "Button07". An unknown number gives
// nullptr.
TCausalButton* TPannelloOre::button(int cod) const {
    const QString name = QStringLiteral("Button%1").arg(cod, 2, 10, QLatin1Char('0'));
    for (TCausalButton* b : FButtons) {
        if (b->objectName() == name)
            return b;
    }
    return nullptr;
}

double TPannelloOre::OreSelezionate() const {
    for (const TCausalButton* b : FButtons) {
        if (b->Down())
            return b->Orario();
    }
    // No button is down; 0 would not do, being the hours of the button "0".
    return -1;
}

void TPannelloOre::setOreAttive(bool attive) {
    FAttive = attive;
    for (TCausalButton* b : FButtons)
        b->setEnabled(attive);
}

void TPannelloOre::SetUpBtCausali() {
    for (TCausalButton* b : FButtons)
        b->SetDown(false);
}

bool TPannelloOre::setOrePredefinite(int cod, double ore) {
    // A negative number stands for no button and is refused before any lookup.
    TCausalButton* b = cod >= 0 ? button(cod) : nullptr;
    if (!b)
        return false;
    b->SetOrario(ore);
    // Set after the hours, because SetOrario() may have filled a blank caption with one decimal;
    // this text with two replaces it.
    b->SetCaption(testoDecimale(ore, 2));
    const QString tasto = b->property("scorciatoia").toString();
    b->setToolTip(tasto.isEmpty() ? b->Caption()
                                  : b->Caption() + QStringLiteral(" (") + tasto + QLatin1Char(')'));
    // Connected once: a second configuration must not fire the handler twice.
    connect(b, &TCausalButton::clicked, this, &TPannelloOre::btCausaliClick, Qt::UniqueConnection);
    return true;
}

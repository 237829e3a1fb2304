// The hour button's caption and hours, its press (releasing its siblings), hover and painting,
// and its accessible interface as a toggle button.

#include "presenze/pannelli/CausalButton.h"

#include "presenze/pannelli/StatusBar.h"
#include "JSON/formatoitaliano.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

// What assistive technology sees of an hour button: a toggle button that is pressed as a
// click would press it, described by its hint.
class TCausalButtonAccessibile final : public QAccessibleWidget {
public:
    explicit TCausalButtonAccessibile(TCausalButton* b)
        : QAccessibleWidget(b, QAccessible::Button) {}

    // The checked state is read from the button at each query, so it agrees with what the last
    // press or SetDown left.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = pulsante()->Down();
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description)
            return widget()->toolTip();
        return QAccessibleWidget::text(t);
    }
    // The press action comes first in the list; the base class's own actions stay available after
    // it.
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    // The press goes through premi(), so a disabled button ignores it and an enabled one toggles
    // and emits clicked, as with the mouse.
    void doAction(const QString& azione) override {
        if (azione == pressAction())
            pulsante()->premi();
        else
            QAccessibleWidget::doAction(azione);
    }

private:
    // The cast holds because the constructor accepts nothing but a TCausalButton.
    TCausalButton* pulsante() const { return static_cast<TCausalButton*>(widget()); }
};

// Qt offers this factory a class name and an object; nullptr means that the object is not handled
// here and leaves it to the other factories.
QAccessibleInterface* interfacciaAccessibile(const QString& classe, QObject* o) {
    if (classe == QLatin1String("TCausalButton") && o != nullptr && o->isWidgetType())
        return new TCausalButtonAccessibile(static_cast<TCausalButton*>(o));
    return nullptr;
}

} // namespace

TCausalButton::TCausalButton(QWidget* parent) : QWidget(parent) {
    // Registered once for every hour button.
    static const bool registrata = (QAccessible::installFactory(&interfacciaAccessibile), true);
    Q_UNUSED(registrata);
    setGeometry(0, 0, 22, 23);
    setAttribute(Qt::WA_Hover);
    updateAccessibleName();
}

// Direct children of the same parent, without this button and whatever their group; callers that
// care about groups filter the list themselves. A button without a parent has no siblings.
QList<TCausalButton*> TCausalButton::siblings() const {
    QList<TCausalButton*> out;
    if (!parentWidget())
        return out;
    for (TCausalButton* b :
         parentWidget()->findChildren<TCausalButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (b != this)
            out.append(b);
    }
    return out;
}

void TCausalButton::SetCaption(const QString& value) {
    FCaption = value;
    updateAccessibleName();
    update();
}

// Releases the siblings of every group, even when value is false, whereas MouseDown() keeps to its
// own group. No clicked is emitted, so code can reset buttons without running their handlers.
void TCausalButton::SetDown(bool value) {
    for (TCausalButton* b : siblings()) {
        b->FDown = false;
        b->update();
    }
    FDown = value;
    update();
}

void TCausalButton::SetOrario(double value) {
    FOrario = value;
    // Two spaces mark a button still without a caption. Only then do the hours write one, and 0
    // leaves it blank; once a caption is there, later hours no longer change it.
    if (FCaption == QLatin1String("  ")) {
        if (value != 0)
            FCaption = testoDecimale(value, 1);
        updateAccessibleName();
        update();
    }
}

void TCausalButton::setForeColor(const QColor& c) {
    FForeColor = c;
    update();
}

void TCausalButton::setBackColor(const QColor& c) {
    FBackColor = c;
    update();
}

void TCausalButton::updateAccessibleName() {
    // A blank button has no name: its object name would mean nothing to the user.
    setAccessibleName(FCaption.trimmed());
}

// Releases the rest of the group, then toggles this button. Pressing a button that is already down
// therefore raises it and leaves the whole group up.
void TCausalButton::MouseDown() {
    for (TCausalButton* b : siblings()) {
        if (b->FGroupIndex == FGroupIndex) {
            b->FDown = false;
            b->update();
        }
    }
    FDown = !FDown;
    update();
}

void TCausalButton::premi() {
    // Qt keeps mouse events from a disabled widget, but a direct call such as the accessible press
    // arrives here all the same.
    if (!isEnabled())
        return;
    MouseDown();
    Q_EMIT clicked();
}

void TCausalButton::mousePressEvent(QMouseEvent* event) {
    // The toggle happens at the press, with whichever mouse button; the flag remembers whether the
    // release may count as a click.
    FPressedLeft = event->button() == Qt::LeftButton;
    MouseDown();
    event->accept();
}

void TCausalButton::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the button before letting go gives no clicked, though the toggle made at the
    // press remains.
    const bool click = FPressedLeft && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    FPressedLeft = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}

void TCausalButton::setHover(bool hover) {
    // An inactive window, a disabled button or an unchanged state leaves both the hint and the
    // painting as they are.
    if (!window()->isActiveWindow() || FMouseInControl == hover || !isEnabled())
        return;
    FMouseInControl = hover;
    // The hint goes to the last panel of the status bar, and leaving the button empties that
    // panel.
    if (TStatusBar* bar = TStatusBar::of(this))
        bar->setPanelText(bar->panelCount() - 1, hover ? toolTip() : QString());
    update();
}

void TCausalButton::enterEvent(QEnterEvent* event) {
    setHover(true);
    QWidget::enterEvent(event);
}

void TCausalButton::leaveEvent(QEvent* event) {
    setHover(false);
    QWidget::leaveEvent(event);
}

void TCausalButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const QColor face = palette().color(QPalette::Button);
    const QColor greyText = palette().color(QPalette::Disabled, QPalette::WindowText);
    // The last pixel lies one short of the size: a button 22 wide paints columns 0 to 21.
    const int right = r.width() - 1;
    const int bottom = r.height() - 1;
    // Grey above and left with white below and right looks sunken; the hovered button swaps the
    // two colours to look raised, and otherwise no edge is drawn.
    if (FDown) {
        p.fillRect(r, QColor(0xDD, 0xDD, 0xDD));
        p.setPen(greyText);
        p.drawLine(0, 0, right, 0);
        p.drawLine(0, 0, 0, bottom);
        p.setPen(Qt::white);
        p.drawLine(right, 0, right, bottom);
        p.drawLine(0, bottom, right, bottom);
    } else {
        p.fillRect(r, face);
        if (FMouseInControl) {
            p.setPen(Qt::white);
            p.drawLine(0, 0, right, 0);
            p.drawLine(0, 0, 0, bottom);
            p.setPen(greyText);
            p.drawLine(right, 0, right, bottom);
            p.drawLine(0, bottom, right, bottom);
        }
    }
    if (FCaption.isEmpty())
        return;
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(7);
    p.setFont(font);
    const QFontMetrics fm(font);
    const int x = (r.width() - fm.horizontalAdvance(FCaption)) / 2;
    const int y = (r.height() - fm.height()) / 2;
    const QRect textRect(x, y, fm.horizontalAdvance(FCaption), fm.height());
    // The caption is drawn twice: the back colour first, then the fore colour one pixel right and
    // down, which leaves the first as a light rim.
    p.setPen(FBackColor);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, FCaption);
    p.setPen(FForeColor);
    p.drawText(textRect.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, FCaption);
}

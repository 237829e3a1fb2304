// The accessible interfaces of the shell's labelled combo boxes and of the child windows'
// area, registered with Qt in place of its own.

#include "app/Accessibilita.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLineEdit>

namespace {

// Gives two widget classes accessible interfaces that read the widget afresh at each query. Both
// widget constructors register one factory with Qt; Qt calls it with a class name and an object,
// and a null result lets it look further, to its own interfaces.
class TComboEtichettataAccessibile final : public QAccessibleWidget {
public:
    explicit TComboEtichettataAccessibile(TComboEtichettata* c)
        : QAccessibleWidget(c, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        // Only the value is the current text; the name still comes from the base class, which
        // reads the accessible name set in the widget's constructor.
        if (t == QAccessible::Value)
            return combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = combo()->isEditable();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& azione) override {
        if (azione == showMenuAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(azione);
    }

private:
    // The cast relies on the factory creating this interface only for an object of that class
    // name.
    TComboEtichettata* combo() const { return static_cast<TComboEtichettata*>(widget()); }
};

// The area's one child is its viewport, which holds the background and the child windows:
// the tree and every widget's parent agree.
class TAreaFinestreAccessibile final : public QAccessibleWidget {
public:
    explicit TAreaFinestreAccessibile(TAreaFinestre* a)
        : QAccessibleWidget(a, QAccessible::LayeredPane) {}

    int childCount() const override { return 1; }
    // Must agree with childCount and indexOfChild: index 0 is the viewport, and another index
    // gives null.
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(area()->viewport()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == area()->viewport() ? 0 : -1;
    }

private:
    TAreaFinestre* area() const { return static_cast<TAreaFinestre*>(widget()); }
};

QAccessibleInterface* interfacciaAccessibile(const QString& classe, QObject* o) {
    // Qt asks the factory about plain QObjects too, and a QAccessibleWidget can only stand for a
    // widget.
    if (o == nullptr || !o->isWidgetType())
        return nullptr;
    // Qt's accessibility cache takes ownership of the returned interface and deletes it.
    if (classe == QLatin1String("TComboEtichettata"))
        return new TComboEtichettataAccessibile(static_cast<TComboEtichettata*>(o));
    if (classe == QLatin1String("TAreaFinestre"))
        return new TAreaFinestreAccessibile(static_cast<TAreaFinestre*>(o));
    return nullptr;
}

void registraInterfacce() {
    // The comma expression makes the installation part of a static's initialization, so it runs
    // once however many widgets are built.
    static const bool registrate = (QAccessible::installFactory(&interfacciaAccessibile), true);
    Q_UNUSED(registrate);
}

} // namespace

TComboEtichettata::TComboEtichettata(const QString& etichetta, QWidget* parent)
    : QComboBox(parent) {
    registraInterfacce();
    // Has to come before lineEdit() is used: a combo box that is not editable has no line edit and
    // returns null.
    setEditable(true);
    setAccessibleName(etichetta);
    lineEdit()->setAccessibleName(etichetta);
}

TAreaFinestre::TAreaFinestre(QWidget* parent) : QMdiArea(parent) {
    registraInterfacce();
}

#include "app/Accessibilita.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLineEdit>

namespace {

class TComboEtichettataAccessibile final : public QAccessibleWidget {
public:
    explicit TComboEtichettataAccessibile(TComboEtichettata* c)
        : QAccessibleWidget(c, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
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
    TComboEtichettata* combo() const { return static_cast<TComboEtichettata*>(widget()); }
};

QAccessibleInterface* interfacciaAccessibile(const QString& classe, QObject* o) {
    if (o == nullptr || !o->isWidgetType())
        return nullptr;
    if (classe == QLatin1String("TComboEtichettata"))
        return new TComboEtichettataAccessibile(static_cast<TComboEtichettata*>(o));
    return nullptr;
}

void registraInterfacce() {
    static const bool registrate = (QAccessible::installFactory(&interfacciaAccessibile), true);
    Q_UNUSED(registrate);
}

} // namespace

TComboEtichettata::TComboEtichettata(const QString& etichetta, QWidget* parent)
    : QComboBox(parent) {
    registraInterfacce();
    setEditable(true);
    setAccessibleName(etichetta);
    lineEdit()->setAccessibleName(etichetta);
}

// Widgets of the shell whose accessibility Qt's own interfaces get wrong.

#pragma once

#include <QComboBox>
#include <QMdiArea>

// An editable combo box that assistive technology names by its label whatever it holds
// (on Linux Qt names a combo box by its text as soon as it holds one). The label is the
// accessible name of the box and of its edit.
class TComboEtichettata final : public QComboBox {
    Q_OBJECT
public:
    explicit TComboEtichettata(const QString& etichetta, QWidget* parent = nullptr);
};

// The area of the child windows. Assistive technology sees what lies on it, the background
// with the product information as well as the child windows (Qt's own interface offers
// only the child windows).
class TAreaFinestre final : public QMdiArea {
    Q_OBJECT
public:
    explicit TAreaFinestre(QWidget* parent = nullptr);
};

#pragma once

#include <QComboBox>

// Widgets of the shell whose accessibility Qt's own interfaces get wrong.

// An editable combo box that assistive technology names by its label whatever it holds
// (on Linux Qt names a combo box by its text as soon as it holds one). The label is the
// accessible name of the box and of its edit.
class TComboEtichettata final : public QComboBox {
    Q_OBJECT
public:
    explicit TComboEtichettata(const QString& etichetta, QWidget* parent = nullptr);
};

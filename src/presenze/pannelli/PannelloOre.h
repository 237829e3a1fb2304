// The attendance window's strip of hour buttons (0,4 to 8 hours, four free ones, Max and 0),
// from which the grids' fills take their hours.

#pragma once

#include <QList>
#include <QWidget>

class TCausalButton;

// The strip of hour buttons under the grids.
class TPannelloOre : public QWidget {
    Q_OBJECT
public:
    explicit TPannelloOre(QWidget* parent = nullptr);

    // Hour buttons in panel order: Button01 … Button20, Button99, Button00.
    const QList<TCausalButton*>& buttons() const { return FButtons; }
    // The button named "Button" + two-digit `cod`, or nullptr.
    TCausalButton* button(int cod) const;
    // The hours of the pressed button; -1 when none is pressed.
    double OreSelezionate() const;
    // Releases every hour button.
    void SetUpBtCausali();
    // Gives button `cod` the server's default hours; false when there is no such button.
    bool setOrePredefinite(int cod, double ore);
    // The hour buttons take clicks (the other controls of the strip are the window's to set).
    void setOreAttive(bool attive);
    bool oreAttive() const { return FAttive; }

Q_SIGNALS:
    // A button configured with the server's default hours was clicked.
    void btCausaliClick();

private:
    QList<TCausalButton*> FButtons;
    bool FAttive = true;
};

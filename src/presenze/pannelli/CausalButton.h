// The hour button of the attendance window's strip: the button pressed gives the hours that a
// fill in the grids writes.

#pragma once

#include <QColor>
#include <QWidget>

// A small self-painted hour button. Buttons of one parent release each other.
class TCausalButton : public QWidget {
    Q_OBJECT
public:
    explicit TCausalButton(QWidget* parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    bool Down() const { return FDown; }
    void SetDown(bool value);
    // What a click does, from the keyboard.
    void premi();
    double Orario() const { return FOrario; }
    void SetOrario(double value);
    QColor ForeColor() const { return FForeColor; }
    void setForeColor(const QColor& c);
    QColor BackColor() const { return FBackColor; }
    void setBackColor(const QColor& c);
    int GroupIndex() const { return FGroupIndex; }
    void setGroupIndex(int g) { FGroupIndex = g; }
    bool MouseInControl() const { return FMouseInControl; }

Q_SIGNALS:
    // A left-button press released over the button, after the press toggled it.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void MouseDown();
    void setHover(bool hover);
    void updateAccessibleName();
    QList<TCausalButton*> siblings() const;

    bool FMouseInControl = false;
    bool FDown = false;
    QString FCaption = QStringLiteral("  ");
    double FOrario = 0;
    QColor FForeColor = QColor(0x00, 0x00, 0xFF);
    QColor FBackColor = QColor(0xFF, 0xFF, 0xFF);
    int FGroupIndex = 0;
    bool FPressedLeft = false;
};

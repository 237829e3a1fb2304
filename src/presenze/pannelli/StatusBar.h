// The attendance window's status bar: fixed-width panels that the window and its parts (the
// hour buttons' hints among them) write to.

#pragma once

#include <QLabel>
#include <QList>
#include <QStatusBar>

// A status bar of fixed-width text panels.
class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    TStatusBar(const QList<int>& widths, QWidget* parent = nullptr);

    int panelCount() const { return int(FPanels.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);

    // The first status bar of the window that contains `w`.
    static TStatusBar* of(const QWidget* w);

private:
    QList<QLabel*> FPanels;
};

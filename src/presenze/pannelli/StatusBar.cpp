// The status bar's panels made at their widths, their texts, and the status bar found from any
// widget of its window.

#include "presenze/pannelli/StatusBar.h"

TStatusBar::TStatusBar(const QList<int>& widths, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (int i = 0; i < widths.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setFixedWidth(widths[i]);
        panel->setAccessibleName(QStringLiteral("Pannello %1").arg(i + 1));
        addWidget(panel);
        FPanels.append(panel);
    }
}

QString TStatusBar::panelText(int index) const {
    return index >= 0 && index < FPanels.size() ? FPanels[index]->text() : QString();
}

void TStatusBar::setPanelText(int index, const QString& text) {
    if (index >= 0 && index < FPanels.size())
        FPanels[index]->setText(text);
}

TStatusBar* TStatusBar::of(const QWidget* w) {
    // The nearest ancestor holding a status bar: the attendance window inside the MDI area.
    for (const QWidget* a = w ? w->parentWidget() : nullptr; a; a = a->parentWidget()) {
        if (auto* bar = a->findChild<TStatusBar*>())
            return bar;
    }
    return nullptr;
}

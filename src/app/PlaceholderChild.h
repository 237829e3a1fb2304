#pragma once

#include <QWidget>

// The child window that "Presenze" opens until the attendance window takes its place.
class TPlaceholderChild final : public QWidget {
    Q_OBJECT
public:
    explicit TPlaceholderChild(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {640, 420}; }
};

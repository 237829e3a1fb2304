// A picture drawn whole in its widget: scaled down to fit, in its proportions, never cut.

#pragma once

#include <QPixmap>
#include <QWidget>

class TImmagineScalata final : public QWidget {
    Q_OBJECT

public:
    explicit TImmagineScalata(QWidget* parent = nullptr);

    void setPixmap(const QPixmap& pixmap);
    const QPixmap& pixmap() const { return FPixmap; }
    // Where the picture lies in the widget's rectangle (centred unless told otherwise).
    void setAlignment(Qt::Alignment alignment);

    // The rectangle the picture is drawn in: the picture's size, scaled down in its proportions
    // to fit the widget; empty without a picture.
    QRect rettangoloDisegnato() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap FPixmap;
    Qt::Alignment FAlignment = Qt::AlignCenter;
};

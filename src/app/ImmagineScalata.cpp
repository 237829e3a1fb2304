// The scaled picture: its drawn rectangle, its size hints and its painting.

#include "app/ImmagineScalata.h"

#include <QPainter>
#include <QStyle>

// Paints one picture inside the widget, recomputing its rectangle from the current size at each
// paint, so resizing needs no cached copy. A new picture also changes the size hint and so informs
// the layout.
TImmagineScalata::TImmagineScalata(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TImmagineScalata::setPixmap(const QPixmap& pixmap) {
    FPixmap = pixmap;
    updateGeometry();
    update();
}

void TImmagineScalata::setAlignment(Qt::Alignment alignment) {
    FAlignment = alignment;
    update();
}

QRect TImmagineScalata::rettangoloDisegnato() const {
    if (FPixmap.isNull())
        return {};
    const QSize naturale = FPixmap.deviceIndependentSize().toSize();
    QSize dimensione = naturale;
    // One side too large is enough to scale: 400x50 in a 200x100 widget becomes 200x25, while a
    // smaller picture keeps its size.
    if (dimensione.width() > width() || dimensione.height() > height())
        dimensione.scale(rect().size(), Qt::KeepAspectRatio);
    if (dimensione.isEmpty())
        return {};
    return QStyle::alignedRect(layoutDirection(), FAlignment, dimensione, rect());
}

QSize TImmagineScalata::sizeHint() const {
    return FPixmap.isNull() ? QSize(0, 0) : FPixmap.deviceIndependentSize().toSize();
}

QSize TImmagineScalata::minimumSizeHint() const {
    // Lets a layout shrink the widget below the picture's size.
    return {0, 0};
}

void TImmagineScalata::paintEvent(QPaintEvent*) {
    const QRect r = rettangoloDisegnato();
    if (r.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(r, FPixmap);
}

/*
 * Sets the object name, title and accessible name of a plain child window.
 */
#include "app/PlaceholderChild.h"

TPlaceholderChild::TPlaceholderChild(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormPresenze"));
    setWindowTitle(QStringLiteral("Presenze"));
    setAccessibleName(QStringLiteral("Presenze"));
}

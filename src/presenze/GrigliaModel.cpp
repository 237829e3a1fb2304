/*
 * Takes the platform's colours from the palette, turns hours and counts into cell text, and gives
 * a base table model its colours and its normal and bold fonts.
 */
#include "presenze/GrigliaModel.h"

#include <QApplication>
#include <QPalette>

TColoriSistema TColoriSistema::daPalette() {
    const QPalette p = QApplication::palette();
    TColoriSistema c;
    c.menu = QApplication::palette("QMenu").color(QPalette::Window);
    c.evidenziato = p.color(QPalette::Highlight);
    c.pulsante = p.color(QPalette::Button);
    c.normale = p.color(QPalette::Base);
    c.testo = p.color(QPalette::Text);
    // The border of an active window: the style's dark frame shade.
    c.bordoAttivo = p.color(QPalette::Active, QPalette::Mid);
    return c;
}

QString testoOre(double ore) {
    // The negated test also sends NaN to the empty text. 7.5 becomes 7,50.
    if (!(ore > 0.0))
        return {};
    return QString::number(ore, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString testoConteggio(int n) {
    return n > 0 ? QString::number(n) : QString();
}

TGrigliaModel::TGrigliaModel(QObject* parent) : QAbstractTableModel(parent) {
    setFont(QApplication::font());
}

void TGrigliaModel::setColoriSistema(const TColoriSistema& colori) {
    FColori = colori;
    // Without at least one row and one column there are no valid corner cells to name in the
    // signal.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::BackgroundRole, Qt::ForegroundRole});
}

void TGrigliaModel::setFont(const QFont& font) {
    FFont = font;
    FFontGrassetto = font;
    FFontGrassetto.setBold(true);
}

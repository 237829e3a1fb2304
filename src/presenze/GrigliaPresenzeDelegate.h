#pragma once

#include <QStyledItemDelegate>

class TGrigliaPresenzeModel;

// Paints a cell of the per-causale grid from one call to the model: background, text
// colour, weight and alignment. Selected cells outside the fixed rows and columns are
// drawn in the highlight colour with black text.
class TGrigliaPresenzeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGrigliaPresenzeDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

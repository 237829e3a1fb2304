// The delegate that paints and edits the cells of both attendance grids.

#pragma once

#include <QStyledItemDelegate>

// Paints a cell of an attendance grid from one call to its model (TGrigliaModel): background, text
// colour, weight and alignment. Selected cells outside the fixed rows and columns are
// drawn in the highlight colour with black text where the model asks for it.
class TGrigliaPresenzeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGrigliaPresenzeDelegate(QObject* parent = nullptr);

    // Blank pixels left and right of a cell's text.
    static constexpr int kMargineTesto = 2;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Hours are typed as text ("7,5", "7.5", empty): the model's write path reads it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};

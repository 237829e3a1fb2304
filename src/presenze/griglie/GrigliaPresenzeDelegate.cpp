// A cell painted from its model's description (background, text, weight, alignment, the
// current cell's dotted frame), and the editor filled with the cell's text.

#include "presenze/griglie/GrigliaPresenzeDelegate.h"

#include "presenze/griglie/GrigliaModel.h"

#include <QLineEdit>
#include <QPainter>

// Paints a grid cell from a single cella() call to its model and edits it through a plain line
// edit. For an edit the view calls createEditor(), then setEditorData() to fill in the displayed
// text, and setModelData() hands the text to the model only when the user has changed it.
TGrigliaPresenzeDelegate::TGrigliaPresenzeDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void TGrigliaPresenzeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    // A model of another kind has no cella() and no grid colours, so its cells get the standard
    // painting.
    const auto* model = qobject_cast<const TGrigliaModel*>(index.model());
    if (model == nullptr) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int r = index.row();
    const int c = index.column();
    const TGrigliaModel::TCella cella = model->cella(r, c);
    const bool selezionata = model->evidenziaSelezione() && !model->isFissa(r, c) &&
                             option.state.testFlag(QStyle::State_Selected);

    painter->save();
    painter->fillRect(option.rect,
                      selezionata ? model->coloriSistema().evidenziato : cella.colore.sfondo);
    if (!cella.testo.isEmpty()) {
        QFont font = option.font;
        // The weight is set in both directions, so that a view whose own font is bold still draws
        // normal cells in normal weight.
        font.setBold(cella.colore.grassetto);
        painter->setFont(font);
        painter->setPen(selezionata ? QColor(Qt::black) : cella.colore.testo);
        const QRect testo = option.rect.adjusted(kMargineTesto, 0, -kMargineTesto, 0);
        painter->drawText(testo, int(cella.allineamento | Qt::AlignVCenter | Qt::TextWordWrap),
                          cella.testo);
    }
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(QColor(Qt::black), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        // With a one-pixel pen drawRect() reaches one pixel past the rectangle's width and height;
        // the shortened rectangle keeps the frame inside the cell.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QWidget* TGrigliaPresenzeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                const QModelIndex&) const {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("editorOre"));
    editor->setAccessibleName(QStringLiteral("Ore"));
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editor->setMaxLength(20);
    return editor;
}

void TGrigliaPresenzeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // setText() also clears the line edit's modified flag, which setModelData() reads to tell a
    // typed text from the one put here.
    if (auto* e = qobject_cast<QLineEdit*>(editor))
        e->setText(index.data(Qt::DisplayRole).toString());
}

void TGrigliaPresenzeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                            const QModelIndex& index) const {
    auto* e = qobject_cast<QLineEdit*>(editor);
    // Only a changed text is a typed value: leaving a cell untouched writes nothing.
    if (e != nullptr && e->isModified())
        model->setData(index, e->text(), Qt::EditRole);
}

/*
 * Shows the grid as four table views over one model: the main view scrolls, and three fixed views
 * hold the header rows, the employee columns and the corner where they meet. The main view's own
 * headers draw nothing and only reserve the margins that the fixed views cover. applicaGeometria()
 * sets sizes and hidden sections, then updateGeometries() lays out the margins and
 * posizionaViste() moves the fixed views onto them. All four share one selection model, and the
 * main view's scroll bars drive those of the fixed views.
 */
#include "presenze/GrigliaPresenzeView.h"

#include "presenze/GrigliaPresenzeDelegate.h"
#include "presenze/GrigliaPresenzeModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// A view of the fixed part: it never scrolls by itself (its offset follows the grid's),
// never takes the focus (the grid does) and passes the wheel on to the grid.
class TVistaFissa : public QTableView {
public:
    TVistaFissa(QTableView* griglia, QWidget* parent) : QTableView(parent), FGriglia(griglia) {}

    // With a shared selection model every view tries to scroll to a new current cell. Doing so
    // here would pull the fixed part out of line with the grid.
    void scrollTo(const QModelIndex&, ScrollHint) override {}

protected:
    void wheelEvent(QWheelEvent* event) override {
        // Sent to the viewport, which is where a scroll area receives its wheel events.
        QCoreApplication::sendEvent(FGriglia->viewport(), event);
    }

private:
    QTableView* FGriglia;
};

// The place of the fixed rows (horizontal) or columns (vertical) beside the scrolling
// part: the table view lays it out like a header of the given size; a fixed view covers it.
class TMargineFisso : public QHeaderView {
public:
    TMargineFisso(Qt::Orientation orientation, QWidget* parent)
        : QHeaderView(orientation, parent) {}

    void setEstensione(int px) {
        FEstensione = px;
        // A size of 0, as with an empty model, removes the margin altogether.
        setVisible(px > 0);
    }
    QSize sizeHint() const override {
        // The table view takes the height of the upper margin or the width of the left one from
        // this hint. The other dimension follows from its own layout, so 0 will do.
        return orientation() == Qt::Horizontal ? QSize(0, FEstensione) : QSize(FEstensione, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    int FEstensione = 0;
};

// Arial Narrow 11 pixels; where it is missing a narrow face of the same metrics (Liberation
// Sans Narrow on Linux, then Nimbus Sans Narrow), else a condensed or plain sans-serif.
QFont fontGriglia() {
    QFont f;
    f.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"),
                   QStringLiteral("Nimbus Sans Narrow"), QStringLiteral("DejaVu Sans Condensed")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    return f;
}

void impostaVista(QTableView* v) {
    v->setFont(fontGriglia());
    v->setShowGrid(true);
    v->setGridStyle(Qt::SolidLine);
    v->setSelectionMode(QAbstractItemView::ContiguousSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectItems);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setWordWrap(false);
    v->setCornerButtonEnabled(false);
    // The main view gets its headers back through setEstensione(). In the fixed views they stay
    // hidden.
    v->horizontalHeader()->hide();
    v->verticalHeader()->hide();
    v->horizontalHeader()->setSectionsClickable(false);
    v->verticalHeader()->setSectionsClickable(false);
    // Lets rows and columns be as small as the grid's constants ask, where the style's own minimum
    // could make them larger.
    v->horizontalHeader()->setMinimumSectionSize(1);
    v->verticalHeader()->setMinimumSectionSize(1);
    v->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->horizontalHeader()->setDefaultSectionSize(TGrigliaPresenzeView::kLarghezzaGiorno);
    v->verticalHeader()->setDefaultSectionSize(TGrigliaPresenzeView::kAltezzaRiga);
}

} // namespace

TGrigliaPresenzeView::TGrigliaPresenzeView(QWidget* parent) : QTableView(parent) {
    // The margins are installed first because impostaVista() configures the headers the view has
    // at that moment.
    setHorizontalHeader(new TMargineFisso(Qt::Horizontal, this));
    setVerticalHeader(new TMargineFisso(Qt::Vertical, this));
    impostaVista(this);
    auto* delegate = new TGrigliaPresenzeDelegate(this);
    setItemDelegate(delegate);

    FRighe = creaVistaFissa(QStringLiteral("grRigheFisse"), QStringLiteral("Totali e giorni"));
    FColonne = creaVistaFissa(QStringLiteral("grColonneFisse"), QStringLiteral("Dipendenti"));
    FAngolo = creaVistaFissa(QStringLiteral("grAngolo"), QStringLiteral("Intestazione"));
    // One delegate serves all four views. It belongs to this view, as setItemDelegate() does not
    // take ownership.
    for (QTableView* v : {FRighe, FColonne, FAngolo})
        v->setItemDelegate(delegate);

    // The fixed rows follow the grid sideways, the fixed columns up and down.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, FRighe->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, FColonne->verticalScrollBar(),
            &QScrollBar::setValue);
    // setValue() is limited to the present range, so a fixed view that learns its new range after
    // the grid has moved would stop short. Copying the value again brings the two back in step.
    connect(FRighe->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { FRighe->horizontalScrollBar()->setValue(horizontalScrollBar()->value()); });
    connect(FColonne->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { FColonne->verticalScrollBar()->setValue(verticalScrollBar()->value()); });
}

TGrigliaPresenzeView::~TGrigliaPresenzeView() = default;

QTableView* TGrigliaPresenzeView::creaVistaFissa(const QString& name,
                                                 const QString& accessibleName) {
    auto* v = new TVistaFissa(this, this);
    v->setObjectName(name);
    v->setAccessibleName(accessibleName);
    impostaVista(v);
    // A frame would shift the cells of the fixed view against those of the grid.
    v->setFrameShape(QFrame::NoFrame);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setAutoScroll(false);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click here still selects through the shared selection model, while the keys stay with the
    // grid.
    v->setFocusPolicy(Qt::NoFocus);
    v->setFocusProxy(this);
    // Stays hidden until posizionaViste() finds a margin for it to cover.
    v->hide();
    return v;
}

void TGrigliaPresenzeView::setModel(QAbstractItemModel* model) {
    // Drops the link to the former model, so that its resets no longer reach this view and setting
    // a model again does not double the call.
    if (FReset)
        disconnect(FReset);
    // The base call makes a new selection model while the fixed views still have the former model.
    // They receive it in the loop below, each after its own setModel().
    QTableView::setModel(model);
    FModel = qobject_cast<TGrigliaPresenzeModel*>(model);
    for (QTableView* v : {FRighe, FColonne, FAngolo}) {
        v->setModel(model);
        v->setSelectionModel(selectionModel());
    }
    if (FModel != nullptr) {
        FModel->setFont(font());
        FModel->setColoriSistema(TColoriSistema::daPalette());
        // After the views' own handling of a reset, which forgets sizes and hidden sections.
        FReset = connect(FModel, &QAbstractItemModel::modelReset, this,
                         &TGrigliaPresenzeView::applicaGeometria);
    }
    applicaGeometria();
}

void TGrigliaPresenzeView::setSelectionModel(QItemSelectionModel* selectionModel) {
    QTableView::setSelectionModel(selectionModel);
    for (QTableView* v : {FRighe, FColonne, FAngolo}) {
        // Qt refuses a selection model that works on a different model, so a fixed view is passed
        // over until it shows the same one.
        if (v != nullptr && v->model() == model())
            v->setSelectionModel(selectionModel);
    }
}

void TGrigliaPresenzeView::applicaGeometria() {
    QAbstractItemModel* m = model();
    const int righe = m != nullptr ? m->rowCount() : 0;
    const int colonne = m != nullptr ? m->columnCount() : 0;
    // The 2 and the 5 must match kRigheFisse and kColonneFisse of the model. An empty grid gives 0
    // for both and so no margins.
    const int righeFisse = qMin(righe, 2);
    const int colonneFisse = qMin(colonne, 5);
    int larghezza = 0;
    int altezza = 0;
    for (int c = 0; c < colonneFisse; ++c)
        larghezza += kLarghezzaColonne[c];
    for (int r = 0; r < righeFisse; ++r)
        altezza += kAltezzaRighe[r];
    // All four views get the same sizes, or rows and columns would not line up across their
    // borders.
    for (QTableView* v : {static_cast<QTableView*>(this), FRighe, FColonne, FAngolo}) {
        for (int r = 0; r < righeFisse; ++r)
            v->setRowHeight(r, kAltezzaRighe[r]);
        for (int c = 0; c < colonneFisse; ++c)
            v->setColumnWidth(c, kLarghezzaColonne[c]);
    }
    // This view shows the scrolling part only; each fixed view hides what another shows.
    for (int r = 0; r < righeFisse; ++r) {
        setRowHidden(r, true);
        FColonne->setRowHidden(r, true);
    }
    // The corner view hides nothing: its place is only as large as the fixed cells, and it is not
    // scrolled.
    for (int c = 0; c < colonneFisse; ++c) {
        setColumnHidden(c, true);
        FRighe->setColumnHidden(c, true);
    }
    // The casts hold because the constructor installed both headers. Another header type set later
    // would break them.
    static_cast<TMargineFisso*>(horizontalHeader())->setEstensione(altezza);
    static_cast<TMargineFisso*>(verticalHeader())->setEstensione(larghezza);
    updateGeometries();
}

void TGrigliaPresenzeView::posizionaViste() {
    if (FRighe == nullptr || FColonne == nullptr || FAngolo == nullptr)
        return;
    // The fixed views take the places the table view gave its two margins.
    const QRect righe = !horizontalHeader()->isHidden() ? horizontalHeader()->geometry() : QRect();
    const QRect colonne = !verticalHeader()->isHidden() ? verticalHeader()->geometry() : QRect();
    FRighe->setGeometry(righe);
    FColonne->setGeometry(colonne);
    // The corner takes its left edge and width from the column margin, its top and height from the
    // row margin.
    FAngolo->setGeometry(colonne.left(), righe.top(), colonne.width(), righe.height());
    FRighe->setVisible(!righe.isEmpty());
    FColonne->setVisible(!colonne.isEmpty());
    FAngolo->setVisible(!righe.isEmpty() && !colonne.isEmpty());
    for (QTableView* v : {FRighe, FColonne, FAngolo})
        v->raise();
    // Done after the new geometry, since a change of size can change the scroll ranges.
    FRighe->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    FColonne->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TGrigliaPresenzeView::updateGeometries() {
    // The base call comes first: it gives the headers the geometry that posizionaViste() reads.
    QTableView::updateGeometries();
    posizionaViste();
}

void TGrigliaPresenzeView::keyReleaseEvent(QKeyEvent* event) {
    // The view handles the key before the signal goes out, so receivers act after it.
    QTableView::keyReleaseEvent(event);
    Q_EMIT tastoRilasciato(event->key());
}

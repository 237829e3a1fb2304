// The grid view's fixed views laid in its margins, the grids' font, the text measures behind
// the column widths, and the cell under a point of the screen.

#include "presenze/griglie/GrigliaPresenzeView.h"

#include "presenze/griglie/GeometriaGriglie.h"
#include "presenze/griglie/GrigliaModel.h"
#include "presenze/griglie/GrigliaPresenzeDelegate.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>

namespace {

// A view of the fixed part: it never scrolls by itself (its offset follows the grid's),
// never takes the focus (the grid does) and passes the wheel on to the grid.
class TVistaFissa : public QTableView {
public:
    TVistaFissa(QTableView* griglia, QWidget* parent) : QTableView(parent), FGriglia(griglia) {}

    void scrollTo(const QModelIndex&, ScrollHint) override {}

protected:
    void wheelEvent(QWheelEvent* event) override {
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
        setVisible(px > 0);
    }
    QSize sizeHint() const override {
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

QFont conPeso(QFont font, bool grassetto) {
    font.setBold(grassetto);
    return font;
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
    v->horizontalHeader()->hide();
    v->verticalHeader()->hide();
    v->horizontalHeader()->setSectionsClickable(false);
    v->verticalHeader()->setSectionsClickable(false);
    v->horizontalHeader()->setMinimumSectionSize(1);
    v->verticalHeader()->setMinimumSectionSize(1);
    v->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->horizontalHeader()->setDefaultSectionSize(geometriagriglie::percausale::kLarghezzaGiorno);
    v->verticalHeader()->setDefaultSectionSize(geometriagriglie::percausale::kAltezzaRiga);
}

} // namespace

// Widths of cell texts in one font and its bold variant. A number (digits and separators)
// is measured with every digit as wide as the widest, so that a number with more digits is
// never narrower than one with fewer: the model hands over only the largest number of a
// column. Other texts are measured once, ink included, and remembered.
class TGrigliaPresenzeView::TMisuraTesti {
public:
    explicit TMisuraTesti(const QFont& font) : FPesi{TPeso(font, false), TPeso(font, true)} {}

    // Pixels that `testo` needs in a cell `altezza` pixels high: on one line, or a word a
    // line where the cell has room for that many lines (the delegate breaks at blanks).
    qreal larghezza(const QString& testo, bool grassetto, int altezza) {
        TPeso& p = FPesi[grassetto ? 1 : 0];
        const int righe = int(altezza / p.metriche.lineSpacing());
        if (righe > 1 && testo.contains(QLatin1Char(' '))) {
            const QStringList parole = testo.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parole.size() <= righe) {
                qreal w = 0.0;
                for (const QString& parola : parole)
                    w = std::max(w, p.larghezza(parola));
                return w;
            }
        }
        return p.larghezza(testo);
    }

private:
    struct TPeso {
        TPeso(const QFont& font, bool grassetto) : metriche(conPeso(font, grassetto)) {
            for (char16_t c = u'0'; c <= u'9'; ++c)
                cifra = std::max(cifra, metriche.horizontalAdvance(QChar(c)));
        }

        qreal larghezza(const QString& testo) {
            qreal numero = 0.0;
            bool isNumero = true;
            for (QChar c : testo) {
                if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
                    numero += cifra;
                } else if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
                    numero += metriche.horizontalAdvance(c);
                } else {
                    isNumero = false;
                    break;
                }
            }
            if (isNumero)
                return numero;
            const auto trovato = testi.constFind(testo);
            if (trovato != testi.cend())
                return *trovato;
            if (testi.size() >= kTestiRicordati)
                testi.clear();
            const QRectF inchiostro = metriche.boundingRect(testo);
            const qreal w = std::max(metriche.horizontalAdvance(testo), inchiostro.right()) -
                            std::min(inchiostro.left(), 0.0);
            testi.insert(testo, w);
            return w;
        }

        static constexpr qsizetype kTestiRicordati = 20000;
        QFontMetricsF metriche;
        qreal cifra = 0.0; // the widest digit
        QHash<QString, qreal> testi;
    };

    TPeso FPesi[2]; // normal, bold
};

TGrigliaPresenzeModel* TGrigliaPresenzeView::griglia() const {
    return qobject_cast<TGrigliaPresenzeModel*>(FModel);
}

TGrigliaPresenzeView::TGrigliaPresenzeView(QWidget* parent) : QTableView(parent) {
    setHorizontalHeader(new TMargineFisso(Qt::Horizontal, this));
    setVerticalHeader(new TMargineFisso(Qt::Vertical, this));
    impostaVista(this);
    auto* delegate = new TGrigliaPresenzeDelegate(this);
    setItemDelegate(delegate);

    FRighe = creaVistaFissa(QStringLiteral("grRigheFisse"), QStringLiteral("Totali e giorni"));
    FColonne = creaVistaFissa(QStringLiteral("grColonneFisse"), QStringLiteral("Dipendenti"));
    FAngolo = creaVistaFissa(QStringLiteral("grAngolo"), QStringLiteral("Intestazione"));
    for (QTableView* v : {FRighe, FColonne, FAngolo})
        v->setItemDelegate(delegate);

    // The fixed rows follow the grid sideways, the fixed columns up and down.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, FRighe->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, FColonne->verticalScrollBar(),
            &QScrollBar::setValue);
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
    v->setFrameShape(QFrame::NoFrame);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setAutoScroll(false);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setFocusPolicy(Qt::NoFocus);
    v->setFocusProxy(this);
    v->hide();
    return v;
}

void TGrigliaPresenzeView::setModel(QAbstractItemModel* model) {
    if (FReset)
        disconnect(FReset);
    if (FCambi)
        disconnect(FCambi);
    if (FInserite)
        disconnect(FInserite);
    QTableView::setModel(model);
    FModel = qobject_cast<TGrigliaModel*>(model);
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
        FCambi = connect(FModel, &QAbstractItemModel::dataChanged, this,
                         &TGrigliaPresenzeView::allargaColonne);
        // New rows lie below the fixed ones: they keep the default height, their texts may
        // widen the columns.
        FInserite =
            connect(FModel, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex&, int first, int last) {
                        if (FModel->columnCount() > 0)
                            allargaColonne(FModel->index(first, 0),
                                           FModel->index(last, FModel->columnCount() - 1), {});
                    });
    }
    applicaGeometria();
}

void TGrigliaPresenzeView::setNomiVisteFisse(const QString& righe, const QString& colonne,
                                             const QString& angolo) {
    FRighe->setAccessibleName(righe);
    FColonne->setAccessibleName(colonne);
    FAngolo->setAccessibleName(angolo);
}

QModelIndex TGrigliaPresenzeView::cellaSotto(const QPoint& globalPos) const {
    // The fixed parts lie over the scrolling one.
    using V = const QTableView*;
    for (V v : {V(FAngolo), V(FRighe), V(FColonne), V(this)}) {
        if (!v->isVisible())
            continue;
        const QPoint p = v->viewport()->mapFromGlobal(globalPos);
        if (v->viewport()->rect().contains(p))
            return v->indexAt(p);
    }
    return {};
}

void TGrigliaPresenzeView::setSelectionModel(QItemSelectionModel* selectionModel) {
    QTableView::setSelectionModel(selectionModel);
    for (QTableView* v : {FRighe, FColonne, FAngolo}) {
        if (v != nullptr && v->model() == model())
            v->setSelectionModel(selectionModel);
    }
}

// Widths of the texts of column ACol in rows ARow0..ARow1, with the delegate's margins and
// the grid line; 0 when they are all empty.
int TGrigliaPresenzeView::misuraColonna(int ACol, int ARow0, int ARow1) {
    if (FModel == nullptr)
        return 0;
    if (!FMisura)
        FMisura = std::make_unique<TMisuraTesti>(font());
    const int linea = showGrid() ? 1 : 0;
    qreal testo = 0.0;
    FModel->testiDaMisurare(ACol, ARow0, ARow1, [&](int r, const QString& t, bool grassetto) {
        if (!t.isEmpty())
            testo =
                std::max(testo, FMisura->larghezza(t, grassetto, FModel->altezzaRiga(r) - linea));
    });
    if (testo <= 0.0)
        return 0;
    return qCeil(testo) + 2 * TGrigliaPresenzeDelegate::kMargineTesto + linea;
}

void TGrigliaPresenzeView::applicaGeometria() {
    const int righe = FModel != nullptr ? FModel->rowCount() : 0;
    const int colonne = FModel != nullptr ? FModel->columnCount() : 0;
    const int righeFisse = FModel != nullptr ? qMin(righe, FModel->righeFisse()) : 0;
    const int colonneFisse = FModel != nullptr ? qMin(colonne, FModel->colonneFisse()) : 0;
    FLarghezze.assign(std::size_t(colonne), 0);
    for (int c = 0; c < colonne; ++c)
        FLarghezze[std::size_t(c)] =
            std::max(FModel->larghezzaMinima(c), misuraColonna(c, 0, righe - 1));
    for (QTableView* v : {static_cast<QTableView*>(this), FRighe, FColonne, FAngolo}) {
        // Rows below the fixed ones keep the default height.
        for (int r = 0; r < righeFisse; ++r)
            v->setRowHeight(r, FModel->altezzaRiga(r));
        for (int c = 0; c < colonne; ++c)
            v->setColumnWidth(c, FLarghezze[std::size_t(c)]);
    }
    // This view shows the scrolling part only; each fixed view hides what another shows.
    // Rows and columns that were fixed before and are no longer are shown again.
    for (int r = righeFisse; r < std::min(FRigheNascoste, righe); ++r) {
        setRowHidden(r, false);
        FColonne->setRowHidden(r, false);
    }
    for (int c = colonneFisse; c < std::min(FColonneNascoste, colonne); ++c) {
        setColumnHidden(c, false);
        FRighe->setColumnHidden(c, false);
    }
    FRigheNascoste = righeFisse;
    FColonneNascoste = colonneFisse;
    for (int r = 0; r < righeFisse; ++r) {
        setRowHidden(r, true);
        FColonne->setRowHidden(r, true);
    }
    for (int c = 0; c < colonneFisse; ++c) {
        setColumnHidden(c, true);
        FRighe->setColumnHidden(c, true);
    }
    impostaMargini();
}

// The margins that the fixed views cover: the heights of the fixed rows, the widths of the
// fixed columns.
void TGrigliaPresenzeView::impostaMargini() {
    const int righeFisse = FModel != nullptr ? qMin(FModel->rowCount(), FModel->righeFisse()) : 0;
    const int colonneFisse =
        FModel != nullptr ? qMin(int(FLarghezze.size()), FModel->colonneFisse()) : 0;
    int altezza = 0;
    int larghezza = 0;
    for (int r = 0; r < righeFisse; ++r)
        altezza += FModel->altezzaRiga(r);
    for (int c = 0; c < colonneFisse; ++c)
        larghezza += FLarghezze[std::size_t(c)];
    static_cast<TMargineFisso*>(horizontalHeader())->setEstensione(altezza);
    static_cast<TMargineFisso*>(verticalHeader())->setEstensione(larghezza);
    updateGeometries();
}

// Changed cells widen their columns where their texts need it; they never narrow one (a
// rebuild does).
void TGrigliaPresenzeView::allargaColonne(const QModelIndex& topLeft,
                                          const QModelIndex& bottomRight, const QList<int>& roles) {
    if (FModel == nullptr || !topLeft.isValid() || !bottomRight.isValid())
        return;
    if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) && !roles.contains(Qt::FontRole))
        return;
    const int ultima = std::min(bottomRight.column(), int(FLarghezze.size()) - 1);
    bool fisse = false;
    for (int c = topLeft.column(); c <= ultima; ++c) {
        const int w = misuraColonna(c, topLeft.row(), bottomRight.row());
        if (w <= FLarghezze[std::size_t(c)])
            continue;
        FLarghezze[std::size_t(c)] = w;
        for (QTableView* v : {static_cast<QTableView*>(this), FRighe, FColonne, FAngolo})
            v->setColumnWidth(c, w);
        fisse = fisse || c < FModel->colonneFisse();
    }
    if (fisse)
        impostaMargini();
}

void TGrigliaPresenzeView::posizionaViste() {
    if (FRighe == nullptr || FColonne == nullptr || FAngolo == nullptr)
        return;
    // The fixed views take the places the table view gave its two margins.
    const QRect righe = !horizontalHeader()->isHidden() ? horizontalHeader()->geometry() : QRect();
    const QRect colonne = !verticalHeader()->isHidden() ? verticalHeader()->geometry() : QRect();
    FRighe->setGeometry(righe);
    FColonne->setGeometry(colonne);
    FAngolo->setGeometry(colonne.left(), righe.top(), colonne.width(), righe.height());
    FRighe->setVisible(!righe.isEmpty());
    FColonne->setVisible(!colonne.isEmpty());
    FAngolo->setVisible(!righe.isEmpty() && !colonne.isEmpty());
    for (QTableView* v : {FRighe, FColonne, FAngolo})
        v->raise();
    FRighe->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    FColonne->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TGrigliaPresenzeView::updateGeometries() {
    QTableView::updateGeometries();
    posizionaViste();
}

void TGrigliaPresenzeView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // A new font: the fixed views and the model's bold cells take it, the columns are
    // measured anew.
    if (event->type() != QEvent::FontChange || FRighe == nullptr)
        return;
    FMisura.reset();
    for (QTableView* v : {FRighe, FColonne, FAngolo})
        v->setFont(font());
    if (FModel != nullptr)
        FModel->setFont(font());
    applicaGeometria();
}

void TGrigliaPresenzeView::keyPressEvent(QKeyEvent* event) {
    // Tab moves between cells, as in a spreadsheet, and Ctrl+Tab belongs to the window
    // area: F6 and Shift+F6 leave the grid for the next or previous control.
    if (event->key() == Qt::Key_F6 &&
        (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ShiftModifier)) {
        if (state() != EditingState)
            QWidget::focusNextPrevChild(event->modifiers() == Qt::NoModifier);
        return;
    }
    // Blocks of cells, for whoever handles them; otherwise the view's own copy.
    if (event->matches(QKeySequence::Copy) &&
        isSignalConnected(QMetaMethod::fromSignal(&TGrigliaPresenzeView::copiaRichiesta))) {
        Q_EMIT copiaRichiesta();
        return;
    }
    if (event->matches(QKeySequence::Paste) &&
        isSignalConnected(QMetaMethod::fromSignal(&TGrigliaPresenzeView::incollaRichiesta))) {
        Q_EMIT incollaRichiesta();
        return;
    }
    const bool riempi = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                        event->key() == Qt::Key_Enter;
    if (riempi && event->modifiers() == Qt::NoModifier && state() != EditingState && FRiempi &&
        FRiempi())
        return;
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        event->modifiers() == Qt::NoModifier &&
        isSignalConnected(QMetaMethod::fromSignal(&TGrigliaPresenzeView::cancellaRichiesta))) {
        Q_EMIT cancellaRichiesta();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TGrigliaPresenzeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    // Enter (the delegate's submit): the cell below becomes current.
    if (hint != QAbstractItemDelegate::SubmitModelCache)
        return;
    const QModelIndex i = currentIndex();
    if (i.isValid() && i.row() + 1 < model()->rowCount())
        setCurrentIndex(model()->index(i.row() + 1, i.column()));
}

void TGrigliaPresenzeView::keyReleaseEvent(QKeyEvent* event) {
    QTableView::keyReleaseEvent(event);
    Q_EMIT tastoRilasciato(event->key());
}

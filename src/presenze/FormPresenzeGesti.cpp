// Attendance window: the hour buttons and the mouse gestures on the per-causale grid.
#include "presenze/FormPresenzeU.h"
#include "presenze/GrigliaPresenzeModel.h"
#include "presenze/GrigliaPresenzeView.h"
#include "presenze/PannelloOre.h"

#include <QApplication>
#include <QMouseEvent>

namespace {
using M = TGrigliaPresenzeModel;
} // namespace

double TFormPresenze::OreSelezionate() const {
    return FPannelloOre->OreSelezionate();
}

void TFormPresenze::SetUpBtCausali() {
    FPannelloOre->SetUpBtCausali();
}

void TFormPresenze::installaGesti() {
    // The fixed rows and columns are views of their own: every part reports its mouse.
    for (QTableView* v : {static_cast<QTableView*>(gr), gr->vistaRigheFisse(),
                          gr->vistaColonneFisse(), gr->vistaAngolo()}) {
        v->viewport()->installEventFilter(this);
        v->viewport()->setMouseTracking(true);
    }
}

QModelIndex TFormPresenze::cellaSotto(const QPoint& globalPos) const {
    return gr->cellaSotto(globalPos);
}

bool TFormPresenze::eventFilter(QObject* watched, QEvent* event) {
    const bool griglia = gr != nullptr && watched->isWidgetType() &&
                         gr->isAncestorOf(static_cast<QWidget*>(watched));
    if (!griglia)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        const QModelIndex i = cellaSotto(e->globalPosition().toPoint());
        StartCol = i.isValid() ? i.column() : -1;
        StartRow = i.isValid() ? i.row() : -1;
        if (i.isValid())
            grMouseDown(i.column(), i.row());
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || StartRow < 0)
            break;
        // Released off the cells: the last cell the drag reached.
        QModelIndex i = cellaSotto(e->globalPosition().toPoint());
        if (!i.isValid())
            i = gr->currentIndex();
        if (i.isValid())
            grMouseUp(i.column(), i.row());
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        const QModelIndex i = cellaSotto(e->globalPosition().toPoint());
        if (!i.isValid())
            break;
        const bool ore = OreSelezionate() >= 0;
        grDblClickCell(i.row(), i.column());
        // With an hour button down the double-click was a fill: no cell editor opens.
        if (ore)
            return true;
        break;
    }
    case QEvent::MouseMove:
        grMouseMove();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormPresenze::grMouseDown(int ACol, int ARow) {
    StartCol = ACol;
    StartRow = ARow;
    if (ARow < M::kRigheFisse)
        return;
    if (gr->currentIndex().row() != ARow)
        gr->setCurrentIndex(FGrModel->index(ARow, ACol));
    SelDipendente(ARow);
}

bool TFormPresenze::isSelezioneDipendente() const {
    return tipoCausaleText() == QLatin1String("0");
}

void TFormPresenze::grMouseUp(int ACol, int ARow) {
    const double Ore = OreSelezionate();
    // In employee-selection mode the grid only chooses employees: a button left down (the
    // per-employee grid's panel) fills nothing here.
    if (Ore < 0 || StartRow < 0 || isSelezioneDipendente())
        return;
    const int c1 = std::min(StartCol, ACol);
    const int c2 = std::max(StartCol, ACol);
    const int r1 = std::min(StartRow, ARow);
    const int r2 = std::max(StartRow, ARow);
    // A range is a one-shot fill; a single cell keeps the button down for the next click.
    if (c1 != c2 || r1 != r2)
        SetUpBtCausali();
    bool scritto = false;
    {
        const TGesto gesto(*this);
        for (int c = std::max(c1, M::kColonneFisse); c <= c2; ++c) {
            for (int r = std::max(r1, M::kRigheFisse); r <= r2; ++r) {
                setOreToCell(c, r, 0, Ore);
                scritto = true;
            }
        }
    }
    if (scritto)
        pushStato();
}

void TFormPresenze::grDblClickCell(int aRow, int aCol) {
    const double Ore = OreSelezionate();
    if (Ore < 0 || isSelezioneDipendente())
        return;
    {
        const TGesto gesto(*this);
        if (aCol >= M::kColonneFisse && aRow < M::kRigheFisse) {
            // A day header: that day for every employee.
            for (int r = M::kRigheFisse; r < FGrModel->rowCount(); ++r)
                setOreToCell(aCol, r, 0, Ore);
        } else if (aCol < M::kColonneFisse && aRow >= M::kRigheFisse) {
            // An employee's fixed cells: his whole month.
            for (int c = M::kColonneFisse; c < FGrModel->columnCount(); ++c)
                setOreToCell(c, aRow, 0, Ore);
        }
    }
    pushStato();
    setToolBar(sfModifica);
}

void TFormPresenze::grMouseMove() {
    // Focus to the grid, unless it is there already (its cell editor keeps it).
    if (!gr->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != gr)
        gr->setFocus();
    setModificaPossibile(!isSelezioneDipendente());
}

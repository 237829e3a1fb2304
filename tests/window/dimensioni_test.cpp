// The smallest screen the program is made for: the main window at 1024 x 600 with an
// attendance window in it, a month loaded, the review beside it or not.
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "programma.h"

#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Every command of the window's rows is on its row, none behind the row's "more" button.
void ogniComandoInVista(TFormPresenze& w) {
    for (QToolBar* riga : w.findChildren<QToolBar*>()) {
        SCOPED_TRACE(riga->objectName().toStdString());
        if (auto* altro = riga->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
            EXPECT_FALSE(altro->isVisible());
        }
        for (QAction* a : riga->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QWidget* c = riga->widgetForAction(a);
            EXPECT_TRUE(c != nullptr && c->isVisible()) << a->text().toStdString();
        }
    }
}

TEST(Dimensioni, At1024x600EveryCommandIsInSightAndTheGridShowsRows) {
    TProgramma p;
    ASSERT_TRUE(p.pronto());
    p.form->resize(1024, 600);
    TFormPresenze* w = p.apri(12);
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    ogniComandoInVista(*w);
    // At least three employees in sight below the header rows (which lie outside the
    // scrolling viewport).
    TGrigliaPresenzeView& gr = w->griglia();
    const int riga = gr.rowHeight(TGrigliaPresenzeModel::rigaDipendente(0));
    EXPECT_GE(gr.viewport()->height(), riga * 3) << gr.viewport()->height();

    // The review beside the grid: the window keeps to the main window's width, the commands
    // stay in sight and the employee's names readable.
    w->findChild<QAction*>(QStringLiteral("btVerifica"))->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(w->findChild<QDockWidget*>()->isVisible());
    EXPECT_LE(w->width(), p.form->mdiArea()->viewport()->width());
    ogniComandoInVista(*w);
    for (const char* campo : {"lbCOGNOME", "lbNOME"}) {
        const auto* e = w->findChild<QLineEdit*>(QLatin1String(campo));
        EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(QStringLiteral("Rossi"))) << campo;
    }
    EXPECT_GE(gr.viewport()->height(), riga * 3);
}

} // namespace

// Attendance window: the gestures of both grids wired to the window.
#include "presenze/FormPresenzeU.h"
#include "presenze/GestiGriglia.h"
#include "presenze/GrigliaDipendenteModel.h"
#include "presenze/GrigliaPresenzeModel.h"
#include "presenze/GrigliaPresenzeView.h"
#include "presenze/PannelloOre.h"
#include "presenze/StatusBar.h"

namespace {
using M = TGrigliaPresenzeModel;
} // namespace

void TFormPresenze::installaGesti() {
    FGestiGr = new TGestiGriglia(*gr, *FPannelloOre, this);
    FGestiDip = new TGestiGriglia(*grDip, *FPannelloOre, this);
    // In employee selection mode the upper grid only chooses employees: no fills, no paste.
    FGestiGr->setRiempimentoPossibile([this] { return !isSelezioneDipendente(); });
    FGestiGr->setModificaPossibile(
        [this] { return ModificaPossibile(); },
        QStringLiteral("Scegliere una tipologia di causale per incollare le ore."));
    FGestiGr->setRiempimentoDoppioClic(true);
    // A press on an employee's row shows him below.
    connect(FGestiGr, &TGestiGriglia::cellaPremuta, this, [this](int ARow, int ACol) {
        if (ARow < M::kRigheFisse)
            return;
        if (gr->currentIndex().row() != ARow)
            gr->setCurrentIndex(FGrModel->index(ARow, ACol));
        SelDipendente(ARow);
    });
    for (TGestiGriglia* g : {FGestiGr, FGestiDip}) {
        // The grid under the mouse decides whether typing goes to the upper grid.
        connect(g, &TGestiGriglia::mossa, this,
                [this] { setModificaPossibile(!isSelezioneDipendente()); });
        connect(g, &TGestiGriglia::messaggio, this,
                [this](const QString& testo) { FStatusBar->setPanelText(0, testo); });
    }
    connect(btCopia, &QAction::triggered, FGestiGr, &TGestiGriglia::btCopiaClick);
    connect(btIncollaRiga, &QAction::triggered, FGestiGr, &TGestiGriglia::btIncollaRigaClick);
    connect(btIncollaColonna, &QAction::triggered, FGestiGr, &TGestiGriglia::btIncollaColonnaClick);
}

bool TFormPresenze::isSelezioneDipendente() const {
    return tipoCausaleText() == QLatin1String("0");
}

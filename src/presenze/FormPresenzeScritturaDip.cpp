// Attendance window: hours typed or filled into the per-employee grid, handed to the write
// operation for a causale of the employee or for the day's workable hours.
#include "presenze/FormPresenzeU.h"
#include "presenze/GrigliaDipendenteModel.h"
#include "presenze/GrigliaPresenzeView.h"

#include <algorithm>

namespace {

using D = TGrigliaDipendenteModel;

} // namespace

bool TFormPresenze::IsEditableDay(int ADay) const {
    return FScrittura->isGiornoModificabile(ADay);
}

int TFormPresenze::getColGr(int grDipCol) {
    return grDipCol + 1;
}

// --- Typed hours -------------------------------------------------------------------

void TFormPresenze::grDipCellValidate(int ACol, int ARow, const QString& Value) {
    const TGesto gesto(*this);
    const std::optional<double> ore = oreDigitate(Value);
    if (!ore)
        return;
    setOreToCellDip(ACol, ARow, *ore);
    pushStato();
}

// --- The guarded write -------------------------------------------------------------

void TFormPresenze::setOreToCellDip(int ACol, int ARow, double Ore) {
    TObjDipendente* o = FGrDipModel->getODip();
    if (o == nullptr || ACol < D::kColonneFisse || ACol >= FGrDipModel->columnCount() ||
        ARow >= FGrDipModel->rowCount() || FGrDipModel->IsFixedRowDip(ARow))
        return;
    const int dipendente = int(o->indice());
    const int giorno = D::giornoColonna(ACol);
    TCellaOre cella = TCellaOre::oreLavorabili(dipendente, giorno);
    if (!D::IsHlvRowDip(ARow)) {
        const TObjCausale* oc = FGrDipModel->getOCau(ARow);
        cella = TCellaOre::causale(dipendente, giorno, oc != nullptr ? oc->getCodice() : 0);
    }
    FScrittura->scrivi(cella, Ore, TRegoleGriglia::PerDipendente);
}

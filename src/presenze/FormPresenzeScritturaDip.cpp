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

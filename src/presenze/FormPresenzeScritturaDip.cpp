// Attendance window: the guarded write of hours typed or filled into the per-employee grid,
// into a causale of the employee or into the day's workable hours.
#include "presenze/FormPresenzeU.h"
#include "presenze/GrigliaDipendenteModel.h"
#include "presenze/GrigliaPresenzeView.h"
#include "presenze/model/documentopresenze.h"
#include "JSON/memtable.h"

#include <algorithm>

namespace {

using D = TGrigliaDipendenteModel;

} // namespace

bool TFormPresenze::IsEditableDay(int ADay) const {
    if (!FDocumento->isCaricato() || ADay < 1)
        return false;
    const QDate inizio = FDocumento->mese().inizio;
    if (!inizio.isValid() || ADay > inizio.daysInMonth())
        return false;
    const QDate data = inizio.addDays(ADay - 1);
    return data >= FEditDal && data <= FEditAl;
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
    const int giorno = D::giornoColonna(ACol);
    if (!accettaCella(*o, giorno))
        return;
    // A write outside a fill is a gesture of its own.
    const TGesto gesto(*this);
    // Marked even when no hours get written.
    o->segnaModificato();
    if (!isDatiModificati())
        setPresenzeModificate(true);
    _setOreToCellDip(ACol, ARow, Ore);
}

void TFormPresenze::_setOreToCellDip(int ACol, int ARow, double Ore) {
    TObjDipendente* o = FGrDipModel->getODip();
    const int giorno = D::giornoColonna(ACol);
    const int ccnl = o->getCCNL(giorno);
    if (ccnl == 0)
        return; // no contract that day: nothing stored
    if (D::IsHlvRowDip(ARow)) {
        setHlvDip(ACol, Ore);
        return;
    }
    const TObjCausale* oc = FGrDipModel->getOCau(ARow);
    const int causale = oc != nullptr ? oc->getCodice() : 0;
    if (causale == 0)
        return; // a causale without a code: nothing stored
    cercaCausale(QStringLiteral("contratti/%1/causali/%2").arg(ccnl).arg(causale),
                 QStringLiteral("CODICE_CONTRATTO;CODICE"), QVariantList{ccnl, causale},
                 TJSONApiArgs{ACol, ARow, giorno, o->getOre(giorno), Ore},
                 &TFormPresenze::getCausaleDipSuccess);
}

void TFormPresenze::getCausaleDipSuccess(const TJSONApiArgs& AArgs) {
    const int ACol = AArgs.value(0).toInt();
    const int ARow = AArgs.value(1).toInt();
    const int giorno = AArgs.value(2).toInt();
    const double lavorabili = AArgs.value(3).toDouble();
    double Ore = AArgs.value(4).toDouble();
    TObjDipendente* o = FGrDipModel->getODip();
    const TObjCausale* oc = FGrDipModel->getOCau(ARow);
    if (o == nullptr || oc == nullptr)
        return;
    if (Ore == C_OreMax)
        Ore = lavorabili;
    bool sottrae = false;
    int cod = oc->getCodice();
    TMemTable& causali = *FJdCausali->GetDataset();
    if (!causali.Eof()) {
        const TField* f = causali.FindField(QStringLiteral("SOTTRAEOREORD"));
        const TField* codice = causali.FindField(QStringLiteral("CODICE"));
        sottrae = f != nullptr && f->AsString() == QLatin1String("Y");
        if (codice != nullptr && !codice->IsNull())
            cod = codice->AsInteger();
    }
    // An absence takes no more than what the other absences of the day leave free.
    const double wOre = sottrae ? o->limitaOreAssenza(giorno, cod, Ore) : Ore;
    sincCellDipJson(ACol, ARow, wOre);
    if (sottrae)
        o->ricalcolaOreOrdinarie(giorno);
}

void TFormPresenze::sincCellDipJson(int ACol, int ARow, double Ore) {
    TObjCausale* oc = FGrDipModel->getOCau(ARow);
    if (oc == nullptr)
        return;
    // Stored as a cell shows it: two decimals, 0 for nothing.
    oc->setOreDelGiorno(D::giornoColonna(ACol), Ore,
                        [this](int causale) { return cdcCoDatore(causale); });
    setToolBar(sfModifica);
}

// --- Workable hours ----------------------------------------------------------------

void TFormPresenze::setHlvDip(int ACol, double Ore) {
    // "Max" means the workable hours themselves: nothing to set.
    if (Ore == C_OreMax)
        return;
    sincHlvDipJson(ACol, Ore);
    if (TObjDipendente* o = FGrDipModel->getODip())
        o->ricalcolaOreOrdinarie(D::giornoColonna(ACol));
}

void TFormPresenze::sincHlvDipJson(int ACol, double Ore) {
    TObjDipendente* o = FGrDipModel->getODip();
    if (o == nullptr)
        return;
    const int giorno = D::giornoColonna(ACol);
    // Two decimals, never below 0.
    o->setOreLavorabili(giorno, Ore);
    // The first causale gets a day entry when it has none, so that the recalculation has a
    // split to set; the splits of an existing one keep their hours.
    if (TObjCausale* oc = FGrDipModel->getOCau(D::kPrimaRigaCausale))
        oc->aggiungiGiorno(giorno, [this](int causale) { return cdcCoDatore(causale); });
    setToolBar(sfModifica);
}

// Attendance window: the panel of one employee under the per-causale grid, wired to the
// window — the employee of the current row shown in it, the descriptions of its causali
// looked up, its height in the splitter and the mouse over its grid.
#include "presenze/FormPresenzeU.h"
#include "presenze/GrigliaDipendenteModel.h"
#include "presenze/GrigliaPresenzeModel.h"
#include "presenze/GrigliaPresenzeView.h"
#include "presenze/PannelloDipendente.h"
#include "presenze/model/documentopresenze.h"
#include "JSON/memtable.h"

#include <QItemSelectionModel>
#include <QSplitter>
#include <QToolButton>

#include <algorithm>

namespace {
using D = TGrigliaDipendenteModel;
} // namespace

void TFormPresenze::buildPannelloDipendente() {
    FPanelDip = new TPannelloDipendente(*FDocumento, this);
    grDip = &FPanelDip->griglia();
    FGrDipModel = &FPanelDip->modello();
    FGrDipModel->setScrittore(FScrittura.get());
    connect(grDip->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { setModificaPossibile(!isSelezioneDipendente()); });
    connect(FPanelDip, &TPannelloDipendente::altezzaRichiesta, this,
            &TFormPresenze::setAltezzaPannelloDip);
    // The add and remove buttons of the hour panel go with the panel.
    connect(FPanelDip, &TPannelloDipendente::visibilitaCambiata, this, [this](bool visibile) {
        btInsCau->setVisible(visibile);
        btDelCau->setVisible(visibile);
    });
    connect(FPanelDip, &TPannelloDipendente::comunicazioniModificate, this, [this] {
        if (!isDatiModificati())
            setPresenzeModificate(true);
        pushStato();
    });
}

// --- Showing an employee -----------------------------------------------------------

void TFormPresenze::SelDipendente(int ARow) {
    if (!FPanelDip->isVisibleGrDip() || FGrModel->getODip(ARow) == nullptr)
        return;
    mostraGrigliaDipendente(ARow);
    evidenziaDipendente(ARow);
}

void TFormPresenze::evidenziaDipendente(int ARow) {
    FGrModel->evidenziaDipendente(ARow);
}

void TFormPresenze::mostraGrigliaDipendente(int Arow) {
    TObjDipendente* o = FGrModel->getODip(Arow);
    if (o == nullptr)
        return;
    if (tipoCausaleText() == QLatin1String("0")) {
        tipoCausaleSel = TC_OreOrdinarie;
        setToolBar(sfSelezioneDipendente);
    } else {
        tipoCausaleSel = tipoCausaleText().toInt();
        setToolBar(sfSelezioneTipologia);
    }
    FPanelDip->mostraDipendente(*o);
    // The descriptions of one employee are one gesture: a failed lookup is told once.
    const TGesto gesto(*this);
    for (int r = D::kPrimaRigaCausale; r < FGrDipModel->rowCount(); ++r)
        mostraCausaleGrigliaDipendente(r);
}

void TFormPresenze::mostraCausaleGrigliaDipendente(int Arow) {
    // The row itself follows the causali list of the document; its description is asked.
    const TGesto gesto(*this);
    setDescrizioneCausale(Arow);
    FPanelDip->altezzaGrDipAut();
}

void TFormPresenze::setDescrizioneCausale(int ARow) {
    TObjDipendente* o = FGrDipModel->getODip();
    const TObjCausale* oc = FGrDipModel->getOCau(ARow);
    if (o == nullptr || oc == nullptr)
        return;
    const int ccnl = o->getCCNL(o->primoGiorno());
    const int cod = oc->getCodice();
    if (ccnl == 0 || FGrDipModel->hasDescrizione(cod))
        return;
    cercaCausale(QStringLiteral("contratti/%1/causali/%2").arg(ccnl).arg(cod),
                 QStringLiteral("CODICE_CONTRATTO;CODICE"), QVariantList{ccnl, cod},
                 TJSONApiArgs{cod}, &TFormPresenze::getDescrizioneCausaleSuccess);
    // A failed lookup (already told) is not asked again while the employee is shown.
    if (!FGrDipModel->hasDescrizione(cod))
        FGrDipModel->setDescrizioneCausale(cod, QString());
}

void TFormPresenze::getDescrizioneCausaleSuccess(const TJSONApiArgs& AArgs) {
    TMemTable& causali = *FJdCausali->GetDataset();
    const TField* descrizione = causali.FindField(QStringLiteral("DESCRIZIONE"));
    FGrDipModel->setDescrizioneCausale(
        AArgs.value(0).toInt(),
        !causali.Eof() && descrizione != nullptr ? descrizione->AsString() : QString());
}

int TFormPresenze::fixedRowDip() const {
    return FGrModel->getODip(gr->currentIndex().row()) != nullptr && FGrDipModel->dipendente() >= 0
               ? FGrDipModel->righeFisse()
               : 2;
}

// --- Height of the panel -----------------------------------------------------------

void TFormPresenze::setAltezzaPannelloDip(int altezza) {
    const QList<int> sizes = FSplitter->sizes();
    if (sizes.size() != 2 || sizes[1] == altezza)
        return;
    const int totale = sizes[0] + sizes[1];
    FSplitter->setSizes({std::max(0, totale - altezza), altezza});
}

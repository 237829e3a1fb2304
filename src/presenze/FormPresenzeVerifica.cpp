// Attendance window: the review of the loaded month ("Verifica") in a dock, the jump from
// one of its lines to the cell it names, and the review shown before a save when the user
// asked for it.
#include "presenze/FormPresenzeU.h"
#include "presenze/GrigliaDipendenteModel.h"
#include "presenze/GrigliaPresenzeModel.h"
#include "presenze/GrigliaPresenzeView.h"
#include "presenze/PannelloDipendente.h"
#include "presenze/PannelloVerifica.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/verificapresenze.h"
#include "JSON/userinterface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>

#include <algorithm>

namespace {

using M = TGrigliaPresenzeModel;
using D = TGrigliaDipendenteModel;

} // namespace

void TFormPresenze::buildVerifica() {
    FVerifica = new TVerificaPresenze(*FDocumento, this);
    TNomiVerifica nomi{[this](int cod) { return FGrDipModel->descrizione(cod); },
                       [this](int tipo) {
                           const int i = TipoCausale->findData(QString::number(tipo));
                           return i >= 0 ? TipoCausale->itemText(i) : QString();
                       }};
    FPannelloVerifica = new TPannelloVerifica(*FVerifica, *FDocumento, std::move(nomi), this);
    dkVerifica = new QDockWidget(QStringLiteral("Verifica"), this);
    dkVerifica->setObjectName(QStringLiteral("dkVerifica"));
    dkVerifica->setAccessibleName(QStringLiteral("Verifica"));
    dkVerifica->setWidget(FPannelloVerifica);
    addDockWidget(Qt::RightDockWidgetArea, dkVerifica);
    dkVerifica->hide();
    connect(FPannelloVerifica, &TPannelloVerifica::rigaScelta, this, &TFormPresenze::vaiAllaCella);
}

void TFormPresenze::mostraVerifica() {
    if (!FDocumento->isCaricato())
        return;
    FVerifica->aggiorna();
    dkVerifica->show();
    dkVerifica->raise();
    // From the keyboard on: arrows through the lines, Enter to the cell of one.
    FPannelloVerifica->entra();
}

void TFormPresenze::vaiAllaCella(int dipendente, int giorno, int causale) {
    if (!FDocumento->isCaricato() || dipendente < 0 ||
        dipendente >= FDocumento->numeroDipendenti() || FGrModel->giorni() < 1)
        return;
    const int g = std::clamp(giorno, 1, FGrModel->giorni());
    const QModelIndex cella = FGrModel->index(M::rigaDipendente(dipendente), M::colonnaGiorno(g));
    gr->setCurrentIndex(cella);
    gr->scrollTo(cella);
    // The employee below follows the current row; its causale row, when the line names one.
    if (FGrDipModel->dipendente() != dipendente)
        SelDipendente(cella.row());
    int riga = -1;
    for (int r = D::kPrimaRigaCausale; causale != 0 && r < FGrDipModel->rowCount(); ++r) {
        const TObjCausale* oc = FGrDipModel->getOCau(r);
        if (oc != nullptr && oc->getCodice() == causale)
            riga = r;
    }
    if (riga < 0 && giorno > 0 && causale == 0)
        riga = D::kRigaOreLavorabili;
    if (riga >= 0 && riga < FGrDipModel->rowCount() && FPanelDip->isVisibleGrDip())
        grDip->setCurrentIndex(FGrDipModel->index(riga, D::colonnaGiorno(g)));
    gr->setFocus();
}

bool TFormPresenze::confermaRevisione() {
    if (!FPannelloVerifica->opzioneRivedi().isChecked() || !FDocumento->isCaricato())
        return true;
    // Notes still being typed are part of what is saved.
    FPanelDip->lbCOMUNICAZIONIExit();
    FVerifica->aggiorna();
    return TUserInterface::current().domanda(
               QStringLiteral("Verifica delle presenze prima del salvataggio."),
               testoVerifica(FPannelloVerifica->righe()), QStringLiteral("Salva comunque"),
               QStringLiteral("Torna alle presenze")) == TUserInterface::Yes;
}

bool TFormPresenze::isRivediPrimaDiSalvare() const {
    return FPannelloVerifica->opzioneRivedi().isChecked();
}

void TFormPresenze::setRivediPrimaDiSalvare(bool value) {
    FPannelloVerifica->opzioneRivedi().setChecked(value);
}

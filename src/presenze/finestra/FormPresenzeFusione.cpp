// Attendance window: the save and the restore points wired to the core's merge — the save's
// sequence runs in TSalvataggioMese, a restore point is merged by fondiPuntoRipristino.
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/model/fusione/SalvataggioMese.h"
#include "presenze/model/fusione/fusionemese.h"
#include "presenze/pannelli/PannelloDipendente.h"
#include "presenze/pannelli/PannelloVerifica.h"
#include "presenze/pannelli/StatusBar.h"

#include <QCheckBox>

bool TFormPresenze::inviaFuso() {
    // Notes still being typed (the toolbar takes no focus) are part of what is saved.
    FPanelDip->lbCOMUNICAZIONIExit();
    std::function<bool()> rivedi;
    if (FPannelloVerifica->opzioneRivedi().isChecked())
        rivedi = [this] { return FPannelloVerifica->confermaSalvataggio(); };
    TSalvataggioMese salvataggio({*FDocumento, *FCliser, jListaUndo.get(), FEtagBase,
                                  FPannelloVerifica->nomi(), std::move(rivedi),
                                  [this](const QString& s) { log(s); },
                                  [this](const QString& s) { FStatusBar->setPanelText(0, s); }});
    return salvataggio.esegui();
}

bool TFormPresenze::fondiPuntoRipristino(const TJson& documento,
                                         const std::optional<QByteArray>& base) {
    return ::fondiPuntoRipristino(*FDocumento, documento, base, FPannelloVerifica->nomi(),
                                  [this](const QString& s) { log(s); });
}

// Attendance window: the undo list, undo and redo.
#include "presenze/FormPresenzeU.h"
#include "presenze/GrigliaPresenzeView.h"
#include "presenze/model/ListaCircolareU.h"
#include "presenze/model/documentopresenze.h"

void TFormPresenze::pushStato() {
    if (jListaUndo == nullptr) {
        log(QStringLiteral("SalvaStatoUndo : nil"));
        return;
    }
    // A cheap copy: only the employees changed since the last one are encoded again.
    if (FDocumento->isCaricato())
        jListaUndo->add(FDocumento->scattaStato());
    log(QStringLiteral("SalvaStatoUndo : Len %1  Index %2 ")
            .arg(jListaUndo->count())
            .arg(jListaUndo->itemIndex()));
}

void TFormPresenze::svuotaListaUndo() {
    if (jListaUndo != nullptr)
        jListaUndo->clear();
}

void TFormPresenze::RipristinaDaListaUndo() {
    if (jListaUndo == nullptr || jListaUndo->isEmpty() || !FDocumento->isCaricato())
        return;
    // The owner announces the replacement: the grid rebuilds before it can paint again.
    FDocumento->ripristinaStato(jListaUndo->corrente());
}

void TFormPresenze::passoUndo(bool indietro) {
    gr->setFocus();
    if (jListaUndo != nullptr) {
        if (indietro)
            jListaUndo->prior();
        else
            jListaUndo->next();
    }
    RipristinaDaListaUndo();
    log(QStringLiteral("%1 %2 ")
            .arg(indietro ? QStringLiteral("Undo") : QStringLiteral("Redo"))
            .arg(jListaUndo != nullptr ? jListaUndo->itemIndex() : -1));
    mostraGrigliaPerCausale();
}

void TFormPresenze::btUndoClick() {
    passoUndo(true);
}

void TFormPresenze::btRedoClick() {
    passoUndo(false);
}

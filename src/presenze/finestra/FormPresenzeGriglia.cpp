// Attendance window: the per-causale grid, its causale-type filter and its row changes.
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/griglie/GrigliaDipendenteModel.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/pannelli/PannelloDipendente.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QScopedValueRollback>

#include <algorithm>

void TFormPresenze::mostraGrigliaPerCausale() {
    if (tipoCausaleText() != QLatin1String("0")) {
        tipoCausaleSel = tipoCausaleText().toInt();
        setToolBar(sfSelezioneTipologia);
    } else {
        tipoCausaleSel = TC_OreOrdinarie;
        setToolBar(sfSelezioneDipendente);
    }
    if (!FDocumento->isCaricato()) {
        FGrModel->clear();
        return;
    }
    // The same month shown again (another type, an undo step): the cursor keeps its employee
    // and day. A month just loaded starts on its first employee.
    const QModelIndex prima = gr->currentIndex();
    const bool stessoMese = prima.isValid() && FGrModel->hasDocumento();
    int riga = stessoMese ? prima.row() : TGrigliaPresenzeModel::rigaDipendente(0);
    const int colonna = stessoMese ? prima.column() : TGrigliaPresenzeModel::colonnaGiorno(1);
    {
        // Moving the current cell while the grid is rebuilt is not a change of employee.
        const QScopedValueRollback ricostruzione(FRicostruzione, true);
        FGrModel->mostra(tipoCausaleSel);
    }
    if (FGrModel->numeroDipendenti() > 0) {
        if (riga < TGrigliaPresenzeModel::rigaDipendente(0) || riga >= FGrModel->rowCount())
            riga = TGrigliaPresenzeModel::rigaDipendente(0);
        SelDipendente(riga);
        const QScopedValueRollback ricostruzione(FRicostruzione, true);
        gr->setCurrentIndex(FGrModel->index(riga, colonna));
    }
}

void TFormPresenze::mostraTipoCausale() {
    mostraGrigliaPerCausale();
    FGestiGr->dimenticaCopia();
}

void TFormPresenze::TipoCausaleChange() {
    // The filter only rebuilds a grid that shows a month.
    if (!FGrModel->hasDocumento())
        return;
    mostraGrigliaPerCausale();
}

void TFormPresenze::impostaTipoCausale(int valore) {
    const int index = TipoCausale->findData(QString::number(valore));
    if (index >= 0) {
        TipoCausale->setCurrentIndex(index);
        return;
    }
    // A type code without an entry (codes need not be consecutive): the filter shows the
    // bare value and the grid is built for it.
    FTipoCausaleSenzaVoce = valore;
    TipoCausale->setPlaceholderText(QString::number(valore));
    if (TipoCausale->currentIndex() < 0)
        TipoCausaleChange();
    else
        TipoCausale->setCurrentIndex(-1);
}

void TFormPresenze::btCauPriorClick() {
    // Compared as text, as the filter holds it.
    const QString testo = tipoCausaleText();
    if (testo > QLatin1String("0"))
        impostaTipoCausale(testo.toInt() - 1);
}

void TFormPresenze::btCauNextClick() {
    const int valore = tipoCausaleText().toInt();
    if (valore < TipoCausale->count() - 1)
        impostaTipoCausale(valore + 1);
}

void TFormPresenze::grRowChanging(int OldRow, int NewRow) {
    if (FRicostruzione || OldRow == NewRow)
        return;
    SelDipendente(NewRow);
}

void TFormPresenze::grKeyUp(int Key) {
    switch (Key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        SelDipendente(gr->currentIndex().row());
        break;
    default:
        break;
    }
}

void TFormPresenze::vaiAllaCella(int dipendente, int giorno, int causale) {
    if (!FDocumento->isCaricato() || dipendente < 0 ||
        dipendente >= FDocumento->numeroDipendenti() || FGrModel->giorni() < 1)
        return;
    const int g = std::clamp(giorno, 1, FGrModel->giorni());
    const QModelIndex cella = FGrModel->index(TGrigliaPresenzeModel::rigaDipendente(dipendente),
                                              TGrigliaPresenzeModel::colonnaGiorno(g));
    gr->setCurrentIndex(cella);
    gr->scrollTo(cella);
    // The employee below follows the current row; its causale row, when the line names one.
    if (FGrDipModel->dipendente() != dipendente)
        SelDipendente(cella.row());
    int riga = -1;
    for (int r = TGrigliaDipendenteModel::kPrimaRigaCausale;
         causale != 0 && r < FGrDipModel->rowCount(); ++r) {
        const TObjCausale* oc = FGrDipModel->getOCau(r);
        if (oc != nullptr && oc->getCodice() == causale)
            riga = r;
    }
    if (riga < 0 && giorno > 0 && causale == 0)
        riga = TGrigliaDipendenteModel::kRigaOreLavorabili;
    if (riga >= 0 && riga < FGrDipModel->rowCount() && FPanelDip->isVisibleGrDip())
        grDip->setCurrentIndex(FGrDipModel->index(riga, TGrigliaDipendenteModel::colonnaGiorno(g)));
    gr->setFocus();
}

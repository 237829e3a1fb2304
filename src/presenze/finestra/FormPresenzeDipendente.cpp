// Attendance window: the panel of one employee under the per-causale grid, wired to the
// window — the employee of the current row shown in it, the descriptions of its causali
// looked up, a causale of the contract added (chosen in the record search dialog) or
// removed, its height in the splitter.
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GrigliaDipendenteModel.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/pannelli/PannelloDipendente.h"
#include "presenze/ricerca/DBFindRecord.h"
#include "JSON/memtable.h"
#include "JSON/userinterface.h"

#include <QItemSelectionModel>
#include <QSplitter>
#include <QToolButton>

#include <algorithm>

namespace {

using D = TGrigliaDipendenteModel;

QString testoCausale(int cod, const QString& descrizione) {
    return descrizione.isEmpty() ? QString::number(cod)
                                 : QStringLiteral("%1 %2").arg(cod).arg(descrizione);
}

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
    // A causale appended to the employee shown (one of his contract, added by a write) is
    // described as the others are.
    connect(FGrDipModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int prima, int ultima) {
                const TGesto gesto(*this);
                for (int r = prima; r <= ultima; ++r)
                    setDescrizioneCausale(r);
            });
    connect(FPanelDip, &TPannelloDipendente::comunicazioniModificate, this, [this] {
        if (!isDatiModificati())
            setPresenzeModificate(true);
        pushStato();
    });
}

// --- Showing an employee -----------------------------------------------------------

void TFormPresenze::SelDipendente(int ARow) {
    if (!FPanelDip->isVisibleGrDip() || FGrModel->dipendenteRiga(ARow) < 0)
        return;
    mostraGrigliaDipendente(ARow);
    evidenziaDipendente(ARow);
}

void TFormPresenze::evidenziaDipendente(int ARow) {
    FGrModel->evidenziaDipendente(ARow);
}

void TFormPresenze::mostraGrigliaDipendente(int Arow) {
    const std::optional<TObjDipendente> o = FGrModel->getODip(Arow);
    if (!o)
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
    return FGrModel->dipendenteRiga(gr->currentIndex().row()) >= 0 && FGrDipModel->dipendente() >= 0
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

bool TFormPresenze::isSi(const TMemTable& t, const QString& campo) {
    const TField* f = t.FindField(campo);
    return f != nullptr && !t.Eof() && f->AsString() == QLatin1String("Y");
}

int TFormPresenze::tipoCausaleDelRecord(const TMemTable& tipi, const TMemTable& causali) {
    const TField* codice = tipi.FindField(QStringLiteral("codice"));
    const TField* nomecampo = tipi.FindField(QStringLiteral("nomecampo"));
    if (!tipi.Active() || codice == nullptr || nomecampo == nullptr || causali.Eof())
        return 0;
    const int righe = tipi.RecordCount();
    for (int p = 0; p < righe; ++p) {
        const int r = tipi.ViewRow(p);
        const QString campo = tipi.TextAt(r, nomecampo->Index());
        if (!campo.isEmpty() && isSi(causali, campo))
            return tipi.ValueAt(r, codice->Index()).toInt();
    }
    return 0;
}

// --- Adding ------------------------------------------------------------------------

void TFormPresenze::addCausaleDip() {
    const int riga = gr->currentIndex().row();
    const std::optional<TObjDipendente> o = FGrModel->getODip(riga);
    if (!o)
        return;
    const int ccnl = o->getCCNL(o->primoGiorno());
    FJdListaCausali->SetOnSuccess(
        [this](TJSONApi&, const TJson*, const TJSONApiArgs& a) { jdListaCausaliSuccess(a); });
    // A contract's list is asked once; later additions are served from the component.
    FJdListaCausali->GetByFields(mkUrl(QStringLiteral("contratti/%1/causali").arg(ccnl)),
                                 QStringLiteral("CODICE_CONTRATTO"), ccnl,
                                 TJSONApiArgs{riga, int(o->indice())});
}

void TFormPresenze::jdListaCausaliSuccess(const TJSONApiArgs& AArgs) {
    TMemTable& causali = *FJdListaCausali->GetDataset();
    TDBFindRecord finder(this);
    finder.setDataSet(&causali);
    finder.setFieldCode(causali.FindField(QStringLiteral("Codice")));
    finder.setFieldDescription(causali.FindField(QStringLiteral("Descrizione")));
    const TField* id = causali.FindField(QStringLiteral("ID"));
    try {
        finder.FindRecord(id != nullptr && !causali.Eof() ? id->AsInteger() : 0);
    } catch (const EDBFindRecord& e) {
        // A list without the columns the dialog needs.
        TUserInterface::current().messageBox(TUserInterface::Kind::Error, e.text(),
                                             TUserInterface::Ok);
        return;
    }
    if (!finder.Selezionato())
        return;
    // The dialog was modal: the row is still the employee the list was asked for.
    const int riga = AArgs.value(0).toInt();
    if (FGrModel->dipendenteRiga(riga) != AArgs.value(1).toInt())
        return;
    aggiungiCausaleScelta(riga, causali);
}

void TFormPresenze::aggiungiCausaleScelta(int ARow, const TMemTable& causali) {
    std::optional<TObjDipendente> o = FGrModel->getODip(ARow);
    const TField* codice = causali.FindField(QStringLiteral("CODICE"));
    const TField* descrizione = causali.FindField(QStringLiteral("DESCRIZIONE"));
    if (!o || codice == nullptr || codice->IsNull())
        return;
    const int cod = codice->AsInteger();
    const QString testo = descrizione != nullptr ? descrizione->AsString() : QString();
    if (o->getjCauByCodiceCausale(cod) != nullptr) {
        TUserInterface::current().messageBox(
            TUserInterface::Kind::Warning,
            QStringLiteral("Il dipendente ha già la causale %1.").arg(testoCausale(cod, testo)),
            TUserInterface::Ok);
        return;
    }
    const int tipo = tipoCausaleDelRecord(*FJdTipologieCausali->GetDataset(), causali);
    const bool mostrato = FGrDipModel->dipendente() == int(o->indice());
    // Its row comes with the description chosen, not asked again.
    if (mostrato && !FGrDipModel->hasDescrizione(cod))
        FGrDipModel->setDescrizioneCausale(cod, testo);
    // The owner announces the new causale: both grids follow.
    if (o->aggiungiCausale(cod, tipo, isSi(causali, QStringLiteral("GENERAOREORD")),
                           isSi(causali, QStringLiteral("SOTTRAEOREORD"))) == nullptr)
        return;
    // One step of the undo list: an undo takes back just this.
    pushStato();
    if (!mostrato)
        return;
    const int rigaDip = D::kPrimaRigaCausale + FGrDipModel->numeroCausali() - 1;
    mostraCausaleGrigliaDipendente(rigaDip);
    const int colonna = std::max(grDip->currentIndex().column(), int(D::kColonneFisse));
    grDip->setCurrentIndex(FGrDipModel->index(rigaDip, colonna));
}

// --- Removing ----------------------------------------------------------------------

bool TFormPresenze::isCausaleRimovibile(const TObjDipendente& o, const TObjCausale& oc) const {
    const std::optional<TPeriodoModificabile> periodo = FDocumento->periodo();
    const QDate inizio = FDocumento->mese().inizio;
    for (int g = 1; g <= inizio.daysInMonth(); ++g) {
        if (oc.getOreDelGiornoByTipo(g) == 0)
            continue;
        if (!periodo || !o.isGiornoModificabile(inizio.addDays(g - 1), *periodo))
            return false;
    }
    return true;
}

void TFormPresenze::delCausaleDip() {
    std::optional<TObjDipendente> o = FGrModel->getODip(gr->currentIndex().row());
    const int riga = grDip->currentIndex().row();
    if (!o || FGrDipModel->dipendente() != int(o->indice()) || riga < D::kPrimaRigaCausale ||
        FGrDipModel->getOCau(riga) == nullptr)
        return;
    const int cod = FGrDipModel->getOCau(riga)->getCodice();
    // The first causale with the code goes (the list may hold a code twice).
    int rimossa = riga;
    for (int r = D::kPrimaRigaCausale; r < riga; ++r) {
        if (FGrDipModel->getOCau(r)->getCodice() == cod) {
            rimossa = r;
            break;
        }
    }
    const TObjCausale& oc = *FGrDipModel->getOCau(rimossa);
    const double ore = FGrDipModel->RowSumDip(rimossa);
    const QString nome = testoCausale(cod, FGrDipModel->testoCella(rimossa, 3));
    if (ore != 0) {
        // Its hours go with it: an edit of hours, under the same rules.
        TUserInterface& ui = TUserInterface::current();
        if (!isCausaleRimovibile(*o, oc)) {
            ui.messageBox(TUserInterface::Kind::Warning,
                          QStringLiteral("La causale %1 ha ore in giorni che non si possono "
                                         "modificare: non è stata eliminata.")
                              .arg(nome),
                          TUserInterface::Ok);
            return;
        }
        if (ui.messageBox(
                TUserInterface::Kind::Confirmation,
                QStringLiteral("Elimino la causale %1 con %2 ore?").arg(nome, testoOre(ore)),
                TUserInterface::Yes | TUserInterface::No) != TUserInterface::Yes)
            return;
    }
    // The owner announces the removal: the row goes, and the per-causale grid shows another
    // causale of the type (or none) where it showed this one.
    const int colonna = grDip->currentIndex().column();
    if (!o->rimuoviCausale(cod))
        return;
    // The cursor stays where it was: on the row that took the removed one's place.
    if (FGrDipModel->rowCount() > D::kPrimaRigaCausale)
        grDip->setCurrentIndex(
            FGrDipModel->index(std::min(riga, FGrDipModel->rowCount() - 1), colonna));
    if (ore != 0) {
        o->segnaModificato();
        if (!isDatiModificati())
            setPresenzeModificate(true);
    }
    pushStato();
    FPanelDip->altezzaGrDipAut();
}

// Attendance window: adding a causale of the contract to the current employee, chosen in
// the record search dialog, and removing one.
#include "presenze/DBFindRecord.h"
#include "presenze/FormPresenzeU.h"
#include "presenze/GrigliaDipendenteModel.h"
#include "presenze/GrigliaPresenzeModel.h"
#include "presenze/GrigliaPresenzeView.h"
#include "presenze/PannelloDipendente.h"
#include "presenze/model/documentopresenze.h"
#include "JSON/memtable.h"
#include "JSON/userinterface.h"

namespace {

using D = TGrigliaDipendenteModel;

QString testoCausale(int cod, const QString& descrizione) {
    return descrizione.isEmpty() ? QString::number(cod)
                                 : QStringLiteral("%1 %2").arg(cod).arg(descrizione);
}

} // namespace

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
    TObjDipendente* o = FGrModel->getODip(riga);
    if (o == nullptr)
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
    const TObjDipendente* o = FGrModel->getODip(riga);
    if (o == nullptr || int(o->indice()) != AArgs.value(1).toInt())
        return;
    aggiungiCausaleScelta(riga, causali);
}

void TFormPresenze::aggiungiCausaleScelta(int ARow, const TMemTable& causali) {
    TObjDipendente* o = FGrModel->getODip(ARow);
    const TField* codice = causali.FindField(QStringLiteral("CODICE"));
    const TField* descrizione = causali.FindField(QStringLiteral("DESCRIZIONE"));
    if (o == nullptr || codice == nullptr || codice->IsNull())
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
    // The owner announces the new causale: both grids follow.
    if (o->aggiungiCausale(cod, tipo, isSi(causali, QStringLiteral("GENERAOREORD")),
                           isSi(causali, QStringLiteral("SOTTRAEOREORD"))) == nullptr)
        return;
    // One step of the undo list: an undo takes back just this.
    pushStato();
    if (FGrDipModel->dipendente() != int(o->indice()))
        return;
    if (!FGrDipModel->hasDescrizione(cod))
        FGrDipModel->setDescrizioneCausale(cod, testo);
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
    TObjDipendente* o = FGrModel->getODip(gr->currentIndex().row());
    const int riga = grDip->currentIndex().row();
    if (o == nullptr || FGrDipModel->dipendente() != int(o->indice()) ||
        riga < D::kPrimaRigaCausale || FGrDipModel->getOCau(riga) == nullptr)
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

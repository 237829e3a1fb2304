// Attendance window: loading, saving and discarding a month, print-out and close of work.
#include "presenze/ErroriRichieste.h"
#include "presenze/aziende/ElencoAziende.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/finestra/PuntiRipristino.h"
#include "presenze/finestra/RegistroEventi.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/fusione/SalvataggioMese.h"
#include "presenze/model/presenzedoc.h"
#include "presenze/pannelli/PannelloDipendente.h"
#include "presenze/pannelli/PannelloVerifica.h"
#include "presenze/pannelli/StatusBar.h"
#include "JSON/cliServiceU.h"
#include "JSON/jsonapi.h"
#include "JSON/jsonutils.h"
#include "JSON/memtable.h"
#include "JSON/memtablemodel.h"
#include "JSON/userinterface.h"

#include <QComboBox>

#include <optional>

namespace {

int askWarningYesNoCancel(const QString& text) {
    return TUserInterface::current().messageBox(TUserInterface::Kind::Warning, text,
                                                TUserInterface::Yes | TUserInterface::No |
                                                    TUserInterface::Cancel);
}

} // namespace

TMesePresenze TFormPresenze::meseSelezionato() const {
    TMemTable& t = *FTBAziende;
    TMesePresenze mese;
    mese.azienda = t.FieldByName(QStringLiteral("CODICE_AZIENDA")).AsInteger();
    mese.unita = t.FieldByName(QStringLiteral("CODICE_UNITA_PRODUT")).AsInteger();
    mese.inizio = Inizio_Mese();
    mese.fine = Fine_Mese();
    return mese;
}

QString TFormPresenze::urlPresenze(const TMesePresenze& mese, const QString& resource) {
    const QString path = percorsoMese(mese, resource);
    log(QStringLiteral("> ") + path);
    return path;
}

QString TFormPresenze::urlGetPresenze() {
    return urlPresenze(meseSelezionato(), QStringLiteral("presenze"));
}

QString TFormPresenze::urlGetPresenzePDF(bool email) {
    // Print-out and close of work run with no month open: the selected month.
    QString path = percorsoMese(meseSelezionato(), QStringLiteral("presenze.pdf"));
    if (email)
        path += QStringLiteral("&email=true");
    log(QStringLiteral("> ") + path);
    return path;
}

bool TFormPresenze::apriMese(int azienda, int unita, const QDate& mese) {
    if (!FShown) {
        FShown = true;
        FormShow();
    }
    if (FDocumento->isCaricato()) {
        if (!okPersistenzaDati())
            return false;
        setToolBar(sfAnnulla);
    }
    cbMese->setCurrentIndex(mese.month() - 1);
    const QString anno = QString::number(mese.year());
    const int i = cbAnno->findText(anno);
    if (i >= 0)
        cbAnno->setCurrentIndex(i);
    else
        cbAnno->setEditText(anno);
    if (!FTBAziende->Locate(QStringLiteral("CODICE_AZIENDA;CODICE_UNITA_PRODUT"),
                            QVariantList{azienda, unita})) {
        TUserInterface::current().messageBox(
            TUserInterface::Kind::Warning,
            QStringLiteral("Azienda %1 non trovata nell'elenco delle aziende.")
                .arg(unita > 0 ? QStringLiteral("%1/%2").arg(azienda).arg(unita)
                               : QString::number(azienda)),
            TUserInterface::Ok);
        return false;
    }
    impostaAziendaCorrente();
    btApriClick();
    return FDocumento->isCaricato();
}

void TFormPresenze::btApriClick() {
    if (FTBAziende->CurrentRow() < 0) {
        TUserInterface::current().messageBox(TUserInterface::Kind::Warning,
                                             QStringLiteral("Nessuna azienda selezionata."),
                                             TUserInterface::Ok);
        return;
    }
    // New day entries take their cost centre from the co-employer data: no month without it.
    const int errori = FErrori->numero();
    caricaCoDatori();
    if (FErrori->numero() != errori || !caricaDipendenti())
        return;
    FRegistroEventi->registra(TTipoEvento::Caricato, FDocumento->mese());
    svuotaListaUndo();
    // The month as loaded is the first entry: undo after the first edit goes back to it.
    pushStato();
    caricaPuntiDiRipristino();
    setPresenzeModificate(false);
    // The clerk types into the grid right away, not into a field the toolbar's focus left.
    vaiAllaPrimaCellaModificabile();
}

void TFormPresenze::caricaCoDatori() {
    const int azienda = FTBAziende->FieldByName(QStringLiteral("CODICE_AZIENDA")).AsInteger();
    FCoDatori = false;
    TMemTable& aziende = FElencoAziende->aziende();
    if (!aziende.Locate(QStringLiteral("CODICE_AZIENDA"), azienda))
        return;
    const TField* link = aziende.FindField(QStringLiteral("CO_DATORI"));
    if (!link || link->AsString().isEmpty())
        return;
    FJdAziendeCoDatori->SetOnSuccess([this](TJSONApi& sender, const TJson*, const TJSONApiArgs&) {
        log(QStringLiteral("JSON:%1").arg(sender.GetJSONAsString()));
        FCoDatori = sender.GetDataset()->RecordCount() > 0;
    });
    FJdAziendeCoDatori->Get(link->AsString());
}

bool TFormPresenze::caricaDipendenti() {
    const TMesePresenze mese = meseSelezionato();
    const QString path = urlPresenze(mese, QStringLiteral("presenze"));
    // The reply's bytes are read here: the root and every employee's compact form, each
    // employee's tree only when he is first needed.
    if (!FCliser->Get(path, true)) {
        log(QStringLiteral("< Ko"));
        ClearGriglia();
        return false;
    }
    log(QStringLiteral("< ok ") + testoDurata(FCliser->lTime()));
    const QByteArray etag = FCliser->ETag();
    TMeseRicevuto letto = TMeseRicevuto::leggi(FCliser->Corpo());
    if (!letto.isJson()) {
        FCliser->MostraNonJSON(path);
        ClearGriglia();
        return false;
    }
    const QString problem = letto.problema();
    if (!problem.isEmpty()) {
        // Refused like a failed load: nothing is shown, the period stays free.
        TUserInterface::current().messageBox(TUserInterface::Kind::Error, problem,
                                             TUserInterface::Ok);
        ClearGriglia();
        return false;
    }
    try {
        // The editable period is the document's own (its owner reads it); one that is not
        // made of dates is refused here.
        const TJson& doc = letto.radice();
        (void)DateTimeToDate(JSONDateToDateTime(doc["dal"]));
        (void)DateTimeToDate(JSONDateToDateTime(doc["al"]));
    } catch (const std::exception& e) {
        // A bad "dal" or "al" stops the load with the conversion error.
        TUserInterface::current().messageBox(TUserInterface::Kind::Error,
                                             QString::fromUtf8(e.what()), TUserInterface::Ok);
        ClearGriglia();
        return false;
    }
    // The window's owner takes the document: the grids read it there, the save sends
    // untouched employees as they came.
    FDocumento->carica(std::move(letto), mese);
    FEtagBase = etag;
    // What the bar told of the last month does not concern this one.
    FStatusBar->setPanelText(0, QString());
    mostraGrigliaPerCausale();
    return true;
}

bool TFormPresenze::salvaMese() {
    if (!inviaFuso())
        return false;
    // The register keeps what the review says of the month as sent.
    FVerifica->aggiorna();
    int anomalie = 0;
    for (const auto& [dipendente, a] : FVerifica->anomalie())
        anomalie += int(a.size());
    FRegistroEventi->registra(TTipoEvento::Salvato, FDocumento->mese(),
                              TRegistroEventi::TConteggi{FDocumento->numeroDipendenti(),
                                                         int(FVerifica->modifiche().size()),
                                                         anomalie});
    return true;
}

bool TFormPresenze::SalvaPresenze() {
    bool modificato = false;
    return SalvaPresenze(modificato);
}

bool TFormPresenze::SalvaPresenze(bool& modificatoNelFrattempo) {
    // Notes still being typed (the toolbar takes no focus) are part of what is saved.
    FPanelDip->lbCOMUNICAZIONIExit();
    return TSalvataggioMese::invia(*FCliser, *FDocumento, FEtagBase, modificatoNelFrattempo,
                                   [this](const QString& s) { log(s); });
}

bool TFormPresenze::okPersistenzaDati() {
    // Notes still being typed count as a change to save or discard.
    FPanelDip->lbCOMUNICAZIONIExit();
    if (isDatiModificati()) {
        const int answer =
            askWarningYesNoCancel(QStringLiteral("Presenze non salvate. Salvo le modifiche ? "));
        if (answer == TUserInterface::Yes) {
            // Back to the month when the review was asked for and the user goes back; a
            // failed save keeps the month open with its changes.
            if (!salvaMese())
                return false;
            setPresenzeModificate(false);
        } else if (answer == TUserInterface::No) {
            FRegistroEventi->registra(TTipoEvento::Scartato, FDocumento->mese());
            setPresenzeModificate(false);
        } else {
            return false;
        }
    }
    FPunti->archivia();
    ClearGriglia();
    return true;
}

void TFormPresenze::btSalvaClick() {
    // A failed save keeps the month open, modified, with its state file.
    // Notes still being typed are part of what is reviewed and saved.
    FPanelDip->lbCOMUNICAZIONIExit();
    if (!salvaMese())
        return;
    setPresenzeModificate(false);
    FPunti->archivia();
    ClearGriglia();
    setToolBar(sfAnnulla);
}

void TFormPresenze::btAnnullaModificheClick() {
    if (okPersistenzaDati())
        setToolBar(sfAnnulla);
}

void TFormPresenze::ChiusuraLavori() {
    // What is closed, as the selector and the period show it: "12 - Ferramenta Bianchi S.r.l.,
    // marzo 2024".
    const QString cosa =
        QStringLiteral("%1, %2 %3")
            .arg(FTBAziende->FieldByName(QStringLiteral("DESCRIZIONE")).AsString(),
                 nomiMesi().value(Mese_presenze() - 1).toLower(), QString::number(Anno_presenze()));
    const int answer = TUserInterface::current().messageBox(
        TUserInterface::Kind::Confirmation,
        QStringLiteral("Confermi chiusura lavori di %1 ? ").arg(cosa),
        TUserInterface::Yes | TUserInterface::No);
    if (answer != TUserInterface::Yes)
        return;
    // A confirmation of an earlier close does not stand for this one.
    FStatusBar->setPanelText(0, QString());
    const QString path = urlGetPresenzePDF(true);
    if (FPdfser->Get(path)) {
        log(QStringLiteral("< ok email ") + testoDurata(FPdfser->lTime()));
        const QString fatto = QStringLiteral("Chiusura lavori inviata: %1").arg(cosa);
        log(fatto);
        FStatusBar->setPanelText(0, fatto);
        FRegistroEventi->registra(TTipoEvento::ChiusuraLavori, meseSelezionato());
    } else
        log(QStringLiteral("< Ko email"));
}

void TFormPresenze::StampaPresenze() {
    const QString path = urlGetPresenzePDF(false);
    if (FPdfser->ViewPDF(path)) {
        log(QStringLiteral("< ok pdf ") + testoDurata(FPdfser->lTime()));
        FRegistroEventi->registra(TTipoEvento::Stampato, meseSelezionato());
    } else
        log(QStringLiteral("< Ko pfd"));
}

void TFormPresenze::ClearGriglia() {
    FGrModel->clear();
    FPanelDip->ClearGrigliaDipendente();
    // The month is put away with its grids: nothing goes on reading it (the review).
    FDocumento->chiudi();
}

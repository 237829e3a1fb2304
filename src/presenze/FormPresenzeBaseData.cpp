// Attendance window: base data (companies, causale types, default hours).
#include "presenze/CompanySelector.h"
#include "presenze/ErroriRichieste.h"
#include "presenze/FormPresenzeU.h"
#include "presenze/PannelloOre.h"
#include "presenze/PuntiRipristino.h"
#include "presenze/model/ListaCircolareU.h"
#include "JSON/cliServiceU.h"
#include "JSON/jsonapi.h"
#include "JSON/memtable.h"
#include "JSON/memtablemodel.h"

#include <QComboBox>
#include <QDateTime>
#include <QTimer>

// Loads what the window needs before any attendance is read, partly from the server and partly
// from local options. caricaDatiBase runs the steps in order; each request gets its success
// handler first and is then sent, and the handler copies the reply's dataset into the window.
// Companies and their production units end up in the single table made here, which must exist
// before the company reply is handled. The two handlers share FID, the next row number, and
// LastIDParent, the company the units belong to.
void TFormPresenze::createTBAziende() {
    FTBAziende = new TMemTable(this);
    FTBAziende->setObjectName(QStringLiteral("TBAziende"));
    FTBAziende->AddField(QStringLiteral("ID"), TFieldType::Integer);
    FTBAziende->AddField(QStringLiteral("CODICE_AZIENDA"), TFieldType::Integer);
    FTBAziende->AddField(QStringLiteral("CODICE_UNITA_PRODUT"), TFieldType::Integer);
    FTBAziende->AddField(QStringLiteral("ID_ORIGINE"), TFieldType::Integer);
    FTBAziende->AddField(QStringLiteral("DESCRIZIONE"), TFieldType::String, 50);
    FTBAziende->AddField(QStringLiteral("ID_PARENT"), TFieldType::Integer);
    FTBAziende->AddField(QStringLiteral("TABELLA_ORIGINE"), TFieldType::Integer);
    FTBAziende->Open();
}

void TFormPresenze::caricaDatiBase() {
    // One message for a cause; a server that did not answer is not asked again.
    const TErroriRichieste::TLotto lotto(*FErrori);
    impostaClientService();
    impostaAziende();
    // Tested once, after the company and unit requests. The local options and the undo list below
    // are set up even when the server gave no reply.
    if (!FErrori->senzaRisposta()) {
        impostaFiltroTipologiaGiornata();
        impostaOrePredefinite();
    }
    caricaOpzioniLocali();
    impostaListaUndo();
}

void TFormPresenze::impostaClientService() {
    // Calling this again replaces both services and destroys the former ones, so no pointer to
    // them may be kept across a reload.
    FCliser = std::make_unique<TcliService>(FSvcParms);
    FPdfser = std::make_unique<TcliService>(FSvcParms);
}

void TFormPresenze::impostaAziende() {
    FJdAziende->SetOnSuccess(
        [this](TJSONApi&, const TJson*, const TJSONApiArgs&) { jdAziendeSuccess(); });
    FJdAziende->Get(mkUrl(QStringLiteral("aziende")));
}

void TFormPresenze::impostaFiltroTipologiaGiornata() {
    // The columns come with the first reply: the sort order is set as they are made.
    FJdTipologieCausali->SetOnCreateFields([](TJSONApi& sender) {
        TMemTable& table = *sender.GetDataset();
        // A reply without this column is left unsorted.
        if (table.FindField(QStringLiteral("descrizione")))
            table.SetSortField(QStringLiteral("descrizione"));
    });
    FJdTipologieCausali->SetOnSuccess(
        [this](TJSONApi&, const TJson*, const TJSONApiArgs&) { jdTipologieCausaliSuccess(); });
    FJdTipologieCausali->Get(mkUrl(QStringLiteral("tipologie_causali_presenza")));
}

void TFormPresenze::impostaOrePredefinite() {
    FJdOrePredefinite->SetOnSuccess(
        [this](TJSONApi&, const TJson*, const TJSONApiArgs&) { jdOrePredefiniteSuccess(); });
    FJdOrePredefinite->Get(mkUrl(QStringLiteral("ore_predefinite_presenze")));
}

void TFormPresenze::impostaListaUndo() {
    // Assigning a new list destroys the former one and its connection with it, so the signal has
    // to be connected again here.
    jListaUndo = std::make_unique<TListaCircolare>(20);
    connect(jListaUndo.get(), &TListaCircolare::cambiata, this, &TFormPresenze::aggiornaAzioni);
    FPunti->impostaFile();
}

void TFormPresenze::jdAziendeSuccess() {
    TMemTable& t = *FTBAziende;
    TMemTable& reply = *FJdAziende->GetDataset();
    // Paired with EnableControls at the end; there is no return in between, and an early exit
    // added here would have to enable them again.
    t.DisableControls();
    // Numbering restarts together with the emptied table. Example: company 10 with two units, then
    // company 20, gives ID 1, units 2 and 3 with parent 1, then ID 4.
    FID = 1;
    t.EmptyTable();
    // One component serves the units of every company, so its handler is set once, before the loop
    // sends the first request.
    FJdAziendeUP->SetOnSuccess(
        [this](TJSONApi&, const TJson*, const TJSONApiArgs&) { jdAziendeUPSuccess(); });
    const TField* codice = reply.FindField(QStringLiteral("CODICE_AZIENDA"));
    const TField* ragione = reply.FindField(QStringLiteral("RAGIONE_SOCIALE"));
    const TField* unita = reply.FindField(QStringLiteral("UNITA_PRODUTTIVE"));
    // Without the company code no row is added, while a missing name column only leaves the
    // description blank after the dash.
    if (codice) {
        for (reply.First(); !reply.Eof(); reply.Next()) {
            t.Append();
            t.FieldByName(QStringLiteral("ID")).SetAsInteger(FID);
            t.FieldByName(QStringLiteral("CODICE_AZIENDA")).SetAsInteger(codice->AsInteger());
            // -1 marks a row for the company itself rather than one of its units. ID_PARENT is -1
            // too, which no row can have as ID since numbering starts at 1.
            t.FieldByName(QStringLiteral("CODICE_UNITA_PRODUT")).SetAsInteger(-1);
            t.FieldByName(QStringLiteral("DESCRIZIONE"))
                .SetAsString(codice->AsString() + QStringLiteral(" - ") +
                             (ragione ? ragione->AsString() : QString()));
            t.FieldByName(QStringLiteral("ID_PARENT")).SetAsInteger(-1);
            t.FieldByName(QStringLiteral("TABELLA_ORIGINE")).SetAsInteger(4);
            t.Post();
            // Both must be updated before the unit request below: its handler takes the parent
            // from LastIDParent and numbers its rows from FID. The loop relies on that handler
            // having run before the next company changes them.
            LastIDParent = FID;
            ++FID;
            const QString link = unita ? unita->AsString() : QString();
            // The link comes ready in the company's reply and is used as it is, without mkUrl. An
            // empty one means no request for that company.
            if (!link.isEmpty())
                FJdAziendeUP->Get(link);
        }
    }
    // Makes the first row current, since impostaAziendaCorrente below shows the description of the
    // current row.
    t.First();
    t.EnableControls();
    SelAziende->reload();
    impostaAziendaCorrente();
}

void TFormPresenze::jdAziendeUPSuccess() {
    TMemTable& t = *FTBAziende;
    TMemTable& reply = *FJdAziendeUP->GetDataset();
    const TField* codice = reply.FindField(QStringLiteral("CODICE_AZIENDA"));
    const TField* unita = reply.FindField(QStringLiteral("CODICE_UNITA_PRODUTTIVA"));
    const TField* descrizione = reply.FindField(QStringLiteral("DESCRIZIONE"));
    // Both codes are needed to identify a unit; without them the company keeps its own row only
    // and FID does not move.
    if (!codice || !unita)
        return;
    for (reply.First(); !reply.Eof(); reply.Next()) {
        t.Append();
        t.FieldByName(QStringLiteral("ID")).SetAsInteger(FID);
        t.FieldByName(QStringLiteral("CODICE_AZIENDA")).SetAsInteger(codice->AsInteger());
        t.FieldByName(QStringLiteral("CODICE_UNITA_PRODUT")).SetAsInteger(unita->AsInteger());
        // Company 10, unit 2 and description "Deposito" give "10/2 - Deposito".
        t.FieldByName(QStringLiteral("DESCRIZIONE"))
            .SetAsString(codice->AsString() + QLatin1Char('/') + unita->AsString() +
                         QStringLiteral(" - ") +
                         (descrizione ? descrizione->AsString() : QString()));
        t.FieldByName(QStringLiteral("ID_PARENT")).SetAsInteger(LastIDParent);
        // Unit rows carry 5 here where company rows carry 4, which tells the two kinds apart.
        t.FieldByName(QStringLiteral("TABELLA_ORIGINE")).SetAsInteger(5);
        t.Post();
        ++FID;
    }
}

void TFormPresenze::jdTipologieCausaliSuccess() {
    // Clearing and refilling the box changes its current index; blocked signals keep that from
    // looking like a choice by the user.
    const QSignalBlocker blocker(TipoCausale);
    TipoCausale->clear();
    // Added before the reply is examined, so the list has this entry even when no type arrives.
    // Being the first into an empty box, it also becomes the current one.
    aggiungiElemento(0, QStringLiteral("(Modalità selezione dipendente)"));
    TMemTable& reply = *FJdTipologieCausali->GetDataset();
    const TField* codice = reply.FindField(QStringLiteral("codice"));
    const TField* descrizione = reply.FindField(QStringLiteral("descrizione"));
    if (codice) {
        for (reply.First(); !reply.Eof(); reply.Next())
            aggiungiElemento(codice->AsInteger(),
                             descrizione ? descrizione->AsString() : QString());
    }
}

void TFormPresenze::aggiungiElemento(int valore, const QString& descrizione) {
    // The value is stored as text, 3 as "3", so a search through the item data must use a string
    // too.
    TipoCausale->addItem(descrizione, QString::number(valore));
}

void TFormPresenze::jdOrePredefiniteSuccess() {
    TMemTable& reply = *FJdOrePredefinite->GetDataset();
    const TField* cod = reply.FindField(QStringLiteral("cod"));
    const TField* ore = reply.FindField(QStringLiteral("ore"));
    // With either column missing, the panel keeps the default hours it already has.
    if (!cod || !ore)
        return;
    for (reply.First(); !reply.Eof(); reply.Next())
        FPannelloOre->setOrePredefinite(cod->AsInteger(), ore->AsFloat());
}

// Leaves typing into cells on only when OreSelezionate is negative; a selected value of 0 also
// turns it off.
void TFormPresenze::BtCausaliClick() {
    setModificaPossibile(true);
    if (FPannelloOre->OreSelezionate() >= 0)
        setModificaPossibile(false);
}

void TFormPresenze::impostaAziendaCorrente() {
    // An empty table has no current row to read a description from, so the selector's text is
    // blanked instead.
    const bool hasRow = FTBAziende->CurrentRow() >= 0;
    SelAziende->setText(hasRow ? FTBAziende->FieldByName(QStringLiteral("DESCRIZIONE")).AsString()
                               : QString());
}

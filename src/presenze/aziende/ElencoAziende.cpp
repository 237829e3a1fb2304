// The companies asked first, then the units of each company that has them, merged into one
// table of companies each followed by its units.

#include "presenze/aziende/ElencoAziende.h"

#include "presenze/ErroriRichieste.h"
#include "JSON/jsonapi.h"
#include "JSON/memtable.h"

TElencoAziende::TElencoAziende(TJSONServerConnection& connessione, TErroriRichieste& errori,
                               std::function<void(const QString&)> log, QObject* parent)
    : QObject(parent) {
    FJdAziende =
        errori.componente(connessione, "jdAziende",
                          QStringLiteral("Elenco delle aziende non ricevuto dal server."), log);
    FJdAziendeUP =
        errori.componente(connessione, "jdAziendeUP",
                          QStringLiteral("Unità produttive non ricevute dal server."), log);
    FTabella = new TMemTable(this);
    FTabella->setObjectName(QStringLiteral("TBAziende"));
    FTabella->AddField(QStringLiteral("ID"), TFieldType::Integer);
    FTabella->AddField(QStringLiteral("CODICE_AZIENDA"), TFieldType::Integer);
    FTabella->AddField(QStringLiteral("CODICE_UNITA_PRODUT"), TFieldType::Integer);
    FTabella->AddField(QStringLiteral("ID_ORIGINE"), TFieldType::Integer);
    FTabella->AddField(QStringLiteral("DESCRIZIONE"), TFieldType::String, 50);
    FTabella->AddField(QStringLiteral("ID_PARENT"), TFieldType::Integer);
    FTabella->AddField(QStringLiteral("TABELLA_ORIGINE"), TFieldType::Integer);
    FTabella->Open();
    FJdAziende->SetOnSuccess(
        [this](TJSONApi&, const TJson*, const TJSONApiArgs&) { aziendeRicevute(); });
    FJdAziendeUP->SetOnSuccess(
        [this](TJSONApi&, const TJson*, const TJSONApiArgs&) { unitaRicevute(); });
}

TElencoAziende::~TElencoAziende() = default;

TMemTable& TElencoAziende::aziende() const {
    return *FJdAziende->GetDataset();
}

void TElencoAziende::carica(const QString& url) {
    FJdAziende->Get(url);
}

void TElencoAziende::aziendeRicevute() {
    TMemTable& t = *FTabella;
    TMemTable& reply = *FJdAziende->GetDataset();
    t.DisableControls();
    FID = 1;
    t.EmptyTable();
    const TField* codice = reply.FindField(QStringLiteral("CODICE_AZIENDA"));
    const TField* ragione = reply.FindField(QStringLiteral("RAGIONE_SOCIALE"));
    const TField* unita = reply.FindField(QStringLiteral("UNITA_PRODUTTIVE"));
    if (codice) {
        for (reply.First(); !reply.Eof(); reply.Next()) {
            t.Append();
            t.FieldByName(QStringLiteral("ID")).SetAsInteger(FID);
            t.FieldByName(QStringLiteral("CODICE_AZIENDA")).SetAsInteger(codice->AsInteger());
            t.FieldByName(QStringLiteral("CODICE_UNITA_PRODUT")).SetAsInteger(-1);
            t.FieldByName(QStringLiteral("DESCRIZIONE"))
                .SetAsString(codice->AsString() + QStringLiteral(" - ") +
                             (ragione ? ragione->AsString() : QString()));
            t.FieldByName(QStringLiteral("ID_PARENT")).SetAsInteger(-1);
            t.FieldByName(QStringLiteral("TABELLA_ORIGINE")).SetAsInteger(4);
            t.Post();
            FUltimaAzienda = FID;
            ++FID;
            // The units follow their company: the reply is handled before Get returns.
            const QString link = unita ? unita->AsString() : QString();
            if (!link.isEmpty())
                FJdAziendeUP->Get(link);
        }
    }
    t.First();
    t.EnableControls();
    Q_EMIT caricato();
}

void TElencoAziende::unitaRicevute() {
    TMemTable& t = *FTabella;
    TMemTable& reply = *FJdAziendeUP->GetDataset();
    const TField* codice = reply.FindField(QStringLiteral("CODICE_AZIENDA"));
    const TField* unita = reply.FindField(QStringLiteral("CODICE_UNITA_PRODUTTIVA"));
    const TField* descrizione = reply.FindField(QStringLiteral("DESCRIZIONE"));
    if (!codice || !unita)
        return;
    for (reply.First(); !reply.Eof(); reply.Next()) {
        t.Append();
        t.FieldByName(QStringLiteral("ID")).SetAsInteger(FID);
        t.FieldByName(QStringLiteral("CODICE_AZIENDA")).SetAsInteger(codice->AsInteger());
        t.FieldByName(QStringLiteral("CODICE_UNITA_PRODUT")).SetAsInteger(unita->AsInteger());
        t.FieldByName(QStringLiteral("DESCRIZIONE"))
            .SetAsString(codice->AsString() + QLatin1Char('/') + unita->AsString() +
                         QStringLiteral(" - ") +
                         (descrizione ? descrizione->AsString() : QString()));
        t.FieldByName(QStringLiteral("ID_PARENT")).SetAsInteger(FUltimaAzienda);
        t.FieldByName(QStringLiteral("TABELLA_ORIGINE")).SetAsInteger(5);
        t.Post();
        ++FID;
    }
}

// The companies asked first, then the units of the companies side by side, merged into one
// table of companies each followed by its units.

#include "presenze/aziende/ElencoAziende.h"

#include "presenze/ErroriRichieste.h"
#include "JSON/jsonapi.h"
#include "JSON/memtable.h"

// Builds one table of companies and units out of two kinds of request. A load asks for the
// companies; their reply empties the table, collects the companies in memory and asks for the
// units of those that have a link. Each units reply first appends the companies up to its own and
// then its units, so the order of the rows depends on replies being handled in the companies'
// order. The running ID and the ID of the last company appended are shared by these steps and tie
// each unit to its parent.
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
        [this](TJSONApi&, const TJson*, const TJSONApiArgs& args) { unitaRicevute(args); });
}

TElencoAziende::~TElencoAziende() = default;

TMemTable& TElencoAziende::aziende() const {
    return *FJdAziende->GetDataset();
}

// The cache mode is set on the units component before the companies are asked, because their reply
// is what starts the units requests.
void TElencoAziende::carica(const QString& url, bool rinnova) {
    FJdAziendeUP->SetCacheSessione(rinnova ? TJSONApi::TCacheSessione::Rinnova
                                           : TJSONApi::TCacheSessione::Usa);
    FJdAziende->Get(url);
}

// Restarts the IDs from 1 with an empty table, so IDs from an earlier load no longer name the same
// rows. A reply without CODICE_AZIENDA leaves the table empty, and the signal is still emitted.
void TElencoAziende::aziendeRicevute() {
    TMemTable& t = *FTabella;
    TMemTable& reply = *FJdAziende->GetDataset();
    t.DisableControls();
    FID = 1;
    t.EmptyTable();
    FAziende.clear();
    FAggiunte = 0;
    QStringList links;
    QList<TJSONApiArgs> args;
    const TField* codice = reply.FindField(QStringLiteral("CODICE_AZIENDA"));
    const TField* ragione = reply.FindField(QStringLiteral("RAGIONE_SOCIALE"));
    const TField* unita = reply.FindField(QStringLiteral("UNITA_PRODUTTIVE"));
    if (codice) {
        for (reply.First(); !reply.Eof(); reply.Next()) {
            FAziende.push_back(
                {codice->AsInteger(), codice->AsString() + QStringLiteral(" - ") +
                                          (ragione ? ragione->AsString() : QString())});
            const QString link = unita ? unita->AsString() : QString();
            if (!link.isEmpty()) {
                links.append(link);
                // The index in FAziende travels with the link, since companies without a link make
                // the two lists differ: if only the first and third have one, the arguments are 0
                // and 2.
                args.append(TJSONApiArgs{int(FAziende.size() - 1)});
            }
        }
    }
    // The units are asked side by side; each reply is handled in the companies' order, after
    // the rows of its company and of those before it.
    if (!links.isEmpty())
        FJdAziendeUP->GetInsieme(links, args, QStringLiteral("Lettura delle unità produttive"));
    // Adds the companies that no units reply has brought in, such as those without a link after
    // the last one that has it.
    aggiungiAziende(FAziende.size());
    t.First();
    t.EnableControls();
    Q_EMIT caricato();
}

// FAggiunte remembers how far the earlier calls got, so each company is appended once however
// often this runs. The second bound keeps a too large index inside the list.
void TElencoAziende::aggiungiAziende(std::size_t fino) {
    TMemTable& t = *FTabella;
    for (; FAggiunte < fino && FAggiunte < FAziende.size(); ++FAggiunte) {
        const TAzienda& a = FAziende[FAggiunte];
        t.Append();
        t.FieldByName(QStringLiteral("ID")).SetAsInteger(FID);
        t.FieldByName(QStringLiteral("CODICE_AZIENDA")).SetAsInteger(a.codice);
        t.FieldByName(QStringLiteral("CODICE_UNITA_PRODUT")).SetAsInteger(-1);
        t.FieldByName(QStringLiteral("DESCRIZIONE")).SetAsString(a.descrizione);
        t.FieldByName(QStringLiteral("ID_PARENT")).SetAsInteger(-1);
        t.FieldByName(QStringLiteral("TABELLA_ORIGINE")).SetAsInteger(4);
        t.Post();
        // Kept before the ID advances, because the units appended next name it as their parent.
        FUltimaAzienda = FID;
        ++FID;
    }
}

// With companies 0, 1, 2 and replies for 0 and 2, the first reply adds company 0 as ID 1 and its
// one unit as ID 2 under parent 1. The second adds company 1 as ID 3 and company 2 as ID 4, and
// its units go under parent 4.
void TElencoAziende::unitaRicevute(const TJSONApiArgs& args) {
    if (args.isEmpty())
        return;
    aggiungiAziende(std::size_t(args.first().toInt()) + 1);
    TMemTable& t = *FTabella;
    TMemTable& reply = *FJdAziendeUP->GetDataset();
    const TField* codice = reply.FindField(QStringLiteral("CODICE_AZIENDA"));
    const TField* unita = reply.FindField(QStringLiteral("CODICE_UNITA_PRODUTTIVA"));
    const TField* descrizione = reply.FindField(QStringLiteral("DESCRIZIONE"));
    // The company rows are already in by now, so a reply without these columns costs only the
    // units.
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
        // Unit rows carry 5 here and company rows 4, which tells them apart as CODICE_UNITA_PRODUT
        // -1 does.
        t.FieldByName(QStringLiteral("TABELLA_ORIGINE")).SetAsInteger(5);
        t.Post();
        ++FID;
    }
}

// The request component's GET and keyed lookup: the reply loaded into the table or refused,
// the handlers called with the table kept steady for nested lookups, and its log's lines.

#include "JSON/jsonapi.h"

#include "JSON/Avanzamento.h"
#include "JSON/SessioneServizio.h"
#include "JSON/errors.h"
#include "JSON/formatoitaliano.h"
#include "JSON/jsonhttp.h"
#include "JSON/jsonutils.h"
#include "JSON/memtablemodel.h"
#include "JSON/userinterface.h"

#include <QDateTime>
#include <optional>

// Get and GetByFields go through DoGet, which takes the reply from the session's cache or the
// server and passes it to gestisci; GetInsieme fetches its replies together and feeds them to
// gestisci one by one. gestisci loads a reply into the table and picks the handler by its outcome.
// FHandlerDepth, raised while a success or error handler runs, makes plain GETs and batches refuse
// to start and nested keyed lookups save and restore the table's view. The dataset is given a bare
// pointer to the value FJSON owns, so the two are changed together.
void TLog::WriteLog(const QString& type, const QString& message) {
    FEntries.push_back({type, QDateTime::currentMSecsSinceEpoch(), message});
    // The oldest entries go first: after the 1001st line, entries 2 to 1001 remain.
    while (FEntries.size() > size_t(MaxLines))
        FEntries.pop_front();
    if (FOnLog) {
        // The handler runs from a copy, so one that calls SetOnLog does not destroy the function
        // being executed.
        const TOnLog handler = FOnLog;
        handler(*this, message);
    }
}

QStringList TLog::Lines() const {
    QStringList lines;
    lines.reserve(qsizetype(FEntries.size()));
    for (const TEntry& entry : FEntries) {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(entry.msecsSinceEpoch);
        lines << entry.type + u'(' + testoDataOraSecondi(when) + u')' + entry.message;
    }
    return lines;
}

// While a handler of the component runs, a nested request on the same component must
// leave the table as the handler was reading it.
class TJSONApi::TNesting {
public:
    explicit TNesting(TJSONApi& api) : FTable(*api.GetDataset()) {
        // At depth 0 nothing is saved, because the caller expects to find the table as the request
        // left it.
        if (api.FHandlerDepth > 0)
            FOuter = FTable.SaveView();
    }
    // Being a destructor, this also puts the view back when the nested request ends with an
    // exception.
    ~TNesting() {
        if (FOuter)
            FTable.RestoreView(*FOuter);
    }
    TNesting(const TNesting&) = delete;
    TNesting& operator=(const TNesting&) = delete;

private:
    TMemTable& FTable;
    std::optional<TMemTable::TViewState> FOuter;
};

TJSONApi::TJSONApi(QObject* parent)
    : QObject(parent), FJSONDataset(std::make_unique<TJSONDataset>()),
      FHTTP(HttpCreate(QString(), QString())) {
    // A model set while the table is closed is bound here, when the table opens.
    GetDataset()->SetBeforeOpen([this](TMemTable& table) { AssignDataSource(table); });
}

TJSONApi::~TJSONApi() = default;

void TJSONApi::SetDataSource(TMemTableModel* model) {
    FDataSource = model;
    // An open table has already passed its before-open hook, so the model is bound at once.
    if (model && GetDataset()->Active())
        model->setTable(GetDataset());
}

void TJSONApi::AssignDataSource(TMemTable& table) {
    // FDataSource is a QPointer: it reads as null once the model has been destroyed.
    if (FDataSource)
        FDataSource->setTable(&table);
}

QString TJSONApi::GetJSONAsString() const {
    return FJSON ? QString::fromStdString(FJSON->dump()) : QString();
}

std::unique_ptr<TJSONAuth> TJSONApi::CreateDefaultAuth() {
    return std::make_unique<TJSONAuthBasic>(FServerConn ? FServerConn->User : QString(),
                                            FServerConn ? FServerConn->Password : QString());
}

void TJSONApi::Configure() {
    // A missing connection ends in TError, whether or not OnError is set.
    if (!FServerConn)
        throw TError(QStringLiteral("Richiesta senza connessione al server"));
    // The object is made once and kept. SetClientParams reads only its type and takes user and
    // password from the connection, so changed credentials reach the next request.
    if (!FAuth)
        FAuth = CreateDefaultAuth();
    SetClientParams();
}

void TJSONApi::SetClientParams() {
    if (!FServerConn)
        return;
    // The client is reused from one request to the next; without this the headers appended below
    // would pile up.
    FHTTP->Headers.clear();
    // Taken again at each request, so that after nuovaSessione the client moves to the new
    // session's pool.
    FHTTP->setPool(FServerConn->sessione().pool());
    if (FAuth && FAuth->GetAuthType() == TJSONAuthType::jsAuthBasic) {
        FHTTP->UserName = FServerConn->User;
        FHTTP->Password = FServerConn->Password;
    }
    if (!FServerConn->PartitaIVA.isEmpty())
        FHTTP->Headers.append("X-QV-PartitaIVA: " + FServerConn->PartitaIVA.toUtf8());
    if (FServerConn->VersioneDatabase != 0)
        FHTTP->Headers.append("X-QV-DBVersion: " +
                              QByteArray::number(FServerConn->VersioneDatabase));
}

void TJSONApi::callHandler(const TJSONApiEvent& handler,
                           const std::shared_ptr<const TJson>& response, const TJSONApiArgs& args) {
    // With no handler set the outcome is dropped silently.
    if (!handler)
        return;
    // A copy: the handler may assign another handler to this component while it runs.
    const TJSONApiEvent call = handler;
    // The guard lowers the depth even when the handler throws; otherwise every later Get on this
    // component would be refused.
    struct TDepth {
        int& depth;
        explicit TDepth(int& d) : depth(d) { ++depth; }
        ~TDepth() { --depth; }
    } depth(FHandlerDepth);
    // The handler gets a bare pointer; the caller's shared_ptr keeps the value alive until the
    // call returns.
    call(*this, response.get(), args);
}

void TJSONApi::restrict(const QString& fields, const QVariant& values) {
    // A table without columns holds no row of any key.
    if (FJSONDataset->HasFieldDefs())
        FJSONDataset->Filter(fields, values);
}

void TJSONApi::Get(const QString& url) {
    DoGet(url, false, QString(), QVariant(), TJSONApiArgs());
}

// The line break keeps the two parts apart: user "ab" with "c" and user "a" with "bc" give
// different keys.
QString TJSONApi::chiaveSessione(const QString& url) const {
    // What one user was sent is not shown to another.
    return (FServerConn ? FServerConn->User : QString()) + u'\n' + url;
}

void TJSONApi::DoGet(const QString& url, bool cached, const QString& fields, const QVariant& values,
                     const TJSONApiArgs& args) {
    // A plain GET would replace the rows the handler is reading. A keyed lookup only appends, and
    // its view can be put back.
    if (!cached && FHandlerDepth > 0)
        throw TError(QStringLiteral("Richiesta non consentita: un gestore di questa richiesta "
                                    "sta leggendo la sua tabella (%1)")
                         .arg(url));
    // When GetByFields calls from inside a handler, this is a second saved view. It is restored
    // before the outer one, so the handler's own view comes back last.
    const TNesting nesting(*this);
    Configure();
    // Rinnova skips this lookup and goes to the server, but gestisci still stores what it
    // receives.
    if (FCacheSessione == TCacheSessione::Usa && FServerConn) {
        if (const std::shared_ptr<const TJson> kept =
                FServerConn->sessione().risposta(chiaveSessione(url))) {
            FLog.Debug(QStringLiteral("[=] Loading from session  %1 ... ").arg(url));
            // The kept value is const and gets copied, so loading it cannot alter what the session
            // holds.
            gestisci(url, 200, *kept, false, cached, fields, values, args);
            return;
        }
    }
    FLog.Debug(QStringLiteral("[v] Fetching from %1 ... ").arg(url));
    // A handler still running holds its own reference to the value it was given.
    FJSON.reset();
    FJSONDataset->SetJSON(nullptr);
    // The transport works on a copy; the cache key and the error text below use the URL as the
    // caller gave it.
    QString target = url;
    TJsonReply reply;
    int code = 0;
    {
        // The normal cursor is back before the handlers run (they may show messages).
        const TWaitCursor wait;
        code = HttpGetJSON(*FHTTP, target, reply);
    }
    gestisci(url, code, std::move(reply), FHTTP->InvalidBody, cached, fields, values, args);
}

void TJSONApi::gestisci(const QString& url, int code, TJsonReply reply, bool invalidBody,
                        bool cached, const QString& fields, const QVariant& values,
                        const TJSONApiArgs& args) {
    // Replies from the session's cache and from GetInsieme arrive with the previous value still in
    // place.
    FJSON.reset();
    FJSONDataset->SetJSON(nullptr);
    // Only a success code is checked: an error code with an unreadable body goes on to the error
    // branch below.
    if (IsSuccess(code) && invalidBody) {
        // A body cut short or of another kind is refused, not taken for an empty reply.
        const auto message = std::make_shared<const TJson>(
            TJson{{"error", "Risposta del server non valida: il contenuto ricevuto non è JSON"}});
        if (!FOnError)
            throw TError(QString::fromStdString((*message)["error"].get<std::string>()));
        callHandler(FOnError, message, args);
        return;
    }
    if (reply)
        FJSON = std::make_shared<TJson>(std::move(*reply));
    // A second owner: a keyed lookup nested in the handler resets FJSON, while the outer handler
    // still reads this value.
    const std::shared_ptr<const TJson> response = FJSON;

    if (IsClientError(code) || IsServerError(code)) {
        callHandler(FOnError, response, args);
        return;
    }
    // A code in none of the three groups ends here, with the table's rows untouched and no handler
    // called.
    if (!IsSuccess(code))
        return;

    FJSONDataset->SetJSON(FJSON.get());
    // A filter left by an earlier keyed lookup would hide the new rows. On the keyed path
    // GetByFields has already cleared it.
    if (!cached)
        FJSONDataset->ResetFilter();
    if (FJSON && !FJSONDataset->HasFieldDefs()) {
        // Columns are made ahead of Load so that OnCreateFields can adjust them before any row is
        // written. While there are none, as after a reply of [], the event is raised again at the
        // next reply.
        FJSONDataset->CreateFields();
        if (FOnCreateFields) {
            const TJSONApiNotifyEvent call = FOnCreateFields;
            call(*this);
        }
    }
    try {
        FJSONDataset->Load(cached);
    } catch (const EConvertError& error) {
        if (!FOnError)
            throw;
        const auto message = std::make_shared<const TJson>(
            TJson{{"error", QStringLiteral("Risposta non valida da %1: %2")
                                .arg(url, error.text())
                                .toStdString()}});
        callHandler(FOnError, message, args);
        return;
    }
    // A reply that loaded is what a later window of the session may take.
    if (FCacheSessione != TCacheSessione::Nessuna && FServerConn && FJSON)
        FServerConn->sessione().conserva(chiaveSessione(url),
                                         std::make_shared<const TJson>(*FJSON));
    // Done before the success handler, which therefore sees only the rows of its key and not those
    // of earlier lookups.
    if (cached)
        restrict(fields, values);
    callHandler(FOnSuccess, response, args);
}

void TJSONApi::GetInsieme(const QStringList& urls, const QList<TJSONApiArgs>& args,
                          const QString& titolo) {
    // Refused before anything is fetched, since each reply handled below replaces the table's
    // rows.
    if (FHandlerDepth > 0)
        throw TError(QStringLiteral("Richiesta non consentita: un gestore di questa richiesta "
                                    "sta leggendo la sua tabella"));
    Configure();
    FAnnullato = false;
    std::vector<TGetInsieme> richieste(std::size_t(urls.size()));
    std::vector<bool> daSessione(richieste.size(), false);
    std::vector<std::shared_ptr<const TJson>> tenute(richieste.size());
    // Holds the positions still to be asked. With three URLs and the second held by the session it
    // is {0, 2}, and the answer chieste[1] later goes back to richieste[2].
    std::vector<std::size_t> daChiedere;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        richieste[std::size_t(i)].url = urls[i];
        if (FCacheSessione == TCacheSessione::Usa && FServerConn)
            tenute[std::size_t(i)] = FServerConn->sessione().risposta(chiaveSessione(urls[i]));
        if (!tenute[std::size_t(i)])
            daChiedere.push_back(std::size_t(i));
    }
    if (!daChiedere.empty()) {
        // The component's client and as many more as run side by side, all alike.
        std::vector<std::unique_ptr<THTTPSend>> altri;
        std::vector<THTTPSend*> clients{FHTTP.get()};
        // Twenty URLs to ask give 8 clients, FHTTP and 7 more; three give FHTTP and 2 more. altri
        // owns the added ones and must outlive the transfer, as clients holds bare pointers.
        const int quanti = int(std::min<std::size_t>(daChiedere.size(), MaxContemporanee));
        for (int k = 1; k < quanti; ++k) {
            altri.push_back(HttpCreate(FHTTP->UserName, FHTTP->Password));
            if (FServerConn)
                altri.back()->setPool(FServerConn->sessione().pool());
            altri.back()->setTimeoutSeconds(FHTTP->timeoutSeconds());
            clients.push_back(altri.back().get());
        }
        std::vector<TGetInsieme> chieste(daChiedere.size());
        for (std::size_t k = 0; k < daChiedere.size(); ++k) {
            chieste[k].url = urls[qsizetype(daChiedere[k])];
            FLog.Debug(QStringLiteral("[v] Fetching from %1 ... ").arg(chieste[k].url));
        }
        // The headers travel as one list for all the clients, so FHTTP's own are emptied. The next
        // Configure fills them again.
        const QList<QByteArray> intestazioni = FHTTP->Headers;
        FHTTP->Headers.clear();
        {
            const TWaitCursor wait;
            // The function works on local variables by reference, so trasferimento must not return
            // before it has finished.
            TUserInterface::current().trasferimento(
                titolo.isEmpty() ? QStringLiteral("Lettura dal server") : titolo,
                [&](TAvanzamento& avanzamento) {
                    HttpGetJSONInsieme(clients, chieste, intestazioni, &avanzamento);
                });
        }
        for (std::size_t k = 0; k < daChiedere.size(); ++k) {
            // One cancelled transfer is enough to mark the whole batch as cancelled.
            FAnnullato = FAnnullato || chieste[k].annullata;
            richieste[daChiedere[k]] = std::move(chieste[k]);
        }
        // A cancel changes nothing: no reply is handled.
        if (FAnnullato)
            return;
    }
    // Each reply takes the place of the one before, so a caller must use the rows inside its
    // handler. Without OnError, a reply that cannot be loaded throws and the later ones are not
    // handled.
    for (std::size_t i = 0; i < richieste.size(); ++i) {
        // A list of arguments shorter than the URLs is allowed: the remaining calls get an empty
        // one.
        const TJSONApiArgs a = qsizetype(i) < args.size() ? args[qsizetype(i)] : TJSONApiArgs();
        const TNesting nesting(*this);
        if (tenute[i]) {
            FLog.Debug(QStringLiteral("[=] Loading from session  %1 ... ").arg(urls[qsizetype(i)]));
            gestisci(urls[qsizetype(i)], 200, *tenute[i], false, false, {}, {}, a);
            continue;
        }
        TGetInsieme& r = richieste[i];
        // The failure of a transfer reads as the component's own client would tell it.
        FHTTP->SockLastError = r.erroreSocket;
        gestisci(urls[qsizetype(i)], r.codice, std::move(r.risposta), r.corpoNonValido, false, {},
                 {}, a);
    }
}

void TJSONApi::GetByFields(const QString& url, const QString& fields, const QVariant& values,
                           const TJSONApiArgs& args) {
    // Must come before ResetFilter, or the filter of the handler that is running would be lost.
    const TNesting nesting(*this);
    // The previous lookup left the table restricted to its own key; Locate has to search all the
    // rows.
    FJSONDataset->ResetFilter();
    if (FJSONDataset->Locate(fields, values)) {
        FLog.Debug(QStringLiteral("[=] Loading from cache  %1 ... ").arg(url));
        restrict(fields, values);
        callHandler(FOnSuccess, nullptr, args);
        return;
    }
    // The reply is appended to the rows already held. A key the server answers with no rows is
    // never found by Locate, so it comes here again each time.
    DoGet(url, true, fields, values, args);
}

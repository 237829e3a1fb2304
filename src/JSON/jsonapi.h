// The request component: one kind of resource of the web service read into a reply table,
// with its handlers, its keyed lookups served from the table, its log and authentication.

#pragma once

#include "JSON/jsonconst.h"
#include "JSON/jsondataset.h"
#include "JSON/memtable.h"
#include "JSON/memtablemodel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class THTTPSend;
class TJSONApi;

// The caller's context handed unchanged to the handler of that call; read by position.
using TJSONApiArgs = QVariantList;
// Handler of a request: the component, the reply value (nullptr when there is none, for
// example when the lookup was served from the cache) and the caller's arguments.
using TJSONApiEvent =
    std::function<void(TJSONApi& sender, const TJson* response, const TJSONApiArgs& args)>;
using TJSONApiNotifyEvent = std::function<void(TJSONApi& sender)>;

enum class TJSONAuthType { jsAuthBasic, jsAuthJWT, jsAuthUnknown };

// How a request component authenticates.
class TJSONAuth {
public:
    virtual ~TJSONAuth() = default;
    virtual TJSONAuthType GetAuthType() const { return TJSONAuthType::jsAuthUnknown; }
};

class TJSONAuthBasic : public TJSONAuth {
public:
    TJSONAuthBasic(QString username, QString password)
        : FUsername(std::move(username)), FPassword(std::move(password)) {}
    TJSONAuthType GetAuthType() const override { return TJSONAuthType::jsAuthBasic; }
    const QString& Username() const { return FUsername; }
    const QString& Password() const { return FPassword; }

private:
    QString FUsername;
    QString FPassword;
};

// The component's log: lines "<kind>(<date time>)<message>", the most recent kept. The
// time is taken when a line is written and put in the locale's format when it is read.
class TLog {
public:
    static constexpr int MaxLines = 1000;

    // Called after every line added, with the log and the message as written.
    using TOnLog = std::function<void(const TLog& sender, const QString& message)>;

    void WriteLog(const QString& type, const QString& message);
    void Debug(const QString& message) { WriteLog(QStringLiteral("[Debug]"), message); }

    int Count() const { return int(FEntries.size()); }
    QStringList Lines() const;
    void SetOnLog(TOnLog handler) { FOnLog = std::move(handler); }

private:
    struct TEntry {
        QString type;
        qint64 msecsSinceEpoch;
        QString message;
    };
    std::deque<TEntry> FEntries;
    TOnLog FOnLog;
};

// Reads one kind of resource of the web service: a GET through the component's own
// transport client, the reply loaded into the component's table, then the success or
// error handler, all before the call returns. GetByFields keeps every reply it fetched
// and answers later lookups of a key it holds from the table, without a request.
// GetInsieme asks many resources side by side and handles their replies one by one, in the
// order asked. With the session's cache on, a reply another window of the session received
// is handled without asking again.
//
// Handlers may start requests on other components. A handler may also start a keyed
// lookup on this same component: the table's rows, filter and current row are put back
// as they were when the nested call returns, and the reply value the outer handler got
// stays valid until it returns.
class TJSONApi : public QObject {
    Q_OBJECT
public:
    explicit TJSONApi(QObject* parent = nullptr);
    ~TJSONApi() override;

    // The shared connection settings, read before every request; not owned.
    TJSONServerConnection* ServerConnection() const { return FServerConn; }
    void SetServerConnection(TJSONServerConnection* connection) { FServerConn = connection; }
    // Optional model bound to the table whenever it opens; not owned.
    TMemTableModel* DataSource() const { return FDataSource; }
    void SetDataSource(TMemTableModel* model);

    void SetOnCreateFields(TJSONApiNotifyEvent handler) { FOnCreateFields = std::move(handler); }
    void SetOnSuccess(TJSONApiEvent handler) { FOnSuccess = std::move(handler); }
    void SetOnError(TJSONApiEvent handler) { FOnError = std::move(handler); }
    void SetOnLog(TLog::TOnLog handler) { FLog.SetOnLog(std::move(handler)); }
    TLog& Log() { return FLog; }

    // Fetches a complete service URL and replaces the table's rows with the reply.
    void Get(const QString& url);
    // Keyed lookup: `fields` names table columns separated by ";", `values` is one
    // value or a QVariantList in the same order. A key already in the table is served
    // from it (handler called with no value); otherwise the reply is fetched and appended.
    // Either way the table is left restricted to the key's rows, the first one current.
    void GetByFields(const QString& url, const QString& fields, const QVariant& values,
                     const TJSONApiArgs& args = {});
    // The GETs of `urls` side by side (at most MaxContemporanee at once, off the interface
    // thread behind the progress window named `titolo` when they last), then each reply
    // handled as Get handles it, in the order of `urls`, with `args[i]` (when given) for the
    // i-th. A failed one reaches OnError and the others go on. When the user cancels, none is
    // handled and Annullato() tells it.
    void GetInsieme(const QStringList& urls, const QList<TJSONApiArgs>& args = {},
                    const QString& titolo = {});
    static constexpr int MaxContemporanee = 8;
    // The last GetInsieme was cancelled by the user.
    bool Annullato() const { return FAnnullato; }

    // The session's cache of replies: Nessuna asks the server every time; Usa takes a reply
    // the session already holds for the URL (and keeps what it receives); Rinnova always asks
    // and keeps the new reply.
    enum class TCacheSessione { Nessuna, Usa, Rinnova };
    void SetCacheSessione(TCacheSessione modo) { FCacheSessione = modo; }

    TMemTable* GetDataset() const { return FJSONDataset->Dataset(); }
    // JSON text of the last reply; empty when there was none.
    QString GetJSONAsString() const;

    virtual std::unique_ptr<TJSONAuth> CreateDefaultAuth();
    void Configure();
    void SetClientParams();
    // The request. Failures of the transport and HTTP errors reach OnError only; a reply
    // that cannot be loaded, or a successful one whose body is not JSON, reaches OnError
    // with {"error": text}, or raises TError when no OnError is set.
    void DoGet(const QString& url, bool cached, const QString& fields, const QVariant& values,
               const TJSONApiArgs& args);
    void AssignDataSource(TMemTable& table);

    // The transport client (its timeout and CA settings).
    THTTPSend& HTTP() const { return *FHTTP; }

private:
    class TNesting;
    // What DoGet does once the reply is there (from the server or the session's cache).
    void gestisci(const QString& url, int code, std::optional<TJson> reply, bool invalidBody,
                  bool cached, const QString& fields, const QVariant& values,
                  const TJSONApiArgs& args);
    QString chiaveSessione(const QString& url) const;
    void callHandler(const TJSONApiEvent& handler, const std::shared_ptr<const TJson>& response,
                     const TJSONApiArgs& args);
    void restrict(const QString& fields, const QVariant& values);

    std::unique_ptr<TJSONDataset> FJSONDataset;
    std::shared_ptr<TJson> FJSON;
    std::unique_ptr<TJSONAuth> FAuth;
    std::unique_ptr<THTTPSend> FHTTP;
    TLog FLog;
    TJSONApiNotifyEvent FOnCreateFields;
    TJSONApiEvent FOnError;
    TJSONApiEvent FOnSuccess;
    TJSONServerConnection* FServerConn = nullptr;
    QPointer<TMemTableModel> FDataSource;
    // Handlers of this component running now.
    int FHandlerDepth = 0;
    TCacheSessione FCacheSessione = TCacheSessione::Nessuna;
    bool FAnnullato = false;
};

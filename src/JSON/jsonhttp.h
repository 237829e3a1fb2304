// The HTTP JSON transport: one blocking client per requester over libcurl, within the
// bounds and timeout of the installation, the exchanges that follow redirects, and GETs run
// side by side.

#pragma once

#include "JSON/installation.h"
#include "JSON/jsonconst.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class TAvanzamento;
class TPoolConnessioni;

// A reply value: none when the body was empty or not JSON.
using TJsonReply = std::optional<TJson>;

// One HTTP client. Blocking; one thread at a time. Every request accepts the compressed
// replies libcurl decodes (gzip, deflate, brotli, zstd) and HTTP/2 where the server offers it
// over TLS; the bound of the reply applies to the decoded body. With a pool, its connections
// are those of the session's other clients; without, it keeps its own.
class THTTPSend {
public:
    THTTPSend(const QString& userName, const QString& password, bool traced);
    ~THTTPSend();
    THTTPSend(const THTTPSend&) = delete;
    THTTPSend& operator=(const THTTPSend&) = delete;

    QString UserName;
    QString Password;
    // Request headers ("Name: value") before an exchange, the reply's headers after it.
    QList<QByteArray> Headers;
    // After DoHttpJSON: the headers of the last reply ("Name: value"); empty when no reply
    // came.
    QList<QByteArray> RispostaIntestazioni;
    // Request body before an exchange, reply body after it.
    QByteArray Document;
    QByteArray MimeType;
    int ResultCode = 0;
    QString ResultString;
    int SockLastError = 0;
    QString SockLastErrorDesc;
    // After DoHttpJSON: the last reply had a body that is not JSON (cut short, HTML...).
    bool InvalidBody = false;
    // After a request: it was stopped by the user's cancel (a transport failure too).
    bool Annullato = false;

    // Sends one request to the already encoded `url` (http or https only). True when a
    // whole reply was read; false on a transport failure, also one after the status line
    // (connection dropped, body shorter than announced, time-out): then ResultCode is 500
    // and SockLastError / SockLastErrorDesc tell why, in Italian. A reply whose body passes
    // the limit, or announces a length past it, is such a failure: it is read no further.
    bool HTTPMethod(const QByteArray& method, const QByteArray& url);
    // The two halves of HTTPMethod, for requests run side by side on one multi handle:
    // avvia() prepares the request and returns its libcurl handle (a CURL*; null when there
    // is none, then the failure is set), termina() takes the transfer's CURLcode and gives
    // what HTTPMethod would.
    void* avvia(const QByteArray& method, const QByteArray& url, bool attendiMultiplex = false);
    bool termina(int curlCode);
    // Empties body, headers and content type.
    void Clear();

    // The session's connections; null: the client's own.
    void setPool(std::shared_ptr<TPoolConnessioni> pool) { FPool = std::move(pool); }
    // Where the requests tell their progress and read the user's cancel (not owned; null:
    // none). A request whose whole body has gone can no longer be cancelled.
    void setAvanzamento(TAvanzamento* avanzamento) { FAvanzamento = avanzamento; }

    // Seconds each network operation may wait (90 by default).
    void setTimeoutSeconds(int seconds) { FTimeout = seconds; }
    int timeoutSeconds() const { return FTimeout; }
    // An extra CA bundle (PEM) trusted besides the system's.
    void setExtraCaFile(const QString& path) { FExtraCa = path; }
    // The most bytes a reply's body may have, and the installation setting that gives it
    // (named in the message); kLimiteRisposta's default until set.
    void setLimit(qint64 bytes, const QString& setting) {
        FLimit = bytes;
        FLimitSetting = setting;
    }
    qint64 limit() const { return FLimit; }

private:
    struct Impl;
    std::shared_ptr<TPoolConnessioni> FPool;
    TAvanzamento* FAvanzamento = nullptr;
    std::unique_ptr<Impl> FImpl;
    int FTimeout = 90;
    QString FExtraCa;
    qint64 FLimit = qint64(kLimiteRisposta.mbPredefiniti) * 1024 * 1024;
    QString FLimitSetting = QLatin1String(kLimiteRisposta.chiave);
    bool FTraced;
};

// The user's reading, in Italian, of a failed libcurl transfer (HTTP or FTP): `curlCode` is
// the CURLcode, `osErrno` the system's error number of the connection (0 when none),
// `timeoutSeconds` the wait that ran out.
QString TransportErrorText(int curlCode, long osErrno, int timeoutSeconds);
// The user's reading of a reply or download stopped at its bound of `limit` bytes, given by
// the installation setting `setting`; `announced` is the length the server announced, or 0
// when the transfer passed the bound while it was read.
QString TooLargeText(qint64 limit, const QString& setting, qint64 announced);

// Status classes.
bool IsSuccess(int code);
bool IsRedirect(int code);
bool IsClientError(int code);
bool IsNotFound(int code);
bool IsServerError(int code);

// Percent-encodes control bytes, bytes above 0x7E, blank and "%<>[\]^`{|}.
QByteArray EncodeURL(const QString& url);

// A client with Basic credentials (none when userName is empty), traced unless asked
// otherwise, with the installation's settings: "CAFile" (an extra trusted CA bundle),
// "Timeout" (seconds each network operation may wait) and the bound `limite` of a reply.
std::unique_ptr<THTTPSend> HttpCreate(const QString& userName, const QString& password,
                                      bool traced = true, const TLimite& limite = kLimiteRisposta);

// One exchange, following redirects (at most 10). `url` holds the URL that answered.
// A redirect to a scheme other than http and https, or from https to http (the
// credentials and the body would travel in clear), is not followed: the result is 500
// with an "error" that says why, and `url` stays the URL that asked for it.
// With `testo`, a successful reply's body is left to the caller in http.Document, not
// parsed: `response` stays empty and InvalidBody false. `intestazioni` ("Name: value") go
// with every request of the exchange, redirected ones included; http.Headers set before
// the call go with the first one only. The last reply's headers stay in
// http.RispostaIntestazioni.
int DoHttpJSON(const QString& method, THTTPSend& http, QString& url, TJsonReply& response,
               const QByteArray* body, bool testo = false,
               const QList<QByteArray>& intestazioni = {});
int HttpGetJSON(THTTPSend& http, QString& url, TJsonReply& response, bool testo = false,
                const QList<QByteArray>& intestazioni = {});
int HttpPutJSON(THTTPSend& http, const QString& url, const TJson& body, TJsonReply& response,
                const QList<QByteArray>& intestazioni = {});
// The same with the document's bytes already made.
int HttpPutJSON(THTTPSend& http, const QString& url, const QByteArray& body, TJsonReply& response,
                const QList<QByteArray>& intestazioni = {});

// One GET of HttpGetJSONInsieme and what it came to, as HttpGetJSON tells it.
struct TGetInsieme {
    // The URL asked; afterwards the one that answered.
    QString url;
    int codice = 0;
    TJsonReply risposta;
    // The reply's body is not JSON (THTTPSend::InvalidBody).
    bool corpoNonValido = false;
    // No reply came (THTTPSend::SockLastError).
    int erroreSocket = 0;
    // Stopped by the user's cancel before it ended.
    bool annullata = false;
};
// The GETs of `richieste` side by side over one multi handle in this thread, each on one of
// `clients` (so at most clients.size() at once, multiplexed on HTTP/2 where the server offers
// it), redirects followed as by DoHttpJSON, `intestazioni` on each. Returns when all have
// ended. `avanzamento` (may be null) counts the ended ones; its cancel stops the rest, which
// end as cancelled.
void HttpGetJSONInsieme(const std::vector<THTTPSend*>& clients, std::vector<TGetInsieme>& richieste,
                        const QList<QByteArray>& intestazioni = {},
                        TAvanzamento* avanzamento = nullptr);

// Parses a reply body: a leading UTF-8 byte-order mark is skipped; empty or invalid text
// gives no value.
TJsonReply ParseJSONBody(const QByteArray& body);

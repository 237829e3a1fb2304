// The libcurl client: requests within the reply's bound, redirects followed only where the
// credentials stay safe, and transport failures told in Italian.

#include "JSON/jsonhttp.h"

#include "JSON/Avanzamento.h"
#include "JSON/SessioneServizio.h"
#include "JSON/conteggio.h"
#include "JSON/installation.h"
#include "JSON/trace.h"

#include <QFile>
#include <QLocale>
#include <QUrl>
#include <cerrno>
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <utility>

namespace {

constexpr int kMaxRedirects = 10;
constexpr qint64 kMB = 1024 * 1024;
// What a reply's status line and headers may take, whatever the bound of its body (below
// libcurl's own 300 KB, where the libcurl has one, so that the message is always ours).
constexpr qint64 kMaxHeaderBytes = 256 * 1024;

// libcurl is initialised once per process, before the first handle.
void ensureCurlGlobal() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

} // namespace

// The English detail of a failure goes to the trace only.
QString TransportErrorText(int curlCode, long osErrno, int timeoutSeconds) {
    switch (CURLcode(curlCode)) {
    case CURLE_COULDNT_CONNECT:
#ifdef _WIN32
        if (osErrno == 10061) // WSAECONNREFUSED
#else
        if (osErrno == ECONNREFUSED)
#endif
            return QStringLiteral("Connessione rifiutata: nessun servizio in ascolto "
                                  "all'indirizzo e alla porta indicati");
        return QStringLiteral("Impossibile connettersi al server");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Server non trovato: nome dell'host sconosciuto");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("Proxy non trovato: nome dell'host sconosciuto");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Tempo scaduto: il server non ha risposto entro ") +
               conteggio(timeoutSeconds, QStringLiteral("secondo"), QStringLiteral("secondi"));
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Certificato del server non attendibile");
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("File dei certificati attendibili dell'installazione non leggibile");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Connessione sicura (TLS) con il server non riuscita");
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("Trasferimento interrotto: la risposta del server è arrivata "
                              "incompleta");
    case CURLE_RECV_ERROR:
        return QStringLiteral("Connessione interrotta durante la ricezione della risposta");
    case CURLE_SEND_ERROR:
        return QStringLiteral("Connessione interrotta durante l'invio della richiesta");
    case CURLE_GOT_NOTHING:
        return QStringLiteral("Il server ha chiuso la connessione senza rispondere");
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("Indirizzo non ammesso: sono consentiti solo http e https");
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("Indirizzo del server non valido");
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("Risposta del server non comprensibile");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Accesso rifiutato dal server: nome utente o password non validi");
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("Accesso negato dal server alla cartella o al file richiesto");
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return QStringLiteral("File non trovato sul server");
    case CURLE_FTP_COULDNT_RETR_FILE:
        return QStringLiteral("Il server non ha consegnato il file");
    case CURLE_FTP_COULDNT_SET_TYPE:
        return QStringLiteral("Il server non accetta il trasferimento binario");
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
        return QStringLiteral("Trasferimento in modalità passiva non accettato dal server");
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return QStringLiteral("Trasferimento in modalità attiva non riuscito: il server non si "
                              "è collegato");
    default:
        return QStringLiteral("Errore di comunicazione con il server (codice %1)").arg(curlCode);
    }
}

QString TooLargeText(qint64 limit, const QString& setting, qint64 announced) {
    const QString bound = QStringLiteral("il limite di %1 MB (impostazione %2 dell'installazione)")
                              .arg(limit / kMB)
                              .arg(setting);
    if (announced > 0)
        return QStringLiteral("Risposta del server troppo grande: annunciati %1, oltre %2")
            .arg(QLocale(QLocale::Italian, QLocale::Italy)
                     .formattedDataSize(announced, 1, QLocale::DataSizeTraditionalFormat),
                 bound);
    return QStringLiteral("Risposta del server troppo grande: lettura interrotta oltre %1")
        .arg(bound);
}

namespace {

// The scheme a URL is sent with: a URL without one goes over plain HTTP.
QString effectiveScheme(const QString& url) {
    const qsizetype sep = url.indexOf(QLatin1String("://"));
    return sep < 0 ? QStringLiteral("http") : url.left(sep).toLower();
}

// Why a redirect from `from` to `to` must not be followed; empty when it may.
QString redirectRefusal(const QString& from, const QString& to) {
    const QString scheme = effectiveScheme(to);
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("Il server rimanda a %1: sono ammessi solo indirizzi http e "
                              "https. Richiesta interrotta.")
            .arg(to);
    if (effectiveScheme(from) == QLatin1String("https") && scheme == QLatin1String("http"))
        return QStringLiteral("Il server rimanda da una connessione protetta (https) a una non "
                              "protetta (%1): credenziali e dati viaggerebbero in chiaro. "
                              "Richiesta interrotta.")
            .arg(to);
    return {};
}

} // namespace

struct THTTPSend::Impl {
    CURL* curl = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray replyBody;
    QList<QByteArray> replyHeaders;
    QByteArray statusLine;
    qint64 limit = 0;
    qint64 headerBytes = 0;
    qint64 announced = 0; // the reply's Content-Length, 0 when none
    // The reply's body came encoded (gzip, br...): the trace holds it decoded.
    QByteArray encoding;
    // Set when the reply passed a bound and the transfer was stopped.
    bool tooLarge = false;
    bool headersTooLarge = false;
    bool traced = false;
    bool upload = false;
    TAvanzamento* avanzamento = nullptr;
    curl_slist* headers = nullptr;
    // What the request's options point to, kept until the transfer ends.
    QByteArray url;
    QByteArray method;
    QByteArray user;
    QByteArray pass;
    QByteArray caFile;
    TTrace trace;

    explicit Impl(quint32 id) : trace(id) {}
    ~Impl() { curl_slist_free_all(headers); }

    // Forgets the last reply, before a request whose reply's body may take `bound` bytes and
    // whose server may be trusted through `extraCa` too.
    void forgetReply(qint64 bound, const QString& extraCa) {
        replyBody.clear();
        replyHeaders.clear();
        statusLine.clear();
        limit = bound;
        headerBytes = 0;
        announced = 0;
        encoding.clear();
        tooLarge = false;
        headersTooLarge = false;
        errorBuffer[0] = 0;
        caFile = QFile::encodeName(extraCa);
    }

    // The options of a transfer to `url` (kept here until it ends), set anew (the handle
    // keeps its connection cache between requests): HTTP/2 where the server offers it over
    // TLS, HTTP/1.1 otherwise, every encoding libcurl decodes accepted, the connections of
    // `share` (a CURLSH*; null: the handle's own), waiting for a multiplexed connection when
    // `pipeWait`, no redirect followed, http and https only, `timeout` seconds of waiting,
    // the reply's bounds, the callbacks, the progress when `avanzamento` is set, the trace
    // when `traced`.
    void setOptions(const QByteArray& target, int timeout, bool trace, void* share, bool pipeWait) {
        url = target;
        traced = trace;
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
        if (share)
            curl_easy_setopt(curl, CURLOPT_SHARE, static_cast<CURLSH*>(share));
        if (pipeWait)
            curl_easy_setopt(curl, CURLOPT_PIPEWAIT, 1L);
        // The body arrives decoded.
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(timeout));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(timeout));
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::onBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        // A length announced past the bound is refused before the body is read (for an
        // encoded body, the encoded length: its decoded form is no smaller).
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limit));
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &Impl::onSslContext);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
        if (avanzamento) {
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        }
        if (traced) {
            curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Impl::onDebug);
            curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
            curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        }
    }

    // Why the transfer failed with `rc` (`osErrno` the system's error), in Italian; the bound
    // is named by its installation `setting`, a wait by its `timeout`. Told to the trace
    // when `traced`.
    QString failureText(CURLcode rc, long osErrno, const QString& setting, int timeout,
                        bool traced) const {
        QString text;
        if (rc == CURLE_ABORTED_BY_CALLBACK) {
            text = QStringLiteral("Operazione annullata");
        } else if (rc == CURLE_FILESIZE_EXCEEDED) {
            text = TooLargeText(limit, setting, announced);
        } else if (tooLarge) {
            text = TooLargeText(limit, setting, 0);
        } else if (headersTooLarge) {
            text = QStringLiteral("Risposta del server troppo grande: intestazioni oltre %1 KB")
                       .arg(kMaxHeaderBytes / 1024);
        } else {
            text = TransportErrorText(int(rc), osErrno, timeout);
        }
        if (traced)
            trace.event("Errore " + QByteArray::number(int(rc)) + ": " +
                        QByteArray(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc)));
        return text;
    }

    // A reply past the bound is not kept: returning short stops the transfer at once. The
    // bytes here are decoded, so a small compressed reply that grows past it is stopped too.
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const qint64 n = qint64(size * count);
        if (self->replyBody.size() + n > self->limit) {
            self->tooLarge = true;
            self->replyBody = QByteArray();
            return 0;
        }
        if (self->replyBody.isEmpty() && self->announced > 0 && self->encoding.isEmpty())
            self->replyBody.reserve(qsizetype(self->announced)); // within the limit, by now
        self->replyBody.append(data, qsizetype(n));
        if (self->traced && !self->encoding.isEmpty())
            self->trace.received(QByteArray(data, qsizetype(n)));
        return size * count;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        self->headerBytes += qint64(size * count);
        if (self->headerBytes > kMaxHeaderBytes) {
            self->headersTooLarge = true;
            self->replyHeaders.clear();
            return 0;
        }
        QByteArray line(data, qsizetype(size * count));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("HTTP/")) {
            // A new reply (after an interim 1xx): start its header list again.
            self->statusLine = line;
            self->replyHeaders.clear();
            self->announced = 0;
            self->encoding.clear();
        } else if (!line.isEmpty()) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = colon > 0 ? line.left(colon).trimmed().toLower() : QByteArray();
            if (name == "content-length")
                self->announced = line.mid(colon + 1).trimmed().toLongLong();
            else if (name == "content-encoding") {
                const QByteArray value = line.mid(colon + 1).trimmed().toLower();
                if (!value.isEmpty() && value != "identity") {
                    self->encoding = value;
                    if (self->traced)
                        self->trace.event("Corpo della risposta codificato (" + value +
                                          "): segue decodificato");
                }
            }
            self->replyHeaders.append(line);
        }
        return size * count;
    }

    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
        const Impl& self = *static_cast<Impl*>(user);
        const QByteArray bytes(data, qsizetype(size));
        switch (type) {
        case CURLINFO_TEXT:
            self.trace.event(bytes);
            break;
        case CURLINFO_HEADER_OUT:
            self.trace.sent(TTrace::maskCredentials(bytes));
            break;
        case CURLINFO_DATA_OUT:
            self.trace.sent(bytes);
            break;
        case CURLINFO_HEADER_IN:
            self.trace.received(bytes);
            break;
        case CURLINFO_DATA_IN:
            // An encoded body is traced as it is decoded (onBody).
            if (self.encoding.isEmpty())
                self.trace.received(bytes);
            break;
        default: // encrypted TLS records
            break;
        }
        return 0;
    }

    static int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                          curl_off_t ulnow) {
        TAvanzamento* a = static_cast<Impl*>(user)->avanzamento;
        if (!a)
            return 0;
        a->ricevuti(qint64(dlnow), qint64(dltotal));
        if (static_cast<Impl*>(user)->upload) {
            a->inviati(qint64(ulnow), qint64(ultotal));
            // The whole body has gone: the server may be storing it, a cancel would not
            // undo that.
            if (ultotal > 0 && ulnow >= ultotal)
                a->setAnnullabile(false);
        }
        return a->annullato() ? 1 : 0;
    }

    static CURLcode onSslContext(CURL*, void* sslctx, void* user) {
        const QByteArray& ca = static_cast<Impl*>(user)->caFile;
        if (ca.isEmpty())
            return CURLE_OK;
        X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
        return X509_STORE_load_file(store, ca.constData()) == 1 ? CURLE_OK
                                                                : CURLE_SSL_CACERT_BADFILE;
    }
};

THTTPSend::THTTPSend(const QString& userName, const QString& password, bool traced)
    : UserName(userName), Password(password),
      FImpl(std::make_unique<Impl>(quint32(reinterpret_cast<quintptr>(this)))), FTraced(traced) {
    ensureCurlGlobal();
    FImpl->curl = curl_easy_init();
}

THTTPSend::~THTTPSend() {
    // The handle goes before the session's pool it may still be attached to.
    if (FImpl->curl)
        curl_easy_cleanup(FImpl->curl);
    FImpl.reset();
}

void THTTPSend::Clear() {
    Document.clear();
    Headers.clear();
    MimeType.clear();
}

bool THTTPSend::HTTPMethod(const QByteArray& method, const QByteArray& url) {
    CURL* curl = static_cast<CURL*>(avvia(method, url));
    if (!curl)
        return false;
    return termina(int(curl_easy_perform(curl)));
}

void* THTTPSend::avvia(const QByteArray& method, const QByteArray& url, bool attendiMultiplex) {
    CURL* curl = FImpl->curl;
    ResultCode = 0;
    ResultString.clear();
    SockLastError = 0;
    SockLastErrorDesc.clear();
    Annullato = false;
    FImpl->forgetReply(FLimit, FExtraCa);
    FImpl->avanzamento = FAvanzamento;
    FImpl->method = method;
    curl_slist_free_all(FImpl->headers);
    FImpl->headers = nullptr;

    if (!curl) {
        SockLastError = CURLE_FAILED_INIT;
        SockLastErrorDesc = QStringLiteral("client HTTP non disponibile");
        ResultCode = 500;
        return nullptr;
    }
    FImpl->setOptions(url, FTimeout, FTraced, FPool ? FPool->condivisione() : nullptr,
                      attendiMultiplex);

    // Credentials written into the URL win over the stored ones.
    const bool urlHasUser = !QUrl::fromEncoded(url).userInfo().isEmpty();
    FImpl->user = UserName.toUtf8();
    FImpl->pass = Password.toUtf8();
    if (!urlHasUser && !UserName.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, FImpl->user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, FImpl->pass.constData());
    }

    curl_slist* headers = nullptr;
    for (const QByteArray& h : std::as_const(Headers))
        headers = curl_slist_append(headers, h.constData());
    const bool hasBody = !Document.isEmpty();
    FImpl->upload = hasBody;
    if (method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, FImpl->method.constData());
    }
    if (hasBody) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, Document.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Document.size()));
        const QByteArray contentType =
            "Content-Type: " + (MimeType.isEmpty() ? QByteArray("application/json") : MimeType);
        headers = curl_slist_append(headers, contentType.constData());
        headers = curl_slist_append(headers, "Expect:");
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    FImpl->headers = headers;
    return curl;
}

bool THTTPSend::termina(int curlCode) {
    CURL* curl = FImpl->curl;
    const CURLcode rc = CURLcode(curlCode);
    curl_slist_free_all(FImpl->headers);
    FImpl->headers = nullptr;
    FImpl->avanzamento = nullptr;

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK) {
        // Also after the status line: a reply cut short is no reply.
        long osErrno = 0;
        curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
        SockLastError = osErrno != 0 ? int(osErrno) : int(rc);
        Annullato = rc == CURLE_ABORTED_BY_CALLBACK;
        SockLastErrorDesc = FImpl->failureText(rc, osErrno, FLimitSetting, FTimeout, FTraced);
        ResultCode = 500;
        Headers.clear();
        Document.clear();
        FImpl->replyBody = QByteArray();
        FImpl->replyHeaders.clear();
        return false;
    }

    ResultCode = int(status);
    // "HTTP/1.1 404 Not Found": the reason phrase follows the second blank (HTTP/2 has none).
    const QList<QByteArray> parts = FImpl->statusLine.split(' ');
    ResultString = parts.size() > 2 ? QString::fromLatin1(parts.mid(2).join(' ')) : QString();
    Headers = std::exchange(FImpl->replyHeaders, {});
    Document = std::exchange(FImpl->replyBody, {});
    return true;
}

bool IsSuccess(int code) {
    return code >= 200 && code < 300;
}
bool IsRedirect(int code) {
    return code >= 300 && code < 400;
}
bool IsClientError(int code) {
    return code >= 400 && code < 500;
}
bool IsNotFound(int code) {
    return code == 404;
}
bool IsServerError(int code) {
    return code >= 500 && code < 600;
}

QByteArray EncodeURL(const QString& url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kReserved = "\"%<>[\\]^`{|}";
    const QByteArray in = url.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (const char c : in) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F || kReserved.find(c) != std::string_view::npos) {
            out.append('%');
            out.append(kHex[b >> 4]);
            out.append(kHex[b & 0x0F]);
        } else {
            out.append(c);
        }
    }
    return out;
}

std::unique_ptr<THTTPSend> HttpCreate(const QString& userName, const QString& password, bool traced,
                                      const TLimite& limite) {
    auto http = std::make_unique<THTTPSend>(userName, password, traced);
    http->setLimit(InstallationLimit(limite), QLatin1String(limite.chiave));
    http->setExtraCaFile(InstallationSetting(QStringLiteral("CAFile")));
    if (const std::optional<int> timeout = InstallationTimeout())
        http->setTimeoutSeconds(*timeout);
    return http;
}

TJsonReply ParseJSONBody(const QByteArray& body) {
    std::string_view text(body.constData(), size_t(body.size()));
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (text.empty())
        return std::nullopt;
    TJson value = TJson::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

namespace {

// One exchange of DoHttpJSON: the request, then one more for every redirect followed.
class TScambio {
public:
    TScambio(const QString& method, THTTPSend& http, QString& url, TJsonReply& response,
             const QByteArray* body, bool testo, const QList<QByteArray>& intestazioni)
        : FVerbo(method.toLatin1()), FHttp(http), FUrl(url), FResponse(response),
          FPayload(body ? *body : QByteArray()), FTesto(testo), FIntestazioni(intestazioni) {
        FHttp.RispostaIntestazioni.clear();
    }

    const QByteArray& verbo() const { return FVerbo; }

    // Sets the client for the next request; returns its encoded URL.
    QByteArray prepara() {
        FHttp.Headers.append(FIntestazioni);
        FHttp.MimeType = "application/json";
        FHttp.Document = FPayload;
        FHttp.InvalidBody = false;
        FResponse.reset();
        return EncodeURL(FUrl);
    }

    // After the request (`ok`: THTTPSend::HTTPMethod's result): true when a redirect is to
    // be followed (prepara() again).
    bool dopo(bool ok) {
        QString failure;
        if (ok) {
            if (!FTesto || !IsSuccess(FHttp.ResultCode)) {
                FResponse = ParseJSONBody(FHttp.Document);
                FHttp.InvalidBody = !FResponse && !FHttp.Document.trimmed().isEmpty();
            }
            failure = QStringLiteral("Risposta del server: %1 %2")
                          .arg(FHttp.ResultCode)
                          .arg(FHttp.ResultString)
                          .trimmed();
        } else {
            failure = QStringLiteral("%1 (socket error: #%2)")
                          .arg(FHttp.SockLastErrorDesc)
                          .arg(FHttp.SockLastError);
        }
        FCode = FHttp.ResultCode;

        if (IsRedirect(FCode)) {
            QString location;
            bool found = false;
            for (const QByteArray& header : std::as_const(FHttp.Headers)) {
                const qsizetype colon = header.indexOf(':');
                if (colon < 0)
                    continue;
                if (header.left(colon).compare("Location", Qt::CaseInsensitive) == 0) {
                    location = QString::fromUtf8(header.mid(colon + 1)).trimmed();
                    found = true;
                    break;
                }
            }
            if (found && FHop < kMaxRedirects) {
                const QString refusal = redirectRefusal(FUrl, location);
                if (!refusal.isEmpty()) {
                    FCode = 500;
                    FResponse = TJson::object({{"error", refusal.toStdString()}});
                    return false;
                }
                FHttp.Clear();
                FUrl = location;
                ++FHop;
                return true;
            }
        } else if ((FCode == 0 || IsClientError(FCode) || IsServerError(FCode)) && !FResponse) {
            FResponse = TJson::object({{"error", failure.toStdString()}});
        }
        return false;
    }

    // Ends the exchange: the client cleared, the status code returned.
    int fine() {
        // The body asked for as text stays for the caller, and so do the reply's headers.
        QByteArray corpo = FTesto && IsSuccess(FCode) ? std::move(FHttp.Document) : QByteArray();
        FHttp.RispostaIntestazioni = std::exchange(FHttp.Headers, {});
        FHttp.Clear();
        FHttp.Document = std::move(corpo);
        return FCode;
    }

private:
    QByteArray FVerbo;
    THTTPSend& FHttp;
    QString& FUrl;
    TJsonReply& FResponse;
    QByteArray FPayload;
    bool FTesto;
    QList<QByteArray> FIntestazioni;
    int FCode = 0;
    int FHop = 0;
};

} // namespace

int DoHttpJSON(const QString& method, THTTPSend& http, QString& url, TJsonReply& response,
               const QByteArray* body, bool testo, const QList<QByteArray>& intestazioni) {
    TScambio scambio(method, http, url, response, body, testo, intestazioni);
    for (;;) {
        const QByteArray encoded = scambio.prepara();
        if (!scambio.dopo(http.HTTPMethod(scambio.verbo(), encoded)))
            break;
    }
    return scambio.fine();
}

void HttpGetJSONInsieme(const std::vector<THTTPSend*>& clients, std::vector<TGetInsieme>& richieste,
                        const QList<QByteArray>& intestazioni, TAvanzamento* avanzamento) {
    const int totale = int(richieste.size());
    int finite = 0;
    if (avanzamento)
        avanzamento->passi(0, totale);
    const auto annullata = [&](TGetInsieme& r) {
        r.codice = 500;
        r.annullata = true;
        r.erroreSocket = int(CURLE_ABORTED_BY_CALLBACK);
        r.risposta = TJson::object({{"error", "Operazione annullata"}});
    };
    ensureCurlGlobal();
    CURLM* multi = totale > 0 && !clients.empty() ? curl_multi_init() : nullptr;
    if (!multi) {
        for (TGetInsieme& r : richieste)
            annullata(r);
        return;
    }
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(clients.size()));

    struct TInCorso {
        std::size_t indice;
        THTTPSend* http;
        std::unique_ptr<TScambio> scambio;
        CURL* curl = nullptr;
    };
    std::vector<TInCorso> inCorso;
    std::vector<THTTPSend*> liberi(clients.rbegin(), clients.rend());
    std::size_t prossima = 0;

    const auto concludi = [&](std::size_t k) {
        TInCorso& c = inCorso[k];
        TGetInsieme& r = richieste[c.indice];
        r.codice = c.scambio->fine();
        r.corpoNonValido = c.http->InvalidBody;
        r.erroreSocket = c.http->SockLastError;
        r.annullata = c.http->Annullato;
        liberi.push_back(c.http);
        inCorso.erase(inCorso.begin() + std::ptrdiff_t(k));
        if (avanzamento)
            avanzamento->passi(++finite, totale);
    };
    // Starts the next request of `k`'s exchange; false when it ended there (no handle).
    const auto avvia = [&](std::size_t k) {
        TInCorso& c = inCorso[k];
        const QByteArray encoded = c.scambio->prepara();
        // Over TLS a request waits to learn whether the connection being opened is
        // multiplexed, rather than opening one of its own.
        const bool tls = encoded.startsWith("https:") || encoded.startsWith("HTTPS:");
        c.curl = static_cast<CURL*>(c.http->avvia(c.scambio->verbo(), encoded, tls));
        if (c.curl && curl_multi_add_handle(multi, c.curl) == CURLM_OK)
            return true;
        c.curl = nullptr;
        c.http->termina(int(CURLE_FAILED_INIT));
        c.scambio->dopo(false);
        concludi(k);
        return false;
    };

    for (;;) {
        const bool stop = avanzamento && avanzamento->annullato();
        // Every free client takes the next request.
        while (!stop && !liberi.empty() && prossima < richieste.size()) {
            THTTPSend* http = liberi.back();
            liberi.pop_back();
            TGetInsieme& r = richieste[prossima];
            inCorso.push_back(
                {prossima, http,
                 std::make_unique<TScambio>(QStringLiteral("GET"), *http, r.url, r.risposta,
                                            nullptr, false, intestazioni)});
            ++prossima;
            avvia(inCorso.size() - 1);
        }
        if (stop) {
            // Those running are stopped where they are; those not started are not sent.
            while (!inCorso.empty()) {
                TInCorso& c = inCorso.back();
                curl_multi_remove_handle(multi, c.curl);
                c.http->termina(int(CURLE_ABORTED_BY_CALLBACK));
                c.scambio->dopo(false);
                concludi(inCorso.size() - 1);
            }
            for (; prossima < richieste.size(); ++prossima)
                annullata(richieste[prossima]);
            break;
        }
        if (inCorso.empty())
            break;
        int running = 0;
        curl_multi_perform(multi, &running);
        int restanti = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &restanti)) {
            if (m->msg != CURLMSG_DONE)
                continue;
            CURL* curl = m->easy_handle;
            const CURLcode rc = m->data.result;
            curl_multi_remove_handle(multi, curl);
            for (std::size_t k = 0; k < inCorso.size(); ++k) {
                if (inCorso[k].curl != curl)
                    continue;
                TInCorso& c = inCorso[k];
                c.curl = nullptr;
                // A redirect goes on as a new request of the same exchange.
                if (c.scambio->dopo(c.http->termina(int(rc))))
                    avvia(k);
                else
                    concludi(k);
                break;
            }
        }
        // A client just freed takes the next request at once; otherwise wait for the sockets
        // (a tenth of a second at most, to see a cancel).
        const bool daAvviare = !liberi.empty() && prossima < richieste.size();
        if (!inCorso.empty() && !daAvviare)
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    curl_multi_cleanup(multi);
}

int HttpGetJSON(THTTPSend& http, QString& url, TJsonReply& response, bool testo,
                const QList<QByteArray>& intestazioni) {
    return DoHttpJSON(QStringLiteral("GET"), http, url, response, nullptr, testo, intestazioni);
}

int HttpPutJSON(THTTPSend& http, const QString& url, const TJson& body, TJsonReply& response,
                const QList<QByteArray>& intestazioni) {
    return HttpPutJSON(
        http, url,
        QByteArray::fromStdString(body.dump(-1, ' ', false, TJson::error_handler_t::replace)),
        response, intestazioni);
}

int HttpPutJSON(THTTPSend& http, const QString& url, const QByteArray& body, TJsonReply& response,
                const QList<QByteArray>& intestazioni) {
    QString target = url;
    return DoHttpJSON(QStringLiteral("PUT"), http, target, response, &body, false, intestazioni);
}

// The libcurl client: requests within the reply's bound, redirects followed only where the
// credentials stay safe, and transport failures told in Italian.

#include "JSON/jsonhttp.h"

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
    // Set when the reply passed a bound and the transfer was stopped.
    bool tooLarge = false;
    bool headersTooLarge = false;
    QByteArray caFile;
    TTrace trace;

    explicit Impl(quint32 id) : trace(id) {}

    // Forgets the last reply, before a request whose reply's body may take `bound` bytes and
    // whose server may be trusted through `extraCa` too.
    void forgetReply(qint64 bound, const QString& extraCa) {
        replyBody.clear();
        replyHeaders.clear();
        statusLine.clear();
        limit = bound;
        headerBytes = 0;
        announced = 0;
        tooLarge = false;
        headersTooLarge = false;
        errorBuffer[0] = 0;
        caFile = QFile::encodeName(extraCa);
    }

    // The options of a transfer to `url`, set anew (the handle keeps its connection cache
    // between requests): HTTP/1.1, no redirect followed, http and https only, `timeout`
    // seconds of waiting, the reply's bounds, the callbacks, the trace when `traced`.
    void setOptions(const QByteArray& url, int timeout, bool traced) {
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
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
        // A length announced past the bound is refused before the body is read.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limit));
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &Impl::onSslContext);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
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
        if (rc == CURLE_FILESIZE_EXCEEDED) {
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

    // A reply past the bound is not kept: returning short stops the transfer at once.
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const qint64 n = qint64(size * count);
        if (self->replyBody.size() + n > self->limit) {
            self->tooLarge = true;
            self->replyBody = QByteArray();
            return 0;
        }
        if (self->replyBody.isEmpty() && self->announced > 0)
            self->replyBody.reserve(qsizetype(self->announced)); // within the limit, by now
        self->replyBody.append(data, qsizetype(n));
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
        } else if (!line.isEmpty()) {
            if (line.size() > 15 &&
                line.left(15).compare("Content-Length:", Qt::CaseInsensitive) == 0)
                self->announced = line.mid(15).trimmed().toLongLong();
            self->replyHeaders.append(line);
        }
        return size * count;
    }

    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
        const TTrace& trace = static_cast<Impl*>(user)->trace;
        const QByteArray bytes(data, qsizetype(size));
        switch (type) {
        case CURLINFO_TEXT:
            trace.event(bytes);
            break;
        case CURLINFO_HEADER_OUT:
            trace.sent(TTrace::maskCredentials(bytes));
            break;
        case CURLINFO_DATA_OUT:
            trace.sent(bytes);
            break;
        case CURLINFO_HEADER_IN:
        case CURLINFO_DATA_IN:
            trace.received(bytes);
            break;
        default: // encrypted TLS records
            break;
        }
        return 0;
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
    if (FImpl->curl)
        curl_easy_cleanup(FImpl->curl);
}

void THTTPSend::Clear() {
    Document.clear();
    Headers.clear();
    MimeType.clear();
}

bool THTTPSend::HTTPMethod(const QByteArray& method, const QByteArray& url) {
    CURL* curl = FImpl->curl;
    ResultCode = 0;
    ResultString.clear();
    SockLastError = 0;
    SockLastErrorDesc.clear();
    FImpl->forgetReply(FLimit, FExtraCa);

    if (!curl) {
        SockLastError = CURLE_FAILED_INIT;
        SockLastErrorDesc = QStringLiteral("client HTTP non disponibile");
        return false;
    }
    FImpl->setOptions(url, FTimeout, FTraced);

    // Credentials written into the URL win over the stored ones.
    const bool urlHasUser = !QUrl::fromEncoded(url).userInfo().isEmpty();
    const QByteArray user = UserName.toUtf8();
    const QByteArray pass = Password.toUtf8();
    if (!urlHasUser && !UserName.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, pass.constData());
    }

    curl_slist* headers = nullptr;
    for (const QByteArray& h : std::as_const(Headers))
        headers = curl_slist_append(headers, h.constData());
    const bool hasBody = !Document.isEmpty();
    if (method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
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

    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK) {
        // Also after the status line: a reply cut short is no reply.
        long osErrno = 0;
        curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
        SockLastError = osErrno != 0 ? int(osErrno) : int(rc);
        SockLastErrorDesc = FImpl->failureText(rc, osErrno, FLimitSetting, FTimeout, FTraced);
        ResultCode = 500;
        Headers.clear();
        Document.clear();
        FImpl->replyBody = QByteArray();
        FImpl->replyHeaders.clear();
        return false;
    }

    ResultCode = int(status);
    // "HTTP/1.1 404 Not Found": the reason phrase follows the second blank.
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

int DoHttpJSON(const QString& method, THTTPSend& http, QString& url, TJsonReply& response,
               const QByteArray* body, bool testo, const QList<QByteArray>& intestazioni) {
    const QByteArray verb = method.toLatin1();
    const QByteArray payload = body ? *body : QByteArray();
    http.RispostaIntestazioni.clear();
    int code = 0;
    for (int hop = 0;; ++hop) {
        http.Headers.append(intestazioni);
        http.MimeType = "application/json";
        http.Document = payload;
        http.InvalidBody = false;
        response.reset();

        QString failure;
        if (http.HTTPMethod(verb, EncodeURL(url))) {
            if (!testo || !IsSuccess(http.ResultCode)) {
                response = ParseJSONBody(http.Document);
                http.InvalidBody = !response && !http.Document.trimmed().isEmpty();
            }
            failure = QStringLiteral("Risposta del server: %1 %2")
                          .arg(http.ResultCode)
                          .arg(http.ResultString)
                          .trimmed();
        } else {
            failure = QStringLiteral("%1 (socket error: #%2)")
                          .arg(http.SockLastErrorDesc)
                          .arg(http.SockLastError);
        }
        code = http.ResultCode;

        if (IsRedirect(code)) {
            QString location;
            bool found = false;
            for (const QByteArray& header : std::as_const(http.Headers)) {
                const qsizetype colon = header.indexOf(':');
                if (colon < 0)
                    continue;
                if (header.left(colon).compare("Location", Qt::CaseInsensitive) == 0) {
                    location = QString::fromUtf8(header.mid(colon + 1)).trimmed();
                    found = true;
                    break;
                }
            }
            if (found && hop < kMaxRedirects) {
                const QString refusal = redirectRefusal(url, location);
                if (!refusal.isEmpty()) {
                    code = 500;
                    response = TJson::object({{"error", refusal.toStdString()}});
                    break;
                }
                http.Clear();
                url = location;
                continue;
            }
        } else if ((code == 0 || IsClientError(code) || IsServerError(code)) && !response) {
            response = TJson::object({{"error", failure.toStdString()}});
        }
        break;
    }
    // The body asked for as text stays for the caller, and so do the reply's headers.
    QByteArray corpo = testo && IsSuccess(code) ? std::move(http.Document) : QByteArray();
    http.RispostaIntestazioni = std::exchange(http.Headers, {});
    http.Clear();
    http.Document = std::move(corpo);
    return code;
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

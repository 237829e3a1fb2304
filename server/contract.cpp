// The web service's routes: Basic authentication per group, base data and companies, the month
// read and written (ETags, closed months), print-outs, the update offer and redirects.

#include "contract.h"

#include "month.h"
#include "pdf.h"
#include "update/AEScrypt.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QVersionNumber>
#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

namespace {

using httplib::Request;
using httplib::Response;

constexpr const char* kJson = "application/json; charset=utf-8";

void reply(Response& res, int status, const TJson& body) {
    res.status = status;
    res.set_content(body.dump(), kJson);
}

// A 200 with `bytes` as the JSON body, written to the socket from the shared buffer at the
// link's bandwidth; `gzip` (the same bytes encoded, may be null) is sent instead when given.
void sendBytes(Response& res, TMonthCache::TBytes bytes, TMonthCache::TBytes gzip,
               const TReteSimulata& rete) {
    res.status = 200;
    // An empty body takes the plain path, so the content provider below is given a length of at
    // least one byte.
    if (bytes->empty()) {
        res.set_content(std::string(), kJson);
        return;
    }
    if (gzip) {
        res.set_header("Content-Encoding", "gzip");
        res.set_header("Vary", "Accept-Encoding");
        bytes = std::move(gzip);
    }
    // The size is taken in its own statement because the lambda moves `bytes` away, and the order
    // in which call arguments are evaluated is not fixed.
    const std::size_t size = bytes->size();
    // The lambda owns a share of the buffer, so the text stays alive while it is being sent even
    // if the month is dropped from the cache meanwhile. `rete` is held by reference and must
    // outlive the response; the caller passes the server's own member.
    res.set_content_provider(size, kJson,
                             [bytes = std::move(bytes), &rete](
                                 std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return rete.scrivi(sink, bytes->data() + offset, length);
                             });
}

// The body's size for the log: a body written by a content provider is not in `res.body`.
std::size_t bodySize(const Response& res) {
    // A provider's body leaves `res.body` empty, so the length is read back from the header. A
    // response with neither counts as its empty body, 0.
    if (!res.body.empty() || !res.has_header("Content-Length"))
        return res.body.size();
    return std::strtoull(res.get_header_value("Content-Length").c_str(), nullptr, 10);
}

void message(Response& res, int status, const QString& text) {
    reply(res, status, TJson{{"msg", text.toStdString()}});
}

std::string s(const QString& text) {
    return text.toStdString();
}

// "http(s)://host:port" as the client addressed this server.
QString origin(const Request& req, bool tls) {
    QString host = QString::fromStdString(req.get_header_value("Host"));
    if (host.isEmpty())
        host = QStringLiteral("127.0.0.1");
    return (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host;
}

bool parseInt(const QString& text, int& value) {
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// "yyyy-mm-dd", optionally followed by "T" and a time.
QDate parseDate(const QString& text) {
    // "2024-03-05T08:30" gives 5 March, while "2024-03-05 08:30" gives an invalid date because of
    // the blank. What follows the "T" is not examined.
    if (text.size() < 10 || (text.size() > 10 && text[10] != QLatin1Char('T')))
        return {};
    return QDate::fromString(text.left(10), "yyyy-MM-dd");
}

QString param(const Request& req, const char* name) {
    // A parameter that is absent and one given with no value both come out empty, and callers
    // treat them alike.
    return req.has_param(name) ? QString::fromStdString(req.get_param_value(name)) : QString();
}

struct TRequestContext {
    const TSrvGroup* group = nullptr;
    const TSrvUser* user = nullptr;
    QString serviceBase; // absolute URL of /cgi-bin/mlapi/v1[/groups/<g>]
};

struct TPeriod {
    QDate dal;
    QDate al;
    int unita = 0;
};

// Takes the credentials apart and lets the group judge them. A missing header, another scheme, bad
// base64, a missing colon and a refused password all end in null, so dispatch gives one and the
// same 401 for them.
const TSrvUser* basicAuth(const Request& req, const TSrvGroup& group) {
    const QString header = QString::fromStdString(req.get_header_value("Authorization"));
    if (!header.startsWith(QLatin1String("Basic "), Qt::CaseInsensitive))
        return nullptr;
    // The offset 6 skips "Basic " with its blank. Without the abort option Qt would pass over
    // illegal characters and decode what remains.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        header.mid(6).trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return nullptr;
    const QString pair = QString::fromUtf8(decoded.decoded);
    // Splitting at the first colon lets a password contain colons: "user:a:b" is the user "user"
    // with the password "a:b".
    const qsizetype colon = pair.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return nullptr;
    return group.authenticate(pair.left(colon), pair.mid(colon + 1));
}

TJson companyRow(const TSrvCompany& c, const QString& base) {
    TJson row = {{"CODICE_AZIENDA", c.codice}, {"RAGIONE_SOCIALE", s(c.ragioneSociale)}};
    // The extra members come after the code and name but before the links, so an extra of the same
    // name replaces the former and never the latter.
    for (const auto& [name, value] : c.extra.items())
        row[name] = value;
    const QString self = base + "/aziende/" + QString::number(c.codice);
    row["UNITA_PRODUTTIVE"] = {{"URL", s(self + "/unita_produttive")}};
    row["CO_DATORI"] = {{"URL", s(self + "/co_datori")}};
    return row;
}

TJson causaleRow(const TSrvBaseData& base, const TSrvContract& ccnl, const TSrvCausale& k) {
    // The ID joins both codes: contract 12 and causale 5 give 12005. It stays unique only while
    // causale codes are below 1000.
    TJson row = {{"ID", ccnl.codice * 1000 + k.codice},
                 {"CODICE", k.codice},
                 {"DESCRIZIONE", s(k.descrizione)},
                 {"CODICE_CONTRATTO", ccnl.codice},
                 {"GENERAOREORD", k.generaOreOrd ? "Y" : "N"},
                 {"SOTTRAEOREORD", k.sottraeOreOrd ? "Y" : "N"}};
    // Each tipologia that has a field name becomes a column, "Y" only where its code is the
    // causale's type. An entry without a "codice" counts as code 0.
    for (const TJson& t : base.tipologie) {
        const QString field = base.nomeCampo(t.value("codice", 0));
        if (!field.isEmpty())
            row[s(field)] = t.value("codice", 0) == k.tipo ? "Y" : "N";
    }
    return row;
}

// Reads dal, al and codice_unita_produttiva of a month request; false with the reply set.
bool readPeriod(const Request& req, const TSrvCompany& company, TPeriod& p, Response& res) {
    const QString dal = param(req, "dal");
    const QString al = param(req, "al");
    // An absent or malformed date parses to an invalid QDate, so both cases meet the same 400
    // below.
    p.dal = QDate::fromString(dal, "yyyy-MM-dd");
    p.al = QDate::fromString(al, "yyyy-MM-dd");
    if (!p.dal.isValid() || !p.al.isValid()) {
        message(res, 400,
                QStringLiteral("Periodo non valido: \"dal\" e \"al\" devono essere date "
                               "aaaa-mm-gg (ricevuto dal=%1, al=%2)")
                    .arg(dal, al));
        return false;
    }
    // Both ends must lie in one calendar month, since a month is stored under a single key:
    // 2024-03-01 to 2024-03-31 passes, 2024-03-31 to 2024-04-01 does not.
    if (p.al < p.dal || p.al.year() != p.dal.year() || p.al.month() != p.dal.month()) {
        message(res, 400,
                QStringLiteral("Periodo non valido: dal %1 al %2 deve stare in un solo mese")
                    .arg(dal, al));
        return false;
    }
    const QString unit = param(req, "codice_unita_produttiva");
    p.unita = 0;
    // parseInt sets its target to 0 when it fails, so the return value, not the number, tells a
    // bad unit from unit 0.
    if (!unit.isEmpty() && !parseInt(unit, p.unita)) {
        message(res, 400, QStringLiteral("Unità produttiva non valida: %1").arg(unit));
        return false;
    }
    if (p.unita > 0 && !company.unit(p.unita)) {
        message(res, 404,
                QStringLiteral("Unità produttiva %1 dell'azienda %2 non trovata")
                    .arg(p.unita)
                    .arg(company.codice));
        return false;
    }
    // An absent, zero or negative unit all end as 0, so they reach the same stored month. Only a
    // positive one is looked up in the company.
    if (p.unita < 0)
        p.unita = 0;
    return true;
}

QString monthName(const QDate& d) {
    // Qt gives Italian month names in lower case, so the first letter is raised: March 2024 reads
    // "Marzo 2024".
    const QString name = QLocale(QLocale::Italian, QLocale::Italy).standaloneMonthName(d.month());
    return name.left(1).toUpper() + name.mid(1) + " " + QString::number(d.year());
}

// Checks a PUT body against the address; empty when it may be stored.
QString documentError(const TJson& doc, const TSrvCompany& company, const TPeriod& p) {
    // The order of the checks matters: the object test comes first, then the presence of the four
    // members, because the code further down indexes a const document and may only do so for
    // members that exist.
    if (!doc.is_object())
        return QStringLiteral("Il documento deve essere un oggetto JSON");
    for (const char* member : {"codice_azienda", "codice_unita_produttiva", "dal", "al"})
        if (!doc.contains(member))
            return QStringLiteral("Documento incompleto: manca \"%1\"").arg(member);
    const TJson& az = doc["codice_azienda"];
    if (!az.is_number_integer() || az.get<long long>() != company.codice)
        return QStringLiteral("\"codice_azienda\" del documento (%1) diverso dall'azienda "
                              "dell'indirizzo (%2)")
            .arg(QString::fromStdString(az.dump()))
            .arg(company.codice);
    const TJson& up = doc["codice_unita_produttiva"];
    // The document's unit is normalised as readPeriod does with the address, so -1 in the body
    // agrees with an address that names no unit.
    if (!up.is_number_integer() || std::max<long long>(0, up.get<long long>()) != p.unita)
        return QStringLiteral("\"codice_unita_produttiva\" del documento (%1) diverso da quello "
                              "dell'indirizzo (%2)")
            .arg(QString::fromStdString(up.dump()))
            .arg(p.unita);
    QDate dates[2];
    const char* names[2] = {"dal", "al"};
    for (int i = 0; i < 2; ++i) {
        // A value that is not a string becomes an invalid date here instead of making get() throw.
        const TJson& v = doc[names[i]];
        dates[i] =
            v.is_string() ? parseDate(QString::fromStdString(v.get<std::string>())) : QDate();
        if (!dates[i].isValid())
            return QStringLiteral("Data non valida in \"%1\": %2")
                .arg(names[i], QString::fromStdString(v.dump()));
        // Only year and month are compared. A document running from the 5th is accepted for an
        // address that starts on the 1st.
        if (dates[i].year() != p.dal.year() || dates[i].month() != p.dal.month())
            return QStringLiteral("\"%1\" del documento (%2) fuori dal mese richiesto")
                .arg(names[i], dates[i].toString("yyyy-MM-dd"));
    }
    if (doc.contains("dipendenti") && !doc["dipendenti"].is_array())
        return QStringLiteral("\"dipendenti\" deve essere una lista");
    return {};
}

// The request's If-Match fields as one list, or nothing when it has none.
std::optional<std::string> ifMatchField(const Request& req) {
    // No field at all and an empty field are different answers: the first leaves the write
    // unconditional, the second is a condition that no tag meets. Repeated fields are joined with
    // commas, as if the client had sent one list.
    const std::size_t n = req.get_header_value_count("If-Match");
    if (n == 0)
        return std::nullopt;
    std::string field;
    for (std::size_t i = 0; i < n; ++i)
        field += (i > 0 ? ", " : "") + req.get_header_value("If-Match", i);
    return field;
}

// Whether an If-Match field value holds for the strong entity tag `current` (RFC 9110,
// 13.1.1): "*", or a list holding an entity tag equal to it. A weak tag never holds; an
// element that is no entity tag holds for nothing.
bool ifMatchHolds(std::string_view field, std::string_view current) {
    // The scan walks the list by index. For `W/"a", "b"` and the current tag `"b"`, the weak
    // element is stepped over through its closing quote, the comma and blank are skipped, and the
    // second element matches.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!field.empty() && isBlank(field.front()))
        field.remove_prefix(1);
    while (!field.empty() && isBlank(field.back()))
        field.remove_suffix(1);
    // The star counts only as the entire value; inside a list it is skipped like any other text
    // that is no tag.
    if (field == "*")
        return true;
    std::size_t i = 0;
    while (i < field.size()) {
        if (isBlank(field[i]) || field[i] == ',') {
            ++i;
            continue;
        }
        const bool weak = field.substr(i, 2) == "W/";
        if (weak)
            i += 2;
        if (i < field.size() && field[i] == '"') {
            // The closing quote is searched for directly, so a comma inside a tag does not split
            // it. With no closing quote the rest cannot be read and the condition fails.
            const std::size_t close = field.find('"', i + 1);
            if (close == std::string_view::npos)
                return false;
            // The quotes are part of the comparison, as entityTag() returns its value with them.
            if (!weak && field.substr(i, close - i + 1) == current)
                return true;
            i = close + 1;
        } else {
            // Jumps to the next comma. When there is none, find() returns npos, which is beyond
            // the size and ends the loop.
            i = field.find(',', i);
        }
    }
    return false;
}

// Start of the request being served on this thread, for the log.
thread_local std::chrono::steady_clock::time_point tRequestStart;

// The mutex is shared by all worker threads and keeps one log line from being mixed with another.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

} // namespace

TContractServer::TContractServer(TDataStore& store, TUpdateOffer offer, bool tls, bool etags,
                                 TReteSimulata rete)
    : FStore(store), FOffer(std::move(offer)), FTls(tls), FETags(etags), FRete(rete),
      FMonths(kMonthCacheEntries, kMonthCacheBytes) {}

// Gives the gzip form of a month's text, compressing it only when no kept entry belongs to this
// very buffer. The lock is released while zlib works, so a long month does not hold up requests
// for others; two threads that miss together each compress the text.
TMonthCache::TBytes TContractServer::gzipDi(const TMonthCache::TBytes& bytes) {
    {
        std::lock_guard lock(FCompressiMutex);
        // The match is on the buffer's identity, not its contents. A rewritten month has a new
        // buffer and so cannot pick up the old gzip; an entry whose buffer is gone locks to null
        // and matches nothing.
        for (const auto& [chiaro, compresso] : FCompressi)
            if (chiaro.lock() == bytes)
                return compresso;
    }
    TMonthCache::TBytes compresso = comprimiGzip(*bytes);
    if (!compresso)
        return nullptr;
    std::lock_guard lock(FCompressiMutex);
    // Only the few last months: those of documents no longer kept go first.
    std::erase_if(FCompressi, [](const auto& e) { return e.first.expired(); });
    // New entries go to the back, so the front one is the oldest. The limit is the same number of
    // entries as the month cache has.
    if (FCompressi.size() >= kMonthCacheEntries)
        FCompressi.erase(FCompressi.begin());
    FCompressi.emplace_back(bytes, compresso);
    return compresso;
}

// The tag depends on the bytes alone, so equal texts have equal tags, also across restarts. It is
// empty when tags are switched off, and callers must then send no ETag header.
std::string TContractServer::entityTag(const std::string& bytes) const {
    if (!FETags)
        return {};
    // BLAKE2b: a month of 5,000 employees hashes in a sixth of SHA-256's time.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Blake2b_256);
    return '"' + digest.toHex().toStdString() + '"';
}

// Returns the exact text a GET sends for the month, with its tag in `etag`. It looks in the cache,
// then in the store, and otherwise builds the month from the base data; whatever the cache lacked
// is inserted for the next request.
TMonthCache::TBytes TContractServer::monthBytes(const TSrvBaseData& base,
                                                const TSrvCompany& company, const TMonthKey& key,
                                                const QDate& dal, const QDate& al,
                                                std::string& etag) {
    // Read before the store and handed to insert() with the result, so the number is never newer
    // than the data. Taken afterwards, it would hide a write that happened in between.
    const std::uint64_t generation = FMonths.generation();
    if (TMonthCache::TBytes cached = FMonths.find(key, dal, al, &etag))
        return cached;
    const std::optional<TJson> stored = FStore.storedMonth(key);
    std::string text;
    if (stored) {
        text = stored->dump();
        text.shrink_to_fit(); // kept: no room left over from the growth
    } else {
        text = buildMonthText(base, company, key.unita, dal, al);
    }
    auto bytes = std::make_shared<const std::string>(std::move(text));
    // The tag is computed on the final text, after which the buffer is const, so the bytes and
    // their tag cannot drift apart.
    etag = entityTag(*bytes);
    FMonths.insert(key, dal, al, bytes, generation, etag);
    return bytes;
}

// Sets up the shared handlers first and the routes last. With a redirect address every GET, PUT,
// POST and DELETE is sent on and no route of the service itself is registered. The handlers
// capture `this`, so this object must outlive the server's run.
void TContractServer::install(httplib::Server& srv, const QString& redirectTo) {
    // The limit is 256 MiB, that is 268435456 bytes.
    srv.set_payload_max_length(256u * 1024u * 1024u);
    srv.set_pre_routing_handler([this](const Request& req, Response&) {
        tRequestStart = std::chrono::steady_clock::now();
        // The request's body came over the link, then the answer waits the link's delay.
        FRete.attendiTrasferimento(req.body.size());
        FRete.attendiRisposta();
        // "Unhandled" lets the request go on to its route; this handler only notes the time and
        // waits.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // A JSON body held whole goes gzip-encoded to a client that accepts it (cpp-httplib
    // encodes none with a charset), then takes its time over the link; a written one is
    // encoded beforehand and paced as it is written.
    srv.set_post_routing_handler([this](const Request& req, Response& res) {
        // Bodies of 1024 bytes or less go as they are. The type is tested by its beginning because
        // the full value also carries the charset. A provider's body is empty here, so this branch
        // and the wait at the end pass over it.
        if (res.body.size() > 1024 && !res.has_header("Content-Encoding") &&
            res.get_header_value("Content-Type").starts_with("application/json") &&
            accettaGzip(req.get_header_value("Accept-Encoding"))) {
            // When zlib fails the plain body is left in place and still goes out correctly.
            if (const TMonthCache::TBytes gzip = comprimiGzip(res.body)) {
                res.body = *gzip;
                // set_header adds a field rather than replacing one, so the old length must be
                // erased or the response would carry two.
                res.headers.erase("Content-Length");
                res.set_header("Content-Length", std::to_string(res.body.size()));
                res.set_header("Content-Encoding", "gzip");
                res.set_header("Vary", "Accept-Encoding");
            }
        }
        // Measured after the compression, so the wait corresponds to the bytes that really travel.
        FRete.attendiTrasferimento(res.body.size());
    });
    // Over TLS each line also tells the handshakes done so far and how many of them resumed
    // an earlier session.
    auto* tls = dynamic_cast<httplib::SSLServer*>(&srv);
    // Null for a server without TLS, in which case the log line has no handshake part. The context
    // stays the server's property.
    SSL_CTX* ssl = tls ? tls->ssl_context() : nullptr;
    srv.set_logger([ssl](const Request& req, const Response& res) {
        // The start was stored by the pre-routing handler on this same thread, which is why a
        // thread-local variable is enough.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - tRequestStart)
                            .count();
        const QString line =
            QStringLiteral("%1 %2 %3 %4 -> %5 %6 bytes %7 ms porta %8%9")
                .arg(QTime::currentTime().toString("HH:mm:ss.zzz"),
                     QString::fromStdString(req.remote_addr), QString::fromStdString(req.method),
                     QString::fromStdString(req.target))
                .arg(res.status)
                .arg(bodySize(res))
                .arg(ms)
                .arg(req.remote_port)
                .arg(res.has_header("Content-Encoding")
                         ? QStringLiteral(" ") +
                               QString::fromStdString(res.get_header_value("Content-Encoding"))
                         : QString()) +
            (ssl ? QStringLiteral(" handshake %1 ripresi %2")
                       .arg(SSL_CTX_sess_accept_good(ssl))
                       .arg(SSL_CTX_sess_hits(ssl))
                 : QString()) +
            QLatin1Char('\n');
        // The line is already complete at this point, so the lock covers only the writing and the
        // flush.
        std::lock_guard lock(logMutex());
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
    });
    srv.set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
        // Errors answered by the routes already have a JSON message and keep it. Only bodies left
        // empty, such as those for an address no route matches, get a general text.
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        message(res, res.status,
                res.status == 404 ? QStringLiteral("Risorsa sconosciuta")
                                  : QStringLiteral("Richiesta non valida"));
        return httplib::Server::HandlerResponse::Handled;
    }));
    srv.set_exception_handler([](const Request&, Response& res, std::exception_ptr ep) {
        QString what = QStringLiteral("errore sconosciuto");
        try {
            // Rethrowing is the way to reach the text behind an exception_ptr. Anything not
            // derived from std::exception keeps the default text.
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = QString::fromUtf8(e.what());
        } catch (...) {
        }
        message(res, 500, QStringLiteral("Errore interno del server: %1").arg(what));
    });

    if (!redirectTo.isEmpty()) {
        std::string base = s(redirectTo);
        while (!base.empty() && base.back() == '/')
            base.pop_back();
        const auto redirect = [base](const Request& req, Response& res) {
            // Status 307 obliges the client to repeat the same method and body, so a redirected
            // PUT remains a PUT.
            res.status = 307;
            res.set_header("Location", base + req.target);
            reply(res, 307, TJson{{"msg", "Il servizio si è spostato"}});
        };
        srv.Get(".*", redirect);
        srv.Put(".*", redirect);
        srv.Post(".*", redirect);
        srv.Delete(".*", redirect);
        // Leaving here keeps the service's own routes from being registered beside the redirect.
        return;
    }

    // The optional group holds the path after "v1", which dispatch() reads as matches[1]; it is
    // empty for the bare address.
    const char* api = R"(/cgi-bin/mlapi/v1(/.*)?)";
    srv.Get(api, [this](const Request& req, Response& res) { dispatch(req, res, false); });
    srv.Put(api, [this](const Request& req, Response& res) { dispatch(req, res, true); });
    // Neither group admits a slash, so files() receives one directory name of 32 hex digits and
    // one file name ending in ".pdf".
    srv.Get(R"(/files/([0-9a-f]{32})/([A-Za-z0-9_.-]+\.pdf))",
            [this](const Request& req, Response& res) { files(req, res); });
}

void TContractServer::files(const Request& req, Response& res) {
    const std::optional<QByteArray> content = FStore.file(
        QString::fromStdString(req.matches[1].str()), QString::fromStdString(req.matches[2].str()));
    if (!content) {
        message(res, 404, QStringLiteral("File non trovato"));
        return;
    }
    res.status = 200;
    res.set_content(content->toStdString(), "application/pdf");
}

// Resolves the address step by step: group, user, company, then the resource. Each step that fails
// writes its own reply and returns, so the code further down can rely on the pointers set before.
// A PUT is dealt with completely in its own block, and what follows serves GET only.
void TContractServer::dispatch(const Request& req, Response& res, bool put) {
    QStringList seg = QString::fromStdString(req.matches[1].str()).split('/', Qt::SkipEmptyParts);
    TRequestContext ctx;
    ctx.serviceBase = origin(req, FTls) + "/cgi-bin/mlapi/v1";
    // The group must be known before the password is checked, because users belong to a group. An
    // unknown group is therefore a 404 even without credentials.
    if (!seg.isEmpty() && seg[0] == QLatin1String("groups")) {
        if (seg.size() < 2) {
            message(res, 404, QStringLiteral("Gruppo mancante nell'indirizzo"));
            return;
        }
        ctx.group = FStore.group(seg[1]);
        if (!ctx.group) {
            message(res, 404, QStringLiteral("Gruppo sconosciuto: %1").arg(seg[1]));
            return;
        }
        ctx.serviceBase += "/groups/" + seg[1];
        // Dropping the prefix lets the rest of the method ignore groups:
        // "groups/x/aziende/7/presenze" and "aziende/7/presenze" both leave three segments.
        seg = seg.mid(2);
    } else {
        // The default group must exist, since it is dereferenced straight away for the
        // authentication.
        ctx.group = FStore.defaultGroup();
    }

    ctx.user = basicAuth(req, *ctx.group);
    if (!ctx.user) {
        // A 401 has to name the scheme; the charset tells the client to encode the credentials as
        // UTF-8, which is how basicAuth decodes them.
        res.set_header("WWW-Authenticate", "Basic realm=\"mlapi\", charset=\"UTF-8\"");
        reply(res, 401, TJson{{"error", "Unauthorized"}, {"msg", "Utente o password non validi"}});
        return;
    }
    const TSrvGroup& g = *ctx.group;
    const TSrvBaseData& base = g.base;
    const qsizetype n = seg.size();
    // The bound is tested first, so asking for a segment the address does not have is simply
    // false.
    const auto is = [&](qsizetype i, const char* word) { return i < n && seg[i] == word; };

    // Company addressed by aziende/<code>/...
    const TSrvCompany* company = nullptr;
    if (is(0, "aziende") && n >= 2) {
        int code = 0;
        // A code that is not a number leaves `company` null and ends in the same 404 as an unknown
        // one.
        if (parseInt(seg[1], code))
            company = g.company(code);
        if (!company) {
            message(res, 404, QStringLiteral("Azienda %1 non trovata").arg(seg[1]));
            return;
        }
    }

    if (put) {
        if (!(company && n == 3 && is(2, "presenze"))) {
            message(res, 405, QStringLiteral("Risorsa non modificabile con PUT"));
            return;
        }
        TPeriod p;
        if (!readPeriod(req, *company, p, res))
            return;
        // Parsing without exceptions turns bad JSON into a discarded value, and so into a 400
        // instead of the 500 of the exception handler.
        const TJson doc = TJson::parse(req.body, nullptr, false);
        if (doc.is_discarded()) {
            message(res, 400, QStringLiteral("Il corpo della richiesta non è JSON valido"));
            return;
        }
        const QString error = documentError(doc, *company, p);
        if (!error.isEmpty()) {
            message(res, 400, error);
            return;
        }
        // The month is brought to its first day, so a period starting on 5 March and one starting
        // on 1 March address the same stored document.
        const TMonthKey key{g.name, company->codice, p.unita, QDate(p.dal.year(), p.dal.month(), 1),
                            company->stateTag};
        if (FStore.isClosed(key)) {
            message(res, 409,
                    QStringLiteral("Lavori di %1 già chiusi: le presenze non sono più modificabili")
                        .arg(monthName(key.month)));
            return;
        }
        // The stored text is what the month's GETs send from now on. Writes of the store and
        // of the kept documents go in the same order.
        std::string text = doc.dump();
        text.shrink_to_fit();
        auto json = std::make_shared<const std::string>(std::move(text));
        // Hashing happens before the lock is taken, so a large document does not keep other
        // writers waiting.
        const std::string etag = entityTag(*json);
        // Nothing when tags are off or the client sent no If-Match; the write then goes ahead
        // without comparison.
        const std::optional<std::string> ifMatch =
            FETags ? ifMatchField(req) : std::optional<std::string>();
        QString storeError;
        // The lock spans the comparison, the store and the cache. If two clients send the same
        // tag, the first write changes the month's tag and the second then gets a 412; with the
        // comparison outside the lock both could pass.
        std::lock_guard lock(FMonthWrites);
        if (ifMatch) {
            std::string current;
            // Only the tag is wanted here. A month that was never stored is built for it, so a
            // client can make its first write conditional on what it read.
            monthBytes(base, *company, key, p.dal, p.al, current);
            if (!ifMatchHolds(*ifMatch, current)) {
                message(res, 412,
                        QStringLiteral("Le presenze di %1 sono state modificate da un altro "
                                       "utente dopo la lettura: nulla è stato registrato")
                            .arg(monthName(key.month)));
                return;
            }
        }
        if (!FStore.storeMonth(key, *json, storeError)) {
            // After a failed write the kept text may no longer agree with the store, so it is
            // dropped and the next read goes back to the store.
            FMonths.invalidate(key);
            message(res, 500, QStringLiteral("Presenze non registrate: %1").arg(storeError));
            return;
        }
        // `json` is moved away here, so the tag had to be computed earlier. The client receives
        // this new tag and can use it for its next write without reading the month again.
        FMonths.replace(key, p.dal, p.al, std::move(json), etag);
        if (FETags)
            res.set_header("ETag", etag);
        message(res, 200, QStringLiteral("Presenze registrate"));
        return;
    }

    // The resources are told apart by the number of segments as well as by the words, so a longer
    // address with a known beginning falls through to the 404 at the end.
    if (n == 1 && is(0, "user")) {
        reply(res, 200,
              {{"user", s(ctx.user->user)}, {"nome", s(ctx.user->nome)}, {"gruppo", s(g.name)}});
    } else if (n == 1 && is(0, "aziende")) {
        TJson list = TJson::array();
        for (const TSrvCompany& c : g.aziende)
            list.push_back(companyRow(c, ctx.serviceBase));
        reply(res, 200, list);
    } else if (company && n == 2) {
        reply(res, 200, companyRow(*company, ctx.serviceBase));
    } else if (company && n == 3 && is(2, "unita_produttive")) {
        TJson list = TJson::array();
        for (const TSrvUnit& u : company->unita)
            list.push_back({{"CODICE_AZIENDA", company->codice},
                            {"CODICE_UNITA_PRODUTTIVA", u.codice},
                            {"DESCRIZIONE", s(u.descrizione)}});
        reply(res, 200, list);
    } else if (company && n == 3 && is(2, "co_datori")) {
        reply(res, 200, company->coDatori);
    } else if (company && n == 3 && (is(2, "presenze") || is(2, "presenze.pdf"))) {
        TPeriod p;
        if (!readPeriod(req, *company, p, res))
            return;
        const TMonthKey key{g.name, company->codice, p.unita, QDate(p.dal.year(), p.dal.month(), 1),
                            company->stateTag};
        if (is(2, "presenze")) {
            std::string etag;
            TMonthCache::TBytes bytes = monthBytes(base, *company, key, p.dal, p.al, etag);
            if (FETags)
                res.set_header("ETag", etag);
            TMonthCache::TBytes gzip;
            // gzipDi may return null, and sendBytes then sends the plain text. The encoding is set
            // before the post-routing handler runs, which leaves this response alone.
            if (bytes->size() > 1024 && accettaGzip(req.get_header_value("Accept-Encoding")))
                gzip = gzipDi(bytes);
            sendBytes(res, std::move(bytes), std::move(gzip), FRete);
            return;
        }
        // The print uses the stored document when there is one and otherwise the month as built
        // from base data, the same choice monthBytes makes for the JSON.
        std::optional<TJson> doc = FStore.storedMonth(key);
        if (!doc)
            doc = buildMonth(base, *company, p.unita, p.dal, p.al);
        QString title =
            QStringLiteral("Presenze %1 - %2").arg(company->ragioneSociale, monthName(key.month));
        // With unit 0 the title normally ends at the month; a unit found adds its description.
        if (const TSrvUnit* u = company->unit(p.unita))
            title += " - " + u->descrizione;
        const QString fileName = QStringLiteral("Presenze_%1%2_%3.pdf")
                                     .arg(company->codice)
                                     .arg(p.unita > 0 ? "_" + QString::number(p.unita) : QString())
                                     .arg(key.month.toString("yyyy-MM"));
        QString error;
        // The file is stored before a closure is attempted, because the reply needs its address. A
        // closure that then fails leaves the print-out in the store.
        const std::optional<QString> rel =
            FStore.storeFile(fileName, textPdf(title, monthPrintLines(*doc, base)), error);
        if (!rel) {
            message(res, 500, QStringLiteral("Stampa non disponibile: %1").arg(error));
            return;
        }
        const QString url = origin(req, FTls) + "/files/" + *rel;
        // Only the exact text "true" closes the month; any other value just returns the
        // print-out's address.
        if (param(req, "email") == QLatin1String("true")) {
            // Companies listed here have their closure refused, before closeMonth is called, so
            // their month stays open.
            if (FChiusureRifiutate.count(company->codice)) {
                message(res, 500,
                        QStringLiteral("Chiusura lavori rifiutata dal servizio per l'azienda %1")
                            .arg(company->codice));
                return;
            }
            const bool closed = FStore.closeMonth(key, ctx.user->user, error);
            // The kept text is dropped whether or not the closure succeeded, so the next read
            // takes the month from the store again.
            FMonths.invalidate(key);
            if (!closed) {
                message(res, 500, QStringLiteral("Chiusura lavori non registrata: %1").arg(error));
                return;
            }
            reply(res, 200,
                  {{"msg", s(QStringLiteral("Chiusura lavori di %1 registrata: stampa inviata "
                                            "per e-mail")
                                 .arg(monthName(key.month)))},
                   {"URL", s(url)}});
            return;
        }
        reply(res, 200, {{"URL", s(url)}});
    } else if (n == 1 && is(0, "tipologie_causali_presenza")) {
        reply(res, 200, base.tipologie);
    } else if (n == 1 && is(0, "ore_predefinite_presenze")) {
        reply(res, 200, base.orePredefinite);
    } else if (n == 1 && is(0, "contratti")) {
        TJson list = TJson::array();
        for (const auto& [code, c] : base.contratti)
            list.push_back({{"CODICE_CONTRATTO", code}, {"DESCRIZIONE", s(c.descrizione)}});
        reply(res, 200, list);
    } else if (is(0, "contratti") && (n == 3 || n == 4) && is(2, "causali")) {
        int code = 0;
        // A segment that is not a number skips the lookup and gives the same 404 as an unknown
        // contract.
        const TSrvContract* ccnl = parseInt(seg[1], code) ? base.contract(code) : nullptr;
        if (!ccnl) {
            message(res, 404, QStringLiteral("Contratto %1 non trovato").arg(seg[1]));
            return;
        }
        if (n == 4) {
            int cod = 0;
            const TSrvCausale* k = parseInt(seg[3], cod) ? ccnl->causale(cod) : nullptr;
            if (!k) {
                message(res, 404,
                        QStringLiteral("Causale %1 non trovata nel contratto %2")
                            .arg(seg[3])
                            .arg(ccnl->codice));
                return;
            }
            reply(res, 200, causaleRow(base, *ccnl, *k));
            return;
        }
        const QString tipoText = param(req, "tipo_causale");
        // Whether to filter depends on the text being empty, not on the number: without the
        // parameter all causali are listed, while "tipo_causale=0" lists only those of type 0.
        int tipo = 0;
        if (!tipoText.isEmpty() && !parseInt(tipoText, tipo)) {
            message(res, 400, QStringLiteral("Tipo causale non valido: %1").arg(tipoText));
            return;
        }
        TJson list = TJson::array();
        for (const TSrvCausale& k : ccnl->causali)
            if (tipoText.isEmpty() || k.tipo == tipo)
                list.push_back(causaleRow(base, *ccnl, k));
        reply(res, 200, list);
    } else if (n == 3 && is(0, "apps") && is(1, "morlu")) {
        const QVersionNumber current = QVersionNumber::fromString(seg[2]);
        // Versions compare number by number, so 1.10 is newer than 1.9, which a text comparison
        // would reverse. A client at the offered version or beyond gets an empty object, meaning
        // there is nothing to install.
        if (FOffer.versione.isEmpty() ||
            QVersionNumber::compare(current, QVersionNumber::fromString(FOffer.versione)) >= 0) {
            reply(res, 200, TJson::object());
            return;
        }
        // User name and password are encrypted with the offer's passphrase, which the client needs
        // in order to read them; version and URL are sent as plain text.
        TAES aes(FOffer.passphrase);
        reply(res, 200,
              {{"versione", s(FOffer.versione)},
               {"url", s(FOffer.url)},
               {"username", s(aes.EncryptString(FOffer.username))},
               {"password", s(aes.EncryptString(FOffer.password))}});
    } else {
        message(res, 404, QStringLiteral("Risorsa sconosciuta: %1").arg(seg.join('/')));
    }
}

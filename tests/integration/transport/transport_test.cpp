// The HTTP transport against local servers: redirects and their bounds, headers and
// credentials on each hop, failures in Italian, and the traffic trace.

#include "faultproxy.h"
#include "testhttpserver.h"
#include "JSON/jsonhttp.h"
#include "JSON/trace.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

void json(httplib::Response& res, const std::string& body, int status = 200) {
    res.status = status;
    res.set_content(body, "application/json");
}

std::string header(const TTestHttpServer::Received& r, const char* name) {
    return httplib::detail::get_header_value(r.headers, name, 0, "");
}

// The permission bits of a file.
std::filesystem::perms mode(const QString& path) {
    return std::filesystem::status(path.toStdString()).permissions() & std::filesystem::perms::all;
}
constexpr auto kPrivate = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// A port on 127.0.0.1 where nothing listens.
int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

class Transport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(traceDir.isValid());
        TTrace::setFilePath(traceDir.filePath("presenze.slog"));
    }
    void TearDown() override { TTrace::setFilePath(QString()); }

    QString url(const char* path) const { return srv.base() + QLatin1String(path); }

    QTemporaryDir traceDir;
    TTestHttpServer srv;
};

TEST_F(Transport, RedirectChainEndsAtTheAnsweringUrl) {
    auto& s = srv.server();
    s.Get("/a", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        // Lower-case name; the value carries a scheme, host and port.
        res.set_header("location", url("/b").toStdString());
    });
    s.Get("/b", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 301;
        res.set_header("Content-Location", url("/wrong").toStdString());
        res.set_header("Location", url("/c").toStdString());
    });
    s.Get("/c", [](const httplib::Request&, httplib::Response& res) { json(res, R"({"ok":1})"); });
    srv.start();

    auto http = HttpCreate("demo", "demo");
    QString u = url("/a");
    TJsonReply reply;
    EXPECT_EQ(HttpGetJSON(*http, u, reply), 200);
    EXPECT_EQ(u, url("/c"));
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["ok"], 1);
    EXPECT_EQ(srv.received().size(), 3u);
}

TEST_F(Transport, ContentLocationAloneIsNoRedirect) {
    srv.server().Get("/x", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 303;
        res.set_header("Content-Location", url("/elsewhere").toStdString());
        res.set_content(R"({"where":"nowhere"})", "application/json");
    });
    srv.start();
    auto http = HttpCreate("", "");
    QString u = url("/x");
    TJsonReply reply;
    EXPECT_EQ(HttpGetJSON(*http, u, reply), 303);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->contains("error"));
    EXPECT_EQ(srv.received().size(), 1u);
}

TEST_F(Transport, RedirectLoopStopsAtTheBound) {
    srv.server().Get("/loop", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        res.set_header("Location", url("/loop").toStdString());
    });
    srv.start();
    auto http = HttpCreate("", "");
    QString u = url("/loop");
    TJsonReply reply;
    EXPECT_EQ(HttpGetJSON(*http, u, reply), 307);
    EXPECT_FALSE(reply); // the last 3xx, no error object
    EXPECT_EQ(srv.received().size(), 11u);
}

TEST_F(Transport, RedirectedPutResendsTheBody) {
    srv.server().Put("/put1", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        res.set_header("Location", url("/put2").toStdString());
    });
    srv.server().Put("/put2", [](const httplib::Request& req, httplib::Response& res) {
        json(res,
             TJson{{"got", TJson::parse(req.body)}, {"type", req.get_header_value("Content-Type")}}
                 .dump());
    });
    srv.start();
    auto http = HttpCreate("", "");
    const TJson body = {{"codice_azienda", 12}, {"h", 7.5}, {"nome", "Società"}};
    TJsonReply reply;
    EXPECT_EQ(HttpPutJSON(*http, url("/put1"), body, reply), 200);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["got"], body);
    EXPECT_EQ((*reply)["type"], "application/json");
    const auto rec = srv.received();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[1].method, "PUT");
}

TEST_F(Transport, RefusedConnectionGives500WithSocketError) {
    auto http = HttpCreate("", "");
    QString u = QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort());
    TJsonReply reply;
    EXPECT_EQ(HttpGetJSON(*http, u, reply), 500);
    ASSERT_TRUE(reply && reply->contains("error"));
    const QString text = QString::fromStdString((*reply)["error"].get<std::string>());
    EXPECT_TRUE(QRegularExpression(R"(.+ \(socket error: #\d+\)$)").match(text).hasMatch())
        << text.toStdString();
}

TEST_F(Transport, ErrorRepliesAndBodies) {
    auto& s = srv.server();
    s.Get("/html404", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("<html><body>nope</body></html>", "text/html");
    });
    s.Get("/json401", [](const httplib::Request&, httplib::Response& res) {
        json(res, R"({"error":"auth","msg":"Utente non valido"})", 401);
    });
    s.Get("/empty500", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    s.Get("/empty200", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    s.Get("/list200", [](const httplib::Request&, httplib::Response& res) { json(res, "[]"); });
    s.Get("/bom", [](const httplib::Request&, httplib::Response& res) {
        json(res, "\xEF\xBB\xBF{\"a\":1}");
    });
    srv.start();

    struct Case {
        const char* path;
        int code;
        const char* reply; // dump of the reply, or nullptr for none
    };
    const Case cases[] = {
        {"/html404", 404, R"({"error":"Risposta del server: 404 Not Found"})"},
        {"/json401", 401, R"({"error":"auth","msg":"Utente non valido"})"},
        {"/empty500", 500, R"({"error":"Risposta del server: 500 Internal Server Error"})"},
        {"/empty200", 200, nullptr},
        {"/list200", 200, "[]"},
        {"/bom", 200, R"({"a":1})"},
    };
    auto http = HttpCreate("", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QString u = url(c.path);
        TJsonReply reply;
        EXPECT_EQ(HttpGetJSON(*http, u, reply), c.code);
        if (c.reply) {
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->dump(), c.reply);
        } else {
            EXPECT_FALSE(reply);
        }
        // Nothing of the exchange stays in the client.
        EXPECT_TRUE(http->Document.isEmpty());
        EXPECT_TRUE(http->Headers.isEmpty());
    }
}

TEST_F(Transport, RequestAsTheServerReceivesIt) {
    srv.server().Get(R"(/.*)",
                     [](const httplib::Request&, httplib::Response& res) { json(res, "{}"); });
    srv.server().Put(R"(/.*)",
                     [](const httplib::Request&, httplib::Response& res) { json(res, "{}"); });
    srv.start();
    auto http = HttpCreate("demo", "pa:ss");
    QString u = url("/cgi-bin/mlapi/v1/aziende/12/pre senze?dal=2024-01-01&al=2024-01-31");
    TJsonReply reply;
    ASSERT_EQ(HttpGetJSON(*http, u, reply), 200);
    ASSERT_EQ(HttpPutJSON(*http, url("/doc"), TJson::object(), reply), 200);

    const auto rec = srv.received();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].method, "GET");
    EXPECT_EQ(rec[0].target,
              "/cgi-bin/mlapi/v1/aziende/12/pre%20senze?dal=2024-01-01&al=2024-01-31");
    EXPECT_EQ(rec[0].headers.count("Content-Type"), 0u);
    EXPECT_EQ(rec[0].headers.count("Content-Length"), 0u);
    const std::string basic = "Basic " + QByteArray("demo:pa:ss").toBase64().toStdString();
    EXPECT_EQ(header(rec[0], "Authorization"), basic);
    EXPECT_EQ(header(rec[0], "Host"), "127.0.0.1:" + std::to_string(srv.port()));

    EXPECT_EQ(rec[1].method, "PUT");
    EXPECT_EQ(header(rec[1], "Content-Type"), "application/json");
    EXPECT_EQ(header(rec[1], "Content-Length"), "2");
}

TEST_F(Transport, CredentialsInTheUrlWin) {
    srv.server().Get("/x",
                     [](const httplib::Request&, httplib::Response& res) { json(res, "{}"); });
    srv.start();
    auto http = HttpCreate("demo", "demo");
    QString u = QStringLiteral("http://other:secret@127.0.0.1:%1/x").arg(srv.port());
    TJsonReply reply;
    ASSERT_EQ(HttpGetJSON(*http, u, reply), 200);
    const auto rec = srv.received();
    EXPECT_EQ(header(rec[0], "Authorization"),
              "Basic " + QByteArray("other:secret").toBase64().toStdString());
}

TEST_F(Transport, CallerHeadersAreSentOnceNotOnTheRedirect) {
    srv.server().Get("/a", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", url("/b").toStdString());
    });
    srv.server().Get("/b",
                     [](const httplib::Request&, httplib::Response& res) { json(res, "{}"); });
    srv.start();
    auto http = HttpCreate("demo", "demo");
    http->Headers.append("X-QV-PartitaIVA: 01234567890");
    QString u = url("/a");
    TJsonReply reply;
    ASSERT_EQ(HttpGetJSON(*http, u, reply), 200);
    const auto rec = srv.received();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].headers.count("X-QV-PartitaIVA"), 1u);
    EXPECT_EQ(rec[1].headers.count("X-QV-PartitaIVA"), 0u);
    EXPECT_EQ(rec[1].headers.count("Authorization"), 1u);
}

TEST_F(Transport, CallHeadersGoWithEveryHopAndTheLastReplysHeadersStay) {
    auto& s = srv.server();
    s.Get("/a", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("ETag", "\"a\"");
        res.set_header("Location", url("/b").toStdString());
    });
    s.Get("/b", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        res.set_header("Location", url("/c").toStdString());
    });
    s.Get("/c", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("ETag", "\"c\"");
        json(res, "{}");
    });
    s.Put("/put1", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        res.set_header("Location", url("/put2").toStdString());
    });
    s.Put("/put2", [](const httplib::Request&, httplib::Response& res) {
        json(res, R"({"msg":"cambiato"})", 412);
    });
    srv.start();
    auto http = HttpCreate("demo", "demo");
    http->Headers.append("X-QV-PartitaIVA: 01234567890"); // the first request's only
    const QList<QByteArray> sent = {"If-Match: \"v1\"", "X-Prova: due"};
    QString u = url("/a");
    TJsonReply reply;
    ASSERT_EQ(HttpGetJSON(*http, u, reply, false, sent), 200);
    EXPECT_TRUE(http->RispostaIntestazioni.contains("ETag: \"c\""));
    EXPECT_FALSE(http->RispostaIntestazioni.contains("ETag: \"a\""));
    EXPECT_TRUE(http->Headers.isEmpty());
    ASSERT_EQ(HttpPutJSON(*http, url("/put1"), TJson::object(), reply, {"If-Match: \"v2\""}), 412);
    EXPECT_FALSE(http->RispostaIntestazioni.contains("ETag: \"c\""));
    EXPECT_TRUE(http->RispostaIntestazioni.contains("Content-Type: application/json"));

    const auto rec = srv.received();
    ASSERT_EQ(rec.size(), 5u);
    for (std::size_t i = 0; i < rec.size(); ++i) {
        SCOPED_TRACE(rec[i].method + " " + rec[i].target);
        const bool put = rec[i].method == "PUT";
        EXPECT_EQ(rec[i].headers.count("If-Match"), 1u);
        EXPECT_EQ(header(rec[i], "If-Match"), put ? "\"v2\"" : "\"v1\"");
        EXPECT_EQ(rec[i].headers.count("X-Prova"), put ? 0u : 1u);
        EXPECT_EQ(rec[i].headers.count("X-QV-PartitaIVA"), i == 0 ? 1u : 0u);
        EXPECT_EQ(rec[i].headers.count("Authorization"), 1u);
    }

    // A request that gets no reply leaves no headers of an earlier one.
    QString refused = QStringLiteral("http://127.0.0.1:%1/c").arg(closedPort());
    EXPECT_EQ(HttpGetJSON(*http, refused, reply, false, sent), 500);
    EXPECT_TRUE(http->RispostaIntestazioni.isEmpty());
}

TEST_F(Transport, TraceRecordsTrafficWithoutTheSecret) {
    srv.server().Put("/doc", [](const httplib::Request&, httplib::Response& res) {
        json(res, R"({"stored":true})");
    });
    srv.start();
    auto http = HttpCreate("demo", "S3greto!");
    TJsonReply reply;
    ASSERT_EQ(HttpPutJSON(*http, url("/doc"), TJson{{"nome", "Rossi"}}, reply), 200);

    QFile file(TTrace::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray trace = file.readAll();
    EXPECT_FALSE(trace.contains("S3greto!"));
    EXPECT_FALSE(trace.contains(QByteArray("demo:S3greto!").toBase64()));
    EXPECT_TRUE(trace.contains("Authorization: *****"));
    EXPECT_TRUE(trace.contains(R"({"nome":"Rossi"})"));
    EXPECT_TRUE(trace.contains(R"({"stored":true})"));
    // Every entry: time stamp, socket identity, then an event or a direction.
    const QRegularExpression entry(R"(^\d{8}-\d{6}\.\d{3} [0-9A-F]{8} (-> |<- |Info: ))");
    int sent = 0;
    int received = 0;
    for (const QByteArray& chunk : trace.split('\n')) {
        const QString line = QString::fromUtf8(chunk);
        if (!entry.match(line).hasMatch())
            continue;
        sent += line.contains(QLatin1String(" -> ")) ? 1 : 0;
        received += line.contains(QLatin1String(" <- ")) ? 1 : 0;
    }
    EXPECT_GE(sent, 2);
    EXPECT_GE(received, 2);
    EXPECT_TRUE(trace.endsWith("\r\n"));
}

TEST_F(Transport, UnwritableTraceNeverBreaksTheRequest) {
    srv.server().Get("/x",
                     [](const httplib::Request&, httplib::Response& res) { json(res, "{}"); });
    srv.start();
    TTrace::setFilePath(traceDir.filePath("missing/folder/presenze.slog"));
    auto http = HttpCreate("", "");
    QString u = url("/x");
    TJsonReply reply;
    EXPECT_EQ(HttpGetJSON(*http, u, reply), 200);
    EXPECT_TRUE(reply);
}

TEST_F(Transport, BrokenTransfersAreFailuresInItalian) {
    // A body long enough to be cut in half.
    const std::string document = TJson{{"dipendenti", std::string(4000, 'x')}}.dump();
    srv.server().Get("/doc",
                     [&](const httplib::Request&, httplib::Response& res) { json(res, document); });
    srv.start();
    TFaultProxy proxy(srv.port());
    struct Case {
        std::optional<TFaultProxy::Fault> fault; // none: nothing listens
        const char* text;
    };
    using F = TFaultProxy::Fault;
    const Case cases[] = {
        {std::nullopt, "Connessione rifiutata: nessun servizio in ascolto all'indirizzo e alla "
                       "porta indicati"},
        {F::Stall, "Tempo scaduto: il server non ha risposto entro 1 secondo"},
        {F::StallMidBody, "Tempo scaduto: il server non ha risposto entro 1 secondo"},
        {F::CutBody, "Trasferimento interrotto: la risposta del server è arrivata incompleta"},
        {F::Reset, "Connessione interrotta durante la ricezione della risposta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault ? TFaultProxy::name(*c.fault) : "refused");
        proxy.clear();
        if (c.fault)
            proxy.inject(*c.fault, "/doc");
        auto http = HttpCreate("", "");
        http->setTimeoutSeconds(1);
        QString u = c.fault ? QStringLiteral("http://127.0.0.1:%1/doc").arg(proxy.port())
                            : QStringLiteral("http://127.0.0.1:%1/doc").arg(closedPort());
        TJsonReply reply;
        EXPECT_EQ(HttpGetJSON(*http, u, reply), 500);
        ASSERT_TRUE(reply && reply->contains("error"));
        const QString text = QString::fromStdString((*reply)["error"].get<std::string>());
        EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(c.text) +
                                       R"( \(socket error: #\d+\)$)")
                        .match(text)
                        .hasMatch())
            << text.toStdString();
        EXPECT_TRUE(http->Document.isEmpty()); // nothing of the cut body is kept
    }

    // A whole exchange whose body is not JSON: the status stands, the body is flagged.
    proxy.clear();
    proxy.inject(F::CutJson, "/doc");
    auto http = HttpCreate("", "");
    QString u = QStringLiteral("http://127.0.0.1:%1/doc").arg(proxy.port());
    TJsonReply reply;
    EXPECT_EQ(HttpGetJSON(*http, u, reply), 200);
    EXPECT_FALSE(reply);
    EXPECT_TRUE(http->InvalidBody);
    u = url("/doc");
    EXPECT_EQ(HttpGetJSON(*http, u, reply), 200);
    EXPECT_TRUE(reply);
    EXPECT_FALSE(http->InvalidBody);
}

TEST_F(Transport, OnlyWebSchemesAreRequestedOrFollowed) {
    const char* targets[] = {"file:///etc/passwd", "ftp://127.0.0.1:1/x", "gopher://127.0.0.1:1/",
                             "smb://127.0.0.1/share", "FILE:///etc/hostname"};
    std::string target;
    srv.server().Get("/a", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", target);
    });
    srv.start();
    auto http = HttpCreate("demo", "demo");
    for (const char* t : targets) {
        SCOPED_TRACE(t);
        target = t;
        const QString start = url("/a");
        QString u = start;
        TJsonReply reply;
        EXPECT_EQ(HttpGetJSON(*http, u, reply), 500);
        ASSERT_TRUE(reply && reply->contains("error"));
        const QString text = QString::fromStdString((*reply)["error"].get<std::string>());
        EXPECT_EQ(text, QStringLiteral("Il server rimanda a %1: sono ammessi solo indirizzi http "
                                       "e https. Richiesta interrotta.")
                            .arg(QLatin1String(t)));
        EXPECT_EQ(u, start); // the URL that answered last
    }
    EXPECT_EQ(srv.received().size(), std::size(targets));

    // Asked directly, other schemes are refused by the client itself.
    QString file = QStringLiteral("file:///etc/hostname");
    TJsonReply reply;
    EXPECT_EQ(HttpGetJSON(*http, file, reply), 500);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(QString::fromStdString((*reply)["error"].get<std::string>())
                    .startsWith("Indirizzo non ammesso: sono consentiti solo http e https"));
}

TEST_F(Transport, TraceIsPrivateBoundedAndCanBeSwitchedOff) {
    srv.server().Get("/x",
                     [](const httplib::Request&, httplib::Response& res) { json(res, "{}"); });
    srv.start();
    const QString path = TTrace::filePath();
    const QString older = path + ".1";
    {
        // A full trace left by an earlier run, readable by everybody.
        QFile full(path);
        ASSERT_TRUE(full.open(QIODevice::WriteOnly));
        ASSERT_TRUE(full.resize(TTrace::MaxBytes));
        full.close();
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::ReadOther));
    }
    auto http = HttpCreate("", "");
    QString u = url("/x");
    TJsonReply reply;
    ASSERT_EQ(HttpGetJSON(*http, u, reply), 200);
    EXPECT_EQ(QFileInfo(older).size(), TTrace::MaxBytes);
    const qint64 size = QFileInfo(path).size();
    EXPECT_GT(size, 0);
    EXPECT_LT(size, TTrace::MaxBytes);
    EXPECT_EQ(mode(path), kPrivate);
    EXPECT_EQ(mode(older), kPrivate);

    // Switched off by the installation: clients made afterwards write nothing.
    qputenv("PRESENZE_TRACE", "off");
    auto silent = HttpCreate("", "");
    qunsetenv("PRESENZE_TRACE");
    u = url("/x");
    ASSERT_EQ(HttpGetJSON(*silent, u, reply), 200);
    EXPECT_EQ(QFileInfo(path).size(), size);
}

} // namespace

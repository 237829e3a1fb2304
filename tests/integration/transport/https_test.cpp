// The transport over TLS against a local HTTPS server: trusted, untrusted and misnamed
// certificates, redirects that would lose the encryption, the installation's CA file.

#include "testhttpserver.h"
#include "testui.h"
#include "JSON/cliServiceU.h"
#include "JSON/jsonhttp.h"
#include "JSON/trace.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A CA made for the test and two server certificates it signs: one for 127.0.0.1, one
// for another host name.
class Https : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<QTemporaryDir>();
        const QString ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        run("req -x509 " + ec + " -keyout ca.key -out ca.pem -days 2 -subj /CN=PresenzeTestCA");
        makeServer("good", "IP:127.0.0.1,DNS:localhost");
        makeServer("other", "DNS:other.example");
    }
    static void TearDownTestSuite() { dir.reset(); }

    static void run(const QString& args) {
        QProcess p;
        p.setWorkingDirectory(dir->path());
        p.start("openssl", QProcess::splitCommand(args));
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    static void makeServer(const QString& name, const QString& san) {
        run("req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + name +
            ".key -out " + name + ".csr -subj /CN=" + name);
        QFile ext(dir->filePath(name + ".ext"));
        ASSERT_TRUE(ext.open(QIODevice::WriteOnly));
        ext.write(("subjectAltName=" + san + "\nbasicConstraints=CA:FALSE\n").toLatin1());
        ext.close();
        run("x509 -req -in " + name + ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -out " + name +
            ".pem -days 2 -extfile " + name + ".ext");
    }
    static std::string path(const QString& file) { return dir->filePath(file).toStdString(); }

    void SetUp() override { TTrace::setFilePath(dir->filePath("trace.slog")); }
    void TearDown() override {
        TTrace::setFilePath(QString());
        qunsetenv("PRESENZE_CAFILE");
    }

    static int get(THTTPSend& http, int port, TJsonReply& reply) {
        QString url = QStringLiteral("https://127.0.0.1:%1/x").arg(port);
        return HttpGetJSON(http, url, reply);
    }

    static inline std::unique_ptr<QTemporaryDir> dir;
};

using SslServer = TTestHttpServerT<httplib::SSLServer>;

void serveOk(SslServer& srv) {
    srv.server().Get("/x", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"ok":true})", "application/json");
    });
    srv.start();
}

TEST_F(Https, TrustedServerAnswers) {
    SslServer srv(path("good.pem").c_str(), path("good.key").c_str());
    serveOk(srv);
    qputenv("PRESENZE_CAFILE", dir->filePath("ca.pem").toLocal8Bit());
    auto http = HttpCreate("demo", "demo");
    TJsonReply reply;
    EXPECT_EQ(get(*http, srv.port(), reply), 200);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["ok"], true);
}

TEST_F(Https, UntrustedOrMisnamedServerIsRefused) {
    struct Case {
        const char* cert;
        bool trustCa;
    };
    for (const Case c : {Case{"good", false}, Case{"other", true}}) {
        SCOPED_TRACE(c.cert);
        SslServer srv(path(QString(c.cert) + ".pem").c_str(),
                      path(QString(c.cert) + ".key").c_str());
        serveOk(srv);
        auto http = HttpCreate("demo", "demo");
        if (c.trustCa)
            http->setExtraCaFile(dir->filePath("ca.pem"));
        TJsonReply reply;
        EXPECT_EQ(get(*http, srv.port(), reply), 500);
        ASSERT_TRUE(reply && reply->contains("error"));
        const std::string text = (*reply)["error"];
        EXPECT_NE(text.find("Certificato del server non attendibile"), std::string::npos) << text;
        EXPECT_NE(text.find("(socket error: #"), std::string::npos) << text;
    }
}

TEST_F(Https, RedirectToPlainHttpIsRefused) {
    TTestHttpServer plain;
    plain.server().Get("/x", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"ok":true})", "application/json");
    });
    plain.start();
    SslServer srv(path("good.pem").c_str(), path("good.key").c_str());
    srv.server().Get("/x", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 301;
        res.set_header("Location", plain.base().toStdString() + "/x");
    });
    srv.start();
    auto http = HttpCreate("demo", "S3greto!");
    http->setExtraCaFile(dir->filePath("ca.pem"));
    const QString start = QStringLiteral("https://127.0.0.1:%1/x").arg(srv.port());
    QString url = start;
    TJsonReply reply;
    EXPECT_EQ(HttpGetJSON(*http, url, reply), 500);
    ASSERT_TRUE(reply && reply->contains("error"));
    EXPECT_EQ(QString::fromStdString((*reply)["error"].get<std::string>()),
              QStringLiteral("Il server rimanda da una connessione protetta (https) a una non "
                             "protetta (%1/x): credenziali e dati viaggerebbero in chiaro. "
                             "Richiesta interrotta.")
                  .arg(plain.base()));
    EXPECT_EQ(url, start);
    EXPECT_TRUE(plain.received().empty()); // nothing travelled in clear
}

TEST_F(Https, RedirectToAnotherHostIsFollowedWithTheCredentials) {
    SslServer other(path("good.pem").c_str(), path("good.key").c_str());
    other.server().Get("/y", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"ok":true})", "application/json");
    });
    other.start();
    SslServer srv(path("good.pem").c_str(), path("good.key").c_str());
    srv.server().Get("/x", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "https://localhost:" + std::to_string(other.port()) + "/y");
    });
    srv.start();
    auto http = HttpCreate("demo", "demo");
    http->setExtraCaFile(dir->filePath("ca.pem"));
    TJsonReply reply;
    EXPECT_EQ(get(*http, srv.port(), reply), 200);
    const auto rec = other.received();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(httplib::detail::get_header_value(rec[0].headers, "Authorization", 0, ""),
              "Basic " + QByteArray("demo:demo").toBase64().toStdString());
}

TEST_F(Https, PrintOutTrustsTheInstallationCa) {
    SslServer srv(path("good.pem").c_str(), path("good.key").c_str());
    srv.server().Get("/stampa.pdf", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("%PDF-1.4\n%prova\n%%EOF\n", "application/pdf");
    });
    srv.start();
    TTestUserInterface ui;
    TJSONServerConnection conn;
    TcliService cli(conn);
    const QString url = QStringLiteral("https://127.0.0.1:%1/stampa.pdf").arg(srv.port());
    const QString file = dir->filePath("stampa.pdf");
    EXPECT_FALSE(cli._getPDF(url, file)); // the test CA is not trusted yet
    EXPECT_FALSE(QFile::exists(file));
    qputenv("PRESENZE_CAFILE", dir->filePath("ca.pem").toLocal8Bit());
    ui.shown.clear();
    EXPECT_TRUE(cli._getPDF(url, file)) << ui.texts().join('|').toStdString();
    EXPECT_TRUE(QFile::exists(file));
}

} // namespace

// The client service against a local HTTP server: what it reads and sends, its ETags and
// conditional saves, redirects, the user's messages, and print-outs kept and opened.

#include "comeutente.h"
#include "testhttpserver.h"
#include "testui.h"
#include "JSON/cliServiceU.h"
#include "JSON/localpaths.h"
#include "JSON/trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

// Runs TcliService against HTTP servers started on the loopback, and compares what its calls
// return, what reaches the server and what the user would see. Handlers are registered first,
// startServer() then puts the port into the connection, and the service is built on that
// connection. Service and test share the connection: a port changed later takes effect on the next
// request, and a redirect the service follows shows up in it. Message boxes and opened documents
// are collected by the test user interface until a test clears them. The print-out tests add
// scratch folders and a server that first answers with a document's URL and then serves the file.
constexpr const char* kApi = "/cgi-bin/mlapi/v1";

void json(httplib::Response& res, const std::string& body, int status = 200) {
    res.status = status;
    res.set_content(body, "application/json");
}

std::string api(const std::string& path) {
    return kApi + path;
}

// Gives an empty string for a missing header, so a test that must tell missing from empty counts
// the header instead.
std::string header(const TTestHttpServer::Received& r, const char* name) {
    return httplib::detail::get_header_value(r.headers, name, 0, "");
}

class ClientService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // The trace is written into the scratch folder, so it goes away with the test.
        TTrace::setFilePath(tmp.filePath("presenze.slog"));
        conn.Host = "http://127.0.0.1";
        conn.User = "demo";
        conn.Password = "demo";
    }
    // Members are destroyed after TearDown, so the trace leaves the scratch folder's path before
    // the folder is removed.
    void TearDown() override { TTrace::setFilePath(QString()); }

    // The port is known only once the server listens, so this comes before building a service that
    // is to reach it.
    void startServer() {
        srv.start();
        conn.Port = srv.port();
    }

    // Declared first and therefore destroyed last, after the server and the user interface.
    QTemporaryDir tmp;
    TTestUserInterface ui;
    TTestHttpServer srv;
    TJSONServerConnection conn;
};

TEST_F(ClientService, FailureMessages) {
    auto& s = srv.server();
    s.Get(api("/nf"), [](const httplib::Request&, httplib::Response& res) {
        json(res, R"({"msg":"Azienda 99 inesistente"})", 404);
    });
    s.Get(api("/both"), [](const httplib::Request&, httplib::Response& res) {
        json(res, R"({"error":"primo","msg":"secondo"})", 500);
    });
    s.Get(api("/both2"), [](const httplib::Request&, httplib::Response& res) {
        json(res, R"({"msg":"primo","x":1,"error":"secondo"})", 401);
    });
    s.Get(api("/teapot"),
          [](const httplib::Request&, httplib::Response& res) { res.status = 418; });
    s.Get(api("/moved"), [](const httplib::Request&, httplib::Response& res) {
        json(res, R"({"msg":"spostato"})", 302);
    });
    s.Get(api("/movedbare"),
          [](const httplib::Request&, httplib::Response& res) { res.status = 304; });
    startServer();

    // The text is a heading chosen by status, two carriage returns and the reply's message. When a
    // reply has both error and msg, the later one in the body is told: "secondo" in both cases,
    // though the keys are swapped. With neither, the status line stands in, as for 418. A 3xx
    // without a Location gets no heading, so the bare 304 shows a box with empty text.
    const std::pair<const char*, QString> cases[] = {
        {"nf", "Dati non trovati\r\rAzienda 99 inesistente"},
        {"both", "Errore\r\rsecondo"},
        {"both2", "Connessione non riuscita\r\rsecondo"},
        {"teapot", "Connessione non riuscita\r\rRisposta del server: 418 I'm a teapot"},
        {"moved", "spostato"},
        {"movedbare", ""},
    };
    TcliService cli(conn);
    for (const auto& [req, text] : cases) {
        SCOPED_TRACE(req);
        ui.shown.clear();
        EXPECT_FALSE(cli.Get(req));
        ASSERT_EQ(ui.shown.size(), 1);
        EXPECT_EQ(ui.shown[0].text, text);
        EXPECT_EQ(ui.shown[0].buttons, TUserInterface::Ok);
        EXPECT_EQ(ui.shown[0].waitDepth, 0); // the normal cursor is back before the box
        EXPECT_EQ(ui.waitDepth, 0);
    }
    // The wait cursor did go up during the requests; without this, the zeros above would also hold
    // for a service that never shows it.
    EXPECT_GE(ui.maxWaitDepth, 1);
}

TEST_F(ClientService, RefusedConnectionShowsTheSocketError) {
    conn.Port = 1; // nothing listens on a privileged port of the loopback
    TcliService cli(conn);
    EXPECT_FALSE(cli.Get("user"));
    ASSERT_EQ(ui.shown.size(), 1);
    // The socket error's number and wording differ between systems, so only the fixed parts are
    // compared.
    EXPECT_TRUE(ui.shown[0].text.startsWith("Errore\r\r"));
    EXPECT_TRUE(ui.shown[0].text.contains("(socket error: #"));
    EXPECT_EQ(ui.waitDepth, 0);
    // The error object stays as the service's data.
    ASSERT_TRUE(cli.Data());
    EXPECT_TRUE(cli.Data()->contains("error"));
}

TEST_F(ClientService, GetKeepsTheDocumentAndPutSendsTheEdits) {
    std::string stored;
    srv.server().Get(api("/groups/studio/aziende/12/presenze"),
                     [](const httplib::Request& req, httplib::Response& res) {
                         // The route matches on the path alone, so the query has to be checked
                         // here.
                         EXPECT_EQ(req.get_param_value("dal"), "2024-03-01");
                         json(res, R"({"codice_azienda":12,"z":null,"dipendenti":[{"h":7.50}]})");
                     });
    srv.server().Put(api("/groups/studio/aziende/12/presenze"),
                     [&](const httplib::Request& req, httplib::Response& res) {
                         // Written on the server's thread before the reply goes out, so the test
                         // may read it once Put has returned.
                         stored = req.body;
                         json(res, "{}");
                     });
    startServer();
    // With a group set, relative paths go under groups/studio/; the tests that leave it unset
    // reach their routes directly under kApi.
    conn.Group = "studio";
    TcliService cli(conn);
    const QString path = "aziende/12/presenze?dal=2024-03-01&al=2024-03-31";
    ASSERT_TRUE(cli.Get(path));
    ASSERT_TRUE(cli.Data());
    (*cli.Data())["dipendenti"][0]["h"] = 8;
    // Without a body argument, Put sends the document the service holds, here the one just edited
    // through Data().
    ASSERT_TRUE(cli.Put(path));
    // Compared as text: the key order and the null survive the round trip, and the edited hour is
    // the sole difference.
    EXPECT_EQ(stored, R"({"codice_azienda":12,"z":null,"dipendenti":[{"h":8}]})");
    EXPECT_TRUE(ui.shown.isEmpty());
}

// Asked as text, a document comes as the bytes the server sent, unparsed; failures are
// still told from the reply's message.
TEST_F(ClientService, GetAsTextKeepsTheBytes) {
    // A byte order mark, odd spacing, 7.50, an escaped letter, 1e2 and a final newline: details
    // that parsing and writing out again could alter.
    const std::string corpo =
        "\xEF\xBB\xBF{ \"dipendenti\" : [ {\"h\":7.50,\"t\":\"caff\\u00e8\"}, {\"h\":1e2} ] }\n";
    srv.server().Get(api("/doc"),
                     [&](const httplib::Request&, httplib::Response& res) { json(res, corpo); });
    srv.server().Get(api("/html"), [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>", "text/html");
    });
    srv.server().Get(api("/nf"), [](const httplib::Request&, httplib::Response& res) {
        json(res, R"({"msg":"Azienda 99 inesistente"})", 404);
    });
    startServer();
    TcliService cli(conn);
    ASSERT_TRUE(cli.Get("doc", true));
    EXPECT_EQ(cli.Corpo().toStdString(), corpo);
    // Reading as text leaves no parsed document behind, so code that needs Data() must ask without
    // the flag.
    EXPECT_FALSE(cli.Data());
    // Whether the bytes are a document is the caller's to tell.
    ASSERT_TRUE(cli.Get("html", true));
    EXPECT_EQ(cli.Corpo(), "<html>");
    EXPECT_TRUE(ui.shown.isEmpty());
    EXPECT_FALSE(cli.Get("nf", true));
    // The failed read also clears the bytes of the page read just before, so old content can't
    // pass for the new reply.
    EXPECT_TRUE(cli.Corpo().isEmpty());
    EXPECT_EQ(ui.texts(), QStringList{"Dati non trovati\r\rAzienda 99 inesistente"});
    // Asked as a document, the bytes are not kept.
    ASSERT_TRUE(cli.Get("doc"));
    EXPECT_TRUE(cli.Data());
    EXPECT_TRUE(cli.Corpo().isEmpty());
}

TEST_F(ClientService, PutFailureLeavesTheDocument) {
    srv.server().Get(api("/doc"), [](const httplib::Request&, httplib::Response& res) {
        json(res, R"({"a":1})");
    });
    srv.server().Put(api("/doc"), [](const httplib::Request&, httplib::Response& res) {
        json(res, R"({"msg":"Mese chiuso"})", 409);
    });
    startServer();
    TcliService cli(conn);
    ASSERT_TRUE(cli.Get("doc"));
    EXPECT_FALSE(cli.Put("doc"));
    EXPECT_EQ(ui.texts(), QStringList{"Lavori chiusi\r\rMese chiuso"});
    // A refused save does not touch the document held, so the user's edits are still there after
    // the message.
    EXPECT_EQ(cli.Data()->dump(), R"({"a":1})");
}

TEST_F(ClientService, ETagOfTheLastRead) {
    auto& s = srv.server();
    // Makes a handler that answers with the given tag, or with no tag header at all when etag is
    // null.
    const auto tagged = [](const char* etag, const char* body, int status = 200,
                           const char* name = "ETag") {
        // Captures by value, because the handler runs long after this call has returned.
        return [=](const httplib::Request&, httplib::Response& res) {
            if (etag)
                res.set_header(name, etag);
            json(res, body, status);
        };
    };
    s.Get(api("/tagged"), tagged(R"("v1")", "{}"));
    s.Get(api("/weak"), tagged(R"(W/"v2")", "{}"));
    // Header names are case-insensitive in HTTP, so a lower-case one must be found as well.
    s.Get(api("/lower"), tagged(R"("v3")", "[]", 200, "etag"));
    s.Get(api("/untagged"), tagged(nullptr, "{}"));
    s.Get(api("/nf"), tagged(R"("nf")", R"({"msg":"Azienda 99 inesistente"})", 404));
    s.Get(api("/html"), [](const httplib::Request&, httplib::Response& res) {
        res.set_header("ETag", R"("html")");
        res.set_content("<html>", "text/html");
    });
    // The redirect carries a tag of its own, which must give way to the tag of the document
    // finally reached. The address is put together while answering, when the port is already
    // known.
    s.Get(api("/moved"), [this](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("ETag", R"("redirect")");
        res.set_header("Location", srv.base().toStdString() + api("/tagged"));
    });
    startServer();

    struct Case {
        const char* path;
        bool rileggi;
        bool ok;
        QByteArray etag;
    };
    // A tag is kept only from a read that succeeded; a failure or an untagged reply leaves it
    // empty. The HTML page shows the two ways of reading apart: Get parses it, fails and keeps no
    // tag, while Rileggi takes the bytes as they are and keeps "html".
    const Case cases[] = {
        {"tagged", false, true, R"("v1")"}, {"tagged", true, true, R"("v1")"},
        {"weak", false, true, R"(W/"v2")"}, {"lower", true, true, R"("v3")"},
        {"untagged", false, true, ""},      {"untagged", true, true, ""},
        {"nf", false, false, ""},           {"nf", true, false, ""},
        {"html", false, false, ""}, // not a document
        {"html", true, true, R"("html")"},  {"moved", false, true, R"("v1")"},
    };
    TcliService cli(conn);
    TcliService other(conn);
    ASSERT_TRUE(other.Get("weak"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.rileggi ? " (Rileggi)" : ""));
        // Puts "v3" in place before each case, so an empty tag afterwards shows that it was
        // cleared and not merely never set.
        ASSERT_TRUE(cli.Get("lower"));
        ASSERT_EQ(cli.ETag(), R"("v3")");
        QString motivo;
        EXPECT_EQ(c.rileggi ? cli.Rileggi(c.path, motivo) : cli.Get(c.path), c.ok);
        EXPECT_EQ(cli.ETag(), c.etag);
    }
    EXPECT_EQ(other.ETag(), R"(W/"v2")") << "each service has its own";

    ASSERT_TRUE(cli.Get("tagged"));
    conn.Port = 1; // nothing listens there
    EXPECT_FALSE(cli.Get("tagged"));
    // No reply came at all, and still the tag of the previous read is gone; it can't be sent with
    // a later save.
    EXPECT_TRUE(cli.ETag().isEmpty());
}

TEST_F(ClientService, RileggiAsksPastCaches) {
    srv.server().Get(api("/doc"),
                     [](const httplib::Request&, httplib::Response& res) { json(res, "{}"); });
    srv.server().Get(api("/old"), [this](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", srv.base().toStdString() + api("/doc"));
    });
    startServer();
    TcliService cli(conn);
    ASSERT_TRUE(cli.Get("doc"));
    QString motivo;
    ASSERT_TRUE(cli.Rileggi("old", motivo)) << motivo.toStdString();
    const auto rec = srv.received();
    // One request for the plain Get and two for Rileggi, which asks for "old" and is sent on to
    // "doc".
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[0].headers.count("Cache-Control"), 0u);
    EXPECT_EQ(rec[0].headers.count("Pragma"), 0u);
    // Starts at 1 to skip the plain Get: the request after the redirect must carry the headers as
    // well as the first one.
    for (std::size_t i = 1; i < rec.size(); ++i) {
        SCOPED_TRACE(rec[i].target);
        EXPECT_EQ(header(rec[i], "Cache-Control"), "no-cache");
        EXPECT_EQ(header(rec[i], "Pragma"), "no-cache");
    }
}

TEST_F(ClientService, ConditionalPutKeepsAStaleMonthFromTheUser) {
    // The handler holds these two by reference: the test sets the status before each request and
    // reads the body after it.
    int status = 200;
    std::string received;
    srv.server().Put(api("/doc"), [&](const httplib::Request& req, httplib::Response& res) {
        received = req.body;
        const char* body = status == 412   ? R"({"msg":"Modificato da un altro utente"})"
                           : status == 500 ? R"({"msg":"Guasto"})"
                           : status == 409 ? R"({"msg":"Mese chiuso"})"
                                           : "{}";
        json(res, body, status);
    });
    startServer();
    struct Case {
        QByteArray seCorrisponde;
        int status;
        bool ok;
        bool modificato;
        QString shown; // empty: nothing
    };
    // A 412 sets modificato and shows nothing, leaving the answer to the caller; the other
    // failures get their usual message box. An empty tag means a save without a condition, and a
    // weak tag is sent just as it was received.
    const Case cases[] = {
        {R"("v1")", 200, true, false, ""},
        {"", 200, true, false, ""},
        {R"(W/"v1")", 200, true, false, ""},
        {R"("v1")", 412, false, true, ""},
        {R"("v1")", 500, false, false, "Errore\r\rGuasto"},
        {"", 409, false, false, "Lavori chiusi\r\rMese chiuso"},
    };
    TcliService cli(conn);
    const QByteArray body = R"({"a":1})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seCorrisponde.toStdString() + " " + std::to_string(c.status));
        ui.shown.clear();
        status = c.status;
        const std::size_t before = srv.received().size();
        // Starts as the opposite of what is expected, so the check passes only if Put writes the
        // flag on success and on failure alike.
        bool modificato = !c.modificato;
        EXPECT_EQ(cli.Put("doc", body, c.seCorrisponde, modificato), c.ok);
        EXPECT_EQ(modificato, c.modificato);
        EXPECT_EQ(ui.texts(), c.shown.isEmpty() ? QStringList() : QStringList{c.shown});
        EXPECT_EQ(ui.waitDepth, 0);
        const auto rec = srv.received();
        // Exactly one request per call: a refused save is not sent again.
        ASSERT_EQ(rec.size(), before + 1);
        EXPECT_EQ(received, body.toStdString());
        // Counts the header because header() can't tell a missing one from an empty one; with no
        // tag, If-Match must not be sent.
        EXPECT_EQ(rec.back().headers.count("If-Match"), c.seCorrisponde.isEmpty() ? 0u : 1u);
        EXPECT_EQ(header(rec.back(), "If-Match"), c.seCorrisponde.toStdString());
    }

    // Nothing listens: told, and not taken for a change by somebody else.
    conn.Port = 1;
    ui.shown.clear();
    // Starts as true, so Put has to clear it even though no server answered.
    bool modificato = true;
    EXPECT_FALSE(cli.Put("doc", body, R"("v1")", modificato));
    EXPECT_FALSE(modificato);
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].text.startsWith("Errore\r\r"));
}

TEST_F(ClientService, RedirectMovesEveryLaterUrl) {
    // A second server with its own port, so that following the redirect changes the connection and
    // not just the path.
    TTestHttpServer target;
    target.server().Get(api("/user"),
                        [](const httplib::Request&, httplib::Response& res) { json(res, "{}"); });
    target.start();
    srv.server().Get(api("/user"), [&](const httplib::Request&, httplib::Response& res) {
        res.status = 301;
        res.set_header("Location", target.base().toStdString() + api("/user"));
    });
    startServer();
    conn.Host = "127.0.0.1"; // no scheme: plain HTTP
    TcliService cli(conn);
    ASSERT_TRUE(cli.Get("user"));
    // The scheme, host and port of the redirect's target replace those the connection was set up
    // with.
    EXPECT_EQ(conn.Host, "http://127.0.0.1");
    EXPECT_EQ(conn.Port, target.port());
    // The move is kept in the connection, not in the service that met it: a new service builds its
    // URLs on the target straight away.
    TcliService other(conn);
    EXPECT_EQ(other.mkUrl("aziende"), target.base() + "/cgi-bin/mlapi/v1/aziende");
}

TEST_F(ClientService, RedirectDifferingOnlyInCaseKeepsTheConnection) {
    srv.server().Get(api("/user"), [&](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        // Host and path differ from the address asked for in upper and lower case alone. The
        // server treats /USER as another route, so the redirect still has to be followed for the
        // Get to succeed.
        res.set_header("Location",
                       "http://LOCALHOST:" + std::to_string(srv.port()) + "/cgi-bin/mlapi/v1/USER");
    });
    srv.server().Get(api("/USER"),
                     [](const httplib::Request&, httplib::Response& res) { json(res, "{}"); });
    startServer();
    conn.Host = "http://localhost";
    TcliService cli(conn);
    ASSERT_TRUE(cli.Get("user"));
    // The same host in other letters is no move, so the connection keeps its own spelling.
    EXPECT_EQ(conn.Host, "http://localhost");
    EXPECT_EQ(conn.Port, srv.port());
}

TEST_F(ClientService, TimesEveryRequest) {
    srv.server().Get(api("/slow"), [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        json(res, "{}", 500);
    });
    startServer();
    TcliService cli(conn);
    // Zero until a first request has been made.
    EXPECT_EQ(cli.lTime(), 0.0);
    EXPECT_FALSE(cli.Get("slow"));
    // lTime() is in days, and a day has 86400000 milliseconds: the 30 ms pause is about 0.00000035
    // days. Asking for 25 leaves room for coarse clocks. The reply is a 500, so failed requests
    // are timed too.
    EXPECT_GE(cli.lTime() * 86400000.0, 25.0);
}

// The program's folder and the per-user folder in the scratch folder.
class PrintOut : public ClientService {
protected:
    void SetUp() override {
        // The base fixture comes first: it checks the scratch folder used below and fills in the
        // connection.
        ClientService::SetUp();
        programma = tmp.filePath("programma");
        ASSERT_TRUE(QDir().mkpath(programma));
        localpaths::setProgramFolder(programma);
        // The per-user folder is found through this variable, so pointing it into the scratch
        // folder keeps the real one untouched.
        qputenv("LOCALAPPDATA", tmp.filePath("utente").toLocal8Bit());
        // These files lie outside the API prefix, as a print-out's address is followed just as the
        // server gives it.
        srv.server().Get(R"(/files/(.*))", [](const httplib::Request& req, httplib::Response& res) {
            if (req.matches[1] == "notpdf.pdf") {
                res.status = 404;
                res.set_content("<html>Not Found</html>", "text/html");
                return;
            }
            EXPECT_EQ(req.get_header_value("Authorization"), ""); // fetched without credentials
            if (req.matches[1] == "cut.pdf") {
                // A whole exchange whose document stops short of its end.
                res.set_content("%PDF-1.4\n%fake\n1 0 obj", "application/pdf");
                return;
            }
            res.set_content("%PDF-1.4\n%fake\n%%EOF\n", "application/pdf");
        });
        // First step of a print-out: the API answers with a document whose URL says where to fetch
        // the file.
        srv.server().Get(api("/stampa"), [this](const httplib::Request& req,
                                                httplib::Response& res) {
            const std::string name = req.get_param_value("file");
            // Two names stand for addresses that can't be fetched: a port where nothing listens
            // and a file URL. Other names are appended as they are, so ".." and the empty name
            // produce URLs that end without a usable file name.
            const std::string url = name == "unreachable" ? "http://127.0.0.1:1/files/x.pdf"
                                    : name == "local"     ? "file:///etc/hostname"
                                                      : srv.base().toStdString() + "/files/" + name;
            json(res, TJson{{"URL", url}}.dump());
        });
        startServer();
    }

    // The files go first, because DocumentsFolder() depends on the program folder and the variable
    // reset after them; the other way round it would look elsewhere. Names that were never saved
    // are simply not found.
    void TearDown() override {
        for (const QString& name : created)
            QFile::remove(TcliService::DocumentsFolder() + name);
        localpaths::setProgramFolder(QString());
        qunsetenv("LOCALAPPDATA");
        ClientService::TearDown();
    }

    QString programma;
    QStringList created;
};

TEST_F(PrintOut, DownloadsAndOpensThePdf) {
    // The port makes the name differ between test processes running at the same time.
    const QString name = QStringLiteral("stampa-%1.pdf").arg(srv.port());
    // Noted before the download, so TearDown removes the file even if a check below ends the test
    // early.
    created << name;
    TcliService cli(conn);
    EXPECT_TRUE(cli.ViewPDF("stampa?file=" + name));
    const QString local = TcliService::DocumentsFolder() + name;
    EXPECT_EQ(ui.opened, QStringList{local});
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
    // Nobody but the owner may read or write the saved print-out: masking with the group and other
    // bits must leave nothing.
    EXPECT_EQ(file.permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(ui.shown.isEmpty());
}

TEST_F(PrintOut, RefusesWhatItMustNotOpen) {
    const QString kept = QStringLiteral("kept-%1.pdf").arg(srv.port());
    // Includes the names that must not be saved, so a failing run leaves nothing behind either.
    created << kept << "notpdf.pdf"
            << "cut.pdf"
            << "hostname";
    struct Case {
        QString file;
        bool viewer;
        QString message;
    };
    // Each case stops at a different step. The 404 page is judged by its content, which is no PDF;
    // ".." and "" give no file name; two addresses can't be fetched; "cut.pdf" begins like a PDF
    // but lacks the closing %%EOF. The last one is a complete document that fails because there is
    // no viewer.
    const Case cases[] = {
        {"notpdf.pdf", true, "non è un file PDF"},
        {"..", true, "Nome del documento PDF non valido"},
        {"", true, "Nome del documento PDF non valido"},
        {"unreachable", true,
         "Impossibile scaricare http://127.0.0.1:1/files/x.pdf\r\rConnessione rifiutata"},
        {"local", true,
         "Impossibile scaricare file:///etc/hostname\r\rIndirizzo non ammesso: sono consentiti "
         "solo http e https"},
        {"cut.pdf", true, "è incompleto"},
        {kept, false,
         "Acrobat Reader non presente sul sistema !!\r\rApertura del file pdf non possibile "},
    };
    TcliService cli(conn);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ui.shown.clear();
        ui.pdfViewer = c.viewer;
        EXPECT_FALSE(cli.ViewPDF("stampa?file=" + c.file));
        ASSERT_EQ(ui.shown.size(), 1);
        // Looks for a part of the text, as some of the expected messages are fragments of a longer
        // one.
        EXPECT_TRUE(ui.shown[0].text.contains(c.message)) << ui.shown[0].text.toStdString();
        // The list is not cleared between cases, so one wrongly opened document would fail the
        // cases after it as well.
        EXPECT_TRUE(ui.opened.isEmpty());
        EXPECT_EQ(ui.shown[0].waitDepth, 0);
        EXPECT_EQ(ui.waitDepth, 0);
    }
    // A refused download leaves no file, not even "cut.pdf", which came in a successful reply.
    EXPECT_FALSE(QFile::exists(TcliService::DocumentsFolder() + "notpdf.pdf"));
    EXPECT_FALSE(QFile::exists(TcliService::DocumentsFolder() + "cut.pdf"));
    EXPECT_FALSE(QFile::exists(TcliService::DocumentsFolder() + "hostname"));
    EXPECT_TRUE(QFile::exists(TcliService::DocumentsFolder() + kept)); // stays for the user
}

// Beside the program only where the clerk may write (a portable installation); otherwise in
// the per-user folder, whose "Documenti" is made for the clerk alone. Run without root's
// power over permissions, as a clerk.
TEST_F(PrintOut, GoesBesideTheProgramOnlyWhereTheUserMayWrite) {
    // The execute bits stay, since a folder without them can't be entered; what is taken away is
    // the right to create files in it.
    constexpr QFile::Permissions kSolaLettura = QFile::ReadOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup |
                                                QFile::ReadOther | QFile::ExeOther;
    constexpr QFile::Permissions kAltri = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // An existing "Documenti" beside the program decides by its own permissions, whatever those of
    // the program folder. In the fourth case the program folder is writable but its Documenti is
    // not, so the per-user folder is used; in the fifth it is the reverse, and the file goes
    // beside the program. The program folder counts where Documenti is missing and would have to
    // be made.
    const struct {
        const char* nome;
        bool programmaScrivibile;
        std::optional<bool> documentiScrivibili; // the program's "Documenti"; none: missing
        bool accanto;
    } casi[] = {
        {"a portable installation", true, std::nullopt, true},
        {"a portable installation with its Documenti", true, true, true},
        {"an installed program", false, std::nullopt, false},
        {"an installed program whose Documenti is read-only", true, false, false},
        {"an installed program with a Documenti for everybody", false, true, true},
    };
    const QString accanto = programma + "/Documenti/";
    const QString utente = tmp.filePath("utente") + "/Quorvenda/Documenti/";
    TcliService cli(conn);
    int n = 0;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // Both places start from nothing, so a folder made in one case can't decide the next.
        QDir(programma).removeRecursively();
        QDir(tmp.filePath("utente")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(programma));
        // Documenti has to be made and restricted before the program folder turns read-only below;
        // afterwards it could not be created.
        if (c.documentiScrivibili) {
            ASSERT_TRUE(QDir().mkpath(accanto));
            if (!*c.documentiScrivibili) {
                ASSERT_TRUE(QFile::setPermissions(accanto, kSolaLettura));
            }
        }
        if (!c.programmaScrivibile) {
            ASSERT_TRUE(QFile::setPermissions(programma, kSolaLettura));
        }
        ui.opened.clear();
        ui.shown.clear();
        const QString name = QStringLiteral("stampa-%1.pdf").arg(++n);

        // Root may write into read-only folders, so run as root the read-only cases would end up
        // beside the program.
        ASSERT_TRUE(comeUtenteComune([&] {
            EXPECT_TRUE(cli.ViewPDF("stampa?file=" + name)) << ui.texts().join('|').toStdString();
        }));
        const QString cartella = c.accanto ? accanto : utente;
        EXPECT_EQ(ui.opened, QStringList{cartella + name});
        EXPECT_TRUE(QFileInfo(cartella + name).isFile());
        // The file must not turn up in the other folder too.
        EXPECT_FALSE(QFileInfo::exists((c.accanto ? utente : accanto) + name));
        // Leaves out the second and fifth cases, where the test made Documenti itself and its
        // permissions say nothing about the service. In the others the service made the folder it
        // used.
        if (!c.documentiScrivibili || !c.accanto) {
            // Made here: the clerk's alone.
            EXPECT_EQ(QFileInfo(cartella).permissions() & kAltri, QFile::Permissions());
        }
        // Gives the owner full rights again: files can't be deleted from a read-only folder, so
        // the next case and the scratch folder's own removal would fail. The program folder comes
        // first, and a missing Documenti does no harm.
        for (const QString& d : {programma, accanto})
            QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}
} // namespace

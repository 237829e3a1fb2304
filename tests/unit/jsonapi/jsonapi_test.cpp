// The request component against a local HTTP server: the reply table, keyed lookups served from
// it, errors and unusable replies, credentials and headers, nested lookups.

#include "testhttpserver.h"
#include "testui.h"
#include "JSON/jsonapi.h"
#include "JSON/memtablemodel.h"
#include "JSON/trace.h"

#include <QAbstractItemModelTester>
#include <QByteArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The path that serviceUrl puts before a request when the connection has no group, so the routes
// registered with it answer the addresses built by url().
constexpr const char* kApi = "/cgi-bin/mlapi/v1";

std::string api(const std::string& path) {
    return kApi + path;
}

void reply(httplib::Response& res, const std::string& body, int status = 200) {
    res.status = status;
    res.set_content(body, "application/json");
}

// One causale of contract `c`, code `k`.
TJson causale(int c, int k, const char* sottrae = "Y") {
    return TJson{{"CODICE_CONTRATTO", c},
                 {"CODICE", k},
                 {"DESCRIZIONE", "Causale " + std::to_string(k)},
                 {"SOTTRAEOREORD", sottrae}};
}

// A loopback port where nothing listens: bound, read, released.
int closedPort() {
    // The address is zero-filled, so bind is asked for port 0 and the system picks a free one;
    // getsockname then tells which. Closing the socket without listening leaves a port that
    // refuses connections.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// What a handler saw.
struct Call {
    std::string event;
    // Empty when the handler was given a null pointer, which tells a lookup served from the table,
    // or an empty reply, from a fetched value. The value is copied, so a test can read it after
    // the handler has returned.
    std::optional<TJson> response;
    TJSONApiArgs args;
};

// Each test gets its own server, connection and component. The routes answer with rows computed
// from the path, so a test can tell by the values which request they came from, while calls and
// srv.received() show what the handlers saw and what really went over the network.
class JsonApi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        TTrace::setFilePath(tmp.filePath("presenze.slog"));
        auto& s = srv.server();
        // One causale: contratti/<c>/causali/<k>.
        s.Get(api(R"(/contratti/(\d+)/causali/(\d+))"),
              [](const httplib::Request& req, httplib::Response& res) {
                  // The route matches digits only, so both groups convert to numbers.
                  const int c = std::stoi(req.matches[1]);
                  const int k = std::stoi(req.matches[2]);
                  reply(res, TJson::array({causale(c, k)}).dump());
              });
        // A contract's list: contratti/<c>/causali.
        s.Get(api(R"(/contratti/(\d+)/causali)"), [](const httplib::Request& req,
                                                     httplib::Response& res) {
            const int c = std::stoi(req.matches[1]);
            reply(res, TJson::array({causale(c, 1, "N"), causale(c, 2), causale(c, 3)}).dump());
        });
        // The reply is built from the member at each request, so a test changes what the server
        // answers by assigning azienda between two calls.
        s.Get(api("/aziende"), [this](const httplib::Request&, httplib::Response& res) {
            reply(res, azienda.dump());
        });
        s.Get(api("/vuoto"),
              [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        s.Get(api("/errore"), [](const httplib::Request&, httplib::Response& res) {
            reply(res, R"({"error":"nessuna azienda","msg":"Azienda 99 inesistente"})", 404);
        });
        s.Get(api("/html"), [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>no</html>", "text/html");
        });
        s.Get(api("/sporco"), [](const httplib::Request&, httplib::Response& res) {
            // Well-formed JSON whose CODICE is text: it parses, but cannot be loaded once CODICE
            // has been made an integer column.
            reply(res, R"([{"CODICE_CONTRATTO":5,"CODICE":"abc"}])");
        });
        s.Get(api("/tagliato"), [](const httplib::Request&, httplib::Response& res) {
            // Cut in the middle of a member name, so the body is not JSON at all, although the
            // status is 200.
            reply(res, R"([{"CODICE_CONTRATTO":5,"COD)");
        });
        // Hours whole in the first row, with a fraction later.
        s.Get(api(R"(/ore/(\d+))"), [](const httplib::Request& req, httplib::Response& res) {
            const int k = std::stoi(req.matches[1]);
            // The first row decides the type a new column gets: /ore/1 begins with the whole
            // number 8, /ore/7 with 7.5. The second row is 4 in both.
            reply(res, TJson::array({{{"CODICE", k}, {"ORE", k == 1 ? TJson(8) : TJson(k + 0.5)}},
                                     {{"CODICE", k}, {"ORE", 4}}})
                           .dump());
        });
        // The port is known only after start(), and the routes have to be registered before it.
        srv.start();
        conn.Host = "http://127.0.0.1";
        conn.Port = srv.port();
        conn.User = "demo";
        conn.Password = "segreta";
        // The component is given the address, not a copy: later changes to conn show in the next
        // request, and conn has to outlive the component's use of it.
        jd.SetServerConnection(&conn);
        jd.SetOnCreateFields([this](TJSONApi&) { calls.push_back({"create", {}, {}}); });
        jd.SetOnSuccess(record("success"));
        jd.SetOnError(record("error"));
    }

    // The server stops after the component has closed its kept-alive connection.
    void TearDown() override { TTrace::setFilePath(QString()); }

    // The returned handler only appends to calls, so the order of the vector is the order in which
    // the component raised its events.
    TJSONApiEvent record(std::string event) {
        return [this, event](TJSONApi&, const TJson* response, const TJSONApiArgs& args) {
            calls.push_back(
                {event, response ? std::optional<TJson>(*response) : std::nullopt, args});
        };
    }

    QString url(const QString& path) const { return conn.serviceUrl(path); }

    size_t requests() const { return srv.received().size(); }

    std::vector<std::string> events() const {
        std::vector<std::string> names;
        for (const Call& c : calls)
            names.push_back(c.event);
        return names;
    }

    // The values of the column over the visible rows.
    QList<int> codes(const char* column = "CODICE") {
        // Walking the rows moves the table's cursor and leaves it past the last one; a test that
        // needs a current row must read it before calling this.
        QList<int> values;
        TMemTable& t = *jd.GetDataset();
        for (t.First(); !t.Eof(); t.Next())
            values << t.FieldByName(column).AsInteger();
        return values;
    }

    QTemporaryDir tmp;
    // Members are destroyed in reverse order, so the order here matters: jd goes first and closes
    // its connection, then the conn it points to, then the server, and last the temporary folder.
    TTestHttpServer srv;
    TJSONServerConnection conn;
    TJSONApi jd;
    std::vector<Call> calls;
    TJson azienda = TJson::array({{{"CODICE_AZIENDA", 1}, {"DESCRIZIONE", "Prima"}}});
};

TEST_F(JsonApi, GetReplacesRowsAndMakesColumnsOnce) {
    TMemTableModel model;
    // Fatal mode aborts at the first breach of the item model rules, so wrong signals during the
    // two loads cannot pass unnoticed.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    jd.SetDataSource(&model);
    jd.Get(url("aziende"));
    EXPECT_EQ(events(), (std::vector<std::string>{"create", "success"}));
    ASSERT_TRUE(calls.back().response);
    EXPECT_EQ(*calls.back().response, azienda);
    EXPECT_EQ(jd.GetJSONAsString(), QString::fromStdString(azienda.dump()));
    EXPECT_EQ(model.table(), jd.GetDataset()) << "the model is bound when the table opens";
    EXPECT_EQ(model.rowCount(), 1);

    // The columns are fixed by the first reply. Here codice_azienda has to find its column despite
    // the different case, and X, which has no column, is dropped: two fields remain.
    azienda = TJson::array({{{"codice_azienda", 2}, {"DESCRIZIONE", "Seconda"}, {"X", 1}},
                            {{"CODICE_AZIENDA", 3}, {"DESCRIZIONE", "Terza"}}});
    calls.clear();
    jd.Get(url("aziende"));
    // No "create" this time, because the table already has its columns.
    EXPECT_EQ(events(), std::vector<std::string>{"success"});
    EXPECT_EQ(codes("CODICE_AZIENDA"), (QList<int>{2, 3}));
    EXPECT_EQ(jd.GetDataset()->FieldCount(), 2);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(aboutToReset.count(), reset.count()) << "resets come in pairs";
    ASSERT_EQ(jd.Log().Count(), 2);
    const QString line = jd.Log().Lines().back();
    EXPECT_TRUE(line.startsWith("[Debug](")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(")[v] Fetching from " + url("aziende") + " ... "))
        << line.toStdString();
}

TEST_F(JsonApi, KeyedLookupsAreServedFromTheTable) {
    std::vector<QString> logged;
    jd.SetOnLog([&](const TLog&, const QString& message) { logged.push_back(message); });
    // Address and key values are made from the same two numbers, so the row that comes back
    // matches the key it is looked up by.
    const auto lookup = [this](int c, int k, TJSONApiArgs args = {}) {
        jd.GetByFields(url(QStringLiteral("contratti/%1/causali/%2").arg(c).arg(k)),
                       "CODICE_CONTRATTO;CODICE", QVariantList{c, k}, args);
    };
    TMemTable& t = *jd.GetDataset();

    lookup(5, 12, {3, 4, 7.5});
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(events(), (std::vector<std::string>{"create", "success"}));
    EXPECT_TRUE(calls.back().response) << "a fetched reply reaches the handler";
    EXPECT_EQ(calls.back().args, (TJSONApiArgs{3, 4, 7.5}));
    EXPECT_EQ(t.FieldByName("CODICE").AsInteger(), 12);

    calls.clear();
    lookup(5, 12, {1});
    EXPECT_EQ(requests(), 1u) << "no second request for a key in the table";
    EXPECT_EQ(events(), std::vector<std::string>{"success"});
    // The null value is how a handler can tell that the row came from the table; the arguments are
    // passed on in both cases.
    EXPECT_FALSE(calls.back().response) << "a cached lookup hands no value";
    EXPECT_EQ(calls.back().args, TJSONApiArgs{1});
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("CODICE").AsInteger(), 12);
    EXPECT_EQ(logged.back(), "[=] Loading from cache  " + url("contratti/5/causali/12") + " ... ");

    // Only the first of these three needs the server: 13 is new, then 12 and 13 are both in the
    // table.
    lookup(5, 13);
    lookup(5, 12);
    lookup(5, 13);
    EXPECT_EQ(requests(), 2u) << "one request per key";
    EXPECT_EQ(t.StoredRowCount(), 2) << "the table holds the rows of both replies";
    // Rows for other keys are hidden, not removed: two are stored and one is visible.
    EXPECT_EQ(codes(), QList<int>{13}) << "the table is restricted to the key";

    // A contract's list, keyed by the contract alone, in a component of its own.
    TJSONApi lista;
    lista.SetServerConnection(&conn);
    int served = 0;
    lista.SetOnSuccess([&](TJSONApi&, const TJson*, const TJSONApiArgs&) { ++served; });
    for (int c : {5, 6, 5, 6})
        lista.GetByFields(url(QStringLiteral("contratti/%1/causali").arg(c)), "CODICE_CONTRATTO",
                          c);
    EXPECT_EQ(served, 4);
    // Two requests were made by jd above, and lista adds two more, for contracts 5 and 6; the
    // repeats are answered from its own table.
    EXPECT_EQ(requests(), 4u);
    // Each contract has three rows, so six are stored and the last lookup shows the three of
    // contract 6.
    EXPECT_EQ(lista.GetDataset()->RecordCount(), 3);
    EXPECT_EQ(lista.GetDataset()->StoredRowCount(), 6);
}

TEST_F(JsonApi, ReplyWithoutTheKeyLeavesNoRow) {
    // The server answers causale 12 whatever is asked under another key column value.
    jd.GetByFields(url("contratti/5/causali/12"), "CODICE_CONTRATTO;CODICE", QVariantList{5, 99});
    // The reply holds key 5;12 while 5;99 was asked. That is still a success, so a handler has to
    // check for an empty table before it reads a field.
    EXPECT_EQ(events(), (std::vector<std::string>{"create", "success"}));
    EXPECT_TRUE(jd.GetDataset()->IsEmpty());
    EXPECT_TRUE(jd.GetDataset()->Eof());
}

TEST_F(JsonApi, ErrorsReachOnErrorOnly) {
    jd.Get(url("errore"));
    ASSERT_EQ(events(), std::vector<std::string>{"error"});
    // An error body that is JSON reaches the handler as the server sent it.
    EXPECT_EQ(calls[0].response->value("msg", ""), "Azienda 99 inesistente");

    calls.clear();
    jd.GetByFields(url("html"), "CODICE", 1, {42});
    ASSERT_EQ(events(), std::vector<std::string>{"error"});
    // The body is HTML, so the component builds an error object from the status line instead. The
    // caller's arguments arrive with errors too.
    EXPECT_EQ(*calls[0].response, (TJson{{"error", "Risposta del server: 404 Not Found"}}));
    EXPECT_EQ(calls[0].args, TJSONApiArgs{42});

    // Nothing listens there.
    TJSONServerConnection gone = conn;
    gone.Port = closedPort();
    jd.SetServerConnection(&gone);
    calls.clear();
    jd.Get(gone.serviceUrl("aziende"));
    ASSERT_EQ(events(), std::vector<std::string>{"error"});
    // No status exists when the connection fails, so only the presence of an error member is
    // checked.
    EXPECT_TRUE(calls[0].response->contains("error"));

    // Without an error handler a failure is silent.
    jd.SetOnError(nullptr);
    calls.clear();
    // This silence covers requests that fail. A reply that arrives but cannot be used throws
    // TError when no error handler is set, as the tests on /sporco and /tagliato check.
    EXPECT_NO_THROW(jd.Get(gone.serviceUrl("aziende")));
    EXPECT_TRUE(calls.empty());
}

TEST_F(JsonApi, EmptyReplyKeepsTheRows) {
    jd.Get(url("aziende"));
    calls.clear();
    jd.Get(url("vuoto"));
    ASSERT_EQ(events(), std::vector<std::string>{"success"});
    EXPECT_FALSE(calls[0].response);
    // The row from the first call survives although the last reply text is now empty, so the table
    // and GetJSONAsString need not describe the same reply.
    EXPECT_EQ(jd.GetDataset()->RecordCount(), 1);
    EXPECT_TRUE(jd.GetJSONAsString().isEmpty());
}

TEST_F(JsonApi, UnloadableReplyReachesOnErrorAndKeepsTheCache) {
    // This first load makes CODICE an integer column, which is what the abc of the next reply
    // fails against.
    jd.GetByFields(url("contratti/5/causali/12"), "CODICE_CONTRATTO;CODICE", QVariantList{5, 12});
    calls.clear();
    jd.GetByFields(url("sporco"), "CODICE_CONTRATTO;CODICE", QVariantList{5, 13});
    ASSERT_EQ(events(), std::vector<std::string>{"error"});
    const std::string text = calls[0].response->value("error", "");
    // The message has to name both the column and the address, so that the bad reply can be
    // traced.
    EXPECT_NE(text.find("CODICE"), std::string::npos) << text;
    EXPECT_NE(text.find("sporco"), std::string::npos) << text;

    // The rows loaded before still answer their key.
    const size_t before = requests();
    calls.clear();
    jd.GetByFields(url("contratti/5/causali/12"), "CODICE_CONTRATTO;CODICE", QVariantList{5, 12});
    EXPECT_EQ(requests(), before);
    EXPECT_EQ(events(), std::vector<std::string>{"success"});
    EXPECT_EQ(codes(), QList<int>{12});

    // With no error handler the caller gets the error itself.
    jd.SetOnError(nullptr);
    EXPECT_THROW(jd.Get(url("sporco")), TError);
}

TEST_F(JsonApi, ReplyThatIsNotJsonReachesOnError) {
    jd.Get(url("aziende"));
    calls.clear();
    jd.Get(url("tagliato"));
    ASSERT_EQ(events(), std::vector<std::string>{"error"});
    EXPECT_EQ(calls[0].response->value("error", ""),
              "Risposta del server non valida: il contenuto ricevuto non è JSON");
    // The parse fails before the table is touched.
    EXPECT_EQ(jd.GetDataset()->RecordCount(), 1); // the rows are kept
    jd.SetOnError(nullptr);
    EXPECT_THROW(jd.Get(url("tagliato")), TError);
}

TEST_F(JsonApi, IntegerHoursTakeALaterFraction) {
    jd.GetByFields(url("ore/1"), "CODICE", 1);
    EXPECT_EQ(jd.GetDataset()->FieldByName("ORE").DataType(), TFieldType::Integer);
    jd.GetByFields(url("ore/7"), "CODICE", 7);
    ASSERT_EQ(events(), (std::vector<std::string>{"create", "success", "success"}));
    TMemTable& t = *jd.GetDataset();
    // The 7.5 widens the existing column in place; no second "create" is raised, and the rows
    // already stored are converted with it.
    EXPECT_EQ(t.FieldByName("ORE").DataType(), TFieldType::Float);
    QList<double> ore;
    for (t.First(); !t.Eof(); t.Next())
        ore << t.FieldByName("ORE").AsFloat();
    EXPECT_EQ(ore, (QList<double>{7.5, 4}));
    // The rows fetched before still answer their key, from the table.
    const size_t before = requests();
    // Other key columns than in the first lookup still find the stored row. The whole number 8 has
    // to match a value that is now a Float, and of the two rows with CODICE 1, holding 8 and 4,
    // only the first fits.
    jd.GetByFields(url("ore/1"), "CODICE;ORE", QVariantList{1, 8});
    EXPECT_EQ(requests(), before);
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST_F(JsonApi, ExtraHeadersExactlyWhenSet) {
    // The marker tells a header that was not sent from one sent with an empty value.
    const auto header = [](const TTestHttpServer::Received& r, const char* name) {
        const auto it = r.headers.find(name);
        return it == r.headers.end() ? std::string("<none>") : it->second;
    };
    jd.Get(url("aziende"));
    conn.PartitaIVA = "01234567890";
    conn.VersioneDatabase = 7;
    jd.Get(url("aziende"));
    // No row has code 99, so this keyed lookup reaches the server and shows that GetByFields sends
    // the same headers as Get.
    jd.GetByFields(url("aziende"), "CODICE_AZIENDA", 99);
    conn.PartitaIVA.clear();
    conn.VersioneDatabase = 0;
    jd.Get(url("aziende"));

    const auto got = srv.received();
    ASSERT_EQ(got.size(), 4u);
    const std::pair<std::string, std::string> expected[] = {
        {"<none>", "<none>"}, {"01234567890", "7"}, {"01234567890", "7"}, {"<none>", "<none>"}};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(header(got[i], "X-QV-PartitaIVA"), expected[i].first);
        EXPECT_EQ(header(got[i], "X-QV-DBVersion"), expected[i].second);
    }
}

TEST_F(JsonApi, CredentialsAreReadAtRequestTime) {
    jd.Get(url("aziende"));
    conn.User = "altro";
    conn.Password = "nuova";
    jd.Get(url("aziende"));
    // The password is still set: an empty user alone is enough to leave the Authorization header
    // out.
    conn.User.clear();
    jd.Get(url("aziende"));

    const auto got = srv.received();
    ASSERT_EQ(got.size(), 3u);
    const auto basic = [](const char* credentials) {
        return "Basic " + QByteArray(credentials).toBase64().toStdString();
    };
    EXPECT_EQ(got[0].headers.find("Authorization")->second, basic("demo:segreta"));
    EXPECT_EQ(got[1].headers.find("Authorization")->second, basic("altro:nuova"));
    EXPECT_EQ(got[2].headers.count("Authorization"), 0u);
}

TEST_F(JsonApi, NestedLookupOnTheSameComponentLeavesTheOuterTableAlone) {
    // Outer: the list of contract 5 (codes 1, 2, 3); for each row the handler looks up a
    // causale of contract 7 on the same component, as the add-causale path does.
    std::vector<int> walked;
    std::vector<int> inner;
    std::string outerReply;
    // The nested lookup needs the component's table while this loop is still walking it, so the
    // component has to give the outer handler back its rows, its restriction and its current row
    // after each inner call.
    jd.SetOnSuccess([&](TJSONApi& api, const TJson* response, const TJSONApiArgs&) {
        ASSERT_TRUE(response);
        TMemTable& t = *api.GetDataset();
        for (t.First(); !t.Eof(); t.Next()) {
            const int code = t.FieldByName("CODICE").AsInteger();
            walked.push_back(code);
            // The handler replaces the component's handler while it runs.
            api.SetOnSuccess([&](TJSONApi& a, const TJson*, const TJSONApiArgs& args) {
                // While the inner handler runs, the table shows the looked-up row; the outer rows
                // are back once GetByFields returns.
                inner.push_back(a.GetDataset()->FieldByName("CODICE").AsInteger());
                EXPECT_EQ(args, TJSONApiArgs{code});
            });
            api.GetByFields(url(QStringLiteral("contratti/7/causali/%1").arg(code % 2)),
                            "CODICE_CONTRATTO;CODICE", QVariantList{7, code % 2}, {code});
            EXPECT_EQ(t.FieldByName("CODICE").AsInteger(), code) << "current row kept";
            EXPECT_EQ(t.FieldByName("CODICE_CONTRATTO").AsInteger(), 5);
        }
        // The reply this handler was given is still there.
        outerReply = response->dump();
    });
    jd.GetByFields(url("contratti/5/causali"), "CODICE_CONTRATTO", 5);

    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3}));
    // The outer codes 1, 2 and 3 modulo 2 give 1, 0 and 1, so the third lookup repeats a key and
    // is served from the table.
    EXPECT_EQ(inner, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(requests(), 3u) << "the contract list, then causali 1 and 0 of contract 7";
    EXPECT_EQ(TJson::parse(outerReply).size(), 3u);
    // Three rows of contract 5 and two of contract 7, kept side by side in one table.
    EXPECT_EQ(jd.GetDataset()->StoredRowCount(), 5);

    // A plain Get from inside a handler would throw the rows away under it: refused.
    bool refused = false;
    // The handler left by the loop refers to its variable code, which is gone by now, so it has to
    // be replaced before the next lookup.
    jd.SetOnSuccess([&](TJSONApi& api, const TJson*, const TJSONApiArgs&) {
        try {
            api.Get(url("aziende"));
        } catch (const TError&) {
            refused = true;
        }
    });
    // Contract 5 is already stored, so the handler runs without a request; a Get from inside it is
    // refused even then.
    jd.GetByFields(url("contratti/5/causali"), "CODICE_CONTRATTO", 5);
    EXPECT_TRUE(refused);
    EXPECT_EQ(codes(), (QList<int>{1, 2, 3}));
}

TEST_F(JsonApi, ManyGetsSideBySideAreHandledInTheOrderAskedAndACancelHandlesNone) {
    // Replies and failures, each handled with its own arguments in the order asked.
    const QStringList urls{url("contratti/7/causali/1"), url("errore"),
                           url("contratti/7/causali/2"), url("aziende")};
    QList<TJSONApiArgs> args;
    // The argument is the position in the list, so the handled order can be read back from the
    // calls.
    for (int i = 0; i < urls.size(); ++i)
        args.append(TJSONApiArgs{i});
    // It installs itself on construction and has to exist before GetInsieme, whose transfer runs
    // through it; the title and the cancel below go the same way.
    TTestUserInterface ui;
    jd.GetInsieme(urls, args, QStringLiteral("Prova"));
    EXPECT_FALSE(jd.Annullato());
    EXPECT_EQ(ui.trasferimenti, QStringList{"Prova"});
    // The second address fails without stopping the ones after it, and the columns are made once
    // for the whole set.
    std::vector<std::string> attesi{"create", "success", "error", "success", "success"};
    EXPECT_EQ(events(), attesi);
    QList<int> ordine;
    for (const Call& c : calls)
        if (c.event != "create")
            ordine.append(c.args.value(0).toInt());
    // The requests may finish in any order; the handlers must not follow that order.
    EXPECT_EQ(ordine, (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(requests(), 4u);

    // Cancelled before it starts: nothing sent, nothing handled.
    calls.clear();
    // Without a byte count the cancel is set before the work starts, so GetInsieme finds it
    // already in place and the request count stays at 4.
    ui.queueAnnulla();
    jd.GetInsieme(urls, args);
    EXPECT_TRUE(jd.Annullato());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(requests(), 4u);
    // A cancel is the user's own choice, so no message box may report it; the caller learns of it
    // from Annullato().
    EXPECT_TRUE(ui.shown.isEmpty());
}

} // namespace

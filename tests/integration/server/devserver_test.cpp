// presenze-devserver through the program's own client service and transport.

#include "devserver.h"
#include "testui.h"
#include "update/AEScrypt.h"
#include "JSON/cliServiceU.h"
#include "JSON/jsonhttp.h"
#include "JSON/trace.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <optional>
#include <set>
#include <thread>

namespace {

// A test passphrase of the installation's shape; never a real one.
constexpr const char* kPassphrase = "Kq7#vR2m!Lp9xZ4w";

// The path is relative to the group's service. A unit of 0 stands for the whole company and adds
// no parameter: company 12 with unit 3 ends in "&codice_unita_produttiva=3". The query is already
// open, so callers can append "&email=true".
QString monthPath(int azienda, const QString& dal, const QString& al, int unita = 0,
                  const QString& resource = QStringLiteral("presenze")) {
    // The three texts are put in by one arg call, so a percent sign inside one of them is not
    // taken as another placeholder.
    QString path = QStringLiteral("aziende/%1/%2?dal=%3&al=%4").arg(azienda).arg(resource, dal, al);
    if (unita > 0)
        path += QStringLiteral("&codice_unita_produttiva=%1").arg(unita);
    return path;
}

// Employee codes may be numbers or texts. dump alone would put quotes around a text, so "A-07" is
// taken as it is and 1001 becomes "1001".
std::string str(const TJson& v) {
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// The body of a GET of `path` (under the studio group's service) byte for byte; empty
// unless the reply is a 200. Compared by digest: a difference is not printed whole.
std::string rawGet(const TDevServer& server, const QString& path) {
    // A client of its own for each call, apart from the program's transport, so the comparison
    // does not depend on the code being tested.
    httplib::Client cli("127.0.0.1", server.port());
    cli.set_basic_auth("demo", "demo");
    cli.set_read_timeout(30, 0);
    const auto res = cli.Get("/cgi-bin/mlapi/v1/groups/studio/" + path.toStdString());
    // A failed connection and a refusal both come back empty. Two empty bodies would compare as
    // equal, so a test should first assert that one of them is not.
    return res && res->status == 200 ? res->body : std::string();
}

// Returned as lower-case hexadecimal text, the form of the digests written in the tests.
std::string sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// A raw exchange with a month of the studio group's service.
struct TExchange {
    // Stays 0 when no reply arrived, which no expected status matches.
    int status = 0;
    std::optional<std::string> etag; // none: no ETag header
    std::string body;
};

// A failed connection leaves the defaults: status 0, no tag, empty body. Tests therefore see a
// wrong status instead of dereferencing a missing reply.
TExchange exchange(const httplib::Result& res) {
    TExchange x;
    if (!res)
        return x;
    x.status = res->status;
    // The header is looked for first, because get_header_value gives an empty text for a missing
    // one and the two cases would look alike.
    if (res->has_header("ETag"))
        x.etag = res->get_header_value("ETag");
    x.body = res->body;
    return x;
}

// Goes through httplib and not TcliService, so a refusal is returned as a status and puts no
// message in ui.
TExchange getMonth(const TDevServer& server, const QString& path) {
    httplib::Client cli("127.0.0.1", server.port());
    cli.set_basic_auth("demo", "demo");
    return exchange(cli.Get("/cgi-bin/mlapi/v1/groups/studio/" + path.toStdString()));
}

// The body is sent exactly as given, which lets tests compare what is stored with it byte by byte.
// Headers may hold the same name twice, as two If-Match fields need.
TExchange putMonth(const TDevServer& server, const QString& path, const std::string& body,
                   const httplib::Headers& headers = {}) {
    httplib::Client cli("127.0.0.1", server.port());
    cli.set_basic_auth("demo", "demo");
    return exchange(cli.Put("/cgi-bin/mlapi/v1/groups/studio/" + path.toStdString(), headers, body,
                            "application/json"));
}

// `body`, a month document, with the first employee's "comunicazioni" set to `text`.
std::string edited(const std::string& body, const std::string& text) {
    // Parsing and dumping again keeps the server's own form, which MonthRepliesKeepTheirBytes
    // checks; so the result differs from the input only in the edited text.
    TJson doc = TJson::parse(body);
    doc["dipendenti"][0]["comunicazioni"] = text;
    return doc.dump();
}

// Codes are compared as JSON values, so a number and a text both work. The pointer leads into doc
// and is lost when doc is assigned again; it is null when nobody has the code.
const TJson* employee(const TJson& doc, const TJson& codice) {
    for (const TJson& e : doc["dipendenti"])
        if (e["codice"] == codice)
            return &e;
    return nullptr;
}

// Each test gets a new fixture, hence its own server: a month stored or closed by one test is not
// seen by another. ui records the messages the client service shows, which tests read to learn why
// a request failed.
class DevServer : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on a started
    // server.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        TTrace::setFilePath(tmp.filePath("trace.slog"));
        ASSERT_TRUE(srv.started()) << srv.error().toStdString();
        conn = srv.connection();
    }
    // The trace path is reset while tmp still exists: the fixture's members are destroyed only
    // after TearDown.
    void TearDown() override { TTrace::setFilePath(QString()); }

    // GET of an absolute link (the "URL" members of the replies) with the login's credentials.
    TJsonReply getLink(const TJson& link, int& code) {
        // A transport without TcliService: the status comes back in code and is for the caller to
        // check, since no message is expected from here.
        auto http = HttpCreate(conn.User, conn.Password);
        QString url = QString::fromStdString(link["URL"].get<std::string>());
        TJsonReply reply;
        code = HttpGetJSON(*http, url, reply);
        return reply;
    }

    // The last message box text, or empty.
    QString lastShown() const { return ui.shown.isEmpty() ? QString() : ui.shown.last().text; }

    // Declared before the server, so it is destroyed after it.
    QTemporaryDir tmp;
    TTestUserInterface ui;
    TDevServer srv;
    // Services take it by reference and may change it, as a redirect does; a test may also alter
    // it to log in wrongly.
    TJSONServerConnection conn;
};

// Starts from the company list and follows the links found in it, as a client that builds no
// addresses for units and co-employers would.
TEST_F(DevServer, LoginCompaniesUnitsAndCoEmployers) {
    TcliService cli(conn);
    ASSERT_TRUE(cli.Get("user"));
    EXPECT_EQ(cli.Data()->value("user", ""), "demo");

    ASSERT_TRUE(cli.Get("aziende"));
    // A copy, so the links remain at hand whatever cli asks for next.
    const TJson aziende = *cli.Data();
    ASSERT_TRUE(aziende.is_array());
    std::vector<int> codes;
    for (const TJson& a : aziende) {
        codes.push_back(a["CODICE_AZIENDA"].get<int>());
        EXPECT_TRUE(a["RAGIONE_SOCIALE"].is_string());
        for (const char* link : {"UNITA_PRODUTTIVE", "CO_DATORI"}) {
            const std::string url = a[link]["URL"];
            // rfind with position 0 finds the text only at the very start, so a result of 0 means
            // "begins with".
            EXPECT_EQ(url.rfind(QString(srv.origin() + "/cgi-bin/mlapi/v1/groups/studio/aziende/")
                                    .toStdString(),
                                0),
                      0u)
                << url;
            EXPECT_LE(url.size(), 100u) << "a reply table keeps 100 characters";
        }
    }
    // The order counts too: below, the companies are taken by position, 0 being 12, 1 being 20 and
    // 2 being 30.
    EXPECT_EQ(codes, (std::vector<int>{12, 20, 30, 40}));

    int code = 0;
    const TJsonReply units = getLink(aziende[0]["UNITA_PRODUTTIVE"], code);
    EXPECT_EQ(code, 200);
    // Asserted before the elements are read, since a missing or shorter reply could not be
    // indexed.
    ASSERT_TRUE(units && units->size() == 2);
    EXPECT_EQ((*units)[1]["CODICE_AZIENDA"], 12);
    EXPECT_EQ((*units)[1]["CODICE_UNITA_PRODUTTIVA"], 3);
    EXPECT_EQ((*units)[1]["DESCRIZIONE"], "Magazzino di Lodi");
    // A company without units answers with an empty list and not with a refusal.
    const TJsonReply noUnits = getLink(aziende[1]["UNITA_PRODUTTIVE"], code);
    ASSERT_TRUE(noUnits);
    EXPECT_EQ(*noUnits, TJson::array());

    // Company 30 has co-employers while company 12 has an empty list, so both forms of the reply
    // are covered.
    const TJsonReply coDatori = getLink(aziende[2]["CO_DATORI"], code);
    ASSERT_TRUE(coDatori && coDatori->size() == 2);
    EXPECT_EQ((*coDatori)[0]["CAUSALE"], 1);
    EXPECT_EQ((*coDatori)[0]["CODICE_CENTRO_COSTO"], 70);
    EXPECT_EQ(*getLink(aziende[0]["CO_DATORI"], code), TJson::array());
    EXPECT_TRUE(ui.shown.isEmpty()) << lastShown().toStdString();
}

// The type list comes first because it names the flag field of each type; the causali are then
// checked through those names and not through names fixed in the test.
TEST_F(DevServer, CausaleTypesDefaultHoursAndContractCausali) {
    TcliService cli(conn);
    ASSERT_TRUE(cli.Get("tipologie_causali_presenza"));
    const TJson tipi = *cli.Data();
    std::map<int, std::string> nomecampo;
    for (const TJson& t : tipi) {
        EXPECT_TRUE(t["descrizione"].is_string());
        // Keyed by the type's code: the number goes into the filter's query, the name picks the
        // member to look at.
        nomecampo[t["codice"].get<int>()] = t["nomecampo"];
    }
    // A code sent twice would fall on one key, so four entries mean four different codes.
    ASSERT_EQ(nomecampo.size(), 4u);
    ASSERT_TRUE(nomecampo.count(1)) << "type 1 is the ordinary hours";

    ASSERT_TRUE(cli.Get("ore_predefinite_presenze"));
    ASSERT_EQ(cli.Data()->size(), 19u);
    // Positions start from 0, so element 4 is the fifth entry; it carries code 5.
    EXPECT_EQ((*cli.Data())[4]["cod"], 5);
    EXPECT_EQ((*cli.Data())[4]["ore"], 2.5);

    // Every causale carries one flag field per type, "Y" for its own type only.
    ASSERT_TRUE(cli.Get("contratti/101/causali"));
    const TJson all = *cli.Data();
    ASSERT_GE(all.size(), 10u);
    std::set<int> ids;
    for (const TJson& k : all) {
        for (const char* m :
             {"ID", "CODICE", "DESCRIZIONE", "CODICE_CONTRATTO", "GENERAOREORD", "SOTTRAEOREORD"})
            EXPECT_TRUE(k.contains(m)) << m;
        ids.insert(k["ID"].get<int>());
        // Each match adds 1. A causale flagged for two types would give 2 and one without a type
        // 0, and both fail.
        int flags = 0;
        for (const auto& [tipo, field] : nomecampo)
            flags += k[field] == "Y";
        EXPECT_EQ(flags, 1) << k.dump();
    }
    // The set drops repetitions, so equal sizes mean that no ID occurs twice.
    EXPECT_EQ(ids.size(), all.size());

    for (const auto& [tipo, field] : nomecampo) {
        ASSERT_TRUE(cli.Get(QStringLiteral("contratti/101/causali?tipo_causale=%1").arg(tipo)));
        // Needed before the loop, which would pass without checking anything on an empty list.
        EXPECT_FALSE(cli.Data()->empty()) << tipo;
        for (const TJson& k : *cli.Data())
            EXPECT_EQ(k[field], "Y") << k.dump();
    }

    // With a code at the end of the path the reply is one object, not a list.
    ASSERT_TRUE(cli.Get("contratti/101/causali/20"));
    EXPECT_EQ((*cli.Data())["CODICE_CONTRATTO"], 101);
    EXPECT_EQ((*cli.Data())["CODICE"], 20);
    EXPECT_EQ((*cli.Data())["DESCRIZIONE"], "Ferie");
    EXPECT_EQ((*cli.Data())["SOTTRAEOREORD"], "Y");
    EXPECT_EQ((*cli.Data())["GENERAOREORD"], "N");
    // A second contract shows that the contract in the path is looked up and not taken for
    // granted.
    ASSERT_TRUE(cli.Get("contratti/202/causali/1"));
    EXPECT_EQ((*cli.Data())["GENERAOREORD"], "Y");

    for (const QString& path :
         {QStringLiteral("contratti/999/causali"), QStringLiteral("contratti/101/causali/999")}) {
        // An unknown contract and an unknown causale of a known contract are refused in the same
        // way, with a message for the user.
        EXPECT_FALSE(cli.Get(path)) << path.toStdString();
        EXPECT_TRUE(lastShown().startsWith("Dati non trovati\r\r")) << lastShown().toStdString();
    }
}

// Runs the same request under different logins. The first company tells whose data was served: 12
// for one group, 501 for the other.
TEST_F(DevServer, AuthenticationAndGroupRouting) {
    struct Case {
        const char* group;
        const char* user;
        const char* password;
        const char* shown; // empty: accepted
        // Read only for accepted logins; the refused cases hold 0.
        int firstCompany;
    };
    const Case cases[] = {
        {"studio", "demo", "demo", "", 12},
        {"", "demo", "demo", "", 12}, // the single-tenant route serves the default group
        {"paghe2", "operatore", "operatore", "", 501},
        {"studio", "demo", "sbagliata", "Connessione non riuscita\r\rUtente o password non validi",
         0},
        {"studio", "", "", "Connessione non riuscita\r\rUtente o password non validi", 0},
        {"paghe2", "demo", "demo", "Connessione non riuscita\r\rUtente o password non validi", 0},
        {"nessuno", "demo", "demo", "Dati non trovati\r\rGruppo sconosciuto: nessuno", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + "/" + c.user);
        TJSONServerConnection login = srv.connection(c.group, c.user, c.password);
        TcliService cli(login);
        // The recorder keeps adding messages, so it is emptied for the count below to concern this
        // case alone.
        ui.shown.clear();
        const bool ok = cli.Get("aziende");
        // The expected text also carries the expected outcome: none means that the login is
        // accepted.
        EXPECT_EQ(ok, QString(c.shown).isEmpty());
        if (ok) {
            EXPECT_EQ((*cli.Data())[0]["CODICE_AZIENDA"], c.firstCompany);
        } else {
            ASSERT_EQ(ui.shown.size(), 1);
            EXPECT_EQ(ui.shown[0].text, c.shown);
        }
    }

    // The refusal carries "error" and "msg" and asks for Basic credentials.
    httplib::Client raw("127.0.0.1", srv.port());
    // The header of a refusal can be read only from the raw reply; the client service shows just
    // the message.
    raw.set_basic_auth("demo", "sbagliata");
    const auto res = raw.Get("/cgi-bin/mlapi/v1/groups/studio/user");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    EXPECT_EQ(res->get_header_value("WWW-Authenticate").rfind("Basic", 0), 0u);
    const TJson body = TJson::parse(res->body);
    EXPECT_TRUE(body.contains("error"));
    EXPECT_TRUE(body.contains("msg"));

    // Companies of another group are not reachable from this one.
    TcliService cli(conn);
    // Company 501 exists in group paghe2, as seen above. Here it is reported as not found, without
    // a hint that it belongs elsewhere.
    EXPECT_FALSE(cli.Get(monthPath(501, "2024-02-01", "2024-02-29")));
    EXPECT_EQ(lastShown(), "Dati non trovati\r\rAzienda 501 non trovata");
}

// First the structure common to several months, then single employees of the seed whose dates,
// splits and states the program has to handle.
TEST_F(DevServer, MonthDocumentShape) {
    TcliService cli(conn);
    struct Month {
        const char* dal;
        const char* al;
        int days;
    };
    // The two Februaries differ by the leap day; with a month of 30 and one of 31 days the four
    // possible lengths are covered.
    for (const Month m :
         {Month{"2024-02-01", "2024-02-29", 29}, Month{"2023-02-01", "2023-02-28", 28},
          Month{"2024-04-01", "2024-04-30", 30}, Month{"2024-12-01", "2024-12-31", 31}}) {
        SCOPED_TRACE(m.dal);
        ASSERT_TRUE(cli.Get(monthPath(12, m.dal, m.al)));
        // A reference into the reply held by cli, good until the next request, which comes only in
        // the next round.
        const TJson& doc = *cli.Data();
        EXPECT_EQ(doc["codice_azienda"], 12);
        EXPECT_EQ(doc["codice_unita_produttiva"], 0);
        EXPECT_EQ(doc["dal"], m.dal);
        EXPECT_EQ(doc["al"], m.al);
        ASSERT_EQ(doc["dipendenti"].size(), 5u);
        for (const TJson& e : doc["dipendenti"]) {
            // One entry for each day of the month, also for those hired or leaving in the middle
            // of it.
            EXPECT_EQ(e["hlv"].size(), static_cast<size_t>(m.days));
            for (const char* member : {"codice", "cognome", "nome", "assunzione", "licenziamento",
                                       "codice_fiscale", "inquadramento", "comunicazioni", "stato",
                                       "operazione", "tipo_gestione_presenze", "cau"})
                EXPECT_TRUE(e.contains(member)) << member;
            for (const TJson& k : e["cau"]) {
                EXPECT_TRUE(k["incOrd"].is_boolean());
                // A day that is listed has at least one split, so a reader can take the first
                // without testing.
                for (const TJson& g : k["gg"])
                    EXPECT_FALSE(g["cdc"].empty());
            }
        }
    }

    // February 2024, narrowed to unit 1: the cases of the seed.
    ASSERT_TRUE(cli.Get(monthPath(12, "2024-02-01", "2024-02-29", 1)));
    // A copy, because cli is used again below and doc is then assigned the new month.
    TJson doc = *cli.Data();
    EXPECT_EQ(doc["codice_unita_produttiva"], 1);
    std::vector<std::string> codici;
    for (const TJson& e : doc["dipendenti"])
        codici.push_back(str(e["codice"]));
    // Five employees in the company, three in this unit: the parameter narrows the list and keeps
    // its order.
    EXPECT_EQ(codici, (std::vector<std::string>{"1001", "1002", "1005"}));

    const TJson* hired = employee(doc, 1002);
    ASSERT_TRUE(hired);
    EXPECT_EQ((*hired)["assunzione"], "2024-02-16");
    // The index is the day less one: 14 is the 15th, still without a contract, and 15 is the 16th,
    // the day of hiring.
    EXPECT_EQ((*hired)["hlv"][14]["ccnl"], 0);
    EXPECT_EQ((*hired)["hlv"][15]["ccnl"], 101);
    const TJson* split = employee(doc, 1001);
    ASSERT_TRUE(split);
    EXPECT_TRUE((*split)["licenziamento"].is_null());
    // One day divided between two splits is enough; which day it is does not matter.
    bool twoSplits = false;
    for (const TJson& g : (*split)["cau"][0]["gg"])
        twoSplits = twoSplits || g["cdc"].size() == 2;
    EXPECT_TRUE(twoSplits);
    EXPECT_EQ((*employee(doc, 1005))["operazione"], "1");

    ASSERT_TRUE(cli.Get(monthPath(12, "2024-02-01", "2024-02-29", 3)));
    // The pointers taken from the previous document are no longer valid after this, so employees
    // are looked up again.
    doc = *cli.Data();
    const TJson* leaving = employee(doc, 1003);
    ASSERT_TRUE(leaving);
    EXPECT_EQ((*leaving)["licenziamento"], "2024-02-12");
    // The last day still counts: index 11 is the 12th, with the contract, and index 12 the 13th,
    // with none.
    EXPECT_EQ((*leaving)["hlv"][11]["ccnl"], 101);
    EXPECT_EQ((*leaving)["hlv"][12]["ccnl"], 0);
    EXPECT_EQ((*employee(doc, 1004))["tipo_gestione_presenze"], 2);

    // April 2024: Easter Monday (1st) and Liberation Day (25th) are holidays.
    ASSERT_TRUE(cli.Get(monthPath(20, "2024-04-01", "2024-04-30")));
    doc = *cli.Data();
    const TJson* locked = employee(doc, 2001);
    ASSERT_TRUE(locked);
    EXPECT_EQ((*locked)["stato"], 2);
    // Index 0 is the 1st and index 24 the 25th, both holidays; index 1, the 2nd, shows that the
    // flag is not set throughout.
    EXPECT_EQ((*locked)["hlv"][0]["fs"], 1);
    EXPECT_EQ((*locked)["hlv"][24]["fs"], 1);
    EXPECT_EQ((*locked)["hlv"][1]["fs"], 0);
    EXPECT_EQ((*locked)["hlv"][24]["h"], 0);
    EXPECT_TRUE(employee(doc, "A-07")) << "codes may be texts";

    // A month partly closed on the server: the editable period starts later.
    ASSERT_TRUE(cli.Get(monthPath(30, "2024-03-01", "2024-03-31")));
    // The request began on the 1st and the reply begins on the 11th, so a client must take the
    // period from the document and not from its own query.
    EXPECT_EQ((*cli.Data())["dal"], "2024-03-11");
    EXPECT_EQ((*cli.Data())["al"], "2024-03-31");
}

// The server has to keep what it does not know: unknown members are added to the document, an
// employee and a day, and the whole text is compared afterwards.
TEST_F(DevServer, PutThenGetReturnsTheSameDocumentAlsoAfterARestart) {
    const QString path = monthPath(12, "2024-03-01", "2024-03-31", 1);
    TcliService cli(conn);
    ASSERT_TRUE(cli.Get(path));
    // A reference, so the edits below change the document that the PUT without a body argument
    // sends.
    TJson& doc = *cli.Data();
    doc["estensione_client"] = {{"nota", "sconosciuta"}, {"n", 1.25}};
    TJson& e = doc["dipendenti"][0];
    e["stato"] = 1;
    e["comunicazioni"] = "Rientro anticipato";
    e["campo_futuro"] = TJson::array({1, "due", nullptr});
    // 6.75 and 1.25 have exact binary forms, so rounding cannot be the cause of a difference.
    e["cau"][0]["gg"][0]["cdc"][0]["h"] = 6.75;
    e["cau"][0]["gg"][0]["extra"] = true;
    // A causale without any day must survive too, and not be dropped as empty.
    e["cau"].push_back(
        {{"cod", 40}, {"iTp", 4}, {"incOrd", false}, {"decOrd", true}, {"gg", TJson::array()}});
    // Copied before the PUT, so the comparison does not depend on what the call does with the
    // reply it holds.
    const TJson sent = doc;
    ASSERT_TRUE(cli.Put(path)) << lastShown().toStdString();

    TcliService again(conn);
    ASSERT_TRUE(again.Get(path));
    // Compared as text, which is stricter than comparing values: 1 and 1.0 are equal as JSON
    // numbers but not when written.
    EXPECT_EQ(again.Data()->dump(), sent.dump());

    // Another unit and another month are not touched.
    ASSERT_TRUE(again.Get(monthPath(12, "2024-03-01", "2024-03-31", 3)));
    // The PUT named unit 1 and March; unit 3 and April are each stored apart.
    EXPECT_FALSE(again.Data()->contains("estensione_client"));
    ASSERT_TRUE(again.Get(monthPath(12, "2024-04-01", "2024-04-30", 1)));
    EXPECT_FALSE(again.Data()->contains("estensione_client"));

    // A server started on the same data folder serves what was stored.
    TDevServer restarted({"--data", srv.dataDir()});
    // The first server is still running, so the second can know the month only from the files.
    ASSERT_TRUE(restarted.started()) << restarted.error().toStdString();
    TJSONServerConnection other = restarted.connection();
    TcliService later(other);
    ASSERT_TRUE(later.Get(path));
    EXPECT_EQ(later.Data()->dump(), sent.dump());
}

TEST_F(DevServer, MonthRepliesKeepTheirBytes) {
    // Digests of the replies as the server has sent them so far: they change with the
    // month generator or the seed data, never with the way a reply is produced.
    TDevServer s({"--synthetic-company", "50", "--seed", "7"});
    // Size and seed are fixed because the digests of company 900 depend on them.
    ASSERT_TRUE(s.started()) << s.error().toStdString();
    const struct {
        QString path;
        const char* digest;
    } months[] = {
        {monthPath(12, "2024-02-01", "2024-02-29"),
         "276ce1785e41f4631dfc75b7a2f9c03300d22de672c5f5dbc9f8a661851a2d87"},
        {monthPath(20, "2024-04-01", "2024-04-30"),
         "ebee1b7158ffa36b35c8951eea2e432f43c06fe17a96399fa655d413d96042d6"},
        {monthPath(30, "2024-03-01", "2024-03-31"),
         "d0c48f230115da21ee5ded662cdba8d715c8a9eec118deeb4f535f7c53e57583"},
        {monthPath(900, "2024-03-01", "2024-03-31"),
         "a0101a26bbfaea98e47a369279b472d438804f1ff78c171014181df524a1cc15"},
        {monthPath(900, "2024-02-10", "2024-02-29", 2),
         "50372f6de031d854e953ab2d9c9c64a66422794ead70c8c2a8da861ae586f3c4"},
    };
    for (const auto& m : months) {
        SCOPED_TRACE(m.path.toStdString());
        const std::string first = rawGet(s, m.path);
        // Separates a failed request from changed bytes, which would otherwise both appear as a
        // wrong digest.
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(sha256(first), m.digest);
        // The comparison is made inside EXPECT_TRUE so that a failure does not print two whole
        // months. The property matters to edited, which parses and dumps a reply.
        EXPECT_TRUE(TJson::parse(first).dump() == first) << "not as the document's own dump";
        // The second request may be answered in another way than the first, but with the same
        // bytes.
        EXPECT_EQ(sha256(rawGet(s, m.path)), m.digest) << "asked again";
    }
}

// The stored document belongs to company, unit and month; the days in the query do not divide it.
// Two periods of March must therefore follow each PUT, while unit 1 and April must not move.
TEST_F(DevServer, EveryPeriodOfAMonthSendsWhatThePutStored) {
    const QString whole = monthPath(12, "2024-03-01", "2024-03-31");
    const QString late = monthPath(12, "2024-03-11", "2024-03-31");
    const QString unit = monthPath(12, "2024-03-01", "2024-03-31", 1);
    const QString april = monthPath(12, "2024-04-01", "2024-04-30");
    // Both periods of March are kept before the PUT.
    const std::string built = rawGet(srv, late);
    // Taken before the first PUT, to be compared after both.
    const std::string unitBefore = rawGet(srv, unit);
    const std::string aprilBefore = rawGet(srv, april);
    ASSERT_FALSE(built.empty());

    TcliService cli(conn);
    ASSERT_TRUE(cli.Get(whole));
    (*cli.Data())["dipendenti"][0]["comunicazioni"] = "Primo invio";
    ASSERT_TRUE(cli.Put(whole)) << lastShown().toStdString();
    // After the PUT cli still holds the document it sent, so its dump is what the server should
    // have stored.
    const std::string first = cli.Data()->dump();
    EXPECT_EQ(sha256(rawGet(srv, whole)), sha256(first));
    EXPECT_EQ(sha256(rawGet(srv, late)), sha256(first)) << "the period asked before the PUT";

    (*cli.Data())["dipendenti"][0]["comunicazioni"] = "Secondo invio";
    // Sent under the shorter period, it replaces the same stored month, as the request for the
    // whole month then shows.
    ASSERT_TRUE(cli.Put(late)) << lastShown().toStdString();
    const std::string second = cli.Data()->dump();
    EXPECT_EQ(sha256(rawGet(srv, late)), sha256(second));
    EXPECT_EQ(sha256(rawGet(srv, whole)), sha256(second));
    // Unit 1 has a document of its own, even though its employees belong to the company just
    // saved.
    EXPECT_EQ(sha256(rawGet(srv, unit)), sha256(unitBefore));
    EXPECT_EQ(sha256(rawGet(srv, april)), sha256(aprilBefore));

    // The close of work leaves the document as it is.
    TcliService pdf(conn);
    // With "email=true" this request closes the month, after which a PUT would be refused; reading
    // it must go on as before.
    ASSERT_TRUE(
        pdf.Get(monthPath(12, "2024-03-01", "2024-03-31", 0, QStringLiteral("presenze.pdf")) +
                "&email=true"));
    EXPECT_EQ(sha256(rawGet(srv, whole)), sha256(second));

    // A server that reads the stored month anew sends the same bytes.
    TDevServer restarted({"--data", srv.dataDir()});
    ASSERT_TRUE(restarted.started()) << restarted.error().toStdString();
    // Asked by the shorter period, so the rule is checked on a month read from the file as well.
    EXPECT_EQ(sha256(rawGet(restarted, late)), sha256(second));
}

// The tag has to change with the bytes and with nothing else: neither a repeated request nor
// another server process may alter it.
TEST_F(DevServer, MonthETagFollowsTheBytesSent) {
    const QString march = monthPath(12, "2024-03-01", "2024-03-31");
    const QString late = monthPath(12, "2024-03-11", "2024-03-31");
    const TExchange first = getMonth(srv, march);
    ASSERT_EQ(first.status, 200);
    ASSERT_TRUE(first.etag);
    // The anchors and the opening quote exclude a weak tag, which begins with W/. At least 16
    // hexadecimal digits are required.
    EXPECT_TRUE(QRegularExpression(R"(^"[0-9a-f]{16,}"$)")
                    .match(QString::fromStdString(*first.etag))
                    .hasMatch())
        << "a strong tag: " << *first.etag;
    EXPECT_EQ(getMonth(srv, march).etag, first.etag) << "asked again";
    // Other bytes, another tag.
    for (const QString& other :
         {late, monthPath(12, "2024-03-01", "2024-03-31", 1),
          monthPath(12, "2024-04-01", "2024-04-30"), monthPath(20, "2024-03-01", "2024-03-31")}) {
        // The shorter period of March is among these: before a PUT its reply differs from the full
        // month's, whereas after one both send the stored document.
        const TExchange x = getMonth(srv, other);
        ASSERT_TRUE(x.etag) << other.toStdString();
        EXPECT_NE(*x.etag, *first.etag) << other.toStdString();
    }

    // A PUT without If-Match is stored as ever and tells the tag of what is stored now.
    const std::string stored = edited(first.body, "Nuovo invio");
    // The tag in this reply saves the client a new GET before its next conditional PUT.
    const TExchange put = putMonth(srv, march, stored);
    ASSERT_EQ(put.status, 200) << put.body;
    ASSERT_TRUE(put.etag);
    EXPECT_NE(*put.etag, *first.etag);
    const TExchange after = getMonth(srv, march);
    // The body comes back as it was sent, not written anew by the server, so the tag of the PUT
    // also fits the GET.
    EXPECT_EQ(after.body, stored);
    EXPECT_EQ(after.etag, put.etag);
    EXPECT_EQ(getMonth(srv, late).etag, put.etag) << "every period sends the stored month";

    // The same bytes read back by another server carry the same tag.
    TDevServer restarted({"--data", srv.dataDir()});
    ASSERT_TRUE(restarted.started()) << restarted.error().toStdString();
    EXPECT_EQ(getMonth(restarted, march).etag, put.etag);
    // April was never stored: each server builds it by itself, and the tags still agree.
    EXPECT_EQ(getMonth(restarted, monthPath(12, "2024-04-01", "2024-04-30")).etag,
              getMonth(srv, monthPath(12, "2024-04-01", "2024-04-30")).etag);
    // Other replies carry none.
    httplib::Client raw("127.0.0.1", srv.port());
    raw.set_basic_auth("demo", "demo");
    const auto aziende = raw.Get("/cgi-bin/mlapi/v1/groups/studio/aziende");
    ASSERT_TRUE(aziende);
    EXPECT_FALSE(aziende->has_header("ETag"));
}

// Each case sends a different body under one form of If-Match. Then the reply, the month read back
// and the file on disk must all tell the same story: stored, or left as it was.
TEST_F(DevServer, PutHonoursIfMatch) {
    const QString path = monthPath(12, "2024-05-01", "2024-05-31", 1);
    // The name is made of company, unit and month, below the folder of the group.
    const QString file = srv.dataDir() + "/stato/studio/presenze/12_1_2024-05.json";
    // Opens the file anew at each call, so it returns what is on disk at that moment; a missing
    // file gives no bytes.
    const auto storedFile = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const TExchange read = getMonth(srv, path);
    ASSERT_TRUE(read.etag);
    const std::string stale = *read.etag;
    // This unconditional PUT changes the month, which turns the tag read just before into a stale
    // one. It also creates the file that the cases compare.
    ASSERT_EQ(putMonth(srv, path, edited(read.body, "Primo invio")).status, 200);

    // "$C" stands for the current tag, "$S" for a stale one, "$c" for the current one unquoted.
    struct Case {
        const char* what;
        std::vector<std::string> fields; // If-Match header fields
        int status;
    };
    // The comparison is strong: a weak form of the current tag does not match, and a star counts
    // only when it stands alone.
    const Case cases[] = {
        {"the current tag", {"$C"}, 200},
        {"a stale tag", {"$S"}, 412},
        {"any tag", {"*"}, 200},
        {"a list holding the current", {R"("altro", $S,$C )"}, 200},
        {"a list without it", {R"($S, "altro")"}, 412},
        {"two fields, the second holding it", {"$S", "$C"}, 200},
        {"the current tag weak", {"W/$C"}, 412},
        {"a list of the weak and a stale", {"W/$C, $S"}, 412},
        {"the current tag unquoted", {"$c"}, 412},
        {"a star in a list", {"$S, *"}, 412},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read again for each case, because an accepted PUT gives the month another tag.
        const TExchange before = getMonth(srv, path);
        ASSERT_TRUE(before.etag);
        const QByteArray fileBefore = storedFile();
        // Without this, a refused case could pass by comparing two missing files.
        ASSERT_FALSE(fileBefore.isEmpty());
        httplib::Headers headers;
        for (const std::string& field : c.fields) {
            QString value = QString::fromStdString(field);
            // replace distinguishes capitals, so "$C" and "$c" are two marks: for the tag "ab" the
            // first gives it with its quotes, the second without.
            value.replace("$C", QString::fromStdString(*before.etag))
                .replace("$S", QString::fromStdString(stale))
                .replace("$c", QString::fromStdString(*before.etag).remove('"'));
            // Headers keeps repeated names, so two fields are sent as two separate If-Match lines.
            headers.emplace("If-Match", value.toStdString());
        }
        // The text of the case makes the body new each time, so an accepted PUT has to produce a
        // new tag.
        const std::string body = edited(before.body, c.what);
        const TExchange put = putMonth(srv, path, body, headers);
        EXPECT_EQ(put.status, c.status) << put.body;
        const TExchange after = getMonth(srv, path);
        if (c.status == 200) {
            EXPECT_EQ(after.body, body);
            // The tag told by the PUT must be the one a later GET sends, or the client's next save
            // would be refused.
            EXPECT_EQ(put.etag, after.etag);
            EXPECT_NE(after.etag, before.etag);
            EXPECT_EQ(storedFile().toStdString(), body);
        } else {
            const TJson reply = TJson::parse(put.body, nullptr, false);
            EXPECT_EQ(reply.value("msg", ""),
                      "Le presenze di Maggio 2024 sono state modificate da un altro utente dopo "
                      "la lettura: nulla è stato registrato")
                << put.body;
            // A refusal carries no tag, so a client cannot retry without reading the month again.
            EXPECT_FALSE(put.etag);
            EXPECT_EQ(after.body, before.body);
            EXPECT_EQ(after.etag, before.etag);
            // The file is compared as well, since the reply to a GET alone would not show a write
            // to disk.
            EXPECT_EQ(storedFile(), fileBefore);
        }
    }

    // The month's own refusals come before the condition.
    const httplib::Headers staleTag{{"If-Match", stale}};
    // The stale tag alone would give 412; the 400 shows that the period, which spans two months,
    // is judged first.
    const TExchange badPeriod =
        putMonth(srv, monthPath(12, "2024-05-01", "2024-06-30", 1), read.body, staleTag);
    EXPECT_EQ(badPeriod.status, 400);
    TcliService pdf(conn);
    ASSERT_TRUE(
        pdf.Get(monthPath(12, "2024-05-01", "2024-05-31", 1, QStringLiteral("presenze.pdf")) +
                "&email=true"));
    // The month is closed by now, and 409 wins over the 412 that the stale tag would bring.
    EXPECT_EQ(putMonth(srv, path, read.body, staleTag).status, 409);
}

// Checks that comparing the tag and storing the month are one step on the server: if two requests
// could pass the comparison before either wrote, more than one would get 200.
TEST_F(DevServer, OfPutsWithTheSameTagOnlyOneIsStored) {
    const QString path = monthPath(20, "2024-06-01", "2024-06-30");
    const TExchange read = getMonth(srv, path);
    ASSERT_TRUE(read.etag);
    constexpr int kClerks = 8;
    std::vector<std::string> bodies;
    // Each clerk sends a text of its own, so the stored month tells who won.
    for (int i = 0; i < kClerks; ++i)
        bodies.push_back(edited(read.body, "Impiegato " + std::to_string(i)));
    // Given its full size beforehand: each thread writes only its own element, so no lock is
    // needed.
    std::vector<int> status(kClerks, 0);
    {
        std::vector<std::thread> clerks;
        // The index is captured by value, because the loop goes on changing it while the threads
        // run.
        for (int i = 0; i < kClerks; ++i)
            clerks.emplace_back([&, i] {
                status[std::size_t(i)] =
                    putMonth(srv, path, bodies[std::size_t(i)], {{"If-Match", *read.etag}}).status;
            });
        // The statuses may be read only after every thread has ended.
        for (std::thread& t : clerks)
            t.join();
    }
    // One 200 and seven 412 make up the eight, so a lost connection, which would leave 0, cannot
    // go unnoticed.
    EXPECT_EQ(std::count(status.begin(), status.end(), 200), 1);
    EXPECT_EQ(std::count(status.begin(), status.end(), 412), kClerks - 1);
    const auto winner = std::find(status.begin(), status.end(), 200);
    ASSERT_NE(winner, status.end());
    // The position of the 200 is also the position of the body that must have been stored.
    EXPECT_EQ(getMonth(srv, path).body, bodies[std::size_t(winner - status.begin())]);
}

// Stands for servers that know no tags: they send none and a condition has no effect on them.
TEST_F(DevServer, WithoutETagsIfMatchIsIgnored) {
    TDevServer plain({"--no-etag"});
    ASSERT_TRUE(plain.started()) << plain.error().toStdString();
    const QString path = monthPath(12, "2024-03-01", "2024-03-31");
    const TExchange read = getMonth(plain, path);
    ASSERT_EQ(read.status, 200);
    EXPECT_FALSE(read.etag);
    // The first two would be refused with 412 by a server with tags, as they match nothing; here
    // they must be stored like the star.
    for (const char* tag : {R"("vecchio")", R"(W/"vecchio")", "*"}) {
        SCOPED_TRACE(tag);
        const std::string body = edited(read.body, tag);
        const TExchange put = putMonth(plain, path, body, {{"If-Match", tag}});
        EXPECT_EQ(put.status, 200) << put.body;
        // Neither the PUT nor the GET after it may carry a tag, or a client would start sending
        // conditions.
        EXPECT_FALSE(put.etag);
        const TExchange after = getMonth(plain, path);
        EXPECT_EQ(after.body, body);
        EXPECT_FALSE(after.etag);
    }

    QProcess help;
    help.start(TDevServer::program(), {"--help"});
    // The output is complete only once the process has ended, so it is awaited before reading.
    ASSERT_TRUE(help.waitForFinished(15000));
    EXPECT_TRUE(help.readAllStandardOutput().contains("--no-etag"));
}

// The month goes from open to closed within the test: the same PUT is accepted before the
// print-out is sent by e-mail and refused after it.
TEST_F(DevServer, ClosedMonthStillAnswersButRefusesPut) {
    const QString path = monthPath(20, "2024-05-01", "2024-05-31");
    TcliService cli(conn);
    // A second service for the print-out, so its reply does not take the place of the month held
    // by cli.
    TcliService pdfser(conn);
    ASSERT_TRUE(cli.Get(path));
    ASSERT_TRUE(cli.Put(path));

    // The e-mail parameter is what closes the month; no message may appear for it, and the count
    // of one below relies on that.
    ASSERT_TRUE(
        pdfser.Get(monthPath(20, "2024-05-01", "2024-05-31", 0, QStringLiteral("presenze.pdf")) +
                   "&email=true"));
    EXPECT_TRUE(ui.shown.isEmpty());

    // Reading a closed month still works; it is read anew so that the edit starts from the
    // server's state.
    ASSERT_TRUE(cli.Get(path));
    (*cli.Data())["dipendenti"][1]["comunicazioni"] = "troppo tardi";
    EXPECT_FALSE(cli.Put(path));
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].text.startsWith("Lavori chiusi\r\rLavori di Maggio 2024"))
        << ui.shown[0].text.toStdString();
    // Replaces the edited copy in cli, otherwise the check below would find the refused text in
    // memory.
    ASSERT_TRUE(cli.Get(path));
    EXPECT_NE((*cli.Data())["dipendenti"][1]["comunicazioni"], "troppo tardi");

    // The next month and another company stay open.
    ASSERT_TRUE(cli.Get(monthPath(20, "2024-06-01", "2024-06-30")));
    // The close concerns one company and one month: June of company 20 and May of company 12 are
    // still accepted.
    EXPECT_TRUE(cli.Put(monthPath(20, "2024-06-01", "2024-06-30")));
    ASSERT_TRUE(cli.Get(monthPath(12, "2024-05-01", "2024-05-31")));
    EXPECT_TRUE(cli.Put(monthPath(12, "2024-05-01", "2024-05-31")));
}

// One call asks for the print-out, downloads it from the address in the reply and opens it; the
// test checks the address, the file saved and its content.
TEST_F(DevServer, PrintOutIsAPdfDownloadedWithoutCredentials) {
    TcliService pdfser(conn);
    const QString path =
        monthPath(12, "2024-02-01", "2024-02-29", 3, QStringLiteral("presenze.pdf"));
    ASSERT_TRUE(pdfser.ViewPDF(path)) << lastShown().toStdString();
    const std::string url = (*pdfser.Data())["URL"];
    EXPECT_EQ(url.rfind(QString(srv.origin() + "/files/").toStdString(), 0), 0u) << url;
    const QString name = ExtractUrlFileName(QString::fromStdString(url));
    // Built from company, unit and month: 12, 3 and February 2024.
    EXPECT_EQ(name, "Presenze_12_3_2024-02.pdf");
    ASSERT_EQ(ui.opened.size(), 1);
    // The download goes to the program's documents folder and not to tmp, which is why the test
    // removes it at the end.
    QFile local(TcliService::DocumentsFolder() + name);
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    const QByteArray pdf = local.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // The name is found by searching the bytes, so the text of the document has to be stored
    // uncompressed.
    EXPECT_TRUE(pdf.contains("Esposito Luca"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    // Closed before removal, since Windows does not delete an open file.
    local.close();
    QFile::remove(local.fileName());

    // Each print-out has its own unguessable address; a made-up one is not served.
    ASSERT_TRUE(pdfser.Get(path));
    EXPECT_NE((*pdfser.Data())["URL"], url);
    httplib::Client raw("127.0.0.1", srv.port());
    // The file name is right and only the folder is invented, so the 404 shows that the name alone
    // gives no access.
    const auto res = raw.Get("/files/00000000000000000000000000000000/" + name.toStdString());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
}

TEST_F(DevServer, UpdateOfferCarriesEncryptedCredentials) {
    TcliService cli(conn);
    ASSERT_TRUE(cli.Get("apps/morlu/1.0.0.0"));
    // An empty object is what TUpdateService::HasNewVersion takes as no offer.
    EXPECT_EQ(*cli.Data(), TJson::object()) << "no offer configured";

    TDevServer offering({"--update-offer", "1.2.3.5", "--update-url",
                         "ftp://127.0.0.1/setup/PresenzeSetup.exe", "--update-username", "ftpuser",
                         "--update-password", "p4ss word", "--update-passphrase", kPassphrase});
    ASSERT_TRUE(offering.started()) << offering.error().toStdString();
    TJSONServerConnection single = offering.connection(QString());
    TcliService upd(single);
    ASSERT_TRUE(upd.Get("apps/morlu/1.2.3.4"));
    const TJson offer = *upd.Data();
    EXPECT_EQ(offer["versione"], "1.2.3.5");
    EXPECT_EQ(offer["url"], "ftp://127.0.0.1/setup/PresenzeSetup.exe");
    const QString user = QString::fromStdString(offer["username"]);
    const QString password = QString::fromStdString(offer["password"]);
    EXPECT_NE(user, "ftpuser");
    // Decrypted with the program's own cipher, which shows that server and client agree on its
    // format.
    EXPECT_EQ(TAES(kPassphrase).DecryptString(user), "ftpuser");
    EXPECT_EQ(TAES(kPassphrase).DecryptString(password), "p4ss word");
    // The password has 9 bytes and the decoded field 33, that is 24 more: the length is not
    // rounded up to whole blocks.
    EXPECT_EQ(QByteArray::fromBase64(password.toLatin1()).size(), 24 + 9);

    // The program may have the offered version or a later one; in both cases nothing is offered,
    // so no downgrade is proposed.
    for (const char* current : {"1.2.3.5", "2.0.0.0"}) {
        ASSERT_TRUE(upd.Get(QStringLiteral("apps/morlu/") + current));
        EXPECT_EQ(*upd.Data(), TJson::object()) << current;
    }
}

TEST_F(DevServer, UpdateOfferPassphraseComesFromOptionOrEnvironment) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A passphrase set where the tests run would reach the child process and let it start, so it
    // is taken out first.
    env.remove("PRESENZE_UPDATE_PASSPHRASE");
    p.setProcessEnvironment(env);
    p.start(TDevServer::program(),
            {"--port", "0", "--data", TDevServer::seedDir(), "--update-offer", "9.9",
             "--update-url", "ftp://h/f.exe", "--update-username", "u", "--update-password", "p"});
    // The server ends by itself only if it refuses to start; one that went on serving would make
    // this wait fail.
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().contains("passphrase"));

    // The installation may hand it over in the environment instead of the command line.
    qputenv("PRESENZE_UPDATE_PASSPHRASE", kPassphrase);
    // The server process takes the environment it finds when it is started, so the variable has to
    // be set before this line.
    TDevServer fromEnv({"--update-offer", "9.9", "--update-url", "ftp://h/f.exe",
                        "--update-username", "u", "--update-password", "p"});
    // Removed before the assertion, which would leave the test on failure with the variable still
    // set for the tests that follow.
    qunsetenv("PRESENZE_UPDATE_PASSPHRASE");
    ASSERT_TRUE(fromEnv.started()) << fromEnv.error().toStdString();
    TJSONServerConnection login = fromEnv.connection();
    TcliService upd(login);
    ASSERT_TRUE(upd.Get("apps/morlu/1.0.0.0"));
    EXPECT_EQ(TAES(kPassphrase).DecryptString(QString::fromStdString((*upd.Data())["username"])),
              "u");
}

// Sends one wrong thing at a time, in the body or in the path, and then verifies that none of it
// reached the stored data.
TEST_F(DevServer, BadInputIsRefusedWithAMessageAndNothingIsStored) {
    const std::string base = "/cgi-bin/mlapi/v1/groups/studio/aziende/";
    const std::string feb = "presenze?dal=2024-02-01&al=2024-02-29";
    // Correct for company 12 in February, so with it only the path can be the cause of a refusal.
    // The member "x" marks it, to be looked for at the end.
    const std::string good =
        R"({"codice_azienda":12,"codice_unita_produttiva":0,"dal":"2024-02-01","al":"2024-02-29","x":1})";
    struct Case {
        const char* what;
        std::string path;
        std::string body;
        int status;
        // Only a part of the message, enough to know that the refusal has the expected cause and
        // not another.
        const char* msg;
    };
    // In the dates both form and calendar count: 30 February is well written but does not exist,
    // and a number is not a date.
    const Case cases[] = {
        {"malformed JSON", base + "12/" + feb, R"({"codice_azienda":12,)", 400, "JSON"},
        {"not an object", base + "12/" + feb, "[1,2]", 400, "oggetto"},
        {"no codice_azienda", base + "12/" + feb,
         R"({"codice_unita_produttiva":0,"dal":"2024-02-01","al":"2024-02-29"})", 400,
         "manca \"codice_azienda\""},
        {"no codice_unita_produttiva", base + "12/" + feb,
         R"({"codice_azienda":12,"dal":"2024-02-01","al":"2024-02-29"})", 400,
         "manca \"codice_unita_produttiva\""},
        {"no dal", base + "12/" + feb,
         R"({"codice_azienda":12,"codice_unita_produttiva":0,"al":"2024-02-29"})", 400,
         "manca \"dal\""},
        {"no al", base + "12/" + feb,
         R"({"codice_azienda":12,"codice_unita_produttiva":0,"dal":"2024-02-01"})", 400,
         "manca \"al\""},
        {"bad date", base + "12/" + feb,
         R"({"codice_azienda":12,"codice_unita_produttiva":0,"dal":"2024-02-30","al":"2024-02-29"})",
         400, "Data non valida"},
        {"date not a text", base + "12/" + feb,
         R"({"codice_azienda":12,"codice_unita_produttiva":0,"dal":20240201,"al":"2024-02-29"})",
         400, "Data non valida"},
        {"other company in body", base + "12/" + feb,
         R"({"codice_azienda":20,"codice_unita_produttiva":0,"dal":"2024-02-01","al":"2024-02-29"})",
         400, "codice_azienda"},
        {"other month in body", base + "12/" + feb,
         R"({"codice_azienda":12,"codice_unita_produttiva":0,"dal":"2024-03-01","al":"2024-03-31"})",
         400, "fuori dal mese"},
        {"unknown company", base + "99/" + feb, good, 404, "Azienda 99"},
        {"bad query date", base + "12/presenze?dal=2024-13-01&al=2024-13-31", good, 400,
         "Periodo non valido"},
        {"no query dates", base + "12/presenze", good, 400, "Periodo non valido"},
        {"period across months", base + "12/presenze?dal=2024-02-01&al=2024-03-31", good, 400,
         "un solo mese"},
        {"unknown unit", base + "12/" + feb + "&codice_unita_produttiva=7", good, 404,
         "Unità produttiva 7"},
    };
    // Malformed bodies could not be sent through TcliService, which starts from a JSON document.
    httplib::Client raw("127.0.0.1", srv.port());
    raw.set_basic_auth("demo", "demo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto res = raw.Put(c.path, c.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        // Parsing without exceptions turns a reply that is not JSON into a value that is no
        // object, so the next line fails with the body printed.
        const TJson body = TJson::parse(res->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << res->body;
        // A missing "msg" becomes the text "null", in which none of the expected parts is found.
        EXPECT_NE(str(body.value("msg", TJson())).find(c.msg), std::string::npos) << res->body;
    }
    // Bad periods are refused on GET as well.
    const auto get = raw.Get(base + "12/presenze?dal=ieri&al=oggi");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 400);

    // Nothing was stored and the server goes on serving.
    TcliService cli(conn);
    ASSERT_TRUE(cli.Get(monthPath(12, "2024-02-01", "2024-02-29")));
    EXPECT_FALSE(cli.Data()->contains("x"));
    EXPECT_TRUE(cli.Data()->contains("dipendenti"));
    // The folder is made at the first store, so its absence covers every company and month at
    // once.
    EXPECT_FALSE(QDir(srv.dataDir() + "/stato/studio/presenze").exists());
}

// Two servers: the first only sends requests on to the second, which answers them.
TEST_F(DevServer, RedirectsToAnotherBaseAreFollowedAndRemembered) {
    TDevServer moved({"--redirect-to", srv.origin()});
    ASSERT_TRUE(moved.started()) << moved.error().toStdString();
    TJSONServerConnection login = moved.connection();
    TcliService cli(login);
    ASSERT_TRUE(cli.Get("aziende"));
    // The service changes the connection it was given, so later requests with the same login go
    // straight to the new address.
    EXPECT_EQ(login.Port, srv.port());
    EXPECT_EQ(login.Host, "http://127.0.0.1");
    // The first server answered the request once, with the redirect.
    EXPECT_EQ(moved.requests({"GET /cgi-bin/mlapi/v1/groups/studio/aziende -> 307"}, 1), 1);
}

TEST_F(DevServer, RequestLogHasALinePerRequest) {
    TcliService cli(conn);
    ASSERT_TRUE(cli.Get("user"));
    // Only the login differs between the two requests, so the log has to show the same path once
    // with 200 and once with 401.
    conn.Password = "x";
    TcliService refused(conn);
    EXPECT_FALSE(refused.Get("user"));
    // The server logs a request after answering it: the lines are awaited.
    EXPECT_EQ(srv.requests({"GET /cgi-bin/mlapi/v1/groups/studio/user -> 200"}, 1), 1)
        << srv.output().toStdString();
    EXPECT_EQ(srv.requests({"GET /cgi-bin/mlapi/v1/groups/studio/user -> 401"}, 1), 1)
        << srv.output().toStdString();
}

TEST_F(DevServer, ServesHttps) {
    QProcess openssl;
    openssl.setWorkingDirectory(tmp.path());
    // The certificate is its own issuer and is made for the test. It names the address in
    // subjectAltName because the client connects by number and checks the name against it.
    openssl.start("openssl",
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    TDevServer tls({"--tls-cert", tmp.filePath("cert.pem"), "--tls-key", tmp.filePath("key.pem")});
    ASSERT_TRUE(tls.started()) << tls.error().toStdString();
    EXPECT_TRUE(tls.origin().startsWith("https://"));
    // Points the program to the certificate to trust; without it a certificate that no known
    // authority signed would be refused.
    qputenv("PRESENZE_CAFILE", tmp.filePath("cert.pem").toLocal8Bit());
    TJSONServerConnection secure = tls.connection();
    TcliService cli(secure);
    const bool ok = cli.Get("aziende");
    // Removed before the result is asserted, so that a failure does not leave it to the tests that
    // follow.
    qunsetenv("PRESENZE_CAFILE");
    ASSERT_TRUE(ok) << lastShown().toStdString();
    const std::string link = (*cli.Data())[0]["UNITA_PRODUTTIVE"]["URL"];
    // The links in the replies must keep the https scheme, or the next request would leave the
    // encrypted connection.
    EXPECT_EQ(link.rfind("https://127.0.0.1:", 0), 0u) << link;
}

TEST_F(DevServer, SyntheticCompanyIsDeterministic) {
    const QString path = monthPath(900, "2024-03-01", "2024-03-31");
    // Starts a server, takes a copy of the month and stops the server on return, so two calls
    // share no memory. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    const auto month = [&](const QStringList& args) {
        TDevServer s(args);
        EXPECT_TRUE(s.started()) << s.error().toStdString();
        TJSONServerConnection c = s.connection();
        TcliService cli(c);
        EXPECT_TRUE(cli.Get(path));
        return cli.Data() ? *cli.Data() : TJson();
    };
    const TJson a = month({"--synthetic-company", "50", "--seed", "7"});
    ASSERT_EQ(a["dipendenti"].size(), 50u);
    for (const TJson& e : a["dipendenti"]) {
        EXPECT_GE(e["cau"].size(), 3u);
        EXPECT_LE(e["cau"].size(), 10u);
        EXPECT_EQ(e["hlv"].size(), 31u);
    }
    // The same seed in another process must give the same text, which fixed digests elsewhere rely
    // on.
    EXPECT_EQ(month({"--synthetic-company", "50", "--seed", "7"}).dump(), a.dump());
    // A different seed has to change the month, otherwise the option would have no effect.
    EXPECT_NE(month({"--synthetic-company", "50", "--seed", "8"}).dump(), a.dump());
    // A large company is written in parts: every employee once, in the company's order.
    const TJson grande = month({"--synthetic-company", "1201", "--seed", "7"});
    ASSERT_EQ(grande["dipendenti"].size(), 1201u);
    // Strictly rising codes exclude repetitions; together with the count of 1201 they show that no
    // part was lost or sent twice where the parts join.
    for (std::size_t i = 1; i < 1201; ++i)
        ASSERT_LT(grande["dipendenti"][i - 1]["codice"], grande["dipendenti"][i]["codice"]) << i;
}

// The test makes four requests in a fixed order, three by the program's transport and one by
// another client; the last part reads the server's log by that order.
TEST_F(DevServer, ASyntheticOfficeOverASlowLinkWithGzipAndItsConnectionsLogged) {
    TDevServer ufficio({"--synthetic-office", "300", "--latency", "1", "--bandwidth", "100000"});
    ASSERT_TRUE(ufficio.started()) << ufficio.error().toStdString();
    TJSONServerConnection c = ufficio.connection();
    // One transport object serves the three requests, as the check on the kept connection
    // requires.
    auto http = HttpCreate(c.User, c.Password);

    // 300 companies more, each with one productive unit.
    QString url = c.serviceUrl("aziende");
    TJsonReply aziende;
    ASSERT_EQ(HttpGetJSON(*http, url, aziende), 200);
    ASSERT_TRUE(aziende && aziende->is_array());
    std::set<int> codici;
    for (const TJson& a : *aziende)
        codici.insert(a["CODICE_AZIENDA"].get<int>());
    // The first, a middle and the last of the 300 codes, 2001 to 2300; 2301 must not exist.
    for (int codice : {2001, 2150, 2300})
        EXPECT_TRUE(codici.count(codice)) << codice;
    EXPECT_FALSE(codici.count(2301));
    // The codes below 2001 are counted apart, so the equality holds only if exactly 300 codes
    // start from 2001, however many companies the seed has.
    EXPECT_EQ(codici.size(), 300u + std::size_t(std::count_if(codici.begin(), codici.end(),
                                                              [](int k) { return k < 2001; })));
    QString unita = c.serviceUrl("aziende/2300/unita_produttive");
    TJsonReply risposta;
    ASSERT_EQ(HttpGetJSON(*http, unita, risposta), 200);
    ASSERT_TRUE(risposta && risposta->size() == 1u);
    EXPECT_EQ((*risposta)[0]["CODICE_UNITA_PRODUTTIVA"], 1);

    // The month goes gzip-encoded to the program, which reads the same bytes as a client
    // that accepts no encoding.
    const QString mese = monthPath(2001, "2024-03-01", "2024-03-31");
    QString u = c.serviceUrl(mese);
    TJsonReply nessuna;
    // The parsed reply is not looked at; the bytes to compare are those the transport leaves in
    // Document.
    ASSERT_EQ(HttpGetJSON(*http, u, nessuna, true), 200);
    const QByteArray decodificato = http->Document;
    httplib::Client raw("127.0.0.1", ufficio.port());
    raw.set_basic_auth("demo", "demo");
    // Keeps httplib from decoding, so a body compressed against the request would show up in the
    // comparison.
    raw.set_decompress(false);
    const auto chiaro = raw.Get("/cgi-bin/mlapi/v1/groups/studio/" + mese.toStdString(),
                                {{"Accept-Encoding", "identity"}});
    ASSERT_TRUE(chiaro && chiaro->status == 200);
    EXPECT_FALSE(chiaro->has_header("Content-Encoding"));
    EXPECT_EQ(sha256(decodificato.toStdString()), sha256(chiaro->body));
    // Only the program's request was compressed, so exactly one line for this month ends with the
    // mark.
    EXPECT_EQ(ufficio.requests({"aziende/2001/presenze", "-> 200", " gzip"}, 1), 1)
        << ufficio.output().toStdString();

    // The program's three requests came on one kept connection, the other client's on its
    // own: the log names the port of each, once it has logged the fourth.
    ASSERT_EQ(ufficio.requests({" porta "}, 4), 4) << ufficio.output().toStdString();
    QStringList porte;
    // The arrow and the word are both required, so lines that do not report a request are skipped.
    // The captured number is the client's port.
    static const QRegularExpression porta(QStringLiteral(" -> .* porta (\\d+)"));
    for (const QString& riga : ufficio.output().split('\n')) {
        const QRegularExpressionMatch m = porta.match(riga);
        if (m.hasMatch())
            porte.append(m.captured(1));
    }
    ASSERT_EQ(porte.size(), 4) << ufficio.output().toStdString();
    // Equal ports mean that the connection was kept; a new connection for each request would have
    // come from another port.
    EXPECT_EQ(porte[1], porte[0]);
    EXPECT_EQ(porte[2], porte[0]);
    EXPECT_NE(porte[3], porte[0]);
}

// A wrong value must stop the server at the start with a message, not be replaced in silence by a
// default.
TEST_F(DevServer, ANetworkOptionOutOfRangeIsRefused) {
    // Values below and above the accepted range, and a word where a number is expected.
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--latency", "-1"}, "--latency"},
        {{"--latency", "70000"}, "--latency"},
        {{"--bandwidth", "molto"}, "--bandwidth"},
        {{"--synthetic-office", "0"}, "--synthetic-office"},
        {{"--synthetic-office", "5001"}, "--synthetic-office"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess server;
        // The other options are valid, so the refusal can come only from the one added by the
        // case.
        server.start(TDevServer::program(), QStringList{"--bind", "127.0.0.1", "--port", "0",
                                                        "--data", TDevServer::seedDir()} +
                                                c.args);
        // A server that accepted the value would keep running, and this wait would fail after 30
        // seconds.
        ASSERT_TRUE(server.waitForFinished(30000));
        EXPECT_EQ(server.exitCode(), 2);
        const QString errore = QString::fromUtf8(server.readAllStandardError());
        // The message has to name the option, so whoever started the server knows which one to
        // correct.
        EXPECT_TRUE(errore.contains(QLatin1String(c.message))) << errore.toStdString();
    }
}

} // namespace

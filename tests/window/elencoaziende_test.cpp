// The company list of many companies from an in-test server: the units asked side by side,
// arriving out of order, still make the tree in the companies' order; a failing one is told and
// the others go on; the requests share a few kept connections.

#include "azioni.h"
#include "presenze/ErroriRichieste.h"
#include "presenze/aziende/ElencoAziende.h"
#include "testhttpserver.h"
#include "testui.h"
#include "windowenv.h"
#include "JSON/jsonapi.h"
#include "JSON/memtable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kAziende = 300;
constexpr int kRotta = 150; // the company whose units request fails

// /aziende: kAziende companies, codes 1001 on; /unita/<code>: its units (company `n` has
// n % 3 of them), answered after a delay that differs from one company to the next, so that
// they come back out of order; that of kRotta answers 500.
class ElencoAziendeTest : public ::testing::Test {
protected:
    void SetUp() override {
        srv.server().new_task_queue = [] { return new httplib::ThreadPool(32); };
        // A kept connection serves every request, as the demo server's do.
        srv.server().set_keep_alive_max_count(100000);
        srv.server().Get("/aziende", [this](const httplib::Request&, httplib::Response& res) {
            TJson list = TJson::array();
            for (int i = 1; i <= kAziende; ++i)
                list.push_back(
                    {{"CODICE_AZIENDA", 1000 + i},
                     {"RAGIONE_SOCIALE", "Cliente " + std::to_string(i)},
                     {"UNITA_PRODUTTIVE",
                      {{"URL", srv.base().toStdString() + "/unita/" + std::to_string(1000 + i)}}}});
            res.set_content(list.dump(), "application/json");
        });
        srv.server().Get(
            R"(/unita/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
                const int codice = std::stoi(req.matches[1]);
                const int n = codice - 1000;
                const int ora = ++FInCorso;
                int massimo = FMassimo;
                while (ora > massimo && !FMassimo.compare_exchange_weak(massimo, ora)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds((n * 7) % 5));
                --FInCorso;
                if (n == kRotta) {
                    res.status = 500;
                    res.set_content(R"({"msg":"Archivio non disponibile"})", "application/json");
                    return;
                }
                TJson list = TJson::array();
                for (int u = 1; u <= n % 3; ++u)
                    list.push_back({{"CODICE_AZIENDA", codice},
                                    {"CODICE_UNITA_PRODUTTIVA", u},
                                    {"DESCRIZIONE", "Sede " + std::to_string(u)}});
                res.set_content(list.dump(), "application/json");
            });
        srv.start();
        conn.Host = QStringLiteral("http://127.0.0.1");
        conn.Port = srv.port();
    }

    TTestHttpServer srv;
    TTestUserInterface ui;
    TJSONServerConnection conn;
    TErroriRichieste errori;
    std::atomic<int> FInCorso{0};
    std::atomic<int> FMassimo{0};
};

TEST_F(ElencoAziendeTest, UnitsAskedSideBySideMakeTheTreeInTheCompaniesOrder) {
    TElencoAziende elenco(conn, errori, {});
    int caricato = 0;
    QObject::connect(&elenco, &TElencoAziende::caricato, [&] { ++caricato; });
    elenco.carica(srv.base() + QStringLiteral("/aziende"));
    EXPECT_EQ(caricato, 1);

    // Company, its units, next company...: IDs running, units under their company.
    TMemTable& t = elenco.tabella();
    int righe = 0;
    int azienda = 0;
    int idAzienda = -1;
    int unita = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        ++righe;
        EXPECT_EQ(t.FieldByName("ID").AsInteger(), righe);
        const int codice = t.FieldByName("CODICE_AZIENDA").AsInteger();
        if (t.FieldByName("ID_PARENT").AsInteger() == -1) {
            ASSERT_EQ(codice, 1000 + azienda + 1) << "row " << righe;
            if (azienda > 0 && azienda != kRotta) {
                EXPECT_EQ(unita, azienda % 3) << "company " << azienda;
            }
            ++azienda;
            idAzienda = righe;
            unita = 0;
        } else {
            ++unita;
            EXPECT_EQ(codice, 1000 + azienda);
            EXPECT_EQ(t.FieldByName("ID_PARENT").AsInteger(), idAzienda);
            EXPECT_EQ(t.FieldByName("CODICE_UNITA_PRODUT").AsInteger(), unita);
            EXPECT_EQ(t.FieldByName("DESCRIZIONE").AsString(),
                      QStringLiteral("%1/%2 - Sede %2").arg(codice).arg(unita));
        }
    }
    EXPECT_EQ(azienda, kAziende);
    int attese = kAziende;
    for (int n = 1; n <= kAziende; ++n)
        attese += n == kRotta ? 0 : n % 3;
    EXPECT_EQ(righe, attese);

    // The failing one was told, once, with the server's reason.
    ASSERT_EQ(ui.shown.size(), 1) << ui.texts().join('|').toStdString();
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("Unità produttive non ricevute dal server.\r\r"
                                               "Archivio non disponibile"));

    // Side by side, a bounded number at once, on a few kept connections.
    EXPECT_GT(FMassimo.load(), 1);
    EXPECT_LE(FMassimo.load(), TJSONApi::MaxContemporanee);
    EXPECT_EQ(srv.received().size(), std::size_t(kAziende + 1));
    EXPECT_LE(srv.connections(), std::size_t(TJSONApi::MaxContemporanee));
}

TEST_F(ElencoAziendeTest, TheRequestersOfASessionShareOneConnection) {
    // Two requesters of one session, one after the other: one connection. A new session
    // (a login) opens its own.
    auto primo = std::make_unique<TJSONApi>();
    auto secondo = std::make_unique<TJSONApi>();
    primo->SetServerConnection(&conn);
    secondo->SetServerConnection(&conn);
    for (int i = 0; i < 3; ++i) {
        primo->Get(srv.base() + QStringLiteral("/unita/1001"));
        secondo->Get(srv.base() + QStringLiteral("/unita/1002"));
    }
    EXPECT_EQ(srv.received().size(), 6u);
    EXPECT_EQ(srv.connections(), 1u);

    conn.nuovaSessione();
    auto terzo = std::make_unique<TJSONApi>();
    terzo->SetServerConnection(&conn);
    terzo->Get(srv.base() + QStringLiteral("/unita/1001"));
    EXPECT_EQ(srv.connections(), 2u);
}

} // namespace

namespace {

// The rows of a company list, as "ID parent code/unit description".
QStringList righe(TMemTable& t) {
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << QStringLiteral("%1 %2 %3")
                   .arg(t.FieldByName("ID").AsInteger())
                   .arg(t.FieldByName("ID_PARENT").AsInteger())
                   .arg(t.FieldByName("DESCRIZIONE").AsString());
    return out;
}

TEST_F(ElencoAziendeTest, ALaterListOfTheSessionTakesTheUnitsAlreadyReceivedUnlessRenewed) {
    const QString url = srv.base() + QStringLiteral("/aziende");
    TElencoAziende primo(conn, errori, {});
    primo.carica(url);
    const QStringList attese = righe(primo.tabella());
    ASSERT_EQ(srv.received().size(), std::size_t(kAziende + 1));
    ASSERT_EQ(ui.shown.size(), 1); // the failing one

    // A second window of the session: the companies asked again, the units taken from the
    // session but the failed one, asked again (and told again).
    TElencoAziende secondo(conn, errori, {});
    secondo.carica(url);
    EXPECT_EQ(righe(secondo.tabella()), attese);
    EXPECT_EQ(srv.received().size(), std::size_t(kAziende + 1 + 2));
    EXPECT_EQ(ui.shown.size(), 2);

    // Renewed: every unit asked anew.
    secondo.carica(url, true);
    EXPECT_EQ(righe(secondo.tabella()), attese);
    EXPECT_EQ(srv.received().size(), std::size_t(2 * (kAziende + 1) + 2));

    // Another session asks them all.
    TJSONServerConnection altra = conn;
    altra.nuovaSessione();
    TElencoAziende terzo(altra, errori, {});
    terzo.carica(url);
    EXPECT_EQ(righe(terzo.tabella()), attese);
    EXPECT_EQ(srv.received().size(), std::size_t(3 * (kAziende + 1) + 2));
}

} // namespace

namespace {

// The attendance window on the demo server: a second window of the session asks no unit
// again; "Aggiorna l'elenco delle aziende" does, only while no month is open.
TEST(ElencoAziendeFinestra, ASecondWindowReusesTheUnitsAndTheRefreshAsksThemAgain) {
    TWindowEnv env;
    ASSERT_TRUE(env.ok()) << env.server.error().toStdString();
    TTestUserInterface ui;
    const auto unita = [&](int almeno) {
        return env.server.requests({QStringLiteral("/unita_produttive")}, almeno);
    };
    auto prima = env.apriFinestra();
    const int perFinestra = unita(1);
    ASSERT_GT(perFinestra, 0);
    const int righe = prima->TBAziende().RecordCount();

    auto seconda = env.apriFinestra();
    EXPECT_EQ(seconda->TBAziende().RecordCount(), righe);
    EXPECT_EQ(unita(0), perFinestra);

    ASSERT_TRUE(scegliAzienda(*seconda, 12, 3));
    ASSERT_TRUE(premi(*seconda, "btAggiornaAziende"));
    EXPECT_EQ(unita(2 * perFinestra), 2 * perFinestra);
    EXPECT_EQ(seconda->TBAziende().RecordCount(), righe);
    // The company chosen stays chosen.
    EXPECT_EQ(seconda->TBAziende().FieldByName("CODICE_AZIENDA").AsInteger(), 12);
    EXPECT_EQ(seconda->TBAziende().FieldByName("CODICE_UNITA_PRODUT").AsInteger(), 3);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join('|').toStdString();

    ASSERT_TRUE(apriMese(*seconda, 12, QStringLiteral("Marzo"), 2024));
    EXPECT_FALSE(premi(*seconda, "btAggiornaAziende"));
    seconda->setPresenzeModificate(false);
}

} // namespace

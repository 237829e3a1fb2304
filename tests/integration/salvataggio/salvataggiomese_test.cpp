// The save of a month as the core runs it, without a window, against presenze-devserver: the
// re-read and merge, the questions, the review, the conditional PUT and its rounds when a
// colleague saves in between, a re-read of another month, a re-read that fails.
#include "devserver.h"
#include "faultproxy.h"
#include "presenze/model/ListaCircolareU.h"
#include "presenze/model/ObjDipendenteU.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/fusione/SalvataggioMese.h"
#include "testui.h"
#include "JSON/cliServiceU.h"
#include "JSON/trace.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

const TMesePresenze kMarzo{12, -1, QDate(2024, 3, 1), QDate(2024, 3, 31)};
constexpr int kRossi = 1001;
constexpr int kBianchi = 1002;
constexpr int kFerrari = 1004;

TJson& dipendente(TJson& mese, int codice) {
    for (TJson& d : mese["dipendenti"])
        if (d["codice"] == codice)
            return d;
    throw std::runtime_error("no employee");
}

// The ordinary hours of employee `codice` on `giorno` (the first split of the first ordinary
// causale): read, or written.
double ordinarie(const TJson& mese, int codice, int giorno) {
    TJson copia = mese;
    for (const TJson& c : dipendente(copia, codice)["cau"]) {
        if (c["iTp"] != 1)
            continue;
        for (const TJson& g : c["gg"])
            if (g["g"] == giorno)
                return g["cdc"][0]["h"].get<double>();
    }
    return 0;
}
void ordinarie(TJson& mese, int codice, int giorno, double ore) {
    for (TJson& c : dipendente(mese, codice)["cau"]) {
        if (c["iTp"] != 1)
            continue;
        for (TJson& g : c["gg"])
            if (g["g"] == giorno) {
                g["cdc"][0]["h"] = ore;
                return;
            }
        c["gg"].push_back({{"g", giorno}, {"cdc", {{{"cod", 10}, {"h", ore}}}}});
        return;
    }
}

class SalvataggioMese : public ::testing::Test {
protected:
    explicit SalvataggioMese(const QStringList& serverArgs = {}) : server(serverArgs) {}
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        TTrace::setFilePath(tmp.filePath("presenze.slog"));
        ASSERT_TRUE(server.started()) << server.error().toStdString();
        conn = server.connection();
    }
    void TearDown() override { TTrace::setFilePath(QString()); }

    // The save's requests go through `proxy` from now on.
    void via(TFaultProxy& proxy) { conn.Port = proxy.port(); }
    // March 2024 of company 12 loaded, as a window loads it.
    void carica() {
        cli = std::make_unique<TcliService>(conn);
        ASSERT_TRUE(cli->Get(percorsoMese(kMarzo, QStringLiteral("presenze")), true));
        doc.carica(TMeseRicevuto::leggi(cli->Corpo()), kMarzo);
        etag = cli->ETag();
        storia.clear();
        storia.add(doc.scattaStato());
    }
    // Hours typed here: the ordinary hours of `codice` on `giorno`, one undo step.
    void scrivi(int codice, int giorno, double ore) {
        for (int i = 0; i < doc.numeroDipendenti(); ++i) {
            if (doc.jsonDipendente(i)->at("codice") != codice)
                continue;
            TObjDipendente o = *doc.dipendente(i);
            o.segnaModificato();
            o.causale(*o.getjCauByTipoCausale(1)).setOreDelGiorno(giorno, ore);
            storia.add(doc.scattaStato());
            return;
        }
        FAIL() << "no employee " << codice;
    }
    TJson meseSulServer() const {
        TJSONServerConnection diretta = server.connection();
        TcliService c(diretta);
        EXPECT_TRUE(c.Get(percorsoMese(kMarzo, QStringLiteral("presenze"))));
        return c.Data() ? *c.Data() : TJson();
    }
    // A colleague's program saves `cambia` of the server's month.
    template <class F> void salvaCollega(F&& cambia) const {
        TJson mese = meseSulServer();
        cambia(mese);
        TJSONServerConnection diretta = server.connection();
        TcliService c(diretta);
        ASSERT_TRUE(c.Put(percorsoMese(kMarzo, QStringLiteral("presenze")), mese));
    }
    // The whole PUT of `mese` as a colleague's program sends it, for the proxy to send.
    std::string putCollega(const TJson& mese) const {
        const std::string body = mese.dump();
        return "PUT /cgi-bin/mlapi/v1/groups/studio/" +
               percorsoMese(kMarzo, QStringLiteral("presenze")).toStdString() +
               " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
               "\r\nAuthorization: Basic " + QByteArray("demo:demo").toBase64().toStdString() +
               "\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    bool salva(std::function<bool()> rivedi = {}) {
        TSalvataggioMese s({doc,
                            *cli,
                            &storia,
                            etag,
                            {},
                            std::move(rivedi),
                            [this](const QString& r) { log << r; },
                            [this](const QString& a) { avvisi << a; }});
        return s.esegui();
    }
    // Awaited until `almeno`: the server logs a request after answering it.
    int put(const char* esito = "", int almeno = 0) const {
        return server.requests({"PUT ", "/presenze?", esito}, almeno);
    }

    QTemporaryDir tmp;
    TDevServer server;
    TJSONServerConnection conn;
    TTestUserInterface ui;
    std::unique_ptr<TcliService> cli;
    TDocumentoPresenze doc;
    QByteArray etag;
    TListaCircolare storia{20};
    QStringList log;
    QStringList avvisi;
};

TEST_F(SalvataggioMese, AColleaguesHoursAreTakenInAndTheHistoryFollowsTheServer) {
    carica();
    scrivi(kRossi, 7, 5);
    salvaCollega([](TJson& m) { ordinarie(m, kFerrari, 7, 3); });
    // Reviewed and sent back to the month: merged, nothing sent.
    EXPECT_FALSE(salva([] { return false; }));
    EXPECT_EQ(put("", 1), 1); // the colleague's
    EXPECT_EQ(ordinarie(doc.documento(), kFerrari, 7), 3);
    EXPECT_EQ(ordinarie(doc.documento(), kRossi, 7), 5);
    ASSERT_EQ(avvisi.size(), 1);
    EXPECT_TRUE(avvisi[0].startsWith("1 dipendente aggiornato da un altro utente: Ferrari"));
    // The copy of the month as loaded is now the server's: an undo to it keeps his 3.
    EXPECT_EQ(ordinarie(storia.voce(0).documento(), kFerrari, 7), 3);
    EXPECT_EQ(ordinarie(storia.voce(0).documento(), kRossi, 7),
              ordinarie(meseSulServer(), kRossi, 7));
    // Sent now: both.
    EXPECT_TRUE(salva());
    const TJson mese = meseSulServer();
    EXPECT_EQ(ordinarie(mese, kFerrari, 7), 3);
    EXPECT_EQ(ordinarie(mese, kRossi, 7), 5);
}

TEST_F(SalvataggioMese, AColleagueWhoSavesWhileAQuestionIsOpenIsMergedBeforeThePut) {
    carica();
    scrivi(kRossi, 7, 5);
    salvaCollega([](TJson& m) { ordinarie(m, kRossi, 7, 3); });
    // While the clerk reads the version dialog, the colleague saves another employee.
    ui.queueIntanto([&] { salvaCollega([](TJson& m) { ordinarie(m, kFerrari, 7, 4); }); });
    ui.queueScelta(std::vector<bool>{true});
    // While he reads the review, another.
    EXPECT_TRUE(salva([&] {
        salvaCollega([](TJson& m) { ordinarie(m, kBianchi, 20, 2); });
        return true;
    }));
    EXPECT_EQ(ui.sceltePoste.size(), 1); // nothing new to ask
    const TJson mese = meseSulServer();
    EXPECT_EQ(ordinarie(mese, kRossi, 7), 5);
    EXPECT_EQ(ordinarie(mese, kFerrari, 7), 4);
    EXPECT_EQ(ordinarie(mese, kBianchi, 20), 2);
}

TEST_F(SalvataggioMese, ASaveInBetweenTheReReadAndThePutIsMergedAgain) {
    TFaultProxy proxy(server.port());
    via(proxy);
    carica();
    scrivi(kRossi, 7, 5);
    TJson mese = meseSulServer();
    ordinarie(mese, kFerrari, 7, 3);
    proxy.primaDi("PUT", "/presenze?", putCollega(mese));
    EXPECT_TRUE(salva());
    EXPECT_EQ(proxy.eseguitiPrimaDi(), 1);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join('|').toStdString();
    EXPECT_EQ(server.requests({"PUT ", "-> 412"}, 1), 1);
    EXPECT_EQ(log.filter("> put Ko: mese modificato nel frattempo").size(), 1);
    EXPECT_EQ(ordinarie(meseSulServer(), kRossi, 7), 5);
    EXPECT_EQ(ordinarie(meseSulServer(), kFerrari, 7), 3);

    // Saved by others before every PUT: the clerk is told after three, nothing is lost.
    carica();
    scrivi(kRossi, 7, 6);
    for (int k = 1; k <= TSalvataggioMese::kMaxInvii; ++k) {
        TJson m = meseSulServer();
        ordinarie(m, kFerrari, 7, k);
        proxy.primaDi("PUT", "/presenze?", putCollega(m));
    }
    EXPECT_FALSE(salva());
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].text.startsWith("Altri utenti hanno salvato questo mese mentre lo "
                                            "salvavi, per 3 volte di seguito"));
    EXPECT_EQ(ordinarie(doc.documento(), kRossi, 7), 6);
    EXPECT_EQ(ordinarie(doc.documento(), kFerrari, 7), 2); // merged in on the way
    EXPECT_TRUE(salva());
    EXPECT_EQ(ordinarie(meseSulServer(), kRossi, 7), 6);
    EXPECT_EQ(ordinarie(meseSulServer(), kFerrari, 7), 3);
}

TEST_F(SalvataggioMese, AReReadOfAnotherMonthMergesNothing) {
    TFaultProxy proxy(server.port());
    via(proxy);
    carica();
    scrivi(kRossi, 7, 5);
    TJson febbraio = doc.documento();
    febbraio["dal"] = "2024-02-01";
    febbraio["al"] = "2024-02-29";
    febbraio["codice_azienda"] = 13;
    proxy.rispondi(febbraio.dump(), "/presenze?", "GET");
    EXPECT_FALSE(salva());
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].text,
              "Il server ha risposto con un altro mese (azienda 13 invece di 12, dal 01/02/2024 "
              "invece di 01/03/2024, al 29/02/2024 invece di 31/03/2024): nulla è stato fuso né "
              "salvato e il mese resta aperto con le tue modifiche.");
    EXPECT_EQ(put(), 0);
    EXPECT_EQ(ordinarie(doc.documento(), kRossi, 7), 5);
    EXPECT_EQ(doc.radice()["dal"], "2024-03-01");
    EXPECT_TRUE(avvisi.isEmpty());
}

TEST_F(SalvataggioMese, AFailedReReadAsksWhetherToSendAnyway) {
    TFaultProxy proxy(server.port());
    via(proxy);
    carica();
    scrivi(kRossi, 7, 5);
    proxy.inject(TFaultProxy::Fault::Status500, "/presenze?", "GET");

    // No: nothing sent.
    ui.queueAnswer(TUserInterface::No);
    EXPECT_FALSE(salva());
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].text.startsWith("Impossibile rileggere le presenze dal server"));
    EXPECT_TRUE(ui.shown[0].text.contains("500 Internal Server Error"))
        << ui.shown[0].text.toStdString();
    EXPECT_EQ(ui.shown[0].buttons, TUserInterface::Yes | TUserInterface::No);
    EXPECT_EQ(put(), 0);

    // Yes: read once more before the PUT without asking again, then sent as it is.
    ui.queueAnswer(TUserInterface::Yes);
    EXPECT_TRUE(salva());
    EXPECT_EQ(ui.shown.size(), 2);
    EXPECT_EQ(put("-> 200", 1), 1);
    EXPECT_EQ(ordinarie(meseSulServer(), kRossi, 7), 5);
}

// A server that sends no ETag is served as before: the PUT carries no condition.
class SalvataggioSenzaEtag : public SalvataggioMese {
protected:
    SalvataggioSenzaEtag() : SalvataggioMese({QStringLiteral("--no-etag")}) {}
};

TEST_F(SalvataggioSenzaEtag, ThePutIsSentWithoutACondition) {
    TFaultProxy proxy(server.port());
    via(proxy);
    carica();
    EXPECT_TRUE(etag.isEmpty());
    scrivi(kRossi, 7, 5);
    TJson mese = meseSulServer();
    mese["dipendenti"][0]["comunicazioni"] = "dal collega";
    proxy.primaDi("PUT", "/presenze?", putCollega(mese));
    EXPECT_TRUE(salva());
    EXPECT_EQ(proxy.eseguitiPrimaDi(), 1);
    EXPECT_EQ(server.requests({"PUT ", "-> 200"}, 2), 2);
    EXPECT_EQ(server.requests({"PUT ", "-> 412"}), 0);
    EXPECT_TRUE(ui.shown.isEmpty());
}

} // namespace

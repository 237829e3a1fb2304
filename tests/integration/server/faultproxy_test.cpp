// The fault proxy's request sent in between, through presenze-devserver: another clerk
// saves the month between this clerk's re-read and his PUT.

#include "devserver.h"
#include "faultproxy.h"
#include "testui.h"
#include "JSON/cliServiceU.h"
#include "JSON/trace.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kMonth = "aziende/12/presenze?dal=2024-03-01&al=2024-03-31";

// A whole PUT of `body` to the month, as a colleague's client would send it.
std::string colleaguesPut(int port, const std::string& body) {
    return "PUT /cgi-bin/mlapi/v1/groups/studio/" + std::string(kMonth) +
           " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nAuthorization: Basic " +
           QByteArray("demo:demo").toBase64().toStdString() +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string comunicazioni(const QByteArray& month) {
    return TJson::parse(month.toStdString())["dipendenti"][0]["comunicazioni"];
}

class FaultProxy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        TTrace::setFilePath(tmp.filePath("trace.slog"));
        ASSERT_TRUE(srv.started()) << srv.error().toStdString();
    }
    void TearDown() override { TTrace::setFilePath(QString()); }

    QTemporaryDir tmp;
    TTestUserInterface ui;
    TDevServer srv;
};

TEST_F(FaultProxy, ASaveInBetweenMakesTheStalePutFail) {
    TFaultProxy proxy(srv.port());
    TJSONServerConnection conn = srv.connection();
    conn.Port = proxy.port();
    TcliService cli(conn);
    QString motivo;
    ASSERT_TRUE(cli.Rileggi(kMonth, motivo)) << motivo.toStdString();
    const QByteArray read = cli.Corpo();
    const QByteArray etag = cli.ETag();
    ASSERT_FALSE(etag.isEmpty());

    TJson theirs = TJson::parse(read.toStdString());
    theirs["dipendenti"][0]["comunicazioni"] = "Salvato dal collega";
    proxy.primaDi("PUT", "/aziende/12/presenze?", colleaguesPut(srv.port(), theirs.dump()));
    // A GET of the month is no PUT: it passes on its own.
    ASSERT_TRUE(cli.Rileggi(kMonth, motivo)) << motivo.toStdString();
    EXPECT_EQ(cli.ETag(), etag);
    EXPECT_EQ(proxy.eseguitiPrimaDi(), 0);

    TJson mine = TJson::parse(read.toStdString());
    mine["dipendenti"][0]["comunicazioni"] = "Salvato dall'impiegato";
    bool modificato = false;
    EXPECT_FALSE(cli.Put(kMonth, QByteArray::fromStdString(mine.dump()), etag, modificato));
    EXPECT_TRUE(modificato);
    EXPECT_TRUE(ui.shown.isEmpty());
    EXPECT_EQ(proxy.eseguitiPrimaDi(), 1);
    const QString put = QStringLiteral("PUT /cgi-bin/mlapi/v1/groups/studio/") + kMonth;
    ASSERT_EQ(srv.requests({put, "-> 412"}, 1), 1);
    ASSERT_EQ(srv.requests({put, "-> 200"}, 1), 1);
    const QString log = srv.output();
    EXPECT_LT(log.indexOf(put + " -> 200"), log.indexOf(put + " -> 412")) << "stored first";

    // The colleague's month stands; read anew, the clerk's save goes through, and the
    // request in between is not sent again.
    ASSERT_TRUE(cli.Rileggi(kMonth, motivo)) << motivo.toStdString();
    EXPECT_EQ(comunicazioni(cli.Corpo()), "Salvato dal collega");
    EXPECT_NE(cli.ETag(), etag);
    EXPECT_TRUE(cli.Put(kMonth, QByteArray::fromStdString(mine.dump()), cli.ETag(), modificato));
    EXPECT_FALSE(modificato);
    EXPECT_EQ(proxy.eseguitiPrimaDi(), 1);
    EXPECT_EQ(srv.requests({put, "-> 200"}, 2), 2);
    ASSERT_TRUE(cli.Rileggi(kMonth, motivo)) << motivo.toStdString();
    EXPECT_EQ(comunicazioni(cli.Corpo()), "Salvato dall'impiegato");
    EXPECT_TRUE(ui.shown.isEmpty());
}

} // namespace

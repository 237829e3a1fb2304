// Faults of the network and of the server against the login: no crash, one clear Italian
// message with the normal cursor, and the session is not opened. The contract server
// answers through a proxy that breaks replies.
#include "devserver.h"
#include "faulttable.h"
#include "logindriver.h"
#include "shellfixtures.h"
#include "testui.h"
#include "JSON/trace.h"

#include <QPushButton>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

TEST(LoginFaults, EveryFaultIsOneMessageAndNoSession) {
    TTempLocalAppData appData;
    TTrace::setFilePath(appData.path() + "/presenze.slog");
    TDevServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    qputenv("PRESENZE_TIMEOUT", "1"); // a stalled server is given up after one second
    const TLimitiPiccoli limiti;
    for (const auto& fault : kFaults) {
        SCOPED_TRACE(faultName(fault));
        TTestUserInterface ui;
        TFaultProxy proxy(server.port(), true);
        if (fault)
            proxy.inject(*fault, "/user", "GET");
        else
            proxy.refuse();
        TMemorySecretStore secrets;
        TJSONServerConnection conn;
        LoginDriver d(secrets, conn);
        d.fill("studio", "127.0.0.1", proxy.port(), "demo", "demo", false);
        d.login->click();
        EXPECT_TRUE(d.dialog.exiting());
        ASSERT_EQ(ui.shown.size(), 1) << ui.texts().join('|').toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(faultText(fault))) << ui.shown[0].text.toStdString();
        EXPECT_EQ(ui.shown[0].waitDepth, 0);
        EXPECT_EQ(ui.waitDepth, 0);
        if (qEnvironmentVariableIsSet("PRESENZE_FAULT_TABLE"))
            std::printf("| login / %s | %s |\n", faultName(fault),
                        ui.shown[0].text.replace("\r\r", " / ").toStdString().c_str());
    }
    qunsetenv("PRESENZE_TIMEOUT");
    TTrace::setFilePath(QString());
}

} // namespace

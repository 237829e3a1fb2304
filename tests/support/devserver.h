// presenze-devserver for the tests that need the real web service.

#pragma once

#include "JSON/jsonconst.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs presenze-devserver on 127.0.0.1 and a free port for one test, on a private copy of
// the seed data (what the server writes never reaches the repository). Start failures are
// reported as a test failure; check started() before using the server. The process ends
// with the object.
class TDevServer {
public:
    // `extraArgs` are added to --bind 127.0.0.1 --port 0 --data <copy>.
    explicit TDevServer(const QStringList& extraArgs = {});
    ~TDevServer();
    TDevServer(const TDevServer&) = delete;
    TDevServer& operator=(const TDevServer&) = delete;

    bool started() const { return FPort > 0; }
    // Why the server did not start (its error output), empty when it did.
    QString error() const { return FError; }
    int port() const { return FPort; }
    // "http://127.0.0.1:<port>" (https with --tls-cert).
    QString origin() const;
    // The data folder the server uses.
    QString dataDir() const { return FData.path(); }
    // What the server printed so far (the request log).
    QString output() const;
    // Lines of the request log holding every one of `fragments`. The server logs a request
    // after answering it: the count is awaited (5 s at most) until it reaches `atLeast`.
    int requests(const QStringList& fragments, int atLeast = 0) const;

    // Connection settings for this server: host, port, group, user and password.
    TJSONServerConnection connection(const QString& group = QStringLiteral("studio"),
                                     const QString& user = QStringLiteral("demo"),
                                     const QString& password = QStringLiteral("demo")) const;

    // The repository's seed folder and the server program.
    static QString seedDir();
    static QString program();

private:
    QTemporaryDir FData;
    QTemporaryDir FLogs;
    QProcess FProcess;
    int FPort = 0;
    bool FTls = false;
    QString FError;
};

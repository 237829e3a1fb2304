// The environment of the attendance window tests, so that they never touch the user's own files
// or a real server.

#pragma once

#include "devserver.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "JSON/jsonconst.h"
#include "JSON/trace.h"

#include <QTemporaryDir>
#include <memory>

// What an attendance window test runs in: a private per-user folder (LOCALAPPDATA), a
// private traffic trace and the demo server on a copy of the seed data. Check ok() first.
class TWindowEnv {
public:
    // `serverArgs`: options of the demo server (--no-etag, ...).
    explicit TWindowEnv(const QStringList& serverArgs = {}) : server(serverArgs) {
        if (home.isValid()) {
            qputenv("LOCALAPPDATA", home.path().toLocal8Bit());
            TTrace::setFilePath(home.filePath("presenze.slog"));
        }
        conn = server.connection();
    }
    ~TWindowEnv() {
        TTrace::setFilePath(QString());
        qunsetenv("LOCALAPPDATA");
    }
    TWindowEnv(const TWindowEnv&) = delete;
    TWindowEnv& operator=(const TWindowEnv&) = delete;

    bool ok() const { return home.isValid() && server.started(); }

    // An attendance window on this server, 1200 x 800, shown.
    std::unique_ptr<TFormPresenze> apriFinestra(TFormPresenze::TLogFn log = {}) {
        auto window = std::make_unique<TFormPresenze>(conn, std::move(log));
        window->resize(1200, 800);
        window->show();
        return window;
    }

    QTemporaryDir home;
    TDevServer server;
    TJSONServerConnection conn;
};

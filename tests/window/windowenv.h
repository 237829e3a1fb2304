#pragma once

#include "devserver.h"
#include "JSON/jsonconst.h"
#include "JSON/trace.h"

#include <QTemporaryDir>

// What an attendance window test runs in: a private per-user folder (LOCALAPPDATA), a
// private traffic trace and the demo server on a copy of the seed data. Check ok() first.
class TWindowEnv {
public:
    TWindowEnv() {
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

    QTemporaryDir home;
    TDevServer server;
    TJSONServerConnection conn;
};

#pragma once

#include "store.h"

#include <QByteArray>
#include <QString>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

struct TUpdateOffer {
    QString versione; // empty: no offer
    QString url;
    QString username;
    QString password;
    QByteArray passphrase; // encrypts "username" and "password"
};

// The web service under /cgi-bin/mlapi/v1 (single-tenant and /groups/<group>), plus the
// print-out files under /files/<token>/<name>, which need no credentials.
class TContractServer {
public:
    TContractServer(TDataStore& store, TUpdateOffer offer, bool tls);

    // Installs routes, error replies and the request log on `srv`. With `redirectTo` set,
    // every request is answered with a redirect to the same path on that base instead.
    void install(httplib::Server& srv, const QString& redirectTo);

private:
    TDataStore& FStore;
    TUpdateOffer FOffer;
    bool FTls;

    void dispatch(const httplib::Request& req, httplib::Response& res, bool put);
    void files(const httplib::Request& req, httplib::Response& res);
};

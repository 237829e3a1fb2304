// presenze-devserver's web service: the contract the program talks to, served with
// cpp-httplib over the data store, and the software update it offers.

#pragma once

#include "ReteSimulata.h"
#include "monthcache.h"
#include "store.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
// print-out files under /files/<token>/<name>, which need no credentials. With `etags`, a
// month's document carries a strong ETag and its PUT honours If-Match. Every answer comes
// after the delay of `rete` and at its bandwidth; a month goes gzip-encoded to a client that
// accepts it (the other replies as cpp-httplib encodes them: gzip or brotli).
class TContractServer {
public:
    TContractServer(TDataStore& store, TUpdateOffer offer, bool tls, bool etags = true,
                    TReteSimulata rete = {0, 0});

    // Installs routes, error replies and the request log on `srv`. With `redirectTo` set,
    // every request is answered with a redirect to the same path on that base instead.
    void install(httplib::Server& srv, const QString& redirectTo);
    // The close of work of these companies is refused (500, with the reason), for the demo
    // and the tests of a batch where one fails; their print-outs are served as usual.
    void setChiusureRifiutate(std::set<int> aziende) { FChiusureRifiutate = std::move(aziende); }

    // Bound of the serialised month documents kept for the GETs.
    static constexpr std::size_t kMonthCacheEntries = 16;
    static constexpr std::size_t kMonthCacheBytes = 64u * 1024u * 1024u;

private:
    TDataStore& FStore;
    TUpdateOffer FOffer;
    bool FTls;
    bool FETags;
    TReteSimulata FRete;
    TMonthCache FMonths;
    std::set<int> FChiusureRifiutate;
    // The gzip form of the last months sent encoded, by their plain bytes.
    std::vector<std::pair<std::weak_ptr<const std::string>, TMonthCache::TBytes>> FCompressi;
    std::mutex FCompressiMutex;
    // A month's If-Match compared, the month stored and its kept document replaced.
    std::mutex FMonthWrites;

    // The month document as the GET sends it: kept from an earlier GET, else the stored
    // document or the one built from the seed, serialised and kept. `etag` is its entity
    // tag (empty without ETags).
    TMonthCache::TBytes monthBytes(const TSrvBaseData& base, const TSrvCompany& company,
                                   const TMonthKey& key, const QDate& dal, const QDate& al,
                                   std::string& etag);
    // The gzip form of a month's `bytes`, made once while they are kept; null when it fails.
    TMonthCache::TBytes gzipDi(const TMonthCache::TBytes& bytes);
    // The entity tag of `bytes` as sent in ETag; empty without ETags.
    std::string entityTag(const std::string& bytes) const;

    void dispatch(const httplib::Request& req, httplib::Response& res, bool put);
    void files(const httplib::Request& req, httplib::Response& res);
};

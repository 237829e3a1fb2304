// What the requesters of one session with the web service share: the connections (kept
// connections, DNS answers, TLS sessions) and the base data already received.

#pragma once

#include "JSON/jsonconst.h"

#include <QHash>
#include <QString>
#include <memory>
#include <mutex>

// The connections of a session in one libcurl share object: every transport client that
// uses it reuses the kept connections, DNS answers and TLS sessions of the others. Usable
// from any thread; the transfers of one session run one thread at a time.
class TPoolConnessioni {
public:
    TPoolConnessioni();
    ~TPoolConnessioni();
    TPoolConnessioni(const TPoolConnessioni&) = delete;
    TPoolConnessioni& operator=(const TPoolConnessioni&) = delete;

    // The libcurl share object (a CURLSH*), for CURLOPT_SHARE; null when libcurl could not
    // make one.
    void* condivisione() const { return FShare; }

private:
    void* FShare = nullptr;
    // One lock for each kind of data libcurl shares.
    std::mutex FLocks[8];
    static void lock(void* handle, int data, int access, void* user);
    static void unlock(void* handle, int data, void* user);
};

// One session with the web service, from a login to the next: its connection pool and the
// replies of the base data its windows received, so that a second window reads them from
// here instead of asking again.
class TSessioneServizio {
public:
    // The most base-data replies kept; past it the oldest go.
    static constexpr int MaxRisposte = 20000;

    TSessioneServizio();
    ~TSessioneServizio();

    const std::shared_ptr<TPoolConnessioni>& pool() const { return FPool; }

    // The reply kept under `chiave` (a URL and the user who asked it), or null.
    std::shared_ptr<const TJson> risposta(const QString& chiave) const;
    void conserva(const QString& chiave, std::shared_ptr<const TJson> risposta);
    void dimentica(const QString& chiave);

private:
    std::shared_ptr<TPoolConnessioni> FPool;
    mutable std::mutex FMutex;
    QHash<QString, std::pair<quint64, std::shared_ptr<const TJson>>> FRisposte;
    quint64 FOrdine = 0;
};

// The session's libcurl share object with its locks, and the base-data replies kept for the
// session's windows.

#include "JSON/SessioneServizio.h"

#include <curl/curl.h>

#include <algorithm>

// Lets transfers reuse connections, DNS results and TLS sessions, and keeps replies by key. The
// lock callbacks and their user pointer are set before any data is shared, as libcurl calls them
// around its use of it. FShare stays null when libcurl gives no share object.
TPoolConnessioni::TPoolConnessioni() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLSH* share = curl_share_init();
    if (!share)
        return;
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &TPoolConnessioni::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &TPoolConnessioni::unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    FShare = share;
}

TPoolConnessioni::~TPoolConnessioni() {
    if (FShare)
        curl_share_cleanup(static_cast<CURLSH*>(FShare));
}

void TPoolConnessioni::lock(void*, int data, int, void* user) {
    // libcurl passes the kind of data, and each kind has its own mutex; the clamp keeps the index
    // from 0 to 7.
    static_cast<TPoolConnessioni*>(user)->FLocks[std::clamp(data, 0, 7)].lock();
}

void TPoolConnessioni::unlock(void*, int data, void* user) {
    static_cast<TPoolConnessioni*>(user)->FLocks[std::clamp(data, 0, 7)].unlock();
}

TSessioneServizio::TSessioneServizio() : FPool(std::make_shared<TPoolConnessioni>()) {}

TSessioneServizio::~TSessioneServizio() = default;

// The caller shares ownership, so a reply remains valid after being evicted or forgotten here.
std::shared_ptr<const TJson> TSessioneServizio::risposta(const QString& chiave) const {
    std::lock_guard lock(FMutex);
    const auto it = FRisposte.constFind(chiave);
    return it == FRisposte.constEnd() ? nullptr : it->second;
}

void TSessioneServizio::conserva(const QString& chiave, std::shared_ptr<const TJson> risposta) {
    std::lock_guard lock(FMutex);
    // The rising number records when a reply was stored. Storing a key again renews it; reading
    // does not.
    FRisposte.insert(chiave, {++FOrdine, std::move(risposta)});
    if (FRisposte.size() <= MaxRisposte)
        return;
    // Beyond MaxRisposte, the reply with the lowest number, stored longest ago, is dropped.
    auto oldest = FRisposte.begin();
    for (auto it = FRisposte.begin(); it != FRisposte.end(); ++it)
        if (it->first < oldest->first)
            oldest = it;
    FRisposte.erase(oldest);
}

void TSessioneServizio::dimentica(const QString& chiave) {
    std::lock_guard lock(FMutex);
    FRisposte.remove(chiave);
}

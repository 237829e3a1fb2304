// Cached months found, added and evicted by recency within the bounds, and dropped when a month
// is written.

#include "monthcache.h"

namespace {

// Holds serialised months in a list ordered by use and searched from the front. The public methods
// take the mutex, while dropMonth and keep expect their caller to hold it. A reader that misses
// takes generation(), builds the month and calls insert(), which refuses the result if a month was
// dropped meanwhile.
bool sameMonth(const TMonthKey& a, const TMonthKey& b) {
    return a.azienda == b.azienda && a.unita == b.unita && a.month == b.month &&
           a.group == b.group && a.tag == b.tag;
}

} // namespace

TMonthCache::TMonthCache(std::size_t maxEntries, std::size_t maxBytes)
    : FMaxEntries(maxEntries), FMaxBytes(maxBytes) {}

TMonthCache::TBytes TMonthCache::find(const TMonthKey& key, const QDate& dal, const QDate& al,
                                      std::string* etag) {
    std::lock_guard lock(FMutex);
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
        if (it->dal == dal && it->al == al && sameMonth(it->key, key)) {
            // Moves the node without copying, and `it` stays valid for the lines below.
            FEntries.splice(FEntries.begin(), FEntries, it);
            if (etag)
                *etag = it->etag;
            // The caller shares ownership, so the text survives a later eviction.
            return it->bytes;
        }
    }
    return nullptr;
}

std::uint64_t TMonthCache::generation() const {
    std::lock_guard lock(FMutex);
    return FGeneration;
}

void TMonthCache::insert(const TMonthKey& key, const QDate& dal, const QDate& al, TBytes bytes,
                         std::uint64_t generation, std::string etag) {
    std::lock_guard lock(FMutex);
    // One counter serves all months, so a write to another month also turns this insert away.
    if (generation == FGeneration)
        keep(key, dal, al, std::move(bytes), std::move(etag));
}

void TMonthCache::invalidate(const TMonthKey& key) {
    std::lock_guard lock(FMutex);
    dropMonth(key);
}

void TMonthCache::replace(const TMonthKey& key, const QDate& dal, const QDate& al, TBytes bytes,
                          std::string etag) {
    std::lock_guard lock(FMutex);
    dropMonth(key);
    keep(key, dal, al, std::move(bytes), std::move(etag));
}

void TMonthCache::dropMonth(const TMonthKey& key) {
    // Counts up even when nothing matches, since a reader may be building this month right now.
    ++FGeneration;
    for (auto it = FEntries.begin(); it != FEntries.end();) {
        if (sameMonth(it->key, key)) {
            FBytes -= it->bytes->capacity();
            it = FEntries.erase(it);
        } else {
            ++it;
        }
    }
}

void TMonthCache::keep(const TMonthKey& key, const QDate& dal, const QDate& al, TBytes bytes,
                       std::string etag) {
    // Entries are therefore not null, and the eviction below can end.
    if (!bytes || FMaxEntries == 0 || bytes->capacity() > FMaxBytes)
        return;
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
        if (it->dal == dal && it->al == al && sameMonth(it->key, key)) {
            FBytes -= it->bytes->capacity();
            FEntries.erase(it);
            break;
        }
    }
    // With a bound of 100, 90 held and 30 to add, old entries go until at most 70 remain.
    while (!FEntries.empty() &&
           (FEntries.size() >= FMaxEntries || FBytes + bytes->capacity() > FMaxBytes)) {
        FBytes -= FEntries.back().bytes->capacity();
        FEntries.pop_back();
    }
    // Must come before the move below, which empties `bytes`.
    FBytes += bytes->capacity();
    FEntries.push_front({key, dal, al, std::move(bytes), std::move(etag)});
}

std::size_t TMonthCache::entries() const {
    std::lock_guard lock(FMutex);
    return FEntries.size();
}

std::size_t TMonthCache::bytes() const {
    std::lock_guard lock(FMutex);
    return FBytes;
}

// presenze-devserver's cache of serialised months, so that repeated GETs of a large month do
// not build and serialise it again.

#pragma once

#include "store.h"

#include <QDate>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

// Month documents as the GET sends them, serialised once and shared by every reply that
// sends them, each with its entity tag. Bounded by entries and by bytes; the least recently
// used entry goes first. Safe to use from several threads.
class TMonthCache {
public:
    using TBytes = std::shared_ptr<const std::string>;

    TMonthCache(std::size_t maxEntries, std::size_t maxBytes);

    // The document of `key` asked for from `dal` to `al`, or null. With `etag`, also the
    // entity tag kept with it.
    TBytes find(const TMonthKey& key, const QDate& dal, const QDate& al,
                std::string* etag = nullptr);
    // Changes whenever a month is invalidated or replaced. Read it before reading the
    // month's state and pass it to insert().
    std::uint64_t generation() const;
    // Keeps `bytes` and their entity tag `etag` unless a month was invalidated since
    // `generation` was read (they may be out of date) or they alone exceed the bound in bytes.
    void insert(const TMonthKey& key, const QDate& dal, const QDate& al, TBytes bytes,
                std::uint64_t generation, std::string etag = {});
    // Drops every entry of the month of `key`, whatever its period.
    void invalidate(const TMonthKey& key);
    // invalidate(key), then keeps `bytes` (with `etag`) as the document asked for from `dal`
    // to `al`.
    void replace(const TMonthKey& key, const QDate& dal, const QDate& al, TBytes bytes,
                 std::string etag = {});

    std::size_t entries() const;
    // Bytes held by the entries (their strings' capacity).
    std::size_t bytes() const;

private:
    struct TEntry {
        TMonthKey key;
        QDate dal;
        QDate al;
        TBytes bytes;
        std::string etag;
    };

    const std::size_t FMaxEntries;
    const std::size_t FMaxBytes;
    mutable std::mutex FMutex;
    std::list<TEntry> FEntries; // most recently used first
    std::size_t FBytes = 0;
    std::uint64_t FGeneration = 0;

    void dropMonth(const TMonthKey& key);
    void keep(const TMonthKey& key, const QDate& dal, const QDate& al, TBytes bytes,
              std::string etag);
};

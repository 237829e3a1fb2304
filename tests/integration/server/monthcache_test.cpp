// The month documents presenze-devserver keeps serialised: bounds, invalidation and the
// documents read while a month changed.

#include "monthcache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Exercises a bounded store of serialised month documents through insert, find, replace and
// invalidate, checking which entries are left and how many entries and bytes are counted. The
// helpers build keys in 2024 and texts of a chosen length; keep() and kept() file and look up a
// month from its first day to its last. An insert carries a generation number read from the cache,
// taken either just before inserting or ahead of a change, which decides whether the document is
// accepted. A lookup also counts as a use, so the order of kept() calls matters where entries are
// pushed out.
TMonthKey month(int m, int unita = 0) {
    return {QStringLiteral("studio"), 12, unita, QDate(2024, m, 1), QString()};
}

QDate last(const TMonthKey& key) {
    return key.month.addDays(key.month.daysInMonth() - 1);
}

// A document of exactly `size` bytes held.
TMonthCache::TBytes document(std::size_t size, char fill = 'x') {
    std::string text(size, fill);
    // The tests below reckon bytes by capacity(), which may exceed the length, so spare room is
    // given back first.
    text.shrink_to_fit();
    return std::make_shared<const std::string>(std::move(text));
}

// Reads the generation at the moment of inserting, so the document counts as current and is not
// turned away as stale.
void keep(TMonthCache& cache, const TMonthKey& key, TMonthCache::TBytes bytes) {
    cache.insert(key, key.month, last(key), std::move(bytes), cache.generation());
}

// A hit also makes the entry the most recently used, so this check can change which entry goes
// next.
bool kept(TMonthCache& cache, const TMonthKey& key) {
    return cache.find(key, key.month, last(key)) != nullptr;
}

TEST(MonthCache, DropsTheLeastRecentlyUsedBeyondItsEntries) {
    TMonthCache cache(3, 1 << 20);
    for (int m = 1; m <= 3; ++m)
        keep(cache, month(m), document(100));
    // The order of use is now 2, 3, 1, so adding month 4 pushes out month 2 rather than month 1,
    // the oldest inserted.
    ASSERT_TRUE(kept(cache, month(1))); // now the most recently used
    keep(cache, month(4), document(100));
    EXPECT_EQ(cache.entries(), 3u);
    EXPECT_TRUE(kept(cache, month(1)));
    EXPECT_FALSE(kept(cache, month(2)));
    EXPECT_TRUE(kept(cache, month(3)));
    EXPECT_TRUE(kept(cache, month(4)));
}

TEST(MonthCache, StaysWithinItsBytes) {
    TMonthCache cache(16, 1000);
    // With a capacity of 300, 1000 / 300 leaves room for three whole entries: months 10, 11 and 12
    // at the end of the loop.
    const std::size_t each = document(300)->capacity();
    for (int m = 1; m <= 12; ++m) {
        keep(cache, month(m), document(300));
        EXPECT_LE(cache.bytes(), 1000u);
    }
    EXPECT_EQ(cache.entries(), 1000 / each);
    EXPECT_TRUE(kept(cache, month(12)));
    EXPECT_FALSE(kept(cache, month(9)));
    // A document larger than the whole bound is sent but not kept; the others stay.
    keep(cache, month(1, 2), document(1001));
    EXPECT_FALSE(kept(cache, month(1, 2)));
    EXPECT_EQ(cache.entries(), 1000 / each);
    // The same month again replaces its entry instead of adding one.
    keep(cache, month(12), document(200, 'y'));
    EXPECT_EQ(cache.entries(), 1000 / each);
    EXPECT_EQ(*cache.find(month(12), month(12).month, last(month(12))), std::string(200, 'y'));
    EXPECT_LE(cache.bytes(), 1000u);
}

TEST(MonthCache, InvalidateDropsEveryPeriodOfThatMonthOnly) {
    TMonthCache cache(16, 1 << 20);
    const TMonthKey march = month(3);
    keep(cache, march, document(100));
    // The period is not part of the key: this second document shares March's key but starts on the
    // 11th, so it is an entry of its own.
    cache.insert(march, QDate(2024, 3, 11), last(march), document(100), cache.generation());
    TMonthKey otherCompany = march;
    otherCompany.azienda = 20;
    TMonthKey otherTag = march;
    otherTag.tag = QStringLiteral("n50-seed7");
    std::size_t others = 0;
    // Each of these keys differs from March in a single field: unit, month, company or tag.
    for (const TMonthKey& key : {month(3, 1), month(4), otherCompany, otherTag}) {
        const TMonthCache::TBytes bytes = document(100);
        others += bytes->capacity();
        keep(cache, key, bytes);
    }

    cache.invalidate(march);
    EXPECT_FALSE(kept(cache, march));
    EXPECT_FALSE(cache.find(march, QDate(2024, 3, 11), last(march)));
    EXPECT_TRUE(kept(cache, month(3, 1)));
    EXPECT_TRUE(kept(cache, month(4)));
    EXPECT_TRUE(kept(cache, otherCompany));
    EXPECT_TRUE(kept(cache, otherTag));
    EXPECT_EQ(cache.entries(), 4u);
    // Both March documents must leave the byte count too; what remains is exactly the capacities
    // summed above.
    EXPECT_EQ(cache.bytes(), others);
}

TEST(MonthCache, ADocumentReadWhileAMonthChangedIsNotKept) {
    TMonthCache cache(16, 1 << 20);
    const std::uint64_t before = cache.generation();
    cache.replace(month(3), month(3).month, last(month(3)), document(10, 'n'));
    // Read before the change: it may be the old document.
    cache.insert(month(3), month(3).month, last(month(3)), document(10, 'o'), before);
    EXPECT_EQ(*cache.find(month(3), month(3).month, last(month(3))), std::string(10, 'n'));
    // May itself never changed, but the generation belongs to the whole cache, so the March change
    // turns this insert away too.
    cache.insert(month(5), month(5).month, last(month(5)), document(10), before);
    EXPECT_FALSE(kept(cache, month(5)));
    keep(cache, month(5), document(10));
    EXPECT_TRUE(kept(cache, month(5)));
}

TEST(MonthCache, EachDocumentKeepsItsOwnEntityTag) {
    TMonthCache cache(16, 1 << 20);
    const TMonthKey march = month(3);
    const QDate late(2024, 3, 11);
    cache.insert(march, march.month, last(march), document(10, 'a'), cache.generation(), "\"a\"");
    cache.insert(march, late, last(march), document(10, 'b'), cache.generation(), "\"b\"");
    std::string etag = "unchanged";
    EXPECT_FALSE(cache.find(month(4), month(4).month, last(month(4)), &etag));
    EXPECT_EQ(etag, "unchanged") << "a miss tells no tag";
    ASSERT_TRUE(cache.find(march, march.month, last(march), &etag));
    EXPECT_EQ(etag, "\"a\"");
    ASSERT_TRUE(cache.find(march, late, last(march), &etag));
    EXPECT_EQ(etag, "\"b\"");

    // The same period again, and a stored month: the tag goes with the new document.
    cache.insert(march, late, last(march), document(10, 'c'), cache.generation(), "\"c\"");
    ASSERT_TRUE(cache.find(march, late, last(march), &etag));
    EXPECT_EQ(etag, "\"c\"");
    cache.replace(march, march.month, last(march), document(10, 'd'), "\"d\"");
    const TMonthCache::TBytes stored = cache.find(march, march.month, last(march), &etag);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, std::string(10, 'd'));
    EXPECT_EQ(etag, "\"d\"");
    // Storing the whole month also drops the period from the 11th, which was read from the
    // document now replaced.
    EXPECT_FALSE(cache.find(march, late, last(march), &etag));
}

TEST(MonthCache, ASentDocumentOutlivesItsEntry) {
    TMonthCache cache(1, 1 << 20);
    keep(cache, month(1), document(50, 'a'));
    const TMonthCache::TBytes sending = cache.find(month(1), month(1).month, last(month(1)));
    ASSERT_TRUE(sending);
    // The cache holds one entry, so month 2 pushes month 1 out. The pointer taken before shares
    // ownership, and its text stays readable.
    keep(cache, month(2), document(50, 'b'));
    cache.invalidate(month(1));
    EXPECT_EQ(*sending, std::string(50, 'a'));
}

} // namespace

// The undo list's cursor, its flags at both ends, and a full list dropping its oldest entry.

#include "presenze/model/ListaCircolareU.h"

#include <gtest/gtest.h>

namespace {

// Copies of a document whose "n" tells them apart.
TStatoPresenze stato(int n) {
    TArchivioStati archivio;
    TRegistroModifiche registro;
    return archivio.scatta(TJson{{"n", n}}, std::uint64_t(n), registro);
}

int n(const TListaCircolare& l) {
    const TJson doc = l.corrente().documento();
    return doc.is_null() ? -1 : doc["n"].get<int>();
}

TEST(ListaCircolare, CursorBoundsAndFlags) {
    TListaCircolare l(20);
    EXPECT_TRUE(l.isEmpty());
    EXPECT_EQ(l.itemIndex(), -1);
    EXPECT_TRUE(l.bol());
    EXPECT_TRUE(l.eol());
    EXPECT_FALSE(l.puoIndietro() || l.puoAvanti());
    l.prior();
    l.next();
    EXPECT_EQ(l.itemIndex(), -1);
    EXPECT_EQ(n(l), -1);

    for (int i = 1; i <= 3; ++i)
        l.add(stato(i));
    EXPECT_EQ(l.count(), 3);
    EXPECT_EQ(n(l), 3);
    EXPECT_FALSE(l.bol());
    EXPECT_FALSE(l.eol());
    // A step to take only where an entry lies beyond the cursor.
    EXPECT_TRUE(l.puoIndietro());
    EXPECT_FALSE(l.puoAvanti());
    l.next(); // on the newest: stays, end of list
    EXPECT_EQ(n(l), 3);
    EXPECT_TRUE(l.eol());
    l.prior();
    l.prior();
    EXPECT_EQ(n(l), 1);
    EXPECT_FALSE(l.bol());
    l.prior(); // on the oldest: stays, begin of list
    EXPECT_EQ(n(l), 1);
    EXPECT_TRUE(l.bol());
    EXPECT_FALSE(l.eol());
    EXPECT_FALSE(l.puoIndietro());
    EXPECT_TRUE(l.puoAvanti());

    // A new entry after the cursor drops the redo history.
    l.add(stato(9));
    EXPECT_EQ(l.count(), 2);
    EXPECT_EQ(n(l), 9);
    l.prior();
    EXPECT_EQ(n(l), 1);

    l.clear();
    EXPECT_TRUE(l.isEmpty());
    EXPECT_TRUE(l.bol() && l.eol());
}

TEST(ListaCircolare, AFullListDropsItsOldest) {
    TListaCircolare l(20);
    for (int i = 1; i <= 25; ++i)
        l.add(stato(i));
    EXPECT_EQ(l.count(), 20);
    EXPECT_EQ(l.itemIndex(), 19);
    int passi = 0;
    while (!l.bol()) {
        l.prior();
        ++passi;
    }
    EXPECT_EQ(passi, 20); // 19 steps back, then one that finds nothing
    EXPECT_EQ(n(l), 6);
}

} // namespace

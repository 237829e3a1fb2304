// Saved passwords protected and revealed, with and without a secret store.

#include "app/PasswordVault.h"
#include "printers.h"
#include "shellfixtures.h"

#include <gtest/gtest.h>

namespace {

// Seals passwords and opens them again over a secret store kept in memory. protect() gives a
// marked value, or nothing when the store is unavailable. reveal() opens a marked value, returns
// unmarked text unchanged and gives an empty string when it cannot open the value. The key lives
// in the store, so vaults over one store can read each other's values.
TEST(PasswordVault, ProtectedValueHidesThePasswordAndRevealsIt) {
    TMemorySecretStore store;
    TPasswordVault vault(store);
    const auto a = vault.protect("s3gr\u00e9to!");
    const auto b = vault.protect("s3gr\u00e9to!");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(TPasswordVault::isProtected(*a));
    EXPECT_FALSE(a->contains("s3gr"));
    EXPECT_NE(*a, *b) << "every value has its own nonce";
    EXPECT_EQ(vault.reveal(*a), "s3gr\u00e9to!");
    EXPECT_EQ(store.writes, 1) << "one key per user, created once";

    // A later session reads the same key from the store.
    TPasswordVault later(store);
    EXPECT_EQ(later.reveal(*b), "s3gr\u00e9to!");
}

TEST(PasswordVault, ClearTextIsTakenAsThePassword) {
    TMemorySecretStore store;
    store.available = false;
    TPasswordVault vault(store);
    EXPECT_EQ(vault.reveal("vecchia"), "vecchia");
    EXPECT_EQ(vault.reveal(""), "");
}

TEST(PasswordVault, WithoutSecretStoreNothingIsProtected) {
    TMemorySecretStore store;
    store.available = false;
    TPasswordVault vault(store);
    EXPECT_FALSE(vault.protect("pw"));
}

TEST(PasswordVault, ValuesThatCannotBeOpenedRevealNothing) {
    TMemorySecretStore store;
    TPasswordVault vault(store);
    const QString sealed = *vault.protect("pw");

    TMemorySecretStore otherUser;
    TPasswordVault other(otherUser);
    // Makes the second store hold a key of its own, so the failure below comes from a wrong key,
    // not a missing one.
    ASSERT_TRUE(other.protect("x")); // another key
    QString tampered = sealed;
    // Swaps one character for a different one whatever it was, keeping the length.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    TMemorySecretStore gone;
    gone.available = false;
    TPasswordVault noStore(gone);

    EXPECT_EQ(other.reveal(sealed), "");
    EXPECT_EQ(vault.reveal(tampered), "");
    // The prefix marks this as protected, so it must not be returned as clear text.
    EXPECT_EQ(vault.reveal(QString(TPasswordVault::Prefix) + "%%%"), "");
    EXPECT_EQ(noStore.reveal(sealed), "");
}

} // namespace

// The saved logins read from odd content and saved back in their shape.

#include "app/PasswordVault.h"
#include "app/SavedLogins.h"
#include "printers.h"
#include "shellfixtures.h"

#include <gtest/gtest.h>

namespace {

// Builds saved logins from JSON text and checks what is read from them and what saveAuth() writes
// back. Reading is lenient: unusable entries are skipped, members of the wrong type fall back to a
// default, and indexes past the end give empty text. Saving passes the password through a
// TPasswordVault, whose store decides whether it can be kept.
TSavedLogins logins(const char* json) {
    return TSavedLogins(std::make_shared<TJson>(TJson::parse(json)));
}

TEST(SavedLogins, DefaultsInTheirOrder) {
    EXPECT_EQ(TSavedLogins::defaults().dump(),
              R"({"auth":[],"lastGroup":"","lastHost":"localHost","lastPort":"80","lastUser":""})");
}

TEST(SavedLogins, OddContentIsReadAsFarAsUsable) {
    struct Case {
        const char* json;
        QStringList groups;
        QStringList users; // of the first group
        QString lastHost;
    };
    // In the third row 1 and "x" are skipped, so "g" becomes group 0, and its "users" text counts
    // as no users. In the fourth the 3 is skipped, while the entry without "user" stays as an
    // empty name.
    const Case cases[] = {
        {R"({})", {}, {}, "localHost"},
        {R"({"auth":5,"lastHost":7})", {}, {}, "7"},
        {R"({"auth":[1,"x",{"group":"g","users":"no"}],"lastHost":null})", {"g"}, {}, "localHost"},
        {R"({"auth":[{"users":[{"user":"u"},3,{"password":"p"}]}]})", {""}, {"u", ""}, "localHost"},
        {R"({"auth":[{"group":["g"],"port":8080}]})", {""}, {}, "localHost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const TSavedLogins l = logins(c.json);
        EXPECT_EQ(l.groupNames(), c.groups);
        // Asked even in rows without groups, where index 0 is already past the end.
        EXPECT_EQ(l.userNames(0), c.users);
        EXPECT_EQ(l.lastHost(), c.lastHost);
        EXPECT_EQ(l.storedPassword(0, 5), "");
        EXPECT_EQ(l.groupHost(3), "");
    }
    EXPECT_EQ(logins(R"({"auth":[{"group":"g","port":8080}]})").groupPort(0), "8080");
}

TEST(SavedLogins, SaveRestoresTheShapeAndKeepsUnknownMembers) {
    TMemorySecretStore store;
    TPasswordVault vault(store);
    TSavedLogins l = logins(R"({"extra":true,"auth":[1,{"group":"g","users":"no","note":"x"}]})");
    l.saveAuth({"g", "h", "81", "u", "pw", true}, vault);
    const TJson& d = *l.data();
    EXPECT_EQ(d["extra"], true);
    EXPECT_EQ(d["auth"][0], 1);
    // The group stays second in the array because the stray 1 before it is kept, although reading
    // would count it as group 0.
    const TJson& g = d["auth"][1];
    EXPECT_EQ(g["note"], "x");
    EXPECT_EQ(g["host"], "h");
    EXPECT_EQ(g["port"], "81");
    // The unusable text "no" has been replaced by a real list holding the new user.
    ASSERT_TRUE(g["users"].is_array());
    EXPECT_EQ(g["users"][0]["user"], "u");
    EXPECT_EQ(vault.reveal(QString::fromStdString(g["users"][0]["password"])), "pw");
    EXPECT_EQ(d["lastPort"], "81");
}

TEST(SavedLogins, ClearPasswordIsDroppedWhenItCannotBeProtected) {
    TMemorySecretStore store;
    store.available = false;
    TPasswordVault vault(store);
    TSavedLogins l = logins(
        R"({"auth":[{"group":"g","host":"h","port":"80","users":[{"user":"u","password":"old"}]}]})");
    EXPECT_EQ(l.saveAuth({"g", "h", "80", "u", "new", true}, vault),
              TSavedLogins::PasswordSave::StoreUnavailable);
    // The old password goes too, rather than staying beside a login that was saved with a new one.
    EXPECT_EQ(l.storedPassword(0, 0), "");

    // Unticked: the saved value is left as it is.
    TSavedLogins kept = logins(
        R"({"auth":[{"group":"g","host":"h","port":"80","users":[{"user":"u","password":"old"}]}]})");
    // The last value, false, is the unticked choice to save the password, so the vault's missing
    // store does not matter.
    EXPECT_EQ(kept.saveAuth({"g", "h", "80", "u", "new", false}, vault),
              TSavedLogins::PasswordSave::NotAsked);
    EXPECT_EQ(kept.storedPassword(0, 0), "old");
}

} // namespace

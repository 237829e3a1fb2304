// The local options store: the per-user folder, loads of every kind of file, private atomic
// saves, archiving, and the lookup of a member's text.

#include "printers.h"
#include "shellfixtures.h"
#include "JSON/LocalOptionU.h"
#include "JSON/errors.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Checks the local options store against a per-user folder that each test gets afresh, writing
// files there, running the store on them and reading the folder back. A store is given a file name
// first, then Load fills its data or Save and Archivia act on that file. LOCALAPPDATA decides the
// folder, so a test that changes the variable does it before it asks for the folder or builds a
// store. The lookup tests at the end need no folder and work on JSON held in memory.
class LocalOption : public ::testing::Test {
protected:
    TTempLocalAppData appData;
};

TEST_F(LocalOption, InitialDirIsCreatedUnderLocalAppDataWithOneSeparator) {
    // The same folder is expected whether or not the variable ends in a slash: "base" and "base/"
    // both give "base/Quorvenda/".
    for (const QString& suffix : {QString(), QStringLiteral("/")}) {
        SCOPED_TRACE(suffix.toStdString());
        qputenv("LOCALAPPDATA", (appData.path() + suffix).toLocal8Bit());
        const QString dir = TLocalOption::getInitialDir();
        EXPECT_EQ(dir, appData.path() + "/Quorvenda/");
        EXPECT_TRUE(QDir(dir).exists());
    }
}

TEST_F(LocalOption, WithoutLocalAppDataUsesThePlatformDataFolder) {
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    qunsetenv("LOCALAPPDATA");
    qputenv("XDG_DATA_HOME", (appData.path() + "/xdg").toLocal8Bit());
    const QString dir = TLocalOption::getInitialDir();
    // Put back before the checks, so the test's value is in force just for the one call. A
    // variable that was unset comes back empty, which the XDG specification treats like unset.
    qputenv("XDG_DATA_HOME", oldXdg);
    EXPECT_EQ(dir, appData.path() + "/xdg/Quorvenda/");
    EXPECT_TRUE(QDir(dir).exists());
}

TEST_F(LocalOption, FolderThatCannotBeCreatedRaisesAccessoNegato) {
    // A plain file stands where the parent folder should be, so no folder can be created below it.
    QFile blocker(appData.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("LOCALAPPDATA", blocker.fileName().toLocal8Bit());
    try {
        // The constructor itself raises, before any file name is set. A try block is used because
        // the text of the error is checked too.
        TLocalOption store;
        FAIL() << "no error";
    } catch (const TError& e) {
        EXPECT_EQ(e.text(), "LocalOption : Accesso negato");
    }
}

TEST_F(LocalOption, LoadCases) {
    struct Case {
        const char* name;
        QByteArray content; // null: no file
        bool loaded;
    };
    const Case cases[] = {
        {"missing.json", QByteArray(), false},
        {"words.json", "plain words", false},
        {"empty.json", "", false},
        {"object.json", R"({"a":1})", true},
        {"bom.json", "\xEF\xBB\xBF{\"a\":\"citt\\u00e0\"}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Null and empty differ here: "" is an empty array but not null, so empty.json is written
        // with no bytes while missing.json is not created.
        if (!c.content.isNull())
            appData.write(c.name, c.content);
        TLocalOption store;
        store.setFileName(c.name);
        // Data is set before the load so that a failed one must drop it: for words.json Data()
        // ends up null, not the old object.
        store.setData(std::make_shared<TJson>(TJson::object()));
        EXPECT_EQ(store.Load(), c.loaded);
        EXPECT_EQ(bool(store.Data()), c.loaded);
    }
    TLocalOption store;
    store.setFileName("bom.json");
    ASSERT_TRUE(store.Load());
    // Shows that the byte order mark was skipped and that the JSON escape became the accented
    // letter.
    EXPECT_EQ((*store.Data())["a"], "citt\u00e0");
}

TEST_F(LocalOption, BlankFileNameLoadsAndSavesNothing) {
    TLocalOption store;
    store.setFileName("   ");
    EXPECT_FALSE(store.Load());
    // Set after the failed load, so that Save has data to write and the blank name is what stops
    // it.
    store.setData(std::make_shared<TJson>(TJson::object()));
    store.Save();
    store.Archivia("x.json");
    EXPECT_EQ(QDir(store.InitialDir()).entryList(QDir::Files), QStringList());
}

// Valid JSON of the wrong kind raises, unlike text that is not JSON, for which Load returns false.
TEST_F(LocalOption, JsonThatIsNotAnObjectRaises) {
    appData.write("list.json", "[1,2]");
    TLocalOption store;
    store.setFileName("list.json");
    EXPECT_THROW(store.Load(), TError);
    EXPECT_FALSE(store.Data());
}

TEST_F(LocalOption, SaveWritesAsciiWithEscapesAndReadsBack) {
    TLocalOption store;
    store.setFileName("opt.json");
    auto data = std::make_shared<TJson>(TJson::object());
    (*data)["z"] = "Forl\u00ec";
    (*data)["a"] = 2;
    store.setData(data);
    store.Save();
    const QByteArray text = appData.read("opt.json");
    // The exact bytes matter: keys stay in the order of insertion, z before a, there are no
    // spaces, and the accented letter is written as an escape.
    EXPECT_EQ(text, R"({"z":"Forl\u00ec","a":2})");

    TLocalOption again;
    again.setFileName("opt.json");
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(*again.Data(), *data);
}

TEST_F(LocalOption, SavedFilesAreReadableByTheUserOnly) {
    namespace fs = std::filesystem;
    const auto mode = [this](const QString& name) {
        // The mask keeps the nine read, write and execute bits and drops special ones such as the
        // sticky bit, so the result compares directly with userOnly.
        return fs::status(appData.userFile(name).toStdString()).permissions() & fs::perms::all;
    };
    constexpr auto userOnly = fs::perms::owner_read | fs::perms::owner_write;
    // A new file, and one an older version left readable by everybody.
    appData.write("old.json", "{}");
    // Starts from mode 0644, so Save has to narrow an existing file to 0600, not just create new
    // ones that way.
    fs::permissions(appData.userFile("old.json").toStdString(),
                    userOnly | fs::perms::group_read | fs::perms::others_read);
    for (const char* name : {"new.json", "old.json"}) {
        SCOPED_TRACE(name);
        TLocalOption store;
        store.setFileName(name);
        store.setData(std::make_shared<TJson>(TJson{{"password", "protetta"}}));
        store.Save();
        EXPECT_EQ(mode(name), userOnly);
        // Archiving must keep the narrow mode under the new name as well.
        store.Archivia(QStringLiteral("archivio-%1").arg(name));
        EXPECT_EQ(mode(QStringLiteral("archivio-%1").arg(name)), userOnly);
    }
}

TEST_F(LocalOption, SaveWithoutDataWritesNothing) {
    appData.write("words.json", "plain words");
    TLocalOption store;
    store.setFileName("words.json");
    // The failed load leaves the store without data, so the Save that follows must not replace a
    // file it could not understand.
    EXPECT_FALSE(store.Load());
    store.Save();
    EXPECT_EQ(appData.read("words.json"), "plain words");
}

TEST_F(LocalOption, SaveThatCannotWriteRaisesAndKeepsNoTemporary) {
    TLocalOption store;
    // A folder already has the name of the options file, so the file cannot be put in its place.
    QDir(store.InitialDir()).mkdir("busy.json");
    store.setFileName("busy.json");
    store.setData(std::make_shared<TJson>(TJson::object()));
    EXPECT_THROW(store.Save(), TError);
    // QDir::Files leaves out the folder busy.json, so an empty list means that no temporary file
    // stayed behind.
    EXPECT_EQ(QDir(store.InitialDir()).entryList(QDir::Files), QStringList());
}

TEST_F(LocalOption, ArchiviaRenamesButNeverOverwrites) {
    appData.write("state.json", "A");
    appData.write("taken.json", "B");
    TLocalOption store;
    store.setFileName("state.json");
    // The target exists, so both files keep their content and no error is raised.
    store.Archivia("taken.json");
    EXPECT_EQ(appData.read("state.json"), "A");
    EXPECT_EQ(appData.read("taken.json"), "B");

    store.Archivia("archived.json");
    EXPECT_FALSE(QFile::exists(appData.userFile("state.json")));
    EXPECT_EQ(appData.read("archived.json"), "A");
    // The store still points to the old name after archiving, not to the archive.
    EXPECT_EQ(store.FileName(), "state.json");

    store.Archivia("again.json"); // source gone: nothing happens
    EXPECT_FALSE(QFile::exists(appData.userFile("again.json")));
}

TEST(LocalOptionFind, MatchesExactTextOfTheMember) {
    const TJson three = TJson::parse(R"([{"group":"a"},{"group":"studio"},{"group":"b"}])");
    struct Case {
        TJson list;
        const char* value;
        bool found;
    };
    // A missing member reads as empty text, so "" matches {"other":"x"} but not {"group":"x"}.
    // Case counts: "Studio" does not match "studio".
    const Case cases[] = {
        {TJson::array(), "studio", false},
        {three, "studio", true},
        {three, "Studio", false},
        {TJson::parse(R"([{"other":"x"}])"), "", true},
        {TJson::parse(R"([{"group":"x"}])"), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list.dump() + " " + c.value);
        EXPECT_EQ(TLocalOption::Find(c.list, "group", c.value), c.found);
    }
}

} // namespace

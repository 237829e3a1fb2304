// The login dialog: saved logins offered and saved, protected passwords, field checks, keys and
// names, and files or folders it cannot use.

#include "app/FormLoginU.h"
#include "app/PasswordVault.h"
#include "fileirregolari.h"
#include "impostazione.h"
#include "logindriver.h"
#include "printers.h"
#include "shellfixtures.h"
#include "testui.h"
#include "JSON/errors.h"
#include "JSON/trace.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString AuthFile = QString::fromLatin1(TFormLogin::AuthFileName);

class FormLogin : public ::testing::Test {
protected:
    // The trace goes into the test's own folder, where a test can search it for the password.
    // TearDown runs before the fixture's members are destroyed, so the path is cleared while
    // appData still exists.
    void SetUp() override { TTrace::setFilePath(appData.path() + "/presenze.slog"); }
    void TearDown() override { TTrace::setFilePath(QString()); }

    // Logs in to the in-test server with the given fields; returns the dialog's outcome.
    bool loginWith(const QString& g, const QString& u, const QString& pw, bool savePw) {
        // Each call opens a new dialog on the fixture's secrets and connection, so several logins
        // in one test work on the same saved file. exiting() is true from the start and turns
        // false only when the login succeeds, hence the negation.
        LoginDriver d(secrets, conn);
        d.fill(g, "http://127.0.0.1", server.port(), u, pw, savePw);
        d.login->click();
        return !d.dialog.exiting();
    }
    TJson authFile() const { return TJson::parse(appData.read(AuthFile).toStdString()); }
    // A vault of its own, on the same secret store, opens the saved value: the check does not lean
    // on the state of the dialog that wrote it.
    QString revealed(const TJson& value) {
        TPasswordVault vault(secrets);
        return vault.reveal(QString::fromStdString(value.get<std::string>()));
    }

    TTempLocalAppData appData;
    // Shared by all the dialogs of one test, which lets a later dialog open the passwords an
    // earlier one protected.
    TMemorySecretStore secrets;
    TTestUserInterface ui;
    TUserServer server;
    TJSONServerConnection conn;
};

TEST_F(FormLogin, FirstStartShowsDefaultsAndCreatesTheFileAtLogin) {
    {
        // This dialog is opened and dropped without logging in, to show that opening alone leaves
        // no file behind.
        LoginDriver d(secrets, conn);
        EXPECT_EQ(d.group->currentText(), "");
        EXPECT_EQ(d.host->text(), "localHost");
        EXPECT_EQ(d.port->value(), 80);
        EXPECT_EQ(d.user->currentText(), "");
        EXPECT_EQ(d.password->text(), "");
        EXPECT_EQ(d.group->count(), 0);
        EXPECT_EQ(d.user->count(), 0);
        EXPECT_FALSE(d.save->isChecked());
        EXPECT_EQ(d.dialog.focusWidget(), d.password);
        EXPECT_TRUE(d.dialog.exiting());
        EXPECT_FALSE(QFile::exists(appData.userFile(AuthFile)));
    }
    // The server has to be told of this pair; "demo" with password "demo" is accepted without it,
    // as the other tests rely on.
    server.accept("operatore", "segreta");
    ASSERT_TRUE(loginWith("studio", "operatore", "segreta", true));
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join('|').toStdString();

    const QByteArray raw = appData.read(AuthFile);
    EXPECT_FALSE(raw.contains("segreta"));
    // Only the group's and others' bits are masked in, so the expected value is an empty set
    // whatever the owner's own rights are.
    EXPECT_EQ(QFile::permissions(appData.userFile(AuthFile)) &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions()); // the user's alone
    const TJson f = authFile();
    ASSERT_EQ(f["auth"].size(), 1u);
    const TJson& g = f["auth"][0];
    // Comparing the dumped text, and not the members one by one, is what checks their order. It
    // stops at the port's opening quote, because the port comes from the running server.
    const std::string head = R"({"group":"studio","host":"http://127.0.0.1","port":")";
    EXPECT_EQ(g.dump().substr(0, head.size()), head) << "members in their order";
    EXPECT_EQ(g["port"], std::to_string(server.port()));
    ASSERT_EQ(g["users"].size(), 1u);
    EXPECT_EQ(g["users"][0]["user"], "operatore");
    EXPECT_EQ(revealed(g["users"][0]["password"]), "segreta");
    EXPECT_EQ(f["lastGroup"], "studio");
    EXPECT_EQ(f["lastHost"], "http://127.0.0.1");
    EXPECT_EQ(f["lastPort"], std::to_string(server.port()));
    EXPECT_EQ(f["lastUser"], "operatore");

    // The connection record holds the login; the check went to the group's "user".
    EXPECT_EQ(conn.Group, "studio");
    EXPECT_EQ(conn.User, "operatore");
    EXPECT_EQ(conn.Password, "segreta");
    EXPECT_EQ(conn.Port, server.port());
    // One request in all: the login is checked once, and saving it does not involve the server.
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0], "/cgi-bin/mlapi/v1/groups/studio/user");

    // The password is neither in the file nor in the trace.
    QFile trace(appData.path() + "/presenze.slog");
    // The trace may not have been written at all, in which case there is nothing to search.
    if (trace.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(trace.readAll().contains("segreta"));
    }

    // The next opening fills in the last login with its password.
    LoginDriver again(secrets, conn);
    EXPECT_EQ(again.group->currentText(), "studio");
    EXPECT_EQ(again.user->currentText(), "operatore");
    EXPECT_EQ(again.password->text(), "segreta");
    EXPECT_EQ(again.port->value(), server.port());
}

// A saved logins file that is not a regular file within its bound is not read: one warning
// naming it, the dialog starts from the defaults, the login works, and the file stays as it was.
TEST_F(FormLogin, ASavedLoginsFileThatCannotBeReadIsToldAndLeftAlone) {
    const QString percorso = appData.userFile(AuthFile);
    QByteArray salvati =
        R"({"auth":[],"lastGroup":"studio","lastHost":"altro","lastPort":"81","lastUser":"x"})";
    // Blanks bring the text to (1 << 20) + 1 = 1048577 bytes, one over 1 MiB, to go with the limit
    // of "1" set next. Trailing blanks leave the JSON valid, so its contents give no reason to
    // refuse it.
    salvati.append((qsizetype(1) << 20) + 1 - salvati.size(), ' ');
    const TImpostazione limite("PRESENZE_MAXFILEOPZIONI", QStringLiteral("1"));
    for (const TFileRifiutato& c : kFileRifiutati) {
        SCOPED_TRACE(c.nome);
        // An ASSERT that fails in the helper returns only from the helper; this wrapper stops the
        // test too, so it does not go on with a file that was not prepared.
        ASSERT_NO_FATAL_FAILURE(preparaFileRifiutato(c, percorso, salvati));
        ui.shown.clear();
        {
            LoginDriver d(secrets, conn);
            ASSERT_EQ(ui.shown.size(), 1) << ui.texts().join('|').toStdString();
            EXPECT_EQ(ui.shown[0].kind, TUserInterface::Kind::Warning);
            // The message is compared up to the cause, which differs with each kind of refused
            // file; the path is in the platform's own form, as the user sees it.
            EXPECT_TRUE(ui.shown[0].text.startsWith(
                "Il file " + QDir::toNativeSeparators(percorso) + " non è stato letto: " + c.causa))
                << ui.shown[0].text.toStdString();
            // The saved text holds "altro" and "studio", so the default host and the empty group
            // prove that nothing was taken from it.
            EXPECT_EQ(d.host->text(), "localHost");
            EXPECT_EQ(d.group->currentText(), "");
        }
        ui.shown.clear();
        EXPECT_TRUE(loginWith("studio", "demo", "demo", false));
        // A login normally rewrites this file. Here it must succeed without doing so, or logins
        // that could not be read would be lost.
        verificaFileIntatto(c, percorso, salvati);
    }
}

// A user of blanks only counts as empty for the list, although "Salva" is ticked, while lastUser
// keeps the two blanks as typed. The login's outcome is ignored, since only the file matters.
TEST_F(FormLogin, EmptyUserAddsNoUserEntryNorPassword) {
    loginWith("studio", "  ", "pw", true);
    const TJson f = authFile();
    ASSERT_EQ(f["auth"].size(), 1u);
    EXPECT_TRUE(f["auth"][0]["users"].empty());
    EXPECT_EQ(f["lastUser"], "  ");
}

// The server does not know this user, so the login fails, yet user and password are in the file:
// saving does not wait for a successful answer.
TEST_F(FormLogin, FailedLoginStillSavesTheAttempt) {
    EXPECT_FALSE(loginWith("studio", "nuovo", "sbagliata", true));
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].text, "Connessione non riuscita\r\rCredenziali non valide");
    const TJson f = authFile();
    EXPECT_EQ(f["auth"][0]["users"][0]["user"], "nuovo");
    EXPECT_EQ(revealed(f["auth"][0]["users"][0]["password"]), "sbagliata");
}

// The box unticked means "do not touch", not "forget": after a login with "altra" the file still
// holds "demo", and the next dialog offers "demo" although it was not the last password used.
TEST_F(FormLogin, UntickedKeepsThePasswordSavedBefore) {
    ASSERT_TRUE(loginWith("studio", "demo", "demo", true));
    EXPECT_TRUE(loginWith("studio", "demo", "demo", false));
    server.accept("demo", "altra");
    EXPECT_TRUE(loginWith("studio", "demo", "altra", false));
    EXPECT_EQ(revealed(authFile()["auth"][0]["users"][0]["password"]), "demo");
    LoginDriver d(secrets, conn);
    EXPECT_EQ(d.password->text(), "demo");
}

TEST_F(FormLogin, ChoosingAGroupFillsHostPortFirstUserAndPassword) {
    appData.write(AuthFile, R"({"auth":[
        {"group":"uno","host":"h1","port":"81","users":[{"user":"a","password":"pa"},{"user":"b","password":""}]},
        {"group":"due","host":"h2","port":"82","users":[{"user":"c","password":"pc"}]}],
        "lastGroup":"uno","lastHost":"h1","lastPort":"81","lastUser":"b"})");
    // At opening, lastUser decides: "b" is selected although "a" is first in the group. Choosing a
    // group later takes its first user instead.
    LoginDriver d(secrets, conn);
    EXPECT_EQ(d.items(d.group), QStringList({"uno", "due"}));
    EXPECT_EQ(d.items(d.user), QStringList({"a", "b"}));
    EXPECT_EQ(d.user->currentText(), "b");
    EXPECT_EQ(d.password->text(), "") << "b has no saved password";

    d.group->setCurrentIndex(1);
    EXPECT_EQ(d.host->text(), "h2");
    EXPECT_EQ(d.port->value(), 82);
    EXPECT_EQ(d.items(d.user), QStringList({"c"}));
    EXPECT_EQ(d.user->currentText(), "c");
    EXPECT_EQ(d.password->text(), "pc") << "a clear value is read as the password";

    // A group that is not saved leaves host, port and user as they are.
    d.group->setEditText("altro");
    EXPECT_EQ(d.host->text(), "h2");
    EXPECT_EQ(d.user->currentText(), "c");
    EXPECT_EQ(d.user->count(), 0);
}

TEST_F(FormLogin, ClearPasswordIsRewrittenProtectedAtTheNextSave) {
    appData.write(AuthFile, R"({"auth":[{"group":"studio","host":"http://127.0.0.1","port":"80",
        "users":[{"user":"demo","password":"demo"}]}],
        "lastGroup":"studio","lastHost":"http://127.0.0.1","lastPort":"80","lastUser":"demo"})");
    LoginDriver d(secrets, conn);
    EXPECT_EQ(d.password->text(), "demo");
    // The saved port 80 is replaced by the server's so that the login can succeed. The password is
    // not typed: what gets saved is the value read in clear from the file.
    d.port->setValue(server.port());
    d.save->setChecked(true);
    d.login->click();
    EXPECT_FALSE(d.dialog.exiting());
    const QString saved =
        QString::fromStdString(authFile()["auth"][0]["users"][0]["password"].get<std::string>());
    // Both checks are needed: the first shows that the value is no longer clear, the second that
    // it still opens to the same password.
    EXPECT_TRUE(TPasswordVault::isProtected(saved));
    EXPECT_EQ(revealed(authFile()["auth"][0]["users"][0]["password"]), "demo");
}

// A store that is not available costs only the saved password: the login succeeds, one warning is
// shown, and the user's entry is written with an empty password rather than a clear one.
TEST_F(FormLogin, WithoutSecretStoreThePasswordIsNotSaved) {
    secrets.available = false;
    EXPECT_TRUE(loginWith("studio", "demo", "demo", true));
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].kind, TUserInterface::Kind::Warning);
    EXPECT_TRUE(ui.shown[0].text.startsWith("La password non"));
    EXPECT_EQ(authFile()["auth"][0]["users"][0]["password"], "");
}

// Groups are looked up without regard to case, so typing "studio" brings up the entry "Studio". At
// the save that entry takes the new host, port and password, and a second entry "studio" is added
// with an empty user list; the test fixes both halves.
TEST_F(FormLogin, GroupDifferingOnlyInCase) {
    appData.write(AuthFile, R"({"auth":[{"group":"Studio","host":"vecchio","port":"81",
        "users":[{"user":"demo","password":""}]}],
        "lastGroup":"Studio","lastHost":"vecchio","lastPort":"81","lastUser":"demo"})");
    LoginDriver d(secrets, conn);
    d.group->setEditText("studio");
    EXPECT_EQ(d.host->text(), "vecchio");
    EXPECT_EQ(d.port->value(), 81);
    EXPECT_EQ(d.items(d.user), QStringList({"demo"}));
    d.host->setText("http://127.0.0.1");
    d.port->setValue(server.port());
    d.user->setEditText("demo");
    d.password->setText("demo");
    d.save->setChecked(true);
    d.login->click();
    EXPECT_FALSE(d.dialog.exiting());

    const TJson f = authFile();
    ASSERT_EQ(f["auth"].size(), 2u);
    const TJson& older = f["auth"][0];
    EXPECT_EQ(older["group"], "Studio");
    EXPECT_EQ(older["host"], "http://127.0.0.1");
    EXPECT_EQ(older["port"], std::to_string(server.port()));
    ASSERT_EQ(older["users"].size(), 1u);
    EXPECT_EQ(revealed(older["users"][0]["password"]), "demo");
    const TJson& added = f["auth"][1];
    EXPECT_EQ(added.dump(), R"({"group":"studio","host":"http://127.0.0.1","port":")" +
                                std::to_string(server.port()) + R"(","users":[]})");
}

TEST_F(FormLogin, FieldChecks) {
    struct Case {
        const char* text;
        bool group;
        bool host;
    };
    // Both checks accept an empty text and refuse blanks and accented letters. A host may also
    // hold dots, colons and slashes: "a.b" and the full address pass as a host but not as a group.
    const Case cases[] = {
        {"", true, true},
        {"studio_1-A", true, true},
        {"https://server.example.com:8443/x", false, true},
        {"my host", false, false},
        {"citt\u00e0", false, false},
        {"a.b", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TFormLogin::chkGroup(QString::fromUtf8(c.text)), c.group);
        EXPECT_EQ(TFormLogin::chkHost(QString::fromUtf8(c.text)), c.host);
    }
}

TEST_F(FormLogin, RefusedCharactersStopTheLoginBeforeSaving) {
    struct Case {
        const char* group;
        const char* host;
        const char* message;
    };
    // Each case has just one bad field, so the message tells which of the two checks stopped the
    // login.
    const Case cases[] = {
        {"stu dio", "http://127.0.0.1", "Caratteri ammessi a-z 0-9 _ -"},
        {"studio", "http://127.0.0.1 x", "Caratteri ammessi a-z 0-9 _ - . /"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ui.shown.clear();
        LoginDriver d(secrets, conn);
        d.fill(c.group, c.host, server.port(), "demo", "demo", false);
        d.login->click();
        // Still true because the login never completed. With no file and no request either, the
        // checks are shown to come before both saving and connecting.
        EXPECT_TRUE(d.dialog.exiting());
        ASSERT_EQ(ui.shown.size(), 1);
        EXPECT_EQ(ui.shown[0].text, c.message);
        EXPECT_FALSE(QFile::exists(appData.userFile(AuthFile)));
    }
    EXPECT_TRUE(server.received().empty());
}

TEST_F(FormLogin, LeavingAFieldWithRefusedCharactersKeepsTheFocus) {
    LoginDriver d(secrets, conn);
    d.dialog.show();
    // Focus moves, and the check made on leaving a field, need a window that is shown and active.
    QApplication::setActiveWindow(&d.dialog);
    d.host->setFocus();
    d.host->setText("a b");
    // Leaving the host is what sets off its check, and the warning comes within this call.
    d.port->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].text, "Caratteri ammessi a-z 0-9 _ - . /");
    // Pending events are run first, so the focus is judged where it finally settles, back on the
    // host and not on the port.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), d.host);
}

TEST_F(FormLogin, PortAndEnter) {
    LoginDriver d(secrets, conn);
    d.port->setValue(12000);
    // The spin box cuts 12000 to its maximum. The in-test server's port must therefore be 9999 or
    // less, or the login below would go to another port.
    EXPECT_EQ(d.port->value(), 9999);
    d.fill("studio", "http://127.0.0.1", server.port(), "demo", "demo", false);
    d.dialog.show();
    // Return in the password field has to log in by itself: the button is not clicked here, and
    // the dialog must end closed with exiting() false.
    QTest::keyClick(d.password, Qt::Key_Return);
    EXPECT_FALSE(d.dialog.exiting());
    EXPECT_FALSE(d.dialog.isVisible());
}

// Assistive technology names the group and user boxes by their labels, empty or not; the
// value is told apart.
TEST_F(FormLogin, TheCombosKeepTheirLabelAsNameWhenTheyHoldAValue) {
    LoginDriver d(secrets, conn);
    d.dialog.show();
    for (const auto& [combo, etichetta] :
         {std::pair{d.group, "Group"}, std::pair{d.user, "User"}}) {
        // Each box is asked for its name both empty and filled, through the same interface, so a
        // value that took the place of the label would be caught.
        SCOPED_TRACE(etichetta);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(combo);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::ComboBox);
        EXPECT_EQ(a->text(QAccessible::Name), etichetta);
        combo->setEditText("studio");
        EXPECT_EQ(a->text(QAccessible::Name), etichetta);
        EXPECT_EQ(a->text(QAccessible::Value), "studio");
        EXPECT_TRUE(a->state().editable);
    }
}

TEST_F(FormLogin, CancelSavesNothing) {
    LoginDriver d(secrets, conn);
    d.fill("studio", "h", 81, "demo", "demo", true);
    d.dialog.show();
    d.cancel->click();
    // Cancelling leaves exiting() as it was at opening, so the caller can tell it from a login.
    // The fields were filled and the save box ticked, yet nothing is written or sent.
    EXPECT_TRUE(d.dialog.exiting());
    EXPECT_FALSE(d.dialog.isVisible());
    EXPECT_FALSE(QFile::exists(appData.userFile(AuthFile)));
    EXPECT_TRUE(server.received().empty());
}

TEST_F(FormLogin, UnusableFileOpensWithTheDefaults) {
    // Three ways to be unusable: valid JSON that is not an object, text that is not JSON, and an
    // object whose members have the wrong types. All must end in the defaults without an exception
    // reaching the test.
    for (const QByteArray& content : {QByteArray("[1,2]"), QByteArray("non json"),
                                      QByteArray(R"({"auth":{"x":1},"lastPort":[8]})")}) {
        SCOPED_TRACE(content.toStdString());
        appData.write(AuthFile, content);
        LoginDriver d(secrets, conn);
        EXPECT_EQ(d.host->text(), "localHost");
        EXPECT_EQ(d.port->value(), 80);
        EXPECT_EQ(d.group->count(), 0);
    }
    // The file still holds the last of those contents. The login replaces it with a good one, and
    // an empty group is saved as an entry of its own, named "".
    EXPECT_TRUE(loginWith("", "demo", "demo", false));
    EXPECT_EQ(authFile()["auth"][0]["group"], "");
}

TEST_F(FormLogin, PerUserFolderThatCannotBeCreated) {
    QFile blocker(appData.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The per-user folder now points to an ordinary file, and no folder can be created beneath a
    // file.
    qputenv("LOCALAPPDATA", blocker.fileName().toLocal8Bit());
    // The constructor itself must throw, so the dialog is built inside the macro; the failure is
    // told before there is any dialog to show.
    EXPECT_THROW(TFormLogin dialog(secrets), TError);
}

} // namespace

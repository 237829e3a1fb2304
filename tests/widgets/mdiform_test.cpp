// The main window: commands before and after the login, session looks, the log, closing the child
// windows, updates, accessibility, the manual, the calculator and the register.

#include "app/CalcolatriceU.h"
#include "app/CostantiPresenze.h"
#include "app/MDIFormU.h"
#include "devserver.h"
#include "ftpserver.h"
#include "impostazione.h"
#include "logindriver.h"
#include "printers.h"
#include "shellfixtures.h"
#include "testui.h"
#include "update/FirmaInstaller.h"
#include "JSON/trace.h"

#include <QAccessible>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// A child window that records its close requests and may refuse them.
class TRecordingChild final : public QWidget {
public:
    // The list and the set are kept by reference, so a test can change which windows refuse after
    // they are open. Both must outlive the window.
    TRecordingChild(int id, QStringList& closes, const QSet<int>& refusing)
        : FId(id), FCloses(closes), FRefusing(refusing) {
        setWindowTitle(QStringLiteral("Presenze %1").arg(id));
        // The accessibility test finds the window by this name, for example "Presenze 1".
        setAccessibleName(windowTitle());
    }

protected:
    // The request is recorded before the answer is chosen, so the list also holds the windows that
    // were asked and refused.
    void closeEvent(QCloseEvent* event) override {
        FCloses.append(QString::number(FId));
        if (FRefusing.contains(FId))
            event->ignore();
        else
            event->accept();
    }

private:
    int FId;
    QStringList& FCloses;
    const QSet<int>& FRefusing;
};

// Builds a main window whose login dialog, child windows and register are supplied by the test.
// The form calls the functions set in SetUp, and these record what happened in the fields below or
// run the step the test has prepared.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The trace goes to the temporary folder, and must be set before the form is built for its
        // first lines to land there.
        TTrace::setFilePath(appData.path() + "/presenze.slog");
        TShellServices services;
        services.secrets = &secrets;
        // Stands in for running the dialog. Returning without touching it, as when onLogin is
        // empty, counts as a cancelled login.
        services.showLogin = [this](TFormLogin& dialog) {
            if (onLogin)
                onLogin(dialog);
        };
        services.newChild = [this](TJSONServerConnection&, std::function<void(const QString&)>) {
            // Numbers start at 1 and follow the order of opening, so a list of closes such as "2",
            // "1" means newest first.
            return new TRecordingChild(++children, closes, refusing);
        };
        services.newRegistro = [this](TJSONServerConnection&, std::function<void(const QString&)>,
                                      std::function<QWidget*()> apriPresenze) {
            ++registri;
            // The callback is kept so that a test can do what the register does when it opens an
            // attendance window.
            apriDalRegistro = std::move(apriPresenze);
            auto* registro = new QWidget;
            registro->setWindowTitle(QStringLiteral("Registro del mese"));
            return registro;
        };
        form = std::make_unique<TMDIForm>(std::move(services));
    }
    void TearDown() override {
        // The form goes first, while the lists its child windows refer to still exist. The trace
        // is then detached from the temporary folder before that folder is removed.
        form.reset();
        TTrace::setFilePath(QString());
    }

    // The next login dialog logs in with these values (and stays open if refused).
    void willLogin(const QString& group, const QString& user, const QString& password) {
        // The texts are captured by value because the function runs later, inside Login, when the
        // caller's arguments may be gone. The dialog is filled and its login button pressed, and
        // control returns to the form whatever the answer was.
        onLogin = [=, this](TFormLogin& dialog) {
            TLoginControls c(dialog);
            c.fill(group, "http://127.0.0.1", server.port(), user, password, false);
            c.login->click();
        };
    }
    void willCancel() { onLogin = nullptr; }

    QAction* action(const char* name) const { return form->findChild<QAction*>(name); }
    QPlainTextEdit* logText() const { return form->findChild<QPlainTextEdit*>("pnlog"); }
    // Empty lines are dropped, but a line holding just a time stamp is not empty and stays in the
    // count.
    QStringList logLines() const {
        return logText()->toPlainText().split('\n', Qt::SkipEmptyParts);
    }
    // Triggering flips the state, so it is done only when the state differs from the wanted one.
    // Going through the action runs the form's own handler, as a user's click would.
    void setLog(bool on) {
        if (action("swLog")->isChecked() != on)
            action("swLog")->trigger();
    }
    int openChildren() const { return form->mdiArea()->subWindowList().size(); }

    TTempLocalAppData appData;
    TMemorySecretStore secrets;
    TTestUserInterface ui;
    TUserServer server;
    // Run once for each login dialog the form opens. Empty means cancel.
    std::function<void(TFormLogin&)> onLogin;
    int children = 0;
    // How many times the form asked for a new register, which tells a reused window from a new
    // one.
    int registri = 0;
    std::function<QWidget*()> apriDalRegistro;
    QStringList closes;
    QSet<int> refusing;
    // Declared last, so it is also destroyed before the fields above, which its services use.
    std::unique_ptr<TMDIForm> form;
};

// Day, month, year and time in fixed widths, then " - ". The anchor makes it match at the start of
// a line, so it is applied to one line at a time.
const QRegularExpression Stamp(QStringLiteral(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d - )"));

TEST_F(MainWindow, CommandsBeforeTheLoginStep) {
    EXPECT_EQ(form->windowTitle(), "KRV58 4100 Presenze");
    // True stands for "no session", the same sense as the value Login returns.
    EXPECT_TRUE(form->exiting);
    EXPECT_EQ(form->svcParms.Port, 80);
    // Even the login command is hidden at this point. It appears once a login has failed or a
    // session has ended.
    for (const char* hidden : {"btLogin", "lbGroup", "lbUser", "btLogout"}) {
        SCOPED_TRACE(hidden);
        EXPECT_FALSE(action(hidden)->isVisible());
    }
    for (const char* shown : {"btUscita", "mnCalc", "btPresenze", "btRegistro", "swLog",
                              "btInformazioni", "btManuale", "btNote", "btUpdate"}) {
        SCOPED_TRACE(shown);
        EXPECT_TRUE(action(shown)->isVisible());
        EXPECT_TRUE(action(shown)->isEnabled());
    }
    EXPECT_TRUE(action("swLog")->isCheckable());
    EXPECT_FALSE(action("swLog")->isChecked());
    // The form has not been shown, so isVisible would be false for any child. isVisibleTo tells
    // whether the log would show along with the form.
    EXPECT_FALSE(logText()->isVisibleTo(form.get()));

    // Separators are turned into "-" so that one comparison fixes the texts, their order and the
    // grouping.
    QStringList help;
    for (QAction* a : form->findChild<QMenu*>("mnHelp")->actions())
        help.append(a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(help,
              QStringList({"Calcolatrice", "Finestra di Log", "Informazioni su ...", "-",
                           "Manuale Utente", "-", "Note di rilascio", "Controlla Aggiornamenti"}));
    EXPECT_EQ(action("btInformazioni")->toolTip(), "Informazioni su ");

    QStringList speedBar;
    for (QAction* a : form->findChild<QToolBar*>("SpeedBar")->actions())
        speedBar.append(a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(speedBar, QStringList({"Calcolatrice", "-", "Presenze", "Registro del mese"}));
    // No separator is translated here, so one added to this menu would show up as an empty text
    // and fail the comparison.
    QStringList gestione;
    for (QAction* a : form->findChild<QMenu*>("dxBarSubItem1")->actions())
        gestione.append(a->text());
    EXPECT_EQ(gestione, QStringList({"Presenze", "Registro del mese"}));
    EXPECT_FALSE(form->findChild<QToolBar*>("Principale")->isMovable());
}

// Both cases run on the same form, so the second login also shows that the first logout left
// nothing behind. An empty group removes both the group label and the arrow from the title.
TEST_F(MainWindow, SessionLooks) {
    struct Case {
        const char* group;
        QString title;
        bool groupShown;
    };
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    const Case cases[] = {
        {"studio", "KRV58 4100 Presenze - studio -> " + base, true},
        {"", "KRV58 4100 Presenze - " + base, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        willLogin(c.group, "demo", "demo");
        // False means the session is open.
        EXPECT_FALSE(form->Login());
        EXPECT_FALSE(form->exiting);
        EXPECT_EQ(form->windowTitle(), c.title);
        EXPECT_FALSE(action("btLogin")->isVisible());
        EXPECT_FALSE(action("btLogin")->isEnabled());
        EXPECT_TRUE(action("btLogout")->isVisible());
        EXPECT_TRUE(action("btLogout")->isEnabled());
        EXPECT_EQ(action("lbGroup")->isVisible(), c.groupShown);
        EXPECT_TRUE(action("lbUser")->isVisible());
        const auto fields = form->findChild<QToolBar*>("Principale")->findChildren<QLineEdit*>();
        // Stops the test before the two fields are indexed. The group comes first and the user
        // second, also when the group is empty and its label hidden.
        ASSERT_EQ(fields.size(), 2);
        EXPECT_EQ(fields[0]->text(), c.group);
        EXPECT_EQ(fields[1]->text(), "demo");

        form->Logout();
        EXPECT_TRUE(form->exiting);
        EXPECT_EQ(form->windowTitle(), "KRV58 4100 Presenze");
        EXPECT_TRUE(action("btLogin")->isVisible());
        EXPECT_TRUE(action("btLogin")->isEnabled());
        EXPECT_FALSE(action("btLogout")->isVisible());
        EXPECT_FALSE(action("btLogout")->isEnabled());
        EXPECT_FALSE(action("lbGroup")->isVisible());
        EXPECT_FALSE(action("lbUser")->isVisible());
        EXPECT_EQ(form->svcParms.User, "demo") << "logout keeps the connection record";
        EXPECT_TRUE(form->svcParms.Password.isEmpty()) << "but not the ended session's password";
    }
}

TEST_F(MainWindow, FailedOrCancelledLoginLeavesNoSessionAndLogsKO) {
    setLog(true);
    // The server refuses this password, so the click leaves the dialog without a session and the
    // form takes the attempt as failed.
    willLogin("studio", "demo", "sbagliata");
    EXPECT_TRUE(form->Login());
    EXPECT_TRUE(form->exiting);
    EXPECT_EQ(form->windowTitle(), "KRV58 4100 Presenze");
    EXPECT_TRUE(action("btLogin")->isVisible());
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines()[0].contains(Stamp));
    EXPECT_TRUE(logLines()[0].endsWith(" - login user : demo  ->  host : http://127.0.0.1 KO"));

    willCancel();
    EXPECT_TRUE(form->Login());
    // Nothing was typed in this second dialog, yet the KO line still names the user and the host
    // of the attempt before.
    EXPECT_TRUE(logLines().last().endsWith("login user : demo  ->  host : http://127.0.0.1 KO"));
}

TEST_F(MainWindow, LogOnlyWhileSwitchedOn) {
    willLogin("studio", "demo", "demo");
    form->Login();
    EXPECT_TRUE(logLines().isEmpty()) << "the log is off at start";

    setLog(true);
    EXPECT_TRUE(logText()->isVisibleTo(form.get()));
    form->log("uno");
    setLog(false);
    EXPECT_FALSE(logText()->isVisibleTo(form.get()));
    // Text logged while the log is off is lost, not kept for later, so it must be missing from the
    // lines read below.
    form->log("perso");
    setLog(true);
    form->Logout();
    const QStringList lines = logLines();
    // One line comes from "uno" and two from Logout, which writes "logout" and then an empty text.
    ASSERT_EQ(lines.size(), 3);
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(Stamp)) << line.toStdString();
    EXPECT_TRUE(lines[0].endsWith(" - uno"));
    EXPECT_TRUE(lines[1].endsWith(" - logout"));
    EXPECT_TRUE(lines[2].endsWith(" - ")) << "an empty text leaves the time stamp";
}

TEST_F(MainWindow, LogoutClosesChildrenNewestFirst) {
    willLogin("studio", "demo", "demo");
    form->Login();
    // Goes through the actions, not the form's methods, so the wiring of the commands is tested
    // too.
    action("btPresenze")->trigger();
    action("btPresenze")->trigger();
    EXPECT_EQ(openChildren(), 2);
    action("btLogout")->trigger();
    EXPECT_EQ(closes, QStringList({"2", "1"}));
    EXPECT_EQ(openChildren(), 0);
}

TEST_F(MainWindow, AChildThatStaysOpenStopsTheClosingAndTheRestStaysAsItWas) {
    // Window 2 of three refuses: 3 closes, 2 stays, and 1 is not asked at all.
    refusing = {2};
    for (int i = 0; i < 3; ++i)
        action("btPresenze")->trigger();
    EXPECT_EQ(openChildren(), 3) << "Presenze opens a window also without a session";
    EXPECT_FALSE(form->CloseAllChildForm());
    EXPECT_EQ(closes, QStringList({"3", "2"})) << "the older window is not asked";
    // Carries out the deletions that closing has posted. Without a running event loop they would
    // still be pending when the windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Two are left, the one that refused and the older one. The test stops here otherwise, because
    // the next check needs an active window.
    ASSERT_EQ(openChildren(), 2);
    EXPECT_EQ(form->mdiArea()->activeSubWindow()->widget()->windowTitle(), "Presenze 2")
        << "the window asked is the one shown";

    // A new login stops there too, before its dialog.
    closes.clear();
    // Set if the form gets as far as opening the dialog. Login must return true, for no session,
    // without doing so.
    bool dialogo = false;
    onLogin = [&dialogo](TFormLogin&) { dialogo = true; };
    EXPECT_TRUE(form->Login());
    EXPECT_EQ(closes, QStringList({"2"}));
    EXPECT_FALSE(dialogo);

    // So does the program's end, until the window lets itself close.
    form->show();
    closes.clear();
    // close() returns false when the close event is ignored, which is how the refusal of a child
    // reaches the caller.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(closes, QStringList({"2"}));
    // The open windows read this same set, so clearing it lets window 2 close at the next request.
    refusing.clear();
    closes.clear();
    EXPECT_TRUE(form->close());
    EXPECT_EQ(closes, QStringList({"2", "1"}));
}

TEST_F(MainWindow, LogoutStopsAtAChildThatStaysOpenAndTheSessionGoesOn) {
    setLog(true);
    willLogin("studio", "demo", "demo");
    ASSERT_FALSE(form->Login());
    const QString title = form->windowTitle();
    // The older window refuses, so 2 is closed before the logout stops at 1. What has been closed
    // is not opened again, but the session stays whole.
    refusing = {1};
    action("btPresenze")->trigger();
    action("btPresenze")->trigger();
    // Counted after the windows are open, so that the two checks below concern just what the
    // logouts write.
    const int logged = logLines().size();

    action("btLogout")->trigger();
    EXPECT_EQ(closes, QStringList({"2", "1"}));
    EXPECT_FALSE(form->exiting);
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_TRUE(action("btLogout")->isVisible());
    EXPECT_FALSE(action("btLogin")->isVisible());
    // The password is wiped only when the session really ends, since a session that goes on still
    // needs it.
    EXPECT_EQ(form->svcParms.Password, "demo");
    EXPECT_EQ(logLines().size(), logged) << "no logout was done";

    // Let go, the window closes and the session ends with its password.
    refusing.clear();
    action("btLogout")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openChildren(), 0);
    EXPECT_TRUE(form->exiting);
    EXPECT_TRUE(form->svcParms.Password.isEmpty());
    EXPECT_EQ(form->svcParms.User, "demo");
    // The index is the old count, so this is the first line written since then.
    EXPECT_TRUE(logLines()[logged].endsWith(" - logout"));
}

TEST_F(MainWindow, UpdateNeedsASession) {
    action("btUpdate")->trigger();
    // Without a session the command answers with a warning and does not go on to the check.
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].kind, TUserInterface::Kind::Warning);
    EXPECT_EQ(ui.shown[0].text, "Effettua il login per controllare gli aggiornamenti !");

    // With a session, an installation without the update passphrase says so when asked;
    // the check at the login only logs it.
    setLog(true);
    willLogin("studio", "demo", "demo");
    form->Login();
    // Still the one message from before: the check made at login stays silent towards the user.
    EXPECT_EQ(ui.shown.size(), 1);
    action("btUpdate")->trigger();
    ASSERT_EQ(ui.shown.size(), 2);
    EXPECT_TRUE(ui.shown[1].text.startsWith("Aggiornamenti non configurati"));
    EXPECT_TRUE(logLines().filter("Software update ...").size() >= 1);
}

TEST_F(MainWindow, AnOfferedUpdateIsAskedForThenFetchedAndStarted) {
    const char* passphrase = "Kq7#vR2m!Lp9xZ4w";
    QByteArray privata;
    QByteArray pubblica;
    // The private key signs the installer below, and the public one is written to a file that the
    // program is told to use for checking.
    ASSERT_TRUE(firmainstaller::generaChiavi(privata, pubblica));
    QTemporaryDir chiavi;
    QFile k(chiavi.filePath("editore.pem"));
    ASSERT_TRUE(k.open(QIODevice::WriteOnly));
    k.write(pubblica);
    k.close();
    // The same user and password are handed to the offering server below, which passes them on
    // with the offer.
    TFtpServer ftp("ftp", "segreta");
    ASSERT_TRUE(ftp.started()) << ftp.error().toStdString();
    const QByteArray installer = "#!/bin/sh\necho 9.9\n";
    QString errore;
    ASSERT_TRUE(ftp.metti("PresenzeSetup.sh", installer));
    // The signature covers the version together with the SHA-256 digest of the installer. The
    // version signed here must therefore equal the one offered, and the content must be the very
    // bytes uploaded. It is stored next to the installer under the same name plus ".sig".
    ASSERT_TRUE(ftp.metti(
        "PresenzeSetup.sh.sig",
        firmainstaller::firma(
            firmainstaller::messaggio(
                "9.9.9.9", QCryptographicHash::hash(installer, QCryptographicHash::Sha256)),
            privata, errore)));
    TDevServer offerta({"--update-offer", "9.9.9.9", "--update-url",
                        "ftp://127.0.0.1/PresenzeSetup.sh", "--update-username", "ftp",
                        "--update-password", "segreta", "--update-passphrase", passphrase});
    ASSERT_TRUE(offerta.started()) << offerta.error().toStdString();
    const TImpostazione p("PRESENZE_UPDATE_PASSPHRASE", passphrase);
    const TImpostazione c("PRESENZE_UPDATE_PUBLICKEY", chiavi.filePath("editore.pem"));
    // The address in the offer has no port, and the test server does not listen on the usual one,
    // so the port is given separately.
    const TImpostazione porta("PRESENZE_UPDATE_FTPPORT", QString::number(ftp.port()));
    // Shown before the session: no check at the show.
    form->show();
    // The session is set up by hand instead of through a login, so that the check made at login
    // does not ask its own question first.
    form->svcParms = offerta.connection(QString());
    form->exiting = false;

    // The question names the version; No leaves everything as it was.
    ui.shown.clear();
    // Queued before the trigger, because the question is asked and answered inside it.
    ui.queueAnswer(TUserInterface::No);
    action("btUpdate")->trigger();
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].kind, TUserInterface::Kind::Confirmation);
    EXPECT_EQ(ui.shown[0].text,
              "Un nuovo aggiornamento del programma è disponibile: 9.9.9.9\r\nInstallare adesso?");
    EXPECT_TRUE(ui.opened.isEmpty());

    // Yes: the signed installer is started from a folder of its own and the program ends.
    QTemporaryDir temporanea;
    // Must be set before the download starts, since the temporary folder is looked up through this
    // variable. It lets the test see where the installer was put.
    const TImpostazione tmpdir("TMPDIR", temporanea.path());
    ui.queueAnswer(TUserInterface::Yes);
    action("btUpdate")->trigger();
    // Guards the index below, and prints the messages shown if the installer was not started.
    ASSERT_EQ(ui.opened.size(), 1) << ui.texts().join("|").toStdString();
    const QFileInfo avviato(ui.opened[0]);
    EXPECT_EQ(avviato.fileName(), "PresenzeSetup.sh");
    // The parent of the installer's folder is the temporary folder, so the path has the form
    // TMPDIR/own folder/PresenzeSetup.sh.
    EXPECT_EQ(QFileInfo(avviato.path()).path(), temporanea.path());
    // The two questions, No and then Yes, and no error message.
    EXPECT_EQ(ui.shown.size(), 2);
    EXPECT_FALSE(form->isVisible());
}

// The file is 32 << 20 bytes, that is 33,554,432 or 32 MiB. No signature and no public key are set
// up, because the download is stopped before either would be used.
TEST_F(MainWindow, AnnullaStopsTheDownloadWithoutAMessage) {
    const char* passphrase = "Kq7#vR2m!Lp9xZ4w";
    TFtpServer ftp("ftp", "segreta");
    ASSERT_TRUE(ftp.started()) << ftp.error().toStdString();
    // Large enough for the dialog to be shown before the end.
    ASSERT_TRUE(ftp.metti("PresenzeSetup.sh", QByteArray(32 << 20, 'x')));
    TDevServer offerta({"--update-offer", "9.9.9.9", "--update-url",
                        "ftp://127.0.0.1/PresenzeSetup.sh", "--update-username", "ftp",
                        "--update-password", "segreta", "--update-passphrase", passphrase});
    ASSERT_TRUE(offerta.started()) << offerta.error().toStdString();
    const TImpostazione p("PRESENZE_UPDATE_PASSPHRASE", passphrase);
    const TImpostazione porta("PRESENZE_UPDATE_FTPPORT", QString::number(ftp.port()));
    form->show();
    form->svcParms = offerta.connection(QString());
    form->exiting = false;
    setLog(true);
    ui.shown.clear();

    // Annulla is pressed as soon as the progress dialog shows.
    QTimer annulla;
    // Counts the presses, so the timer acts once and the test can tell that the dialog did appear.
    int premuto = 0;
    QObject::connect(&annulla, &QTimer::timeout, [&] {
        // Searched for at every tick, because the dialog does not exist until the download begins.
        auto* dialogo = form->findChild<QProgressDialog*>("ProgressoAggiornamento");
        if (dialogo == nullptr || !dialogo->isVisible() || premuto > 0)
            return;
        // The button is found by its text, as the user would find it.
        for (QPushButton* b : dialogo->findChildren<QPushButton*>())
            if (b->text() == "Annulla") {
                b->click();
                ++premuto;
            }
    });
    // An interval of zero fires each time the event loop has nothing else to do. The trigger below
    // does not return until the update is over, so the press has to come from events handled
    // during it.
    annulla.start(0);
    QTemporaryDir temporanea;
    const TImpostazione tmpdir("TMPDIR", temporanea.path());
    ui.queueAnswer(TUserInterface::Yes);
    action("btUpdate")->trigger();
    EXPECT_EQ(premuto, 1);
    // Only the question: no error, nothing started, nothing left; the program goes on.
    EXPECT_EQ(ui.shown.size(), 1) << ui.texts().join("|").toStdString();
    EXPECT_TRUE(ui.opened.isEmpty());
    // Folders are listed as well as files, so even an empty folder left by the download would fail
    // the check.
    EXPECT_EQ(QDir(temporanea.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(logLines().filter("Aggiornamento annullato.").size(), 1);
}

TEST_F(MainWindow, NoOfferNoQuestion) {
    TDevServer senzaOfferta;
    ASSERT_TRUE(senzaOfferta.started());
    // Any passphrase will do here: one has to be set for the check to reach the server instead of
    // reporting that updates are not configured.
    const TImpostazione p("PRESENZE_UPDATE_PASSPHRASE", "x");
    form->svcParms = senzaOfferta.connection(QString());
    // Set before the window is shown, since showing it with a session open starts the first of the
    // two checks.
    form->exiting = false;
    setLog(true);
    form->show(); // the check after the window is shown
    action("btUpdate")->trigger();
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
    // One check from showing the window and one from the command. Both are logged, and both reach
    // the server as requests.
    EXPECT_EQ(logLines().filter("Software update ...").size(), 2);
    EXPECT_EQ(senzaOfferta.requests({"GET ", "/v1/apps/morlu/" PRESENZE_VERSIONE}, 2), 2);
}

TEST_F(MainWindow, StartShowsTheWindowAfterTheLogin) {
    willLogin("studio", "demo", "demo");
    // Starts as true so that the test also fails if the dialog is not opened at all.
    bool shownDuringLogin = true;
    // A copy is needed because onLogin is replaced next. Calling onLogin from inside its own
    // replacement would call itself without end.
    auto login = onLogin;
    onLogin = [&](TFormLogin& d) {
        shownDuringLogin = form->isVisible();
        login(d);
    };
    form->start();
    EXPECT_FALSE(shownDuringLogin);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->exiting);
}

TEST_F(MainWindow, LoginDialogThatCannotOpen) {
    QFile blocker(appData.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Changed after SetUp, so the form is already built and the error comes up when the login
    // needs the options folder, which cannot be created below a plain file.
    qputenv("LOCALAPPDATA", blocker.fileName().toLocal8Bit());
    setLog(true);
    // The error does not leave Login: it becomes one message, and the result is the same true as
    // for a cancelled login.
    EXPECT_TRUE(form->Login());
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].kind, TUserInterface::Kind::Error);
    EXPECT_EQ(ui.shown[0].text, "LocalOption : Accesso negato");
    EXPECT_TRUE(logLines().last().endsWith(" KO"));
}

TEST_F(MainWindow, RedirectedLoginShowsTheNewLocation) {
    TUserServer moved;
    // The login still goes to the first server, which sends it on to the second. The two differ in
    // host name as well as port, so the title shows which one was kept.
    server.redirectTo("http://localhost:" + std::to_string(moved.port()));
    setLog(true);
    willLogin("studio", "demo", "demo");
    EXPECT_FALSE(form->Login());
    const QString there = QStringLiteral("http://localhost:%1").arg(moved.port());
    EXPECT_EQ(form->windowTitle(), "KRV58 4100 Presenze - studio -> " + there);
    // The log gives the host without its port, while the title gives both.
    EXPECT_TRUE(logLines().last().endsWith("host : http://localhost OK"));
}

TEST_F(MainWindow, BackgroundPanelStaysBehindAndFollowsTheSize) {
    form->show();
    // The outer size, frame included, is what counts.
    form->resize(QSize(800, 600) - (form->frameGeometry().size() - form->size()));
    QCoreApplication::processEvents();
    // Required for the next numbers to mean anything, as the window system has the last word on
    // the size.
    ASSERT_EQ(form->frameGeometry().size(), QSize(800, 600));
    // The panel is 15 narrower and 90 lower than the outer size: 800 - 15 = 785 and 600 - 90 =
    // 510.
    EXPECT_EQ(form->backgroundPanel()->size(), QSize(785, 510));
    EXPECT_EQ(form->backgroundPanel()->pos(), QPoint(0, 0));

    action("btPresenze")->trigger();
    // Tries to bring the panel to the front, which must not put it above the child window.
    form->backgroundPanel()->raise();
    // Qt keeps sibling widgets in stacking order in this list, the lowest first, so a smaller
    // index means further behind.
    const QObjectList stack = form->mdiArea()->viewport()->children();
    const auto panelAt = stack.indexOf(form->backgroundPanel());
    const auto childAt = stack.indexOf(form->mdiArea()->subWindowList()[0]);
    EXPECT_LT(panelAt, childAt) << "children are painted after, above the panel";
}

TEST_F(MainWindow, EveryControlHasAnAccessibleName) {
    willCancel();
    form->show();
    // Lives on the stack with the form as parent. It is destroyed at the end of the test, before
    // TearDown deletes the form, so the form does not delete it a second time.
    TFormLogin dialog(secrets, form.get());
    for (QWidget* top : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(&dialog)}) {
        for (QWidget* w : top->findChildren<QWidget*>()) {
            // Whatever can take the focus counts as a control. Toolbars are added by type because
            // they group controls without taking the focus themselves.
            const bool control = w->focusPolicy() != Qt::NoFocus || qobject_cast<QToolBar*>(w);
            const QWidget* parent = w->parentWidget();
            // Parts of a control: the edit of a combo or spin box, a combo's drop-down list.
            const bool part = w->objectName().startsWith("qt_") ||
                              QByteArrayView(w->metaObject()->className()) == "QComboBoxListView" ||
                              qobject_cast<const QComboBox*>(parent) ||
                              qobject_cast<const QAbstractSpinBox*>(parent);
            // Inner parts are left out because the name belongs to the control that contains them.
            if (!control || part)
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(a, nullptr);
            EXPECT_FALSE(a->text(QAccessible::Name).isEmpty())
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
    }
}

TEST_F(MainWindow, TheInformationStripShowsTheProductLines) {
    const QStringList righe = form->findChild<QTextEdit*>("pnInfo")->toPlainText().split('\n');
    // The indexes below go up to 11, so the test stops if the count is different.
    ASSERT_EQ(righe.size(), 12);
    EXPECT_EQ(righe[0], "KRV58 4100 Presenze");
    EXPECT_TRUE(righe[1].startsWith("Copyright")) << righe[1].toStdString();
    EXPECT_EQ(righe[2], QStringLiteral("Versione: ") + PRESENZE_VERSIONE);
    // The system the program runs on, as it names itself.
    EXPECT_EQ(righe[3], QStringLiteral("Sistema operativo: ") + QSysInfo::prettyProductName());
    EXPECT_NE(righe[3], QStringLiteral("Sistema operativo: Unknown"));
    EXPECT_EQ(righe[4], "");
    EXPECT_EQ(righe[5], "Quorvenda S.r.l.");
    EXPECT_EQ(righe[10], "Web site: www.quorvenda.example");
    EXPECT_EQ(righe[11], "assistenza@quorvenda.example");
}

// The first interface named `nome` below `a`, searched through the accessibility tree.
QAccessibleInterface* trovaNelAlbero(QAccessibleInterface* a, const QString& nome,
                                     int livello = 0) {
    // A null interface ends the branch, as child() may return one. The depth limit ends the search
    // even if the tree should lead back into itself.
    if (a == nullptr || livello > 20)
        return nullptr;
    // The node is compared before its children and the children in order, so the first match is
    // the one nearest the start of the tree.
    if (a->text(QAccessible::Name) == nome)
        return a;
    for (int i = 0; i < a->childCount(); ++i)
        if (QAccessibleInterface* t = trovaNelAlbero(a->child(i), nome, livello + 1))
            return t;
    return nullptr;
}

TEST_F(MainWindow, AssistiveTechnologyReachesTheInformationStripAndTheChildWindows) {
    willCancel();
    form->show();
    // Opens the window that is looked up as "Presenze 1" further down.
    action("btPresenze")->trigger();
    QAccessibleInterface* finestra = QAccessible::queryAccessibleInterface(form.get());
    ASSERT_NE(finestra, nullptr);

    QAccessibleInterface* info = trovaNelAlbero(finestra, "Informazioni");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(
        info->text(QAccessible::Value).contains(QStringLiteral("Versione: ") + PRESENZE_VERSIONE))
        << info->text(QAccessible::Value).toStdString();
    // Going up leads back to the window, each step a child of the next.
    int passi = 0;
    // The climb ends at the form or after 20 steps. The step count is checked afterwards, so a
    // chain that misses the form fails instead of running on.
    for (QAccessibleInterface* a = info; a->object() != form.get() && passi < 20; ++passi) {
        QAccessibleInterface* sopra = a->parent();
        ASSERT_NE(sopra, nullptr);
        // indexOfChild gives -1 for a stranger, so this checks that each parent also knows the
        // child that names it.
        EXPECT_GE(sopra->indexOfChild(a), 0) << sopra->object()->objectName().toStdString();
        a = sopra;
    }
    EXPECT_LT(passi, 20);
    EXPECT_NE(trovaNelAlbero(finestra, "Logo"), nullptr);
    EXPECT_NE(trovaNelAlbero(finestra, "Presenze 1"), nullptr);
    // The background's panels only group: no object names read out.
    EXPECT_EQ(trovaNelAlbero(finestra, "Panel2"), nullptr);
}

TEST_F(MainWindow, TheManualOpensFromTheProgramsFilesOrSaysWhereItWasLookedFor) {
    const QString manuale = QString::fromLatin1(kManualeUtente);
    const QStringList cartelle = cartelleProgramma();
    // None beside the test program, none in its data folder.
    ASSERT_TRUE(trovaFileProgramma(manuale).isEmpty());
    action("btManuale")->trigger();
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].kind, TUserInterface::Kind::Warning);
    // Both places are named in the order they are searched, one on each line.
    EXPECT_EQ(ui.shown[0].text, "Manuale utente non trovato. Cercato in:\n" +
                                    QDir(cartelle[0]).filePath(manuale) + "\n" +
                                    QDir(cartelle[1]).filePath(manuale));
    EXPECT_TRUE(ui.opened.isEmpty());

    // Beside the program (with or without a session), it is opened with the system.
    const QString percorso = QDir(cartelle[0]).filePath(manuale);
    QDir(cartelle[0]).mkpath("NoteOperative");
    {
        // The inner block closes the file, and so writes it out, before the command looks for it.
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    action("btManuale")->trigger();
    // Removed before the results are checked, so no failed check can leave the file beside the
    // test program for later tests. rmdir takes the folder away only if it is empty.
    QFile::remove(percorso);
    QDir(cartelle[0]).rmdir("NoteOperative");
    EXPECT_EQ(ui.opened, QStringList{percorso});
    // Still the one warning from before: a manual that is found is opened without a message.
    EXPECT_EQ(ui.shown.size(), 1);

    // The release notes are looked for the same way.
    action("btNote")->trigger();
    ASSERT_EQ(ui.shown.size(), 2);
    EXPECT_EQ(ui.shown[1].text, "Note di rilascio non trovate. Cercato in:\n" +
                                    QDir(cartelle[0]).filePath("NoteOperative/Note.pdf") + "\n" +
                                    QDir(cartelle[1]).filePath("NoteOperative/Note.pdf"));
}

TEST_F(MainWindow, TheCalculatorIsOneWindowShownAgain) {
    form->show();
    // Searches again at each call, so a second calculator made in the meantime would be counted.
    auto calcolatrici = [this] { return form->findChildren<TFormCalcolatrice*>(); };
    ASSERT_EQ(calcolatrici().size(), 1);
    TFormCalcolatrice* calc = calcolatrici()[0];
    EXPECT_FALSE(calc->isVisible()); // created hidden
    action("mnCalc")->trigger();
    EXPECT_TRUE(calc->isVisible());
    // It is a child of the form in ownership but a window of its own on the screen.
    EXPECT_TRUE(calc->isWindow());
    // A digit is typed before closing, so its presence at the end proves that the same calculator
    // came back with its state, and that closing just hides it.
    calc->premi('9');
    calc->close();
    action("mnCalc")->trigger();
    action("mnCalc")->trigger();
    EXPECT_EQ(calcolatrici().size(), 1);
    EXPECT_TRUE(calc->isVisible());
    EXPECT_EQ(calc->valore(), "9");
    // The main window stays usable.
    EXPECT_FALSE(calc->isModal());
    EXPECT_TRUE(action("btPresenze")->isEnabled());
}

TEST_F(MainWindow, TheRegisterIsOneChildWindowAndOpensAttendanceWindowsAsPresenzeDoes) {
    form->show();
    action("btRegistro")->trigger();
    ASSERT_EQ(openChildren(), 1);
    QMdiSubWindow* registro = form->mdiArea()->subWindowList()[0];
    EXPECT_EQ(registro->widget()->windowTitle(), "Registro del mese");
    EXPECT_TRUE(registro->isMaximized());

    // What the register opens is an attendance window among the children.
    ASSERT_TRUE(apriDalRegistro);
    QWidget* presenze = apriDalRegistro();
    ASSERT_NE(presenze, nullptr);
    // The number 1 comes from the same counter as for the Presenze command, so the window was made
    // by the same service.
    EXPECT_EQ(presenze->windowTitle(), "Presenze 1");
    EXPECT_EQ(openChildren(), 2);
    EXPECT_EQ(form->mdiArea()->activeSubWindow()->widget(), presenze);

    // Asked again, the same register comes to the front.
    action("btRegistro")->trigger();
    // The count stays at 1 because the open register is activated and not created again.
    EXPECT_EQ(registri, 1);
    EXPECT_EQ(openChildren(), 2);
    EXPECT_EQ(form->mdiArea()->activeSubWindow(), registro);

    // Closed, it is made anew.
    registro->close();
    // Completes the deletion of the closed register, so that the form no longer finds it when
    // asked again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    action("btRegistro")->trigger();
    EXPECT_EQ(registri, 2);
    // The attendance window stayed open, and the new register takes the place of the closed one.
    EXPECT_EQ(openChildren(), 2);
}

} // namespace

// The program's message boxes and error report in Italian, the program's own files found, and the
// keyboard given back after a dialog.

#include "app/CostantiPresenze.h"
#include "app/ErrorReport.h"
#include "app/FormatKeyU.h"
#include "app/WidgetsUserInterface.h"
#include "printers.h"
#include "testui.h"
#include "JSON/errors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks the program's dialogs at two levels. Some tests put a TTestUserInterface in place, which
// records what would be shown and plays back queued answers, so that WarningMsgBox, runCommand or
// WinOpen can be checked by what reached it. Others open real dialogs through
// TWidgetsUserInterface and answer them from a zero-delay timer. That timer is set before the
// blocking call, because it fires only once the dialog's own event loop is running. Two more tests
// look up the program's files on disk.
TEST(MessageBoxes, GoThroughTheUserInterface) {
    TTestUserInterface ui;
    WarningMsgBox("attento");
    ui.queueAnswer(TUserInterface::No);
    EXPECT_EQ(RichiestaMsgBox("sicuro?"), TUserInterface::No);
    // The queued No was used up by the question before, so this Yes is what the test interface
    // answers with nothing queued.
    EXPECT_EQ(RichiestaMsgBox("ancora?"), TUserInterface::Yes);
    ui.queueAnswer(TUserInterface::Cancel);
    EXPECT_EQ(QV_MessageBox("info", TUserInterface::Kind::Information,
                            TUserInterface::Ok | TUserInterface::Cancel),
              TUserInterface::Cancel);
    // Fatal on a mismatch, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(ui.shown.size(), 4);
    EXPECT_EQ(ui.shown[0].kind, TUserInterface::Kind::Warning);
    EXPECT_EQ(ui.shown[0].buttons, TUserInterface::Ok);
    EXPECT_EQ(ui.shown[1].kind, TUserInterface::Kind::Confirmation);
    EXPECT_EQ(ui.shown[1].buttons, TUserInterface::Yes | TUserInterface::No);
    EXPECT_EQ(ui.texts(), QStringList({"attento", "sicuro?", "ancora?", "info"}));
}

// The Widgets boxes: caption, buttons, placement. The box is answered from inside its own
// modal loop by clicking one of its buttons.
TEST(MessageBoxes, WidgetsBoxesSpeakItalian) {
    // One row for each kind of box: `press` is the label of the button to click and `answer` the
    // code that click must return. The confirmation row clicks "&No" and expects No.
    struct Case {
        TUserInterface::Kind kind;
        int buttons;
        const char* caption;
        QStringList labels;
        const char* press;
        int answer;
    };
    const Case cases[] = {
        {TUserInterface::Kind::Confirmation,
         TUserInterface::Yes | TUserInterface::No,
         "Conferma",
         {"&Sì", "&No"},
         "&No",
         TUserInterface::No},
        {TUserInterface::Kind::Warning,
         TUserInterface::Ok,
         "Attenzione !",
         {"OK"},
         "OK",
         TUserInterface::Ok},
        {TUserInterface::Kind::Error,
         TUserInterface::Ok | TUserInterface::Cancel,
         "Errore",
         {"OK", "Annulla"},
         "Annulla",
         TUserInterface::Cancel},
        {TUserInterface::Kind::Information,
         TUserInterface::Ok,
         "Informazione",
         {"OK"},
         "OK",
         TUserInterface::Ok},
    };
    TWidgetsUserInterface ui;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        QString caption;
        QStringList labels;
        bool onTop = false;
        QPoint centre;
        // Capturing by reference is fine here: messageBox() returns only after the box is closed,
        // so the locals of this turn outlive the callback.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Caption, flags and position are copied out while the box is open, and compared once
            // the call has returned.
            caption = box->windowTitle();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            centre = box->frameGeometry().center();
            QAbstractButton* press = nullptr;
            // The loop only remembers the button. Clicking it closes the box, so that waits until
            // all the labels are collected.
            for (QAbstractButton* b : box->buttons()) {
                labels.append(b->text());
                if (b->text() == c.press)
                    press = b;
            }
            ASSERT_NE(press, nullptr);
            press->click();
        });
        EXPECT_EQ(ui.messageBox(c.kind, "testo", c.buttons), c.answer);
        EXPECT_EQ(caption, c.caption);
        // The order of the buttons is not under test, so both lists are sorted before they are
        // compared.
        labels.sort();
        QStringList expected = c.labels;
        expected.sort();
        EXPECT_EQ(labels, expected);
        EXPECT_TRUE(onTop);
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // Centres are rounded to whole pixels, so a box may lie one pixel off. The length adds
        // both axes: (1,0) passes, (1,1) does not.
        EXPECT_LE((centre - screenCentre).manhattanLength(), 1);
    }
}

TEST(MessageBoxes, AQuestionWithDetailsListsThemAndTheSafeAnswerIsTheDefault) {
    TWidgetsUserInterface ui;
    // What one run saw of the dialog, filled in while it is open.
    struct Visto {
        QString domanda, dettagli, predefinito;
        QStringList pulsanti;
        bool solaLettura = false;
        int altezza = 0;
    };
    // Shows a question over `righe` lines and answers it by `risposta`.
    const auto chiedi = [&](int righe, const std::function<void(QDialog&)>& risposta,
                            Visto& visto) {
        QStringList elenco;
        for (int i = 1; i <= righe; ++i)
            elenco << QStringLiteral("Rossi Mario, giorno %1: \"x\" (non è un numero)").arg(i);
        // domanda() blocks until `risposta` closes the dialog, so the answer has to be scheduled
        // first.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            // Without a name findChild() gives the first match, so the question is expected in the
            // dialog's first label.
            visto.domanda = d->findChild<QLabel*>()->text();
            auto* testo = d->findChild<QPlainTextEdit*>();
            visto.dettagli = testo->toPlainText();
            visto.solaLettura = testo->isReadOnly();
            for (QPushButton* b : d->findChildren<QPushButton*>()) {
                visto.pulsanti << b->text();
                if (b->isDefault())
                    visto.predefinito = b->text();
            }
            visto.altezza = d->height();
            // Comes last, since the answer closes the dialog and everything must have been read by
            // then.
            risposta(*d);
        });
        return ui.domanda("Incollo le altre?", elenco.join('\n'), "Incolla le altre",
                          "Non incollare");
    };
    Visto breve, lungo;
    // Escape clicks neither button and still has to count as No.
    EXPECT_EQ(chiedi(
                  2, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, breve),
              TUserInterface::No);
    EXPECT_EQ(breve.domanda, "Incollo le altre?");
    // The line break at the end shows that a second entry follows the first.
    EXPECT_TRUE(breve.dettagli.startsWith("Rossi Mario, giorno 1: \"x\" (non è un numero)\n"));
    EXPECT_TRUE(breve.solaLettura);
    EXPECT_EQ(breve.predefinito, "Non incollare");
    breve.pulsanti.sort();
    EXPECT_EQ(breve.pulsanti, (QStringList{"Incolla le altre", "Non incollare"}));

    const auto si = [](QDialog& d) {
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == "Incolla le altre")
                b->click();
    };
    EXPECT_EQ(chiedi(500, si, lungo), TUserInterface::Yes);
    // A short list gets a small box, a long one a larger box that scrolls.
    EXPECT_LT(breve.altezza, lungo.altezza);
    // 500 lines in 520 pixels would leave about one pixel each, so the height has to stop growing
    // with the list.
    EXPECT_LE(lungo.altezza, 520);
}

TEST(StandardErrorReport, ShowsTheTextAndGoesOn) {
    TTestUserInterface ui;
    bool after = false;
    // runCommand() catches what the command throws and shows its message in an error box, so the
    // test itself carries on.
    runCommand([] { throw TError("Qualcosa non va"); });
    // An exception from the standard library is reported the same way as a TError.
    runCommand([] { throw std::runtime_error("altro"); });
    runCommand([&] { after = true; });
    EXPECT_TRUE(after);
    // Three commands but two boxes: the last one throws nothing and shows nothing.
    ASSERT_EQ(ui.shown.size(), 2);
    EXPECT_EQ(ui.shown[0].kind, TUserInterface::Kind::Error);
    EXPECT_EQ(ui.shown[0].text, "Qualcosa non va");
    EXPECT_EQ(ui.shown[0].buttons, TUserInterface::Ok);
    EXPECT_EQ(ui.shown[1].text, "altro");
}

TEST(WinOpen, FailureReachesTheErrorReportWithTheFileName) {
    TTestUserInterface ui;
    WinOpen("/tmp/ok.pdf");
    EXPECT_EQ(ui.opened, QStringList({"/tmp/ok.pdf"}));
    // From here on the test interface fails to open files, giving this text as the reason.
    ui.openError = "Nessun programma associato al file.";
    // The failure leaves WinOpen() as an exception, and runCommand() turns it into a box. The text
    // is the file name, a colon and the reason.
    runCommand([] { WinOpen("/tmp/Note.pdf"); });
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].text, "/tmp/Note.pdf:Nessun programma associato al file.");
}

TEST(LoadFileLogo, MissingFileLeavesThePicture) {
    QPixmap pic;
    // The picture is looked for in a real program folder, not a temporary one, so the test has to
    // remove what it creates.
    const QString path = cartelleProgramma().first() + "immagini/logo-presenze.jpg";
    QFile::remove(path); // left over by an interrupted run
    EXPECT_FALSE(loadFileLogo(pic));
    EXPECT_TRUE(pic.isNull());

    QDir().mkpath(QFileInfo(path).path());
    // Unequal sides, so that the size check below also notices swapped dimensions.
    QImage image(12, 7, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path, "JPG"));
    EXPECT_TRUE(loadFileLogo(pic));
    EXPECT_EQ(pic.size(), QSize(12, 7));
    QFile::remove(path);
    // rmdir() removes only an empty folder, so one that holds other files stays.
    QDir().rmdir(QFileInfo(path).path());
}

TEST(FileProgramma, BesideTheProgramFirstThenTheDataFolder) {
    QTemporaryDir programma;
    QTemporaryDir dati;
    // The folders end in a slash, as those of cartelleProgramma() do, so a file name can be
    // appended directly.
    const QStringList cartelle = {programma.path() + "/", dati.path() + "/"};
    const QString manuale = QString::fromLatin1(kManualeUtente);
    EXPECT_EQ(trovaFileProgramma(manuale, cartelle), "");
    // The subfolder is made first because opening a QFile for writing does not create missing
    // folders.
    auto crea = [&](const QTemporaryDir& d) {
        QDir(d.path()).mkpath("NoteOperative");
        QFile f(d.filePath(manuale));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    };
    crea(dati);
    EXPECT_EQ(trovaFileProgramma(manuale, cartelle), dati.filePath(manuale));
    // Now both folders hold the file, and the earlier one in the list wins.
    crea(programma);
    EXPECT_EQ(trovaFileProgramma(manuale, cartelle), programma.filePath(manuale));
    // A folder by the file's name is not the file.
    EXPECT_EQ(trovaFileProgramma("NoteOperative", cartelle), "");

    // The installed data folder of a program in <prefix>/bin/.
    EXPECT_EQ(cartelleProgramma().size(), 2);
    // cleanPath() resolves the ".." and drops a trailing slash, so one is added back: /opt/x/bin
    // gives /opt/x/share/presenze/.
    EXPECT_EQ(cartelleProgramma().last(),
              QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/presenze") + "/");
}

// In the program a window lies inside the main window's area: once a box closes, nothing had
// the keyboard there (Ctrl+Z, a digit typed went nowhere) until the grid was clicked.
TEST(MessageBoxes, TheControlThatHadTheKeyboardHasItBackAfterwards) {
    TWidgetsUserInterface ui;
    QMainWindow principale;
    auto* area = new QMdiArea(&principale);
    principale.setCentralWidget(area);
    auto* campo = new QLineEdit;
    // The field was made without a parent. The subwindow takes it over, and it is destroyed along
    // with the main window.
    area->addSubWindow(campo)->showMaximized();
    principale.show();
    principale.activateWindow();
    campo->setFocus();
    // Activation and focus arrive as events. Unless the field really has the focus now, the checks
    // after each dialog would prove nothing.
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), campo);
    // Closes the next dialog to open. The timer fires once, so this is called again before each
    // blocking call.
    const auto rispondi = [] {
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->reject();
        });
    };
    rispondi();
    ui.messageBox(TUserInterface::Kind::Error, QStringLiteral("errore"), TUserInterface::Ok);
    // Lets pending focus events be handled before looking at who has the keyboard.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), campo);
    rispondi();
    ui.domanda(QStringLiteral("domanda"), QStringLiteral("dettagli"), QStringLiteral("Sì"),
               QStringLiteral("No"));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), campo);
}

} // namespace

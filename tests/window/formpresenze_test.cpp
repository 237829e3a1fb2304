// The attendance window on the demo server: base data, options file, period, resource paths,
// toolbar states, load, save, discard, close of work and print-out.

#include "azioni.h"
#include "fileirregolari.h"
#include "impostazione.h"
#include "presenze/aziende/CompanySelector.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/finestra/PuntiRipristino.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/pannelli/CausalButton.h"
#include "presenze/pannelli/PannelloOre.h"
#include "presenze/pannelli/StatusBar.h"
#include "testui.h"
#include "windowenv.h"
#include "JSON/LocalOptionU.h"
#include "JSON/cliServiceU.h"
#include "JSON/memtable.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Read once when the program starts. The expected defaults and the years written into options
// files are counted from it, so no case holds a literal current year that would go stale.
const int kYear = QDate::currentDate().year();

// gtest builds a new fixture for each test, so home folder, server, log lines and recorded message
// boxes start fresh. Options must be written before open(), because the window reads them while
// opening; child(), selectRow() and setPeriod() use `window` and need open() first.
class FormPresenzeTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a server
    // that did not start; the server's own error text is printed instead.
    void SetUp() override { ASSERT_TRUE(env.ok()) << env.server.error().toStdString(); }
    // The window goes first, while the server, the recorded user interface and the log list that
    // its callback writes to still exist.
    void TearDown() override { window.reset(); }

    // Options file content before the window opens.
    void writeOptions(const QByteArray& json) {
        const QString dir = home.filePath("Quorvenda");
        // mkpath also succeeds when the folder is already there, so the helper can be called once
        // per case. An ASSERT here leaves only this helper: the calling test goes on with the
        // failure recorded.
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile f(dir + "/krv584100Presenze-default.json");
        // WriteOnly truncates, so a shorter content leaves no tail of the file written before.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    // A missing file or one that does not parse gives an empty object. Its values then read as
    // empty strings, and the caller's comparisons fail plainly instead of crashing.
    QJsonObject readOptions() const {
        QFile f(home.filePath("Quorvenda/krv584100Presenze-default.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // The log callback captures the fixture, which outlives the window. The new window is built
    // before the assignment drops an earlier one, and the returned reference is good only until
    // `window` is reset, released or assigned again.
    TFormPresenze& open() {
        window = env.apriFinestra([this](const QString& s) { logLines << s; });
        return *window;
    }

    // ASSERT cannot be used in a function that returns a value, so a wrong name or type is
    // recorded with EXPECT and null goes back to the caller. QAction is the default type because
    // the toolbar commands are actions.
    template <class T = QAction> T* child(const char* name) const {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }

    // Makes current the companies-table row of a company and unit (-1 for the company).
    void selectRow(int azienda, int unita) { ASSERT_TRUE(scegliAzienda(*window, azienda, unita)); }
    // Works through the two combo boxes as a user would and loads nothing. The year is put in as
    // edited text, so it does not have to be picked from the list.
    void setPeriod(const QString& month, int year) {
        child<QComboBox>("cbMese")->setCurrentText(month);
        child<QComboBox>("cbAnno")->setEditText(QString::number(year));
    }
    // Requests of the server's log, awaited until `atLeast` (it logs after answering).
    int requests(const QString& method, const QString& fragment, int atLeast = 0) const {
        // The space after the method keeps "PUT" from matching a longer word. A caller that
        // expects n requests must pass n: with 0 nothing is awaited, and a request just answered
        // may not be in the log yet.
        return server.requests({method + " ", fragment}, atLeast);
    }

    // Declaration order matters: `env` must come before the three references bound to its members,
    // and `window` stays last so that it is destroyed before everything it uses.
    TWindowEnv env;
    QTemporaryDir& home = env.home;
    TDevServer& server = env.server;
    TJSONServerConnection& conn = env.conn;
    TTestUserInterface ui;
    QStringList logLines;
    std::unique_ptr<TFormPresenze> window;
};

TEST_F(FormPresenzeTest, BaseDataFillTheCompaniesTreeFilterAndButtons) {
    TFormPresenze& w = open();
    TMemTable& t = w.TBAziende();
    struct Row {
        int id, azienda, unita, parent, origine;
        QString descrizione;
    };
    // -1 stands for "no unit" and "no parent". IDs run over companies and units together: the two
    // units of company 12 take 2 and 3 and point to parent 1, so company 20 gets ID 4.
    const Row expected[] = {
        {1, 12, -1, -1, 4, "12 - Ferramenta Bianchi S.r.l."},
        {2, 12, 1, 1, 5, "12/1 - Sede di Milano"},
        {3, 12, 3, 1, 5, "12/3 - Magazzino di Lodi"},
        {4, 20, -1, -1, 4, "20 - Trattoria Da Gino S.n.c."},
        {5, 30, -1, -1, 4, "30 - Servizi Logistici Riuniti S.p.A."},
        {6, 40, -1, -1, 4, "40 - Studio Tecnico Verdi"},
    };
    // Fatal on purpose: the loop below steps once per expected row and does not look at Eof.
    ASSERT_EQ(t.RecordCount(), int(std::size(expected)));
    t.First();
    for (const Row& r : expected) {
        EXPECT_EQ(t.FieldByName("ID").AsInteger(), r.id);
        EXPECT_EQ(t.FieldByName("CODICE_AZIENDA").AsInteger(), r.azienda);
        EXPECT_EQ(t.FieldByName("CODICE_UNITA_PRODUT").AsInteger(), r.unita);
        EXPECT_EQ(t.FieldByName("ID_PARENT").AsInteger(), r.parent);
        EXPECT_EQ(t.FieldByName("TABELLA_ORIGINE").AsInteger(), r.origine);
        EXPECT_TRUE(t.FieldByName("ID_ORIGINE").IsNull());
        EXPECT_EQ(t.FieldByName("DESCRIZIONE").AsString(), r.descrizione);
        t.Next();
    }
    // Two levels: four roots, the first with its two units.
    QTreeView* tree = child<TCompanySelector>("SelAziende")->tree();
    ASSERT_EQ(tree->model()->rowCount(), 4);
    EXPECT_EQ(tree->model()->rowCount(tree->model()->index(0, 0)), 2);
    EXPECT_EQ(tree->model()->index(1, 0, tree->model()->index(0, 0)).data().toString(),
              "12/3 - Magazzino di Lodi");

    // Type filter: employee selection first, then the types by description.
    auto* filter = child<QComboBox>("TipoCausale");
    // Code and caption are joined into one string per entry, so a single comparison checks codes,
    // captions and order together.
    QStringList items;
    for (int i = 0; i < filter->count(); ++i)
        items << filter->itemData(i).toString() + "=" + filter->itemText(i);
    EXPECT_EQ(items,
              (QStringList{"0=(Modalità selezione dipendente)", "2=Assenze", "1=Ore ordinarie",
                           "4=Permessi", "3=Straordinari e maggiorazioni"}));
    EXPECT_EQ(w.tipoCausaleText(), "0");

    // Default hours reach the buttons, caption in the Italian locale.
    TPannelloOre& panel = w.PannelloOre();
    EXPECT_EQ(panel.button(19)->Orario(), 3.75);
    EXPECT_EQ(panel.button(19)->Caption(), "3,75");
    EXPECT_EQ(panel.button(1)->Caption(), "0,50");
    EXPECT_EQ(panel.button(20)->Caption(), "  "); // not in the list: as designed
    EXPECT_EQ(panel.button(99)->Caption(), "Max");
}

TEST_F(FormPresenzeTest, LongCompanyNamesAreCutToFiftyCharacters) {
    TFormPresenze& w = open();
    TMemTable& t = w.TBAziende();
    t.Append();
    // Put straight into the table, without the server: 70 characters go in and, after Post, 50 are
    // read back. The cut therefore belongs to the table's field, whatever the source of the name.
    t.FieldByName("DESCRIZIONE").SetAsString(QString(70, QChar('x')));
    t.Post();
    EXPECT_EQ(t.FieldByName("DESCRIZIONE").AsString().size(), 50);
}

TEST_F(FormPresenzeTest, OptionsFileCases) {
    struct Case {
        const char* name;
        QByteArray file; // empty: no file
        QString month;   // shown text
        int period;      // Mese_presenze
        int year;
        int azienda;
    };
    // The farthest year that a list of eight years ending with the current one can reach: with
    // 2030 as the current year, 2023 to 2030 are eight. The length of cbAnno is checked in the
    // loop.
    const QByteArray old = QByteArray::number(kYear - 7);
    // Each bad value falls back by itself. "marzo" is matched whatever its case and shown as
    // "Marzo"; company 99 is not in the list, so 12, the first, is chosen while month and year are
    // kept. "Brumaio" stays as shown text but the period counts as month 1, and an empty year
    // becomes the current one. Content that is not a JSON object acts like a first start.
    const Case cases[] = {
        {"first start", "", "Gennaio", 1, kYear, 12},
        {"saved choice",
         R"({"MesePresenze":"marzo","AnnoPresenze":")" + QByteArray::number(kYear - 1) +
             R"(","Azienda":"30"})",
         "Marzo", 3, kYear - 1, 30},
        {"missing company",
         R"({"MesePresenze":"Aprile","AnnoPresenze":")" + old + R"(","Azienda":"99"})", "Aprile", 4,
         kYear - 7, 12},
        {"unknown month", R"({"MesePresenze":"Brumaio","AnnoPresenze":"","Azienda":"x"})",
         "Brumaio", 1, kYear, 12},
        {"not an object", "[1,2]", "Gennaio", 1, kYear, 12},
        {"not JSON", "parole", "Gennaio", 1, kYear, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window of the previous round wrote this file when it closed. A case with no file
        // must not find it; when there is nothing to remove the call just returns false.
        QFile::remove(home.filePath("Quorvenda/krv584100Presenze-default.json"));
        if (!c.file.isEmpty())
            writeOptions(c.file);
        TFormPresenze& w = open();
        EXPECT_EQ(child<QComboBox>("cbMese")->currentText(), c.month);
        EXPECT_EQ(w.Mese_presenze(), c.period);
        EXPECT_EQ(w.Anno_presenze(), c.year);
        EXPECT_EQ(w.TBAziende().FieldByName("CODICE_AZIENDA").AsInteger(), c.azienda);
        EXPECT_TRUE(child<TCompanySelector>("SelAziende")
                        ->text()
                        .startsWith(QString::number(c.azienda) + " - "));
        EXPECT_EQ(child<QComboBox>("cbAnno")->count(), 8);
        EXPECT_TRUE(w.close());
        // A window that accepts its close deletes itself, so the unique_ptr must give it up
        // without deleting it, or it would be destroyed twice.
        window.release(); // deletes itself once closed
        // No event loop runs between rounds, so the pending deletion is carried out here. Without
        // it the old window would still be alive when the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // What is saved is the outcome, not the text read at the start: the file that named
        // company 99 comes back with "12", while "Brumaio" comes back as it was shown. Year and
        // company are stored as strings.
        const QJsonObject saved = readOptions();
        EXPECT_EQ(saved.value("MesePresenze").toString(), c.month);
        EXPECT_EQ(saved.value("AnnoPresenze").toString(), QString::number(c.year));
        EXPECT_EQ(saved.value("Azienda").toString(), QString::number(c.azienda));
        if (c.file.isEmpty()) {
            EXPECT_EQ(saved.value("FiltroTipoCausale").toString(), "01");
        }
    }
}

// An options file that is not a regular file within its bound is not read: one warning naming
// it, the window opens with the defaults, and closing it leaves the file as it was.
TEST_F(FormPresenzeTest, AnOptionsFileThatCannotBeReadIsToldAndLeftAlone) {
    const QString percorso = home.filePath("Quorvenda/krv584100Presenze-default.json");
    // Valid options that differ from the defaults in month, year and company. Should the window
    // use them in spite of the refusal, the checks for month 1, the current year and company 12
    // would fail.
    QByteArray marzo = R"({"MesePresenze":"Marzo","AnnoPresenze":")" +
                       QByteArray::number(kYear - 1) + R"(","Azienda":"30"})";
    // Spaces after the object are legal JSON, so only the size can be objected to. The result is
    // 1048577 bytes, one more than 1 MiB: the 61 bytes of text get 1048516 spaces.
    marzo.append((qsizetype(1) << 20) + 1 - marzo.size(), ' ');
    const TImpostazione limite("PRESENZE_MAXFILEOPZIONI", QStringLiteral("1"));
    for (const TFileRifiutato& c : kFileRifiutati) {
        SCOPED_TRACE(c.nome);
        // A fatal failure inside a helper ends only the helper. This wrapper ends the test too, so
        // the window is not opened on a file that was not prepared.
        ASSERT_NO_FATAL_FAILURE(preparaFileRifiutato(c, percorso, marzo));
        // Boxes pile up over the rounds; cleared before the opening, the count of one below
        // concerns this file only.
        ui.shown.clear();
        TFormPresenze& w = open();
        ASSERT_EQ(ui.shown.size(), 1) << ui.texts().join('|').toStdString();
        EXPECT_EQ(ui.shown[0].kind, TUserInterface::Kind::Warning);
        EXPECT_TRUE(ui.shown[0].text.startsWith("Il file " + QDir::toNativeSeparators(percorso) +
                                                " non è stato letto: " + c.causa))
            << ui.shown[0].text.toStdString();
        EXPECT_EQ(w.Mese_presenze(), 1);
        EXPECT_EQ(w.Anno_presenze(), kYear);
        EXPECT_EQ(w.TBAziende().FieldByName("CODICE_AZIENDA").AsInteger(), 12);
        EXPECT_TRUE(w.close());
        window.release(); // deletes itself once closed
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Checked after the window is gone, because closing is when the options are normally
        // written: a refused file must not be replaced by the defaults.
        verificaFileIntatto(c, percorso, marzo);
    }
    QFile::remove(percorso);
}

TEST_F(FormPresenzeTest, PeriodBounds) {
    TFormPresenze& w = open();
    // February is tried in a leap year and in a common one, ending on the 29th and on the 28th. No
    // company is chosen and no month loaded: the bounds follow the two combo boxes alone.
    const std::tuple<QString, int, QDate, QDate> cases[] = {
        {"Febbraio", 2024, QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {"Febbraio", 2023, QDate(2023, 2, 1), QDate(2023, 2, 28)},
        {"Dicembre", 2025, QDate(2025, 12, 1), QDate(2025, 12, 31)},
        {"Aprile", 2025, QDate(2025, 4, 1), QDate(2025, 4, 30)},
    };
    for (const auto& [month, year, first, last] : cases) {
        setPeriod(month, year);
        EXPECT_EQ(w.Inizio_Mese(), first);
        EXPECT_EQ(w.Fine_Mese(), last);
    }
}

TEST_F(FormPresenzeTest, ResourcePaths) {
    TFormPresenze& w = open();
    setPeriod("Febbraio", 2024);
    selectRow(12, 3);
    // Asking for the path also logs it, with "> " in front, which the next check relies on. The
    // unit parameter is there only because the current row is a unit; for the company row of 20 it
    // is left out.
    EXPECT_EQ(w.urlGetPresenze(),
              "aziende/12/presenze?dal=2024-02-01&al=2024-02-29&codice_unita_produttiva=3");
    EXPECT_EQ(logLines.last(),
              "> aziende/12/presenze?dal=2024-02-01&al=2024-02-29&codice_unita_produttiva=3");
    EXPECT_EQ(w.urlGetPresenzePDF(true), "aziende/12/presenze.pdf?dal=2024-02-01&al=2024-02-29"
                                         "&codice_unita_produttiva=3&email=true");
    selectRow(20, -1);
    EXPECT_EQ(w.urlGetPresenze(), "aziende/20/presenze?dal=2024-02-01&al=2024-02-29");
    EXPECT_EQ(w.urlGetPresenzePDF(false), "aziende/20/presenze.pdf?dal=2024-02-01&al=2024-02-29");
    // A unit code 0 is no unit.
    TMemTable& t = w.TBAziende();
    // ID 99 is clear of the six rows of the demo list. With unit 0 the row can be told from the
    // row of company 40 itself, which has -1, yet both must give the same path.
    t.Append();
    t.FieldByName("ID").SetAsInteger(99);
    t.FieldByName("CODICE_AZIENDA").SetAsInteger(40);
    t.FieldByName("CODICE_UNITA_PRODUT").SetAsInteger(0);
    t.Post();
    selectRow(40, 0);
    EXPECT_EQ(w.urlGetPresenze(), "aziende/40/presenze?dal=2024-02-01&al=2024-02-29");
}

TEST_F(FormPresenzeTest, ToolbarFollowsTheState) {
    TFormPresenze& w = open();
    // The position of a name here is the position of its digit in the expected strings. In
    // "11111100000010" the first six, which choose and open a month, are on together with
    // btInsCau, the thirteenth. Adding or moving a name means rewriting each string.
    const char* names[] = {"cbMese",     "cbAnno",           "SelAziende",
                           "btApri",     "btChiusuraLavori", "btStampaPresenze",
                           "btSalva",    "TipoCausale",      "btAnnullaModifiche",
                           "btCauPrior", "btRipristino",     "btMostraTipoCausale",
                           "btInsCau",   "btIncollaRiga"};
    // One character per name: 1 enabled, 0 disabled.
    auto enabled = [&] {
        QString got;
        for (const char* name : names) {
            // Looked up as plain QObject because the list mixes widgets and actions. Whatever is
            // not a widget is cast to QAction below, so the list may hold nothing else.
            QObject* o = w.findChild<QObject*>(QLatin1String(name));
            EXPECT_TRUE(o) << name;
            // A widget's own setting, whatever its parent panel says.
            const bool on =
                o != nullptr &&
                (o->isWidgetType() ? !static_cast<QWidget*>(o)->testAttribute(Qt::WA_ForceDisabled)
                                   : static_cast<QAction*>(o)->isEnabled());
            got += on ? '1' : '0';
        }
        return got;
    };
    using M = TGrigliaPresenzeModel;
    auto* filter = child<QComboBox>("TipoCausale");
    EXPECT_EQ(w.Stato(), sfIniziale);
    EXPECT_EQ(enabled(), "11111100000010");

    // A month loaded, the type filter at 0: employees are chosen, nothing typed or pasted.
    setPeriod("Marzo", 2024);
    selectRow(12, -1);
    ASSERT_TRUE(caricaPresenze(w));
    EXPECT_EQ(w.Stato(), sfSelezioneDipendente);
    EXPECT_EQ(enabled(), "00000011111110");

    // A real causale type turns typing and paste on; causali are not added meanwhile.
    filter->setCurrentIndex(filter->findData("1"));
    // Found by code, not by position: the types are sorted by description, so code "1" is the
    // third entry.
    EXPECT_EQ(w.Stato(), sfSelezioneTipologia);
    EXPECT_TRUE(w.ModificaPossibile());
    EXPECT_EQ(enabled(), "00000011111101");

    // Hours typed (Monday 4 March of the first employee): editing, causali again.
    M& m = w.grigliaModel();
    // Goes through the model's setData, as typing in a cell does, and the state changes as a
    // result of the edit; the test does not set the modified flag by hand.
    ASSERT_TRUE(m.setData(m.index(M::rigaDipendente(0), M::colonnaGiorno(4)), "4"));
    EXPECT_EQ(w.Stato(), sfModifica);
    EXPECT_EQ(enabled(), "00000011111111");

    // Discarded: back to choosing a month, the hour buttons released.
    w.PannelloOre().button(5)->SetDown(true);
    ui.queueAnswer(TUserInterface::No);
    ASSERT_TRUE(premi(w, "btAnnullaModifiche"));
    EXPECT_EQ(w.Stato(), sfAnnulla);
    EXPECT_EQ(enabled(), "11111100000010");
    EXPECT_EQ(w.PannelloOre().OreSelezionate(), -1);
}

TEST_F(FormPresenzeTest, LoadSaveAndDiscard) {
    TFormPresenze& w = open();
    setPeriod("Febbraio", 2024);
    selectRow(12, -1);
    EXPECT_TRUE(caricaPresenze(w));
    ASSERT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
    EXPECT_EQ(w.Stato(), sfSelezioneDipendente);
    ASSERT_TRUE(w.documento().periodo());
    EXPECT_EQ(w.documento().periodo()->dal, QDate(2024, 2, 1));
    EXPECT_EQ(w.documento().periodo()->al, QDate(2024, 2, 29));
    // The elapsed time varies, so the expected line is rebuilt from the real one: the part after
    // its first dot is put behind "< ok 0:0:0.". It matches only if the load took less than a
    // second; a line with 0:0:1 would be rebuilt with other digits and not be found.
    EXPECT_TRUE(
        logLines.contains("< ok 0:0:0." + logLines.filter("< ok ").value(0).section('.', 1)));
    EXPECT_EQ(logLines.last(), "Presenze non modificate ...");
    EXPECT_FALSE(child<QAction>("btApri")->isEnabled());

    // Unsaved changes, the user cancels: the month stays open.
    w.setPresenzeModificate(true);
    // Answers are queued before the action because the question is asked and answered inside the
    // call to close().
    ui.queueAnswer(TUserInterface::Cancel);
    EXPECT_FALSE(w.close());
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].text, "Presenze non salvate. Salvo le modifiche ? ");
    EXPECT_EQ(ui.shown[0].kind, TUserInterface::Kind::Warning);
    EXPECT_TRUE(w.isDatiModificati());
    EXPECT_EQ(w.Stato(), sfSelezioneDipendente);

    // No: nothing is sent, the month ends.
    ui.queueAnswer(TUserInterface::No);
    EXPECT_TRUE(premi(w, "btAnnullaModifiche"));
    EXPECT_EQ(requests("PUT", "/presenze"), 0);
    EXPECT_EQ(w.Stato(), sfAnnulla);
    EXPECT_FALSE(w.isDatiModificati());
    EXPECT_EQ(logLines.last(), "Presenze non modificate ...");

    // Load again and save.
    EXPECT_TRUE(caricaPresenze(w));
    // Only marks the month as modified, which is enough for the save to send it. The earlier
    // discard sent nothing, so the total of PUT requests must be exactly one.
    w.setPresenzeModificate(true);
    EXPECT_TRUE(premi(w, "btSalva"));
    EXPECT_EQ(requests("PUT", "/presenze", 1), 1);
    EXPECT_EQ(w.Stato(), sfAnnulla);
    EXPECT_FALSE(w.isDatiModificati());
    EXPECT_TRUE(logLines.filter("> put ok ").size() == 1);
}

TEST_F(FormPresenzeTest, FailedSaveKeepsTheMonthOpen) {
    TFormPresenze& w = open();
    setPeriod("Marzo", 2024);
    selectRow(20, -1);
    EXPECT_TRUE(caricaPresenze(w));
    ASSERT_EQ(w.Stato(), sfSelezioneDipendente);
    // A document the server refuses.
    TJson rifiutato = w.documento().documento();
    rifiutato.erase("codice_azienda");
    w.documento().sostituisci(std::move(rifiutato));
    w.setPresenzeModificate(true);
    EXPECT_TRUE(premi(w, "btSalva"));
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].text.startsWith("Connessione non riuscita"));
    EXPECT_EQ(logLines.filter("> put Ko").size(), 1);
    EXPECT_TRUE(w.isDatiModificati());
    EXPECT_EQ(w.Stato(), sfSelezioneDipendente);
    EXPECT_FALSE(child<QAction>("btApri")->isEnabled());

    // Yes at the close question with a failing save: the window stays.
    ui.queueAnswer(TUserInterface::Yes);
    // A close that is turned down does not delete the window, so the fixture still owns it and
    // there is no release() as after a successful close.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isDatiModificati());
}

TEST_F(FormPresenzeTest, SaveGoesToTheLoadedMonthWhateverTheSelectorShows) {
    TFormPresenze& w = open();
    setPeriod("Marzo", 2024);
    selectRow(12, 3);
    EXPECT_TRUE(caricaPresenze(w));
    ASSERT_EQ(w.Stato(), sfSelezioneDipendente);
    // Taken before the selector moves: the document carries its own company, unit and dates, and
    // the save must use these.
    const TMesePresenze caricato = w.documento().mese();
    EXPECT_EQ(caricato, (TMesePresenze{12, 3, QDate(2024, 3, 1), QDate(2024, 3, 31)}));

    // The selector and the period moved without a load (as a restore or a bug could do).
    selectRow(20, -1);
    setPeriod("Aprile", 2025);
    w.setPresenzeModificate(true);
    EXPECT_TRUE(premi(w, "btSalva"));
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
    // The PUT still names company 12, unit 3 and March 2024, although the window now shows company
    // 20 and April 2025. A path built from the selector would write one company's attendance over
    // another's.
    EXPECT_EQ(server.requests({"PUT ", "/aziende/12/presenze?dal=2024-03-01&al=2024-03-31&"
                                       "codice_unita_produttiva=3"},
                              1),
              1);
    EXPECT_EQ(requests("PUT", "/aziende/20/"), 0);
    EXPECT_TRUE(logLines.contains(
        "> aziende/12/presenze?dal=2024-03-01&al=2024-03-31&codice_unita_produttiva=3"));
}

TEST_F(FormPresenzeTest, ReplacedDocumentRebuildsTheShownGrid) {
    TFormPresenze& w = open();
    setPeriod("Aprile", 2024);
    selectRow(12, -1);
    EXPECT_TRUE(caricaPresenze(w));
    auto* gr = child<QTableView>("gr");
    TGrigliaPresenzeModel& m = w.grigliaModel();
    const int righe = m.rowCount();
    // Two employees are removed below, and rows must be left to read and paint afterwards.
    ASSERT_GT(righe, 3);
    const std::uint64_t generazione = w.documento().generazione();
    // Taken before the replacement, so that restoring it has to bring back the removed employees
    // and their rows.
    const TStatoPresenze prima = w.documento().scattaStato();
    gr->grab(); // painted from the first document

    // Fewer employees: the grid may not read the old rows (AddressSanitizer watches).
    TJson meno = w.documento().documento();
    meno["dipendenti"].erase(meno["dipendenti"].begin(), meno["dipendenti"].begin() + 2);
    w.documento().sostituisci(std::move(meno));
    EXPECT_NE(w.documento().generazione(), generazione);
    EXPECT_EQ(m.rowCount(), righe - 2);
    // Row 2 shows the first employee of the document. After the removal it must show the code of
    // the one who was third, read from the new document.
    EXPECT_EQ(m.testoCella(2, 2),
              QString::fromStdString(w.documento().documento()["dipendenti"][0]["codice"].dump()));
    gr->grab();

    w.documento().ripristinaStato(prima);
    EXPECT_EQ(m.rowCount(), righe);
    gr->grab();
    EXPECT_EQ(w.Stato(), sfSelezioneDipendente);
}

TEST_F(FormPresenzeTest, CloseOfWorkAndPrintOut) {
    TFormPresenze& w = open();
    setPeriod("Gennaio", 2024);
    selectRow(12, 1);

    // The question names what is closed, as the selector and the period show it.
    ui.queueAnswer(TUserInterface::No);
    // With No, nothing may leave the program: no request is logged and the status bar stays empty.
    EXPECT_TRUE(premi(w, "btChiusuraLavori"));
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].text,
              "Confermi chiusura lavori di 12/1 - Sede di Milano, gennaio 2024 ? ");
    EXPECT_EQ(ui.shown[0].kind, TUserInterface::Kind::Confirmation);
    EXPECT_EQ(ui.shown[0].buttons, TUserInterface::Yes | TUserInterface::No);
    EXPECT_EQ(requests("GET", "presenze.pdf"), 0);
    EXPECT_TRUE(w.statusBar().panelText(0).isEmpty());

    const int logged = logLines.size();
    EXPECT_TRUE(premi(w, "btStampaPresenze"));
    // A print-out adds exactly two log lines, the last one being the outcome.
    EXPECT_EQ(logLines.size(), logged + 2);
    EXPECT_TRUE(logLines.last().startsWith("< ok pdf ")) << logLines.last().toStdString();
    ASSERT_EQ(ui.opened.size(), 1);
    QFile pdf(ui.opened[0]);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // Closed before the removal, since Windows does not delete a file that is still open.
    pdf.close();
    QFile::remove(ui.opened[0]);

    // Sent: told in the status bar and the log.
    ui.queueAnswer(TUserInterface::Yes);
    EXPECT_TRUE(premi(w, "btChiusuraLavori"));
    EXPECT_EQ(requests("GET", "email=true", 1), 1);
    // Guards the index size() - 2 used next. The server's outcome comes second to last because the
    // "Chiusura lavori inviata" line is logged after it.
    ASSERT_GE(logLines.size(), 2);
    EXPECT_TRUE(logLines[logLines.size() - 2].startsWith("< ok email "))
        << logLines[logLines.size() - 2].toStdString();
    const QString inviata =
        QStringLiteral("Chiusura lavori inviata: 12/1 - Sede di Milano, gennaio 2024");
    EXPECT_EQ(logLines.last(), inviata);
    EXPECT_EQ(w.statusBar().panelText(0), inviata);

    // Not sent (nothing listens): told by the client service; the bar no longer claims a
    // close, the log says it failed.
    const int port = conn.Port;
    // The open window picks up the change because `conn` is the environment's own connection
    // object. The port is put back right after the click, so the failure is limited to this one
    // request.
    conn.Port = 1;
    ui.shown.clear();
    ui.queueAnswer(TUserInterface::Yes);
    EXPECT_TRUE(premi(w, "btChiusuraLavori"));
    conn.Port = port;
    // The confirmation question counts as a box too: it is the first, the error the second.
    ASSERT_EQ(ui.shown.size(), 2) << ui.texts().join("|").toStdString();
    EXPECT_TRUE(ui.shown[1].text.startsWith("Errore")) << ui.shown[1].text.toStdString();
    EXPECT_EQ(logLines.last(), "< Ko email");
    EXPECT_TRUE(w.statusBar().panelText(0).isEmpty());
}

TEST_F(FormPresenzeTest, AClosedMonthRefusedAtTheSaveKeepsItsWork) {
    TFormPresenze& w = open();
    ASSERT_TRUE(scegliMese(w, 12, "Marzo", 2024));
    ui.queueAnswer(TUserInterface::Yes);
    EXPECT_TRUE(premi(w, "btChiusuraLavori"));
    EXPECT_EQ(w.statusBar().panelText(0),
              "Chiusura lavori inviata: 12 - Ferramenta Bianchi S.r.l., marzo 2024");

    // Loaded and edited as any month, auto-saved.
    ASSERT_TRUE(apriMese(w, 12, "Marzo", 2024, "1"));
    w.gestiGriglia().mouseMove();
    EXPECT_TRUE(w.statusBar().panelText(0).isEmpty());
    TGrigliaPresenzeModel& m = w.grigliaModel();
    ASSERT_TRUE(m.setData(m.index(2, TGrigliaPresenzeModel::colonnaGiorno(7)), "5"));
    w.puntiRipristino().salvaOra();
    // The state file may be looked for only after the pending saves have finished, so the wait
    // must stay between salvaOra() and the check.
    w.puntiRipristino().attendiSalvataggi();
    const QDir cartella(TLocalOption::getInitialDir());
    const QString stato = cartella.filePath(w.puntiRipristino().fileStato());
    ASSERT_TRUE(QFile::exists(stato));

    // The server refuses the save: told as such, with its text; the month stays open with
    // the edit and its state file, and no restore point is made of it.
    ui.shown.clear();
    EXPECT_TRUE(premi(w, "btSalva"));
    EXPECT_EQ(requests("PUT", "/aziende/12/presenze", 1), 1);
    // Comparing the whole list also shows that the refusal is the only box: no question comes
    // before it. The heading and the server's reason are joined by the double carriage return.
    EXPECT_EQ(ui.texts(), QStringList{"Lavori chiusi\r\rLavori di Marzo 2024 già chiusi: le "
                                      "presenze non sono più modificabili"});
    EXPECT_EQ(logLines.last(), "> put Ko");
    EXPECT_TRUE(w.isDatiModificati());
    EXPECT_TRUE(w.documento().isCaricato());
    EXPECT_FALSE(child<QAction>("btApri")->isEnabled());
    EXPECT_EQ(m.testoCella(2, TGrigliaPresenzeModel::colonnaGiorno(7)), "5,00");
    EXPECT_TRUE(QFile::exists(stato));
    EXPECT_TRUE(cartella.entryList({"K58Pres_az*.~json"}, QDir::Files).isEmpty());
    w.setPresenzeModificate(false);
}

TEST_F(FormPresenzeTest, CompanyPopupAcceptsOnClickAndKeepsTextOnEscape) {
    open();
    auto* selector = child<TCompanySelector>("SelAziende");
    const QString before = selector->text();
    selector->showPopup();
    QTreeView* tree = selector->tree();
    // Moving the highlight already moves the current row of the companies table, before anything
    // is accepted. Escape closes the popup and leaves the selector's text alone, but the table
    // stays on company 30, as checked below.
    tree->setCurrentIndex(tree->model()->index(2, 0)); // company 30
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_FALSE(selector->popupVisible());
    EXPECT_EQ(selector->text(), before);
    EXPECT_EQ(window->TBAziende().FieldByName("CODICE_AZIENDA").AsInteger(), 30);

    selector->showPopup();
    tree->setCurrentIndex(tree->model()->index(3, 0));
    // Return accepts the highlighted row, and only then does the text change.
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(selector->text(), "40 - Studio Tecnico Verdi");

    // Assistive technology sees a combo box named "Aziende" showing the company, which it
    // can open.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(selector);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::ComboBox);
    EXPECT_EQ(a->text(QAccessible::Name), "Aziende");
    EXPECT_EQ(a->text(QAccessible::Value), "40 - Studio Tecnico Verdi");
    ASSERT_NE(a->actionInterface(), nullptr);
    // Opens the popup through the accessibility interface, as a screen reader would, without a
    // mouse or key event. The Escape that follows closes it before the window is destroyed.
    a->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(selector->popupVisible());
    QTest::keyClick(tree, Qt::Key_Escape);
}

} // namespace

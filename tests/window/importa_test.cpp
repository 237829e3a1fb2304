// "Importa da file…" in an attendance window on the demo server: company 12, March 2024.
#include "mesetest.h"
#include "presenze/importazione/DialogoMappatura.h"
#include "presenze/importazione/ImportaFile.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/verifica/verificapresenze.h"
#include "presenze/pannelli/StatusBar.h"
#include "JSON/LocalOptionU.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// Hours of causale `cod` of the employee with code `codice` on `giorno`; -1 when he lacks it.
double ore(const TFormPresenze& w, const QString& codice, int cod, int giorno) {
    // Walks the loaded document by position, matches the employee on codice alone and then looks
    // for the causale among his rows. The document is read afresh on each call, so a test can call
    // this before and after an undo and compare the two answers.
    TDocumentoPresenze& d = w.documento();
    for (int i = 0; i < d.numeroDipendenti(); ++i) {
        const TDipendenteCompatto* c = d.compatto(i);
        if (c->codice != codice)
            continue;
        // The hours are indexed by the day of the month itself, not by day minus one: giorno 7
        // reads ore[7]. There is no range check, so callers must pass a day the array has.
        for (const auto& x : c->causali)
            if (x.cod == cod)
                return x.ore[std::size_t(giorno)];
        // The employee exists but has no row for the causale, which differs from a row holding 0
        // hours. The undo checks rely on it: causale 21 goes from 2 back to -1, not to 0.
        return -1;
    }
    // No employee has the code. A value apart from -1 keeps a mistyped code in a test from passing
    // for a causale that is merely absent.
    return -2;
}

// Drives the import through the toolbar button as the clerk would, with the two interactive steps
// replaced. The mapping step becomes a callback that records what was proposed and answers from
// risposta; the file choice and the preview take their answers from the queues of ui. A test sets
// risposta if needed, calls importa(), then reads proposte, ui.shown and the document.
class Importa : public MeseTest {
protected:
    void SetUp() override {
        MeseTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // write files into a directory that was not created.
        ASSERT_TRUE(dir.isValid());
        // Takes the place of the mapping dialog, which would otherwise wait for a user. The
        // callback returns the mapping to import with, or an empty optional to stop the import.
        window->importaFile().setChiediMappatura([this](const TCartella& cartella,
                                                        const TMappaturaImport& proposta,
                                                        const QString& nome) {
            // Recorded before the answer is given, so the size of proposte tells how many times
            // the mapping step was reached, whatever came of the import afterwards.
            proposte.push_back(proposta);
            nomi << nome;
            // Finds the proposed sheet by name and keeps its row count, header included. If no
            // sheet has that name, righeLette keeps its earlier value.
            for (const TFoglio& f : cartella.fogli) {
                if (f.nome == proposta.foglio)
                    righeLette = int(f.righe.size());
            }
            // An empty risposta means "accept what was proposed", not "cancel". This callback
            // therefore cannot stop an import; a test that needs that must install its own.
            return risposta ? risposta : std::optional(proposta);
        });
    }
    // Writes a file into the temporary directory and returns its full path. The local QFile is
    // closed when it goes out of scope, so the contents are flushed before the caller hands the
    // path to the import. A second call with the same name replaces the contents, since WriteOnly
    // truncates.
    QString file(const QString& nome, const QByteArray& contenuto) {
        const QString percorso = dir.filePath(nome);
        QFile f(percorso);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
        return percorso;
    }
    // The file chosen and imported from the toolbar, the preview answered `risposta`.
    void importa(const QString& percorso, int rispostaAnteprima = TUserInterface::Yes) {
        // Both answers must be queued before the button is pressed: the press runs the whole
        // import, which asks for the file and then for the confirmation before it returns.
        ui.queueNomeFile(percorso);
        ui.queueAnswer(rispostaAnteprima);
        // A failed ASSERT leaves only this helper; the calling test carries on and fails at its
        // own checks.
        ASSERT_TRUE(premi(*window, "btImportaFile"));
    }

    // Deleted with its contents when the fixture is destroyed, so each test starts with an empty
    // directory.
    QTemporaryDir dir;
    // One entry for each time the callback of SetUp ran, oldest first. Tests that loop over files
    // clear it so that a size of 1 speaks of the current file.
    std::vector<TMappaturaImport> proposte;
    QStringList nomi;
    int righeLette = 0;
    // Stays in force for every later import of the test until it is changed or reset.
    std::optional<TMappaturaImport> risposta;
};

// Each row has its own outcome: a changed cell, an employee given by tax code with a causale he
// lacks, a day outside the contract, an unknown employee, an unknown causale and hours that are
// not a number. That makes two changes and four refusals out of six data rows.
const QByteArray kCsv = "Dipendente;Data;Causale;Ore\r\n"
                        "1001;07/03/2024;1;5,5\r\n"
                        "RSSMRA80A01F205X;08/03/2024;21;2\r\n"
                        "1002;05/03/2024;1;8\r\n"
                        "9999;07/03/2024;1;4\r\n"
                        "1001;07/03/2024;99;1\r\n"
                        "1001;11/03/2024;1;otto\r\n";

TEST_F(Importa, ACsvFileIsPreviewedImportedAsOneStepAndUndone) {
    // The import works on a loaded month, so the button stays disabled until carica() has run.
    EXPECT_FALSE(window->findChild<QAction*>("btImportaFile")->isEnabled());
    carica();
    const QString percorso = file("presenze marzo.csv", kCsv);
    importa(percorso);
    ASSERT_EQ(proposte.size(), 1u);
    EXPECT_EQ(proposte[0].disposizione, TMappaturaImport::TDisposizione::PerGiorno);
    EXPECT_EQ(nomi, QStringList({"presenze marzo.csv"}));
    // The header counts as a row: 1 + 6 data rows = 7.
    EXPECT_EQ(righeLette, 7);

    // The preview: two changes, four refusals, each with its reason.
    ASSERT_EQ(ui.shown.size(), 1) << ui.texts().join("\n---\n").toStdString();
    const QString anteprima = ui.shown[0].text;
    EXPECT_TRUE(anteprima.contains("Il file cambia 2 celle del mese.")) << anteprima.toStdString();
    EXPECT_TRUE(anteprima.contains("4 righe o celle non si possono importare"));
    // The first two are changes, old hours → new hours. The others are refusals in tab-separated
    // fields: row of the file, column, contents of the cell, reason. Rows and columns count from 1
    // with the header as row 1, so "4\t4\t8" is the third data row, column Ore, holding 8.
    // fromUtf8 is needed for the arrow and the accented letters.
    for (const char* riga :
         {"Rossi Mario (1001), giorno 7, causale 1: 8,00 → 5,50",
          "Rossi Mario (1001), giorno 8, causale 21: 0,00 → 2,00 (causale aggiunta)",
          "4\t4\t8\tGiorno senza contratto.", "5\t1\t9999\tDipendente sconosciuto.",
          "6\t4\t1\tCausale 99 non verificata: Causale 99 non trovata nel contratto 101",
          "7\t4\totto\tNon è un numero."}) {
        SCOPED_TRACE(riga);
        EXPECT_TRUE(anteprima.contains(QString::fromUtf8(riga))) << anteprima.toStdString();
    }

    // Written, one undo step, shown, reviewed; nothing sent.
    EXPECT_EQ(ore(*window, "1001", 1, 7), 5.5);
    // The employee had no row for causale 21, so the import had to add one as well as write the
    // hours.
    EXPECT_EQ(ore(*window, "1001", 21, 8), 2);
    EXPECT_TRUE(window->isDatiModificati());
    EXPECT_EQ(cella(), "5,50");
    EXPECT_EQ(window->statusBar().panelText(0),
              "2 celle importate da presenze marzo.csv, 4 rifiutate");
    // The review is brought up to date by hand before its list of changes is read.
    window->verifica().aggiorna();
    // Two cells changed but both belong to employee 1001, and the review holds a single entry for
    // them.
    EXPECT_EQ(window->verifica().modifiche().size(), 1u);
    ASSERT_TRUE(undoAttivo());
    // One press has to take back both cells and the added row; if the import had made one step per
    // cell, one of the checks below would still see an imported value.
    ASSERT_TRUE(premi(*window, "btUndo"));
    EXPECT_EQ(ore(*window, "1001", 1, 7), 8);
    EXPECT_EQ(ore(*window, "1001", 21, 8), -1);
    EXPECT_EQ(cella(), "8,00");
    ASSERT_TRUE(premi(*window, "btRedo"));
    // 5.5 has an exact binary form, as do the other fractional hours used in these tests, so the
    // doubles can be compared with plain equality.
    EXPECT_EQ(ore(*window, "1001", 1, 7), 5.5);
    EXPECT_EQ(ore(*window, "1001", 21, 8), 2);

    // The same file again: nothing to change, nothing asked.
    ui.shown.clear();
    // After the redo the month already holds the file's hours. importa() is not used here because
    // it would also queue an answer, and this message is not a question.
    ui.queueNomeFile(percorso);
    ASSERT_TRUE(premi(*window, "btImportaFile"));
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].text.startsWith("Il file non cambia nessuna ora del mese."));
}

// The preview and the status bar count cells and rows in the singular for one.
TEST_F(Importa, ThePreviewCountsOneInTheSingular) {
    // In uno.csv the three rows give one change, one cell already at 8 and one refusal. In due.csv
    // the counts are two each: the 7th and the added causale 21 change, the 8 on the 6th and the 0
    // hours of causale 20 count as already there, and the unknown employee and "otto" are refused.
    const struct {
        const char* nome;
        QByteArray righe; // after the header; Rossi has 8 ordinary hours on the 6th and 7th
        const char* anteprima;
        const char* esito;
    } casi[] = {
        {"uno.csv",
         "1001;07/03/2024;1;5,5\r\n"
         "1001;06/03/2024;1;8\r\n"
         "9999;07/03/2024;1;4\r\n",
         "Il file cambia 1 cella del mese. 1 cella ha già quelle ore. 1 riga o cella non si può "
         "importare: è elencata sotto e si può copiare in un foglio di calcolo. Importo le ore?",
         "1 cella importata da uno.csv, 1 rifiutata"},
        {"due.csv",
         "1001;07/03/2024;1;5,5\r\n"
         "1001;08/03/2024;21;2\r\n"
         "1001;06/03/2024;1;8\r\n"
         "1001;07/03/2024;20;0\r\n"
         "9999;07/03/2024;1;4\r\n"
         "1001;11/03/2024;1;otto\r\n",
         "Il file cambia 2 celle del mese. 2 celle hanno già quelle ore. 2 righe o celle non si "
         "possono importare: sono elencate sotto e si possono copiare in un foglio di calcolo. "
         "Importo le ore?",
         "2 celle importate da due.csv, 2 rifiutate"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // From the second case on, the earlier import has left unsaved edits and carica() asks
        // about them. No lets the month be reloaded without them, so each case counts its changes
        // from the same starting hours.
        if (window->isDatiModificati())
            ui.queueAnswer(TUserInterface::No);
        carica();
        // Cleared after carica(), not before: the question about unsaved edits would otherwise be
        // counted with the preview.
        ui.shown.clear();
        importa(file(QString::fromUtf8(c.nome), "Dipendente;Data;Causale;Ore\r\n" + c.righe));
        ASSERT_EQ(ui.shown.size(), 1) << ui.texts().join("\n---\n").toStdString();
        EXPECT_TRUE(ui.shown[0].text.startsWith(QString::fromUtf8(c.anteprima)))
            << ui.shown[0].text.toStdString();
        EXPECT_EQ(window->statusBar().panelText(0), QString::fromUtf8(c.esito));
    }
}

// The same month's hours from spreadsheets in both layouts and from a CSV written with commas
// and decimal points: the same cells change.
TEST_F(Importa, SpreadsheetsInBothLayoutsBringTheSameHours) {
    const QDir fogli(QStringLiteral(PRESENZE_FOGLI_DIR));
    // The files with days in columns also bring 6 hours on the 12th, hence three changes and no
    // refusal. The others leave the 12th at 8 and have one refused row. The CSV mixes ways of
    // writing the same things: the employee by tax code or by number, the date in full or as the
    // bare day 8, which is taken in the month on screen.
    const struct {
        QString percorso;
        TMappaturaImport::TDisposizione disposizione;
        double giorno12;   // ordinary hours of Rossi on the 12th afterwards
        const char* esito; // the status bar's, the file's name for %1
    } casi[] = {
        {fogli.filePath("marzo-giorni.xlsx"), TMappaturaImport::TDisposizione::PerGiorno, 8,
         "2 celle importate da %1, 1 rifiutata"},
        {fogli.filePath("marzo-giorni.ods"), TMappaturaImport::TDisposizione::PerGiorno, 8,
         "2 celle importate da %1, 1 rifiutata"},
        {fogli.filePath("marzo-colonne.xlsx"), TMappaturaImport::TDisposizione::GiorniInColonna, 6,
         "3 celle importate da %1, 0 rifiutate"},
        {fogli.filePath("marzo-colonne.ods"), TMappaturaImport::TDisposizione::GiorniInColonna, 6,
         "3 celle importate da %1, 0 rifiutate"},
        {file("virgole.csv", "Codice fiscale,Data,Causale,Ore\n"
                             "RSSMRA80A01F205X,2024-03-07,1,5.5\n"
                             "1001,8,21,2\n"
                             "9999,2024-03-07,1,4\n"),
         TMappaturaImport::TDisposizione::PerGiorno, 8, "2 celle importate da %1, 1 rifiutata"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.percorso.toStdString());
        // Each file must start from the original month, or from the second one on there would be
        // nothing left to change.
        if (window->isDatiModificati())
            ui.queueAnswer(TUserInterface::No);
        carica();
        // proposte and ui.shown are emptied per file so that the sizes checked below are those of
        // this import alone.
        proposte.clear();
        ui.shown.clear();
        importa(c.percorso);
        ASSERT_EQ(proposte.size(), 1u);
        EXPECT_EQ(proposte[0].disposizione, c.disposizione);
        ASSERT_EQ(ui.shown.size(), 1);
        EXPECT_EQ(ore(*window, "1001", 1, 7), 5.5);
        EXPECT_EQ(ore(*window, "1001", 21, 8), 2);
        EXPECT_EQ(ore(*window, "1001", 1, 12), c.giorno12);
        // The status bar names the file without its directory, so %1 is filled with the file name
        // alone.
        EXPECT_EQ(window->statusBar().panelText(0),
                  QString::fromUtf8(c.esito).arg(QFileInfo(c.percorso).fileName()));
    }
}

// Leaves the import at each of its three steps in turn, on the same loaded month. The document is
// checked once at the end, which covers all three because nothing is reloaded in between.
TEST_F(Importa, CancelledAtEachStepNothingChanges) {
    carica();
    const QString percorso = file("ore.csv", kCsv);
    // No file chosen.
    ASSERT_TRUE(premi(*window, "btImportaFile"));
    // With no file name queued the import ends at the file choice, before the mapping step is
    // reached.
    EXPECT_TRUE(proposte.empty());
    // The mapping step stopped.
    risposta = std::nullopt;
    // SetUp's callback takes an empty risposta as consent, so stopping the step needs a callback
    // that returns nullopt itself.
    window->importaFile().setChiediMappatura(
        [](const TCartella&, const TMappaturaImport&, const QString&) { return std::nullopt; });
    ui.queueNomeFile(percorso);
    ASSERT_TRUE(premi(*window, "btImportaFile"));
    // Stopping at the mapping step is silent: neither a preview nor a message follows.
    EXPECT_TRUE(ui.shown.isEmpty());
    // The preview answered Annulla.
    window->importaFile().setChiediMappatura(
        [](const TCartella&, const TMappaturaImport& p, const QString&) { return p; });
    // The callback now accepts the proposal, so the import gets as far as the preview, where the
    // answer No ends it.
    importa(percorso, TUserInterface::No);
    EXPECT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ore(*window, "1001", 1, 7), 8);
    EXPECT_FALSE(window->isDatiModificati());
    // A refused preview must not leave an empty undo step behind either.
    EXPECT_FALSE(undoAttivo());
}

TEST_F(Importa, FilesThatCannotBeReadAreToldAndChangeNothing) {
    carica();
    QByteArray binario(4096, '\0');
    // 37 is odd, so multiplying by it modulo 256 runs through all the byte values before
    // repeating: 0, 37, 74 and so on. The 4096 bytes hold each value 16 times, zeros included,
    // which no text file would.
    for (int i = 0; i < binario.size(); ++i)
        binario[i] = char((i * 37) % 256);
    // Four ways to fail: binary data under a .csv name, a ZIP signature followed by filler under
    // an .xlsx name, a directory in place of a file, and a path where nothing was created. The
    // signature is built with an explicit length of 4, then 100 more bytes are added.
    const struct {
        QString percorso;
        const char* inizio;
    } casi[] = {
        {file("foto.csv", binario), "Il file"},
        {file("rotto.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(100, 'x')), "Il file"},
        {dir.path(), ""},
        {dir.filePath("manca.csv"), ""},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.percorso.toStdString());
        ui.shown.clear();
        // Only the file name is queued: an error ends the import, so no mapping or confirmation is
        // due.
        ui.queueNomeFile(c.percorso);
        ASSERT_TRUE(premi(*window, "btImportaFile"));
        ASSERT_EQ(ui.shown.size(), 1);
        EXPECT_EQ(ui.shown[0].kind, TUserInterface::Kind::Error);
        // The message has to name the file, whichever way it failed. For the directory this is the
        // last part of its path.
        EXPECT_TRUE(ui.shown[0].text.contains(QFileInfo(c.percorso).fileName()))
            << ui.shown[0].text.toStdString();
    }
    // Checked once after the loop, as proposte is not cleared inside it: none of the four files
    // reached the mapping step.
    EXPECT_TRUE(proposte.empty());
    EXPECT_FALSE(window->isDatiModificati());
}

TEST_F(Importa, TheColumnsChosenAreKeptForTheCompany) {
    carica();
    // Columns with no name the program knows: the user maps them.
    const QByteArray csv = "Chi,Quando,Cosa,Quanto\n1001,2024-03-07,1,6.5\n";
    // The values are positional and the columns count from 0: header in row 0, employee in column
    // 0, causale in 2 (Cosa), date in 1 (Quando), hours in 3 (Quanto). Causale comes before date
    // here, unlike in the file.
    risposta = TMappaturaImport{TMappaturaImport::TDisposizione::PerGiorno, 0, 0, 2, 1, 3, {}};
    importa(file("a.csv", csv));
    ASSERT_EQ(proposte.size(), 1u);
    // The proposal is judged before the user's answer: with unknown headings it lacks columns, and
    // the import goes through only because risposta supplies them.
    EXPECT_FALSE(proposte[0].isCompleta());
    EXPECT_EQ(ore(*window, "1001", 1, 7), 6.5);
    // The next file of the company is proposed with those columns.
    risposta.reset();
    // risposta is empty now, so the proposal is used as it stands. The headings are as unknown as
    // before; 7 hours can arrive only if the columns came from the earlier choice.
    importa(file("b.csv", "Chi,Quando,Cosa,Quanto\n1001,2024-03-07,1,7\n"));
    ASSERT_EQ(proposte.size(), 2u);
    // The expected mapping is passed through JSON and back, so that it is compared in the form it
    // has after being stored.
    EXPECT_EQ(proposte[1], *TMappaturaImport::daJson(TMappaturaImport{
                               TMappaturaImport::TDisposizione::PerGiorno, 0, 0, 2, 1, 3, {}}
                                                         .comeJson()));
    EXPECT_EQ(ore(*window, "1001", 1, 7), 7);
}

// Path of a sample file kept with the tests. These are shared by several tests and only read; a
// test that needs an altered one writes a copy with file().
QString fixture(const char* nome) {
    return QStringLiteral(PRESENZE_FOGLI_DIR "/") + QString::fromUtf8(nome);
}

// A workbook as a new client types it in LibreOffice Calc (a cover sheet, a merged title, the
// hours as times) imports what the decimal CSV of the same month does.
TEST_F(Importa, AWorkbookOfTimesImportsWhatTheDecimalCsvDoes) {
    carica();
    // Pairs of causale and day, all of employee 1001. Causale 21 on the 8th is among them because
    // the import has to add it.
    const std::vector<std::tuple<int, int>> celle{{1, 4},  {1, 5},  {1, 6},  {1, 7}, {1, 8},
                                                  {1, 11}, {1, 12}, {1, 13}, {21, 8}};
    // Takes a snapshot of those cells in a fixed order, so two snapshots can be compared as
    // vectors. A missing causale gives -1, so the comparison also notices a row that was not added
    // or not taken away.
    const auto leggi = [&] {
        std::vector<double> out;
        for (const auto& [cod, giorno] : celle)
            out.push_back(ore(*window, "1001", cod, giorno));
        return out;
    };
    const std::vector<double> prima = leggi();
    importa(fixture("calc-mese.csv"));
    const std::vector<double> dalCsv = leggi();
    // Guards the comparisons below: if the CSV changed nothing, a workbook that imported nothing
    // would match it too.
    EXPECT_NE(dalCsv, prima);
    EXPECT_EQ(ore(*window, "1001", 1, 7), 5.5);
    EXPECT_EQ(ore(*window, "1001", 21, 8), 2);
    for (const char* nome : {"calc-mese.ods", "calc-mese.xlsx"}) {
        SCOPED_TRACE(nome);
        // Takes back the import before this one, first the CSV and then the .ods. Without it the
        // next workbook would find its hours already in place and prove nothing.
        ASSERT_TRUE(premi(*window, "btUndo"));
        ASSERT_EQ(leggi(), prima);
        proposte.clear();
        importa(fixture(nome));
        ASSERT_EQ(proposte.size(), 1u);
        // The cover sheet comes first in the workbook, so the sheet is proposed for what it holds
        // and not for its position.
        EXPECT_EQ(proposte[0].foglio, "Marzo");
        EXPECT_EQ(leggi(), dalCsv);
    }
}

// A damaged copy of the workbook is refused with a message; the month on screen stays as it
// was, edits included.
TEST_F(Importa, ADamagedWorkbookIsRefusedAndTheMonthStaysAsItWas) {
    carica();
    importa(fixture("calc-mese.csv"));
    ASSERT_TRUE(window->isDatiModificati());
    // Taken after the CSV import, so this is an edited value that has not been saved. A refusal
    // that reloaded the month would lose it.
    const double prima = ore(*window, "1001", 1, 7);
    QFile f(fixture("calc-mese.ods"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray dati = f.readAll();
    // A byte of content.xml's compressed data.
    const qsizetype i = dati.indexOf("content.xml") + 200;
    // indexOf gives -1 when the name is not found, which makes i 199, and a match at the very
    // start gives 200. Either way the assertion stops the test before a wrong byte is touched.
    ASSERT_GT(i, 200);
    // Flipping one bit guarantees that the byte differs from what it was, while the file keeps its
    // length.
    dati[i] = char(dati[i] ^ 0x20);
    const QString percorso = file("marzo rovinato.ods", dati);
    ui.shown.clear();
    proposte.clear();
    ui.queueNomeFile(percorso);
    ASSERT_TRUE(premi(*window, "btImportaFile"));
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].kind, TUserInterface::Kind::Error);
    EXPECT_TRUE(ui.shown[0].text.startsWith("Il file ") &&
                ui.shown[0].text.contains("marzo rovinato.ods è danneggiato"))
        << ui.shown[0].text.toStdString();
    // The damage is found while reading, so the mapping step is not reached.
    EXPECT_TRUE(proposte.empty());
    EXPECT_EQ(ore(*window, "1001", 1, 7), prima);
    EXPECT_TRUE(window->isDatiModificati());
}

// The sheet the clerk chose is proposed again for the company's next file.
TEST_F(Importa, TheSheetChosenIsKeptForTheCompany) {
    carica();
    risposta = TMappaturaImport{TMappaturaImport::TDisposizione::PerGiorno, 0, 0, 2, 1, 3, {}};
    // The sheet is set by name after the positional values, which do not include it. Copertina is
    // deliberately not the sheet the program would pick.
    risposta->foglio = QStringLiteral("Copertina");
    // The preview is answered No, so the hours stay as they are. The second proposal still has the
    // sheet, which shows that the choice is kept from the mapping step and does not depend on the
    // import being confirmed.
    importa(fixture("calc-mese.ods"), TUserInterface::No);
    ASSERT_EQ(proposte.size(), 1u);
    EXPECT_EQ(proposte[0].foglio, "Marzo");
    risposta.reset();
    importa(fixture("calc-mese.xlsx"), TUserInterface::No);
    ASSERT_EQ(proposte.size(), 2u);
    // Without the kept choice this would be Marzo again, as in the first proposal. The first file
    // was an .ods and this one an .xlsx, so the choice holds across formats.
    EXPECT_EQ(proposte[1].foglio, "Copertina");
    EXPECT_EQ(proposte[1].colonnaOre, 3);
    EXPECT_FALSE(window->isDatiModificati());
}

// A workbook's sheets in the mapping step: the one proposed first, another chosen with its own
// columns recognised.
TEST(DialogoMappatura, ChoosesTheSheetOfAWorkbook) {
    // Builds the dialog directly, without a window or a server, and works its widgets by object
    // name. The names are therefore part of what these tests depend on.
    QString errore;
    const std::optional<TCartella> cartella =
        foglio::leggiCartella(fixture("calc-mese.xlsx"), 1 << 20, errore);
    ASSERT_TRUE(cartella) << errore.toStdString();
    const QDate marzo(2024, 3, 1);
    // Index 1 is Marzo; index 0 is the cover sheet. The columns are recognised from a single
    // sheet, so its name is added by hand below for the dialog to select it.
    TMappaturaImport proposta = *riconosciMappatura(cartella->fogli[1], marzo);
    proposta.foglio = QStringLiteral("Marzo");
    TDialogoMappatura d(*cartella, proposta, marzo, "marzo.xlsx");
    auto* fogli = d.findChild<QComboBox*>("cbFoglio");
    ASSERT_NE(fogli, nullptr);
    EXPECT_TRUE(fogli->isEnabled());
    EXPECT_EQ(fogli->count(), 2);
    EXPECT_EQ(fogli->currentText(), "Marzo");
    EXPECT_EQ(fogli->accessibleName(), "Foglio");
    auto* continua = d.findChild<QPushButton*>("btContinua");
    EXPECT_TRUE(continua->isEnabled());
    EXPECT_EQ(d.mappatura().foglio, "Marzo");
    EXPECT_EQ(d.mappatura().colonneGiorni.size(), 8u);
    // The model is fetched once and used after the sheet has changed: the dialog must refill this
    // same model, since a replaced one would leave the pointer stale.
    auto* modello = d.findChild<QTableView*>("grRigheFile")->model();
    EXPECT_EQ(modello->rowCount(), 4);
    fogli->setCurrentIndex(0);
    EXPECT_EQ(d.mappatura().foglio, "Copertina");
    EXPECT_EQ(modello->rowCount(), 1);
    // Nothing in the cover sheet makes a complete mapping, so the step cannot go on with it.
    EXPECT_FALSE(continua->isEnabled());
    fogli->setCurrentIndex(1);
    // Going back to the sheet recognises its columns again, and the result must equal the first
    // proposal in full, day columns and sheet name included.
    EXPECT_EQ(d.mappatura(), proposta);
}

TEST(DialogoMappatura, ShowsTheRowsAndWhatEachColumnWasTakenFor) {
    auto riga = [](std::initializer_list<const char*> celle) {
        TRigaFoglio r;
        for (const char* c : celle) {
            TCellaFoglio x;
            // An empty string leaves the cell as TCellaFoglio is constructed, without the text
            // type, so days 3 and 4 of the second row are blank cells and not empty texts.
            if (*c != '\0') {
                x.tipo = TCellaFoglio::TTipo::Testo;
                x.testo = QString::fromUtf8(c);
            }
            r.push_back(x);
        }
        return r;
    };
    const TFoglio foglio{"CSV",
                         {riga({"Codice", "Causale", "1", "2", "3", "4", "5", "6", "7"}),
                          riga({"1001", "1", "8", "8", "", "", "8", "8", "8"})}};
    const QDate marzo(2024, 3, 1);
    const TCartella cartella{"CSV", {foglio}};
    TDialogoMappatura d(cartella, *riconosciMappatura(foglio, marzo), marzo, "ore.csv");
    auto* modello = d.findChild<QTableView*>("grRigheFile")->model();
    EXPECT_EQ(modello->rowCount(), 2);
    EXPECT_EQ(modello->headerData(0, Qt::Horizontal).toString(), "A: Dipendente");
    EXPECT_EQ(modello->headerData(1, Qt::Horizontal).toString(), "B: Causale");
    // Column letter first, then the meaning given to it. Index 8 is the ninth column, I, and its
    // heading is 7.
    EXPECT_EQ(modello->headerData(8, Qt::Horizontal).toString(), "I: Giorno 7");
    EXPECT_TRUE(d.findChild<QRadioButton*>("rbInColonna")->isChecked());
    // With days in columns the hours are in the day columns themselves, so there is no single
    // hours column to choose.
    EXPECT_FALSE(d.findChild<QComboBox*>("cbOre")->isEnabled());
    auto* continua = d.findChild<QPushButton*>("btContinua");
    EXPECT_TRUE(continua->isEnabled());
    // One row a day needs a date and the hours: not complete until chosen.
    d.findChild<QRadioButton*>("rbPerGiorno")->setChecked(true);
    EXPECT_FALSE(continua->isEnabled());
    // Entries of these lists are one ahead of the file's columns: entry 3 is column 2 and entry 4
    // is column 3, as the mapping read back below shows.
    d.findChild<QComboBox*>("cbData")->setCurrentIndex(3);
    d.findChild<QComboBox*>("cbOre")->setCurrentIndex(4);
    EXPECT_TRUE(continua->isEnabled());
    const TMappaturaImport m = d.mappatura();
    EXPECT_EQ(m.colonnaData, 2);
    EXPECT_EQ(m.colonnaOre, 3);
    // The table headings follow the choice: this column was a day before the layout was changed.
    EXPECT_EQ(modello->headerData(2, Qt::Horizontal).toString(), "C: Data");
    // Looks at the widgets that can take the focus and asks each for a name a screen reader can
    // speak. isVisibleTo is used because the dialog is not shown here, so isVisible would be false
    // for all of them. Children of the table view are skipped, being made by Qt and not by the
    // dialog.
    for (QWidget* w : d.findChildren<QWidget*>()) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&d) ||
            qobject_cast<QTableView*>(w->parentWidget()))
            continue;
        if (w->inherits("QComboBox") || w->inherits("QAbstractButton") || w->inherits("QSpinBox") ||
            w->inherits("QTableView")) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    }
}

// The rows of the file and the day columns are counted in the singular for one.
TEST(DialogoMappatura, CountsOneRowAndOneDayColumnInTheSingular) {
    const auto riga = [](const QStringList& celle) {
        TRigaFoglio r;
        for (const QString& c : celle) {
            TCellaFoglio x;
            x.tipo = TCellaFoglio::TTipo::Testo;
            x.testo = c;
            r.push_back(x);
        }
        return r;
    };
    const struct {
        std::vector<QStringList> righe;
        const char* file;
        const char* giorni;
    } casi[] = {
        {{{"Codice", "Causale", "7"}}, "File: ore.csv (CSV, 1 riga)", "1 giorno, colonna C"},
        {{{"Codice", "Causale", "7", "8"}, {"1001", "1", "8", "8"}},
         "File: ore.csv (CSV, 2 righe)",
         "2 giorni, colonne C – D"},
    };
    const QDate marzo(2024, 3, 1);
    // The day columns are left unset on purpose: the text of lbGiorni must come from the dialog's
    // own reading of the header row, where "7" in the third column gives "1 giorno, colonna C".
    TMappaturaImport inColonna;
    inColonna.disposizione = TMappaturaImport::TDisposizione::GiorniInColonna;
    inColonna.rigaIntestazione = 0;
    inColonna.colonnaDipendente = 0;
    inColonna.colonnaCausale = 1;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.file);
        TFoglio foglio{"CSV", {}};
        for (const QStringList& r : c.righe)
            foglio.righe.push_back(riga(r));
        const TCartella cartella{"CSV", {foglio}};
        TDialogoMappatura d(cartella, inColonna, marzo, "ore.csv");
        QStringList etichette;
        // The label with the file's details is searched for by its text among all the labels,
        // while lbGiorni is found by name.
        for (const QLabel* l : d.findChildren<QLabel*>())
            etichette << l->text();
        EXPECT_TRUE(etichette.contains(QString::fromUtf8(c.file)))
            << etichette.join('|').toStdString();
        EXPECT_EQ(d.findChild<QLabel*>("lbGiorni")->text(), QString::fromUtf8(c.giorni));
    }
}

} // namespace

// A month of punches as a time clock exports them: a double punch, a night shift and a
// forgotten exit among Rossi's days, an employee the company does not have.
const QByteArray kTimbrature = "Matricola;Data e ora;Verso\r\n"
                               "1001;11/03/2024 08:00;E\r\n"
                               "1001;11/03/2024 08:01;E\r\n"
                               "1001;11/03/2024 12:00;U\r\n"
                               "1001;11/03/2024 13:00;E\r\n"
                               "1001;11/03/2024 17:30;U\r\n"
                               "1001;12/03/2024 22:00;E\r\n"
                               "1001;13/03/2024 06:00;U\r\n"
                               "1001;14/03/2024 08:00;E\r\n"
                               "1001;15/03/2024 08:00;E\r\n"
                               "1001;15/03/2024 14:00;U\r\n";

TEST_F(Importa, PunchesPreviewTheirAnomaliesAndImportTheRestInOneStep) {
    carica();
    const QString percorso = file("timbrature marzo.csv", kTimbrature);
    // Confirmed with a rule changed: doubles within 3 minutes.
    risposta = TMappaturaImport{};
    // The same layout the program proposes, with only the rule for doubles changed. The punch at
    // 08:01 would be a double under the default of 2 minutes too; the 3 is there to be found again
    // in the second proposal.
    risposta->disposizione = TMappaturaImport::TDisposizione::Timbrature;
    risposta->rigaIntestazione = 0;
    risposta->colonnaDipendente = 0;
    risposta->colonnaData = 1;
    risposta->colonnaVerso = 2;
    risposta->regole.minutiDoppia = 3;
    importa(percorso);
    ASSERT_EQ(proposte.size(), 1u);
    EXPECT_EQ(proposte[0].disposizione, TMappaturaImport::TDisposizione::Timbrature);
    // Rules changed in the answer must not show up in the proposal that came before it.
    EXPECT_EQ(proposte[0].regole, TRegoleTimbrature());

    ASSERT_EQ(ui.shown.size(), 1) << ui.texts().join("\n---\n").toStdString();
    const QString anteprima = ui.shown[0].text;
    // The days are 11, 12, 14 and 15. The exit on the 13th closes the night shift and makes no day
    // of its own. The one with anomalies is the 14th; the dropped double on the 11th is reported
    // but does not count.
    EXPECT_TRUE(anteprima.contains("Timbrature: 4 giorni calcolati, 1 con anomalie"))
        << anteprima.toStdString();
    // The 11th gives 08:00-12:00 and 13:00-17:30, 4 + 4.5 = 8.5 hours. The night shift's 8 hours
    // go to the day of entry, with (+1) marking a time on the next day. Rows count from 1 with the
    // header, so the double is row 3 and the entry without an exit row 9.
    for (const char* riga :
         {"Rossi Mario (1001), 11/03/2024 (riga 3): Timbratura doppia alle 08:01",
          "Rossi Mario (1001), 14/03/2024 (riga 9): Entrata delle 08:00 senza uscita. Il giorno "
          "non viene scritto.",
          "Rossi Mario (1001), 11/03/2024: timbrature 08:00 E 08:01 E 12:00 U 13:00 E 17:30 U; "
          "coppie 08:00-12:00 13:00-17:30; ore 8,50",
          "Rossi Mario (1001), 12/03/2024: timbrature 22:00 E 06:00 (+1) U; coppie 22:00-06:00 "
          "(+1); ore 8,00",
          "Rossi Mario (1001), giorno 11, causale 1: 8,00 → 8,50",
          "Rossi Mario (1001), giorno 15, causale 1: 8,00 → 6,00"}) {
        SCOPED_TRACE(riga);
        EXPECT_TRUE(anteprima.contains(QString::fromUtf8(riga))) << anteprima.toStdString();
    }
    // A day that cannot be worked out is left out of the changes; it is not proposed as 0 hours.
    EXPECT_FALSE(anteprima.contains("giorno 14, causale")) << anteprima.toStdString();

    // Written in one step: the grid and the review show it.
    EXPECT_EQ(ore(*window, "1001", 1, 11), 8.5);
    // The 14th keeps the 8 hours it had before the import.
    EXPECT_EQ(ore(*window, "1001", 1, 14), 8);
    EXPECT_EQ(ore(*window, "1001", 1, 15), 6);
    EXPECT_EQ(window->grigliaModel().testoCella(2, M::colonnaGiorno(11)), "8,50");
    EXPECT_EQ(window->grigliaModel().testoCella(2, M::colonnaGiorno(15)), "6,00");
    window->verifica().aggiorna();
    EXPECT_EQ(window->verifica().modifiche().size(), 1u);
    // One undo has to bring back both the 11th and the 15th.
    ASSERT_TRUE(premi(*window, "btUndo"));
    EXPECT_EQ(ore(*window, "1001", 1, 11), 8);
    EXPECT_EQ(ore(*window, "1001", 1, 15), 8);
    ASSERT_TRUE(premi(*window, "btRedo"));
    EXPECT_EQ(ore(*window, "1001", 1, 15), 6);

    // Imported twice: nothing to change; the rules kept with the company's columns.
    ui.shown.clear();
    importa(percorso);
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].text.contains("Il file non cambia nessuna ora del mese."))
        << ui.shown[0].text.toStdString();
    ASSERT_EQ(proposte.size(), 2u);
    // The whole mapping is compared, so the 3 minutes for doubles must have been kept along with
    // the columns.
    EXPECT_EQ(proposte[1], *risposta);
}

TEST(DialogoMappatura, PunchesChosenByHandShowTheRulesWithTheirDefaults) {
    const TFoglio foglio =
        foglio::leggiCsv("Matricola;Giorno;Quando;Stato\n1001;11/03/2024;08:00;4\n");
    const QDate marzo(2024, 3, 1);
    const TCartella cartella{"CSV", {foglio}};
    TMappaturaImport proposta;
    // Only the header row and the employee are given, so the layout and the remaining columns have
    // to be chosen by hand, as for a clock whose file is not recognised.
    proposta.rigaIntestazione = 0;
    proposta.colonnaDipendente = 0;
    TDialogoMappatura d(cartella, proposta, marzo, "orologio.csv");
    auto* continua = d.findChild<QPushButton*>("btContinua");
    // The three layouts laid out one under the other.
    for (QRadioButton* rb : d.findChildren<QRadioButton*>())
        EXPECT_GE(d.layout()->indexOf(rb), 0) << rb->objectName().toStdString();
    auto* regole = d.findChild<QWidget*>("gbRegole");
    EXPECT_FALSE(regole->isEnabled());
    d.findChild<QRadioButton*>("rbTimbrature")->setChecked(true);
    EXPECT_TRUE(regole->isEnabled());
    // Punches carry no causale column: the one to write comes from the rules.
    EXPECT_FALSE(d.findChild<QComboBox*>("cbCausale")->isEnabled());
    EXPECT_FALSE(continua->isEnabled());
    // Again each entry is one ahead of its column: 2, 3 and 4 choose columns 1, 2 and 3. The file
    // keeps day and time apart, so both must be chosen.
    d.findChild<QComboBox*>("cbData")->setCurrentIndex(2);
    d.findChild<QComboBox*>("cbOra")->setCurrentIndex(3);
    d.findChild<QComboBox*>("cbVerso")->setCurrentIndex(4);
    EXPECT_TRUE(continua->isEnabled());
    // The defaults, as the step shows them.
    EXPECT_EQ(d.findChild<QSpinBox*>("sbDoppia")->value(), 2);
    // The box counts in minutes: 4 hours are 240, and the 16 of the longest shift are 960.
    EXPECT_EQ(d.findChild<QSpinBox*>("sbRiposo")->value(), 4 * 60);
    EXPECT_EQ(d.findChild<QSpinBox*>("sbTurnoMassimo")->value(), 16 * 60);
    EXPECT_EQ(d.findChild<QComboBox*>("cbArrotondamento")->currentText(), "Nessuno");
    // Read with text() and not value(): in this state the box shows words in place of a number,
    // and the words are what is checked.
    EXPECT_EQ(d.findChild<QSpinBox*>("sbPausaMinuti")->text(), "nessuna");
    EXPECT_EQ(d.findChild<QSpinBox*>("sbCausale")->text(), "la prima di ore ordinarie");
    EXPECT_EQ(d.findChild<QSpinBox*>("sbCausaleEccedenza")->text(), "nessuna");
    // Ties the boxes to the type: reading them back untouched must give the rules a default
    // TRegoleTimbrature has, so a default changed in one place only fails here.
    EXPECT_EQ(d.mappatura().regole, TRegoleTimbrature());
    // The clock's codes of direction: a code that is not E or U stops the step.
    auto* codici = d.findChild<QLineEdit*>("leCodiciVerso");
    codici->setText("4=E, 5=X");
    EXPECT_FALSE(continua->isEnabled());
    // The letter of a direction may be lower case, so "4=e" means entry, just as "4=E" would.
    codici->setText("4=e, 5=U");
    EXPECT_TRUE(continua->isEnabled());
    d.findChild<QSpinBox*>("sbCausaleEccedenza")->setValue(30);
    const TMappaturaImport m = d.mappatura();
    EXPECT_EQ(m.disposizione, TMappaturaImport::TDisposizione::Timbrature);
    EXPECT_EQ(std::tuple(m.colonnaDipendente, m.colonnaData, m.colonnaOra, m.colonnaVerso),
              std::tuple(0, 1, 2, 3));
    EXPECT_EQ(m.regole.causaleEccedenza, 30);
    // The text is split into one entry per code, with the spaces after the comma dropped from the
    // key.
    EXPECT_EQ(m.regole.codiciVerso,
              (std::map<QString, TVerso>{{"4", TVerso::Entrata}, {"5", TVerso::Uscita}}));
    auto* modello = d.findChild<QTableView*>("grRigheFile")->model();
    EXPECT_EQ(modello->headerData(1, Qt::Horizontal).toString(), "B: Data");
    EXPECT_EQ(modello->headerData(2, Qt::Horizontal).toString(), "C: Ora");
    EXPECT_EQ(modello->headerData(3, Qt::Horizontal).toString(), "D: Verso");
    // Kept and shown again as they were.
    TDialogoMappatura ancora(cartella, m, marzo, "orologio.csv");
    // A second dialog built from the result must give back the same mapping, so the codes, the
    // rules and the time column all survive being shown again.
    EXPECT_EQ(ancora.mappatura(), m);
    // The same check on accessible names, with text fields added. The line edit inside a spin box
    // is passed over because it belongs to the box, which is checked itself.
    for (QWidget* w : d.findChildren<QWidget*>()) {
        if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(&d) &&
            !qobject_cast<QTableView*>(w->parentWidget()) &&
            !w->parentWidget()->inherits("QAbstractSpinBox") &&
            (w->inherits("QComboBox") || w->inherits("QAbstractButton") ||
             w->inherits("QSpinBox") || w->inherits("QLineEdit"))) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    }
}

// The clock's log: no header, tab-separated, the direction in a state field (0 in, 1 out).
TEST_F(Importa, TheClocksLogIsReadAsPunchesApartFromTheKeptColumns) {
    carica();
    // Gives the company a kept mapping with a header row, which the log below must not inherit.
    // The hours it writes do not touch the 18th, so the later count of one changed cell still
    // holds.
    importa(file("timbrature marzo.csv", kTimbrature));
    ASSERT_EQ(proposte.size(), 1u);
    ui.shown.clear();
    risposta = TMappaturaImport{};
    risposta->disposizione = TMappaturaImport::TDisposizione::Timbrature;
    risposta->colonnaDipendente = 0;
    risposta->colonnaData = 1;
    risposta->colonnaVerso = 3;
    // The code has leading spaces and the times have seconds, and neither may matter: 16:00:59 is
    // read as 16:00. The pairs give 4 + 3 = 7 hours; counting the seconds would give a little
    // more. The state is in column 3, after a field that is 1 in every row.
    importa(file("att.txt", "  1001\t2024-03-18 08:00:12\t1\t0\t1\t0\n"
                            "  1001\t2024-03-18 12:00:40\t1\t1\t1\t0\n"
                            "  1001\t2024-03-18 13:00:02\t1\t0\t1\t0\n"
                            "  1001\t2024-03-18 16:00:59\t1\t1\t1\t0\n"));
    ASSERT_EQ(proposte.size(), 2u);
    // Not the columns kept from the file with a header.
    EXPECT_EQ(proposte[1].rigaIntestazione, -1);
    // With no headings to go by, the date column has to be recognised from the contents.
    EXPECT_EQ(proposte[1].colonnaData, 1);
    ASSERT_EQ(ui.shown.size(), 1);
    const QString anteprima = ui.shown[0].text;
    EXPECT_TRUE(anteprima.contains(
        "Rossi Mario (1001), 18/03/2024: timbrature 08:00 E 12:00 U 13:00 E 16:00 U; coppie "
        "08:00-12:00 13:00-16:00; ore 7,00"))
        << anteprima.toStdString();
    // The text starts with the punches' own summary in the singular, followed by the count of
    // cells: only the 18th changes, to 7 hours.
    EXPECT_TRUE(anteprima.startsWith("Timbrature: 1 giorno calcolato, nessuno con anomalie. Il "
                                     "file cambia 1 cella del mese."))
        << anteprima.toStdString();
    EXPECT_EQ(ore(*window, "1001", 1, 18), 7);
}

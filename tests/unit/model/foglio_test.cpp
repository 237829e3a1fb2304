// A client's file read: CSV separators, encodings and quotes, XLSX and ODS cells and dates,
// bounds, damaged and refused files.

#include "presenze/model/importazione/RegistroTimbrature.h"
#include "presenze/model/importazione/foglio.h"
#include "presenze/model/importazione/lettoreods.h"
#include "presenze/model/importazione/lettorexlsx.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

// The spreadsheets of these tests are written by tests/data/fogli/genera.py.

namespace {

using TTipo = TCellaFoglio::TTipo;
using TTabella = std::vector<std::vector<std::string>>;

// The shift is done on a qint64, giving 8388608 bytes. Nearly every call that reads from a path
// passes this limit, so the generated files must stay under it to be refused for the reason their
// test checks and not for their size.
constexpr qint64 kLimite = qint64(8) << 20;

// PRESENZE_FOGLI_DIR has to be a string literal, since it is joined to "/" at compile time. The
// folder is only read from; tests that need to write a file do so in a QTemporaryDir.
QString fixture(const char* nome) {
    return QStringLiteral(PRESENZE_FOGLI_DIR "/") + QString::fromUtf8(nome);
}

// A sheet as text, a cell a string: "-" empty, "T:text", "N:number", "D:yyyy-MM-dd",
// "H:hours" (a time), "P:" and "V:" (a percentage, an amount), "C:text" (covered by a merge);
// " unita" after the first cell of a merge.
TTabella tabella(const TFoglio& foglio) {
    TTabella righe;
    for (const TRigaFoglio& riga : foglio.righe) {
        std::vector<std::string> celle;
        for (const TCellaFoglio& c : riga) {
            // Each kind of cell must push exactly one string. The merge suffix after the switch is
            // appended to the last string pushed, so a new TTipo without a case here would mark
            // the wrong cell, or touch an empty vector if it came first in its row.
            switch (c.tipo) {
            case TTipo::Vuota:
                celle.push_back("-");
                break;
            case TTipo::Testo:
                celle.push_back("T:" + c.testo.toStdString());
                break;
            case TTipo::Numero:
                // QString::number writes six significant digits, so 8.0 becomes "8" and 7.5 stays
                // "7.5". Two values that differ only after the sixth digit compare as equal in
                // every test that goes through this function.
                celle.push_back("N:" + QString::number(c.numero).toStdString());
                break;
            case TTipo::Data:
                // Only the day is written. A cell that holds a date with a time comes out as the
                // plain "D:2024-03-04", so its hour is not checked by the tables built here.
                celle.push_back("D:" + c.data.toString(Qt::ISODate).toStdString());
                break;
            case TTipo::Ora:
                celle.push_back("H:" + QString::number(c.numero).toStdString());
                break;
            case TTipo::Percentuale:
                celle.push_back("P:" + QString::number(c.numero).toStdString());
                break;
            case TTipo::Valuta:
                celle.push_back("V:" + QString::number(c.numero).toStdString());
                break;
            case TTipo::Coperta:
                celle.push_back("C:" + c.testo.toStdString());
                break;
            }
            if (c.unita)
                celle.back() += " unita";
        }
        // A row without cells is kept as an empty vector, which the expected tables write as {}.
        // Dropping it would shift all the rows after it.
        righe.push_back(std::move(celle));
    }
    return righe;
}

// The bytes are given as they would lie in the file. A QByteArray made from a plain literal ends
// at the first zero byte, so content with zeros inside, such as UTF-16, must be built with an
// explicit length, as utf16le does.
struct TCasoCsv {
    const char* nome;
    QByteArray dati;
    TTabella atteso;
};

// QStringEncoder writes no byte-order mark unless asked, so FF FE is put in front by hand. Every
// ASCII letter then takes two bytes, "N" becoming 4E 00, and the zeros survive because the
// QByteArray carries its own size.
QByteArray utf16le(const QString& testo) {
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(encoder.encode(testo));
}

TEST(FoglioCsv, ReadsSeparatorsEncodingsAndQuotes) {
    // Cells of a CSV stay text, even "8,5"; nothing is turned into a number here. In the tie,
    // "a;1,5" has one semicolon and one comma, and the semicolon is expected. "Rossi;
    // Mario,8.5,Ferie" has one semicolon against two commas, so the comma splits. In the case of
    // empty cells the blank second line stays as {}, while ";;" and the blank lines after it,
    // having nothing below them, disappear.
    const std::vector<TCasoCsv> casi{
        {"semicolon with decimal comma, CR LF",
         "Dipendente;Ore\r\nRossi;8,5\r\nBianchi;7,25\r\n",
         {{"T:Dipendente", "T:Ore"}, {"T:Rossi", "T:8,5"}, {"T:Bianchi", "T:7,25"}}},
        {"comma with decimal point, no final line break",
         "Dipendente,Ore\nRossi,8.5",
         {{"T:Dipendente", "T:Ore"}, {"T:Rossi", "T:8.5"}}},
        {"tab",
         "Dipendente\tOre\tCausale\nRossi\t8\tFerie\n",
         {{"T:Dipendente", "T:Ore", "T:Causale"}, {"T:Rossi", "T:8", "T:Ferie"}}},
        {"semicolon wins a tie with the decimal comma",
         "a;1,5\nb;2,5\n",
         {{"T:a", "T:1,5"}, {"T:b", "T:2,5"}}},
        {"comma splits more than a semicolon in the text",
         "Rossi; Mario,8.5,Ferie\nBianchi; Anna,7,Malattia\n",
         {{"T:Rossi; Mario", "T:8.5", "T:Ferie"}, {"T:Bianchi; Anna", "T:7", "T:Malattia"}}},
        {"a title line before the table",
         "Presenze di marzo\nNome;Ore\nRossi;8,5\nBianchi;6\n",
         {{"T:Presenze di marzo"},
          {"T:Nome", "T:Ore"},
          {"T:Rossi", "T:8,5"},
          {"T:Bianchi", "T:6"}}},
        {"separators inside quotes are not counted",
         "\"a;b\",c\n\"d;e\",f\n",
         {{"T:a;b", "T:c"}, {"T:d;e", "T:f"}}},
        {"quoted separators, line breaks and doubled quotes",
         "\"Rossi; Mario\";\"riga 1\r\nriga 2\";\"dice \"\"s\xC3\xAC\"\"\"\nx;\"\";y\n",
         {{"T:Rossi; Mario", "T:riga 1\r\nriga 2", "T:dice \"s\xC3\xAC\""}, {"T:x", "-", "T:y"}}},
        {"text after a closing quote and a quote inside a cell",
         "\"8\" ore;5\" pollici\n",
         {{"T:8 ore", "T:5\" pollici"}}},
        {"a quote never closed keeps the rest of the file", "a;\"b\nc;d", {{"T:a", "T:b\nc;d"}}},
        {"empty cells inside kept, at the end dropped; empty rows kept",
         "a;;b;;\n\n;c\n;;\n\n\n",
         {{"T:a", "-", "T:b"}, {}, {"-", "T:c"}}},
        {"lone CR ends a line", "a;b\rc;d\r", {{"T:a", "T:b"}, {"T:c", "T:d"}}},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBFSociet\xC3\xA0;\xE2\x82\xAC 10\n",
         {{"T:Societ\xC3\xA0", "T:\xE2\x82\xAC 10"}}},
        {"Windows-1252",
         "Societ\xE0;\x80 10;\x93ok\x94;\xC8\n",
         {{"T:Societ\xC3\xA0", "T:\xE2\x82\xAC 10", "T:\xE2\x80\x9Cok\xE2\x80\x9D", "T:\xC3\x88"}}},
        {"UTF-16 with a byte-order mark",
         utf16le(QStringLiteral("Nome\tOre\nSociet\u00E0\t8\n")),
         {{"T:Nome", "T:Ore"}, {"T:Societ\xC3\xA0", "T:8"}}},
        {"empty", "", {}},
    };
    for (const TCasoCsv& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // The variable may share its name with the namespace because a name before "::" is looked
        // up only among namespaces, types and templates. leggiCsv gives a sheet and not an
        // optional, so even an empty input or an open quote must yield a result, with its format
        // set.
        const TFoglio foglio = foglio::leggiCsv(caso.dati);
        EXPECT_EQ(foglio.formato, QStringLiteral("CSV"));
        EXPECT_EQ(tabella(foglio), caso.atteso);
    }
}

TEST(FoglioCsv, Windows1252TableMatchesTheCodePage) {
    QByteArray tutti;
    // The array holds every byte once, zero included, at the index equal to its value. From 128
    // on, the cast may give a negative char, but the bit pattern is the one wanted.
    for (int b = 0; b < 256; ++b)
        tutti.append(char(b));
    const QString nostro = foglio::daWindows1252(tutti);
    // This must stop the test on failure, because the checks below index the string up to 255.
    ASSERT_EQ(nostro.size(), 256);
    for (int b = 0; b < 256; ++b) {
        // Outside 0x80 to 0x9F the code page agrees with Latin-1, so byte and code point are the
        // same number: 0xE0 gives U+00E0. Only the 32 positions between need a table.
        if (b < 0x80 || b >= 0xA0) {
            EXPECT_EQ(nostro[b].unicode(), b) << b;
        }
    }
    // These fixed points come before the comparison with Qt's own decoder, so they are checked
    // even where that decoder is absent and the rest is skipped. The last one sets the rule for an
    // undefined byte: 0x81 comes out as U+0081, not as a replacement character.
    EXPECT_EQ(nostro[0x80], QChar(0x20AC));
    EXPECT_EQ(nostro[0x8A], QChar(0x0160));
    EXPECT_EQ(nostro[0x92], QChar(0x2019));
    EXPECT_EQ(nostro[0x9F], QChar(0x0178));
    EXPECT_EQ(nostro[0x81], QChar(0x0081));

    QStringDecoder icu("windows-1252");
    if (!icu.isValid())
        GTEST_SKIP() << "Qt without ICU: no table to compare with";
    // Defined bytes only: the five undefined ones are up to the table.
    for (int b = 0x80; b < 0xA0; ++b) {
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            continue;
        // A new decoder for each byte keeps any state or error left by one byte from reaching the
        // next.
        QStringDecoder uno("windows-1252");
        const QString atteso = uno.decode(QByteArray(1, char(b)));
        ASSERT_EQ(atteso.size(), 1);
        EXPECT_EQ(nostro[b], atteso[0]) << b;
    }
}

TEST(FoglioCsv, FileReadAsCsvByContent) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A CSV named .txt, and text with no extension at all.
    for (const QString& nome : {QStringLiteral("ore.txt"), QStringLiteral("ore")}) {
        const QString percorso = dir.filePath(nome);
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Nome;Ore\nRossi;8\n");
        // QFile buffers what it writes. Without closing first, the reader could open the same path
        // and find it empty or cut short.
        f.close();
        QString errore;
        const std::optional<TFoglio> foglio = foglio::leggi(percorso, kLimite, errore);
        ASSERT_TRUE(foglio) << errore.toStdString();
        EXPECT_EQ(foglio->formato, QStringLiteral("CSV"));
        // The parentheses are needed because the preprocessor does not group by braces: without
        // them each comma in the table would start another macro argument.
        EXPECT_EQ(tabella(*foglio), (TTabella{{"T:Nome", "T:Ore"}, {"T:Rossi", "T:8"}}));
    }
}

TEST(FoglioCsv, MoreCellsThanTheBoundAreRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Ten cells a row make this the smallest number of full rows over the bound: 2000000 / 10 + 1
    // = 200001 rows, or 2000010 cells. At 20 bytes a row the file is about 4 MB, below kLimite, so
    // it is the count of cells that refuses it and not the size.
    const qint64 righe = foglio::kMaxCelle / 10 + 1;
    const QString percorso = dir.filePath(QStringLiteral("grande.csv"));
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("1;2;3;4;5;6;7;8;9;0\n").repeated(qsizetype(righe)));
    f.close();
    QString errore;
    EXPECT_FALSE(foglio::leggi(percorso, kLimite, errore));
    EXPECT_TRUE(errore.contains(QDir::toNativeSeparators(percorso))) << errore.toStdString();
    EXPECT_TRUE(errore.contains(QStringLiteral("2.000.000 celle"))) << errore.toStdString();
}

// A clock's log is bounded by its lines, not by kMaxCelle: its fields past the log's six are
// dropped, a log of more lines than the clock's bound is refused.
TEST(FoglioCsv, AClocksLogIsBoundedByItsLines) {
    const QByteArray riga("101\t2024-03-04 08:00:00\t1\t0\t1\t0\n");
    // With six fields a line this is 2000000 / 6 + 1 = 333334 lines, or 2000004 cells, just over
    // kMaxCelle. The log of that length must be read, while the CSV further down, a header and
    // 333333 rows of the same width, must be refused.
    const qint64 righe = foglio::kMaxCelle / foglio::kCampiRegistro + 1;
    QString errore;
    const std::optional<TFoglio> letto = foglio::leggiDati(
        "7\t2024-03-04 08:00:00\t1\t0\t1\t0\tin piu\n" + riga.repeated(qsizetype(righe - 1)),
        QStringLiteral("att.dat"), errore);
    ASSERT_TRUE(letto) << errore.toStdString();
    ASSERT_EQ(qint64(letto->righe.size()), righe);
    // The first line was given seven fields and the last one six; both must end with six. The
    // extra field is dropped without refusing the file.
    EXPECT_EQ(letto->righe.front().size(), std::size_t(foglio::kCampiRegistro));
    EXPECT_EQ(letto->righe.back().size(), std::size_t(foglio::kCampiRegistro));
    EXPECT_EQ(letto->righe.back()[1].testo, QStringLiteral("2024-03-04 08:00:00"));

    // The same cells as a CSV with a header are still over kMaxCelle.
    EXPECT_FALSE(foglio::leggiDati(
        "Matricola;Data;Ora;Verso;A;B\n" +
            QByteArray("101;04/03/2024;08:00;E;1;0\n").repeated(qsizetype(righe - 1)),
        QStringLiteral("t.csv"), errore));
    EXPECT_TRUE(errore.contains(QStringLiteral("2.000.000 celle"))) << errore.toStdString();

    // Emptied so that the checks below can be met only by the message of the next call, not by
    // what the refused CSV left behind.
    errore.clear();
    // Blank lines count towards the bound. One real line and 2000000 bare line breaks make 2000001
    // lines, one too many; the call after it has one break fewer, exactly 2000000 lines, and must
    // succeed.
    EXPECT_FALSE(
        foglio::leggiDati(riga + QByteArray(qsizetype(TRegistroTimbrature::kMaxTimbrature), '\n'),
                          QStringLiteral("att.dat"), errore));
    EXPECT_TRUE(errore.contains(QStringLiteral("att.dat"))) << errore.toStdString();
    EXPECT_TRUE(errore.contains(QStringLiteral("più di 2.000.000 righe"))) << errore.toStdString();
    // At the bound it is read.
    EXPECT_TRUE(foglio::leggiDati(
        riga + QByteArray(qsizetype(TRegistroTimbrature::kMaxTimbrature - 1), '\n'),
        QStringLiteral("att.dat"), errore))
        << errore.toStdString();
}

// A number format is a date with its time when it shows a day or year and an hour or second.
TEST(FoglioXlsx, DateAndTimeFormatsAreToldFromDatesAndTimes) {
    using G = TLettoreXlsx::TFormato::TGenere;
    // The letter m is the hard part, being a month or a minute according to its neighbours: "mmmm"
    // alone is a date, "mm:ss" a time, and "dd/mm/yyyy hh:mm" holds both. Letters in quotes do not
    // count, so the d-like text in "giorni" leaves a number, and the brackets of "[h]" still mean
    // hours.
    const struct {
        const char* codice;
        G genere;
    } casi[] = {
        {"dd/mm/yyyy\\ hh:mm", G::DataOra},
        {"yyyy-mm-dd hh:mm:ss", G::DataOra},
        {"d/m/yy h:mm;@", G::DataOra},
        {"dd/mm/yyyy", G::Data},
        {"mmm yyyy", G::Data},
        {"mmmm", G::Data},
        {"hh:mm", G::Ora},
        {"[h]:mm", G::Ora},
        {"mm:ss", G::Ora},
        {"\"giorni\" 0", G::Numero},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.codice);
        EXPECT_EQ(TLettoreXlsx::formatoDelCodice(QString::fromUtf8(c.codice)).genere, c.genere);
    }
    // Built-in formats are named in a workbook by their number alone, with no code to parse, so
    // they go through a separate function: 14 is a date, 20 a time and 22 a date with its time.
    EXPECT_EQ(TLettoreXlsx::formatoIncorporato(22).genere, G::DataOra);
    EXPECT_EQ(TLettoreXlsx::formatoIncorporato(14).genere, G::Data);
    EXPECT_EQ(TLettoreXlsx::formatoIncorporato(20).genere, G::Ora);
}

TEST(FoglioXlsx, ReadsStringsNumbersDatesAndCachedResults) {
    QString errore;
    const std::optional<TFoglio> foglio = foglio::leggi(fixture("presenze.xlsx"), kLimite, errore);
    ASSERT_TRUE(foglio) << errore.toStdString();
    EXPECT_EQ(foglio->formato, QStringLiteral("XLSX"));
    // The first sheet. Row 4 is empty in the file; D5 is a formula without a result;
    // C5 is a time of day (12 hours); E5's format has "days" in quotes (a number); G5 is a
    // date with a time; H5 is styled but empty.
    const TTabella atteso{
        {"T:Dipendente", "T:Data", "T:Ore", "T:Causale"},
        {"T:Rossi Mario", "D:2024-03-01", "N:8", "T:Ordinario"},
        {"T:Bianchi Societ\xC3\xA0", "D:2024-03-02", "N:7.5", "N:15", "T:Bianchi Societ\xC3\xA0!",
         "D:2024-03-03"},
        {},
        {"-", "T:Nota \xE2\x82\xAC", "H:12", "-", "N:2.5", "T:VERO", "D:2024-03-04"},
    };
    // The empty fourth row keeps its place, so a row's position still matches the file. D5 stays
    // as "-" because cells follow it, while the empty H5, last in its row, leaves no trace. C5 is
    // expected in hours, whereas XLSX stores a time as a fraction of a day: 0.5 gives 12.
    EXPECT_EQ(tabella(*foglio), atteso);
}

// The same workbook in other zips: every size and offset in the ZIP64 records (the end record
// all-ones), the sheet stored rather than compressed.
TEST(FoglioXlsx, TheSameWorkbookReadsAlikeInEveryKindOfZip) {
    QString errore;
    // The reference is read from the plain file, whose cells the test before this one pins down.
    // Here only the equality between the containers matters, so a change to the workbook needs no
    // second expected table.
    const std::optional<TFoglio> atteso = foglio::leggi(fixture("presenze.xlsx"), kLimite, errore);
    ASSERT_TRUE(atteso) << errore.toStdString();
    for (const char* nome : {"zip64.xlsx", "memorizzato.xlsx"}) {
        SCOPED_TRACE(nome);
        const std::optional<TFoglio> foglio = foglio::leggi(fixture(nome), kLimite, errore);
        ASSERT_TRUE(foglio) << errore.toStdString();
        EXPECT_EQ(foglio->formato, QStringLiteral("XLSX"));
        EXPECT_EQ(tabella(*foglio), tabella(*atteso));
    }
}

TEST(FoglioOds, ReadsStringsNumbersAndDates) {
    QString errore;
    const std::optional<TFoglio> foglio = foglio::leggi(fixture("presenze.ods"), kLimite, errore);
    ASSERT_TRUE(foglio) << errore.toStdString();
    EXPECT_EQ(foglio->formato, QStringLiteral("ODS"));
    // Only the first sheet; the repeated empty rows at its end are not rows.
    const TTabella atteso{
        {"T:Dipendente", "T:Data", "T:Ore", "T:Causale"},
        {"T:Rossi Mario", "D:2024-03-01", "N:8", "T:Ordinario"},
        {},
        {"-", "-", "N:7.5", "T:Societ\xC3\xA0 \xE2\x82\xAC"},
        {"N:6", "N:6", "D:2024-03-04"},
    };
    // The empty third row stays because filled rows come after it; only the empties at the end are
    // left out.
    EXPECT_EQ(tabella(*foglio), atteso);
}

// The bound is part of each case so that a good file can be refused merely by lowering it. The
// message is a fragment to be found in the error, not the whole text.
struct TCasoErrore {
    const char* nome;
    QString percorso;
    qint64 limite;
    QString messaggio;
};

// Every refusal names the file and says why; nothing crashes or hangs.
TEST(FoglioErrori, RefusedFilesGetAClearMessage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is closed, and so flushed, when f goes out of scope on return, before the path
    // reaches the reader. The check is an EXPECT because a gtest ASSERT contains a bare return and
    // cannot be used in a lambda that returns a value.
    const auto scrivi = [&](const char* nome, const QByteArray& dati) {
        const QString percorso = dir.filePath(QString::fromUtf8(nome));
        QFile f(percorso);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
        return percorso;
    };
    QByteArray casuale;
    // A fixed seed gives the same 4096 bytes on every run, so a failure can be repeated. The
    // unsigned arithmetic wraps at 32 bits by definition, and the top byte is taken because the
    // low bits of such a generator repeat after short cycles.
    quint32 x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        casuale.append(char(x >> 24));
    }
    const QString fifo = dir.filePath(QStringLiteral("tubo.csv"));
    // Opening a pipe for reading normally blocks until someone writes to it. Nobody does here, so
    // a reader that opened the path before checking what kind of file it is would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const QString nonLeggibile = QStringLiteral("non è un foglio di calcolo leggibile");
    const QString danneggiato = QStringLiteral("è danneggiato");
    // The cases tell apart content that is no spreadsheet, content that begins as one and is
    // broken, and content that is whole but too large. Four bytes of a zip signature are enough to
    // be called damaged rather than unreadable. The first old Excel file has random bytes after
    // its signature, so its message must come from the signature alone.
    const std::vector<TCasoErrore> casi{
        {"random bytes", scrivi("casuale.csv", casuale), kLimite, nonLeggibile},
        {"a PDF", scrivi("ore.pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< >>\nendobj\n"),
         kLimite, nonLeggibile},
        {"an old Excel file",
         scrivi("ore.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + casuale), kLimite,
         QStringLiteral("vecchio formato di Excel")},
        {"an old Excel file LibreOffice wrote", fixture("calc-mese.xls"), kLimite,
         QStringLiteral("vecchio formato di Excel")},
        {"a text document", fixture("testo.odt"), kLimite, nonLeggibile},
        {"an archive of other files", fixture("archivio.zip"), kLimite, nonLeggibile},
        {"a truncated XLSX", fixture("troncato.xlsx"), kLimite, danneggiato},
        {"the start of a zip only", scrivi("inizio.xlsx", "PK\x03\x04"), kLimite, danneggiato},
        {"a sheet longer than its index says", fixture("bugiardo.xlsx"), kLimite, danneggiato},
        {"a sheet shorter than its index says", fixture("corto.xlsx"), kLimite,
         QStringLiteral("non è lungo quanto dichiara l'indice")},
        {"a stored sheet changed after its checksum", fixture("alterato.xlsx"), kLimite,
         QStringLiteral("non corrisponde al suo codice di controllo (CRC)")},
        {"a compressed sheet with another checksum", fixture("controllo.xlsx"), kLimite,
         QStringLiteral("non corrisponde al suo codice di controllo (CRC)")},
        {"two entries of one name", fixture("doppio.xlsx"), kLimite,
         QStringLiteral("ha due elementi di nome xl/worksheets/sheet1.xml")},
        {"a zip bomb", fixture("bomba.xlsx"), kLimite, QStringLiteral("decompresso occuperebbe")},
        {"a zip bomb in the ZIP64 index", fixture("bomba64.xlsx"), kLimite,
         QStringLiteral("decompresso occuperebbe 1 TB")},
        {"too many cells laid out in rows", fixture("larga.xlsx"), kLimite,
         QStringLiteral("più di 2.000.000 celle")},
        {"a cell repeated too many times", fixture("ripetuta.ods"), kLimite,
         QStringLiteral("più di 2.000.000 celle")},
        {"over the size bound", fixture("presenze.xlsx"), 1000, QStringLiteral("supera il limite")},
        {"a folder", dir.path(), kLimite, QStringLiteral("cartella")},
        {"a pipe", fifo, kLimite, QStringLiteral("non è un file ordinario")},
        {"a missing file", dir.filePath(QStringLiteral("manca.xlsx")), kLimite,
         QStringLiteral("Impossibile leggere il file")},
    };
    for (const TCasoErrore& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QString errore;
        EXPECT_FALSE(foglio::leggi(caso.percorso, caso.limite, errore));
        // The path is compared with native separators, the form in which the message shows it.
        EXPECT_TRUE(errore.contains(QDir::toNativeSeparators(caso.percorso)))
            << errore.toStdString();
        EXPECT_TRUE(errore.contains(caso.messaggio)) << errore.toStdString();
    }
}

// Every cut and many corrupted bytes of a good workbook: read or refused with the file's name,
// never a crash or a hang.
TEST(FoglioErrori, DamagedCopiesOfAWorkbookAreReadOrRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* nome : {"presenze.xlsx", "presenze.ods", "zip64.xlsx"}) {
        QFile originale(fixture(nome));
        ASSERT_TRUE(originale.open(QIODevice::ReadOnly));
        const QByteArray dati = originale.readAll();
        std::vector<QByteArray> copie;
        // The cuts go in steps of 16 bytes and start from length 0, so the empty file is among
        // them. Smaller steps would cost a full read for each extra copy.
        for (qsizetype n = 0; n < dati.size(); n += 16)
            copie.push_back(dati.left(n));
        for (qsizetype i = 0; i < dati.size(); i += 5) {
            QByteArray copia = dati;
            // Exclusive or with a value other than zero always changes the byte; 0x50 becomes
            // 0x0A, for example. Each copy starts again from the original, so it has one wrong
            // byte and no more.
            copia[i] = char(copia[i] ^ 0x5A);
            copie.push_back(copia);
        }
        const QString percorso = dir.filePath(QString::fromUtf8(nome));
        for (const QByteArray& copia : copie) {
            QFile f(percorso);
            // Every copy replaces the last one at the same path. It must be closed before the
            // read, or the buffered bytes might not be there yet.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(copia);
            f.close();
            QString errore;
            // A copy that is read is accepted without looking at its cells; here only a refusal
            // has something to prove, that it names the file. The values read from changed bytes
            // are compared in EveryChangedByteIsRefusedOrChangesNoCell.
            if (!foglio::leggi(percorso, kLimite, errore)) {
                EXPECT_TRUE(errore.contains(QDir::toNativeSeparators(percorso)))
                    << errore.toStdString();
            }
        }
    }
}

// Every sheet of a workbook as text, with its name and hidden rows.
std::vector<std::pair<std::string, TTabella>> fogli(const TCartella& cartella) {
    std::vector<std::pair<std::string, TTabella>> out;
    for (const TFoglio& f : cartella.fogli) {
        std::string nome = f.nome.toStdString();
        // The hidden rows are written into the name, "Ore" with row 4 hidden becoming "Ore 4". A
        // single comparison of the result then covers the names, the hidden rows, the cells and
        // the order of the sheets.
        for (const int r : f.righeNascoste)
            nome += " " + std::to_string(r);
        out.emplace_back(std::move(nome), tabella(f));
    }
    return out;
}

// Every one-byte change of a workbook LibreOffice wrote, in each format: refused as damaged
// (a zip entry's CRC, size or index), or read as the original when the byte says nothing of
// the cells (a date in a zip header). Never other values without a word.
TEST(FoglioErrori, EveryChangedByteIsRefusedOrChangesNoCell) {
    for (const char* nome : {"calc-mese.ods", "calc-mese.xlsx"}) {
        SCOPED_TRACE(nome);
        QFile originale(fixture(nome));
        ASSERT_TRUE(originale.open(QIODevice::ReadOnly));
        const QByteArray dati = originale.readAll();
        QString errore;
        // The bytes are read from memory, with the name passed beside them for the messages. That
        // avoids writing a file for every changed byte.
        const std::optional<TCartella> atteso =
            foglio::leggiCartellaDati(dati, QString::fromUtf8(nome), errore);
        ASSERT_TRUE(atteso) << errore.toStdString();
        const auto celle = fogli(*atteso);
        int lette = 0;
        // One whole read is done for every byte of the file, so the running time grows at least
        // with the square of its size. The workbooks used here should stay small.
        for (qsizetype i = 0; i < dati.size(); ++i) {
            QByteArray copia = dati;
            // Flipping the lowest bit is the smallest change a byte can have: the digit "8"
            // becomes "9", still a valid number, which is the kind of damage that a parser alone
            // would not notice.
            copia[i] = char(copia[i] ^ 0x01);
            const std::optional<TCartella> letta =
                foglio::leggiCartellaDati(copia, QString::fromUtf8(nome), errore);
            if (!letta) {
                EXPECT_TRUE(errore.startsWith(QStringLiteral("Il file ") + nome))
                    << i << ": " << errore.toStdString();
                continue;
            }
            ++lette;
            EXPECT_EQ(fogli(*letta), celle) << "byte " << i;
        }
        // Without this, a reader that refused every copy would pass, since the comparison of cells
        // would never run.
        EXPECT_GT(lette, 0);
    }
}

// A source of `totale` zero bytes for libzip, made as they are read.
struct TZeri {
    zip_uint64_t totale = 0;
    zip_uint64_t dati = 0;
    zip_error_t errore{};
};

// libzip calls this with a command, and the meaning of `dati` and `n` changes with it: a buffer to
// fill for a read, a structure to fill for a stat or an error. The content is never held in memory
// as a whole, so a sheet of hundreds of megabytes costs only the caller's buffer.
zip_int64_t zeri(void* stato, void* dati, zip_uint64_t n, zip_source_cmd_t comando) {
    TZeri& z = *static_cast<TZeri*>(stato);
    switch (comando) {
    case ZIP_SOURCE_OPEN:
        // Opening starts again from the first byte, so the source gives the same content if libzip
        // opens it more than once.
        z.dati = 0;
        return 0;
    case ZIP_SOURCE_READ:
        // The request is cut to what is left. With 10 bytes in all and 8 given, a request for 4096
        // returns 2, and the next one returns 0, which tells libzip that the data has ended.
        n = std::min(n, z.totale - z.dati);
        std::memset(dati, 0, size_t(n));
        z.dati += n;
        return zip_int64_t(n);
    case ZIP_SOURCE_CLOSE:
    // There is nothing to release, because the state belongs to the function that created the
    // source.
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        // The macro checks that the buffer is large enough for the structure; if not, it records
        // the error in the state and gives a null pointer.
        zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, dati, n, &z.errore);
        if (st == nullptr)
            return -1;
        zip_stat_init(st);
        // Only the size is marked as valid, so libzip takes no other field of the structure from
        // here. A successful stat returns the number of bytes filled in.
        st->valid = ZIP_STAT_SIZE;
        st->size = z.totale;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&z.errore, dati, n);
    case ZIP_SOURCE_SUPPORTS:
        // The list must match the cases of this switch, since libzip relies on it to know what it
        // may ask. The -1 ends the variable argument list and cannot be left out.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        zip_error_set(&z.errore, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// A workbook whose sheet is `zeri` zero bytes deflated, written by libzip with true sizes.
QByteArray cartellaDiZeri(zip_uint64_t quanti) {
    zip_error_t errore;
    zip_error_init(&errore);
    // With no data and no length this is an empty buffer in memory, into which libzip writes the
    // archive as it would into a file.
    zip_source_t* uscita = zip_source_buffer_create(nullptr, 0, 0, &errore);
    zip_t* z = zip_open_from_source(uscita, ZIP_TRUNCATE, &errore);
    zip_error_fini(&errore);
    if (z == nullptr)
        return {};
    // The open archive owns the source and drops its reference on closing. The extra reference
    // taken here keeps the buffer alive so that the finished bytes can be read back;
    // zip_source_free at the end gives it up.
    zip_source_keep(uscita);
    static const char kWorkbook[] = "<workbook/>";
    // The buffer is not copied by libzip and is read only when the archive is closed, which the
    // static array outlives. The size leaves out the literal's final zero byte, which would
    // otherwise end up in the XML.
    zip_file_add(z, "xl/workbook.xml", zip_source_buffer(z, kWorkbook, sizeof kWorkbook - 1, 0), 0);
    TZeri stato{quanti};
    const zip_int64_t foglio =
        zip_file_add(z, "xl/worksheets/sheet1.xml", zip_source_function(z, zeri, &stato), 0);
    zip_set_file_compression(z, zip_uint64_t(foglio), ZIP_CM_DEFLATE, 9);
    QByteArray dati;
    // Adding an entry only registers its source. It is zip_close that calls zeri, compresses and
    // writes the archive, so `stato` must still exist here and the buffer can be read only
    // afterwards.
    if (zip_close(z) == 0 && zip_source_open(uscita) == 0) {
        char buf[65536];
        zip_int64_t n;
        // A read returns 0 at the end of the data and a negative number on an error; both end the
        // loop.
        while ((n = zip_source_read(uscita, buf, sizeof buf)) > 0)
            dati.append(buf, qsizetype(n));
        zip_source_close(uscita);
    } else {
        zip_discard(z);
    }
    zip_source_free(uscita);
    return dati;
}

// The zip `dati` with the central directory declaring `dimensione` bytes decompressed for the
// entry `nome` (its data and its local header as they were).
QByteArray dichiara(QByteArray dati, const QByteArray& nome, quint32 dimensione) {
    // The records of a zip's central directory begin with this signature and have 46 fixed bytes
    // before the name, hence the check that so many remain. The same four bytes could turn up by
    // chance in compressed data; comparing the name and going on with the search passes over them.
    for (qsizetype pos = dati.indexOf("PK\x01\x02"); pos >= 0 && pos + 46 <= dati.size();
         pos = dati.indexOf("PK\x01\x02", pos + 4)) {
        // Zip numbers are little-endian. Each byte goes through quint8 because a char of 0x80 or
        // more could be negative and would spoil the upper bits. The name length of
        // "xl/worksheets/sheet1.xml", stored as 18 00, is read as 24.
        const auto a16 = [&](qsizetype i) {
            return quint16(quint8(dati[pos + i]) | quint8(dati[pos + i + 1]) << 8);
        };
        if (dati.mid(pos + 46, a16(28)) == nome) {
            // The decompressed size takes four bytes from offset 24, lowest first: 1024 is written
            // as 00 04 00 00. The parameter is a copy, so the caller's archive keeps its true
            // size.
            for (int b = 0; b < 4; ++b)
                dati[pos + 24 + b] = char(dimensione >> (8 * b));
            return dati;
        }
    }
    // The failure is recorded without stopping, and the zip goes back unchanged, so the message
    // with the missing name appears beside whatever fails later.
    ADD_FAILURE() << "no entry " << nome.toStdString();
    return dati;
}

// A zip of the entries `voci` (name, content), deflated, as libzip writes it.
QByteArray zipDi(const std::vector<std::pair<const char*, QByteArray>>& voci) {
    zip_error_t errore;
    zip_error_init(&errore);
    zip_source_t* uscita = zip_source_buffer_create(nullptr, 0, 0, &errore);
    zip_t* z = zip_open_from_source(uscita, ZIP_TRUNCATE, &errore);
    zip_error_fini(&errore);
    if (z == nullptr)
        return {};
    zip_source_keep(uscita);
    // The sources point straight at the bytes in `voci`, which are read only by zip_close. They
    // stay valid because the caller's vector lives for the whole call.
    for (const auto& [nome, dati] : voci)
        zip_file_add(z, nome, zip_source_buffer(z, dati.constData(), zip_uint64_t(dati.size()), 0),
                     0);
    QByteArray out;
    if (zip_close(z) == 0 && zip_source_open(uscita) == 0) {
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_source_read(uscita, buf, sizeof buf)) > 0)
            out.append(buf, qsizetype(n));
        zip_source_close(uscita);
    } else {
        zip_discard(z);
    }
    zip_source_free(uscita);
    return out;
}

// Workbooks whose parts contradict each other: refused with what is wrong, never read as
// other values.
TEST(FoglioErrori, WorkbooksThatContradictThemselvesAreRefused) {
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "relationships\"";
    // The return type is written out so that the result is a real QByteArray even where Qt's
    // string builder makes "+" yield a temporary expression that refers to its operands.
    const auto workbook = [&](const char* stato) -> QByteArray {
        return "<workbook " + ns + "><sheets><sheet name=\"Ore\" sheetId=\"1\" state=\"" + stato +
               "\" r:id=\"rId1\"/></sheets></workbook>";
    };
    // The sheet's relationship is present in every case; `altre` adds further ones in the same
    // list. Its target is relative to the folder of the workbook, so it leads to
    // xl/worksheets/sheet1.xml.
    const auto relazioni = [](const char* altre) -> QByteArray {
        return QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                          "relationships\"><Relationship Id=\"rId1\" Type=\"http://"
                          "schemas.openxmlformats.org/officeDocument/2006/relationships/"
                          "worksheet\" Target=\"worksheets/sheet1.xml\"/>") +
               altre + "</Relationships>";
    };
    const QByteArray stili = "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
                             "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    // With t="s" the value is an index into the shared strings, here 3. No case includes that
    // part, so the index points at nothing.
    const QByteArray foglio = "<worksheet " + ns +
                              "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row>"
                              "</sheetData></worksheet>";
    // The sheet with the broken text reference also appears in the hidden and the missing styles
    // cases, yet another message is expected there: those faults must be reported ahead of the
    // text.
    const struct {
        const char* nome;
        QByteArray dati;
        const char* messaggio;
    } casi[] = {
        {"every sheet hidden",
         zipDi({{"xl/workbook.xml", workbook("hidden")},
                {"xl/_rels/workbook.xml.rels", relazioni("")},
                {"xl/worksheets/sheet1.xml", foglio}}),
         "non ha fogli visibili"},
        {"the styles named but missing",
         zipDi({{"xl/workbook.xml", workbook("visible")},
                {"xl/_rels/workbook.xml.rels", relazioni(stili)},
                {"xl/worksheets/sheet1.xml", foglio}}),
         "manca l'elemento xl/styles.xml"},
        {"a text that is not there",
         zipDi({{"xl/workbook.xml", workbook("visible")},
                {"xl/_rels/workbook.xml.rels", relazioni("")},
                {"xl/worksheets/sheet1.xml", foglio}}),
         "una cella rimanda a un testo che non c'è"},
        {"a sheet without its part",
         zipDi({{"xl/workbook.xml", workbook("visible")},
                {"xl/_rels/workbook.xml.rels", relazioni("")}}),
         "manca l'elemento xl/worksheets/sheet1.xml"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // zipDi gives an empty array when it cannot open an archive. Stopping here keeps such a
        // failure in the setup from looking like a refusal by the reader.
        ASSERT_FALSE(caso.dati.isEmpty());
        QString errore;
        EXPECT_FALSE(foglio::leggiCartellaDati(caso.dati, QStringLiteral("ore.xlsx"), errore));
        EXPECT_TRUE(errore.startsWith(QStringLiteral("Il file ore.xlsx ")));
        EXPECT_TRUE(errore.contains(QString::fromUtf8(caso.messaggio))) << errore.toStdString();
    }
}

// A sheet that deflates to more than the bound: refused before it is decompressed when its
// index says so, stopped at the size the index declares when that lies; either way the
// reading never holds more than the bound.
TEST(FoglioErrori, ADeflateBombStopsWithinTheBound) {
    // The sheet is 64 MiB over the bound. The "264 MB" in the first expected message comes from
    // this sum, so a change to kMaxDecompresso calls for a change there too.
    const zip_uint64_t oltre = zip_uint64_t(foglio::kMaxDecompresso) + (zip_uint64_t(64) << 20);
    const QByteArray bomba = cartellaDiZeri(oltre);
    ASSERT_FALSE(bomba.isEmpty());
    // Deflated zeros take about a thousandth.
    ASSERT_LT(bomba.size(), foglio::kMaxDecompresso / 500);
    const QByteArray foglio = "xl/worksheets/sheet1.xml";
    // The first case is caught by the size in the index alone. The other two declare less than the
    // bound, so they get past that check and can be stopped only while decompressing, when more
    // bytes arrive than were declared. Half the bound shows that this does not depend on the
    // declared size being tiny.
    const struct {
        const char* nome;
        QByteArray dati;
        QString messaggio;
    } casi[] = {
        {"its true size", bomba, QStringLiteral("decompresso occuperebbe 264 MB")},
        {"a kilobyte declared", dichiara(bomba, foglio, 1024),
         QStringLiteral("non è lungo quanto dichiara l'indice")},
        {"half the bound declared", dichiara(bomba, foglio, quint32(foglio::kMaxDecompresso / 2)),
         QStringLiteral("non è lungo quanto dichiara l'indice")},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QString errore;
        EXPECT_FALSE(foglio::leggiDati(caso.dati, QStringLiteral("bomba.xlsx"), errore));
        EXPECT_TRUE(errore.contains(QStringLiteral("bomba.xlsx"))) << errore.toStdString();
        EXPECT_TRUE(errore.contains(caso.messaggio)) << errore.toStdString();
    }
}

} // namespace

// The durations of ODS time cells, as the format writes them, in hours.
TEST(FoglioOds, DurationsReadAsHours) {
    // The parts add up in hours: P1DT06H is 24 + 6 = 30, and a minus in front makes the whole
    // negative. The decimal sign may be a point or a comma, but a fraction is accepted only in the
    // seconds. No value comes back when no part follows P or T, when parts are out of order or
    // repeated, for a year, or for a trailing space.
    const struct {
        const char* durata;
        std::optional<double> ore;
    } casi[] = {
        {"PT07H30M00S", 7.5},
        {"PT30H00M00S", 30},
        {"P1DT06H", 30},
        {"-PT1H", -1},
        {"PT0H0M36.5S", 36.5 / 3600},
        {"PT7H30M15,5S", 7.5 + 15.5 / 3600},
        {"P2D", 48},
        {"PT", std::nullopt},
        {"P", std::nullopt},
        {"P1DT", std::nullopt},
        {"P1Y", std::nullopt},
        {"PT1M2H", std::nullopt},
        {"PT1.5H", std::nullopt},
        {"T1H", std::nullopt},
        {"PT1H1H", std::nullopt},
        {"PTH", std::nullopt},
        {"PT1H ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.durata);
        const std::optional<double> ore =
            TLettoreOds::oreDellaDurata(QString::fromLatin1(caso.durata));
        // This must stop the test on a mismatch, because the expected value is read through the
        // optional just below.
        ASSERT_EQ(ore.has_value(), caso.ore.has_value());
        if (ore) {
            // Sixtieths and 3600ths of an hour are mostly not exact in binary, so the sums are
            // compared with a small tolerance.
            EXPECT_NEAR(*ore, *caso.ore, 1e-12);
        }
    }
}

// Workbooks written by LibreOffice Calc (tests/data/fogli/rifai-con-libreoffice), each as
// ODS and as XLSX, and by Gnumeric from those: every visible sheet with its cells and hidden
// rows.
TEST(FoglioCalc, EveryCellReadsAsTheSheetShowsIt) {
    struct TFoglioAtteso {
        std::string nome;
        TTabella celle;
        std::vector<int> nascoste;
    };
    // The title is merged over twelve columns: one "T:" cell marked as the start and eleven "C:"
    // cells that repeat its text. In the third row 30:00 stays 30 hours, past a day, and the
    // formula adds one hour to C3, 6.5 + 1 = 7.5. The 7 shown as "007" is expected as text,
    // leading zeros included.
    const std::vector<TFoglioAtteso> colonne{
        {"Copertina", {{"T:Presenze di marzo 2024"}, {"T:Ditta Rossi"}}, {}},
        // "Vecchia", hidden, is never read.
        {"Ore",
         {{"T:Marzo 2024 unita", "C:Marzo 2024", "C:Marzo 2024", "C:Marzo 2024", "C:Marzo 2024",
           "C:Marzo 2024", "C:Marzo 2024", "C:Marzo 2024", "C:Marzo 2024", "C:Marzo 2024",
           "C:Marzo 2024"},
          {"T:Dipendente", "T:Causale", "N:4", "N:5", "N:6", "N:7", "N:8", "N:9", "N:10", "N:11",
           "N:12", "T:Note"},
          // 06:30, 08:00, 07:15 as times; 30:00 as [hh]:mm; =C3+1/24; 7 with the format "000".
          {"N:101", "N:1", "H:6.5", "H:8", "H:7.25", "N:7.5", "T:7:30", "-", "H:30", "H:7.5", "-",
           "T:007"},
          // 4 merged over two days; 50%; € 8,00; a formula giving a text.
          {"N:101", "N:21", "N:4 unita", "C:4", "P:0.5", "V:8", "T:7h30", "T:7.30 ore", "T:2,5"},
          {"N:101", "N:20", "N:8"},
          {"T:A-7", "N:1", "-", "-", "-", "-", "-", "-", "H:8"}},
         {4}},
    };
    // Gnumeric saves the month read from LibreOffice's ODS otherwise: its ODS keeps no
    // currency (€ 8,00 becomes a number shown " 8.00"), its XLSX no hidden sheet.
    std::vector<TFoglioAtteso> colonneGnumericOds = colonne;
    // Sheet 1 is "Ore"; its fourth row holds the amount in the sixth cell, "V:8" in the common
    // table.
    colonneGnumericOds[1].celle[3][5] = "N:8";
    std::vector<TFoglioAtteso> colonneGnumericXlsx = colonne;
    // The sheet goes between "Copertina" and "Ore", since sheets are compared by position. It is
    // expected only here because this file no longer says that it is hidden.
    colonneGnumericXlsx.insert(
        colonneGnumericXlsx.begin() + 1,
        {"Vecchia",
         {{"T:Dipendente", "T:Causale", "N:4", "N:5", "N:6", "N:7", "N:8", "N:9", "N:10", "N:11",
           "N:12"},
          {"N:101", "N:1", "N:1", "N:1", "N:1", "N:1", "N:1", "N:1", "N:1", "N:1", "N:1"}},
         {}});
    // The same in the 1904 date system: the dates as shown.
    const std::vector<TFoglioAtteso> giorni{{"Ore",
                                             {{"T:Dipendente", "T:Data", "T:Causale", "T:Ore"},
                                              {"N:101", "D:2024-03-04", "N:1", "H:6.5"},
                                              {"N:101", "T:06/03/2024", "N:1", "T:7:30"},
                                              {"N:101", "T:2024-03-07", "N:1", "T:07:30"},
                                              {"N:101", "T:08.03.2024", "N:1", "N:7.5"},
                                              {"N:101", "T:9/3/2024", "N:1", "T:7,5"},
                                              // =DATE(2024;3;12), =TIME(8;0;0); =3+4.
                                              {"N:101", "D:2024-03-12", "N:1", "H:8"},
                                              {"N:101", "D:2024-03-13", "N:1", "N:7"},
                                              {"N:101", "D:2024-03-14", "N:1", "T:7h30"},
                                              {"N:101", "D:2024-03-15", "N:1", "H:30"},
                                              {"N:101", "T:6/3/24", "N:1", "N:2"},
                                              {"N:101", "T:marzo 16", "N:1", "N:2"}},
                                             {}}};
    // The two date systems share the table `giorni`. The same day has a serial number 1462 lower
    // when counting from 1904, so a reader that ignored the workbook's setting would be about four
    // years off. Dates typed as text stay text in both. The member is a reference, so the tables
    // above must outlive this array.
    const struct {
        const char* file;
        const std::vector<TFoglioAtteso>& fogli;
    } casi[] = {
        {"calc-colonne.ods", colonne},
        {"calc-colonne.xlsx", colonne},
        {"calc-giorni.ods", giorni},
        {"calc-giorni.xlsx", giorni},
        {"calc-giorni-1904.ods", giorni},
        {"calc-giorni-1904.xlsx", giorni},
        {"gnumeric-colonne.ods", colonneGnumericOds},
        {"gnumeric-colonne.xlsx", colonneGnumericXlsx},
        {"gnumeric-giorni.ods", giorni},
        {"gnumeric-giorni.xlsx", giorni},
        {"gnumeric-giorni-1904.ods", giorni},
        {"gnumeric-giorni-1904.xlsx", giorni},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.file);
        QString errore;
        const std::optional<TCartella> cartella =
            foglio::leggiCartella(fixture(caso.file), kLimite, errore);
        ASSERT_TRUE(cartella) << errore.toStdString();
        std::vector<TFoglioAtteso> letti;
        for (const TFoglio& f : cartella->fogli)
            letti.push_back({f.nome.toStdString(), tabella(f), f.righeNascoste});
        // Stopping on a different number of sheets keeps the loop below from indexing past the
        // shorter list. A hidden sheet that was read by mistake also shows up here.
        ASSERT_EQ(letti.size(), caso.fogli.size());
        for (std::size_t i = 0; i < letti.size(); ++i) {
            EXPECT_EQ(letti[i].nome, caso.fogli[i].nome);
            EXPECT_EQ(letti[i].celle, caso.fogli[i].celle);
            EXPECT_EQ(letti[i].nascoste, caso.fogli[i].nascoste);
        }
    }
}

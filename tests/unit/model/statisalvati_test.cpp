// The files of a month's work on disk: names, listings and descriptions of restore points,
// reading with and without a base, the worker's writes, the state files' locks and orphans.

#include "modelfixture.h"
#include "presenze/model/FileStato.h"
#include "presenze/model/LetturaRipristino.h"
#include "presenze/model/ScritturaStati.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/statisalvati.h"
#include "JSON/LocalOptionU.h"
#include "JSON/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The milliseconds are zero, so setting this moment as a file's modification time gives back
// exactly 20240305_140709 in the restore point names the tests expect. It falls within the day in
// which the tests' state file numbers begin.
const QDateTime kMomento(QDate(2024, 3, 5), QTime(14, 7, 9));
// The key of the server the tests' windows work on, and of another one.
const QString kServer = statisalvati::chiaveServer("studio", "127.0.0.1:8080");
// This key differs from kServer in the host alone, with the same group, so the tests that use both
// show that the host by itself keeps two servers' files apart.
const QString kAltroServer = statisalvati::chiaveServer("studio", "10.0.0.2:8080");
// Well above the documents written here.
constexpr qint64 kLimite = qint64(1) << 20;

// The codes are TJson rather than int, so a test can pass text such as "12" or "../x" as well as
// numbers. The period is the whole of February 2024, a leap year, hence 29 both in the employee's
// argument and in the last date. Each call builds a fresh document, so a caller may erase or
// change members without touching another test's copy.
TJson febbraio(TJson azienda = 12, TJson unita = 3) {
    TJson doc = fixture::documento({fixture::dipendente(29)}, "2024-02-01", "2024-02-29");
    doc["codice_azienda"] = std::move(azienda);
    doc["codice_unita_produttiva"] = std::move(unita);
    return doc;
}

// These three bytes are the UTF-8 byte-order mark. It is not part of the JSON text, so the
// expected bases below are written without it even where the input starts with it.
const QByteArray kBom = "\xEF\xBB\xBF";
// February as the server sends it: its own layout and number forms, non-ASCII names, escapes
// and brackets inside strings.
const QByteArray kRicevuto =
    R"({"codice_azienda":12, "codice_unita_produttiva":3,"dal":"2024-02-01","al":"2024-02-29",)"
    R"("dipendenti":[{"codice":101,"cognome":"Niccolò","nome":"Zoë","h":8.50,"x":1E2,)"
    R"("comunicazioni":"a \"}\" ]\\","hlv":[],"cau":[]}]})";

// ASSERT_TRUE returns from the function it stands in, so it needs a void function, and a failure
// here ends this helper and not the calling test, which goes on without the file. WriteOnly
// truncates, so writing a name again replaces its content. The file is flushed and closed when f
// goes out of scope.
void scrivi(const QString& percorso, const QByteArray& testo) {
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(testo);
}

// This returns a value, so it cannot use ASSERT. A file that cannot be opened reads as an empty
// array, the same as an empty file, and the comparisons with a non-empty text then fail in either
// case.
QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// LOCALAPPDATA in a temporary folder; the per-user folder inside it.
class StatiSalvati : public ::testing::Test {
protected:
    // The variable must be set before getInitialDir() is asked for the folder, or FCartella would
    // point at the real per-user folder. TScritturaStati is given bare file names and the tests
    // read its files back from FCartella, so both must resolve to the same place.
    void SetUp() override {
        ASSERT_TRUE(FHome.isValid());
        qputenv("LOCALAPPDATA", FHome.path().toLocal8Bit());
        FCartella = TLocalOption::getInitialDir();
    }
    // The variable is removed, not put back to an earlier value: a test run after this one must
    // not find the path of a temporary folder that is already gone.
    void TearDown() override { qunsetenv("LOCALAPPDATA"); }
    // This only joins the path and does not look at the disk, so it serves equally for files that
    // are still to be made or that must not exist.
    QString file(const QString& nome) const { return QDir(FCartella).filePath(nome); }
    // The pattern has to match the whole name, so "K58Pres_1.~json" is counted and
    // "K58Pres_1.~json.lock" is not. A test that cares about locks must look for them by name.
    // Folders are left out too, and the order by name lets the result be compared with a plain
    // list.
    QStringList contenuto() const {
        return QDir(FCartella).entryList({QStringLiteral("K58Pres*.~json")}, QDir::Files,
                                         QDir::Name);
    }

    // GoogleTest builds a new fixture object for each test, so each one starts with an empty
    // folder, which is deleted with its content when the object is destroyed.
    QTemporaryDir FHome;
    QString FCartella;
};

} // namespace

// The digits are the day number followed by five decimals of the day: 50829 seconds out of 86400
// give 0.5882986, rounded to 58830, hence 45356 and 58830 joined without a point.
TEST(NomiStatiSalvati, StateFileAndRestorePointNames) {
    // 5 March 2024 is day 45356; 14:07:09 is 0.5882986 of a day.
    EXPECT_EQ(statisalvati::nomeFileStato(kMomento), "K58Pres_4535658830.~json");
    // The optional number is added to the last digits, so 58830 becomes 58832. This is how a
    // second name is had for the same moment.
    EXPECT_EQ(statisalvati::nomeFileStato(kMomento, 2), "K58Pres_4535658832.~json");
    EXPECT_TRUE(statisalvati::isNomeFileStato("K58Pres_4535658830.~json"));
    // A restore point shares the prefix and the extension with state files. It must not pass for
    // one, or the search for orphans would take it for a crashed window's file.
    EXPECT_FALSE(statisalvati::isNomeFileStato(
        "K58Pres_az12_up3_dal20240201_al20240229_20240305_140709.~json"));

    // Numbers and text give the same name when they read the same, as 12 and "12" do. In the last
    // case each unsuitable character becomes one underscore: "../x" turns into "___x" and "*?"
    // into "__", which joined to the separator before "dal" gives three in a row.
    const std::tuple<TJson, const char*> casi[] = {
        {febbraio(), "K58Pres_az12_up3_dal20240201_al20240229_20240305_140709.~json"},
        {febbraio("12", "0"), "K58Pres_az12_up0_dal20240201_al20240229_20240305_140709.~json"},
        // Codes cannot lead out of the folder nor act as wildcards.
        {febbraio("../x", "*?"),
         "K58Pres_az___x_up___dal20240201_al20240229_20240305_140709.~json"},
    };
    for (const auto& [doc, atteso] : casi) {
        // Without a key as older versions name them; with the key after the prefix.
        EXPECT_EQ(statisalvati::nomePuntoRipristino(doc, kMomento, QString()), atteso);
        // mid(7) drops the seven characters of "K58Pres" and keeps the rest from "_az12" on, so
        // the keyed name is the keyless one with "_s" and the key put between prefix and company.
        EXPECT_EQ(statisalvati::nomePuntoRipristino(doc, kMomento, kServer),
                  "K58Pres_s" + kServer + QString::fromLatin1(atteso).mid(7));
    }

    // A name needs the company, the unit and both dates. With the unit missing, a date that does
    // not parse, or a null document, the result is an empty string and not a name with a gap in
    // it.
    TJson senzaUnita = febbraio();
    senzaUnita.erase("codice_unita_produttiva");
    TJson dataErrata = febbraio();
    dataErrata["al"] = "fine mese";
    for (const TJson& doc : {senzaUnita, dataErrata, TJson()})
        EXPECT_EQ(statisalvati::nomePuntoRipristino(doc, kMomento, kServer), "");
}

// The server's key: short, the same for the same group and host, another for another server;
// safe in a file name on any system. State files carry it too, and older names still count.
TEST(NomiStatiSalvati, TheServerKeyInTheNamesOfStateFilesAndRestorePoints) {
    // Anchored at both ends: exactly eight lowercase hexadecimal digits. The names are recognised
    // by this form, so a key of another length or in capitals would not be read back from a file
    // name.
    const QRegularExpression esadecimale("^[0-9a-f]{8}$");
    EXPECT_TRUE(esadecimale.match(kServer).hasMatch()) << kServer.toStdString();
    EXPECT_EQ(statisalvati::chiaveServer("studio", "127.0.0.1:8080"), kServer);
    // Each pair changes one thing against the first: the host, the group, the port, or where the
    // group ends and the host begins. The pair with the line break checks that part of the address
    // moved into the group does not give the same key.
    const QString chiavi[] = {kServer,
                              kAltroServer,
                              statisalvati::chiaveServer("altro", "127.0.0.1:8080"),
                              statisalvati::chiaveServer("studio", "127.0.0.1:8081"),
                              statisalvati::chiaveServer("studio\n127.0.0.1", "8080"),
                              statisalvati::chiaveServer("", "")};
    for (const QString& k : chiavi)
        EXPECT_TRUE(esadecimale.match(k).hasMatch()) << k.toStdString();
    // A set drops duplicates, so its size equals the array's only if no two keys are the same.
    EXPECT_EQ(QSet<QString>(std::begin(chiavi), std::end(chiavi)).size(), int(std::size(chiavi)));

    // The number and the key work together: 58830 plus 1 gives 58831, and the key follows after
    // "_s", before the extension.
    EXPECT_EQ(statisalvati::nomeFileStato(kMomento, 1, kServer),
              "K58Pres_4535658831_s" + kServer + ".~json");
    // The server is empty in two different situations: a state file without a key, as in the first
    // row, and a name that is no state file. A caller that must tell them apart has to ask
    // isNomeFileStato as well. A key in capitals or of four digits makes the whole name invalid
    // rather than a keyless one, and a lock file is not taken for the state file it guards.
    const struct {
        QString nome;
        bool stato;
        QString server;
    } casi[] = {
        {"K58Pres_4535658830.~json", true, ""},
        {"K58Pres_4535658830_s" + kServer + ".~json", true, kServer},
        {"K58Pres_4535658830_sABCDEF12.~json", false, ""},
        {"K58Pres_4535658830_s1234.~json", false, ""},
        {"K58Pres_s" + kServer + "_az12_up3_dal20240201_al20240229_20240305_140709.~json", false,
         ""},
        {"K58Pres_4535658830_s" + kServer + ".~json.lock", false, ""},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome.toStdString());
        EXPECT_EQ(statisalvati::isNomeFileStato(c.nome), c.stato);
        EXPECT_EQ(statisalvati::serverFileStato(c.nome), c.server);
    }
}

// A restore point is shown by what it is, read from its name, in Italian whatever the locale.
TEST(NomiStatiSalvati, ARestorePointIsShownByItsCompanyUnitPeriodAndMoment) {
    // A default-built QLocale is a copy of the current default, kept here to be put back at the
    // end. The American English set next would show month before day if the description followed
    // the default locale.
    const QLocale prima;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The folder is dropped and the dates are turned round: 20240301 reads 01/03/2024 and 034319
    // reads 03:43:19. A unit of 0 and an empty unit are both left out of the text. A name with
    // month 13 or hour 25 has the right shape but no valid date, so it is shown unchanged instead
    // of half translated.
    const struct {
        const char* nome;
        const char* testo;
    } casi[] = {
        {"/home/u/.local/share/Quorvenda/"
         "K58Pres_az12_up3_dal20240301_al20240331_20261218_034319.~json",
         "Azienda 12, unità 3, 01/03/2024 – 31/03/2024, punto del 18/12/2026 03:43:19"},
        // The whole company; the second and the tenth point of the same second.
        {"K58Pres_az12_up0_dal20240201_al20240229_20240305_140709.~json",
         "Azienda 12, 01/02/2024 – 29/02/2024, punto del 05/03/2024 14:07:09"},
        {"K58Pres_az12_up0_dal20240201_al20240229_20240305_140709_2.~json",
         "Azienda 12, 01/02/2024 – 29/02/2024, punto del 05/03/2024 14:07:09 (2)"},
        {"K58Pres_az7_up_dal20240216_al20240229_20240305_140709_10.~json",
         "Azienda 7, 16/02/2024 – 29/02/2024, punto del 05/03/2024 14:07:09 (10)"},
        // Codes as the name writes them.
        {"K58Pres_az___x_up___dal20240201_al20240229_20240305_140709.~json",
         "Azienda ___x, unità __, 01/02/2024 – 29/02/2024, punto del 05/03/2024 14:07:09"},
        // Not a restore point's name: as it is.
        {"/tmp/altra.~json", "altra.~json"},
        {"K58Pres_4535658830.~json", "K58Pres_4535658830.~json"},
        {"K58Pres_az12_up3_dal20241301_al20240331_20240305_140709.~json",
         "K58Pres_az12_up3_dal20241301_al20240331_20240305_140709.~json"},
        {"K58Pres_az12_up3_dal20240301_al20240331_20240305_250709.~json",
         "K58Pres_az12_up3_dal20240301_al20240331_20240305_250709.~json"},
    };
    // fromUtf8 is applied to both sides because the literals hold "à" and a long dash, which must
    // not depend on how the system decodes plain char text.
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(statisalvati::descrizionePunto(QString::fromUtf8(c.nome)),
                  QString::fromUtf8(c.testo));
    }
    // The name statisalvati makes reads back as the same point.
    EXPECT_EQ(statisalvati::descrizionePunto(
                  statisalvati::nomePuntoRipristino(febbraio(), kMomento, kServer)),
              "Azienda 12, unità 3, 01/02/2024 – 29/02/2024, punto del 05/03/2024 14:07:09");
    // The default locale belongs to the whole process, so it has to be put back for the tests that
    // follow. Only EXPECT checks stand between the change and this line, so a failed case does not
    // skip it.
    QLocale::setDefault(prima);
}

// The near misses are chosen against matching by a mere prefix: unit 31 begins like unit 3, and
// company 1 is the beginning of company 12. All the files hold just "{}", which is no valid
// document, so the listing has to go by the names without opening them.
TEST_F(StatiSalvati, OnlyTheRestorePointsOfTheCompanyUnitAndPeriodAreListedByName) {
    for (const char* nome : {"K58Pres_az12_up3_dal20240201_al20240229_20240305_140709.~json",
                             "K58Pres_az12_up3_dal20240201_al20240229_20240301_090000.~json",
                             "K58Pres_az12_up31_dal20240201_al20240229_20240301_090000.~json",
                             "K58Pres_az1_up3_dal20240201_al20240229_20240301_090000.~json",
                             "K58Pres_az12_up3_dal20240101_al20240131_20240301_090000.~json",
                             "K58Pres_4535658830.~json", "altro.json"})
        scrivi(file(nome), "{}");

    // Full paths come back, not bare names. The files were written with 5 March before 1 March, so
    // the expected order is not that of creation.
    EXPECT_EQ(statisalvati::puntiDiRipristino(FCartella, febbraio(), kServer),
              QStringList({file("K58Pres_az12_up3_dal20240201_al20240229_20240301_090000.~json"),
                           file("K58Pres_az12_up3_dal20240201_al20240229_20240305_140709.~json")}));
    EXPECT_TRUE(statisalvati::puntiDiRipristino(FCartella, febbraio(12, 4), kServer).isEmpty());
}

// The points of this server and those named without a key (older versions) are listed, by
// their moment; another server's never are.
TEST_F(StatiSalvati, TheRestorePointsOfThisServerAndOfOlderNamesAreListed) {
    // The three roots describe the same company, unit and period and differ only in the key, so
    // what separates the lists below is the server alone.
    const QString mio = "K58Pres_s" + kServer + "_az12_up3_dal20240201_al20240229_";
    const QString vecchio = "K58Pres_az12_up3_dal20240201_al20240229_";
    const QString altro = "K58Pres_s" + kAltroServer + "_az12_up3_dal20240201_al20240229_";
    for (const QString& nome : QStringList{
             mio + "20240305_140709.~json", mio + "20240301_090000_2.~json",
             vecchio + "20240301_090000.~json", vecchio + "20240310_080000.~json",
             altro + "20240302_090000.~json",
             "K58Pres_s" + kServer + "_az12_up4_dal20240201_al20240229_20240302_090000.~json"})
        scrivi(file(nome), "{}");
    // The order is by moment and then by suffix, across both name forms: 1 March 09:00, its "_2",
    // 5 March, 10 March. Sorting the plain names would put the keyless points first, since "_az"
    // comes before "_s", and 10 March would precede 5 March.
    EXPECT_EQ(statisalvati::puntiDiRipristino(FCartella, febbraio(), kServer),
              QStringList(
                  {file(vecchio + "20240301_090000.~json"), file(mio + "20240301_090000_2.~json"),
                   file(mio + "20240305_140709.~json"), file(vecchio + "20240310_080000.~json")}));
    // A session on the other server sees its own and the older ones.
    EXPECT_EQ(
        statisalvati::puntiDiRipristino(FCartella, febbraio(), kAltroServer),
        QStringList({file(vecchio + "20240301_090000.~json"), file(altro + "20240302_090000.~json"),
                     file(vecchio + "20240310_080000.~json")}));
    // The month's points of each server, for the register.
    const auto aziende = [&](const QString& server) {
        // The pairs are sorted before they are compared, so this part checks which points are
        // found and how many times, not in which order they come.
        std::vector<std::pair<int, int>> out;
        for (const auto& p : statisalvati::puntiDelMese(FCartella, QDate(2024, 2, 1), server))
            out.emplace_back(p.azienda, p.unita);
        std::sort(out.begin(), out.end());
        return out;
    };
    // Two keyed and two keyless points of unit 3 give four equal pairs, and the keyed point of
    // unit 4 the fifth. The other server gets its own point and the two keyless ones, three in
    // all.
    EXPECT_EQ(aziende(kServer),
              (std::vector<std::pair<int, int>>{{12, 3}, {12, 3}, {12, 3}, {12, 3}, {12, 4}}));
    EXPECT_EQ(aziende(kAltroServer), (std::vector<std::pair<int, int>>{{12, 3}, {12, 3}, {12, 3}}));
}

// A state file carries its window's server: left by a crash, it becomes a restore point of that
// server, whichever server the window that finds it works on. One named as older versions did
// becomes a point without a key, read as the current server's: nothing is lost.
TEST_F(StatiSalvati, AnOrphanStateFileBecomesARestorePointOfItsOwnServer) {
    // The same document goes into all three files, so the points made from them can differ only by
    // the key, which must come from each state file's name.
    const QByteArray testo = QByteArray::fromStdString(febbraio().dump());
    const QString mioStato = "K58Pres_4535600000_s" + kServer + ".~json";
    const QString altroStato = "K58Pres_4535600001_s" + kAltroServer + ".~json";
    const QString vecchioStato = "K58Pres_4535600002.~json";
    for (const QString& nome : {mioStato, altroStato, vecchioStato}) {
        scrivi(file(nome), testo);
        // setFileTime needs an open file, and ReadWrite opens it without truncating, where
        // WriteOnly would empty it. The modification time is what the restore point's name
        // carries: the number in the state file's name stands for midnight, yet the point is
        // expected at 14:07:09.
        QFile f(file(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) &&
                    f.setFileTime(kMomento, QFileDevice::FileModificationTime));
    }
    // The recovering window works on kServer and is given a later moment, so its own name cannot
    // coincide with any of the three orphans.
    const TFileStato mia(FCartella, QDateTime(QDate(2024, 3, 7), QTime(8, 0)), kServer);
    EXPECT_TRUE(mia.nome().endsWith("_s" + kServer + ".~json")) << mia.nome().toStdString();
    EXPECT_EQ(statisalvati::serverFileStato(mia.nome()), kServer);
    QStringList problemi;
    const QString radice = "_az12_up3_dal20240201_al20240229_20240305_140709.~json";
    const QString mioPunto = "K58Pres_s" + kServer + radice;
    const QString altroPunto = "K58Pres_s" + kAltroServer + radice;
    const QString vecchioPunto = "K58Pres" + radice;
    // The new names come back in the order of the state files they were made from. The second
    // keeps the other server's key although mia works on kServer, and the third stays without one.
    EXPECT_EQ(mia.recuperaOrfani(&problemi), QStringList({mioPunto, altroPunto, vecchioPunto}));
    EXPECT_TRUE(problemi.isEmpty()) << problemi.join('\n').toStdString();
    for (const QString& p : {mioPunto, altroPunto, vecchioPunto})
        EXPECT_EQ(leggi(file(p)), testo) << p.toStdString();
    // Each server sees its own point and the keyless one. The two have the same moment, and the
    // keyless one is expected first.
    EXPECT_EQ(statisalvati::puntiDiRipristino(FCartella, febbraio(), kServer),
              QStringList({file(vecchioPunto), file(mioPunto)}));
    EXPECT_EQ(statisalvati::puntiDiRipristino(FCartella, febbraio(), kAltroServer),
              QStringList({file(vecchioPunto), file(altroPunto)}));
}

TEST_F(StatiSalvati, TheRestorePointsOfAMonthTellTheirCompanyUnitAndLastWrite) {
    // This time differs on purpose from the moments in the names, 1 and 5 March, so the test can
    // tell that the last write is taken from the file and not read from its name.
    const QDateTime scritto(QDate(2024, 3, 10), QTime(8, 30));
    const char* nomi[] = {
        "K58Pres_az12_up3_dal20240201_al20240229_20240305_140709.~json",
        "K58Pres_az12_up3_dal20240201_al20240229_20240305_140709_2.~json",
        "K58Pres_az7_up-1_dal20240201_al20240229_20240301_090000.~json",
        "K58Pres_az8_up_dal20240201_al20240229_20240301_090000.~json",
        // Another month, codes that are not numbers, no restore point.
        "K58Pres_az12_up3_dal20240101_al20240131_20240301_090000.~json",
        "K58Pres_az___x_up___dal20240201_al20240229_20240305_140709.~json",
        "K58Pres_4535658830.~json",
    };
    for (const char* nome : nomi) {
        scrivi(file(nome), "{}");
        QFile f(file(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(scritto, QFileDevice::FileModificationTime));
    }
    // The day passed is the first of the month looked for. A period that begins in January is left
    // out, and so is a point whose codes are not numbers, since the result holds them as int.
    const std::vector<statisalvati::TPuntoDelMese> punti =
        statisalvati::puntiDelMese(FCartella, QDate(2024, 2, 1), kServer);
    std::vector<std::tuple<int, int, QDateTime>> visti;
    for (const auto& p : punti)
        visti.emplace_back(p.azienda, p.unita, p.scritto);
    // Nothing is sorted here, so the order counts: it is that of the names as text, where "az12"
    // precedes "az7". Both a unit of -1 and an empty one come out as 0.
    EXPECT_EQ(visti, (std::vector<std::tuple<int, int, QDateTime>>{
                         {12, 3, scritto}, {12, 3, scritto}, {7, 0, scritto}, {8, 0, scritto}}));
    // The year counts as well as the month: February 2023 finds none of the files of February
    // 2024.
    EXPECT_TRUE(statisalvati::puntiDelMese(FCartella, QDate(2023, 2, 1), kServer).empty());
}

// The three bad files fail at different stages: one cannot be opened, one is not valid JSON, and
// one is valid JSON without the members a document needs. In each case the result is empty and the
// message holds the path in the system's own separators.
TEST_F(StatiSalvati, AnUnusableRestorePointIsNamedInItsMessage) {
    scrivi(file("rotto.~json"), "{\"codice_azienda\": 12, \"dal\":");
    scrivi(file("vuoto.~json"), "{}");
    scrivi(file("buono.~json"), QByteArray::fromStdString(febbraio().dump()));
    for (const char* nome : {"manca.~json", "rotto.~json", "vuoto.~json"}) {
        QString errore;
        EXPECT_FALSE(statisalvati::leggiDocumento(file(nome), kLimite, errore)) << nome;
        EXPECT_TRUE(errore.contains(QDir::toNativeSeparators(file(nome)))) << errore.toStdString();
    }
    QString errore;
    const auto doc = statisalvati::leggiDocumento(file("buono.~json"), kLimite, errore);
    ASSERT_TRUE(doc);
    EXPECT_EQ(*doc, febbraio());
    EXPECT_TRUE(errore.isEmpty());
}

// What the auto-save writes, the month edited and the month it was edited against, read
// back by both readers.
TEST_F(StatiSalvati, AStateFileKeepsTheMonthItWasEditedAgainst) {
    TDocumentoPresenze documento;
    documento.carica(febbraio(), {12, 3, QDate(2024, 2, 1), QDate(2024, 2, 29)});
    // The order matters: the loaded state is taken first, then the document is edited, then its
    // current state is captured. The edit must show up in modificato and atteso but not in the
    // loaded month.
    const TStatoPresenze caricato = documento.statoCaricato();
    documento.dipendente(0)->setComunicazioni(QStringLiteral("modificato"));
    const TStatoPresenze modificato = documento.scattaStato();
    const TJson atteso = documento.documento();
    // This is the base expected when the worker has to write it from the copied state: the compact
    // dump of the document that was loaded.
    const QByteArray copia = QByteArray::fromStdString(febbraio().dump());

    struct Caso {
        const char* nome;
        TStatoPresenze base;
        QByteArray bytes;
        std::optional<QByteArray> letta; // none: the file holds the document alone
    };
    // The rule the cases trace: bytes with some content win over the copied state, with the mark
    // and the surrounding blanks taken off; bytes that hold only a mark or blanks count as none,
    // and the copy is used; with neither, the file has no base. The text kept inside is byte for
    // byte what came, down to 8.50 and 1E2.
    const Caso casi[] = {
        {"the bytes as received", {}, kRicevuto, kRicevuto},
        {"a byte-order mark dropped", {}, kBom + kRicevuto, kRicevuto},
        {"blanks around dropped", {}, "\r\n " + kRicevuto + "\n", kRicevuto},
        {"the bytes rather than the copy", caricato, kRicevuto, kRicevuto},
        {"the copy without bytes", caricato, {}, copia},
        {"the copy when the bytes hold nothing", caricato, kBom + " \n", copia},
        {"no base", {}, {}, std::nullopt},
        {"no base in the bytes", {}, kBom, std::nullopt},
    };
    // The writes happen on a worker, so attendi() has to come before the file or the count of
    // failures is looked at. Otherwise the test could read the previous case's file.
    TScritturaStati scrittura;
    QSignalSpy fallite(&scrittura, &TScritturaStati::scritturaFallita);
    std::optional<TLetturaRipristino::Esito> esito;
    // The result arrives through this callback. The optional tells a reading that never reported
    // from one that reported an empty result, which is why it is reset before each reading.
    TLetturaRipristino lettura([&](TLetturaRipristino::Esito e) { esito = std::move(e); });
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString nome = QStringLiteral("K58Pres_1.~json");
        scrittura.scrivi(modificato, nome, c.base, c.bytes);
        scrittura.attendi();
        ASSERT_EQ(fallite.count(), 0) << fallite.at(0).at(0).toString().toStdString();
        const QByteArray testo = leggi(file(nome));
        const QFileDevice::Permissions modo = QFile::permissions(file(nome));
        // In Qt's flags the mask 0x0077 covers read, write and execute for the group and for the
        // others, so zero means that nobody but the owner has access to these data.
        EXPECT_EQ(modo & 0x0077, 0) << "readable by others: " << std::hex << modo.toInt();

        if (c.letta) {
            // Two members, the document first; the base's text as it is.
            const TJson intero = TJson::parse(testo.cbegin(), testo.cend(), nullptr, false);
            // Parsing is asked not to throw, so broken text gives a discarded value, which is not
            // an object, and the check fails with the start of the text shown.
            ASSERT_TRUE(intero.is_object()) << testo.left(200).toStdString();
            std::vector<std::string> chiavi;
            for (const auto& [chiave, valore] : intero.items())
                chiavi.push_back(chiave);
            // Alphabetical order would put "base" before "documento", so the comparison also
            // relies on TJson keeping the members in the order of the text.
            EXPECT_EQ(chiavi, (std::vector<std::string>{"documento", "base"}));
            EXPECT_EQ(intero["documento"], atteso);
            // The end of the file is compared as raw bytes because a comparison of parsed values
            // would not notice a number rewritten from 8.50 to 8.5 or a changed layout.
            EXPECT_TRUE(testo.endsWith(QByteArray(",\"base\":" + *c.letta + "}")));
        } else {
            EXPECT_EQ(testo, QByteArray::fromStdString(atteso.dump())); // as older versions
        }

        QString errore;
        const auto letto = statisalvati::leggiStato(file(nome), kLimite, errore);
        ASSERT_TRUE(letto) << errore.toStdString();
        EXPECT_EQ(letto->documento, atteso);
        // The base is given back as text and not as parsed JSON. It equals the bytes that went in
        // after trimming, or none when the file holds the document alone.
        EXPECT_EQ(letto->base, c.letta);
        // The reader of the document alone must accept both forms too: from a file with a base it
        // takes the inner document, not the root.
        EXPECT_EQ(statisalvati::leggiDocumento(file(nome), kLimite, errore).value_or(TJson()),
                  atteso);

        esito.reset();
        // The background reader has to give the same document and base as leggiStato. Its callback
        // has run by the time attendi() returns, so esito can be checked right away.
        ASSERT_TRUE(lettura.leggi(file(nome), kLimite));
        lettura.attendi();
        ASSERT_TRUE(esito);
        EXPECT_EQ(esito->documento, atteso);
        EXPECT_EQ(esito->base, c.letta);
        EXPECT_EQ(esito->errore, "");
    }
}

// Files of either form, as this version and older ones write them and as edited by hand: the
// document is read, with the base when it is one.
TEST_F(StatiSalvati, AStateFileIsReadWithItsBaseWhenItHoldsAUsableOne) {
    const QByteArray doc = QByteArray::fromStdString(febbraio().dump());
    const auto conBase = [&](const QByteArray& base) -> QByteArray {
        return "{\"documento\":" + doc + ",\"base\":" + base + "}";
    };
    // A document may have members called "documento" and "base" of its own, here even with a
    // usable base inside. Taking it for a wrapper would lose the real month, so the root's own
    // members decide and the whole root is expected back, without a base.
    TJson omonimi = febbraio();
    omonimi["documento"] = {{"x", 1}};
    omonimi["base"] = TJson::parse(kRicevuto.cbegin(), kRicevuto.cend());

    struct Caso {
        const char* nome;
        QByteArray testo;
        std::optional<QByteArray> base;
        TJson documento = febbraio();
    };
    // A base is given only if it is an object with the members that identify a month. Otherwise
    // the file is still read, without an error, and only the base is left out. In the repeated
    // case chopped(1) takes off the closing brace so that a second "base" can be appended, and the
    // later one counts.
    const Caso casi[] = {
        {"a document alone, as older versions write it", doc, std::nullopt},
        {"the same with a byte-order mark", kBom + doc, std::nullopt},
        {"with its base", conBase(kRicevuto), kRicevuto},
        {"with a byte-order mark", kBom + conBase(kRicevuto), kRicevuto},
        {"laid out by hand, the base first",
         "\n{ \"base\" :\t" + kRicevuto + " ,\r\n \"documento\" : " + doc + " }\n", kRicevuto},
        {"keys written with escapes",
         "{\"\\u0064ocumento\":" + doc + ",\"bas\\u0065\":" + kRicevuto + "}", kRicevuto},
        {"a member more", "{\"documento\":" + doc + ",\"nota\":[1,{}],\"base\":" + kRicevuto + "}",
         kRicevuto},
        {"the last of a repeated base", conBase("{}").chopped(1) + ",\"base\":" + kRicevuto + "}",
         kRicevuto},
        {"without a base", "{\"documento\":" + doc + "}", std::nullopt},
        // Bases not worth giving: the document is read all the same.
        {"a null base", conBase("null"), std::nullopt},
        {"a list", conBase("[" + kRicevuto + "]"), std::nullopt},
        {"a text", conBase(R"("{\"codice_azienda\":12}")"), std::nullopt},
        {"an empty object", conBase("{}"), std::nullopt},
        {"no end of the period",
         conBase(R"({"codice_azienda":12,"codice_unita_produttiva":3,"dal":"2024-02-01"})"),
         std::nullopt},
        {"its members a level down", conBase("{\"mese\":" + kRicevuto + "}"), std::nullopt},
        // A root with the document's own members is a document, whatever else it holds.
        {"a document with members of those names", QByteArray::fromStdString(omonimi.dump()),
         std::nullopt, omonimi},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        scrivi(file("punto.~json"), c.testo);
        QString errore;
        const auto letto = statisalvati::leggiStato(file("punto.~json"), kLimite, errore);
        ASSERT_TRUE(letto) << errore.toStdString();
        EXPECT_EQ(letto->documento, c.documento);
        EXPECT_EQ(letto->base, c.base);
        EXPECT_EQ(errore, "");
    }
}

// The opposite of the test above: there a poor base is forgiven, here the base is good and a poor
// document makes the whole reading fail, because a base without its edited month is of no use to
// restore.
TEST_F(StatiSalvati, AStateFileWithABadDocumentIsRefusedWithWhy) {
    const auto conBase = [](const QByteArray& documento) -> QByteArray {
        return "{\"documento\":" + documento + ",\"base\":" + kRicevuto + "}";
    };
    const QByteArray doc = QByteArray::fromStdString(febbraio().dump());
    TJson senzaAl = febbraio();
    senzaAl.erase("al");
    const QByteArray incompleto = QByteArray::fromStdString(senzaAl.dump());
    // The expected messages are built in two parts, the common opening with the path and then the
    // reason, so each case states only its reason.
    const QString nonJson = QStringLiteral("il file non contiene JSON valido.");
    const QString nonOggetto =
        QStringLiteral("Documento delle presenze non valido: non è un oggetto JSON.");
    const QString percorso = QDir::toNativeSeparators(file("punto.~json"));
    const QString inutilizzabile = "Il punto di ripristino " + percorso + " non è utilizzabile: ";

    struct Caso {
        const char* nome;
        QByteArray testo;
        QString errore;
        qint64 limite = kLimite;
    };
    // A file with only a base is judged as if its root were the document, so its message is the
    // one for an object without the needed members. The cut at 60 bytes falls inside the inner
    // document and chopped(1) removes just the outer brace, yet both count as invalid JSON. The
    // last row sets the bound one byte below the file's size.
    const Caso casi[] = {
        {"a document that fails its check", conBase(incompleto),
         inutilizzabile + verificaDocumentoPresenze(senzaAl)},
        {"the same alone", incompleto, inutilizzabile + verificaDocumentoPresenze(senzaAl)},
        {"a document that is not JSON", conBase(doc.chopped(2) + "tru}"), inutilizzabile + nonJson},
        {"a list", conBase("[" + doc + "]"), inutilizzabile + nonOggetto},
        {"a null document", conBase("null"), inutilizzabile + nonOggetto},
        {"a base without its document", "{\"base\":" + kRicevuto + "}",
         inutilizzabile + verificaDocumentoPresenze(TJson::parse("{\"base\":{}}"))},
        {"a file cut short", conBase(doc).chopped(1), inutilizzabile + nonJson},
        {"a file cut in its document", conBase(doc).left(60), inutilizzabile + nonJson},
        {"a file past the bound", conBase(doc), {}, conBase(doc).size() - 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        scrivi(file("punto.~json"), c.testo);
        QString errore;
        EXPECT_FALSE(statisalvati::leggiStato(file("punto.~json"), c.limite, errore));
        // An empty expected message marks the case of the size. Only the beginning of its text is
        // compared, up to where the limit itself would be written.
        if (!c.errore.isEmpty()) {
            EXPECT_EQ(errore, c.errore);
        } else {
            EXPECT_TRUE(errore.startsWith("Impossibile leggere il punto di ripristino " + percorso +
                                          ": il file supera il limite di"))
                << errore.toStdString();
        }
    }
    // Exactly at the bound is within it.
    QString errore;
    // This reads the file left by the last case of the table, the whole one, with a bound equal to
    // its size. A case added after that one would change what is on disk here.
    EXPECT_TRUE(statisalvati::leggiStato(file("punto.~json"), conBase(doc).size(), errore))
        << errore.toStdString();
}

TEST_F(StatiSalvati, TheWorkerWritesTheCopyWholeAndPrivate) {
    TDocumentoPresenze documento;
    documento.carica(febbraio(), {12, 3, QDate(2024, 2, 1), QDate(2024, 2, 29)});
    // The copy must be independent of the live document: the worker writes it later, while the
    // user may go on editing. The edit below would otherwise end up in the file.
    const TStatoPresenze copia = documento.scattaStato();
    // An edit after the copy is not in the file.
    documento.dipendente(0)->setComunicazioni(QStringLiteral("dopo"));

    TScritturaStati scrittura;
    QSignalSpy fallite(&scrittura, &TScritturaStati::scritturaFallita);
    scrittura.scrivi(copia, QStringLiteral("K58Pres_1.~json"));
    scrittura.attendi();
    // Without a base the file is the bare document, so its bytes equal the plain dump of what was
    // loaded.
    EXPECT_EQ(leggi(file("K58Pres_1.~json")), QByteArray::fromStdString(febbraio().dump()));
    const QFileDevice::Permissions modo = QFile::permissions(file("K58Pres_1.~json"));
    EXPECT_TRUE(modo.testFlag(QFileDevice::ReadOwner));
    EXPECT_EQ(modo & 0x0077, 0) << "readable by others: " << std::hex << modo.toInt();

    // A folder in the way: the failure is told, nothing else is touched.
    QDir(FCartella).mkdir(QStringLiteral("K58Pres_2.~json"));
    // The target name is taken by a folder, so the file cannot be put in place. Both writes are
    // queued before the single attendi(), and each of them must report its own failure.
    scrittura.scrivi(copia, QStringLiteral("K58Pres_2.~json"));
    // With a base, the same.
    scrittura.scrivi(copia, QStringLiteral("K58Pres_2.~json"), copia);
    scrittura.attendi();
    ASSERT_EQ(fallite.count(), 2);
    EXPECT_TRUE(fallite.at(0).at(0).toString().contains(QStringLiteral("K58Pres_2.~json")));
    // The message depends on the file and the cause, not on whether a base was to be written along
    // with the document.
    EXPECT_EQ(fallite.at(1).at(0), fallite.at(0).at(0));
}

TEST_F(StatiSalvati, WindowsOpenedTogetherGetTheirOwnStateFiles) {
    // Both objects must be alive at the same time, since the first one's hold on its name is what
    // sends the second to the next number, from 58830 to 58831. The state files themselves are not
    // written here.
    const TFileStato primo(FCartella, kMomento, QString());
    const TFileStato secondo(FCartella, kMomento, QString());
    EXPECT_EQ(primo.nome(), "K58Pres_4535658830.~json");
    EXPECT_EQ(secondo.nome(), "K58Pres_4535658831.~json");
}

TEST_F(StatiSalvati, StateFilesWithoutAnOwnerBecomeRestorePoints) {
    const QByteArray testo = QByteArray::fromStdString(febbraio().dump());
    scrivi(file("K58Pres_4535600000.~json"), testo);       // left by a crash
    // A file that cannot be read gives no company, unit or dates to name a point with. It is left
    // under its own name so that its content is not lost.
    scrivi(file("K58Pres_4535600001.~json"), "{\"tronco"); // unreadable: kept as it is
    {
        // The inner block closes the file before the orphans are looked for, so the recovery does
        // not meet a handle still held by the test.
        QFile f(file("K58Pres_4535600000.~json"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) &&
                    f.setFileTime(kMomento, QFileDevice::FileModificationTime));
    }
    // This object has to outlive the recovery below: as long as it exists the name has an owner,
    // and its file must stay although it holds a perfectly readable month.
    const TFileStato altraFinestra(FCartella, QDateTime(QDate(2024, 3, 6), QTime(8, 0)), QString());
    scrivi(file(altraFinestra.nome()), testo); // its window is still open

    const TFileStato mia(FCartella, QDateTime(QDate(2024, 3, 7), QTime(8, 0)), QString());
    EXPECT_EQ(mia.recuperaOrfani(),
              QStringList({"K58Pres_az12_up3_dal20240201_al20240229_20240305_140709.~json"}));
    EXPECT_EQ(leggi(file("K58Pres_az12_up3_dal20240201_al20240229_20240305_140709.~json")), testo);
    // One orphan has become a point, while the unreadable file and the open window's one are still
    // there. The recovering window is not in the list, for it has claimed a name but written no
    // file.
    EXPECT_EQ(contenuto(),
              QStringList({"K58Pres_4535600001.~json", altraFinestra.nome(),
                           "K58Pres_az12_up3_dal20240201_al20240229_20240305_140709.~json"}));
    // contenuto() does not match lock files, so the lock of the recovered orphan is looked for by
    // its full name. It must go with the state file, or such locks would pile up in the folder.
    EXPECT_FALSE(QFile::exists(file("K58Pres_4535600000.~json.lock")));
}

// A crashed window's state file holding a base: the restore point is named from its document
// and keeps the file as it was.
TEST_F(StatiSalvati, AnOrphanWithItsBaseBecomesARestorePointOfItsDocument) {
    TDocumentoPresenze documento;
    documento.carica(febbraio(), {12, 3, QDate(2024, 2, 1), QDate(2024, 2, 29)});
    documento.dipendente(0)->setComunicazioni(QStringLiteral("prima del crash"));
    // A base of another unit and month: only the document names the point.
    TJson altro = fixture::documento({fixture::dipendente()});
    // The unit is changed to 4 while the edited document keeps 3, so a name taken from the base
    // would show "up4" and the test would fail.
    altro["codice_unita_produttiva"] = 4;
    const QByteArray base = QByteArray::fromStdString(altro.dump());
    TScritturaStati scrittura;
    // The empty third argument means no copied state, so the base comes from the bytes in the
    // fourth.
    scrittura.scrivi(documento.scattaStato(), QStringLiteral("K58Pres_4535600000.~json"), {}, base);
    scrittura.attendi();
    const QByteArray testo = leggi(file("K58Pres_4535600000.~json"));
    // This makes sure the file really has the form with a base. If it held the bare document, the
    // rest of the test would pass on names without proving anything about bases.
    ASSERT_TRUE(testo.startsWith("{\"documento\":")) << testo.left(100).toStdString();
    {
        QFile f(file("K58Pres_4535600000.~json"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) &&
                    f.setFileTime(kMomento, QFileDevice::FileModificationTime));
    }

    const TFileStato mia(FCartella, QDateTime(QDate(2024, 3, 7), QTime(8, 0)), QString());
    QStringList problemi;
    const QString punto = "K58Pres_az12_up3_dal20240201_al20240229_20240305_140709.~json";
    EXPECT_EQ(mia.recuperaOrfani(&problemi), QStringList({punto}));
    EXPECT_TRUE(problemi.isEmpty()) << problemi.join('\n').toStdString();
    EXPECT_EQ(contenuto(), QStringList({punto}));
    // The file is moved as it stands, not parsed and written again, so its bytes are the same
    // before and after.
    EXPECT_EQ(leggi(file(punto)), testo);
    QString errore;
    const auto letto = statisalvati::leggiStato(file(punto), kLimite, errore);
    ASSERT_TRUE(letto) << errore.toStdString();
    EXPECT_EQ(letto->documento, documento.documento());
    EXPECT_EQ(letto->base, base);
}

// A restore point never replaces another: a name taken gets the next free suffix.
TEST_F(StatiSalvati, ARestorePointTakesTheNextFreeNameOfItsSecond) {
    const QString punto = "K58Pres_az12_up3_dal20240201_al20240229_20240305_140709.~json";
    // chopped(6) removes ".~json", leaving the root to which a suffix such as "_2" is added before
    // the extension.
    const QString radice = punto.chopped(6);
    // The first point of a second has no suffix and the next one starts from 2. In the second case
    // "...140709" becomes "...140708", a different second, so the name is free. In the last one
    // "_3" is taken but "_2" is not, and the lowest free number is used rather than the one after
    // the highest.
    const std::tuple<const char*, QStringList, QString> casi[] = {
        {"libero", {}, punto},
        {"un altro secondo", {radice.chopped(1) + "8.~json"}, punto},
        {"preso", {punto}, radice + "_2.~json"},
        {"presi due", {punto, radice + "_2.~json"}, radice + "_3.~json"},
        {"un buco", {punto, radice + "_3.~json"}, radice + "_2.~json"},
    };
    // Each case works in a folder of its own, named after it, so the names taken in one case do
    // not count in the next.
    for (const auto& [nome, presi, atteso] : casi) {
        SCOPED_TRACE(nome);
        const QDir cartella(file(nome));
        ASSERT_TRUE(QDir().mkpath(cartella.path()));
        for (const QString& p : presi)
            scrivi(cartella.filePath(p), "preso");
        const QString stato = cartella.filePath("K58Pres_4535600000.~json");
        scrivi(stato, "stato");
        QString errore;
        // archivia gets the full path of the state file but only the bare name wanted for the
        // point, and it returns the bare name it really used. The point goes into the state file's
        // own folder.
        EXPECT_EQ(statisalvati::archivia(stato, punto, &errore), atteso);
        EXPECT_TRUE(errore.isEmpty()) << errore.toStdString();
        EXPECT_FALSE(QFile::exists(stato));
        EXPECT_EQ(leggi(cartella.filePath(atteso)), "stato");
        // The files that already had the names must keep their content, which shows that no
        // existing point was overwritten on the way to a free name.
        for (const QString& p : presi)
            EXPECT_EQ(leggi(cartella.filePath(p)), "preso");
    }
    // No state file: no restore point, and why.
    QString errore;
    // A failure is told by an empty name together with a text in errore, so a caller can report it
    // without catching anything.
    EXPECT_EQ(statisalvati::archivia(file("K58Pres_1.~json"), punto, &errore), "");
    EXPECT_TRUE(errore.contains("file o cartella inesistente")) << errore.toStdString();
}

TEST_F(StatiSalvati, TwoOrphansOfAMonthWrittenInOneSecondBothBecomeRestorePoints) {
    TJson primo = febbraio();
    TJson secondo = febbraio();
    secondo["dipendenti"][0]["comunicazioni"] = "il secondo";
    // The numbers are milliseconds added to the same moment: 14:07:09.100 and 14:07:09.800 are
    // different times but both give 140709 in the name, which forces the suffix.
    const std::tuple<const char*, TJson, int> orfani[] = {
        {"K58Pres_4535600000.~json", primo, 100}, {"K58Pres_4535600001.~json", secondo, 800}};
    for (const auto& [nome, doc, ms] : orfani) {
        scrivi(file(nome), QByteArray::fromStdString(doc.dump()));
        QFile f(file(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) &&
                    f.setFileTime(kMomento.addMSecs(ms), QFileDevice::FileModificationTime));
    }
    const QString punto = "K58Pres_az12_up3_dal20240201_al20240229_20240305_140709";
    const TFileStato mia(FCartella, QDateTime(QDate(2024, 3, 7), QTime(8, 0)), QString());
    QStringList problemi;
    // The orphans are taken in the order of their names, so the one ending in 0 gets the plain
    // name and the one ending in 1 gets "_2". A clash must not count as a problem.
    EXPECT_EQ(mia.recuperaOrfani(&problemi), QStringList({punto + ".~json", punto + "_2.~json"}));
    EXPECT_TRUE(problemi.isEmpty()) << problemi.join('\n').toStdString();
    // Both listed, the first one made first; each holds its own document.
    const QStringList punti = statisalvati::puntiDiRipristino(FCartella, febbraio(), kServer);
    // At the same moment the point without a suffix comes before the one with "_2", as it was made
    // first.
    EXPECT_EQ(punti, QStringList({file(punto + ".~json"), file(punto + "_2.~json")}));
    EXPECT_EQ(leggi(file(punto + ".~json")), QByteArray::fromStdString(primo.dump()));
    EXPECT_EQ(leggi(file(punto + "_2.~json")), QByteArray::fromStdString(secondo.dump()));
}

// File errors reach the user in Italian, with the system's error number when there is one.
TEST_F(StatiSalvati, FileErrorsAreToldInItalianWithTheSystemsNumber) {
    // These two make the obstacles used below: a plain file where a path needs a folder, and a
    // folder where a file is expected.
    scrivi(file("un-file"), "x");
    QDir(FCartella).mkdir("una-cartella.~json");
    // The lambda returns the message so that it can be put straight into the table. EXPECT can be
    // used in a function with a result, where ASSERT would not compile.
    const auto leggiPunto = [this](const QString& nome) {
        QString errore;
        EXPECT_FALSE(statisalvati::leggiDocumento(file(nome), kLimite, errore));
        return errore;
    };
    // Save() reports failure by throwing, and its text is handed back. If it succeeds the result
    // is empty, and the check on "Impossibile " then fails, so a missing error does not go
    // unnoticed.
    const auto salva = [](const QString& nome) {
        TLocalOption store;
        store.setFileName(nome);
        store.setData(std::make_shared<TJson>(TJson::object()));
        try {
            store.Save();
        } catch (const TError& e) {
            return e.text();
        }
        return QString();
    };
    // The calls run while the table is being filled, before the loop checks any message. A folder
    // in the way is told without a number, the other causes with the system's errno value. A name
    // of 300 characters exceeds the 255 that common file systems allow.
    const std::tuple<const char*, QString, QString> casi[] = {
        {"punto mancante", leggiPunto("manca.~json"),
         QStringLiteral(": file o cartella inesistente (errore di sistema %1).").arg(ENOENT)},
        {"punto che è una cartella", leggiPunto("una-cartella.~json"),
         QStringLiteral(": al suo posto c'è una cartella.")},
        {"opzioni al posto di una cartella", salva("una-cartella.~json"),
         QStringLiteral(": al suo posto c'è una cartella.")},
        {"opzioni sotto un file", salva("un-file/opzioni.json"),
         QStringLiteral(": un elemento del percorso non è una cartella (errore di sistema %1).")
             .arg(ENOTDIR)},
        {"nome troppo lungo", salva(QString(300, 'x')),
         QStringLiteral(": nome del file troppo lungo (errore di sistema %1).").arg(ENAMETOOLONG)},
    };
    for (const auto& [nome, messaggio, causa] : casi) {
        SCOPED_TRACE(nome);
        // Only the beginning and the end are compared: the verb that follows and the path in
        // between vary with the operation, while the cause must close the sentence.
        EXPECT_TRUE(messaggio.startsWith("Impossibile ")) << messaggio.toStdString();
        EXPECT_TRUE(messaggio.endsWith(causa)) << messaggio.toStdString();
    }
}

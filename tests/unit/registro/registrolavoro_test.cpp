// The register of the work done: events and notes read back, an older schema migrated, states,
// private file, a damaged database moved aside with its journal, processes writing at once and
// making a new register at once.

#include "registro/registrolavoro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

// The month worked on, given as its first day. The events built below happen on 2 April, so the
// month an event belongs to and the moment it was recorded cannot be confused without a test
// failing.
const QDate kMarzo(2024, 3, 1);

// Events sharing group, host, company, unit and month fall into one summary row; changing one of
// these arguments starts another row or leaves the queried set.
TMeseRegistro mese(int azienda, int unita = 0, const QDate& m = kMarzo,
                   const QString& host = QStringLiteral("https://studio.example")) {
    return {QStringLiteral("studio"), host, azienda, unita, m};
}

// The counts dipendenti, modificati and anomalie are left as constructed, so a test that needs
// them sets them itself. The minute gives the order between events and must stay within 0 to 59,
// or QTime is invalid.
TEventoLavoro evento(const TMeseRegistro& m, TTipoEvento tipo, int minuto,
                     const QString& utente = QStringLiteral("demo")) {
    TEventoLavoro e;
    e.mese = m;
    e.tipo = tipo;
    // UTC keeps the comparisons after reading back independent of the time zone of the machine.
    e.quando = QDateTime(QDate(2024, 4, 2), QTime(9, minuto), Qt::UTC);
    e.utente = utente;
    return e;
}

TEST(RegistroLavoro, EventsAndNotesAreReadBackByMonthAndServer) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString percorso = dir.filePath("registro.sqlite");
    {
        // The inner scope closes this register before the file is opened again, so the checks
        // further down rest on what reached the disk and not on state held by this object.
        TRegistroLavoro r(percorso);
        ASSERT_TRUE(r.isAperto()) << r.avviso().toStdString();
        EXPECT_TRUE(r.avviso().isEmpty());
        EXPECT_TRUE(r.registra(evento(mese(12), TTipoEvento::Caricato, 1)));
        // The quote and the SQL words in the user name would break a statement built by pasting
        // text together; the name has to come back unchanged.
        TEventoLavoro salvato = evento(mese(12), TTipoEvento::Salvato, 2, "o'Brien; DROP TABLE");
        salvato.dipendenti = 40;
        salvato.modificati = 3;
        salvato.anomalie = 1;
        EXPECT_TRUE(r.registra(salvato));
        // A load at minute 3 follows the save at minute 2. The last event of the row must then be
        // the load, while the last save still points to minute 2 with its own counts.
        EXPECT_TRUE(r.registra(evento(mese(12), TTipoEvento::Caricato, 3)));
        EXPECT_TRUE(r.registra(evento(mese(12, 3), TTipoEvento::Scartato, 4)));
        EXPECT_TRUE(r.registra(evento(mese(20), TTipoEvento::ChiusuraLavori, 5)));
        // Other months and servers stay apart.
        EXPECT_TRUE(r.registra(evento(mese(12, 0, QDate(2024, 4, 1)), TTipoEvento::Salvato, 6)));
        EXPECT_TRUE(
            r.registra(evento(mese(12, 0, kMarzo, "http://altro"), TTipoEvento::Salvato, 7)));
        EXPECT_TRUE(r.impostaNota(mese(20), QStringLiteral("in attesa del cliente")));
        EXPECT_TRUE(r.impostaNota(mese(30), QStringLiteral("x")));
        // Setting a null note over "x" must leave company 30 with nothing to show: it has no
        // events either, and the summary is expected to have no row for it.
        EXPECT_TRUE(r.impostaNota(mese(30), QString()));
    }
    // Read again by another opening, as another program instance would.
    TRegistroLavoro r(percorso);
    ASSERT_TRUE(r.isAperto());
    const std::vector<TRiepilogoMese> righe =
        r.riepilogo(QStringLiteral("studio"), QStringLiteral("https://studio.example"), kMarzo);
    // The rows are company 12 unit 0, company 12 unit 3 and company 20, in that order. The April
    // event, the one of the other host and the emptied note of company 30 add none. The size is
    // asserted because the indexes below would otherwise run past the end.
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_EQ(righe[0].azienda, 12);
    EXPECT_EQ(righe[0].unita, 0);
    // Asserted, not just expected, since the lines after it dereference the value.
    ASSERT_TRUE(righe[0].ultimoSalvataggio);
    EXPECT_EQ(righe[0].ultimoSalvataggio->utente, "o'Brien; DROP TABLE");
    EXPECT_EQ(righe[0].ultimoSalvataggio->dipendenti, 40);
    EXPECT_EQ(righe[0].ultimoSalvataggio->modificati, 3);
    EXPECT_EQ(righe[0].ultimoSalvataggio->anomalie, 1);
    EXPECT_EQ(righe[0].ultimoSalvataggio->quando,
              QDateTime(QDate(2024, 4, 2), QTime(9, 2), Qt::UTC));
    ASSERT_TRUE(righe[0].ultimoCaricamento);
    EXPECT_EQ(righe[0].ultimoCaricamento->quando.time(), QTime(9, 3));
    // The load was recorded without counts and must not pick up the 3 of the save before it.
    EXPECT_FALSE(righe[0].ultimoCaricamento->modificati);
    ASSERT_TRUE(righe[0].ultimoEvento);
    EXPECT_EQ(righe[0].ultimoEvento->tipo, TTipoEvento::Caricato);
    EXPECT_EQ(righe[0].ultimoEvento->quando.time(), QTime(9, 3));
    EXPECT_EQ(righe[1].azienda, 12);
    EXPECT_EQ(righe[1].unita, 3);
    EXPECT_TRUE(righe[1].ultimoScarto);
    EXPECT_FALSE(righe[1].ultimoSalvataggio);
    EXPECT_EQ(righe[2].azienda, 20);
    EXPECT_TRUE(righe[2].chiusuraLavori);
    EXPECT_EQ(righe[2].nota, "in attesa del cliente");
    // The month of the latest event of the server.
    EXPECT_EQ(r.ultimoMese("studio", "https://studio.example"), QDate(2024, 4, 1));
    // A host without events gives no month at all, so a caller can tell it from a real date. In
    // the check above, the April event at minute 6 wins over minute 5 of March, and minute 7 does
    // not count because it belongs to another host.
    EXPECT_EQ(r.ultimoMese("studio", "http://nessuno"), std::nullopt);
}

// A database of the first version (no employees at a save) is brought up to date keeping what
// it holds.
TEST(RegistroLavoro, AnEarlierSchemaIsMigratedKeepingItsEvents) {
    QTemporaryDir dir;
    const QString percorso = dir.filePath("registro.sqlite");
    {
        // The old file is written through a plain SQLite connection, because the class under test
        // would create the current schema.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "v1");
        db.setDatabaseName(percorso);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The inserted event has tipo 2 and is expected back as a save, which ties the stored
        // number to TTipoEvento::Salvato: renumbering the enum would change the meaning of
        // existing rows. The month is stored as "2024-03" and the time as ISO text in UTC. Setting
        // user_version to 1 marks the file as the first version.
        for (const char* sql :
             {"CREATE TABLE eventi (id INTEGER PRIMARY KEY, gruppo TEXT NOT NULL, "
              "host TEXT NOT NULL, azienda INTEGER NOT NULL, unita INTEGER NOT NULL, "
              "mese TEXT NOT NULL, tipo INTEGER NOT NULL, quando TEXT NOT NULL, "
              "utente TEXT NOT NULL, modificati INTEGER, anomalie INTEGER)",
              "CREATE TABLE note (gruppo TEXT NOT NULL, host TEXT NOT NULL, "
              "azienda INTEGER NOT NULL, unita INTEGER NOT NULL, mese TEXT NOT NULL, "
              "testo TEXT NOT NULL, PRIMARY KEY (gruppo, host, azienda, unita, mese))",
              "INSERT INTO eventi (gruppo, host, azienda, unita, mese, tipo, quando, utente, "
              "modificati, anomalie) VALUES ('studio', 'https://studio.example', 12, 0, "
              "'2024-03', 2, '2024-04-02T09:01:00.000Z', 'demo', 2, 0)",
              "INSERT INTO note VALUES ('studio', 'https://studio.example', 12, 0, "
              "'2024-03', 'in attesa del cliente')",
              "PRAGMA user_version = 1"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery of a connection alive when it is removed; the scope
    // just closed has destroyed both.
    QSqlDatabase::removeDatabase("v1");
    {
        // Opening is all it takes to migrate, and the empty notice checked below means that the
        // user is not told about it.
        TRegistroLavoro r(percorso);
        ASSERT_TRUE(r.isAperto()) << r.avviso().toStdString();
        EXPECT_TRUE(r.avviso().isEmpty());
        std::vector<TRiepilogoMese> righe = r.riepilogo("studio", "https://studio.example", kMarzo);
        ASSERT_EQ(righe.size(), 1u);
        ASSERT_TRUE(righe[0].ultimoSalvataggio);
        EXPECT_EQ(righe[0].ultimoSalvataggio->modificati, 2);
        // The old row had no column for employees, so its save must show none, while its 2
        // modified are kept.
        EXPECT_FALSE(righe[0].ultimoSalvataggio->dipendenti);
        EXPECT_EQ(righe[0].nota, "in attesa del cliente");
        // Writing a save with employees shows that the migrated table takes the new value. Minute
        // 5 is later than the 09:01 of the old save, so this one becomes the last save and its 7
        // is read back.
        TEventoLavoro e = evento(mese(12), TTipoEvento::Salvato, 5);
        e.dipendenti = 7;
        ASSERT_TRUE(r.registra(e));
        righe = r.riepilogo("studio", "https://studio.example", kMarzo);
        EXPECT_EQ(righe[0].ultimoSalvataggio->dipendenti, 7);
    }
    // The version is read with a plain connection once the register is closed, to see what the
    // migration left in the file.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "versione");
    db.setDatabaseName(percorso);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("PRAGMA user_version") && q.next());
    EXPECT_EQ(q.value(0).toInt(), TRegistroLavoro::kVersione);
    // Query and connection live to the end of the test here, so they are replaced by empty ones
    // before the connection name is removed.
    q = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("versione");
}

TEST(RegistroLavoro, TheStateFollowsSavesClosesAndRestorePoints) {
    // Same day and hour as the events made by evento, so that a restore point and an event compare
    // by their minutes alone.
    const auto alle = [](int minuto) {
        return QDateTime(QDate(2024, 4, 2), QTime(9, minuto), Qt::UTC);
    };
    // Feeds the events to aggiungi in the order listed and so builds a summary in memory, without
    // a database.
    const auto con = [&](std::initializer_list<std::pair<TTipoEvento, int>> eventi) {
        TRiepilogoMese r;
        for (const auto& [tipo, minuto] : eventi)
            r.aggiungi(evento(mese(12), tipo, minuto));
        return r;
    };
    using T = TTipoEvento;
    // A missing riepilogo stands for a month with nothing recorded, a missing punto for one
    // without a restore point; stato is the text expected on screen.
    struct Caso {
        const char* nome;
        std::optional<TRiepilogoMese> riepilogo;
        std::optional<QDateTime> punto;
        const char* stato;
    };
    // A restore point newer than the last save or close means unsaved work and wins: closed at 5
    // with a point at 8 is "In corso". A point older than the save is ignored, as with a save at 4
    // and a point at 3. Failing that, a close outranks a save, even a later one: closed at 5 and
    // saved at 9 stays "Lavori chiusi". Loads, prints and discards alone leave "Da fare", and a
    // discard at 3 does not cancel a point at 2.
    const Caso casi[] = {
        {"nothing recorded", std::nullopt, std::nullopt, "Da fare"},
        {"loaded only", con({{T::Caricato, 1}}), std::nullopt, "Da fare"},
        {"discarded", con({{T::Caricato, 1}, {T::Scartato, 3}}), std::nullopt, "Da fare"},
        {"printed only", con({{T::Stampato, 1}}), std::nullopt, "Da fare"},
        {"restore point, nothing recorded", std::nullopt, alle(2), "In corso"},
        {"discarded with a restore point", con({{T::Caricato, 1}, {T::Scartato, 3}}), alle(2),
         "In corso"},
        {"saved", con({{T::Caricato, 1}, {T::Salvato, 4}}), std::nullopt, "Salvato"},
        {"saved after the restore point", con({{T::Caricato, 1}, {T::Salvato, 4}}), alle(3),
         "Salvato"},
        {"restore point after the save", con({{T::Salvato, 4}}), alle(6), "In corso"},
        {"closed", con({{T::Salvato, 4}, {T::ChiusuraLavori, 5}}), std::nullopt, "Lavori chiusi"},
        {"closed without a save here", con({{T::ChiusuraLavori, 5}}), std::nullopt,
         "Lavori chiusi"},
        {"closed, then unsaved work", con({{T::Salvato, 4}, {T::ChiusuraLavori, 5}}), alle(8),
         "In corso"},
        {"closed, then saved again", con({{T::ChiusuraLavori, 5}, {T::Salvato, 9}}), alle(8),
         "Lavori chiusi"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // statoLavoro takes a pointer, null when nothing was recorded, so the optional is
        // unwrapped to the address of its content.
        EXPECT_EQ(testoStato(statoLavoro(c.riepilogo ? &*c.riepilogo : nullptr, c.punto)),
                  QString::fromLatin1(c.stato));
    }
}

TEST(RegistroLavoro, TheFileIsTheUsersOnly) {
    QTemporaryDir dir;
    const QString percorso = dir.filePath("registro.sqlite");
    // The register stays open during the checks: SQLite normally deletes the "-wal" file when the
    // last connection closes, and there would be nothing to look at.
    TRegistroLavoro r(percorso);
    ASSERT_TRUE(r.registra(evento(mese(12), TTipoEvento::Caricato, 1)));
    // The journal holds the same recorded data as the database until it is merged, so it needs the
    // same permissions.
    for (const QString& f : QStringList{percorso, percorso + "-wal"}) {
        ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0);
        // Read and write for the owner, nothing for group and others. With the common umask of 022
        // a plainly created file would come out as 0644 and fail here.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.toStdString();
    }
}

// The damaged file goes aside with its journal and the journal's index, under the names SQLite
// looks for beside it; neither is left to be read into the new database.
TEST(RegistroLavoro, ADamagedDatabaseIsMovedAsideOnceWithItsJournalAndANewOneWorks) {
    QTemporaryDir dir;
    const QString percorso = dir.filePath("registro.sqlite");
    // Recognisable text, so that the journal found aside can be compared byte for byte with the
    // one put there.
    const QByteArray wal = QByteArray("ultimi eventi del giornale\n").repeated(100);
    const QByteArray shm(32768, '\0');
    // A failed ASSERT inside this lambda leaves the lambda alone, not the test; the failure is
    // still reported.
    const auto scrivi = [](const QString& nome, const QByteArray& dati) {
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(dati), dati.size());
    };
    // The marker for a file that cannot be opened keeps it apart from one that exists but is
    // empty.
    const auto leggi = [](const QString& nome) {
        QFile f(nome);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    struct Caso {
        const char* nome;
        QByteArray rotto;
        bool conGiornale;
    };
    // Two kinds of damage: plain text, which SQLite does not recognise at all, and a file with the
    // right 16 byte signature followed by nonsense, 16 + 4080 = 4096 bytes. The explicit length 16
    // keeps the closing zero byte of the signature, which a plain C string would lose.
    const Caso casi[] = {
        {"text",
         QByteArray("questo non è un database SQLite, ma un testo qualunque\n").repeated(200),
         false},
        {"bad header", QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\xFF'), false},
        {"text with journal", QByteArray("non è un database\n").repeated(300), true},
        {"bad header with journal", QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x01'),
         true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        scrivi(percorso, c.rotto);
        if (c.conGiornale) {
            scrivi(percorso + "-wal", wal);
            scrivi(percorso + "-shm", shm);
        }
        {
            // One opening has to find the damage, move the files away, start a new database and
            // say so in the notice, leaving a register that records at once.
            TRegistroLavoro r(percorso);
            ASSERT_TRUE(r.isAperto()) << r.avviso().toStdString();
            EXPECT_TRUE(r.avviso().startsWith("Il registro del lavoro era danneggiato"))
                << r.avviso().toStdString();
            EXPECT_TRUE(r.registra(evento(mese(12), TTipoEvento::Salvato, 1)));
        }
        // The damaged file is kept aside, untouched, with what lay beside it.
        const QStringList aParte =
            QDir(dir.path()).entryList({"registro.sqlite.danneggiato-*"}, QDir::Files, QDir::Name);
        ASSERT_FALSE(aParte.isEmpty());
        // The list is sorted by name, and the bare name is a prefix of the ones ending in "-shm"
        // and "-wal", so the first entry is the database itself.
        const QString vecchio = dir.filePath(aParte.first());
        EXPECT_EQ(leggi(vecchio), c.rotto);
        if (c.conGiornale) {
            EXPECT_EQ(aParte, QStringList({aParte.first(), aParte.first() + "-shm",
                                           aParte.first() + "-wal"}));
            // The index is SQLite's to rebuild from the journal: only its place is checked.
            EXPECT_EQ(leggi(vecchio + "-wal"), wal);
            EXPECT_TRUE(QFileInfo(vecchio + "-shm").isFile());
        } else {
            EXPECT_EQ(aParte.size(), 1);
        }
        // The new one opens without a word and holds what was recorded.
        {
            // A second opening must find a healthy file: no notice, and one row for the save just
            // recorded.
            TRegistroLavoro r(percorso);
            EXPECT_TRUE(r.avviso().isEmpty()) << r.avviso().toStdString();
            EXPECT_EQ(r.riepilogo("studio", "https://studio.example", kMarzo).size(), 1u);
        }
        // Clears the database, its journals and the files put aside, so that the next case finds
        // only its own in the listing.
        for (const QString& f : QDir(dir.path()).entryList({"registro.sqlite*"}))
            QFile::remove(dir.filePath(f));
    }
}

// Two other processes and this one record at once on the same file: nothing is lost.
TEST(RegistroLavoro, ProcessesRecordingAtOnceLoseNothing) {
    QTemporaryDir dir;
    // The register is created and closed before the writers start, so this test is about
    // simultaneous writing only; simultaneous creation has its own test below.
    const QString percorso = dir.filePath("registro.sqlite");
    { TRegistroLavoro crea(percorso); }
    constexpr int kPerProcesso = 200;
    std::vector<std::unique_ptr<QProcess>> scrittori;
    // Each writer gets its own company, 1 or 2, and this process uses 0, so a lost event can be
    // traced to who wrote it.
    for (int azienda = 1; azienda <= 2; ++azienda) {
        auto proc = std::make_unique<QProcess>();
        // Error output is merged in, so the readAll of a failed writer shows its message.
        proc->setProcessChannelMode(QProcess::MergedChannels);
        proc->start(QStringLiteral(PRESENZE_SCRITTORE_REGISTRO),
                    {percorso, QString::number(azienda), QString::number(kPerProcesso)});
        ASSERT_TRUE(proc->waitForStarted());
        scrittori.push_back(std::move(proc));
    }
    {
        TRegistroLavoro r(percorso);
        // The remainder keeps the minute valid, and makes some events identical: i = 0, 60, 120
        // and 180 all give minute 0. Equal events must still be stored as separate rows for the
        // count to reach 200.
        for (int i = 0; i < kPerProcesso; ++i)
            ASSERT_TRUE(r.registra(evento(mese(0), TTipoEvento::Caricato, i % 60))) << i;
    }
    for (auto& proc : scrittori) {
        ASSERT_TRUE(proc->waitForFinished(60000));
        // The writer ends with 0 only if every event was recorded, so a refused write shows up
        // here before the rows are counted.
        EXPECT_EQ(proc->exitCode(), 0) << proc->readAll().toStdString();
    }
    // Counted in the file as any SQLite reader sees it.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "conta");
        db.setDatabaseName(percorso);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT azienda, COUNT(*) FROM eventi GROUP BY azienda"));
        std::map<int, int> perAzienda;
        while (q.next())
            perAzienda[q.value(0).toInt()] = q.value(1).toInt();
        // Comparing whole maps also catches rows under a company nobody wrote.
        EXPECT_EQ(perAzienda,
                  (std::map<int, int>{{0, kPerProcesso}, {1, kPerProcesso}, {2, kPerProcesso}}));
    }
    QSqlDatabase::removeDatabase("conta");
}

// Several programs start at once on a per-user folder without a register: each makes or finds
// the new database and records all its events; none is turned away. Repeated, as the moment at
// which they meet differs from round to round.
TEST(RegistroLavoro, ProcessesOpeningANewRegisterAtOnceLoseNoEvent) {
    constexpr int kGiri = 6;
    constexpr int kProcessi = 4;
    constexpr int kPerProcesso = 25;
    for (int giro = 0; giro < kGiri; ++giro) {
        SCOPED_TRACE(giro);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        // The writers inherit the whole environment with just LOCALAPPDATA replaced, which sends
        // their per-user folder to the temporary one: a new, empty one for each round.
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("LOCALAPPDATA", home.path());
        std::vector<std::unique_ptr<QProcess>> scrittori;
        for (int azienda = 1; azienda <= kProcessi; ++azienda) {
            auto proc = std::make_unique<QProcess>();
            proc->setProcessEnvironment(ambiente);
            proc->setProcessChannelMode(QProcess::MergedChannels);
            // With "--attendi" the writer blocks reading its input before it touches the register,
            // so the slow part, starting the process, is over when the race begins.
            proc->start(QStringLiteral(PRESENZE_SCRITTORE_REGISTRO),
                        {"--cartella-utente", QString::number(azienda),
                         QString::number(kPerProcesso), "--attendi"});
            ASSERT_TRUE(proc->waitForStarted());
            scrittori.push_back(std::move(proc));
        }
        // All of them started and waiting: let them go together.
        for (auto& proc : scrittori)
            proc->write("via\n");
        // No event loop runs here, so the written line has to be pushed out explicitly.
        for (auto& proc : scrittori)
            proc->waitForBytesWritten();
        for (auto& proc : scrittori) {
            ASSERT_TRUE(proc->waitForFinished(120000));
            EXPECT_EQ(proc->exitStatus(), QProcess::NormalExit);
            // The writer also fails when the register opens with a notice, so a process that took
            // a half-made database for a damaged one is caught here.
            EXPECT_EQ(proc->exitCode(), 0) << proc->readAll().toStdString();
        }
        const QString percorso = QDir(home.path()).filePath("Quorvenda/registro-lavoro.sqlite");
        ASSERT_TRUE(QFileInfo::exists(percorso));
        // Nothing was found damaged and put aside.
        EXPECT_EQ(QDir(QFileInfo(percorso).path()).entryList({"*.danneggiato-*"}), QStringList());
        std::map<int, int> perAzienda;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "conta-nuovo");
            db.setDatabaseName(percorso);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("SELECT azienda, COUNT(*) FROM eventi GROUP BY azienda"));
            while (q.next())
                perAzienda[q.value(0).toInt()] = q.value(1).toInt();
            // The version must be the current one whichever process won the creation.
            ASSERT_TRUE(q.exec("PRAGMA user_version") && q.next());
            EXPECT_EQ(q.value(0).toInt(), TRegistroLavoro::kVersione);
        }
        QSqlDatabase::removeDatabase("conta-nuovo");
        // Companies 1 to 4 with 25 events each, and no others.
        std::map<int, int> atteso;
        for (int azienda = 1; azienda <= kProcessi; ++azienda)
            atteso[azienda] = kPerProcesso;
        EXPECT_EQ(perAzienda, atteso);
    }
}

} // namespace

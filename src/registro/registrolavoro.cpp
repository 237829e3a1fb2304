// The register's SQLite database opened, migrated or moved aside when damaged, events and notes
// written in transactions, a month's summary read, and the states' and events' texts.

#include "registro/registrolavoro.h"

#include "JSON/localpaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <map>
#include <utility>

namespace {

QString testoMese(const QDate& mese) {
    return mese.toString(QStringLiteral("yyyy-MM"));
}

QString testoQuando(const QDateTime& quando) {
    return quando.toUTC().toString(Qt::ISODateWithMs);
}

QVariant facoltativo(const std::optional<int>& n) {
    return n ? QVariant(*n) : QVariant();
}

// Runs `sql` with `valori` bound in order; false when it fails.
bool esegui(QSqlQuery& q, const QString& sql, const QVariantList& valori = {}) {
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : valori)
        q.addBindValue(v);
    return q.exec();
}

// How long the database may stay locked by another program before the register gives up:
// each statement waits this long, and opening retries within it.
constexpr int kAttesaMs = 5000;

// SQLite's result code, without the extended part.
int codiceSqlite(const QSqlError& e) {
    return e.nativeErrorCode().toInt() & 0xff;
}

// SQLITE_BUSY, SQLITE_LOCKED: another connection holds the database; trying again may work.
bool isOccupato(const QSqlError& e) {
    const int codice = codiceSqlite(e);
    return codice == 5 || codice == 6;
}

// Runs `scrivi(query)` in one immediate transaction (the write lock taken at its start, so that
// two writers never meet halfway): committed when it returns true, rolled back otherwise;
// false when nothing was written.
template <class F> bool inTransazione(QSqlDatabase db, F&& scrivi) {
    QSqlQuery q(db);
    if (!esegui(q, QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    if (!scrivi(q)) {
        q.finish();
        esegui(q, QStringLiteral("ROLLBACK"));
        return false;
    }
    q.finish();
    if (!esegui(q, QStringLiteral("COMMIT"))) {
        esegui(q, QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

const char* const kSchema[] = {
    "CREATE TABLE eventi (id INTEGER PRIMARY KEY, gruppo TEXT NOT NULL, host TEXT NOT NULL, "
    "azienda INTEGER NOT NULL, unita INTEGER NOT NULL, mese TEXT NOT NULL, "
    "tipo INTEGER NOT NULL, quando TEXT NOT NULL, utente TEXT NOT NULL, "
    "modificati INTEGER, anomalie INTEGER)",
    "CREATE INDEX eventi_del_mese ON eventi (gruppo, host, mese, azienda, unita)",
    "CREATE TABLE note (gruppo TEXT NOT NULL, host TEXT NOT NULL, azienda INTEGER NOT NULL, "
    "unita INTEGER NOT NULL, mese TEXT NOT NULL, testo TEXT NOT NULL, "
    "PRIMARY KEY (gruppo, host, azienda, unita, mese))",
};

// Version 2: the month's employees at a save.
const char* const kVersione2[] = {
    "ALTER TABLE eventi ADD COLUMN dipendenti INTEGER",
};

} // namespace

TRegistroLavoro::TRegistroLavoro(const QString& percorso)
    : FPercorso(percorso), FConnessione(QStringLiteral("registro-%1").arg(quintptr(this), 0, 16)) {
    if (apri())
        return;
    // Damaged or not a database: put aside, once, and start a new one. Any other failure (a
    // folder that cannot be written, a database another program holds locked) leaves the
    // file alone.
    if (FDanneggiato && spostaDanneggiato(FAvviso)) {
        const QString avviso = FAvviso;
        if (apri()) {
            FAvviso = avviso;
            return;
        }
    }
    chiudi();
    FAvviso = QStringLiteral("Registro del lavoro non disponibile: %1").arg(FAvviso);
}

QString TRegistroLavoro::percorsoUtente() {
    return localpaths::perUserFolder() + QStringLiteral("registro-lavoro.sqlite");
}

TRegistroLavoro::~TRegistroLavoro() {
    chiudi();
    QSqlDatabase::removeDatabase(FConnessione);
}

void TRegistroLavoro::chiudi() {
    QSqlDatabase db = QSqlDatabase::database(FConnessione, false);
    if (db.isValid())
        db.close();
}

bool TRegistroLavoro::apri() {
    FAperto = false;
    FDanneggiato = false;
    // Created empty with the user's permissions (SQLite gives its journal the same), never
    // over a file another program has just made.
    QFile nuovo(FPercorso);
    if (nuovo.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (!localpaths::setPrivate(nuovo)) {
            FAvviso = nuovo.errorString();
            return false;
        }
    } else if (!QFileInfo::exists(FPercorso)) {
        FAvviso = nuovo.errorString();
        return false;
    }
    nuovo.close();
    {
        QSqlDatabase db = QSqlDatabase::contains(FConnessione)
                              ? QSqlDatabase::database(FConnessione, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnessione);
        db.setDatabaseName(FPercorso);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kAttesaMs));
        if (!db.open()) {
            FAvviso = db.lastError().text();
            return false;
        }
    }
    // Another program opening the same database may hold it for a moment (making it, moving
    // it to WAL): tried again until the wait is over.
    const QDeadlineTimer scadenza(kAttesaMs);
    for (;;) {
        bool riprova = false;
        FAperto = prepara(riprova);
        if (FAperto || !riprova || scadenza.hasExpired())
            break;
        QThread::msleep(20);
    }
    if (FAperto)
        FAvviso.clear();
    // A damaged database stays open for spostaDanneggiato: closing it may let SQLite fold
    // its journal into it and delete the journal.
    else if (!FDanneggiato)
        chiudi();
    return FAperto;
}

bool TRegistroLavoro::prepara(bool& riprova) {
    QSqlDatabase db = QSqlDatabase::database(FConnessione, false);
    QSqlQuery q(db);
    bool inCorso = false;
    const auto errore = [&] {
        const QSqlError e = q.lastError();
        q.finish();
        if (inCorso)
            esegui(q, QStringLiteral("ROLLBACK"));
        FAvviso = e.text();
        // SQLITE_CORRUPT, SQLITE_NOTADB.
        const int codice = codiceSqlite(e);
        FDanneggiato = codice == 11 || codice == 26;
        riprova = isOccupato(e);
        return false;
    };
    if (!esegui(q, QStringLiteral("PRAGMA quick_check")) || !q.next())
        return errore();
    if (q.value(0).toString() != QLatin1String("ok")) {
        FAvviso = q.value(0).toString();
        FDanneggiato = true;
        return false;
    }
    // In WAL mode NORMAL never damages the file; a power cut may lose the last events.
    if (!esegui(q, QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !esegui(q, QStringLiteral("PRAGMA synchronous=NORMAL")))
        return errore();
    const auto leggiVersione = [&]() -> std::optional<int> {
        if (!esegui(q, QStringLiteral("PRAGMA user_version")) || !q.next())
            return std::nullopt;
        const int v = q.value(0).toInt();
        q.finish();
        return v;
    };
    std::optional<int> letta = leggiVersione();
    if (!letta)
        return errore();
    if (*letta >= kVersione)
        return true;
    // Read again under the write lock: of two programs making the same new database at once,
    // the second finds it made.
    if (!esegui(q, QStringLiteral("BEGIN IMMEDIATE")))
        return errore();
    inCorso = true;
    letta = leggiVersione();
    if (!letta)
        return errore();
    const int versione = *letta;
    // Versions in turn: 0 is a new file. A later program's schema keeps these tables.
    const auto passo = [&](int a, const auto& istruzioni) {
        if (versione >= a)
            return true;
        for (const char* sql : istruzioni) {
            if (!esegui(q, QString::fromLatin1(sql)))
                return false;
        }
        return true;
    };
    if (!passo(1, kSchema) || !passo(2, kVersione2))
        return errore();
    if (versione < kVersione &&
        !esegui(q, QStringLiteral("PRAGMA user_version = %1").arg(kVersione)))
        return errore();
    if (!esegui(q, QStringLiteral("COMMIT")))
        return errore();
    return true;
}

bool TRegistroLavoro::spostaDanneggiato(const QString& motivo) {
    const QString daParte =
        FPercorso + QStringLiteral(".danneggiato-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // The journal (the last events committed) and its index are copied while the database is
    // still open, under the names SQLite looks for beside the file put aside: closing the
    // database may fold the journal into the damaged file and delete it.
    const QString suffissi[] = {QStringLiteral("-wal"), QStringLiteral("-shm")};
    for (const QString& suffisso : suffissi) {
        const QString file = FPercorso + suffisso;
        if (QFileInfo::exists(file) && !QFile::copy(file, daParte + suffisso)) {
            chiudi();
            FAvviso = QStringLiteral("il registro del lavoro è danneggiato (%1) e il suo file %2 "
                                     "non può essere messo da parte")
                          .arg(motivo, QFileInfo(file).fileName());
            return false;
        }
    }
    chiudi();
    if (!QFile::rename(FPercorso, daParte)) {
        FAvviso = QStringLiteral("il registro del lavoro è danneggiato (%1) e non può essere "
                                 "messo da parte")
                      .arg(motivo);
        return false;
    }
    // What is left of the journal would be read into the new database.
    for (const QString& suffisso : suffissi) {
        const QString file = FPercorso + suffisso;
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            QFile::rename(daParte, FPercorso);
            FAvviso = QStringLiteral("il registro del lavoro è danneggiato (%1) e il suo file %2 "
                                     "non può essere tolto")
                          .arg(motivo, QFileInfo(file).fileName());
            return false;
        }
    }
    FAvviso = QStringLiteral("Il registro del lavoro era danneggiato (%1) ed è stato messo da "
                             "parte come %2: ne è stato avviato uno nuovo.")
                  .arg(motivo, QFileInfo(daParte).fileName());
    return true;
}

bool TRegistroLavoro::registra(const TEventoLavoro& e) {
    if (!FAperto)
        return false;
    return inTransazione(QSqlDatabase::database(FConnessione, false), [&](QSqlQuery& q) {
        return esegui(
            q,
            QStringLiteral("INSERT INTO eventi (gruppo, host, azienda, unita, mese, tipo, "
                           "quando, utente, dipendenti, modificati, anomalie) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {e.mese.gruppo, e.mese.host, e.mese.azienda, std::max(e.mese.unita, 0),
             testoMese(e.mese.mese), int(e.tipo), testoQuando(e.quando), e.utente,
             facoltativo(e.dipendenti), facoltativo(e.modificati), facoltativo(e.anomalie)});
    });
}

bool TRegistroLavoro::impostaNota(const TMeseRegistro& m, const QString& testo) {
    if (!FAperto)
        return false;
    const QVariantList chiave{m.gruppo, m.host, m.azienda, std::max(m.unita, 0), testoMese(m.mese)};
    return inTransazione(QSqlDatabase::database(FConnessione, false), [&](QSqlQuery& q) {
        if (!esegui(q,
                    QStringLiteral("DELETE FROM note WHERE gruppo = ? AND host = ? AND "
                                   "azienda = ? AND unita = ? AND mese = ?"),
                    chiave))
            return false;
        return testo.isEmpty() ||
               esegui(q,
                      QStringLiteral("INSERT INTO note (gruppo, host, azienda, unita, mese, "
                                     "testo) VALUES (?, ?, ?, ?, ?, ?)"),
                      chiave + QVariantList{testo});
    });
}

std::optional<QDate> TRegistroLavoro::ultimoMese(const QString& gruppo, const QString& host) const {
    if (!FAperto)
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(FConnessione, false));
    if (!esegui(q,
                QStringLiteral("SELECT mese FROM eventi WHERE gruppo = ? AND host = ? "
                               "ORDER BY quando DESC, id DESC LIMIT 1"),
                {gruppo, host}) ||
        !q.next())
        return std::nullopt;
    const QDate mese = QDate::fromString(q.value(0).toString() + QStringLiteral("-01"),
                                         QStringLiteral("yyyy-MM-dd"));
    return mese.isValid() ? std::optional(mese) : std::nullopt;
}

std::vector<TRiepilogoMese> TRegistroLavoro::riepilogo(const QString& gruppo, const QString& host,
                                                       const QDate& mese) const {
    std::vector<TRiepilogoMese> out;
    if (!FAperto)
        return out;
    QSqlDatabase db = QSqlDatabase::database(FConnessione, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    std::map<std::pair<int, int>, TRiepilogoMese> righe;
    const auto riga = [&](int azienda, int unita) -> TRiepilogoMese& {
        TRiepilogoMese& r = righe[{azienda, unita}];
        r.azienda = azienda;
        r.unita = unita;
        return r;
    };
    const QVariantList chiave{gruppo, host, testoMese(mese)};
    if (esegui(q,
               QStringLiteral(
                   "SELECT azienda, unita, tipo, quando, utente, dipendenti, "
                   "modificati, anomalie FROM eventi WHERE gruppo = ? AND host = ? AND mese = ? "
                   "ORDER BY quando, id"),
               chiave)) {
        while (q.next()) {
            TEventoLavoro e;
            e.mese = {gruppo, host, q.value(0).toInt(), q.value(1).toInt(), mese};
            e.tipo = TTipoEvento(q.value(2).toInt());
            e.quando = QDateTime::fromString(q.value(3).toString(), Qt::ISODateWithMs);
            e.utente = q.value(4).toString();
            const auto numero = [&q](int i) {
                return q.value(i).isNull() ? std::nullopt : std::optional<int>(q.value(i).toInt());
            };
            e.dipendenti = numero(5);
            e.modificati = numero(6);
            e.anomalie = numero(7);
            riga(e.mese.azienda, e.mese.unita).aggiungi(e);
        }
    }
    if (esegui(q,
               QStringLiteral("SELECT azienda, unita, testo FROM note "
                              "WHERE gruppo = ? AND host = ? AND mese = ?"),
               chiave)) {
        while (q.next())
            riga(q.value(0).toInt(), q.value(1).toInt()).nota = q.value(2).toString();
    }
    out.reserve(righe.size());
    for (auto& [k, r] : righe)
        out.push_back(std::move(r));
    return out;
}

void TRiepilogoMese::aggiungi(const TEventoLavoro& e) {
    ultimoEvento = e;
    switch (e.tipo) {
    case TTipoEvento::Caricato:
        ultimoCaricamento = e;
        break;
    case TTipoEvento::Salvato:
        ultimoSalvataggio = e;
        break;
    case TTipoEvento::Scartato:
        ultimoScarto = e;
        break;
    case TTipoEvento::ChiusuraLavori:
        chiusuraLavori = e;
        break;
    case TTipoEvento::Verificato:
        ultimaVerifica = e;
        break;
    case TTipoEvento::Stampato:
        break;
    }
}

TStatoLavoro statoLavoro(const TRiepilogoMese* r, const std::optional<QDateTime>& ultimoPunto) {
    const bool salvato = r && r->ultimoSalvataggio;
    if (ultimoPunto && (!salvato || *ultimoPunto > r->ultimoSalvataggio->quando))
        return TStatoLavoro::InCorso;
    if (r && r->chiusuraLavori)
        return TStatoLavoro::LavoriChiusi;
    return salvato ? TStatoLavoro::Salvato : TStatoLavoro::DaFare;
}

QString testoStato(TStatoLavoro stato) {
    switch (stato) {
    case TStatoLavoro::InCorso:
        return QStringLiteral("In corso");
    case TStatoLavoro::Salvato:
        return QStringLiteral("Salvato");
    case TStatoLavoro::LavoriChiusi:
        return QStringLiteral("Lavori chiusi");
    case TStatoLavoro::DaFare:
        break;
    }
    return QStringLiteral("Da fare");
}

QString testoEvento(TTipoEvento tipo) {
    switch (tipo) {
    case TTipoEvento::Caricato:
        return QStringLiteral("Caricato");
    case TTipoEvento::Salvato:
        return QStringLiteral("Salvato");
    case TTipoEvento::Scartato:
        return QStringLiteral("Modifiche scartate");
    case TTipoEvento::ChiusuraLavori:
        return QStringLiteral("Chiusura lavori");
    case TTipoEvento::Stampato:
        return QStringLiteral("Stampato");
    case TTipoEvento::Verificato:
        return QStringLiteral("Verificato");
    }
    return {};
}

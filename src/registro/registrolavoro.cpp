// The register's SQLite database opened, migrated or moved aside when damaged, events and notes
// written in transactions, a month's summary read, and the states' and events' texts.

#include "registro/registrolavoro.h"

#include "JSON/localpaths.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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

// Runs `scrivi(query)` in one transaction: committed when it returns true, rolled back
// otherwise; false when nothing was written.
template <class F> bool inTransazione(QSqlDatabase db, F&& scrivi) {
    if (!db.transaction())
        return false;
    QSqlQuery q(db);
    if (!scrivi(q) || !db.commit()) {
        db.rollback();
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
    if (FDanneggiato) {
        spostaDanneggiato(FAvviso);
        const QString avviso = FAvviso;
        if (apri()) {
            FAvviso = avviso;
            return;
        }
    }
    FAvviso = QStringLiteral("Registro del lavoro non disponibile: %1").arg(FAvviso);
}

TRegistroLavoro::~TRegistroLavoro() {
    {
        QSqlDatabase db = QSqlDatabase::database(FConnessione, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(FConnessione);
}

bool TRegistroLavoro::apri() {
    FAperto = false;
    FDanneggiato = false;
    if (!QFileInfo::exists(FPercorso)) {
        // Created empty with the user's permissions: SQLite gives its journal the same.
        QFile nuovo(FPercorso);
        if (!nuovo.open(QIODevice::WriteOnly) || !localpaths::setPrivate(nuovo)) {
            FAvviso = nuovo.errorString();
            return false;
        }
    }
    {
        QSqlDatabase db = QSqlDatabase::contains(FConnessione)
                              ? QSqlDatabase::database(FConnessione, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnessione);
        db.setDatabaseName(FPercorso);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            FAvviso = db.lastError().text();
            return false;
        }
    }
    FAperto = prepara();
    if (!FAperto) {
        QSqlDatabase db = QSqlDatabase::database(FConnessione, false);
        db.close();
    }
    return FAperto;
}

bool TRegistroLavoro::prepara() {
    QSqlDatabase db = QSqlDatabase::database(FConnessione, false);
    QSqlQuery q(db);
    const auto errore = [&] {
        FAvviso = q.lastError().text();
        // SQLITE_CORRUPT, SQLITE_NOTADB.
        const QString codice = q.lastError().nativeErrorCode();
        FDanneggiato = codice == QLatin1String("11") || codice == QLatin1String("26");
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
        !esegui(q, QStringLiteral("PRAGMA synchronous=NORMAL")) ||
        !esegui(q, QStringLiteral("PRAGMA user_version")) || !q.next())
        return errore();
    const int versione = q.value(0).toInt();
    if (versione >= kVersione)
        return true; // a later program's schema keeps these tables
    if (!db.transaction())
        return errore();
    // Versions in turn: 0 is a new file.
    const auto passo = [&](int a, const auto& istruzioni) {
        if (versione >= a)
            return true;
        for (const char* sql : istruzioni) {
            if (!esegui(q, QString::fromLatin1(sql)))
                return false;
        }
        return true;
    };
    if (!passo(1, kSchema) || !passo(2, kVersione2)) {
        db.rollback();
        return errore();
    }
    if (!esegui(q, QStringLiteral("PRAGMA user_version = %1").arg(kVersione)) || !db.commit()) {
        db.rollback();
        return errore();
    }
    return true;
}

void TRegistroLavoro::spostaDanneggiato(const QString& motivo) {
    {
        QSqlDatabase db = QSqlDatabase::database(FConnessione, false);
        if (db.isValid())
            db.close();
    }
    const QString daParte =
        FPercorso + QStringLiteral(".danneggiato-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QFile::rename(FPercorso, daParte);
    for (const char* resto : {"-wal", "-shm"})
        QFile::remove(FPercorso + QLatin1String(resto));
    FAvviso = QStringLiteral("Il registro del lavoro era danneggiato (%1) ed è stato messo da "
                             "parte come %2: ne è stato avviato uno nuovo.")
                  .arg(motivo, QFileInfo(daParte).fileName());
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
    }
    return {};
}

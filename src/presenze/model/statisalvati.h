#pragma once

#include "presenze/model/statopresenze.h"
#include "JSON/jsonconst.h"

#include <QByteArray>
#include <QDateTime>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The files that keep a month's work on the user's disk, all in the per-user folder:
// - a window's state file, "K58Pres_<moment>.~json", written while the user edits;
// - restore points, "K58Pres_az<company>_up<unit>_dal<yyyymmdd>_al<yyyymmdd>_<yyyymmdd_hhmmss>
//   .~json", the state file renamed when the month's work is closed; "_2", "_3", ... before
//   the extension for further points of the same month made in the same second.
// Both hold, as JSON text, {"documento": <the month as edited>, "base": <the month it was
// edited against>}: the base is the month as loaded or last merged with the server, so that a
// restore can merge only the user's own changes. A file without a base holds the document
// alone, as the files of older versions do.
namespace statisalvati {

// "K58Pres_" + the moment as days since 30 December 1899 times 100000, rounded, plus
// `successivo` + ".~json".
QString nomeFileStato(const QDateTime& momento, int successivo = 0);
// True for a name that nomeFileStato can give.
bool isNomeFileStato(const QString& nome);
// The restore point of `doc` made at `momento`; empty when the document lacks its company,
// unit or period. Characters other than letters, digits and '-' in the codes become '_'.
QString nomePuntoRipristino(const TJson& doc, const QDateTime& momento);
// Renames the file `percorso` to the restore point `punto` of the same folder, never over
// another file: when `punto` is taken (two points of a month made in the same second), to
// `punto` with "_2", "_3", ... before the extension. Returns the name given; empty when the
// file could not be renamed, with `errore` (if given) set to an Italian message.
QString archivia(const QString& percorso, const QString& punto, QString* errore = nullptr);
// The restore points of `doc`'s company, unit and period in `cartella`: full paths, by name
// (a point with a suffix after the one of the same second without).
QStringList puntiDiRipristino(const QString& cartella, const TJson& doc);
// A restore point as the user is shown it, read from its file name (a path or a name):
// "Azienda 12, unità 3, 01/03/2024 – 31/03/2024, punto del 18/12/2026 03:43:19", without the
// unit for the whole company (unit 0), with "(2)", "(3)", ... after the time for the further
// points of the same second. A name that is not a restore point's is shown as it is.
QString descrizionePunto(const QString& percorso);
// A restore point of some company's month: its company, unit (0 for the whole company) and
// when its content was last written (the state file's last write: renaming keeps it).
struct TPuntoDelMese {
    int azienda = 0;
    int unita = 0;
    QDateTime scritto;
};
// The restore points in `cartella` whose period starts in the month of `mese`; points whose
// codes are not whole numbers are left out.
std::vector<TPuntoDelMese> puntiDelMese(const QString& cartella, const QDate& mese);
// A restore point or state file as read: its document, and the text of its base when it
// has a usable one.
struct TStatoLetto {
    TJson documento;
    std::optional<QByteArray> base;
};
// Reads a restore point or state file of at most `limite` bytes (see leggiFileLimitato), of
// either form. The document is parsed and checked (verificaDocumentoPresenze). The base is
// not parsed: it is the exact text of the "base" member, given only when that is an object
// with the company, unit and period members; otherwise the file reads as having no base.
// A root holding the document's own members is a document alone, whatever else it holds.
// When the file cannot be read or its document is not usable, sets `errore` to an Italian
// message naming the file and returns nothing.
std::optional<TStatoLetto> leggiStato(const QString& percorso, qint64 limite, QString& errore);
// The document of leggiStato.
std::optional<TJson> leggiDocumento(const QString& percorso, qint64 limite, QString& errore);

} // namespace statisalvati

// Writes copies of the document to files of the per-user folder on a worker thread, one
// after the other in the order asked; each file is replaced whole or not at all, and is
// readable by the user only.
class TScritturaStati : public QObject {
    Q_OBJECT
public:
    explicit TScritturaStati(QObject* parent = nullptr);
    // Waits for the writes asked.
    ~TScritturaStati() override;

    // Writes the document of `stato` to `nomeFile` with the month it was edited against:
    // `bytesBase` when given (the text as it is, without a leading byte-order mark and the
    // blanks around it), else the document of `base`; without either, or when the base
    // cannot be written as JSON, the file holds the document alone. Decoding and writing
    // happen on the worker.
    void scrivi(const TStatoPresenze& stato, const QString& nomeFile,
                const TStatoPresenze& base = {}, const QByteArray& bytesBase = {});
    // Returns when every write asked so far is done.
    void attendi();

Q_SIGNALS:
    // A write failed; emitted from the worker thread.
    void scritturaFallita(const QString& messaggio);

private:
    QThreadPool FPool;
};

// Reads a restore point on a worker thread, so that a large file does not hold up the
// window; one reading at a time. The result is handed to `letto` on the object's thread.
class TLetturaRipristino : public QObject {
    Q_OBJECT
public:
    struct Esito {
        QString percorso;
        std::optional<TJson> documento;
        // Why there is no document: an Italian message naming the file.
        QString errore;
        // The text of the month the document was edited against, when the file has it.
        std::optional<QByteArray> base;
    };

    using TLetto = std::function<void(Esito)>;

    explicit TLetturaRipristino(TLetto letto, QObject* parent = nullptr);
    // Waits for the reading asked; its result is not delivered.
    ~TLetturaRipristino() override;

    // Starts reading `percorso` (statisalvati::leggiStato with `limite`); false, and
    // nothing started, while another reading runs.
    bool leggi(const QString& percorso, qint64 limite);
    // From leggi until the result has been handed over.
    bool inCorso() const { return FInCorso; }
    // Waits for the reading asked and delivers its result before returning.
    void attendi();

private:
    // Hands the result over, if it is there and not handed over yet.
    void consegna();

    TLetto FLetto;
    QThreadPool FPool;
    std::mutex FMutex;
    std::optional<Esito> FEsito; // guarded by FMutex
    bool FInCorso = false;
};

// The state file of one window: its name, and a lock that tells the other windows and
// programs that the file has an owner. A state file whose lock nobody holds was left by a
// window that ended without closing its month (a crash): recuperaOrfani turns it into a
// restore point.
class TFileStato {
public:
    // Takes a name from `momento` (the next free one when another window has it).
    TFileStato(const QString& cartella, const QDateTime& momento);
    ~TFileStato();
    TFileStato(const TFileStato&) = delete;
    TFileStato& operator=(const TFileStato&) = delete;

    QString nome() const { return FNome; }

    // Every state file of `cartella` whose lock is free (the own one excepted) and that holds
    // a valid document becomes a restore point named from that document and the time the file
    // was last written (see statisalvati::archivia). Returns the names of the restore points
    // made; a file that could not be renamed stays as it is, its message in `problemi`.
    QStringList recuperaOrfani(QStringList* problemi = nullptr) const;

private:
    QString FCartella;
    QString FNome;
    std::unique_ptr<QLockFile> FLock;
};

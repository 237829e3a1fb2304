// The names and the format of the files that keep a month's work on disk, for the restore
// points and the state files of the attendance windows.

#pragma once

#include "JSON/jsonconst.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <vector>

// The files that keep a month's work on the user's disk, all in the per-user folder:
// - a window's state file, "K58Pres_<moment>_s<server>.~json", written while the user edits;
// - restore points, "K58Pres_s<server>_az<company>_up<unit>_dal<yyyymmdd>_al<yyyymmdd>_
//   <yyyymmdd_hhmmss>.~json", the state file renamed when the month's work is closed; "_2",
//   "_3", ... before the extension for further points of the same month made in the same
//   second.
// <server> is the key of the server the month came from (chiaveServer). Files of older
// versions have no key ("K58Pres_<moment>.~json", "K58Pres_az..."): they are read as the
// current server's.
// Both hold, as JSON text, {"documento": <the month as edited>, "base": <the month it was
// edited against>}: the base is the month as loaded or last merged with the server, so that a
// restore can merge only the user's own changes. A file without a base holds the document
// alone, as the files of older versions do.
namespace statisalvati {

// The short key of server (`gruppo`, `host`) in the names of its files: 8 lower-case hex
// digits of a hash of both, the same on every run and system.
QString chiaveServer(const QString& gruppo, const QString& host);
// "K58Pres_" + the moment as days since 30 December 1899 times 100000, rounded, plus
// `successivo`, + "_s" + `server` when a key is given, + ".~json".
QString nomeFileStato(const QDateTime& momento, int successivo = 0, const QString& server = {});
// True for a name that nomeFileStato can give, with or without a key.
bool isNomeFileStato(const QString& nome);
// The key in the name of a state file; empty for a name without one.
QString serverFileStato(const QString& nome);
// The restore point of `doc` made at `momento` from server `server` (a key; empty: the older
// name without one); empty when the document lacks its company, unit or period. Characters
// other than letters, digits and '-' in the codes become '_'.
QString nomePuntoRipristino(const TJson& doc, const QDateTime& momento, const QString& server);
// Renames the file `percorso` to the restore point `punto` of the same folder, never over
// another file: when `punto` is taken (two points of a month made in the same second), to
// `punto` with "_2", "_3", ... before the extension. Returns the name given; empty when the
// file could not be renamed, with `errore` (if given) set to an Italian message.
QString archivia(const QString& percorso, const QString& punto, QString* errore = nullptr);
// The restore points of `doc`'s company, unit and period in `cartella` made from server
// `server` or named without a key: full paths, by the moment in their name (a point with a
// suffix after the one of the same second without; one without a key first).
QStringList puntiDiRipristino(const QString& cartella, const TJson& doc, const QString& server);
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
// The restore points in `cartella` whose period starts in the month of `mese`, made from
// server `server` or named without a key; points whose codes are not whole numbers are left
// out.
std::vector<TPuntoDelMese> puntiDelMese(const QString& cartella, const QDate& mese,
                                        const QString& server);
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

// `testo` without a leading byte-order mark and the blanks around it.
std::string_view valoreJson(std::string_view testo);
// Writes the file `nomeFile` of the per-user folder: `documento` alone when `base` is empty,
// otherwise both in the form with a base. The file is replaced whole or not at all, and is
// readable by the user only. Raises TError when it cannot be written.
void scriviStato(const QString& nomeFile, std::string_view documento, std::string_view base);

} // namespace statisalvati

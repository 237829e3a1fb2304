// The local options store: one JSON object bound to one file of the per-user folder, where
// the login dialog keeps its saved logins and the attendance window its options.

#pragma once

#include "JSON/jsonconst.h"

#include <QString>
#include <memory>

// Binds one JSON object to one file of the per-user folder.
class TLocalOption {
public:
    // Computes InitialDir; raises TError("LocalOption : Accesso negato") when the
    // per-user folder cannot be created.
    TLocalOption();

    // The per-user folder, ending with a separator.
    static QString getInitialDir();

    // Reads the file into Data; true when Data is set afterwards. Text that is not JSON
    // gives false; JSON that is not an object raises TError. A file that cannot be read, is
    // not a regular file or exceeds Limite() is refused: false, with the message in Rifiuto().
    bool Load();
    // Writes Data atomically (temporary file, then rename), readable by the user only;
    // nothing without Data or name, nor over a file the last Load refused.
    // Raises TError when the file cannot be written.
    void Save();
    // Renames the file to `flArchivia` in the same folder; does nothing when that fails.
    void Archivia(const QString& flArchivia);
    // True when some object of `alist` has member `key` equal to `value` (exact case).
    static bool Find(const TJson& alist, const std::string& key, const QString& value);

    QString FileName() const { return lFileName; }
    void setFileName(const QString& name) { lFileName = name; }
    QString InitialDir() const { return lInitialDir; }
    // Shared with the caller: the store never ends an object someone else still uses.
    std::shared_ptr<TJson> Data() const { return lData; }
    void setData(std::shared_ptr<TJson> data) { lData = std::move(data); }

    QString filePath() const { return lInitialDir + lFileName; }

    // The largest file Load reads; LimiteFileOpzioni() unless set.
    qint64 Limite() const { return lLimite; }
    void setLimite(qint64 limite) { lLimite = limite; }
    // Why the last Load refused the file, in Italian, naming it; empty when it did not.
    QString Rifiuto() const { return lRifiuto; }

private:
    QString lFileName;
    QString lInitialDir;
    std::shared_ptr<TJson> lData;
    qint64 lLimite;
    QString lRifiuto;
};

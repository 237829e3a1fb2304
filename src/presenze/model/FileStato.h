// A window's own state file, locked for as long as the window lives, and the recovery of the
// state files that windows which ended without closing their month left behind.

#pragma once

#include <QDateTime>
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>

// The state file of one window: its name, and a lock that tells the other windows and
// programs that the file has an owner. A state file whose lock nobody holds was left by a
// window that ended without closing its month (a crash): recuperaOrfani turns it into a
// restore point.
class TFileStato {
public:
    // Takes a name from `momento` and the key of the window's server `server` (the next free
    // one when another window has it; see statisalvati::nomeFileStato).
    TFileStato(const QString& cartella, const QDateTime& momento, const QString& server);
    ~TFileStato();
    TFileStato(const TFileStato&) = delete;
    TFileStato& operator=(const TFileStato&) = delete;

    QString nome() const { return FNome; }

    // Every state file of `cartella` whose lock is free (the own one excepted) and that holds
    // a valid document becomes a restore point named from that document, the server key in the
    // file's name (none for an older name) and the time the file was last written (see
    // statisalvati::archivia). Returns the names of the restore points
    // made; a file that could not be renamed stays as it is, its message in `problemi`.
    QStringList recuperaOrfani(QStringList* problemi = nullptr) const;

private:
    QString FCartella;
    QString FNome;
    std::unique_ptr<QLockFile> FLock;
};

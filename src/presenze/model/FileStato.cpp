// The lock that makes a state file a window's own (the next name when another window holds it),
// and the state files of ended windows turned into restore points of their months.

#include "presenze/model/FileStato.h"

#include "presenze/model/statisalvati.h"
#include "JSON/letturafile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The lock of a state file; none when another window holds it or it cannot be made.
std::unique_ptr<QLockFile> blocca(const QString& percorsoFile, bool* altri = nullptr) {
    auto lock = std::make_unique<QLockFile>(percorsoFile + QStringLiteral(".lock"));
    // Stale only when its process is gone, however old.
    lock->setStaleLockTime(0);
    const bool preso = lock->tryLock(0);
    if (altri)
        *altri = !preso && lock->error() == QLockFile::LockFailedError;
    return preso ? std::move(lock) : nullptr;
}

} // namespace

TFileStato::TFileStato(const QString& cartella, const QDateTime& momento, const QString& server)
    : FCartella(cartella) {
    // Two windows opened within the same step of the name would share a file: the later one
    // takes the next number.
    bool altri = true;
    for (int i = 0; altri && i < 1000; ++i) {
        FNome = statisalvati::nomeFileStato(momento, i, server);
        FLock = blocca(QDir(FCartella).filePath(FNome), &altri);
    }
}

TFileStato::~TFileStato() = default;

QStringList TFileStato::recuperaOrfani(QStringList* problemi) const {
    QStringList fatti;
    const qint64 limite = LimiteFileDocumento();
    const QDir dir(FCartella);
    for (const QString& nome :
         dir.entryList({QStringLiteral("K58Pres_*.~json")}, QDir::Files, QDir::Name)) {
        if (nome == FNome || !statisalvati::isNomeFileStato(nome))
            continue;
        const QString percorso = dir.filePath(nome);
        const auto lock = blocca(percorso);
        if (!lock)
            continue; // a window still works on it
        QString errore;
        const auto doc = statisalvati::leggiDocumento(percorso, limite, errore);
        if (!doc)
            continue; // kept as it is: never deleted
        const QString punto = statisalvati::nomePuntoRipristino(
            *doc, QFileInfo(percorso).lastModified(), statisalvati::serverFileStato(nome));
        if (punto.isEmpty())
            continue;
        const QString fatto = statisalvati::archivia(percorso, punto, &errore);
        if (!fatto.isEmpty())
            fatti << fatto;
        else if (problemi)
            *problemi << errore;
    }
    return fatti;
}

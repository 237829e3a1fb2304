// The Italian causes of failed file operations: the system error numbers a clerk can act on
// (access, full disk, read-only disk, ...) and what Qt finds before asking the system.

#include "JSON/errors.h"

#include <QFileInfo>
#include <cerrno>

namespace {

// The causes a clerk can act on; other numbers are given as they are.
QString causaDiSistema(int numero) {
    switch (numero) {
    case EACCES:
    case EPERM:
        return QStringLiteral("accesso negato");
    case ENOENT:
        return QStringLiteral("file o cartella inesistente");
    case ENOTDIR:
        return QStringLiteral("un elemento del percorso non è una cartella");
    case EISDIR:
        return QStringLiteral("al suo posto c'è una cartella");
    case ENOSPC:
        return QStringLiteral("spazio su disco esaurito");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("spazio su disco concesso all'utente esaurito");
#endif
    case EROFS:
        return QStringLiteral("il disco è in sola lettura");
    case ENAMETOOLONG:
        return QStringLiteral("nome del file troppo lungo");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("troppi file aperti");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("file in uso");
    case EEXIST:
        return QStringLiteral("esiste già un file con quel nome");
    case EFBIG:
        return QStringLiteral("file troppo grande");
    case EIO:
        return QStringLiteral("errore del disco");
    default:
        return QStringLiteral("errore del sistema");
    }
}

} // namespace

QString causaErroreFile(const QFileDevice& file, int numero) {
    if (numero != 0)
        return QStringLiteral("%1 (errore di sistema %2)").arg(causaDiSistema(numero)).arg(numero);
    // Failures Qt finds before asking the system.
    const QFileInfo info(file.fileName());
    if (info.isDir())
        return causaDiSistema(EISDIR);
    switch (file.error()) {
    case QFileDevice::OpenError:
        return info.exists() ? QStringLiteral("il file non si può aprire") : causaDiSistema(ENOENT);
    case QFileDevice::ReadError:
        return QStringLiteral("lettura non riuscita");
    case QFileDevice::WriteError:
        return info.exists() && !info.isWritable() ? QStringLiteral("file protetto in scrittura")
                                                   : QStringLiteral("scrittura non riuscita");
    case QFileDevice::RenameError:
        return info.exists() ? QStringLiteral("cambio di nome non riuscito")
                             : causaDiSistema(ENOENT);
    case QFileDevice::PermissionsError:
        return QStringLiteral("impossibile riservare il file all'utente");
    case QFileDevice::ResourceError:
        return QStringLiteral("risorse del sistema esaurite");
    default:
        return QStringLiteral("errore sconosciuto");
    }
}

// A local file read only when it is a regular file within its bound, and the bounds of each
// kind from the installation.

#include "JSON/letturafile.h"

#include "JSON/errors.h"
#include "JSON/installation.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cerrno>

namespace {

QString dimensione(qint64 byte) {
    return QLocale(QLocale::Italian).formattedDataSize(byte, 0, QLocale::DataSizeTraditionalFormat);
}

QString oltreIlLimite(qint64 limite) {
    return QStringLiteral("il file supera il limite di %1").arg(dimensione(limite));
}

} // namespace

qint64 LimiteFileDocumento() {
    return InstallationLimit(kLimiteFileDocumento);
}

qint64 LimiteFileImportazione() {
    return InstallationLimit(kLimiteFileImportazione);
}

qint64 LimiteFileOpzioni() {
    return InstallationLimit(kLimiteFileOpzioni);
}

std::optional<QByteArray> leggiFileLimitato(const QString& percorso, qint64 limite,
                                            QString& causa) {
    // Decided before opening: opening a pipe for reading waits for a writer.
    const QFileInfo info(percorso);
    if (info.exists() && !info.isFile()) {
        causa = info.isDir() ? QStringLiteral("al suo posto c'è una cartella")
                             : QStringLiteral("non è un file ordinario (è un dispositivo, una "
                                              "pipe o un socket)");
        return std::nullopt;
    }
    if (info.size() > limite) {
        causa = oltreIlLimite(limite);
        return std::nullopt;
    }
    QFile file(percorso);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        causa = causaErroreFile(file, errno);
        return std::nullopt;
    }
    // Sized as the file is now; a file that grows meanwhile is read up to one byte past the
    // bound, never further.
    QByteArray testo(qsizetype(std::min(file.size(), limite) + 1), Qt::Uninitialized);
    qint64 letti = 0;
    for (;;) {
        if (letti == testo.size()) {
            if (letti > limite)
                break;
            testo.resize(qsizetype(std::min(letti * 2, limite + 1)));
        }
        errno = 0;
        const qint64 n = file.read(testo.data() + letti, testo.size() - letti);
        if (n < 0) {
            causa = causaErroreFile(file, errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        letti += n;
    }
    if (letti > limite) {
        causa = oltreIlLimite(limite);
        return std::nullopt;
    }
    testo.truncate(qsizetype(letti));
    return testo;
}

// The folders of the program's own files in search order, the file found in them, the logo
// loaded, and a file opened with its associated program.

#include "app/CostantiPresenze.h"

#include "JSON/errors.h"
#include "JSON/localpaths.h"
#include "JSON/userinterface.h"

#include <QDir>
#include <QFileInfo>

void WinOpen(const QString& AFile) {
    QString error;
    if (!TUserInterface::current().openWithSystem(AFile, error))
        throw TError(AFile + QStringLiteral(":") + error);
}

QStringList cartelleProgramma() {
    const QString programma = localpaths::programFolder();
    return {programma,
            QDir::cleanPath(programma + QStringLiteral("../share/presenze")) + QLatin1Char('/')};
}

QString trovaFileProgramma(const QString& relativo, const QStringList& cartelle) {
    for (const QString& cartella : cartelle) {
        const QString percorso = QDir(cartella).filePath(relativo);
        if (QFileInfo(percorso).isFile())
            return percorso;
    }
    return {};
}

bool loadFileLogo(QPixmap& pic) {
    const QString path = trovaFileProgramma(QStringLiteral("immagini/logo-presenze.jpg"));
    if (path.isEmpty())
        return false;
    QPixmap loaded;
    if (!loaded.load(path))
        return false;
    pic = loaded;
    return true;
}

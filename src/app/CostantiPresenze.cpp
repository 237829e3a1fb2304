#include "app/CostantiPresenze.h"

#include "JSON/errors.h"
#include "JSON/localpaths.h"
#include "JSON/userinterface.h"

#include <QFileInfo>

void WinOpen(const QString& AFile) {
    QString error;
    if (!TUserInterface::current().openWithSystem(AFile, error))
        throw TError(AFile + QStringLiteral(":") + error);
}

QString logoFilePath() {
    return localpaths::programFolder() + QStringLiteral("immagini/logo-presenze.jpg");
}

bool loadFileLogo(QPixmap& pic) {
    const QString path = logoFilePath();
    if (!QFileInfo::exists(path))
        return false;
    QPixmap loaded;
    if (!loaded.load(path))
        return false;
    pic = loaded;
    return true;
}

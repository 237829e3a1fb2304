#include "JSON/localpaths.h"

#include "JSON/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace localpaths {

namespace {
QString withSeparator(QString dir) {
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return dir;
}
} // namespace

QString programFolder() {
    QString dir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return withSeparator(dir);
}

QString perUserFolder() {
    const QString env = qEnvironmentVariable("LOCALAPPDATA");
    QString base = !env.isEmpty()
                       ? env
                       : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString dir = withSeparator(base) + QStringLiteral("Quorvenda/");
    if (!QDir().mkpath(dir))
        throw TError(QStringLiteral("LocalOption : Accesso negato"));
    return dir;
}

QString programOrUserFolder() {
    const QString dir = programFolder();
    const QFileInfo info(dir);
    if (info.isDir() && info.isWritable())
        return dir;
    return perUserFolder();
}

bool setPrivate(QFileDevice& file) {
    return file.permissions() == kPrivateFile || file.setPermissions(kPrivateFile);
}

} // namespace localpaths

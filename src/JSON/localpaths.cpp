// The program folder (replaceable by tests), the per-user folder made on first use, the
// choice between them by whether the user may write there, and private permissions.

#include "JSON/localpaths.h"

#include "JSON/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace localpaths {

namespace {
QString withSeparator(QString dir) {
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return dir;
}

// The static is built on the first call, so the override is ready whatever the order in which
// other static objects start.
QString& overrideProgramFolder() {
    static QString path;
    return path;
}

bool isWritableFolder(const QString& dir) {
    const QFileInfo info(dir);
    return info.isDir() && info.isWritable();
}
} // namespace

QString programFolder() {
    if (!overrideProgramFolder().isEmpty())
        return withSeparator(overrideProgramFolder());
    // Qt can tell the program's folder only once the application object exists; before that the
    // current directory stands in.
    QString dir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return withSeparator(dir);
}

void setProgramFolder(const QString& path) {
    overrideProgramFolder() = path;
}

QString perUserFolder() {
    const QString env = qEnvironmentVariable("LOCALAPPDATA");
    QString base = !env.isEmpty()
                       ? env
                       : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString dir = withSeparator(base) + QStringLiteral("Quorvenda/");
    // mkpath also succeeds when the folder is already there, so later calls pass through here
    // without raising.
    if (!QDir().mkpath(dir))
        throw TError(QStringLiteral("LocalOption : Accesso negato"));
    return dir;
}

QString programOrUserFolder() {
    const QString dir = programFolder();
    if (isWritableFolder(dir))
        return dir;
    return perUserFolder();
}

QString programOrUserSubfolder(const QString& name) {
    const QString beside = programFolder() + name;
    // An existing subfolder is judged by its own permissions; a missing one by the program folder,
    // where it would be made. A plain file with that name fails isDir, which sends the caller to
    // the per-user folder.
    if (QFileInfo::exists(beside) ? isWritableFolder(beside) : isWritableFolder(programFolder()))
        return withSeparator(beside);
    return withSeparator(perUserFolder() + name);
}

bool makePrivateFolder(const QString& dir) {
    if (QFileInfo(dir).isDir())
        return true;
    // mkdir makes one level only, so the parent must exist. The second isDir accepts a folder that
    // another process made after the first check, for which mkdir fails.
    return QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
           QFileInfo(dir).isDir();
}

bool setPrivate(QFileDevice& file) {
    return file.permissions() == kPrivateFile || file.setPermissions(kPrivateFile);
}

} // namespace localpaths

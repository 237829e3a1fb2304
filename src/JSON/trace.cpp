// Trace entries appended to the trace file (moved aside at its size), credentials masked,
// and the file's place and whether the installation switched the trace off.

#include "JSON/trace.h"

#include "JSON/installation.h"
#include "JSON/localpaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace {

// Formats each traffic event as one stamped entry and appends it to the trace file under a mutex
// shared by the whole process. event, sent and received differ in the prefix they put before the
// bytes; append does the size check, the rotation and the write. The on/off setting is read once,
// at construction, while the path is worked out again for every entry. Masking is a separate step:
// append writes the bytes as given, so header text has to go through maskCredentials first.
QString& overridePath() {
    static QString path;
    return path;
}

// Transfers of several threads append one entry at a time.
std::mutex& fileMutex() {
    static std::mutex m;
    return m;
}

} // namespace

TTrace::TTrace(quint32 socketId) : FSocketId(socketId), FEnabled(enabled()) {}

bool TTrace::enabled() {
    // An empty or unknown value leaves the trace on; " Off " is trimmed and lowercased, and
    // switches it off.
    const QString value = InstallationSetting(QStringLiteral("Trace")).trimmed().toLower();
    return !(value == QLatin1String("0") || value == QLatin1String("no") ||
             value == QLatin1String("off") || value == QLatin1String("false"));
}

QString TTrace::filePath() {
    if (!overridePath().isEmpty())
        return overridePath();
    const QString base = QCoreApplication::instance()
                             ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                             : QStringLiteral("presenze");
    return localpaths::programOrUserFolder() + base + QStringLiteral(".slog");
}

void TTrace::setFilePath(const QString& path) {
    overridePath() = path;
}

QByteArray TTrace::maskCredentials(const QByteArray& headers) {
    QList<QByteArray> lines = headers.split('\n');
    for (QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        // "Authorization: Basic abc\r" becomes "Authorization: *****\r": splitting at '\n' leaves
        // the '\r' on the line, and it is put back to keep the line ending.
        if (name == "authorization" || name == "proxy-authorization")
            line = line.left(colon) + ": *****" + (line.endsWith('\r') ? "\r" : "");
    }
    return lines.join('\n');
}

void TTrace::event(const QByteArray& detail) const {
    append("Info: " + detail.trimmed());
}

void TTrace::sent(const QByteArray& bytes) const {
    append("-> " + bytes);
}

void TTrace::received(const QByteArray& bytes) const {
    append("<- " + bytes);
}

void TTrace::append(const QByteArray& body) const {
    if (!FEnabled)
        return;
    // A trace that cannot be written must never break the request.
    try {
        const std::lock_guard lock(fileMutex());
        const QString path = filePath();
        // A missing file has size 0 and is simply created below. The check precedes the write, so
        // the last entry may carry the file past MaxBytes.
        if (QFileInfo(path).size() >= MaxBytes) {
            const QString older = path + QStringLiteral(".1");
            // QFile::rename does not overwrite, so the previous older file has to go first.
            QFile::remove(older);
            if (QFile::rename(path, older))
                QFile::setPermissions(older, localpaths::kPrivateFile);
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append, localpaths::kPrivateFile))
            return;
        localpaths::setPrivate(file); // a file made by an older version
        const QByteArray stamp = QDateTime::currentDateTime()
                                     .toString(QStringLiteral("yyyyMMdd-hhmmss.zzz "))
                                     .toLatin1();
        // Eight hexadecimal digits, so that entries line up: 6719 is written as 00001A3F.
        const QByteArray id = QByteArray::number(FSocketId, 16).toUpper().rightJustified(8, '0');
        file.write(stamp + id + ' ' + body + "\r\n");
    } catch (...) {
    }
}

// presenze-devserver started on a copy of the seed and a free port, its log read back, and the
// connection settings that reach it.

#include "devserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Used twice in the constructor, for the launch and then for the wait on the port line, so a start
// can take up to twice this before it is given up.
constexpr int kStartSeconds = 15;

// Walks files only: folders are created from the path of each file copied, so an empty seed folder
// does not appear in the copy. Stops at the first failure and leaves what was already copied.
bool copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir src(from);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = src.relativeFilePath(file);
        if (rel.startsWith(QLatin1String("stato/")))
            continue; // state of a local run, not seed
        const QString target = to + "/" + rel;
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// A file that cannot be opened reads as empty text, so polling a log that does not exist yet
// simply finds nothing.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// A constructor cannot use gtest's fatal assertions, so each failure is recorded with ADD_FAILURE
// and the constructor returns with FPort still 0, which is what started() tests.
TDevServer::TDevServer(const QStringList& extraArgs) {
    // Matches a whole argument, so the option and its value must be separate entries of the list;
    // origin() and connection() take their scheme from this.
    FTls = extraArgs.contains(QStringLiteral("--tls-cert"));
    if (!FData.isValid() || !FLogs.isValid() || !copyTree(seedDir(), FData.path())) {
        FError = QStringLiteral("cannot copy the seed data from %1").arg(seedDir());
        ADD_FAILURE() << FError.toStdString();
        return;
    }
    // The request log goes to files: nothing has to read a pipe while a test waits on a
    // blocking request.
    FProcess.setStandardOutputFile(FLogs.filePath("stdout.txt"));
    FProcess.setStandardErrorFile(FLogs.filePath("stderr.txt"));
    FProcess.start(program(),
                   QStringList{"--bind", "127.0.0.1", "--port", "0", "--data", FData.path()} +
                       extraArgs);
    if (!FProcess.waitForStarted(kStartSeconds * 1000)) {
        FError = QStringLiteral("cannot start %1: %2").arg(program(), FProcess.errorString());
        ADD_FAILURE() << FError.toStdString();
        return;
    }
    static const QRegularExpression listening(QStringLiteral("listening on [^\\s:]+:(\\d+)"));
    const QDeadlineTimer deadline(kStartSeconds * 1000);
    while (!deadline.hasExpired()) {
        const QRegularExpressionMatch m = listening.match(output());
        if (m.hasMatch()) {
            FPort = m.captured(1).toInt();
            return;
        }
        if (FProcess.state() == QProcess::NotRunning)
            break;
        QThread::msleep(20);
    }
    FError = QStringLiteral("presenze-devserver did not start within %1 s: %2")
                 .arg(kStartSeconds)
                 .arg(readAll(FLogs.filePath("stderr.txt")).trimmed());
    ADD_FAILURE() << FError.toStdString();
}

TDevServer::~TDevServer() {
    if (FProcess.state() == QProcess::NotRunning)
        return;
    // The process must be gone before the body ends, because the temporary folders it works in are
    // removed right after, with the members.
    FProcess.terminate();
    if (!FProcess.waitForFinished(3000)) {
        FProcess.kill();
        FProcess.waitForFinished(3000);
    }
}

QString TDevServer::origin() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(FTls ? "https" : "http").arg(FPort);
}

QString TDevServer::output() const {
    return readAll(FLogs.filePath("stdout.txt"));
}

int TDevServer::requests(const QStringList& fragments, int atLeast) const {
    // The log is read afresh on every round and counted from zero. With `atLeast` 0 the first
    // count is returned without waiting; after 5 s the last count is returned, even if it is too
    // low.
    QDeadlineTimer deadline(5000);
    int n = 0;
    do {
        n = 0;
        for (const QString& line : output().split('\n')) {
            bool all = true;
            for (const QString& f : fragments)
                all = all && line.contains(f);
            n += all ? 1 : 0;
        }
        if (n >= atLeast)
            break;
        QThread::msleep(10);
    } while (!deadline.hasExpired());
    return n;
}

TJSONServerConnection TDevServer::connection(const QString& group, const QString& user,
                                             const QString& password) const {
    TJSONServerConnection c;
    // The scheme goes into Host only for TLS; a plain connection gets the bare address.
    c.Host = FTls ? QStringLiteral("https://127.0.0.1") : QStringLiteral("127.0.0.1");
    c.Port = FPort;
    c.Group = group;
    c.User = user;
    c.Password = password;
    return c;
}

QString TDevServer::seedDir() {
    return QStringLiteral(PRESENZE_SEED_DIR);
}

QString TDevServer::program() {
    return QStringLiteral(PRESENZE_DEVSERVER);
}

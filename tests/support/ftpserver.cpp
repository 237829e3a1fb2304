// The FTP server started as a python3-pyftpdlib process on a free port over a private folder,
// files put in it, and the commands it was sent.

#include "ftpserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TFtpServer::TFtpServer(const QString& utente, const QString& password, bool passivo) {
    QStringList args = {QStringLiteral(PRESENZE_FTPSERVER),
                        QStringLiteral("--root"),
                        FRoot.path(),
                        QStringLiteral("--user"),
                        utente,
                        QStringLiteral("--password"),
                        password};
    if (!passivo)
        args << QStringLiteral("--no-passive");
    // The system's interpreter, where the apt package installs pyftpdlib.
    FProcess.start(QStringLiteral("/usr/bin/python3"), args);
    if (!FProcess.waitForStarted(10000)) {
        FError = QStringLiteral("python3 not started: ") + FProcess.errorString();
        return;
    }
    // The first line is the port.
    while (!FProcess.canReadLine() && FProcess.state() == QProcess::Running)
        FProcess.waitForReadyRead(10000);
    bool ok = false;
    const int port = QString::fromLatin1(FProcess.readLine()).trimmed().toInt(&ok);
    if (!ok || port <= 0) {
        FError = QString::fromLocal8Bit(FProcess.readAllStandardError());
        return;
    }
    FPort = port;
}

TFtpServer::~TFtpServer() {
    FProcess.kill();
    FProcess.waitForFinished(5000);
}

bool TFtpServer::metti(const QString& relativo, const QByteArray& dati) const {
    const QString percorso = QDir(FRoot.path()).filePath(relativo);
    QDir().mkpath(QFileInfo(percorso).path());
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dati) == dati.size();
}

QStringList TFtpServer::comandi() {
    FProcess.waitForReadyRead(100);
    FLog += QString::fromLocal8Bit(FProcess.readAllStandardError());
    QStringList out;
    for (const QString& riga : FLog.split(QLatin1Char('\n'))) {
        // "127.0.0.1:40000-[user] <- RETR file"
        const qsizetype i = riga.indexOf(QLatin1String("<- "));
        if (i >= 0)
            out << riga.mid(i + 3).trimmed();
    }
    return out;
}

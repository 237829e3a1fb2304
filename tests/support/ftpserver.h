// A real FTP server for the tests of the update's download.

#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real FTP server (python3-pyftpdlib) on 127.0.0.1 and a free port for one test, serving
// a private folder to one account. Check started() first; the process ends with the object.
class TFtpServer {
public:
    // `passivo` false: the server refuses passive mode.
    explicit TFtpServer(const QString& utente, const QString& password, bool passivo = true);
    ~TFtpServer();
    TFtpServer(const TFtpServer&) = delete;
    TFtpServer& operator=(const TFtpServer&) = delete;

    bool started() const { return FPort > 0; }
    QString error() const { return FError; }
    int port() const { return FPort; }
    // The folder served as the account's start folder.
    QString root() const { return FRoot.path(); }
    // Writes a file under the served folder (folders made as needed).
    bool metti(const QString& relativo, const QByteArray& dati) const;
    // The commands received so far, one per line (as the server logs them).
    QStringList comandi();

private:
    QTemporaryDir FRoot;
    QProcess FProcess;
    QString FLog;
    int FPort = 0;
    QString FError;
};

#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// presenze-devserver on 127.0.0.1 and a free port, on a private copy of the seed data,
// for as long as the object lives.
class TDevServerProcess {
public:
    explicit TDevServerProcess(const QStringList& extraArgs = {});
    ~TDevServerProcess();
    TDevServerProcess(const TDevServerProcess&) = delete;
    TDevServerProcess& operator=(const TDevServerProcess&) = delete;

    // 0 when the server did not start; error() says why.
    int port() const { return FPort; }
    QString error() const { return FError; }

private:
    QTemporaryDir FData;
    QProcess FProcess;
    int FPort = 0;
    QString FError;
};

// What the tests of the main window and the login run with: a secret store in memory, a private
// per-user folder, and a server that answers the login.

#pragma once

#include "app/SecretStore.h"
#include <httplib.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Secrets kept in memory; `available` false plays a machine without a secret store.
class TMemorySecretStore final : public TSecretStore {
public:
    Status read(const QString& name, QByteArray& value) override {
        if (!available)
            return Status::Unavailable;
        if (!secrets.contains(name))
            return Status::NotFound;
        value = secrets.value(name);
        return Status::Found;
    }
    bool write(const QString& name, const QByteArray& value) override {
        if (!available)
            return false;
        secrets.insert(name, value);
        ++writes;
        return true;
    }

    bool available = true;
    int writes = 0;
    QMap<QString, QByteArray> secrets;
};

// LOCALAPPDATA pointing to a fresh temporary folder for the lifetime of the object.
class TTempLocalAppData {
public:
    TTempLocalAppData()
        : FOld(qgetenv("LOCALAPPDATA")), FHadOld(qEnvironmentVariableIsSet("LOCALAPPDATA")) {
        qputenv("LOCALAPPDATA", FDir.path().toLocal8Bit());
    }
    ~TTempLocalAppData() {
        if (FHadOld)
            qputenv("LOCALAPPDATA", FOld);
        else
            qunsetenv("LOCALAPPDATA");
    }
    TTempLocalAppData(const TTempLocalAppData&) = delete;
    TTempLocalAppData& operator=(const TTempLocalAppData&) = delete;

    QString path() const { return FDir.path(); }
    // A file of the per-user folder.
    QString userFile(const QString& name) const { return FDir.path() + "/Quorvenda/" + name; }
    QByteArray read(const QString& name) const {
        QFile f(userFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString& name, const QByteArray& content) const {
        QDir().mkpath(FDir.path() + "/Quorvenda");
        QFile f(userFile(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }

private:
    QTemporaryDir FDir;
    QByteArray FOld;
    bool FHadOld;
};

// The login check of the web service: GET .../user answers 200 for demo/demo (or the
// credentials set), 401 otherwise. The login dialog's port field stops at 9999, so the
// server takes a free port below that instead of any port.
class TUserServer {
public:
    TUserServer() {
        FServer.Get(R"(/cgi-bin/mlapi/v1(/groups/[^/]+)?/user)", [this](const httplib::Request& req,
                                                                        httplib::Response& res) {
            {
                std::lock_guard lock(FMutex);
                FTargets.push_back(req.target);
                if (!FRedirect.empty()) {
                    res.set_redirect(FRedirect + req.target);
                    return;
                }
            }
            if (req.get_header_value("Authorization") == expected()) {
                res.set_content(R"({"user":"ok"})", "application/json");
            } else {
                res.status = 401;
                res.set_content(R"({"msg":"Credenziali non valide"})", "application/json");
            }
        });
        std::mt19937 pick(std::random_device{}());
        std::uniform_int_distribution<int> ports(2000, 9999);
        for (int attempt = 0; attempt < 200 && FPort == 0; ++attempt) {
            const int port = ports(pick);
            if (FServer.bind_to_port("127.0.0.1", port))
                FPort = port;
        }
        if (FPort == 0)
            throw std::runtime_error("user server: no free port below 10000");
        FThread = std::thread([this] { FServer.listen_after_bind(); });
        // stop() before the accept loop runs would not end it.
        while (!FServer.is_running())
            std::this_thread::yield();
    }
    ~TUserServer() {
        FServer.stop();
        FThread.join();
    }
    TUserServer(const TUserServer&) = delete;
    TUserServer& operator=(const TUserServer&) = delete;

    void accept(const std::string& user, const std::string& password) {
        std::lock_guard lock(FMutex);
        FExpected = basic(user, password);
    }
    // Sends every request on to the same path at `base` ("http://host:port").
    void redirectTo(const std::string& base) {
        std::lock_guard lock(FMutex);
        FRedirect = base;
    }
    int port() const { return FPort; }
    // The targets requested so far.
    std::vector<std::string> received() const {
        std::lock_guard lock(FMutex);
        return FTargets;
    }

private:
    static std::string basic(const std::string& user, const std::string& password) {
        return "Basic " + QByteArray::fromStdString(user + ":" + password).toBase64().toStdString();
    }
    std::string expected() const {
        std::lock_guard lock(FMutex);
        return FExpected;
    }

    mutable std::mutex FMutex;
    std::string FExpected = basic("demo", "demo");
    std::vector<std::string> FTargets;
    std::string FRedirect;
    httplib::Server FServer;
    int FPort = 0;
    std::thread FThread;
};

// A local HTTP server for the transport and request tests, with every request it received.

#pragma once

#include <httplib.h>

#include <QString>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// A cpp-httplib server on 127.0.0.1 and a free port, running in its own thread for the
// lifetime of the object. Handlers are added before start(); every request is recorded.
template <class ServerT = httplib::Server> class TTestHttpServerT {
public:
    struct Received {
        std::string method;
        std::string target; // path and query as sent, still encoded
        httplib::Headers headers;
        std::string body;
        int remotePort = 0; // the client's end of the connection it came on
    };

    template <class... Args>
    explicit TTestHttpServerT(Args&&... args)
        : FServer(std::make_unique<ServerT>(std::forward<Args>(args)...)) {
        // Recorded before the handler runs, so the reply never arrives before the record.
        FServer->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(FMutex);
            FReceived.push_back({req.method, req.target, req.headers, req.body, req.remote_port});
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }

    ~TTestHttpServerT() { stop(); }

    ServerT& server() { return *FServer; }

    void start() {
        FPort = FServer->bind_to_any_port("127.0.0.1");
        if (FPort <= 0)
            throw std::runtime_error("test server: no port");
        FThread = std::thread([this] { FServer->listen_after_bind(); });
        // stop() before the accept loop runs would leave the thread waiting for ever.
        for (int i = 0; i < 5000 && !FServer->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void stop() {
        if (FThread.joinable()) {
            FServer->stop();
            FThread.join();
        }
    }

    int port() const { return FPort; }
    QString base(const char* scheme = "http") const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(FPort);
    }

    std::vector<Received> received() const {
        std::lock_guard lock(FMutex);
        return FReceived;
    }
    void clearReceived() {
        std::lock_guard lock(FMutex);
        FReceived.clear();
    }
    // The connections the recorded requests came on.
    std::size_t connections() const {
        std::lock_guard lock(FMutex);
        std::set<int> ports;
        for (const Received& r : FReceived)
            ports.insert(r.remotePort);
        return ports.size();
    }

private:
    std::unique_ptr<ServerT> FServer;
    std::thread FThread;
    int FPort = 0;
    mutable std::mutex FMutex;
    std::vector<Received> FReceived;
};

using TTestHttpServer = TTestHttpServerT<>;

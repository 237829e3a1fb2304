// A proxy that breaks replies on purpose, for the tests of network and server faults.

#pragma once

#include <QString>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP proxy on 127.0.0.1 and a free port in front of a server on 127.0.0.1 (the
// contract server in the tests). Requests pass through unchanged unless a rule matches:
// then the reply is broken the way the rule says. Every connection carries one request.
// Runs in threads of its own for the lifetime of the object.
class TFaultProxy {
public:
    enum class Fault {
        Stall,        // the request is read and never answered
        StallMidBody, // the server's status line, headers and half the body, then silence
        CutBody,      // the server's status line, headers and half the body, then the end
        Reset,        // the request is read and the connection reset, before any reply
        CutJson,      // a whole 200 reply whose body is the first half of the server's
        Status401,    // 401 with a JSON error object, as the server sends it
        Html404,      // 404 with an HTML page
        Status500,    // 500 with no body
        // Replies that never end (up to kEndlessCap bytes, then the connection is closed):
        EndlessBody,    // 200, chunked, a JSON list that goes on and on
        EndlessHeaders, // 200 and header after header
        HugeLength,     // 200 announcing a body of 50 GB, of which a few bytes come
        Body200,        // 200 with the JSON body given to rispondi(), not the server's
    };
    // What an endless reply sends at most before it gives up: far past any bound a test sets.
    static constexpr std::size_t kEndlessCap = std::size_t(64) << 20;

    // `belowTenThousand`: a port the login dialog's port field can hold.
    explicit TFaultProxy(int upstreamPort, bool belowTenThousand = false);
    ~TFaultProxy();
    TFaultProxy(const TFaultProxy&) = delete;
    TFaultProxy& operator=(const TFaultProxy&) = delete;

    int port() const { return FPort; }
    // Requests whose target contains `fragment` (and whose method is `method`, when given)
    // get `fault` from now on; the first matching rule wins.
    void inject(Fault fault, const std::string& fragment, const std::string& method = {});
    // Requests as for inject() get a 200 JSON reply holding `body` instead of the server's.
    void rispondi(const std::string& body, const std::string& fragment,
                  const std::string& method = {});
    // Removes every rule.
    void clear();
    // Stops listening: from now on connections to port() are refused.
    void refuse();
    // Requests received so far whose target contains `fragment`.
    int received(const std::string& fragment) const;
    // Once, when a `metodo` request whose target contains `frammento` arrives: first sends
    // `richiesta` to the server (a whole HTTP/1.1 request with its own credentials,
    // Content-Length and "Connection: close") and waits for its whole reply, then goes on
    // with the request as with any other. Stands for another user saving in between.
    void primaDi(const std::string& metodo, const std::string& frammento, std::string richiesta);
    // How many requests primaDi() has sent so far (each counted once its reply came).
    int eseguitiPrimaDi() const;

    static const char* name(Fault fault);

private:
    struct Rule {
        Fault fault;
        std::string fragment;
        std::string method;
        std::string body; // Body200
    };
    struct Before {
        std::string method;
        std::string fragment;
        std::string request;
    };

    void acceptLoop();
    void serve(int client);
    bool findRule(const std::string& method, const std::string& target, Rule& rule) const;
    // Sends the request primaDi() set for this one, if any, and waits for its reply.
    void runBefore(const std::string& method, const std::string& target);
    std::string forward(const std::string& request) const;
    void waitForClose(int client) const;
    // Sends `head`, then `piece` again and again (each wrapped by `wrap`) until the client
    // goes away, the proxy stops or kEndlessCap bytes have gone.
    void sendEndless(int client, const std::string& head, const std::string& piece) const;

    int FUpstream;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FRefuse{false};
    std::thread FAcceptThread;
    mutable std::mutex FMutex;
    std::vector<Rule> FRules;
    std::vector<Before> FBefore; // each taken away once it runs
    int FBeforeRun = 0;
    std::vector<std::string> FTargets;
    std::vector<std::thread> FConnections;
};

// The fault proxy's threads: each connection's request read and passed on, or the reply broken
// as the matching rule says (stalled, cut, reset, endless, not JSON, ...).

#include "faultproxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace {

// Each wait for incoming data is cut into slices of this length, so that a thread looks at the
// stop flags between slices instead of sleeping in accept() or recv().
constexpr int kPollMs = 20;

// send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
// connection into an error return; without it SIGPIPE would by default end the whole test process.
bool sendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += std::size_t(n);
    }
    return true;
}

// Waits up to kPollMs for `fd` to be readable.
bool readable(int fd) {
    // A hang-up or an error also counts as readable: the recv() that follows then reports it, and
    // the caller's loop ends there.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, kPollMs) > 0;
}

// The cast matters: tolower() is undefined for negative values, which a plain char above 127 can
// be.
std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The request's head (request line and headers, without the blank line) and body.
struct Request {
    std::string method;
    std::string target;
    std::string head;
    std::string body;
};

// Gathers bytes until the head and the announced body are both in, however the client splits them.
// False means that the client ended early or the proxy is stopping; `req` is then not to be used.
bool readRequest(int fd, const std::atomic<bool>& stop, Request& req) {
    std::string data;
    std::size_t end = std::string::npos;
    std::size_t length = 0;
    for (;;) {
        if (end == std::string::npos) {
            end = data.find("\r\n\r\n");
            if (end != std::string::npos) {
                req.head = data.substr(0, end);
                const std::string h = lower(req.head);
                // The leading line break ties the match to the start of a header line. It makes
                // the searched text 17 characters long, hence cl + 17 below; stoul() skips the
                // space before the number and stops at the line end. Without this header the body
                // is taken as empty.
                const std::size_t cl = h.find("\r\ncontent-length:");
                if (cl != std::string::npos)
                    length = std::stoul(h.substr(cl + 17));
            }
        }
        // The 4 is the blank line's "\r\n\r\n": a 100-byte head announcing 20 bytes of body is
        // complete at 124 bytes.
        if (end != std::string::npos && data.size() >= end + 4 + length) {
            req.body = data.substr(end + 4, length);
            // For "GET /a/b HTTP/1.1" the spaces are at 3 and 8, so the method is the first 3
            // characters and the target the 4 from position 4, "/a/b".
            const std::size_t sp1 = req.head.find(' ');
            const std::size_t sp2 = req.head.find(' ', sp1 + 1);
            req.method = req.head.substr(0, sp1);
            req.target = req.head.substr(sp1 + 1, sp2 - sp1 - 1);
            return true;
        }
        if (stop)
            return false;
        if (!readable(fd))
            continue;
        char buffer[8192];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        data.append(buffer, std::size_t(n));
    }
}

// The same request with "Connection: close" in place of any Connection header.
std::string closingRequest(const Request& req) {
    // forward() recognises the end of a reply only by the server closing the connection, so a
    // keep-alive header passed on would leave it waiting.
    std::string out;
    std::size_t pos = 0;
    while (pos <= req.head.size()) {
        std::size_t eol = req.head.find("\r\n", pos);
        if (eol == std::string::npos)
            eol = req.head.size();
        const std::string line = req.head.substr(pos, eol - pos);
        // The line is lowered for the comparison only; the lines kept go out as they came, the
        // request line among them.
        if (lower(line).rfind("connection:", 0) != 0)
            out += line + "\r\n";
        pos = eol + 2;
    }
    return out + "Connection: close\r\n\r\n" + req.body;
}

// `extra` holds whole header lines, each with its own "\r\n". Content-Length is taken from the
// body given, so the reply is complete as HTTP whatever the body holds.
std::string reply(const char* status, const char* type, const std::string& body,
                  const char* extra = "") {
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
           "Connection: close\r\n\r\n" + body;
}

} // namespace

TFaultProxy::TFaultProxy(int upstreamPort, bool belowTenThousand) : FUpstream(upstreamPort) {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    if (FListen < 0)
        throw std::runtime_error("fault proxy: no socket");
    const int on = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port; getsockname() below reads back which one it gave.
    addr.sin_port = 0;
    bool bound = false;
    if (belowTenThousand) {
        std::mt19937 pick(std::random_device{}());
        std::uniform_int_distribution<int> ports(2000, 9999);
        // bind() fails on a port in use, so another number is drawn, up to 200 times; after that
        // the constructor throws.
        for (int attempt = 0; attempt < 200 && !bound; ++attempt) {
            addr.sin_port = htons(std::uint16_t(ports(pick)));
            bound = ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        }
    } else {
        bound = ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    socklen_t len = sizeof addr;
    if (!bound || ::listen(FListen, 64) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(FListen);
        // The destructor does not run for an object whose constructor throws, so the socket is
        // closed before this.
        throw std::runtime_error("fault proxy: cannot listen on 127.0.0.1");
    }
    FPort = ntohs(addr.sin_port);
    // Started last, when the socket listens and all members, the mutex included, are constructed;
    // the thread uses them at once.
    FAcceptThread = std::thread([this] { acceptLoop(); });
}

TFaultProxy::~TFaultProxy() {
    // The accept thread is joined first, so no connection can be added after the list is taken.
    // The connection threads see the same flag in their waits.
    FStop = true;
    if (FAcceptThread.joinable())
        FAcceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(FMutex);
        connections.swap(FConnections);
    }
    // Joined without holding FMutex: a connection still being served may need it to finish, and
    // the two would wait for each other.
    for (std::thread& t : connections)
        t.join();
}

void TFaultProxy::inject(Fault fault, const std::string& fragment, const std::string& method) {
    std::lock_guard lock(FMutex);
    // Added at the end, and findRule() takes the first match, so a new rule does not override an
    // earlier one that matches the same request; call clear() first to replace it.
    FRules.push_back({fault, fragment, method, {}});
}

void TFaultProxy::rispondi(const std::string& body, const std::string& fragment,
                           const std::string& method) {
    std::lock_guard lock(FMutex);
    FRules.push_back({Fault::Body200, fragment, method, body});
}

void TFaultProxy::clear() {
    std::lock_guard lock(FMutex);
    FRules.clear();
}

void TFaultProxy::refuse() {
    // Connections already accepted are still served; only the accept loop watches this flag.
    FRefuse = true;
    if (FAcceptThread.joinable())
        FAcceptThread.join(); // the listening socket is closed when this returns
}

// Counts requests read whole, including those whose reply a rule then breaks. clear() does not
// reset the count, and an empty fragment counts every request.
int TFaultProxy::received(const std::string& fragment) const {
    std::lock_guard lock(FMutex);
    int n = 0;
    for (const std::string& t : FTargets)
        n += t.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

void TFaultProxy::primaDi(const std::string& metodo, const std::string& frammento,
                          std::string richiesta) {
    std::lock_guard lock(FMutex);
    FBefore.push_back({metodo, frammento, std::move(richiesta)});
}

int TFaultProxy::eseguitiPrimaDi() const {
    std::lock_guard lock(FMutex);
    return FBeforeRun;
}

void TFaultProxy::runBefore(const std::string& method, const std::string& target) {
    std::string request;
    {
        std::lock_guard lock(FMutex);
        const auto it = std::find_if(FBefore.begin(), FBefore.end(), [&](const Before& b) {
            // The method must be equal here; unlike in a rule, an empty one does not stand for any
            // method.
            return b.method == method && target.find(b.fragment) != std::string::npos;
        });
        if (it == FBefore.end())
            return;
        request = std::move(it->request);
        // Taken out under the lock and before sending, so two matching requests arriving together
        // cannot both run it. The lock is then released, since the exchange with the server may be
        // long and other connections need it.
        FBefore.erase(it);
    }
    forward(request); // the server closes the connection after its reply
    std::lock_guard lock(FMutex);
    ++FBeforeRun;
}

const char* TFaultProxy::name(Fault fault) {
    switch (fault) {
    case Fault::Stall:
        return "timeout";
    case Fault::StallMidBody:
        return "timeout mid-body";
    case Fault::CutBody:
        return "body cut mid-transfer";
    case Fault::Reset:
        return "connection reset";
    case Fault::CutJson:
        return "200 with cut JSON";
    case Fault::Status401:
        return "401";
    case Fault::Html404:
        return "404 with HTML";
    case Fault::Status500:
        return "500";
    case Fault::EndlessBody:
        return "endless body";
    case Fault::EndlessHeaders:
        return "endless headers";
    case Fault::HugeLength:
        return "announced length over the bound";
    case Fault::Body200:
        return "200 with another body";
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers that check
    // enum switches can point out a new fault without a label.
    return "?";
}

void TFaultProxy::acceptLoop() {
    // The socket is closed after the loop by this same thread, so it is never closed under a
    // running accept().
    while (!FStop && !FRefuse) {
        if (!readable(FListen))
            continue;
        const int client = ::accept(FListen, nullptr, nullptr);
        if (client < 0)
            continue;
        std::lock_guard lock(FMutex);
        // The thread stays in the list after its connection ends and is joined only by the
        // destructor.
        FConnections.emplace_back([this, client] { serve(client); });
    }
    ::close(FListen);
}

bool TFaultProxy::findRule(const std::string& method, const std::string& target, Rule& rule) const {
    std::lock_guard lock(FMutex);
    for (const Rule& r : FRules) {
        if ((r.method.empty() || r.method == method) &&
            target.find(r.fragment) != std::string::npos) {
            // Copied out, so that the caller can go on using the rule after the lock is released,
            // even if clear() runs meanwhile.
            rule = r;
            return true;
        }
    }
    return false;
}

// Returns everything the server sent until it closed the connection, so `request` must ask for the
// close. The result is empty when the server cannot be reached, and partial when the proxy stops
// midway.
std::string TFaultProxy::forward(const std::string& request) const {
    const int up = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(std::uint16_t(FUpstream));
    std::string response;
    if (up >= 0 && ::connect(up, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        sendAll(up, request)) {
        char buffer[8192];
        for (;;) {
            if (FStop)
                break;
            if (!readable(up))
                continue;
            const ssize_t n = ::recv(up, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            response.append(buffer, std::size_t(n));
        }
    }
    if (up >= 0)
        ::close(up);
    return response;
}

// Keeps the connection open and silent, discarding whatever the client still sends, until the
// client closes it or the proxy stops.
void TFaultProxy::waitForClose(int client) const {
    char buffer[512];
    while (!FStop) {
        if (readable(client) && ::recv(client, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

void TFaultProxy::sendEndless(int client, const std::string& head, const std::string& piece) const {
    if (!sendAll(client, head))
        return;
    // The cap is checked before each piece, so the last one may pass it by less than its own
    // length.
    for (std::size_t sent = head.size(); sent < kEndlessCap && !FStop; sent += piece.size()) {
        // The client stops reading once it gives up: never block on a full socket.
        pollfd p{client, POLLOUT, 0};
        while (!FStop && ::poll(&p, 1, kPollMs) == 0) {
        }
        // A client that has gone shows up either in the poll flags or as a failed send; both end
        // the reply quietly.
        if (FStop || (p.revents & (POLLERR | POLLHUP)) != 0 || !sendAll(client, piece))
            return;
    }
}

// Runs on the connection's own thread and owns `client`, which is closed on each way out.
void TFaultProxy::serve(int client) {
    Request req;
    if (!readRequest(client, FStop, req)) {
        ::close(client);
        return;
    }
    {
        std::lock_guard lock(FMutex);
        FTargets.push_back(req.target);
    }
    // Runs before the rules are looked up, so a request set by primaDi() reaches the server even
    // when the reply to this one is then broken.
    runBefore(req.method, req.target);
    Rule regola{};
    if (!findRule(req.method, req.target, regola)) {
        // The reply is collected whole before any of it goes to the client. If the server could
        // not be reached there is nothing to send, and the client sees the connection end without
        // a reply.
        sendAll(client, forward(closingRequest(req)));
        ::shutdown(client, SHUT_WR);
        // The client has its end of stream already; waiting for it to close avoids a reset, which
        // close() would cause with unread data and which could cost the client the end of the
        // reply.
        waitForClose(client);
        ::close(client);
        return;
    }
    // The head keeps its blank line, so head + body is the reply as received. A reply without a
    // blank line counts as all head, with an empty body.
    const auto upstreamParts = [&](std::string& head, std::string& body) {
        const std::string whole = forward(closingRequest(req));
        const std::size_t end = whole.find("\r\n\r\n");
        head = end == std::string::npos ? whole : whole.substr(0, end + 4);
        body = end == std::string::npos ? std::string() : whole.substr(end + 4);
    };
    std::string head;
    std::string body;
    // Only StallMidBody, CutBody and CutJson pass the request to the server, so a save is carried
    // out there although its reply arrives damaged. With the other faults the server never sees
    // the request.
    switch (regola.fault) {
    case Fault::Stall:
        waitForClose(client);
        break;
    case Fault::StallMidBody:
        upstreamParts(head, body);
        // The head goes out unchanged, so a Content-Length in it still announces the whole body:
        // of 101 bytes announced, 50 arrive.
        sendAll(client, head + body.substr(0, body.size() / 2));
        waitForClose(client);
        break;
    case Fault::CutBody:
        upstreamParts(head, body);
        // The same bytes as for StallMidBody, but the connection is closed at once, so the client
        // meets an early end instead of silence.
        sendAll(client, head + body.substr(0, body.size() / 2));
        break;
    case Fault::Reset: {
        const linger hard{1, 0}; // close() sends RST
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        break;
    }
    case Fault::CutJson:
        upstreamParts(head, body);
        // A new head announces just the half that is sent, so the transfer itself is complete and
        // only the JSON shows the cut.
        sendAll(client, reply("200 OK", "application/json", body.substr(0, body.size() / 2)));
        break;
    case Fault::Status401:
        sendAll(client, reply("401 Unauthorized", "application/json",
                              R"({"error":"Unauthorized","msg":"Utente o password non validi"})",
                              "WWW-Authenticate: Basic realm=\"mlapi\"\r\n"));
        break;
    case Fault::Html404:
        sendAll(client, reply("404 Not Found", "text/html",
                              "<html><body><h1>404 Not Found</h1></body></html>"));
        break;
    case Fault::Status500:
        sendAll(client, reply("500 Internal Server Error", "text/plain", ""));
        break;
    case Fault::Body200:
        sendAll(client, reply("200 OK", "application/json", regola.body));
        break;
    case Fault::EndlessBody: {
        std::string items;
        // Each item is 31 bytes, so the loop stops at 1936 of them, 60016 bytes.
        while (items.size() < 60000)
            items += R"({"cau":"ORD","gg":[8,8,8,8,8]},)";
        char size[32];
        // A chunk starts with its size in hexadecimal, here "ea70" for 60016. The head already
        // carries a first chunk of one byte, the list's opening bracket, and no closing chunk of
        // size zero is ever sent.
        std::snprintf(size, sizeof size, "%zx\r\n", items.size());
        sendEndless(client,
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: "
                    "chunked\r\nConnection: close\r\n\r\n1\r\n[\r\n",
                    size + items + "\r\n");
        break;
    }
    case Fault::EndlessHeaders:
        // No blank line is sent, so the client never reaches the end of the headers; each further
        // one adds 1016 bytes.
        sendEndless(client, "HTTP/1.1 200 OK\r\n",
                    "X-Riempitivo: " + std::string(1000, 'r') + "\r\n");
        break;
    case Fault::HugeLength:
        // The announced length is 50 times 2^30 bytes. Only 8 bytes of body follow before the
        // close, so a client that does not refuse the length sees the body end early.
        sendAll(client, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                        "53687091200\r\nConnection: close\r\n\r\n[{\"cau\":");
        break;
    }
    ::close(client);
}

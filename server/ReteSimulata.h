// The office's network as presenze-devserver plays it: a delay before every answer and a
// bounded bandwidth, and the gzip form of a large reply for a client that accepts it.

#pragma once

#include <QtGlobal>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace httplib {
class DataSink;
}

// The delay and bandwidth of a simulated link (0: none). Read by every worker of the server.
class TReteSimulata {
public:
    TReteSimulata(int latenzaMs, qint64 bytePerSecondo)
        : FLatenza(latenzaMs), FBytePerSecondo(bytePerSecondo) {}

    // Waits the link's delay, before an answer.
    void attendiRisposta() const;
    // Waits as long as `bytes` take over the link.
    void attendiTrasferimento(std::size_t bytes) const;
    // Writes `bytes` bytes of `data` into `sink` at the link's bandwidth; false when the client
    // went away.
    bool scrivi(httplib::DataSink& sink, const char* data, std::size_t bytes) const;
    bool limitata() const { return FBytePerSecondo > 0; }

private:
    int FLatenza;
    qint64 FBytePerSecondo;
};

// `bytes` in the gzip format (RFC 1952), at a quick level; null when zlib fails.
std::shared_ptr<const std::string> comprimiGzip(const std::string& bytes);
// Whether an Accept-Encoding value admits gzip (a "gzip" not given q=0).
bool accettaGzip(const std::string& acceptEncoding);

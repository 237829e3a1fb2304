// What the benchmarks share: presenze-devserver run on a private copy of its data, the synthetic
// company's month downloaded from it, and the document parsed.

#pragma once

#include "JSON/jsonconst.h"
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

// presenze-devserver on 127.0.0.1 and a free port, on a private copy of the seed data,
// for as long as the object lives. PRESENZE_BENCH_DEVSERVER names another server program to
// run (one build's benchmarks against another build's server).
class TDevServerProcess {
public:
    explicit TDevServerProcess(const QStringList& extraArgs = {});
    ~TDevServerProcess();
    TDevServerProcess(const TDevServerProcess&) = delete;
    TDevServerProcess& operator=(const TDevServerProcess&) = delete;

    // 0 when the server did not start; error() says why.
    int port() const { return FPort; }
    // The demo login to it: http://127.0.0.1, its port, group "studio", user and password "demo".
    TJSONServerConnection connessione() const;
    QString error() const { return FError; }
    // Lines of the server's request log holding `fragment`.
    int richieste(const QString& fragment) const;
    // The server's output so far (its request log).
    QString log() const;

private:
    QTemporaryDir FData;
    QProcess FProcess;
    int FPort = 0;
    QString FError;
};

// The month every benchmark reads: March 2024.
inline constexpr int kAnnoSintetico = 2024;
inline constexpr int kMeseSintetico = 3;

// The synthetic company (code 900) of `employees` employees on a server of its own, and the
// month's attendance document as that server sends it.
struct TAziendaSintetica {
    std::unique_ptr<TDevServerProcess> server;
    std::string bytes;
};

// Starts the server and downloads the month; false with `error` set when either fails.
bool avviaAziendaSintetica(int employees, TAziendaSintetica& out, QString& error);
// The month's document alone: the server is stopped once it is downloaded; false, with the
// reason printed, when either fails.
bool documentoSintetico(int employees, TAziendaSintetica& out);
// Registers "`name`/`n`" running `fn(state, n)`, timed in wall time.
benchmark::internal::Benchmark* registra(const char* name, void (*fn)(benchmark::State&, int),
                                         int n);

// The document parsed and checked as the window checks it; raises when it is refused.
TJson leggiDocumento(const std::string& bytes);
// One parse of `bytes` per iteration (freeing the tree is not timed).
void misuraParse(benchmark::State& state, const std::string& bytes);

// presenze-devserver's month reply for the synthetic companies (50, 1,000 and 5,000
// employees): one GET of a month, from the request sent to the last byte received, by a
// client on the same machine over a kept-alive connection.

#include "devserverprocess.h"

#include <QCoreApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <memory>
#include <string>

namespace {

const QDate kMese(kAnnoSintetico, kMeseSintetico, 1);

std::string percorso(const QDate& mese) {
    const QDate ultimo = mese.addDays(mese.daysInMonth() - 1);
    return "/cgi-bin/mlapi/v1/aziende/900/presenze?dal=" +
           mese.toString("yyyy-MM-dd").toStdString() +
           "&al=" + ultimo.toString("yyyy-MM-dd").toStdString();
}

// A server with the synthetic company of `n` employees and a client connected to it.
struct TSessione {
    std::unique_ptr<TDevServerProcess> server;
    std::unique_ptr<httplib::Client> client;

    explicit TSessione(int n) {
        server = std::make_unique<TDevServerProcess>(
            QStringList{"--synthetic-company", QString::number(n), "--seed", "1"});
        if (server->port() == 0)
            return;
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        client->set_basic_auth("demo", "demo");
        client->set_read_timeout(90, 0);
        client->set_write_timeout(90, 0);
        client->set_keep_alive(true);
    }
    bool avviata(benchmark::State& state) const {
        if (client)
            return true;
        state.SkipWithError(server->error().toStdString().c_str());
        return false;
    }
    // The month's bytes; empty, with the benchmark stopped, when the reply is not a 200.
    std::string get(benchmark::State& state, const QDate& mese) {
        httplib::Result res = client->Get(percorso(mese));
        if (!res || res->status != 200 || res->body.empty()) {
            state.SkipWithError("no month document");
            return {};
        }
        return std::move(res->body);
    }
};

void misura(benchmark::State& state, const std::string& ultimo) {
    state.counters["MB"] = double(ultimo.size()) / 1e6;
}

// The same month again and again: what a user who reloads it waits for.
void BM_MeseRipetuto(benchmark::State& state, int n) {
    TSessione s(n);
    if (!s.avviata(state))
        return;
    std::string bytes = s.get(state, kMese);
    for (auto _ : state)
        bytes = s.get(state, kMese);
    misura(state, bytes);
}

// A month nobody asked this server for yet: the document is built from the seed.
void BM_MeseNuovo(benchmark::State& state, int n) {
    TSessione s(n);
    if (!s.avviata(state))
        return;
    QDate mese = kMese;
    std::string bytes;
    for (auto _ : state) {
        mese = mese.addMonths(-1);
        bytes = s.get(state, mese);
    }
    misura(state, bytes);
}

// The month stored by a PUT (not timed) and read back: the stored document is sent.
void BM_MeseDopoPut(benchmark::State& state, int n) {
    TSessione s(n);
    if (!s.avviata(state))
        return;
    std::string bytes = s.get(state, kMese);
    for (auto _ : state) {
        state.PauseTiming();
        const httplib::Result put =
            s.client->Put(percorso(kMese), bytes, "application/json; charset=utf-8");
        if (!put || put->status != 200) {
            state.SkipWithError("PUT refused");
            break;
        }
        state.ResumeTiming();
        bytes = s.get(state, kMese);
    }
    misura(state, bytes);
}

// The first request of a server just started (its start is not timed): what a new user
// of the demo waits for.
void BM_PrimaRichiesta(benchmark::State& state, int n) {
    std::string bytes;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<TSessione>(n);
        if (!s->avviata(state))
            break;
        state.ResumeTiming();
        bytes = s->get(state, kMese);
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    misura(state, bytes);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (int n : {50, 1000, 5000}) {
        const auto reg = [n](const char* name, void (*fn)(benchmark::State&, int)) {
            return registra(name, fn, n)->Unit(benchmark::kMillisecond);
        };
        reg("MeseRipetuto", BM_MeseRipetuto);
        reg("MeseNuovo", BM_MeseNuovo)->Iterations(n >= 5000 ? 5 : 20);
        reg("MeseDopoPut", BM_MeseDopoPut)->Iterations(n >= 5000 ? 5 : 20);
        reg("PrimaRichiesta", BM_PrimaRichiesta)->Iterations(n >= 5000 ? 3 : 10);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The request component and its table: keyed lookups served from the cache of a table of
// 2,000 causali, and a reply of 5,000 rows loaded into a table, with and without the
// request (an in-process cpp-httplib server on 127.0.0.1).

#include "JSON/jsonapi.h"
#include "JSON/jsondataset.h"
#include "JSON/memtable.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr int kContratti = 40;
constexpr int kCodici = 50; // 40 x 50 = 2,000 causali
constexpr int kLookup = 100000;
constexpr int kRighe = 5000;

// 2,000 causali: 40 contracts of 50 codes each, as the causali resource lists them.
TJson causali() {
    TJson lista = TJson::array();
    for (int c = 1; c <= kContratti; ++c)
        for (int k = 1; k <= kCodici; ++k)
            lista.push_back({{"CODICE_CONTRATTO", c},
                             {"CODICE", k},
                             {"DESCRIZIONE", "Causale " + std::to_string(k)},
                             {"TIPO", 1 + k % 4},
                             {"SOTTRAEOREORD", k % 3 != 0 ? "N" : "S"},
                             {"GENERAOREORD", "N"},
                             {"ORE_MAX", 8.0}});
    return lista;
}

// A reply of 5,000 rows with every column type and a nested link object.
TJson righe() {
    TJson lista = TJson::array();
    for (int i = 0; i < kRighe; ++i)
        lista.push_back({{"ID", i},
                         {"CODICE_AZIENDA", i % 300},
                         {"DESCRIZIONE", "Dipendente " + std::to_string(i)},
                         {"DAL", "2024-01-01"},
                         {"AGG", "2024-01-15T08:30:00"},
                         {"ORE", 7.5},
                         {"ATTIVO", true},
                         {"UNITA_PRODUTTIVE", {{"URL", "http://h/x/" + std::to_string(i)}}}});
    return lista;
}

// cpp-httplib on 127.0.0.1 and a free port, in its own thread while the object lives.
// Serves the two lists and counts the requests.
class TServer {
public:
    TServer() {
        FCausali = causali().dump();
        FRighe = righe().dump();
        FServer.Get("/cgi-bin/mlapi/v1/causali",
                    [this](const httplib::Request&, httplib::Response& r) {
                        ++FRichieste;
                        r.set_content(FCausali, "application/json");
                    });
        FServer.Get(R"(/cgi-bin/mlapi/v1/causali/(\d+)/(\d+))",
                    [this](const httplib::Request&, httplib::Response& r) {
                        ++FRichieste;
                        r.set_content("[]", "application/json");
                    });
        FServer.Get("/cgi-bin/mlapi/v1/righe",
                    [this](const httplib::Request&, httplib::Response& r) {
                        ++FRichieste;
                        r.set_content(FRighe, "application/json");
                    });
        FPort = FServer.bind_to_any_port("127.0.0.1");
        if (FPort <= 0)
            throw std::runtime_error("no port for the server");
        FThread = std::thread([this] { FServer.listen_after_bind(); });
        for (int i = 0; i < 5000 && !FServer.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TServer() {
        FServer.stop();
        FThread.join();
    }
    TServer(const TServer&) = delete;
    TServer& operator=(const TServer&) = delete;

    int port() const { return FPort; }
    int richieste() const { return FRichieste.load(); }
    std::size_t byteRighe() const { return FRighe.size(); }

private:
    httplib::Server FServer;
    std::thread FThread;
    int FPort = 0;
    std::atomic<int> FRichieste{0};
    std::string FCausali;
    std::string FRighe;
};

TServer& server() {
    static TServer s;
    return s;
}

TJSONServerConnection& connessione() {
    static TJSONServerConnection conn = [] {
        TJSONServerConnection c;
        c.Host = QStringLiteral("http://127.0.0.1");
        c.Port = server().port();
        c.User = QStringLiteral("demo");
        c.Password = QStringLiteral("demo");
        return c;
    }();
    return conn;
}

// The key of the i-th lookup: every causale in turn (0), always the first row (1), always
// the last row (2). The two fixed keys show whether a lookup's cost grows with the row's
// position in the table.
std::pair<int, int> chiave(int modo, int i) {
    switch (modo) {
    case 1:
        return {1, 1};
    case 2:
        return {kContratti, kCodici};
    default:
        return {1 + i % kContratti, 1 + (i / kContratti) % kCodici};
    }
}

// 100,000 keyed lookups per iteration on a component whose table holds the 2,000 causali,
// loaded by one request before timing; the handler reads a column of the found row.
void BM_LookupCache(benchmark::State& state) {
    const int modo = int(state.range(0));
    TJSONApi api;
    api.SetServerConnection(&connessione());
    api.Get(connessione().serviceUrl(QStringLiteral("causali")));
    if (api.GetDataset()->RecordCount() != kContratti * kCodici) {
        state.SkipWithError("the causali were not loaded");
        return;
    }
    long sottraggono = 0;
    api.SetOnSuccess([&](TJSONApi& a, const TJson*, const TJSONApiArgs&) {
        if (a.GetDataset()->FieldByName(QStringLiteral("SOTTRAEOREORD")).AsString() == u"S")
            ++sottraggono;
    });
    const QString campi = QStringLiteral("CODICE_CONTRATTO;CODICE");
    const int prima = server().richieste();
    for (auto _ : state) {
        for (int i = 0; i < kLookup; ++i) {
            const auto [c, k] = chiave(modo, i);
            api.GetByFields(connessione().serviceUrl(QStringLiteral("causali/%1/%2").arg(c).arg(k)),
                            campi, QVariantList{c, k}, TJSONApiArgs{i, c, k});
        }
    }
    benchmark::DoNotOptimize(sottraggono);
    state.SetItemsProcessed(state.iterations() * kLookup);
    state.counters["requests"] = server().richieste() - prima;
}

// The same lookups on the table alone (TJSONDataset::Locate and Filter), without the
// component's log and handler.
void BM_LocateFilter(benchmark::State& state) {
    const int modo = int(state.range(0));
    TJson lista = causali();
    TJSONDataset d;
    d.SetJSON(&lista);
    d.Load(false);
    const QString campi = QStringLiteral("CODICE_CONTRATTO;CODICE");
    for (auto _ : state) {
        for (int i = 0; i < kLookup; ++i) {
            const auto [c, k] = chiave(modo, i);
            d.ResetFilter();
            const QVariantList v{c, k};
            if (d.Locate(campi, v))
                d.Filter(campi, v);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookup);
}

// The 5,000-row reply, already parsed, loaded into a new table (columns made from the
// first row) or into a table that already has its columns and rows (rows replaced).
void BM_CaricaRighe(benchmark::State& state) {
    const bool tabellaNuova = state.range(0) == 0;
    TJson lista = righe();
    auto d = std::make_unique<TJSONDataset>();
    d->SetJSON(&lista);
    d->Load(false);
    for (auto _ : state) {
        if (tabellaNuova) {
            state.PauseTiming();
            d = std::make_unique<TJSONDataset>();
            d->SetJSON(&lista);
            state.ResumeTiming();
        }
        d->Load(false);
        benchmark::DoNotOptimize(d->Dataset()->RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRighe);
}

// The reply's text to a JSON value: the parse part of a request.
void BM_ParseRighe(benchmark::State& state) {
    const std::string testo = righe().dump();
    for (auto _ : state) {
        TJson v = TJson::parse(testo);
        benchmark::DoNotOptimize(v);
    }
    state.counters["MB"] = double(testo.size()) / 1e6;
}

// TJSONApi::Get of the 5,000 rows: request, transfer, parse and load into the table.
void BM_RichiestaECarica(benchmark::State& state) {
    TJSONApi api;
    api.SetServerConnection(&connessione());
    const QString url = connessione().serviceUrl(QStringLiteral("righe"));
    for (auto _ : state) {
        api.Get(url);
        if (api.GetDataset()->RecordCount() != kRighe) {
            state.SkipWithError("the rows were not loaded");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRighe);
    state.counters["MB"] = double(server().byteRighe()) / 1e6;
}

} // namespace

BENCHMARK(BM_LookupCache)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LocateFilter)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaricaRighe)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseRighe)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RichiestaECarica)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

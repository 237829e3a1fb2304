// The register's batch commands against presenze-devserver at 20 ms per answer: the close of
// work of 100 companies, the review of 100 companies of 50 employees, and the summary per
// causale of 100 companies exported once they are read.

#include "devserverprocess.h"
#include "presenze/model/lotto/LottoAziende.h"
#include "presenze/model/lotto/RiepilogoCausali.h"
#include "JSON/trace.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QDate kMese(kAnnoSintetico, kMeseSintetico, 1);

// A private per-user folder and trace, the server of `aziende` synthetic companies of
// `dipendenti` employees each, and the connection to it.
struct TUfficio {
    QTemporaryDir home;
    std::unique_ptr<TDevServerProcess> server;
    TJSONServerConnection conn;
    std::vector<TVoceLotto> voci;

    TUfficio(int aziende, int dipendenti) {
        qputenv("LOCALAPPDATA", home.path().toLocal8Bit());
        TTrace::setFilePath(home.filePath(QStringLiteral("presenze.slog")));
        server = std::make_unique<TDevServerProcess>(
            QStringList{"--latency", "20", "--synthetic-office", QString::number(aziende),
                        "--office-employees", QString::number(dipendenti)});
        conn = server->connessione();
        for (int a = 0; a < aziende; ++a)
            voci.push_back({2001 + a, 0, QStringLiteral("Cliente Sintetico %1").arg(2001 + a), {}});
    }
    ~TUfficio() {
        TTrace::setFilePath(QString());
        qunsetenv("LOCALAPPDATA");
    }
    bool ok(benchmark::State& state) const {
        if (server->port() > 0)
            return true;
        state.SkipWithError(server->error().toStdString().c_str());
        return false;
    }
};

int riuscite(const std::vector<TEsitoLotto>& esiti) {
    int n = 0;
    for (const TEsitoLotto& e : esiti)
        n += e.stato == TEsitoLotto::TStato::Riuscito ? 1 : 0;
    return n;
}

// "Chiusura lavori" of 100 companies: one request each, in turn.
void BM_ChiusuraLavori100(benchmark::State& state) {
    TUfficio u(100, 5);
    if (!u.ok(state))
        return;
    int fatte = 0;
    for (auto _ : state) {
        TLottoAziende lotto(u.conn, kMese);
        fatte = riuscite(lotto.esegui(TLottoAziende::TComando::ChiusuraLavori, u.voci));
    }
    state.counters["riuscite"] = fatte;
}

// "Verifica" of 100 companies of 50 employees: each month read and reviewed.
void BM_Verifica100x50(benchmark::State& state) {
    TUfficio u(100, 50);
    if (!u.ok(state))
        return;
    int fatte = 0;
    for (auto _ : state) {
        TLottoAziende lotto(u.conn, kMese);
        fatte = riuscite(lotto.esegui(TLottoAziende::TComando::Verifica, u.voci));
    }
    state.counters["riuscite"] = fatte;
}

// The summary of 100 companies of 50 employees, read once (not timed): its rows made and
// written as XLSX and as CSV.
void BM_EsportaRiepilogo100(benchmark::State& state) {
    TUfficio u(100, 50);
    if (!u.ok(state))
        return;
    TLottoAziende lotto(u.conn, kMese);
    const std::vector<TEsitoLotto> esiti = lotto.esegui(TLottoAziende::TComando::Riepilogo, u.voci);
    QTemporaryDir cartella;
    size_t righe = 0;
    for (auto _ : state) {
        const std::vector<TRigaRiepilogo> r = TRiepilogoCausali::righe(
            u.voci, esiti, lotto.descrizioniCausali(), lotto.descrizioniTipi());
        QString errore;
        if (!TRiepilogoCausali::scriviXlsx(r, cartella.filePath(QStringLiteral("r.xlsx")),
                                           errore)) {
            state.SkipWithError(errore.toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(TRiepilogoCausali::comeCsv(r));
        righe = r.size();
    }
    state.counters["righe"] = double(righe);
    state.counters["riuscite"] = riuscite(esiti);
}

} // namespace

BENCHMARK(BM_ChiusuraLavori100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Verifica100x50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EsportaRiepilogo100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

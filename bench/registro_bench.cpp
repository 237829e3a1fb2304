// The register of the work done: one event recorded (what the attendance window's thread
// pays at each load or save), and the month's summary read from a register holding a year
// of events for 1,000 companies.
#include "registro/registrolavoro.h"
#include "registropieno.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A register with a year of events for 1,000 companies.
struct TRegistroPieno {
    QTemporaryDir dir;
    std::unique_ptr<TRegistroLavoro> registro;
    TRegistroPieno() {
        registro = std::make_unique<TRegistroLavoro>(dir.filePath("registro.sqlite"));
        riempiRegistro(*registro, QStringLiteral("studio"),
                       QStringLiteral("https://studio.example:443"), QDate(2024, 12, 1));
    }
};

TRegistroPieno& pieno() {
    static TRegistroPieno r;
    return r;
}

void BM_RegistraEvento(benchmark::State& state) {
    TRegistroPieno& r = pieno();
    int i = 0;
    for (auto _ : state) {
        ++i;
        TEventoLavoro e;
        e.mese = {QStringLiteral("studio"), QStringLiteral("https://studio.example:443"),
                  1 + i % 1000, 0, QDate(2025, 1, 1)};
        e.tipo = TTipoEvento::Salvato;
        e.quando = QDateTime::currentDateTimeUtc();
        e.utente = QStringLiteral("demo");
        e.modificati = i % 40;
        e.anomalie = i % 3;
        r.registro->registra(e);
    }
}

void BM_RiepilogoMese(benchmark::State& state) {
    TRegistroPieno& r = pieno();
    std::size_t righe = 0;
    for (auto _ : state)
        righe = r.registro
                    ->riepilogo(QStringLiteral("studio"),
                                QStringLiteral("https://studio.example:443"), QDate(2024, 6, 1))
                    .size();
    state.counters["aziende"] = double(righe);
}

// Opening the register as a window does at its first event (with the file check).
void BM_Apri(benchmark::State& state) {
    TRegistroPieno& r = pieno();
    const QString percorso = r.dir.filePath("registro.sqlite");
    for (auto _ : state) {
        TRegistroLavoro altro(percorso);
        benchmark::DoNotOptimize(altro.isAperto());
    }
}

} // namespace

BENCHMARK(BM_RegistraEvento)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RiepilogoMese)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Apri)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The register of the work done: one event recorded (what the attendance window's thread
// pays at each load or save), and the month's summary read from a register holding a year
// of events for 1,000 companies.
#include "registro/registrolavoro.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

TEventoLavoro evento(int azienda, const QDate& mese, TTipoEvento tipo, int i) {
    TEventoLavoro e;
    e.mese = {QStringLiteral("studio"), QStringLiteral("https://studio.example:443"), azienda, 0,
              mese};
    e.tipo = tipo;
    e.quando = QDateTime(mese.addDays(i % 28), QTime(9, i % 60), Qt::UTC);
    e.utente = QStringLiteral("demo");
    if (tipo == TTipoEvento::Salvato) {
        e.modificati = i % 40;
        e.anomalie = i % 3;
    }
    return e;
}

// A register with a year of events: for each of 1,000 companies and 12 months, two loads,
// two saves and a close of work.
struct TRegistroPieno {
    QTemporaryDir dir;
    std::unique_ptr<TRegistroLavoro> registro;
    TRegistroPieno() {
        registro = std::make_unique<TRegistroLavoro>(dir.filePath("registro.sqlite"));
        int i = 0;
        for (int m = 1; m <= 12; ++m) {
            for (int azienda = 1; azienda <= 1000; ++azienda) {
                const QDate mese(2024, m, 1);
                for (const TTipoEvento t :
                     {TTipoEvento::Caricato, TTipoEvento::Salvato, TTipoEvento::Caricato,
                      TTipoEvento::Salvato, TTipoEvento::ChiusuraLavori})
                    registro->registra(evento(azienda, mese, t, ++i));
            }
        }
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
        r.registro->registra(evento(1 + i % 1000, QDate(2025, 1, 1), TTipoEvento::Salvato, i));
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

// Time-clock punches into hours for 5,000 employees × 22 days × 4 punches (440,000): the
// computation alone (in the file's order and shuffled), and the clock's log read and computed.
#include "presenze/model/importazione/RegistroTimbrature.h"
#include "presenze/model/importazione/Timbrature.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace {

// Times how TTimbrature turns a month of synthetic punches into computed days, either straight
// from a vector or after TRegistroTimbrature has parsed the same punches from log text. The
// punches, the employee context and the rules are built before the timed loop, and they share this
// month and the employee keys "1" to n. Both benchmarks pass each result to riporta with the clock
// paused, so a run whose days are not all writable ends in an exception instead of a time.
const QDate kMese(2024, 4, 1);

// The working days of April 2024 (22), with the weekends left out.
std::vector<QDate> giorniLavorativi() {
    std::vector<QDate> out;
    for (QDate d = kMese; d.month() == kMese.month(); d = d.addDays(1)) {
        if (d.dayOfWeek() <= 5)
            out.push_back(d);
    }
    return out;
}

// Every employee's day: 08:00, 12:00, 13:00 and 17:00, each a few minutes early or late,
// with the direction; as the clock lists them (employee by employee, day by day).
std::vector<TTimbratura> timbrature(int dipendenti) {
    // The fixed seed gives the same punches on each run, so timings can be compared.
    std::mt19937 caso(1);
    std::uniform_int_distribution<int> scarto(-7, 7);
    std::vector<TTimbratura> out;
    const std::vector<QDate> giorni = giorniLavorativi();
    out.reserve(std::size_t(dipendenti) * giorni.size() * 4);
    int riga = 0;
    for (int d = 1; d <= dipendenti; ++d) {
        const QString chiave = QString::number(d);
        for (const QDate& g : giorni) {
            for (const int minuto : {8 * 60, 12 * 60, 13 * 60, 17 * 60}) {
                const TVerso v =
                    minuto == 12 * 60 || minuto == 17 * 60 ? TVerso::Uscita : TVerso::Entrata;
                // Minutes count from midnight: 8 * 60 with an offset of 5 gives 485, or 08:05. The
                // line number starts at 1 and stays with its punch when the vector is shuffled
                // later.
                out.push_back({chiave, g, minuto + scarto(caso), v, ++riga});
            }
        }
    }
    return out;
}

// Keys come from QString::number, as in timbrature(), so each punch finds its employee. Every
// employee gets the same full bit mask and the same 8 in all 32 entries.
TContestoTimbrature contesto(int dipendenti) {
    TContestoTimbrature c;
    c.inizioMese = kMese;
    c.fineMese = kMese.addDays(kMese.daysInMonth() - 1);
    std::array<double, 32> hlv{};
    hlv.fill(8);
    for (int d = 1; d <= dipendenti; ++d)
        c.dipendenti.insert(QString::number(d), {true, {}, ~std::uint32_t(0), hlv});
    return c;
}

// The generated offsets reach 7 minutes while the tolerance is 5, so the data has punches on both
// sides of it.
TRegoleTimbrature regole() {
    TRegoleTimbrature r;
    r.arrotondamento = TRegoleTimbrature::TArrotondamento::EntrateSuUsciteGiu;
    r.intervallo = 15;
    r.tolleranza = 5;
    r.pausaMinuti = 30;
    r.causaleEccedenza = 20;
    return r;
}

// The clock's log of the same punches: id, date and time, state fields (3: 0 in, 1 out).
QByteArray registro(const std::vector<TTimbratura>& t) {
    QByteArray out;
    out.reserve(qsizetype(t.size()) * 40);
    for (const TTimbratura& x : t) {
        // Employee 1 entering at minute 485 on 1 April gives the id padded to six characters, then
        // 2024-04-01 08:05:17, 1, 0, 1, 0, separated by tabs. That is 35 bytes, within the 40
        // reserved. The direction is field 3 counting from 0, the number BM_RegistroACalcolo
        // passes to the reader.
        out += QStringLiteral("%1\t%2 %3:%4:17\t1\t%5\t1\t0\n")
                   .arg(x.dipendente.rightJustified(6), x.data.toString(Qt::ISODate))
                   .arg(x.minuto / 60, 2, 10, QLatin1Char('0'))
                   .arg(x.minuto % 60, 2, 10, QLatin1Char('0'))
                   .arg(x.verso == TVerso::Entrata ? 0 : 1)
                   .toLatin1();
    }
    return out;
}

void riporta(benchmark::State& state, const TTimbrature& calcolo, std::size_t timbrature) {
    if (calcolo.giorniDaScrivere() != int(calcolo.giorni().size()))
        throw std::runtime_error("days with anomalies");
    state.counters["timbrature"] = double(timbrature);
    state.counters["giorni"] = double(calcolo.giorni().size());
}

// With 5,000 employees there are 5,000 × 22 × 4 = 440,000 punches. Shuffling happens once, before
// the loop, with its own fixed seed. The result is destroyed after timing resumes, so freeing it
// is part of the measure.
void BM_Calcolo(benchmark::State& state, bool mescolate) {
    const int n = int(state.range(0));
    std::vector<TTimbratura> t = timbrature(n);
    if (mescolate)
        std::shuffle(t.begin(), t.end(), std::mt19937(2));
    const TContestoTimbrature c = contesto(n);
    const TRegoleTimbrature r = regole();
    for (auto _ : state) {
        const TTimbrature calcolo(t, r, c);
        benchmark::DoNotOptimize(calcolo.giorni().data());
        state.PauseTiming();
        riporta(state, calcolo, t.size());
        state.ResumeTiming();
    }
}

// The log's bytes to the days computed: lines read, punches sorted, paired and computed.
void BM_RegistroACalcolo(benchmark::State& state) {
    const int n = int(state.range(0));
    const QByteArray dati = registro(timbrature(n));
    const TContestoTimbrature c = contesto(n);
    const TRegoleTimbrature r = regole();
    state.counters["MB"] = double(dati.size()) / 1e6;
    for (auto _ : state) {
        QString errore;
        const std::optional<TRegistroTimbrature> letto =
            TRegistroTimbrature::leggiDati(dati, QStringLiteral("att.dat"), 3, r, errore);
        // A refused line also stops the run, since skipping it would time a smaller computation.
        if (!letto || !letto->rifiuti().empty())
            throw std::runtime_error("log refused");
        const TTimbrature calcolo(letto->timbrature(), r, c);
        benchmark::DoNotOptimize(calcolo.giorni().data());
        state.PauseTiming();
        riporta(state, calcolo, letto->timbrature().size());
        state.ResumeTiming();
    }
}

} // namespace

// Name() replaces the name the macro would build from the function and the case.
BENCHMARK_CAPTURE(BM_Calcolo, InOrdine, false)
    ->Name("Calcolo")
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Calcolo, Mescolate, true)
    ->Name("CalcoloMescolate")
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RegistroACalcolo)
    ->Name("RegistroACalcolo")
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever remains is a mistyped option.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

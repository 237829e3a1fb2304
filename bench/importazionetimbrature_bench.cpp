// The import of a month of punches for the synthetic company of 5,000 employees: a CSV of
// 4 punches a working day read, mapped, computed and previewed, then the days written; the
// same punches as the clock's plain-text log (six fields a line: over the cell bound).
#include "devserverprocess.h"
#include "presenze/model/dipendentecompatto.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/documentoricevuto.h"
#include "presenze/model/importazione/Timbrature.h"
#include "presenze/model/importazione/importazione.h"
#include "presenze/model/scritturaore.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <stdexcept>

namespace {

const QDate kMese(kAnnoSintetico, kMeseSintetico, 1);

std::map<int, TAziendaSintetica>& aziende() {
    static std::map<int, TAziendaSintetica> a;
    return a;
}

std::unique_ptr<TDocumentoPresenze> documento(int n) {
    TMeseRicevuto letto = TMeseRicevuto::leggi(QByteArray::fromStdString(aziende()[n].bytes));
    if (!letto.isJson() || !letto.problema().isEmpty())
        throw std::runtime_error("month refused");
    auto d = std::make_unique<TDocumentoPresenze>();
    d->carica(std::move(letto), {900, 0, kMese, kMese});
    return d;
}

// Every employee with a code and a causale of ordinary hours, on the first 22 days of his
// contract: 08:00, 12:00, 13:00 and 17:00 a few minutes off, with the direction, as the
// clock lists them: a CSV, or (`registro`) the clock's log. The punches' count in `righe`.
QByteArray csv(const TDocumentoPresenze& d, qint64& righe, bool registro = false) {
    std::mt19937 caso(1);
    std::uniform_int_distribution<int> scarto(-7, 7);
    QByteArray out = registro ? QByteArray() : QByteArray("Matricola;Data;Ora;Verso\n");
    righe = 0;
    for (int i = 0; i < d.numeroDipendenti(); ++i) {
        const TDipendenteCompatto* c = d.compatto(i);
        if (c == nullptr || c->codice.isEmpty() || c->primaDelTipo(TC_OreOrdinarie) < 0)
            continue;
        const QByteArray codice = c->codice.toUtf8();
        int giorni = 0;
        for (int g = 1; g <= kMese.daysInMonth() && giorni < 22; ++g) {
            const QDate data = kMese.addDays(g - 1);
            if ((c->conContratto & (std::uint32_t(1) << g)) == 0)
                continue;
            ++giorni;
            const QByteArray testoData = data.toString(registro ? QStringLiteral("yyyy-MM-dd")
                                                                : QStringLiteral("dd/MM/yyyy"))
                                             .toLatin1();
            for (const int minuto : {8 * 60, 12 * 60, 13 * 60, 17 * 60}) {
                const int m = minuto + scarto(caso);
                const bool uscita = minuto == 12 * 60 || minuto == 17 * 60;
                ++righe;
                if (registro) {
                    out += codice + '\t' + testoData + ' ' +
                           QByteArray::number(m / 60).rightJustified(2, '0') + ':' +
                           QByteArray::number(m % 60).rightJustified(2, '0') + ":00\t1\t" +
                           (uscita ? "1" : "0") + "\t1\t0\n";
                    continue;
                }
                out += codice + ';' + testoData + ';' +
                       QByteArray::number(m / 60).rightJustified(2, '0') + ':' +
                       QByteArray::number(m % 60).rightJustified(2, '0') + ';' +
                       (uscita ? "U\n" : "E\n");
            }
        }
    }
    return out;
}

// The catalogue's stand-in: every causale looked up is one of ordinary hours of the contract
// (the lookups are a handful, once per contract and causale).
TCatalogoCausali catalogo() {
    return TCatalogoCausali(
        [](const TCatalogoCausali::TRichiesta& r) {
            if (r.valori.size() < 2)
                return TCatalogoCausali::TRisposta{{}, QStringLiteral("nessun servizio")};
            return TCatalogoCausali::TRisposta{QVariantMap{{"CODICE_CONTRATTO", r.valori[0]},
                                                           {"CODICE", r.valori[1]},
                                                           {"ORDINARIE", "Y"},
                                                           {"SOTTRAEOREORD", "N"},
                                                           {"GENERAOREORD", "Y"}},
                                               {}};
        },
        [] {
            return std::vector<TTipoCausale>{{1, "ORDINARIE"}};
        });
}

struct TImport {
    TFoglio foglio;
    TMappaturaImport mappatura;
};

TImport leggi(const QByteArray& dati) {
    QString errore;
    std::optional<TCartella> c = foglio::leggiCartellaDati(dati, QStringLiteral("t.csv"), errore);
    if (!c)
        throw std::runtime_error("file refused");
    const std::optional<TMappaturaImport> m = riconosciMappatura(c->fogli[0], kMese);
    if (!m || m->disposizione != TMappaturaImport::TDisposizione::Timbrature)
        throw std::runtime_error("not punches");
    return {std::move(c->fogli[0]), *m};
}

// The bytes of the file to the preview: read, mapped, punches computed, cells found.
void anteprima(benchmark::State& state, int n, bool registro) {
    const std::unique_ptr<TDocumentoPresenze> d = documento(n);
    TScritturaOre scrittura(*d, catalogo(), [](int) { return std::nullopt; });
    qint64 righe = 0;
    const QByteArray dati = csv(*d, righe, registro);
    for (auto _ : state) {
        const TImport letto = leggi(dati);
        const TAnteprimaImport a = anteprimaImport(letto.foglio, letto.mappatura, *d, scrittura);
        benchmark::DoNotOptimize(a.modifiche.data());
        state.PauseTiming();
        state.counters["timbrature"] = double(righe);
        state.counters["celle"] = double(a.modifiche.size());
        state.counters["rifiuti"] = double(a.rifiuti.size());
        state.ResumeTiming();
    }
}

void BM_Anteprima(benchmark::State& state, int n) {
    anteprima(state, n, false);
}

// The same from the clock's log.
void BM_AnteprimaRegistro(benchmark::State& state, int n) {
    anteprima(state, n, true);
}

// The preview's cells written as one gesture, on a month loaded afresh each round.
void BM_Importa(benchmark::State& state, int n) {
    qint64 righe = 0;
    const QByteArray dati = csv(*documento(n), righe);
    const TImport letto = leggi(dati);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TDocumentoPresenze> d = documento(n);
        auto scrittura =
            std::make_unique<TScritturaOre>(*d, catalogo(), [](int) { return std::nullopt; });
        const TAnteprimaImport a = anteprimaImport(letto.foglio, letto.mappatura, *d, *scrittura);
        state.ResumeTiming();
        const int scritte = importa(a, *scrittura);
        state.PauseTiming();
        if (scritte != int(a.modifiche.size()))
            throw std::runtime_error("cells not written");
        state.counters["celle"] = double(scritte);
        scrittura.reset();
        d.reset();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    constexpr int n = 5000;
    if (!documentoSintetico(n, aziende()[n]))
        return 1;
    registra("TimbratureAnteprima", BM_Anteprima, n)->Unit(benchmark::kMillisecond);
    registra("TimbratureAnteprimaRegistro", BM_AnteprimaRegistro, n)->Unit(benchmark::kMillisecond);
    registra("TimbratureImporta", BM_Importa, n)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    aziende().clear();
    return 0;
}

// The month's review on the synthetic companies of presenze-devserver (1,000 and 5,000
// employees): the anomaly scan of every employee, the recomputation after one edit, one
// employee compared with the month as loaded, and the full recomputation after a
// replacement of the document.

#include "devserverprocess.h"
#include "presenze/model/ObjDipendenteU.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/presenzedoc.h"
#include "presenze/model/verifica/verificapresenze.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>

namespace {

const QDate kMese(kAnnoSintetico, kMeseSintetico, 1);
const TMesePresenze kMesePresenze{900, 0, kMese, QDate(kAnnoSintetico, kMeseSintetico, 31)};

std::map<int, TAziendaSintetica>& aziende() {
    static std::map<int, TAziendaSintetica> a;
    return a;
}

// One cell edit of employee `i` through the accessor: hours of its first ordinary causale
// on a day, alternating between two values; the workable hours when it has none.
void modifica(TDocumentoPresenze& documento, int i, int passo) {
    std::optional<TObjDipendente> dip = documento.dipendente(i % documento.numeroDipendenti());
    if (!dip)
        return;
    const TJson* ordinarie = dip->getjCauByTipoCausale(1);
    const int giorno = 1 + (passo % kMese.daysInMonth());
    const double ore = passo % 2 == 0 ? 3.5 : 4.0;
    if (ordinarie == nullptr || !dip->causale(*ordinarie).setOreDelGiorno(giorno, ore))
        dip->setOreLavorabili(giorno, ore);
}

// Every 20th employee edited, their changes recomputed.
void modificaMolti(TDocumentoPresenze& documento, TVerificaPresenze& verifica) {
    for (int i = 0; i < documento.numeroDipendenti(); i += 20)
        modifica(documento, i, i);
    verifica.aggiorna();
}

// anomalieDipendente over every employee of the document.
void BM_Anomalie(benchmark::State& state, int n) {
    const TJson doc = leggiDocumento(aziende()[n].bytes);
    const TJson* lista = jArray(doc, K_Dipendenti);
    std::size_t anomalie = 0;
    std::size_t conAnomalie = 0;
    for (auto _ : state) {
        anomalie = 0;
        conAnomalie = 0;
        for (const TJson& d : *lista) {
            const std::vector<TAnomalia> a = anomalieDipendente(d, kMese);
            anomalie += a.size();
            conAnomalie += a.empty() ? 0 : 1;
        }
        benchmark::DoNotOptimize(anomalie);
    }
    state.counters["anomalies"] = double(anomalie);
    state.counters["employees_with"] = double(conAnomalie);
}

// One cell edit of one employee, then aggiorna() (its changes and anomalies recomputed),
// with every 20th employee already changed. Draining the event loop of the turn the edit
// asked for is not timed.
void BM_AggiornaDopoModifica(benchmark::State& state, int n) {
    TDocumentoPresenze documento;
    documento.carica(leggiDocumento(aziende()[n].bytes), kMesePresenze);
    TVerificaPresenze verifica(documento);
    modificaMolti(documento, verifica);
    const int dip = documento.numeroDipendenti() / 2 + 1;
    int passo = 0;
    for (auto _ : state) {
        modifica(documento, dip, passo++);
        verifica.aggiorna();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["employees_changed"] = double(verifica.modifiche().size());
}

// One employee decoded from the month as loaded and compared with the live one.
void BM_ConfrontoConCaricato(benchmark::State& state, int n) {
    TDocumentoPresenze documento;
    documento.carica(leggiDocumento(aziende()[n].bytes), kMesePresenze);
    const int numero = documento.numeroDipendenti();
    for (int i = 0; i < numero; i += 20)
        modifica(documento, i, i);
    int i = 0;
    for (auto _ : state) {
        const TModificheDipendente m = confrontaDipendente(
            documento.statoCaricato().dipendente(std::size_t(i)), *documento.jsonDipendente(i));
        benchmark::DoNotOptimize(m.ore.data());
        i = (i + 20) % numero;
    }
}

// The recomputation of every employee after a replacement (a restore point with every
// 20th employee changed): each scanned, and those not encoded as loaded compared with the
// month as loaded. The replacement itself is not timed (documentoSostituito is announced
// again); as after a restore, the copy of the live document reuses every encoding.
void BM_RifaiDopoSostituzione(benchmark::State& state, int n) {
    TDocumentoPresenze documento;
    documento.carica(leggiDocumento(aziende()[n].bytes), kMesePresenze);
    TVerificaPresenze verifica(documento);
    modificaMolti(documento, verifica);
    documento.sostituisci(documento.documento());
    for (auto _ : state) {
        Q_EMIT documento.documentoSostituito();
        benchmark::DoNotOptimize(verifica.modifiche().size());
    }
    state.counters["employees_changed"] = double(verifica.modifiche().size());
    state.counters["employees_anomalies"] = double(verifica.anomalie().size());
}

// The whole replacement by another document (a saved restore point), with or without a
// review attached: the document installed, the old one freed, and with the review every
// employee encoded once, scanned, and compared when it differs from the month as loaded.
// The copy handed over is made outside the timing.
void BM_Sostituisci(benchmark::State& state, int n, bool conVerifica) {
    TDocumentoPresenze documento;
    documento.carica(leggiDocumento(aziende()[n].bytes), kMesePresenze);
    std::optional<TVerificaPresenze> verifica;
    if (conVerifica)
        verifica.emplace(documento);
    for (int i = 0; i < documento.numeroDipendenti(); i += 20)
        modifica(documento, i, i);
    for (auto _ : state) {
        state.PauseTiming();
        TJson copia = documento.documento();
        state.ResumeTiming();
        documento.sostituisci(std::move(copia));
    }
}

// A month loaded with a review attached: the document installed, the copy of the month as
// loaded encoded, every employee scanned. The parse is not timed.
void BM_CaricaConVerifica(benchmark::State& state, int n) {
    TDocumentoPresenze documento;
    TVerificaPresenze verifica(documento);
    for (auto _ : state) {
        state.PauseTiming();
        TJson doc = leggiDocumento(aziende()[n].bytes);
        state.ResumeTiming();
        documento.carica(std::move(doc), kMesePresenze);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    for (int n : {1000, 5000}) {
        if (!documentoSintetico(n, aziende()[n]))
            return 1;
        const auto reg = [n](const char* name, void (*fn)(benchmark::State&, int)) {
            return registra(name, fn, n);
        };
        reg("Anomalie", BM_Anomalie)->Unit(benchmark::kMillisecond);
        reg("AggiornaDopoModifica", BM_AggiornaDopoModifica)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(2000);
        reg("ConfrontoConCaricato", BM_ConfrontoConCaricato)->Unit(benchmark::kMicrosecond);
        reg("RifaiDopoSostituzione", BM_RifaiDopoSostituzione)->Unit(benchmark::kMillisecond);
        for (const bool conVerifica : {false, true}) {
            benchmark::RegisterBenchmark(
                (std::string(conVerifica ? "SostituisciConVerifica/" : "Sostituisci/") +
                 std::to_string(n))
                    .c_str(),
                BM_Sostituisci, n, conVerifica)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(10);
        }
        reg("CaricaConVerifica", BM_CaricaConVerifica)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    aziende().clear();
    return 0;
}

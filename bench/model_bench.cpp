// The attendance document with the synthetic companies of presenze-devserver (50, 1,000
// and 5,000 employees): parse, serialise, snapshots for the undo list and restore (whole
// and in place), a save's merge with the server's copy, the auto-save's share of the user-interface
// thread, the memory held by 20 snapshots, and the recomputation of ordinary hours over every
// employee and day of the month.

#include "devserverprocess.h"
#include "presenze/model/ListaCircolareU.h"
#include "presenze/model/ObjDipendenteU.h"
#include "presenze/model/ScritturaStati.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/documentoricevuto.h"
#include "presenze/model/fusione/fusionemese.h"
#include "presenze/model/presenzedoc.h"
#include "presenze/model/statopresenze.h"
#include "JSON/LocalOptionU.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QDate kMese(kAnnoSintetico, kMeseSintetico, 1);
constexpr int kStati = 20;

std::map<int, TAziendaSintetica>& aziende() {
    static std::map<int, TAziendaSintetica> a;
    return a;
}

TJson& dipendenti(TJson& doc) {
    TJson* lista = jArray(doc, K_Dipendenti);
    if (lista == nullptr || lista->empty())
        throw std::runtime_error("document without employees");
    return *lista;
}

// Bytes the allocator has handed out and not got back (all arenas, mmap'd blocks included).
double heapInUso() {
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks) + double(mi.hblkhd);
}

// One edit gesture on employee `i`: hours of its first ordinary causale on a day, through
// the accessor that marks the employee in the register; the notes when it has no such
// causale.
void modifica(TJson& lista, std::size_t i, TRegistroModifiche& registro) {
    TObjDipendente dip(lista[i % lista.size()], i % lista.size(), &registro);
    const TJson* ordinarie = dip.getjCauByTipoCausale(1);
    const int giorno = 1 + int(i % std::size_t(kMese.daysInMonth()));
    if (ordinarie != nullptr) {
        TObjCausale oc = dip.causale(*ordinarie);
        if (oc.setOreDelGiorno(giorno, oc.getOreDelGiornoByTipo(giorno) == 4.0 ? 3.5 : 4.0))
            return;
    }
    dip.setComunicazioni(QStringLiteral("Nota %1").arg(i));
}

void BM_Parse(benchmark::State& state, int n) {
    misuraParse(state, aziende()[n].bytes);
}

void BM_Serializza(benchmark::State& state, int n) {
    const TJson doc = leggiDocumento(aziende()[n].bytes);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string s = doc.dump();
        size = s.size();
        benchmark::DoNotOptimize(s.data());
    }
    state.counters["MB"] = double(size) / 1e6;
}

// The first snapshot of a document: every employee encoded.
void BM_ScattaCompleto(benchmark::State& state, int n) {
    const TJson doc = leggiDocumento(aziende()[n].bytes);
    TRegistroModifiche registro;
    std::size_t dim = 0;
    for (auto _ : state) {
        TArchivioStati archivio;
        const TStatoPresenze s = archivio.scatta(doc, 1, registro);
        dim = s.dimensione();
        benchmark::DoNotOptimize(dim);
    }
    state.counters["MB_encoded"] = double(dim) / 1e6;
}

// The snapshot after one edit gesture (one employee changed through the accessors), as
// the undo list takes it; the edit is timed with it.
void BM_ScattaDopoModifica(benchmark::State& state, int n) {
    TJson doc = leggiDocumento(aziende()[n].bytes);
    TJson& lista = dipendenti(doc);
    TRegistroModifiche registro;
    TArchivioStati archivio;
    archivio.scatta(doc, 1, registro);
    std::size_t i = 0;
    for (auto _ : state) {
        modifica(lista, i++, registro);
        const TStatoPresenze s = archivio.scatta(doc, 1, registro);
        benchmark::DoNotOptimize(s.isEmpty());
    }
}

// The document of a snapshot taken back as the live one.
void BM_Ripristina(benchmark::State& state, int n) {
    TJson doc = leggiDocumento(aziende()[n].bytes);
    TRegistroModifiche registro;
    TArchivioStati archivio;
    const TStatoPresenze s = archivio.scatta(doc, 1, registro);
    for (auto _ : state) {
        doc = archivio.ripristina(s, 1, registro);
        benchmark::DoNotOptimize(doc);
    }
}

// An undo step after one edit: the employee that differs decoded in place.
void BM_RipristinaSulPosto(benchmark::State& state, int n) {
    TJson doc = leggiDocumento(aziende()[n].bytes);
    TJson& lista = dipendenti(doc);
    TRegistroModifiche registro;
    TArchivioStati archivio;
    const TStatoPresenze prima = archivio.scatta(doc, 1, registro);
    modifica(lista, 7, registro);
    const TStatoPresenze dopo = archivio.scatta(doc, 1, registro);
    bool indietro = true;
    for (auto _ : state) {
        const auto cambiati =
            archivio.ripristinaSulPosto(indietro ? prima : dopo, doc, 1, registro);
        if (!cambiati || cambiati->size() != 1) {
            state.SkipWithError("not restored in place");
            return;
        }
        indietro = !indietro;
    }
}

// The bytes a save sends, with `modificati` employees edited since the load (0: the month
// as received). "Serializza" is the whole document serialised, as saves were made before.
void BM_DaInviare(benchmark::State& state, int n, int modificati) {
    const std::string& bytes = aziende()[n].bytes;
    TDocumentoPresenze documento;
    documento.carica(leggiDocumento(bytes), {900, 0, kMese, kMese},
                     QByteArray::fromStdString(bytes));
    for (int i = 0; i < modificati; ++i)
        documento.dipendente(i * 7 % documento.numeroDipendenti())
            ->setComunicazioni(QStringLiteral("Nota %1").arg(i));
    std::size_t size = 0;
    for (auto _ : state) {
        const QByteArray inviato = documento.daInviare();
        size = std::size_t(inviato.size());
        benchmark::DoNotOptimize(inviato.constData());
    }
    state.counters["MB"] = double(size) / 1e6;
}

// The received bytes indexed (each employee's range), and every employee's compact form read
// from them; `MB_heap` is what the compact forms hold.
void BM_Indice(benchmark::State& state, int n) {
    const QByteArray bytes = QByteArray::fromStdString(aziende()[n].bytes);
    const std::size_t dipendenti = std::size_t(n);
    for (auto _ : state) {
        const TDocumentoRicevuto r = TDocumentoRicevuto::indicizza(bytes, dipendenti);
        if (r.isEmpty())
            throw std::runtime_error("not indexed");
    }
}

void BM_Compatti(benchmark::State& state, int n) {
    const TDocumentoRicevuto r = TDocumentoRicevuto::indicizza(
        QByteArray::fromStdString(aziende()[n].bytes), std::size_t(n));
    double heap = 0;
    for (auto _ : state) {
        const double prima = heapInUso();
        std::optional<std::vector<TDipendenteCompatto>> c = r.compatti();
        if (!c)
            throw std::runtime_error("not read");
        state.PauseTiming();
        heap = heapInUso() - prima;
        c.reset();
        state.ResumeTiming();
    }
    state.counters["MB_heap"] = heap / 1e6;
}

// A parsed month handed to its owner, with the bytes it came from (indexed, and the copy of
// the month as loaded taken from them) or without (every employee encoded for that copy).
void BM_Carica(benchmark::State& state, int n, bool conBytes) {
    const std::string& bytes = aziende()[n].bytes;
    const QByteArray ricevuto = conBytes ? QByteArray::fromStdString(bytes) : QByteArray();
    const TJson albero = leggiDocumento(bytes);
    TDocumentoPresenze documento;
    for (auto _ : state) {
        state.PauseTiming();
        TJson copia = albero;
        state.ResumeTiming();
        documento.carica(std::move(copia), {900, 0, kMese, kMese}, ricevuto);
    }
    // Bytes the copy as loaded refers to; with the received bytes they are those bytes.
    state.counters["MBcopia"] = double(documento.statoCaricato().dimensione()) / 1e6;
}

// A month read from its bytes and handed to its owner, as the window loads it: index, root,
// every employee's compact form, the check, the copy of the month as loaded. `MB_sopra_bytes`:
// what the owner holds above the bytes.
void BM_MeseDaiBytes(benchmark::State& state, int n) {
    const QByteArray bytes = QByteArray::fromStdString(aziende()[n].bytes);
    const auto carica = [&](TDocumentoPresenze& documento) {
        TMeseRicevuto letto = TMeseRicevuto::leggi(bytes);
        if (!letto.isJson() || !letto.problema().isEmpty())
            throw std::runtime_error("month refused");
        documento.carica(std::move(letto), {900, 0, kMese, kMese});
    };
    // Memory once, before the timed rounds (see RicevutoAGriglia).
    malloc_trim(0);
    const double prima = heapInUso();
    {
        TDocumentoPresenze documento;
        carica(documento);
        state.counters["MB_sopra_bytes"] = (heapInUso() - prima) / 1e6;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto documento = std::make_unique<TDocumentoPresenze>();
        state.ResumeTiming();
        carica(*documento);
        state.PauseTiming();
        documento.reset();
        state.ResumeTiming();
    }
}

// What the server sends when a save reads the month again.
enum class TServer {
    Stesso,    // the very bytes loaded
    Riscritto, // the same month written out anew by another writer (every employee's bytes
               // differ, no value does)
    Cambiati   // 500 employees changed by a colleague and the month written out as the
               // contract server stores it
};

// An hour of employee `i` on day 5 edited here, as the write path does it (through the owner).
void modificaQui(TDocumentoPresenze& documento, int i) {
    TObjDipendente dip = *documento.dipendente(i);
    if (const TJson* ordinarie = dip.getjCauByTipoCausale(1))
        dip.causale(*ordinarie).setOreDelGiorno(5, 2.5);
    else
        dip.setComunicazioni(QStringLiteral("mia"));
}

// A save's comparison with the server's month and the merge, from the re-read's bytes on:
// this clerk changed one employee, and with `stessi` also one in ten of those the colleague
// changed (other values of theirs: merged value by value); the month is loaded afresh (not
// timed) for each round.
void BM_Fusione(benchmark::State& state, int n, TServer server, bool stessi = false) {
    const QByteArray bytes = QByteArray::fromStdString(aziende()[n].bytes);
    QByteArray daServer;
    if (server == TServer::Stesso) {
        daServer = QByteArray(bytes.constData(), bytes.size()); // another buffer
    } else {
        TJson doc = TJson::parse(aziende()[n].bytes);
        if (server == TServer::Cambiati) {
            TJson& lista = dipendenti(doc);
            for (std::size_t i = 1; i < lista.size() && i <= 500 * 10; i += 10)
                lista[i]["comunicazioni"] = "dal collega";
        }
        daServer = QByteArray::fromStdString(doc.dump(server == TServer::Riscritto ? 1 : -1));
    }
    int fusi = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto documento = std::make_unique<TDocumentoPresenze>();
        documento->carica(TMeseRicevuto::leggi(bytes), {900, 0, kMese, kMese});
        documento->dipendente(0)->setComunicazioni(QStringLiteral("mia"));
        for (int i = 1; stessi && i < documento->numeroDipendenti() && i <= 500 * 10; i += 100)
            modificaQui(*documento, i);
        state.ResumeTiming();
        TFusioneMese f = TFusioneMese::confronta(*documento, daServer);
        if (f.esito() == TFusioneMese::Esito::NonValido)
            throw std::runtime_error("server month refused");
        if (!f.conflitti().empty())
            throw std::runtime_error("conflicts where there are none");
        if (f.esito() == TFusioneMese::Esito::DaFondere) {
            documento->fondi(std::move(f.server()), f.risultato());
            fusi = int(f.aggiornati().size());
        }
        state.PauseTiming();
        documento.reset();
        state.ResumeTiming();
    }
    state.counters["aggiornati"] = fusi;
}

// A save's merge with 500 employees changed by a colleague (as Fusione500Cambiati, one in ten
// of them changed here too) and the undo history of 20 copies, one per edit here, brought onto
// the server's month: confronta, riporta of every copy, fondi, componi.
void BM_FusioneConStoria(benchmark::State& state, int n) {
    const QByteArray bytes = QByteArray::fromStdString(aziende()[n].bytes);
    TJson doc = TJson::parse(aziende()[n].bytes);
    TJson& lista = dipendenti(doc);
    for (std::size_t i = 1; i < lista.size() && i <= 500 * 10; i += 10)
        lista[i]["comunicazioni"] = "dal collega";
    const QByteArray daServer = QByteArray::fromStdString(doc.dump());
    double riporta = 0;
    int giri = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto documento = std::make_unique<TDocumentoPresenze>();
        documento->carica(TMeseRicevuto::leggi(bytes), {900, 0, kMese, kMese});
        TListaCircolare storia(kStati);
        storia.add(documento->scattaStato());
        for (int k = 0; k < kStati - 1; ++k) {
            modificaQui(*documento, (1 + 100 * k) % documento->numeroDipendenti());
            storia.add(documento->scattaStato());
        }
        state.ResumeTiming();
        TFusioneMese f = TFusioneMese::confronta(*documento, daServer);
        QElapsedTimer t;
        t.start();
        std::vector<std::vector<TDipendenteFuso>> copie;
        for (int k = 0; k < storia.count(); ++k)
            copie.push_back(f.riporta(storia.voce(k)));
        riporta += double(t.nsecsElapsed()) / 1e6;
        documento->fondi(std::move(f.server()), f.risultato());
        std::size_t k = 0;
        storia.sostituisciTutti([&](const TStatoPresenze& c) {
            return TStatoPresenze::componi(documento->statoCaricato(), c, copie[k++]);
        });
        ++giri;
        state.PauseTiming();
        documento.reset();
        state.ResumeTiming();
    }
    // The share of bringing the 20 copies onto the server's month.
    state.counters["ms_riporta"] = giri > 0 ? riporta / giri : 0;
}

// The part of an auto-save that runs on the user-interface thread after an edit: the copy,
// and handing it to the worker. The worker's decoding and writing are not timed (20 rounds:
// each waits for a whole write).
void BM_AutoSalvataggio(benchmark::State& state, int n) {
    QTemporaryDir home;
    qputenv("LOCALAPPDATA", home.path().toLocal8Bit());
    TDocumentoPresenze documento;
    documento.carica(leggiDocumento(aziende()[n].bytes), {900, 0, kMese, kMese});
    documento.scattaStato();
    TScritturaStati scrittura;
    int i = 0;
    for (auto _ : state) {
        ++i;
        documento.dipendente(i % documento.numeroDipendenti())
            ->setComunicazioni(QStringLiteral("Nota %1").arg(i));
        scrittura.scrivi(documento.scattaStato(), QStringLiteral("K58Pres_1.~json"));
        state.PauseTiming();
        scrittura.attendi();
        state.ResumeTiming();
    }
    state.counters["MB_file"] =
        double(QFileInfo(QDir(TLocalOption::getInitialDir()).filePath("K58Pres_1.~json")).size()) /
        1e6;
    qunsetenv("LOCALAPPDATA");
}

// What 20 snapshots (each after one edit gesture on a different employee) hold above the
// live document, from the allocator; and what the parsed document itself takes.
void BM_Memoria20(benchmark::State& state, int n) {
    double documento = 0, primo = 0, stati = 0, codificati = 0, radice = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const double prima = heapInUso();
        TJson doc = leggiDocumento(aziende()[n].bytes);
        TJson& lista = dipendenti(doc);
        const double conDocumento = heapInUso();
        TRegistroModifiche registro;
        TArchivioStati archivio;
        std::vector<TStatoPresenze> lista20;
        lista20.reserve(kStati);
        state.ResumeTiming();
        lista20.push_back(archivio.scatta(doc, 1, registro));
        state.PauseTiming();
        const double conPrimo = heapInUso();
        state.ResumeTiming();
        for (int k = 1; k < kStati; ++k) {
            modifica(lista, std::size_t(k) * 37, registro);
            lista20.push_back(archivio.scatta(doc, 1, registro));
        }
        state.PauseTiming();
        documento = conDocumento - prima;
        primo = conPrimo - conDocumento;
        stati = heapInUso() - conDocumento;
        codificati = double(lista20.front().dimensione());
        // The part every snapshot encodes anew: the root without its employees.
        TJson soloRadice = doc;
        dipendenti(soloRadice) = TJson::array();
        radice = double(TJson::to_cbor(soloRadice).size());
        state.ResumeTiming();
    }
    state.counters["MB_doc"] = documento / 1e6;
    state.counters["MB_1st_snapshot"] = primo / 1e6;
    state.counters["MB_20_snapshots"] = stati / 1e6;
    state.counters["MB_encoded"] = codificati / 1e6;
    state.counters["KB_root"] = radice / 1e3;
}

// getOreOrdinarieRicalcolate over every employee and day of the month.
void BM_Ricalcolo(benchmark::State& state, int n) {
    TJson doc = leggiDocumento(aziende()[n].bytes);
    TJson& lista = dipendenti(doc);
    const int giorni = kMese.daysInMonth();
    double somma = 0;
    for (auto _ : state) {
        for (TJson& d : lista) {
            const TObjDipendente dip(d);
            for (int g = 1; g <= giorni; ++g)
                somma += dip.getOreOrdinarieRicalcolate(g);
        }
        benchmark::DoNotOptimize(somma);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(lista.size()) * giorni);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    for (int n : {50, 1000, 5000}) {
        if (!documentoSintetico(n, aziende()[n]))
            return 1;
        const auto reg = [n](const char* name, void (*fn)(benchmark::State&, int)) {
            return registra(name, fn, n);
        };
        // At least 2 s: the first pass of the large documents pays for growing the heap.
        reg("Parse", BM_Parse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
        reg("Serializza", BM_Serializza)->Unit(benchmark::kMillisecond);
        reg("DaInviareIntatto", [](benchmark::State& s, int k) {
            BM_DaInviare(s, k, 0);
        })->Unit(benchmark::kMillisecond);
        reg("DaInviareUnoModificato", [](benchmark::State& s, int k) {
            BM_DaInviare(s, k, 1);
        })->Unit(benchmark::kMillisecond);
        reg("DaInviare100Modificati", [](benchmark::State& s, int k) {
            BM_DaInviare(s, k, 100);
        })->Unit(benchmark::kMillisecond);
        reg("Indice", BM_Indice)->Unit(benchmark::kMillisecond);
        reg("Compatti", BM_Compatti)->Unit(benchmark::kMillisecond);
        reg("MeseDaiBytes", BM_MeseDaiBytes)->Unit(benchmark::kMillisecond);
        reg("FusioneServerInvariato", [](benchmark::State& s, int k) {
            BM_Fusione(s, k, TServer::Stesso);
        })->Unit(benchmark::kMillisecond);
        reg("FusioneServerRiscritto", [](benchmark::State& s, int k) {
            BM_Fusione(s, k, TServer::Riscritto);
        })->Unit(benchmark::kMillisecond);
        reg("Fusione500Cambiati", [](benchmark::State& s, int k) {
            BM_Fusione(s, k, TServer::Cambiati);
        })->Unit(benchmark::kMillisecond);
        reg("Fusione500CambiatiAncheQui", [](benchmark::State& s, int k) {
            BM_Fusione(s, k, TServer::Cambiati, true);
        })->Unit(benchmark::kMillisecond);
        reg("FusioneConStoria", BM_FusioneConStoria)->Unit(benchmark::kMillisecond);
        reg("CaricaConBytes", [](benchmark::State& s, int k) {
            BM_Carica(s, k, true);
        })->Unit(benchmark::kMillisecond);
        reg("CaricaSenzaBytes", [](benchmark::State& s, int k) {
            BM_Carica(s, k, false);
        })->Unit(benchmark::kMillisecond);
        reg("ScattaCompleto", BM_ScattaCompleto)->Unit(benchmark::kMillisecond);
        reg("ScattaDopoModifica", BM_ScattaDopoModifica)->Unit(benchmark::kMicrosecond);
        reg("Ripristina", BM_Ripristina)->Unit(benchmark::kMillisecond)->MinTime(2.0);
        reg("RipristinaSulPosto", BM_RipristinaSulPosto)->Unit(benchmark::kMicrosecond);
        reg("AutoSalvataggio", BM_AutoSalvataggio)->Unit(benchmark::kMillisecond)->Iterations(20);
        reg("Memoria20", BM_Memoria20)->Unit(benchmark::kMillisecond)->Iterations(3);
        reg("Ricalcolo", BM_Ricalcolo)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    aziende().clear();
    return 0;
}

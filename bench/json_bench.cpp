// Ways of reading the month's document (the synthetic companies of presenze-devserver), to
// choose how the document is held: the whole tree of today's library; one pass of simdjson's
// on-demand API that indexes each employee's bytes, alone or also reading what the grids
// show (every day's hours); RapidJSON's editable tree; one employee parsed alone from his
// bytes; and the bytes to send made by splicing one re-serialised employee into the
// received ones. "MB_heap" is what the result holds on the heap.

#include "devserverprocess.h"
#include "presenze/model/presenzedoc.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <rapidjson/document.h>
#include <simdjson.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::map<int, TAziendaSintetica>& aziende() {
    static std::map<int, TAziendaSintetica> a;
    return a;
}

double heapInUso() {
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks) + double(mi.hblkhd);
}

// Where an employee's object lies in the received bytes.
struct TIntervallo {
    std::size_t inizio = 0;
    std::size_t lunghezza = 0;
};

// What the grids read of one employee's day: hours of a causale (or the workable hours,
// causale 0).
struct TOreGiorno {
    std::int32_t dipendente;
    std::int32_t causale;
    std::int32_t giorno;
    double ore;
};

void verifica(simdjson::error_code e) {
    if (e != simdjson::SUCCESS)
        throw std::runtime_error(simdjson::error_message(e));
}

// The days of an "hlv" or "gg" array: "g" and "h".
void leggiGiorni(simdjson::ondemand::array giorni, std::int32_t dipendente, std::int32_t causale,
                 std::vector<TOreGiorno>& out) {
    for (auto voce : giorni) {
        simdjson::ondemand::object o;
        verifica(voce.get_object().get(o));
        std::int64_t g = 0;
        double h = 0;
        for (auto campo : o) {
            std::string_view chiave;
            verifica(campo.unescaped_key().get(chiave));
            if (chiave == K_G)
                verifica(campo.value().get_int64().get(g));
            else if (chiave == K_H)
                verifica(campo.value().get_double().get(h));
        }
        out.push_back({dipendente, causale, std::int32_t(g), h});
    }
}

// One on-demand pass: each employee's byte range or, with `ore`, every day's hours.
void indicizza(simdjson::ondemand::parser& parser, const simdjson::padded_string& testo,
               std::vector<TIntervallo>& intervalli, std::vector<TOreGiorno>* ore) {
    simdjson::ondemand::document doc;
    verifica(parser.iterate(testo).get(doc));
    simdjson::ondemand::object radice;
    verifica(doc.get_object().get(radice));
    for (auto campo : radice) {
        std::string_view chiave;
        verifica(campo.unescaped_key().get(chiave));
        if (chiave != K_Dipendenti)
            continue;
        simdjson::ondemand::array lista;
        verifica(campo.value().get_array().get(lista));
        std::int32_t i = 0;
        for (auto voce : lista) {
            simdjson::ondemand::object dip;
            verifica(voce.get_object().get(dip));
            if (ore != nullptr) {
                for (auto c : dip) {
                    std::string_view k;
                    verifica(c.unescaped_key().get(k));
                    if (k == K_Hlv) {
                        simdjson::ondemand::array a;
                        verifica(c.value().get_array().get(a));
                        leggiGiorni(a, i, 0, *ore);
                    } else if (k == K_Cau) {
                        simdjson::ondemand::array a;
                        verifica(c.value().get_array().get(a));
                        for (auto cau : a) {
                            simdjson::ondemand::object oc;
                            verifica(cau.get_object().get(oc));
                            std::int64_t cod = 0;
                            for (auto m : oc) {
                                std::string_view km;
                                verifica(m.unescaped_key().get(km));
                                if (km == K_Cod) {
                                    verifica(m.value().get_int64().get(cod));
                                } else if (km == K_Gg) {
                                    simdjson::ondemand::array gg;
                                    verifica(m.value().get_array().get(gg));
                                    leggiGiorni(gg, i, std::int32_t(cod), *ore);
                                }
                            }
                        }
                    }
                }
            } else {
                std::string_view crudo;
                verifica(dip.raw_json().get(crudo));
                // The raw text may end in the blanks before the next comma.
                while (!crudo.empty() && crudo.back() != '}')
                    crudo.remove_suffix(1);
                intervalli.push_back({std::size_t(crudo.data() - testo.data()), crudo.size()});
            }
            ++i;
        }
    }
}

void BM_Nlohmann(benchmark::State& state, int n) {
    const std::string& bytes = aziende()[n].bytes;
    double heap = 0;
    for (auto _ : state) {
        const double prima = heapInUso();
        TJson doc = TJson::parse(bytes);
        state.PauseTiming();
        heap = heapInUso() - prima;
        doc = TJson();
        state.ResumeTiming();
    }
    state.counters["MB_heap"] = heap / 1e6;
}

void BM_SimdjsonIndice(benchmark::State& state, int n, bool conOre) {
    const simdjson::padded_string testo(aziende()[n].bytes);
    simdjson::ondemand::parser parser;
    double heap = 0;
    std::size_t voci = 0;
    for (auto _ : state) {
        const double prima = heapInUso();
        std::vector<TIntervallo> intervalli;
        std::vector<TOreGiorno> ore;
        indicizza(parser, testo, intervalli, conOre ? &ore : nullptr);
        state.PauseTiming();
        heap = heapInUso() - prima;
        voci = ore.size();
        state.ResumeTiming();
    }
    state.counters["MB_heap"] = heap / 1e6;
    state.counters["giorni"] = double(voci);
}

void BM_RapidJSON(benchmark::State& state, int n) {
    const std::string& bytes = aziende()[n].bytes;
    double heap = 0;
    for (auto _ : state) {
        const double prima = heapInUso();
        auto doc = std::make_unique<rapidjson::Document>();
        doc->Parse<rapidjson::kParseFullPrecisionFlag>(bytes.data(), bytes.size());
        if (doc->HasParseError())
            throw std::runtime_error("RapidJSON: parse error");
        state.PauseTiming();
        heap = heapInUso() - prima;
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["MB_heap"] = heap / 1e6;
}

std::vector<TIntervallo> intervalli(int n) {
    const simdjson::padded_string testo(aziende()[n].bytes);
    simdjson::ondemand::parser parser;
    std::vector<TIntervallo> out;
    indicizza(parser, testo, out, nullptr);
    return out;
}

// One employee, in the middle of the list, parsed alone from his bytes.
void BM_UnDipendente(benchmark::State& state, int n) {
    const std::string& bytes = aziende()[n].bytes;
    const std::vector<TIntervallo> iv = intervalli(n);
    const TIntervallo& t = iv.at(iv.size() / 2);
    for (auto _ : state) {
        TJson dip = TJson::parse(std::string_view(bytes).substr(t.inizio, t.lunghezza));
        benchmark::DoNotOptimize(dip);
    }
}

// The bytes to send with one employee edited: the received bytes around his new text.
void BM_Giunta(benchmark::State& state, int n) {
    const std::string& bytes = aziende()[n].bytes;
    const std::vector<TIntervallo> iv = intervalli(n);
    const TIntervallo& t = iv.at(iv.size() / 2);
    TJson dip = TJson::parse(std::string_view(bytes).substr(t.inizio, t.lunghezza));
    dip[std::string(K_Comunicazioni)] = "modificato";
    std::size_t dimensione = 0;
    for (auto _ : state) {
        const std::string nuovo = dip.dump();
        std::string out;
        out.reserve(bytes.size() + nuovo.size());
        out.append(bytes, 0, t.inizio);
        out.append(nuovo);
        out.append(bytes, t.inizio + t.lunghezza, std::string::npos);
        dimensione = out.size();
        benchmark::DoNotOptimize(out);
    }
    // The spliced document is the same document with the one change.
    std::string out = bytes.substr(0, t.inizio) + dip.dump() + bytes.substr(t.inizio + t.lunghezza);
    TJson atteso = TJson::parse(bytes);
    atteso[std::string(K_Dipendenti)][iv.size() / 2] = dip;
    if (TJson::parse(out) != atteso)
        state.SkipWithError("spliced document differs");
    state.counters["MB"] = double(dimensione) / 1e6;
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
        registra("Nlohmann", BM_Nlohmann, n)->Unit(benchmark::kMillisecond);
        registra(
            "SimdjsonIndice", [](benchmark::State& s, int k) { BM_SimdjsonIndice(s, k, false); }, n)
            ->Unit(benchmark::kMillisecond);
        registra(
            "SimdjsonOre", [](benchmark::State& s, int k) { BM_SimdjsonIndice(s, k, true); }, n)
            ->Unit(benchmark::kMillisecond);
        registra("RapidJSON", BM_RapidJSON, n)->Unit(benchmark::kMillisecond);
        registra("UnDipendente", BM_UnDipendente, n)->Unit(benchmark::kMicrosecond);
        registra("Giunta", BM_Giunta, n)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    aziende().clear();
    return 0;
}

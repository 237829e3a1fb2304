#include "presenze/model/statopresenze.h"

#include "presenze/model/presenzedoc.h"

#include <string>

namespace {

using Blob = std::vector<std::uint8_t>;

std::shared_ptr<const Blob> codifica(const TJson& v) {
    return std::make_shared<const Blob>(TJson::to_cbor(v));
}

TJson decodifica(const Blob& b) {
    return TJson::from_cbor(b);
}

} // namespace

TJson TStatoPresenze::documento() const {
    if (FRadice == nullptr)
        return TJson();
    TJson doc = decodifica(*FRadice);
    if (FConDipendenti) {
        TJson& lista = doc[std::string(K_Dipendenti)];
        lista.get_ref<TJson::array_t&>().reserve(FDipendenti.size());
        for (const auto& d : FDipendenti)
            lista.push_back(decodifica(*d));
    }
    return doc;
}

std::size_t TStatoPresenze::dimensione() const {
    std::size_t n = FRadice != nullptr ? FRadice->size() : 0;
    for (const auto& d : FDipendenti)
        n += d->size();
    return n;
}

TStatoPresenze TArchivioStati::scatta(const TJson& doc, std::uint64_t generazione,
                                      TRegistroModifiche& registro) {
    TStatoPresenze stato;
    const TJson* lista = jArray(doc, K_Dipendenti);

    // The root without its employees (it is small; encoded every time).
    if (lista != nullptr) {
        TJson radice = TJson::object();
        for (const auto& [k, v] : doc.items())
            radice[k] = k == K_Dipendenti ? TJson::array() : v;
        stato.FRadice = codifica(radice);
        stato.FConDipendenti = true;
    } else {
        stato.FRadice = codifica(doc);
    }

    const std::size_t n = lista != nullptr ? lista->size() : 0;
    const bool riusa =
        !registro.FTutto && FGenerazione == generazione && FUltimo.FDipendenti.size() == n;
    std::vector<bool> modificato(n, !riusa);
    if (riusa) {
        for (const std::size_t i : registro.FToccati) {
            if (i < n)
                modificato[i] = true;
        }
    }
    stato.FDipendenti.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        stato.FDipendenti.push_back(modificato[i] ? codifica((*lista)[i]) : FUltimo.FDipendenti[i]);

    FUltimo = stato;
    FGenerazione = generazione;
    registro.azzera();
    return stato;
}

TJson TArchivioStati::ripristina(const TStatoPresenze& stato, std::uint64_t generazione,
                                 TRegistroModifiche& registro) {
    FUltimo = stato;
    FGenerazione = generazione;
    registro.azzera();
    return stato.documento();
}

void TArchivioStati::azzera() {
    FUltimo = TStatoPresenze();
    FGenerazione.reset();
}

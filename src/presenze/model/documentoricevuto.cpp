#include "presenze/model/documentoricevuto.h"

#include <simdjson.h>

#include <string_view>

namespace {

constexpr std::string_view kDipendenti = "dipendenti";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

} // namespace

TDocumentoRicevuto TDocumentoRicevuto::indicizza(const QByteArray& bytes, std::size_t dipendenti) {
    TDocumentoRicevuto r;
    std::string_view testo(bytes.constData(), std::size_t(bytes.size()));
    if (testo.starts_with(kBom))
        testo.remove_prefix(kBom.size());
    const simdjson::padded_string copia(testo);
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document doc;
    simdjson::ondemand::object radice;
    if (parser.iterate(copia).get(doc) || doc.get_object().get(radice))
        return {};
    int liste = 0;
    for (auto campo : radice) {
        std::string_view chiave;
        if (campo.unescaped_key().get(chiave))
            return {};
        if (chiave != kDipendenti)
            continue;
        // nlohmann keeps the last of repeated members, this index would keep the first.
        if (++liste > 1)
            return {};
        simdjson::ondemand::array lista;
        if (campo.value().get_array().get(lista))
            return {};
        for (auto voce : lista) {
            simdjson::ondemand::object dip;
            std::string_view crudo;
            if (voce.get_object().get(dip) || dip.raw_json().get(crudo))
                return {};
            // The raw text runs to the blanks before the next comma.
            while (!crudo.empty() && crudo.back() != '}')
                crudo.remove_suffix(1);
            if (crudo.empty() || crudo.front() != '{')
                return {};
            r.FIntervalli.push_back(
                {qsizetype(crudo.data() - copia.data()), qsizetype(crudo.size())});
        }
    }
    if (liste != 1 || r.FIntervalli.size() != dipendenti)
        return {};
    // Shared with the reply's buffer when there was no byte-order mark.
    r.FBytes =
        testo.size() == std::size_t(bytes.size()) ? bytes : bytes.right(qsizetype(testo.size()));
    return r;
}

QByteArray TDocumentoRicevuto::giunta(const std::function<bool(std::size_t)>& cambiato,
                                      const std::function<std::string(std::size_t)>& testo) const {
    QByteArray out;
    out.reserve(FBytes.size());
    qsizetype da = 0;
    for (std::size_t i = 0; i < FIntervalli.size(); ++i) {
        if (!cambiato(i))
            continue;
        const TIntervallo& t = FIntervalli[i];
        out.append(FBytes.constData() + da, t.inizio - da);
        const std::string nuovo = testo(i);
        out.append(nuovo.data(), qsizetype(nuovo.size()));
        da = t.inizio + t.lunghezza;
    }
    out.append(FBytes.constData() + da, FBytes.size() - da);
    return out;
}

#include "presenze/model/dipendentecompatto.h"

#include <algorithm>

namespace {

void leggiOre(const TJson& cau, TDipendenteCompatto::TOreMese& ore) {
    const TJson* gg = jArray(cau, K_Gg);
    if (gg == nullptr)
        return;
    for (const TJson& g : *gg) {
        const std::optional<long long> giorno = jInt(jMember(g, K_G));
        if (!giorno || *giorno < 1 || *giorno > TDipendenteCompatto::kGiorni)
            continue;
        const TJson* splits = jArray(g, K_CdC);
        if (splits == nullptr)
            continue;
        double& h = ore[std::size_t(*giorno)];
        for (const TJson& s : *splits)
            h += jDouble(jMember(s, K_H));
    }
}

} // namespace

TDipendenteCompatto TDipendenteCompatto::da(const TJson& dip) {
    TDipendenteCompatto c;
    c.modificabile = isDipendenteModificabile(dip);
    if (const TJson* hlv = jArray(dip, K_Hlv)) {
        const std::size_t n = std::min<std::size_t>(hlv->size(), kGiorni);
        for (std::size_t i = 0; i < n; ++i) {
            const TJson& e = (*hlv)[i];
            if (e.is_object())
                c.lavorabili[i + 1] = jDouble(jMember(e, K_H));
            if (jInt(jMember(e, K_Ccnl)).value_or(0) != 0)
                c.conContratto |= std::uint32_t(1) << (i + 1);
        }
    }
    c.assunzione = jDate(jMember(dip, K_Assunzione));
    c.licenziamento = jDate(jMember(dip, K_Licenziamento));
    c.comunicazioni = jText(jMember(dip, K_Comunicazioni));
    if (const TJson* cau = jArray(dip, K_Cau)) {
        c.causali.reserve(cau->size());
        for (const TJson& k : *cau) {
            TCausale& t = c.causali.emplace_back();
            t.cod = jInt(jMember(k, K_Cod));
            t.tipo = jInt(jMember(k, K_ITp)).value_or(0);
            t.decOrd = jTrue(jMember(k, K_DecOrd));
            leggiOre(k, t.ore);
        }
    }
    return c;
}

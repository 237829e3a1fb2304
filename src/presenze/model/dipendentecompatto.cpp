// An employee's compact form read from his tree or one day read again, and its ordinary hours
// recalculated as the tree's rules do.

#include "presenze/model/dipendentecompatto.h"

#include <algorithm>

namespace {

// Member `k` of `obj`, when present, is a list of objects.
bool listaDiOggetti(const TJson& obj, std::string_view k) {
    // An absent member passes, and so does an empty list, since all_of over no elements is true; a
    // member of another kind fails.
    const TJson* v = jMember(obj, k);
    if (v == nullptr)
        return true;
    return v->is_array() &&
           std::all_of(v->begin(), v->end(), [](const TJson& e) { return e.is_object(); });
}

// The causale's hours; false when a "gg" or "cdc" is not a list of objects.
bool leggiOre(const TJson& cau, TDipendenteCompatto::TOreMese& ore) {
    bool conforme = listaDiOggetti(cau, K_Gg);
    const TJson* gg = jArray(cau, K_Gg);
    if (gg == nullptr)
        return conforme;
    for (const TJson& g : *gg) {
        // Once `conforme` is false the check is skipped, but the summing goes on: the flag reports
        // the shape and does not stop the reading.
        conforme = conforme && listaDiOggetti(g, K_CdC);
        const std::optional<long long> giorno = jInt(jMember(g, K_G));
        // The day indexes `ore`, so anything outside 1..31 must be dropped here; such a day does
        // not make the result false.
        if (!giorno || *giorno < 1 || *giorno > TDipendenteCompatto::kGiorni)
            continue;
        const TJson* splits = jArray(g, K_CdC);
        if (splits == nullptr)
            continue;
        // Summed through a reference, so two objects for the same day add up: 4 and then 3.5 give
        // 7.5.
        double& h = ore[std::size_t(*giorno)];
        for (const TJson& s : *splits)
            h += jDouble(jMember(s, K_H));
    }
    return conforme;
}

} // namespace

TDipendenteCompatto TDipendenteCompatto::da(const TJson& dip) {
    TDipendenteCompatto c;
    c.modificabile = isDipendenteModificabile(dip);
    c.stato = jInt(jMember(dip, K_Stato));
    c.codice = jText(jMember(dip, K_Codice));
    c.codiceFiscale = jText(jMember(dip, K_CodiceFiscale));
    c.cognome = jText(jMember(dip, K_Cognome));
    c.nome = jText(jMember(dip, K_Nome));
    c.conforme = listaDiOggetti(dip, K_Hlv) && listaDiOggetti(dip, K_Cau);
    if (const TJson* hlv = jArray(dip, K_Hlv)) {
        // The plan is read by position: element 0 is day 1, and elements past the 31st are
        // ignored, which keeps the shifts below within 32 bits.
        const std::size_t n = std::min<std::size_t>(hlv->size(), kGiorni);
        for (std::size_t i = 0; i < n; ++i) {
            const TJson& e = (*hlv)[i];
            if (e.is_object()) {
                c.lavorabili[i + 1] = jDouble(jMember(e, K_H));
                c.conPiano |= std::uint32_t(1) << (i + 1);
            }
            if (jInt(jMember(e, K_Ccnl)).value_or(0) != 0)
                c.conContratto |= std::uint32_t(1) << (i + 1);
            if (jInt(jMember(e, K_Fs)) == 1)
                c.festivi |= std::uint32_t(1) << (i + 1);
        }
    }
    c.assunzione = jDate(jMember(dip, K_Assunzione));
    c.licenziamento = jDate(jMember(dip, K_Licenziamento));
    c.comunicazioni = jText(jMember(dip, K_Comunicazioni));
    if (const TJson* cau = jArray(dip, K_Cau)) {
        c.causali.reserve(cau->size());
        for (const TJson& k : *cau) {
            // One entry is added for each element of "cau", whatever its content, because
            // rileggiGiorno pairs the two lists by position.
            TCausale& t = c.causali.emplace_back();
            t.cod = jInt(jMember(k, K_Cod));
            t.tipo = jInt(jMember(k, K_ITp)).value_or(0);
            t.decOrd = jTrue(jMember(k, K_DecOrd));
            // leggiOre stands first so that it runs even when `conforme` is already false; the
            // other way round, the hours of the remaining causali would stay 0.
            c.conforme = leggiOre(k, t.ore) && c.conforme;
        }
    }
    return c;
}

bool TDipendenteCompatto::rileggiGiorno(const TJson& dip, int giorno) {
    const TJson* cau = jArray(dip, K_Cau);
    // Tested before anything is written, so a refusal leaves the form as it was. Only the number
    // of causali is compared: `cod`, `tipo` and `decOrd` are kept as da() read them, so a change
    // to those needs da() again.
    if (!conforme || giorno < 1 || giorno > kGiorni ||
        causali.size() != (cau != nullptr ? cau->size() : 0))
        return false;
    const std::size_t g = std::size_t(giorno);
    const std::uint32_t bit = std::uint32_t(1) << g;
    // Cleared first, so that a day whose plan entry is gone ends with 0 hours and no bits, as da()
    // would leave it.
    lavorabili[g] = 0.0;
    conContratto &= ~bit;
    conPiano &= ~bit;
    festivi &= ~bit;
    const TJson* hlv = jArray(dip, K_Hlv);
    if (hlv != nullptr && g <= hlv->size()) {
        const TJson& e = (*hlv)[g - 1];
        if (e.is_object()) {
            lavorabili[g] = jDouble(jMember(e, K_H));
            conPiano |= bit;
        }
        if (jInt(jMember(e, K_Ccnl)).value_or(0) != 0)
            conContratto |= bit;
        if (jInt(jMember(e, K_Fs)) == 1)
            festivi |= bit;
    }
    // Without "cau" the size test above has already ensured that `causali` is empty, so `cau` is
    // not dereferenced when null.
    for (std::size_t k = 0; k < causali.size(); ++k)
        causali[k].ore[g] = oreCausaleGiorno((*cau)[k], giorno);
    return true;
}

int TDipendenteCompatto::primaDelTipo(long long tipo) const {
    for (std::size_t k = 0; k < causali.size(); ++k) {
        if (causali[k].tipo == tipo)
            return int(k);
    }
    return -1;
}

double TDipendenteCompatto::oreOrdinarieRicalcolate(int giorno) const {
    if (giorno < 1 || giorno > kGiorni)
        return 0.0;
    const std::size_t d = std::size_t(giorno);
    double assenze = 0.0;
    for (const TCausale& c : causali) {
        if (c.decOrd)
            assenze += c.ore[d];
    }
    const double dovute = arrotondaOre(lavorabili[d] - assenze);
    // Only the hours due stop at 0; the balance may go negative. With 8 workable, 2 of absence and
    // 5 ordinary it is 1; with 10 of absence, 0 are due and it is -5.
    double saldo = dovute < 0.0 ? 0.0 : dovute;
    for (const TCausale& c : causali) {
        if (c.tipo == TC_OreOrdinarie)
            saldo -= c.ore[d];
    }
    return arrotondaOre(saldo);
}

// An employee's values gathered from the three copies and compared, conflicts found, and the
// merged employee written with the choices made.

#include "presenze/model/fusione/FusioneDipendente.h"

#include "presenze/model/presenzedoc.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace {

using Tipo = TChiaveValore::Tipo;
// Larger than any index into FConflitti can be, so in a TScelta it cannot be mistaken for a
// conflict.
constexpr std::size_t kNessuno = SIZE_MAX;

// Causali, their days and their splits can be told apart by their codes: every causale an
// object with a whole "cod" unique in "cau", every day an object with a whole "g" unique in
// its "gg" and a list "cdc", every split an object with a whole "cod" unique in its day.
bool cauScomponibile(const TJson& dip) {
    // The codes become the keys of TValori, so two causali with code 7 would share one key and the
    // second would hide the first. A copy that fails here has its "cau" compared as one whole
    // instead.
    const TJson* cau = jMember(dip, K_Cau);
    if (cau == nullptr)
        return true;
    if (!cau->is_array())
        return false;
    std::set<long long> causali;
    for (const TJson& c : *cau) {
        const std::optional<long long> cod = jInt(jMember(c, K_Cod));
        if (!c.is_object() || !cod || !causali.insert(*cod).second)
            return false;
        // A causale may lack its days, but a day that is there must have its list of splits:
        // raccogli dereferences that list unchecked.
        const TJson* gg = jMember(c, K_Gg);
        if (gg == nullptr)
            continue;
        if (!gg->is_array())
            return false;
        std::set<long long> giorni;
        for (const TJson& d : *gg) {
            const std::optional<long long> g = jInt(jMember(d, K_G));
            const TJson* cdc = jArray(d, K_CdC);
            if (!d.is_object() || !g || *g < 1 || *g > 31 || !giorni.insert(*g).second ||
                cdc == nullptr)
                return false;
            std::set<long long> centri;
            for (const TJson& s : *cdc) {
                const std::optional<long long> k = jInt(jMember(s, K_Cod));
                if (!s.is_object() || !k || !centri.insert(*k).second)
                    return false;
            }
        }
    }
    return true;
}

using TValori = std::map<TChiaveValore, std::array<const TJson*, 3>>;

// Files each value of one copy under its key, in column `lato`: 0 the base, 1 this clerk's, 2 the
// server's. A column left null means that copy lacks the value. The pointers go into `dip`, which
// must outlive `out` and stay unaltered.
void raccogli(const TJson& dip, int lato, bool cauPerValore, bool pianoPerGiorno, TValori& out) {
    if (!dip.is_object())
        return;
    for (auto it = dip.begin(); it != dip.end(); ++it) {
        const std::string& nome = it.key();
        const TJson& v = it.value();
        if (nome == K_Cau && cauPerValore && v.is_array()) {
            for (const TJson& c : v) {
                // The optionals and the list "cdc" are dereferenced unchecked here and below. That
                // holds only because `cauPerValore` is true when cauScomponibile has accepted
                // every copy.
                const long long cod = *jInt(jMember(c, K_Cod));
                // The pointer is to the whole causale, days included; stessaCausale,
                // aggiornaCausale and aggiungiCausaleDa are what leave the days out.
                out[{Tipo::Causale, {}, cod, 0, 0}][std::size_t(lato)] = &c;
                const TJson* gg = jArray(c, K_Gg);
                if (gg == nullptr)
                    continue;
                for (const TJson& d : *gg) {
                    const int g = int(*jInt(jMember(d, K_G)));
                    for (const TJson& s : *jArray(d, K_CdC))
                        out[{Tipo::Ore, {}, cod, g, *jInt(jMember(s, K_Cod))}][std::size_t(lato)] =
                            &s;
                }
            }
        } else if (nome == K_Hlv && pianoPerGiorno && v.is_array()) {
            // Plan days count from 1: entry 0 is filed as `giorno` 1, and fuso subtracts the 1
            // again.
            for (std::size_t i = 0; i < v.size(); ++i)
                out[{Tipo::Piano, {}, 0, int(i + 1), 0}][std::size_t(lato)] = &v[i];
        } else {
            out[{Tipo::Membro, nome, 0, 0, 0}][std::size_t(lato)] = &v;
        }
    }
}

// A split holding nothing: no hours and no member but its cost centre and hours.
bool splitVuoto(const TJson* s) {
    if (s == nullptr)
        return true;
    if (!s->is_object())
        return false;
    // Any further member makes the split count as filled even at 0 hours, so that a merge does not
    // lose it as if it were absent. Hours that are not a number count as content too.
    for (auto it = s->begin(); it != s->end(); ++it) {
        if (it.key() != K_Cod && it.key() != K_H)
            return false;
    }
    const TJson* h = jMember(*s, K_H);
    return h == nullptr || (h->is_number() && jDouble(h) == 0);
}

// Each member of `a` must be in `b` with the same value; equal counts then rule out extras in `b`.
// With 2 members in `a` and the same 2 plus another in `b`, the loop passes but 2 against 3 gives
// false.
bool stessaCausale(const TJson& a, const TJson& b) {
    std::size_t na = 0;
    for (auto it = a.begin(); it != a.end(); ++it) {
        if (it.key() == K_Gg)
            continue;
        ++na;
        const auto altro = b.find(it.key());
        if (altro == b.end() || !stessoJson(it.value(), *altro))
            return false;
    }
    std::size_t nb = 0;
    for (auto it = b.begin(); it != b.end(); ++it)
        nb += it.key() == K_Gg ? 0 : 1;
    return na == nb;
}

bool uguali(Tipo tipo, const TJson* a, const TJson* b) {
    // Must come before the null test: a missing split and one of 0 hours are the same value,
    // though one pointer is null and the other is not.
    if (tipo == Tipo::Ore) {
        if (splitVuoto(a) && splitVuoto(b))
            return true;
    }
    if (a == nullptr || b == nullptr)
        return a == b;
    if (tipo == Tipo::Causale)
        return stessaCausale(*a, *b);
    return stessoJson(*a, *b);
}

// Appends causale `da` (its days left out) to the employee's causali.
void aggiungiCausaleDa(TJson& dip, const TJson& da) {
    TJson c = TJson::object();
    // The days start empty because hours are values of their own: fuso writes in afterwards,
    // through scriviSplit, only those it takes.
    for (auto it = da.begin(); it != da.end(); ++it)
        c[it.key()] = it.key() == K_Gg ? TJson::array() : it.value();
    if (!c.contains(std::string(K_Gg)))
        c[std::string(K_Gg)] = TJson::array();
    TJson& cau = dip[std::string(K_Cau)];
    if (!cau.is_array())
        cau = TJson::array();
    cau.push_back(std::move(c));
}

// The causale's members other than its days become those of `da`.
void aggiornaCausale(TJson& c, const TJson& da) {
    // Erasing yields the iterator to the next member, so the loop steps forward only when it
    // erased nothing.
    for (auto it = c.begin(); it != c.end();) {
        if (it.key() != K_Gg && !da.contains(it.key()))
            it = c.erase(it);
        else
            ++it;
    }
    for (auto it = da.begin(); it != da.end(); ++it) {
        if (it.key() != K_Gg)
            c[it.key()] = it.value();
    }
}

void rimuoviCausaleIn(TJson& dip, long long cod) {
    TJson* cau = jArray(dip, K_Cau);
    if (cau == nullptr)
        return;
    for (auto it = cau->begin(); it != cau->end(); ++it) {
        if (jInt(jMember(*it, K_Cod)) == cod) {
            cau->erase(it);
            return;
        }
    }
}

// The split on `cdc` of causale `c` on `giorno` becomes `valore` (none: taken away; a day
// left without splits goes).
void scriviSplit(TJson& c, int giorno, long long cdc, const TJson* valore) {
    TJson& gg = c[std::string(K_Gg)];
    if (!gg.is_array())
        gg = TJson::array();
    auto giornoIt = std::find_if(gg.begin(), gg.end(),
                                 [&](const TJson& d) { return jInt(jMember(d, K_G)) == giorno; });
    // Taking a split away from a day that is not there is already done. A new day is appended at
    // the end of the list, not placed in day order.
    if (giornoIt == gg.end()) {
        if (valore == nullptr)
            return;
        gg.push_back({{std::string(K_G), giorno}, {std::string(K_CdC), TJson::array({*valore})}});
        return;
    }
    TJson& splits = (*giornoIt)[std::string(K_CdC)];
    if (!splits.is_array())
        splits = TJson::array();
    auto splitIt = std::find_if(splits.begin(), splits.end(),
                                [&](const TJson& s) { return jInt(jMember(s, K_Cod)) == cdc; });
    if (valore != nullptr) {
        if (splitIt != splits.end())
            *splitIt = *valore;
        else
            splits.push_back(*valore);
        return;
    }
    if (splitIt == splits.end())
        return;
    // Only the inner list changes here, so `giornoIt` is still valid for removing the day.
    splits.erase(splitIt);
    if (splits.empty())
        gg.erase(giornoIt);
}

} // namespace

bool stessoJson(const TJson& a, const TJson& b) {
    // Numbers are handled before the type test, which would tell 8 from 8.0. Two whole numbers are
    // not turned into doubles, since beyond 2^53 neighbours such as 9007199254740992 and
    // 9007199254740993 would become equal.
    if (a.is_number() && b.is_number()) {
        // Whole numbers exactly; otherwise by value (8 and 8.0).
        if (a.is_number_integer() && b.is_number_integer())
            return a == b;
        return a.get<double>() == b.get<double>();
    }
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        // With equal sizes, finding every member of `a` in `b` proves that `b` has no others.
        // Arrays, below, are compared by position, so [1,2] and [2,1] differ.
        if (a.size() != b.size())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto altro = b.find(it.key());
            if (altro == b.end() || !stessoJson(it.value(), *altro))
                return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!stessoJson(a[i], b[i]))
                return false;
        }
        return true;
    }
    return a == b;
}

// FConflitti and FScelte keep pointers into FBase, FMio and FServer, so those three must not be
// altered after construction.
TFusioneDipendente::TFusioneDipendente(std::optional<TJson> base, TJson mio, TJson server)
    : FBase(std::move(base)), FMio(std::move(mio)), FServer(std::move(server)) {
    // The causali and the plan are merged value by value only when every copy lets them.
    const std::array<const TJson*, 3> copie{FBase ? &*FBase : nullptr, &FMio, &FServer};
    // Both flags hold for all copies together. If one copy were split into values and another kept
    // whole, the same data would sit under different keys and look added on one side and removed
    // on the other.
    bool cauPerValore = true;
    bool pianoPerGiorno = true;
    std::optional<std::size_t> giorniPiano;
    for (const TJson* c : copie) {
        if (c == nullptr)
            continue;
        cauPerValore = cauPerValore && cauScomponibile(*c);
        const TJson* hlv = jMember(*c, K_Hlv);
        if (hlv == nullptr)
            continue;
        // Plans of different length, such as 30 and 31 entries, are compared whole; a copy without
        // a plan does not prevent the comparison by day.
        if (!hlv->is_array() || (giorniPiano && *giorniPiano != hlv->size()))
            pianoPerGiorno = false;
        giorniPiano = hlv->is_array() ? hlv->size() : 0;
    }
    TValori valori;
    for (std::size_t lato = 0; lato < copie.size(); ++lato) {
        if (copie[lato] != nullptr)
            raccogli(*copie[lato], int(lato), cauPerValore, pianoPerGiorno, valori);
    }
    // Hours as base/mine/server: 8/6/6 needs nothing, 8/8/4 is the server's change, 8/6/8 is taken
    // from this side, 8/6/4 is a conflict. Without a base, any difference between the two sides
    // reaches the conflict branch, the state below excepted.
    for (const auto& [chiave, v] : valori) {
        const auto [b, m, s] = v;
        if (uguali(chiave.tipo, m, s))
            continue;
        if (FBase && uguali(chiave.tipo, m, b)) {
            FSoloServer = true; // the server's change
            continue;
        }
        if (chiave.tipo == Tipo::Membro && chiave.membro == K_Stato) {
            // "Changed by this client" against "unchanged" is no question: the employee is
            // marked changed. A locked employee on either side is.
            const std::optional<long long> sm = jInt(m);
            const std::optional<long long> ss = jInt(s);
            const auto nonBloccato = [](std::optional<long long> x) {
                return x == C_PresenzeInalterate || x == C_PresenzeDaRegistrare;
            };
            // When this side is the unchanged one nothing is recorded, and the server's "changed"
            // stays in the result. A missing or unreadable state matches neither constant and goes
            // on as an ordinary value.
            if (nonBloccato(sm) && nonBloccato(ss)) {
                if (sm == C_PresenzeDaRegistrare)
                    FScelte.push_back({chiave, m, kNessuno});
                continue;
            }
        }
        std::size_t conflitto = kNessuno;
        if (!FBase || !uguali(chiave.tipo, s, b)) {
            conflitto = FConflitti.size();
            FConflitti.push_back({chiave, b, m, s});
        }
        FScelte.push_back({chiave, m, conflitto});
    }
    // Conflicts count as well, whichever way they are decided later.
    FCambiaServer = !FScelte.empty();
}

bool TFusioneDipendente::prendeDalServer(const std::function<bool(std::size_t)>& tieniMio) const {
    if (FSoloServer)
        return true;
    for (std::size_t i = 0; i < FConflitti.size(); ++i) {
        if (!tieniMio(i))
            return true;
    }
    return false;
}

std::optional<TJson>
TFusioneDipendente::fuso(const std::function<bool(std::size_t)>& tieniMio) const {
    // Each value this side's where it is taken from this side.
    std::vector<const TScelta*> presi;
    // `tieniMio` is asked by index into FConflitti, the same numbering that conflitti() shows to
    // the caller.
    for (const TScelta& s : FScelte) {
        if (s.conflitto == kNessuno || tieniMio(s.conflitto))
            presi.push_back(&s);
    }
    if (presi.empty())
        return std::nullopt;
    // Starting from the server's copy brings in its own changes without listing them; only this
    // side's values are written over it.
    TJson r = FServer;
    const auto presoMio = [&](Tipo tipo, long long causale, int giorno, long long cdc) {
        for (const TScelta* s : presi) {
            if (s->chiave.tipo == tipo && s->chiave.causale == causale &&
                s->chiave.giorno == giorno && s->chiave.cdc == cdc)
                return s;
        }
        return static_cast<const TScelta*>(nullptr);
    };
    // Members and the plan's days.
    for (const TScelta* s : presi) {
        const TChiaveValore& k = s->chiave;
        if (k.tipo == Tipo::Membro) {
            if (s->mio != nullptr)
                r[k.membro] = *s->mio;
            else
                r.erase(k.membro);
        } else if (k.tipo == Tipo::Piano) {
            TJson& hlv = r[std::string(K_Hlv)];
            if (!hlv.is_array())
                hlv = TJson::array();
            const std::size_t i = std::size_t(k.giorno - 1);
            // The entry is blanked, not erased, as erasing would shift the later days. In the
            // other case missing places are filled with nulls: `giorno` 3 on an empty list gives
            // null, null, value.
            if (s->mio == nullptr) {
                if (i < hlv.size())
                    hlv[i] = TJson();
            } else {
                while (hlv.size() <= i)
                    hlv.push_back(TJson());
                hlv[i] = *s->mio;
            }
        }
    }
    // The causali: added, changed, removed (unless hours stay on them).
    const auto restanOre = [&](long long cod) {
        for (const TScelta* s : presi) {
            if (s->chiave.tipo == Tipo::Ore && s->chiave.causale == cod && !splitVuoto(s->mio))
                return true;
        }
        const TJson* c = causaleByCodice(FServer, cod);
        const TJson* gg = c != nullptr ? jArray(*c, K_Gg) : nullptr;
        if (gg == nullptr)
            return false;
        for (const TJson& d : *gg) {
            const int g = int(*jInt(jMember(d, K_G)));
            for (const TJson& split : *jArray(d, K_CdC)) {
                if (!splitVuoto(&split) &&
                    presoMio(Tipo::Ore, cod, g, *jInt(jMember(split, K_Cod))) == nullptr)
                    return true;
            }
        }
        return false;
    };
    // Causali come before hours, because a split can be written only into a causale that exists.
    for (const TScelta* s : presi) {
        const TChiaveValore& k = s->chiave;
        if (k.tipo != Tipo::Causale)
            continue;
        // Looked up afresh for each choice: adding to or erasing from "cau" can move its elements
        // and leave older pointers dangling.
        TJson* c = causaleByCodice(r, k.causale);
        if (s->mio != nullptr) {
            if (c != nullptr)
                aggiornaCausale(*c, *s->mio);
            else
                aggiungiCausaleDa(r, *s->mio);
        } else if (c != nullptr && !restanOre(k.causale)) {
            rimuoviCausaleIn(r, k.causale);
        }
    }
    // The hours.
    for (const TScelta* s : presi) {
        const TChiaveValore& k = s->chiave;
        if (k.tipo != Tipo::Ore)
            continue;
        TJson* c = causaleByCodice(r, k.causale);
        if (c == nullptr) {
            // Nothing to remove and no hours to keep, so the causale is not brought back.
            if (splitVuoto(s->mio))
                continue;
            // Hours on a causale the server's copy no longer has: it comes back with them.
            const TJson* mia = causaleByCodice(FMio, k.causale);
            if (mia == nullptr)
                continue;
            aggiungiCausaleDa(r, *mia);
            // Appended last by the call above, so it is searched for again to get a pointer into
            // `r`, not into FMio.
            c = causaleByCodice(r, k.causale);
        }
        // A null value removes the split, while one of 0 hours that is present in this copy is
        // written as it is.
        scriviSplit(*c, k.giorno, k.cdc, s->mio);
    }
    return r;
}

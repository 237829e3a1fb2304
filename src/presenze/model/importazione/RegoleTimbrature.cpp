// The rules of the punches: the direction a text names, and their JSON form kept per company.

#include "presenze/model/importazione/RegoleTimbrature.h"

#include <algorithm>
#include <array>

namespace {

using TArrotondamento = TRegoleTimbrature::TArrotondamento;

// The most codes of direction kept, and the longest code.
constexpr std::size_t kMaxCodiciVerso = 64;
constexpr int kMaxLunghezzaCodice = 16;

struct TNomeArrotondamento {
    TArrotondamento modo;
    const char* nome;
};
// comeJson writes these texts and daJson looks them up, so changing one makes rules already saved
// with it unreadable.
constexpr std::array<TNomeArrotondamento, 3> kArrotondamenti{{
    {TArrotondamento::Nessuno, "nessuno"},
    {TArrotondamento::EntrateSuUsciteGiu, "entrate su, uscite giù"},
    {TArrotondamento::AlPiuVicino, "al più vicino"},
}};

// Meant for Entrata and Uscita only; any other value also comes out as "U".
const char* nomeVerso(TVerso v) {
    return v == TVerso::Entrata ? "E" : "U";
}

// Each of these divides 1440, so the rounding points fall at the same times every day and midnight
// is one of them.
bool intervalloValido(int minuti) {
    return minuti == 5 || minuti == 10 || minuti == 15;
}

} // namespace

std::optional<TVerso> TRegoleTimbrature::verso(const QString& testo) const {
    const QString t = testo.trimmed().toUpper();
    // An empty text is answered before the table is searched and is kept apart from an unknown
    // one, so callers can tell a missing direction from a wrong one.
    if (t.isEmpty())
        return TVerso::Nessuno;
    // The company's codes win over the common words: with "0" mapped to Uscita, "0" is an exit
    // although the list below has it as an entry. Keys must be trimmed and upper case to be found.
    if (const auto it = codiciVerso.find(t); it != codiciVerso.end())
        return it->second;
    for (const char* e : {"E", "I", "IN", "ENTRATA", "INGRESSO", "0"}) {
        if (t == QLatin1String(e))
            return TVerso::Entrata;
    }
    for (const char* u : {"U", "OUT", "USCITA", "1"}) {
        if (t == QLatin1String(u))
            return TVerso::Uscita;
    }
    return std::nullopt;
}

TJson TRegoleTimbrature::comeJson() const {
    const char* modo = "nessuno";
    for (const TNomeArrotondamento& a : kArrotondamenti) {
        if (a.modo == arrotondamento)
            modo = a.nome;
    }
    TJson codici = TJson::object();
    for (const auto& [codice, v] : codiciVerso)
        codici[codice.toStdString()] = nomeVerso(v);
    return TJson{{"doppia", minutiDoppia},
                 {"riposo", minutiRiposo},
                 {"turno_massimo", minutiTurnoMassimo},
                 {"arrotondamento", modo},
                 {"intervallo", intervallo},
                 {"tolleranza", tolleranza},
                 {"pausa_dopo", pausaDopo},
                 {"pausa", pausaMinuti},
                 {"causale", causale},
                 {"causale_eccedenza", causaleEccedenza},
                 {"codici_verso", std::move(codici)}};
}

// All or nothing: one bad member discards the whole set of rules, while members with unknown names
// are ignored.
std::optional<TRegoleTimbrature> TRegoleTimbrature::daJson(const TJson& j) {
    if (!j.is_object())
        return std::nullopt;
    TRegoleTimbrature r;
    bool valido = true;
    // A member in [minimo, massimo] into `campo`; missing: left at its default.
    const auto numero = [&](const char* k, int& campo, int minimo, int massimo) {
        const auto it = j.find(k);
        if (it == j.end())
            return;
        // The type is tested first because converting a text would throw, and the range is tested
        // in long long before narrowing to int. A value such as 5.0 is not an integer here and is
        // refused.
        if (!it->is_number_integer() || it->get<long long>() < minimo ||
            it->get<long long>() > massimo) {
            // The lambda cannot return from daJson, so it leaves a flag that is tested once all
            // the numbers are read.
            valido = false;
            return;
        }
        campo = int(it->get<long long>());
    };
    numero("doppia", r.minutiDoppia, 0, 60);
    numero("riposo", r.minutiRiposo, 1, 24 * 60);
    numero("turno_massimo", r.minutiTurnoMassimo, 60, 48 * 60);
    numero("intervallo", r.intervallo, 1, 60);
    numero("tolleranza", r.tolleranza, 0, 59);
    numero("pausa_dopo", r.pausaDopo, 0, 24 * 60);
    numero("pausa", r.pausaMinuti, 0, 4 * 60);
    numero("causale", r.causale, 0, 999999);
    numero("causale_eccedenza", r.causaleEccedenza, 0, 999999);
    // These checks need both values in their final state, defaults included: {"tolleranza": 15}
    // alone is refused because the interval stays at 15. A tolerance as long as the interval would
    // cover every remainder.
    if (!valido || !intervalloValido(r.intervallo) || r.tolleranza >= r.intervallo)
        return std::nullopt;
    if (const auto it = j.find("arrotondamento"); it != j.end()) {
        if (!it->is_string())
            return std::nullopt;
        const auto trovato =
            std::find_if(kArrotondamenti.begin(), kArrotondamenti.end(),
                         [&it](const TNomeArrotondamento& a) { return *it == a.nome; });
        if (trovato == kArrotondamenti.end())
            return std::nullopt;
        r.arrotondamento = trovato->modo;
    }
    if (const auto it = j.find("codici_verso"); it != j.end()) {
        if (!it->is_object() || it->size() > kMaxCodiciVerso)
            return std::nullopt;
        for (const auto& [codice, v] : it->items()) {
            // The same normalisation as in verso(), without which the code could never match. Two
            // members that become equal, such as "in" and "IN ", share one entry and the one
            // visited later stays.
            const QString c = QString::fromStdString(codice).trimmed().toUpper();
            if (c.isEmpty() || c.size() > kMaxLunghezzaCodice || !v.is_string() ||
                (v != "E" && v != "U"))
                return std::nullopt;
            r.codiciVerso[c] = v == "E" ? TVerso::Entrata : TVerso::Uscita;
        }
    }
    return r;
}

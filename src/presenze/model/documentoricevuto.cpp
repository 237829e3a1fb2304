// The received bytes indexed in one pass, each employee's compact form read from his text with
// simdjson, and the bytes spliced with the changed employees.

#include "presenze/model/documentoricevuto.h"

#include "presenze/model/CursoreJson.h"
#include "presenze/model/lavoroparallelo.h"
#include "presenze/model/nucleoscansione.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include <string_view>

namespace {

constexpr std::string_view kDipendenti = "dipendenti";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

namespace od = simdjson::ondemand;

// Reads `v` to its end, which checks its text: the skipped parts of an employee are JSON as
// surely as the read ones. False on malformed text, and on what the text reader does not
// hold exactly (a number no 64-bit type holds), which the tree parser then decides.
bool valida(od::value v) {
    od::json_type tipo;
    if (v.type().get(tipo))
        return false;
    switch (tipo) {
    case od::json_type::object: {
        od::object o;
        if (v.get_object().get(o))
            return false;
        for (auto m : o) {
            std::string_view k;
            od::value x;
            if (m.unescaped_key().get(k) || m.value().get(x) || !valida(x))
                return false;
        }
        return true;
    }
    case od::json_type::array: {
        od::array a;
        if (v.get_array().get(a))
            return false;
        for (auto e : a) {
            od::value x;
            if (e.get(x) || !valida(x))
                return false;
        }
        return true;
    }
    case od::json_type::string: {
        std::string_view t;
        return !v.get_string().get(t);
    }
    case od::json_type::number: {
        od::number n;
        return !v.get_number().get(n);
    }
    case od::json_type::boolean: {
        bool b = false;
        return !v.get_bool().get(b);
    }
    case od::json_type::null: {
        bool nullo = false;
        return !v.is_null().get(nullo) && nullo;
    }
    }
    return false;
}

// A value as the tree holds it for the document's readers (jInt, jDouble, jText, ...): the
// same number or text; lists and objects stand empty, since the readers take them for no
// value. False when it cannot be told exactly: a number no 64-bit type holds, or a zero with
// a minus sign, which the tree writes "0" when it was written "-0" (`testo`: only where it
// is read as text).
bool scalare(od::value v, TJson& out, bool testo = false) {
    od::json_type tipo;
    if (v.type().get(tipo))
        return false;
    switch (tipo) {
    case od::json_type::number: {
        od::number_type n;
        if (v.get_number_type().get(n))
            return false;
        if (n == od::number_type::signed_integer) {
            std::int64_t i = 0;
            if (v.get_int64().get(i))
                return false;
            out = TJson(i);
        } else if (n == od::number_type::unsigned_integer) {
            std::uint64_t u = 0;
            if (v.get_uint64().get(u))
                return false;
            out = TJson(u);
        } else {
            double d = 0;
            if (v.get_double().get(d) || (testo && d == 0.0 && std::signbit(d)))
                return false;
            out = TJson(d);
        }
        return true;
    }
    case od::json_type::string: {
        std::string_view t;
        if (v.get_string().get(t))
            return false;
        out = TJson(std::string(t));
        return true;
    }
    case od::json_type::boolean: {
        bool b = false;
        if (v.get_bool().get(b))
            return false;
        out = TJson(b);
        return true;
    }
    case od::json_type::null: {
        // The type is told by the first letter: the word is checked here.
        bool nullo = false;
        out = TJson(nullptr);
        return !v.is_null().get(nullo) && nullo;
    }
    case od::json_type::array:
        out = TJson::array();
        return valida(v);
    case od::json_type::object:
        out = TJson::object();
        return valida(v);
    }
    return false;
}

using TOreMese = TDipendenteCompatto::TOreMese;
constexpr int kGiorni = TDipendenteCompatto::kGiorni;

// Runs `campo(key, value)` for each member of `v` in order; false on malformed text or when
// `campo` says so. `oggetto` tells whether `v` was an object at all.
template <class F> bool perMembro(od::value v, bool& oggetto, F&& campo) {
    od::object o;
    oggetto = !v.get_object().get(o);
    if (!oggetto)
        return valida(v);
    for (auto m : o) {
        std::string_view k;
        od::value x;
        if (m.unescaped_key().get(k) || m.value().get(x) || !campo(k, x))
            return false;
    }
    return true;
}

// The hours of one causale's "gg" (a later "gg" of the same causale replaces them);
// `conforme`: it is a list of objects whose "cdc" are lists of objects.
bool leggiGiorni(od::value gg, TOreMese& ore, bool& conforme) {
    ore.fill(0.0);
    od::array a;
    conforme = !gg.get_array().get(a);
    if (!conforme)
        return valida(gg);
    std::vector<double> splits;
    for (auto e : a) {
        od::value g;
        if (e.get(g))
            return false;
        TJson numero;
        bool conSplits = false;
        splits.clear();
        bool oggetto = false;
        bool cdcConforme = true;
        const bool ok = perMembro(g, oggetto, [&](std::string_view k, od::value x) {
            if (k == K_G)
                return scalare(x, numero);
            if (k != K_CdC)
                return valida(x);
            // A later "cdc" replaces an earlier one.
            splits.clear();
            od::array cdc;
            conSplits = !x.get_array().get(cdc);
            cdcConforme = conSplits;
            if (!conSplits)
                return valida(x);
            for (auto se : cdc) {
                od::value sv;
                if (se.get(sv))
                    return false;
                TJson h;
                bool so = false;
                if (!perMembro(sv, so, [&](std::string_view sk, od::value sx) {
                        return sk == K_H ? scalare(sx, h) : valida(sx);
                    }))
                    return false;
                cdcConforme = cdcConforme && so;
                splits.push_back(jDouble(&h));
            }
            return true;
        });
        if (!ok)
            return false;
        conforme = conforme && oggetto && cdcConforme;
        const std::optional<long long> giorno = jInt(&numero);
        if (!giorno || *giorno < 1 || *giorno > kGiorni || !conSplits)
            continue;
        double& h = ore[std::size_t(*giorno)];
        for (const double x : splits)
            h += x;
    }
    return true;
}

// The days of "hlv" (a later "hlv" replaces them): each day's workable hours, and whether it
// has a plan, a contract, a holiday; `conforme`: it is a list of objects.
bool leggiPiano(od::value x, TDipendenteCompatto& c, bool& conforme) {
    c.lavorabili.fill(0.0);
    c.conContratto = 0;
    c.conPiano = 0;
    c.festivi = 0;
    od::array hlv;
    conforme = !x.get_array().get(hlv);
    if (!conforme)
        return valida(x);
    std::size_t i = 0;
    for (auto e : hlv) {
        od::value v;
        if (e.get(v))
            return false;
        if (i >= std::size_t(kGiorni)) {
            od::json_type tipo;
            if (v.type().get(tipo) || !valida(v))
                return false;
            conforme = conforme && tipo == od::json_type::object;
            ++i;
            continue;
        }
        TJson h;
        TJson ccnl;
        TJson fs;
        bool voce = false;
        if (!perMembro(v, voce, [&](std::string_view hk, od::value hx) {
                if (hk == K_H)
                    return scalare(hx, h);
                if (hk == K_Fs)
                    return scalare(hx, fs);
                return hk == K_Ccnl ? scalare(hx, ccnl) : valida(hx);
            }))
            return false;
        conforme = conforme && voce;
        if (voce) {
            c.lavorabili[i + 1] = jDouble(&h);
            c.conPiano |= std::uint32_t(1) << (i + 1);
        }
        if (jInt(&ccnl).value_or(0) != 0)
            c.conContratto |= std::uint32_t(1) << (i + 1);
        if (jInt(&fs) == 1)
            c.festivi |= std::uint32_t(1) << (i + 1);
        ++i;
    }
    return true;
}

// The causali of "cau" with their hours (a later "cau" replaces them); `conforme`: it is a
// list of objects whose "gg" conform.
bool leggiCausali(od::value x, TDipendenteCompatto& c, bool& conforme) {
    c.causali.clear();
    od::array cau;
    conforme = !x.get_array().get(cau);
    if (!conforme)
        return valida(x);
    for (auto e : cau) {
        od::value v;
        if (e.get(v))
            return false;
        TDipendenteCompatto::TCausale& t = c.causali.emplace_back();
        TJson cod;
        TJson tipo;
        TJson decOrd;
        bool voce = false;
        bool ggConforme = true;
        if (!perMembro(v, voce, [&](std::string_view ck, od::value cx) {
                if (ck == K_Cod)
                    return scalare(cx, cod);
                if (ck == K_ITp)
                    return scalare(cx, tipo);
                if (ck == K_DecOrd)
                    return scalare(cx, decOrd);
                return ck == K_Gg ? leggiGiorni(cx, t.ore, ggConforme) : valida(cx);
            }))
            return false;
        conforme = conforme && voce && ggConforme;
        t.cod = jInt(&cod);
        t.tipo = jInt(&tipo).value_or(0);
        t.decOrd = jTrue(&decOrd);
    }
    return true;
}

// One employee read as TDipendenteCompatto::da reads his tree; false when he cannot be read
// so from the text.
bool leggiDipendente(od::value dip, TDipendenteCompatto& c) {
    TJson stato;
    TJson operazione;
    TJson assunzione;
    TJson licenziamento;
    TJson comunicazioni;
    TJson codice;
    TJson codiceFiscale;
    TJson cognome;
    TJson nome;
    bool hlvConforme = true;
    bool cauConforme = true;
    bool oggetto = false;
    const bool ok = perMembro(dip, oggetto, [&](std::string_view k, od::value x) {
        if (k == K_Codice)
            return scalare(x, codice, true);
        if (k == K_CodiceFiscale)
            return scalare(x, codiceFiscale, true);
        if (k == K_Cognome)
            return scalare(x, cognome, true);
        if (k == K_Nome)
            return scalare(x, nome, true);
        if (k == K_Stato)
            return scalare(x, stato);
        if (k == K_Operazione)
            return scalare(x, operazione);
        if (k == K_Assunzione)
            return scalare(x, assunzione);
        if (k == K_Licenziamento)
            return scalare(x, licenziamento);
        if (k == K_Comunicazioni)
            return scalare(x, comunicazioni, true);
        if (k == K_Hlv)
            return leggiPiano(x, c, hlvConforme);
        if (k == K_Cau)
            return leggiCausali(x, c, cauConforme);
        return valida(x);
    });
    if (!ok || !oggetto)
        return false;
    TJson particolari = TJson::object();
    if (!stato.is_null())
        particolari[std::string(K_Stato)] = stato;
    if (!operazione.is_null())
        particolari[std::string(K_Operazione)] = operazione;
    c.modificabile = isDipendenteModificabile(particolari);
    c.assunzione = jDate(&assunzione);
    c.licenziamento = jDate(&licenziamento);
    c.comunicazioni = jText(&comunicazioni);
    c.stato = jInt(&stato);
    c.codice = jText(&codice);
    c.codiceFiscale = jText(&codiceFiscale);
    c.cognome = jText(&cognome);
    c.nome = jText(&nome);
    c.conforme = hlvConforme && cauConforme;
    return true;
}

} // namespace

namespace {

// Finds where the root's "dipendenti" and each employee lie in a document's text, reading
// it once without building anything: the root byte by byte, each list or object inside it
// to its end with the kernel's 64-byte steps. Only the layout is told here; every byte is
// checked later as JSON, by the tree parser of the root's text (the text without the
// employees) or by the reader of one employee, and the blanks and commas between employees
// here.
class TScansione {
public:
    TScansione(std::string_view t, TNucleoScansione nucleo) : FC(t, nucleo) {}

    // The employees' ranges; none when the text is not one object with one "dipendenti"
    // member, a list of objects, or a root key is written with escapes.
    std::optional<std::vector<std::pair<std::size_t, std::size_t>>> dipendenti() {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        int liste = 0;
        FC.spazi();
        if (!FC.prendi('{'))
            return std::nullopt;
        FC.spazi();
        if (FC.prendi('}'))
            return FC.fine() ? std::optional(out) : std::nullopt;
        for (;;) {
            FC.spazi();
            const std::size_t k = FC.posizione();
            if (!FC.stringa())
                return std::nullopt;
            const std::string_view grezza = FC.da(k);
            const std::string_view chiave = grezza.substr(1, grezza.size() - 2);
            if (chiave.find('\\') != std::string_view::npos)
                return std::nullopt;
            FC.spazi();
            if (!FC.prendi(':'))
                return std::nullopt;
            FC.spazi();
            if (chiave == kDipendenti) {
                if (++liste > 1 || !lista(out))
                    return std::nullopt;
            } else if (!FC.valore()) {
                return std::nullopt;
            }
            FC.spazi();
            if (FC.prendi(','))
                continue;
            if (FC.prendi('}'))
                break;
            return std::nullopt;
        }
        if (liste != 1 || !FC.fine())
            return std::nullopt;
        return out;
    }

private:
    // The list of employees: objects, a comma between two of them.
    bool lista(std::vector<std::pair<std::size_t, std::size_t>>& out) {
        if (!FC.prendi('['))
            return false;
        FC.spazi();
        if (FC.prendi(']'))
            return true;
        for (;;) {
            FC.spazi();
            const std::size_t inizio = FC.posizione();
            if (FC.corrente() != '{' || !FC.valore() || FC.precedente() != '}')
                return false;
            out.emplace_back(inizio, FC.posizione() - inizio);
            FC.spazi();
            if (FC.prendi(','))
                continue;
            return FC.prendi(']');
        }
    }

    TCursoreJson FC;
};

} // namespace

TDocumentoRicevuto TDocumentoRicevuto::indicizza(const QByteArray& bytes,
                                                 std::optional<std::size_t> dipendenti,
                                                 TNucleoScansione nucleo) {
    TDocumentoRicevuto r;
    std::string_view testo(bytes.constData(), std::size_t(bytes.size()));
    if (testo.starts_with(kBom))
        testo.remove_prefix(kBom.size());
    const auto intervalli = TScansione(testo, nucleo).dipendenti();
    if (!intervalli || (dipendenti && intervalli->size() != *dipendenti))
        return {};
    r.FIntervalli.reserve(intervalli->size());
    for (const auto& [inizio, lunghezza] : *intervalli)
        r.FIntervalli.push_back({qsizetype(inizio), qsizetype(lunghezza)});
    // Shared with the reply's buffer when there was no byte-order mark.
    r.FBytes =
        testo.size() == std::size_t(bytes.size()) ? bytes : bytes.right(qsizetype(testo.size()));
    return r;
}

namespace {

// One employee's text read into `c` with `parser`, through `copia`, a buffer with the padding
// the reader needs that stays in the cache; an employee the text cannot tell exactly is read
// from his tree instead. False when the text is not JSON.
bool leggiTesto(od::parser& parser, std::vector<char>& copia, std::string_view testo,
                TDipendenteCompatto& c) {
    const std::size_t spazio = testo.size() + simdjson::SIMDJSON_PADDING;
    if (copia.size() < spazio)
        copia.resize(spazio);
    std::copy(testo.begin(), testo.end(), copia.begin());
    od::document doc;
    od::value v;
    if (!parser.iterate(copia.data(), testo.size(), copia.size()).get(doc) &&
        !doc.get_value().get(v) && leggiDipendente(v, c))
        return true;
    const TJson dip = TJson::parse(testo.begin(), testo.end(), nullptr, false);
    if (dip.is_discarded())
        return false;
    c = TDipendenteCompatto::da(dip);
    return true;
}

} // namespace

std::optional<TDipendenteCompatto> compattoDalTesto(std::string_view testo) {
    od::parser parser;
    std::vector<char> copia;
    TDipendenteCompatto c;
    if (!leggiTesto(parser, copia, testo, c))
        return std::nullopt;
    return c;
}

std::optional<std::vector<TDipendenteCompatto>> TDocumentoRicevuto::compatti(int fili) const {
    return compatti({}, fili);
}

std::optional<std::vector<TDipendenteCompatto>>
TDocumentoRicevuto::compatti(const TCompattoNoto& noto, int fili) const {
    if (isEmpty())
        return std::nullopt;
    std::vector<TDipendenteCompatto> out(FIntervalli.size());
    const bool ok = TLavoroParallelo::esegui(out.size(), fili, [&](std::size_t da, std::size_t a) {
        od::parser parser;
        std::vector<char> copia;
        for (std::size_t i = da; i < a; ++i) {
            const TIntervallo& t = FIntervalli[i];
            const std::string_view testo(FBytes.constData() + t.inizio, std::size_t(t.lunghezza));
            if (noto) {
                if (const TDipendenteCompatto* c = noto(i, testo)) {
                    out[i] = *c;
                    continue;
                }
            }
            if (!leggiTesto(parser, copia, testo, out[i]))
                return false;
        }
        return true;
    });
    if (!ok)
        return std::nullopt;
    return out;
}

QByteArray TDocumentoRicevuto::testoRadice() const {
    if (FIntervalli.empty())
        return FBytes;
    // What lay between the first and the last employee goes: "[", blanks, "]" remain.
    const qsizetype da = FIntervalli.front().inizio;
    const qsizetype a = FIntervalli.back().inizio + FIntervalli.back().lunghezza;
    return FBytes.first(da) + FBytes.sliced(a);
}

TJson TDocumentoRicevuto::albero(std::size_t i) const {
    const char* da = FBytes.constData() + FIntervalli[i].inizio;
    return TJson::parse(da, da + FIntervalli[i].lunghezza, nullptr, false);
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

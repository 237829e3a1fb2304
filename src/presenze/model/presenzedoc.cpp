// The document's members read without throwing, hours rounded and parsed, the document and its
// employees checked, and the rules of the plan, causali and splits applied on one employee.

#include "presenze/model/presenzedoc.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// The member names are string views, while operator[] is given a std::string key here; the copy is
// made for writes and for contains, and jMember reads without it.
std::string key(std::string_view k) {
    return std::string(k);
}

// How an employee is named in a message: its code and surname when present.
QString nomeDipendente(const TJson& dip, std::size_t index) {
    // The code decides: without one the position is used, counted from 1 (index 0 gives "n. 1"),
    // even when a surname is present.
    QString codice = jText(jMember(dip, K_Codice));
    QString cognome = jText(jMember(dip, K_Cognome));
    if (codice.isEmpty())
        return QStringLiteral("n. %1").arg(index + 1);
    return cognome.isEmpty() ? codice : codice + QStringLiteral(" ") + cognome;
}

QString campo(std::string_view k) {
    return QStringLiteral("\"") + QString::fromLatin1(k.data(), qsizetype(k.size())) +
           QStringLiteral("\"");
}

// Checks that `obj`'s member `k`, when present, is an array of objects.
QString verificaLista(const TJson& obj, std::string_view k, const QString& dove) {
    const TJson* v = jMember(obj, k);
    // An absent list passes, but a member present as null does not, since null is not an array.
    if (v == nullptr)
        return {};
    if (!v->is_array())
        return QStringLiteral("Il campo %1 %2 non è una lista.").arg(campo(k), dove);
    for (const TJson& e : *v) {
        if (!e.is_object())
            return QStringLiteral("Il campo %1 %2 contiene un elemento non valido.")
                .arg(campo(k), dove);
    }
    return {};
}

// Goes down from the plan and the causali to each causale's days and their splits, and stops at
// the first error. Only the shape is checked: hours held as text pass here and later read as 0.
QString verificaDipendente(const TJson& dip, std::size_t index) {
    const QString dove = QStringLiteral("del dipendente %1").arg(nomeDipendente(dip, index));
    QString err = verificaLista(dip, K_Hlv, dove);
    if (err.isEmpty())
        err = verificaLista(dip, K_Cau, dove);
    if (!err.isEmpty())
        return err;
    const TJson* cau = jArray(dip, K_Cau);
    if (cau == nullptr)
        return {};
    for (const TJson& c : *cau) {
        const QString doveCau =
            QStringLiteral("della causale %1 %2").arg(jText(jMember(c, K_Cod)), dove);
        err = verificaLista(c, K_Gg, doveCau);
        if (!err.isEmpty())
            return err;
        const TJson* gg = jArray(c, K_Gg);
        if (gg == nullptr)
            continue;
        for (const TJson& g : *gg) {
            err = verificaLista(g, K_CdC, doveCau);
            if (!err.isEmpty())
                return err;
        }
    }
    return {};
}

// Makes `v` the total of `splits` (at least one): the first takes what the others leave;
// when the others alone hold more, they give it up from the last one back. A split left
// with nothing stays, at 0, on its cost centre.
void distribuisciOre(const std::vector<TJson*>& splits, double v) {
    // With splits of 2, 3 and 4 hours and v = 8, the others hold 7 and the first gets 1. With v =
    // 5 the first gets 0 and the excess of 2 comes off the last, leaving 0, 3 and 2.
    const std::string kh = key(K_H);
    double altre = 0.0;
    for (std::size_t i = 1; i < splits.size(); ++i)
        altre += jDouble(jMember(*splits[i], K_H));
    altre = arrotondaOre(altre);
    if (altre <= v) {
        (*splits.front())[kh] = arrotondaOre(v - altre);
        return;
    }
    (*splits.front())[kh] = 0.0;
    double eccesso = arrotondaOre(altre - v);
    for (std::size_t i = splits.size() - 1; i > 0 && eccesso > 0.0; --i) {
        const double h = jDouble(jMember(*splits[i], K_H));
        // A split at 0 or below has nothing to give up, and taking from it would raise the excess
        // instead of lowering it.
        if (h <= 0.0)
            continue;
        const double tolte = std::min(h, eccesso);
        (*splits[i])[kh] = arrotondaOre(h - tolte);
        // Rounded at each step so that binary noise does not leave a tiny excess that would go on
        // to touch the next split.
        eccesso = arrotondaOre(eccesso - tolte);
    }
}

} // namespace

// --- Reading members ---------------------------------------------------------------

const TJson* jMember(const TJson& obj, std::string_view k) {
    if (!obj.is_object())
        return nullptr;
    // Walks the members and compares them with the view directly, so that no std::string key has
    // to be built for a lookup.
    for (const auto& [name, value] : obj.get_ref<const TJson::object_t&>()) {
        if (name == k)
            return &value;
    }
    return nullptr;
}

TJson* jMember(TJson& obj, std::string_view k) {
    // as_const selects the const overload; without it this function would call itself. Casting the
    // const away is sound because the caller passed a mutable object.
    return const_cast<TJson*>(jMember(std::as_const(obj), k));
}

const TJson* jArray(const TJson& obj, std::string_view k) {
    const TJson* v = jMember(obj, k);
    return v != nullptr && v->is_array() ? v : nullptr;
}

TJson* jArray(TJson& obj, std::string_view k) {
    return const_cast<TJson*>(jArray(std::as_const(obj), k));
}

std::optional<long long> jInt(const TJson* v) {
    if (v == nullptr)
        return std::nullopt;
    // Must come before the is_number_integer test, which is also true for unsigned numbers: a
    // value above the long long range has to give none, not wrap to a negative one.
    if (v->is_number_unsigned()) {
        auto u = v->get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            return std::nullopt;
        return static_cast<long long>(u);
    }
    if (v->is_number_integer())
        return v->get<long long>();
    if (v->is_number_float()) {
        double d = v->get<double>();
        // Below 9.0e15 a double still holds every whole number exactly, and the cast cannot
        // overflow. So 8.0 gives 8, while 8.5, NaN and infinity give none.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return static_cast<long long>(d);
    }
    return std::nullopt;
}

bool jTrue(const TJson* v) {
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

double jDouble(const TJson* v) {
    if (v == nullptr || !v->is_number())
        return 0.0;
    return v->get<double>();
}

bool jEqualsCode(const TJson* v, std::string_view value) {
    if (v == nullptr)
        return false;
    // Text is compared as it stands, so the string "00" differs from "0"; only numbers are
    // compared by value.
    if (v->is_string())
        return v->get_ref<const std::string&>() == value;
    if (v->is_number()) {
        long long n = 0;
        const char* end = value.data() + value.size();
        auto [ptr, ec] = std::from_chars(value.data(), end, n);
        // The whole of `value` must parse as an integer. The numbers 0 and 0.0 both equal "0"; a
        // number with a fraction gives none from jInt, which equals no n.
        return ec == std::errc() && ptr == end && jInt(v) == n;
    }
    return false;
}

QString jText(const TJson* v) {
    if (v == nullptr)
        return {};
    if (v->is_string())
        return QString::fromStdString(v->get_ref<const std::string&>());
    if (v->is_number())
        return QString::fromStdString(v->dump());
    return {};
}

QDate jDate(const TJson* v) {
    if (v == nullptr || !v->is_string())
        return {};
    const std::string& s = v->get_ref<const std::string&>();
    // The length is tested first so that the ten characters of the date, and s[10] when there are
    // more, can be read. After the 'T' nothing is examined: the time is dropped, not validated.
    if (s.size() < 10)
        return {};
    if (s.size() > 10 && s[10] != 'T')
        return {};
    return QDate::fromString(QString::fromLatin1(s.data(), 10), Qt::ISODate);
}

// --- Hours -------------------------------------------------------------------------

double arrotondaOre(double ore) {
    // + 0.0 turns a rounded -0 into 0.
    return std::round(ore * 100.0) / 100.0 + 0.0;
}

double oreDaCella(double ore) {
    // Rounding comes before the comparison, so 0.004 becomes 0 and 7.456 becomes 7.46. NaN fails
    // the comparison and also becomes 0.
    const double r = arrotondaOre(ore);
    return r > 0.0 ? r : 0.0;
}

std::optional<double> oreDaTesto(const QString& testo) {
    QString t = testo.trimmed();
    if (t.isEmpty())
        return 0.0;
    // One decimal separator, comma or point; digits around it.
    static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    // "7,5" and ",5" pass; "1.234,5" and "1e3" do not. A sign is accepted, so "-2" comes back as
    // -2 and becomes 0 only when oreDaCella stores it.
    if (!numero.match(t).hasMatch())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool isOreAmmesse(double ore) {
    // There is no lower limit: 24.5 is refused, 99 is accepted, and a negative value passes here
    // and is stored as 0 by oreDaCella.
    return std::isfinite(ore) && (ore <= C_OreGiornoMassime || ore == C_OreMax);
}

// --- The document ------------------------------------------------------------------

bool IsValidJSON(const TJson& AData) {
    return AData.is_object() && AData.contains(key(K_CodiceAzienda)) &&
           AData.contains(key(K_CodiceUnitaProduttiva)) && AData.contains(key(K_Dal)) &&
           AData.contains(key(K_Al));
}

bool IsValidJSON(const std::optional<TJson>& AData) {
    return AData.has_value() && IsValidJSON(*AData);
}

// Goes from the root members to the dates and then to the employees, returning the first problem
// found. The two company codes need only be present, while "dal" and "al" must also read as dates.
QString verificaDocumentoPresenze(const TJson& doc) {
    const QString prefisso = QStringLiteral("Documento delle presenze non valido: ");
    if (!doc.is_object())
        return prefisso + QStringLiteral("non è un oggetto JSON.");
    for (std::string_view k : {K_CodiceAzienda, K_CodiceUnitaProduttiva, K_Dal, K_Al}) {
        if (jMember(doc, k) == nullptr)
            return prefisso + QStringLiteral("manca il campo %1.").arg(campo(k));
    }
    for (std::string_view k : {K_Dal, K_Al}) {
        if (!jDate(jMember(doc, k)).isValid())
            return prefisso + QStringLiteral("il campo %1 non è una data.").arg(campo(k));
    }
    QString err = verificaLista(doc, K_Dipendenti, QStringLiteral("del documento"));
    if (!err.isEmpty())
        return prefisso + err;
    // A document without "dipendenti" passes, as one with no employees.
    if (const TJson* dips = jArray(doc, K_Dipendenti)) {
        for (std::size_t i = 0; i < dips->size(); ++i) {
            err = verificaDipendenteDelDocumento((*dips)[i], i);
            // Returned without adding the prefix, which verificaDipendenteDelDocumento has already
            // put in front.
            if (!err.isEmpty())
                return err;
        }
    }
    return {};
}

QString verificaDipendenteDelDocumento(const TJson& dip, std::size_t indice) {
    const QString err = verificaDipendente(dip, indice);
    return err.isEmpty() ? err : QStringLiteral("Documento delle presenze non valido: ") + err;
}

std::optional<TPeriodoModificabile> periodoModificabile(const TJson& doc) {
    // The two dates are not compared with each other; if "al" came before "dal", contiene would be
    // false for every day and nothing could be edited.
    TPeriodoModificabile p{jDate(jMember(doc, K_Dal)), jDate(jMember(doc, K_Al))};
    if (!p.dal.isValid() || !p.al.isValid())
        return std::nullopt;
    return p;
}

// --- Rules on one employee ---------------------------------------------------------

const TJson* pianoGiorno(const TJson& dip, int giorno) {
    const TJson* hlv = jArray(dip, K_Hlv);
    // The position in "hlv" is the day: day 1 is entry 0, and with 30 entries day 31 has no plan.
    // Day 0 must be refused before the subtraction, which would make it -1.
    if (hlv == nullptr || giorno < 1 || static_cast<std::size_t>(giorno) > hlv->size())
        return nullptr;
    const TJson& e = (*hlv)[static_cast<std::size_t>(giorno - 1)];
    return e.is_object() ? &e : nullptr;
}

double oreCausaleGiorno(const TJson& cau, int giorno) {
    const TJson* gg = jArray(cau, K_Gg);
    if (gg == nullptr)
        return 0.0;
    double ore = 0.0;
    for (const TJson& g : *gg) {
        // A day object whose "g" is missing or is text gives none, which equals no day, so its
        // hours are left out.
        if (jInt(jMember(g, K_G)) != giorno)
            continue;
        if (const TJson* splits = jArray(g, K_CdC)) {
            for (const TJson& s : *splits)
                ore += jDouble(jMember(s, K_H));
        }
    }
    // The sum is not rounded here; a caller that compares it with other hours needs arrotondaOre
    // first.
    return ore;
}

const TJson* causaleByCodice(const TJson& dip, long long cod) {
    const TJson* cau = jArray(dip, K_Cau);
    if (cau == nullptr)
        return nullptr;
    for (const TJson& c : *cau) {
        // The code must be held as a number: the text "12" does not match 12.
        if (jInt(jMember(c, K_Cod)) == cod)
            return &c;
    }
    return nullptr;
}

TJson* causaleByCodice(TJson& dip, long long cod) {
    return const_cast<TJson*>(causaleByCodice(std::as_const(dip), cod));
}

bool isDipendenteModificabile(const TJson& dip) {
    const TJson* stato = jMember(dip, K_Stato);
    // Editing is refused when the state is missing or is not a number, so an incomplete employee
    // counts as locked.
    if (stato == nullptr || !stato->is_number() || jInt(stato) == C_BustaEmessa)
        return false;
    return jEqualsCode(jMember(dip, K_Operazione), C_Oper_Standard);
}

bool isGiornoModificabile(const TJson& dip, const QDate& data,
                          const TPeriodoModificabile& periodo) {
    // The plan is looked up by day of the month alone, so it is the period test that keeps out the
    // same day number of another month.
    return isDipendenteModificabile(dip) && periodo.contiene(data) &&
           pianoGiorno(dip, data.day()) != nullptr;
}

void segnaModificato(TJson& dip) {
    // On a value that is not an object operator[] would throw, or turn a null into an object. On
    // an object it adds "stato" when missing.
    if (dip.is_object())
        dip[key(K_Stato)] = C_PresenzeDaRegistrare;
}

void setComunicazioni(TJson& dip, const QString& testo) {
    if (!dip.is_object())
        return;
    dip[key(K_Comunicazioni)] = testo.toStdString();
    segnaModificato(dip);
}

// Existing splits are refilled through distribuisciOre; only a day without them needs a cost
// centre. The function neither checks that the day may be edited nor sets "stato":
// isGiornoModificabile and segnaModificato are separate calls for the caller.
bool scriviOreCausale(TJson& dip, TJson& cau, int giorno, double ore,
                      const TCdcCoDatore& coDatore) {
    if (!cau.is_object())
        return false;
    const double v = oreDaCella(ore);

    // Cost centre of a new split: the co-employer's for this causale, else the day's.
    auto centroCosto = [&]() -> std::optional<long long> {
        // An empty function, the default argument, tests false. A co-employer lookup that finds
        // nothing falls through to the plan's cost centre as well.
        if (coDatore) {
            if (std::optional<long long> cod = jInt(jMember(cau, K_Cod))) {
                if (std::optional<int> cdc = coDatore(static_cast<int>(*cod)))
                    return *cdc;
            }
        }
        const TJson* piano = pianoGiorno(dip, giorno);
        return piano != nullptr ? jInt(jMember(*piano, K_CdC)) : std::nullopt;
    };
    auto nuovoSplit = [&](long long cdc) {
        TJson s = TJson::object();
        s[key(K_Cod)] = cdc;
        s[key(K_H)] = v;
        return s;
    };

    // Read with jMember, not jArray, to tell a missing "gg", which is created below, from one of
    // another type, which is left untouched.
    TJson* gg = jMember(cau, K_Gg);
    if (gg != nullptr && !gg->is_array())
        return false;

    // The splits of the day, over every day object of it, in order: the first takes what
    // the others leave of the value.
    std::vector<TJson*> splits;
    // This pointer and those in `splits` point into the document's arrays. They stay valid because
    // nothing is inserted or removed until one of them is used, just before returning.
    TJson* senzaSplit = nullptr; // the first day object of the day with an empty "cdc"
    if (gg != nullptr) {
        for (TJson& g : *gg) {
            if (jInt(jMember(g, K_G)) != giorno)
                continue;
            TJson* lista = jArray(g, K_CdC);
            if (lista == nullptr)
                continue;
            if (lista->empty() && senzaSplit == nullptr)
                senzaSplit = lista;
            for (TJson& s : *lista) {
                if (s.is_object())
                    splits.push_back(&s);
            }
        }
    }
    if (!splits.empty()) {
        distribuisciOre(splits, v);
        return true;
    }
    // Asked for only now, since existing splits keep their own cost centres. On failure nothing
    // has been changed yet.
    const std::optional<long long> cdc = centroCosto();
    if (!cdc)
        return false;
    if (senzaSplit != nullptr) {
        senzaSplit->push_back(nuovoSplit(*cdc));
        return true;
    }
    TJson giornoObj = TJson::object();
    giornoObj[key(K_G)] = giorno;
    giornoObj[key(K_CdC)] = TJson::array({nuovoSplit(*cdc)});
    if (gg == nullptr)
        cau[key(K_Gg)] = TJson::array();
    // `gg` is still null when the array was just created, so the member is looked up again.
    cau[key(K_Gg)].push_back(std::move(giornoObj));
    return true;
}

bool aggiungiGiornoCausale(TJson& dip, TJson& cau, int giorno, const TCdcCoDatore& coDatore) {
    if (const TJson* gg = jArray(cau, K_Gg)) {
        for (const TJson& g : *gg) {
            const TJson* splits = jInt(jMember(g, K_G)) == giorno ? jArray(g, K_CdC) : nullptr;
            // Has to return before scriviOreCausale, which would make 0 the day's total and wipe
            // the hours of existing splits: a day of 8 hours would drop to 0. An empty split list
            // does go on, and receives a split of 0.
            if (splits != nullptr && !splits->empty() && splits->front().is_object())
                return true;
        }
    }
    return scriviOreCausale(dip, cau, giorno, 0.0, coDatore);
}

bool setOreLavorabili(TJson& dip, int giorno, double ore) {
    TJson* piano = const_cast<TJson*>(pianoGiorno(std::as_const(dip), giorno));
    if (piano == nullptr)
        return false;
    (*piano)[key(K_H)] = oreDaCella(ore);
    return true;
}

TJson* aggiungiCausale(TJson& dip, int cod, int iTp, bool incOrd, bool decOrd) {
    // A second causale with the same code would be out of reach, as causaleByCodice and
    // rimuoviCausale stop at the first.
    if (!dip.is_object() || causaleByCodice(std::as_const(dip), cod) != nullptr)
        return nullptr;
    TJson* cau = jMember(dip, K_Cau);
    if (cau == nullptr)
        cau = &(dip[key(K_Cau)] = TJson::array());
    if (!cau->is_array())
        return nullptr;
    TJson c = TJson::object();
    c[key(K_Cod)] = cod;
    c[key(K_ITp)] = iTp;
    c[key(K_IncOrd)] = incOrd;
    c[key(K_DecOrd)] = decOrd;
    c[key(K_Gg)] = TJson::array();
    cau->push_back(std::move(c));
    // Points into the "cau" array: adding or removing a causale may invalidate it, so it should
    // not be kept across such calls.
    return &cau->back();
}

bool rimuoviCausale(TJson& dip, int cod) {
    TJson* cau = jArray(dip, K_Cau);
    if (cau == nullptr)
        return false;
    for (auto it = cau->begin(); it != cau->end(); ++it) {
        if (jInt(jMember(*it, K_Cod)) == cod) {
            // Erasing shifts the later causali and invalidates the iterator, hence the return at
            // once; pointers held to this causale or to later ones no longer refer to the same
            // element.
            cau->erase(it);
            return true;
        }
    }
    return false;
}

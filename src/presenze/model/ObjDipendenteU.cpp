// The employee's and causali's accessors: a causale found again by its code, the day's plan,
// absences and ordinary hours recalculated, hours and causali written, each change reported.

#include "presenze/model/ObjDipendenteU.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

bool isDecOrd(const TJson& cau) {
    return jTrue(jMember(cau, K_DecOrd));
}

bool isOrdinaria(const TJson& cau) {
    return jInt(jMember(cau, K_ITp)) == TC_OreOrdinarie;
}

// A value that jInt cannot give reads as 0, so a caller cannot tell a missing member from a stored
// 0.
int intOrZero(const TJson* v) {
    const std::optional<long long> n = jInt(v);
    return n ? static_cast<int>(*n) : 0;
}

} // namespace

// --- TRifCausale -------------------------------------------------------------------

TRifCausale::TRifCausale(const TJson& dip, const TJson& cau) {
    const TJson* lista = jArray(dip, K_Cau);
    if (lista == nullptr)
        return;
    for (std::size_t i = 0; i < lista->size(); ++i) {
        // Compared by address, not by content: `cau` must be the element inside `dip` itself. A
        // copy, even an equal one, leaves the reference null.
        if (&(*lista)[i] == &cau) {
            FIndice = i;
            FCod = jInt(jMember(cau, K_Cod));
            FValido = true;
            return;
        }
    }
}

// Tries the remembered position first, then searches by code and keeps the position found for the
// next call. For code 12 remembered at position 2, removing entry 0 moves it to 1: position 2 now
// holds another code or is past the end, so the search finds it and FIndice becomes 1.
const TJson* TRifCausale::risolvi(const TJson& dip) const {
    if (!FValido)
        return nullptr;
    const TJson* lista = jArray(dip, K_Cau);
    if (lista == nullptr)
        return nullptr;
    if (FIndice < lista->size()) {
        const TJson& c = (*lista)[FIndice];
        // Two empty optionals compare equal, so a causale without a code is still found while an
        // object without a code stands at its position; it cannot be found anywhere else.
        if (c.is_object() && jInt(jMember(c, K_Cod)) == FCod)
            return &c;
    }
    // The list moved (a causale was added or removed): find it again by its code.
    if (!FCod)
        return nullptr;
    for (std::size_t i = 0; i < lista->size(); ++i) {
        if (jInt(jMember((*lista)[i], K_Cod)) == FCod) {
            FIndice = i;
            return &(*lista)[i];
        }
    }
    return nullptr;
}

TJson* TRifCausale::risolvi(TJson& dip) const {
    // The cast is sound because the element belongs to `dip`, which the caller passed as
    // non-const.
    return const_cast<TJson*>(risolvi(std::as_const(dip)));
}

// --- TObjDipendente ----------------------------------------------------------------

TJson* TObjDipendente::getjCauByCodiceCausale(int Causale) const {
    return causaleByCodice(*FDip, Causale);
}

TJson* TObjDipendente::getjCauByTipoCausale(int TipoCausale) const {
    TJson* lista = jArray(*FDip, K_Cau);
    if (lista == nullptr)
        return nullptr;
    for (TJson& c : *lista) {
        if (jInt(jMember(c, K_ITp)) == TipoCausale)
            return &c;
    }
    return nullptr;
}

TObjCausale TObjDipendente::causale(const TJson& cau) const {
    return TObjCausale(*FDip, cau, FIndice, FOsservatore);
}

bool TObjDipendente::isFestivita(int Giorno) const {
    const TJson* p = pianoGiorno(*FDip, Giorno);
    return p != nullptr && jInt(jMember(*p, K_Fs)) == 1;
}

double TObjDipendente::getOre(int Giorno) const {
    const TJson* p = pianoGiorno(*FDip, Giorno);
    return p != nullptr ? jDouble(jMember(*p, K_H)) : 0.0;
}

int TObjDipendente::getCCNL(int Giorno) const {
    const TJson* p = pianoGiorno(*FDip, Giorno);
    return p != nullptr ? intOrZero(jMember(*p, K_Ccnl)) : 0;
}

int TObjDipendente::getCdc(int Giorno) const {
    const TJson* p = pianoGiorno(*FDip, Giorno);
    return p != nullptr ? intOrZero(jMember(*p, K_CdC)) : 0;
}

// The day is the position in "hlv" plus one, so the array must start at day 1 without gaps: a
// first non-zero contract at position 14 gives day 15.
int TObjDipendente::primoGiorno() const {
    const TJson* hlv = jArray(*FDip, K_Hlv);
    if (hlv == nullptr)
        return 1;
    for (std::size_t i = 0; i < hlv->size(); ++i) {
        if (intOrZero(jMember((*hlv)[i], K_Ccnl)) != 0)
            return static_cast<int>(i) + 1;
    }
    return 1;
}

// The sum is returned unrounded; getOreOrdinarieDovute and limitaOreAssenza round after
// subtracting it from the workable hours.
double TObjDipendente::getOreAssenzaAltriCodici(int Giorno, int CausaleDaEscludere) const {
    const TJson* lista = jArray(*FDip, K_Cau);
    if (lista == nullptr)
        return 0.0;
    double ore = 0.0;
    for (const TJson& c : *lista) {
        if (!isDecOrd(c))
            continue;
        if (CausaleDaEscludere != 0 && jInt(jMember(c, K_Cod)) == CausaleDaEscludere)
            continue;
        ore += oreCausaleGiorno(c, Giorno);
    }
    return ore;
}

// 8 workable hours with absences of 2.5 and 1 give 4.5; with absences of 10 the difference is -2
// and the result 0.
double TObjDipendente::getOreOrdinarieDovute(int Giorno) const {
    const double dovute = arrotondaOre(getOre(Giorno) - getOreAssenzaAltriCodici(Giorno, 0));
    return dovute < 0.0 ? 0.0 : dovute;
}

// With 6.5 hours due and three splits on the day, they get 6.5, 0 and 0, even when they belong to
// different ordinary causali. If the day has no split the hours are stored nowhere, and
// getOreOrdinarieRicalcolate goes on showing them as missing.
void TObjDipendente::ricalcolaOreOrdinarie(int Giorno) {
    TJson* lista = jArray(*FDip, K_Cau);
    if (lista == nullptr || !isModificabile())
        return;
    double daAssegnare = getOreOrdinarieDovute(Giorno);
    const std::string kh(K_H);
    for (TJson& c : *lista) {
        if (!isOrdinaria(c))
            continue;
        TJson* gg = jArray(c, K_Gg);
        if (gg == nullptr)
            continue;
        for (TJson& g : *gg) {
            if (jInt(jMember(g, K_G)) != Giorno)
                continue;
            TJson* splits = jArray(g, K_CdC);
            if (splits == nullptr)
                continue;
            for (TJson& s : *splits) {
                // Indexing by key throws on a number, string or array and would turn a null into
                // an object, so only real objects are written.
                if (!s.is_object())
                    continue;
                s[kh] = daAssegnare;
                // Emptied after the first split written, not after the first causale, so the hours
                // due are booked once.
                daAssegnare = 0.0;
            }
        }
    }
    giornoModificato(Giorno);
}

// Starts from the hours due, already held at 0 or above, but the balance itself may go negative:
// 6.5 due and 8 booked give -1.5. When absences exceed the workable hours, every ordinary hour
// booked counts as too many.
double TObjDipendente::getOreOrdinarieRicalcolate(int Giorno) const {
    double saldo = getOreOrdinarieDovute(Giorno);
    if (const TJson* lista = jArray(*FDip, K_Cau)) {
        for (const TJson& c : *lista) {
            if (isOrdinaria(c))
                saldo -= oreCausaleGiorno(c, Giorno);
        }
    }
    return arrotondaOre(saldo);
}

// The causale being written is left out, otherwise its present hours would count against their own
// replacement. With 8 workable hours and 3 on the others, a request for 6 becomes 5 and one for 4
// stays 4.
double TObjDipendente::limitaOreAssenza(int Giorno, int Causale, double Ore) const {
    const double libere = arrotondaOre(getOre(Giorno) - getOreAssenzaAltriCodici(Giorno, Causale));
    return std::min(Ore, libere);
}

bool TObjDipendente::isHlvForzaInput() const {
    return jInt(jMember(*FDip, K_TipoGestionePresenze)) == C_HLV_Forza_Input;
}

bool TObjDipendente::isSoloAnnotazioni() const {
    return jEqualsCode(jMember(*FDip, K_Operazione), C_Oper_SoloAnnotazioni);
}

void TObjDipendente::segnaModificato() {
    // Announced only when "stato" really changes: after the first edit it is 1 already.
    const std::optional<long long> prima = jInt(jMember(*FDip, K_Stato));
    ::segnaModificato(*FDip);
    // `prima` has to be read before the write, which may overwrite it. A missing "stato" gives an
    // empty optional, which differs from the code, so that case is announced too.
    if (prima != C_PresenzeDaRegistrare)
        datiModificati();
}

void TObjDipendente::setComunicazioni(const QString& testo) {
    ::setComunicazioni(*FDip, testo);
    datiModificati();
}

// A refused write returns before the announcement. The leading :: is needed because the member of
// the same name hides the free function.
bool TObjDipendente::setOreLavorabili(int Giorno, double Ore) {
    if (!::setOreLavorabili(*FDip, Giorno, Ore))
        return false;
    giornoModificato(Giorno);
    return true;
}

// The observer runs before the pointer is returned, so it must not change "cau". The caller should
// not keep the pointer across a later change of the list, which can move the elements; TObjCausale
// is made for that.
TJson* TObjDipendente::aggiungiCausale(int cod, int iTp, bool incOrd, bool decOrd) {
    TJson* c = ::aggiungiCausale(*FDip, cod, iTp, incOrd, decOrd);
    if (c != nullptr)
        causaliModificate();
    return c;
}

bool TObjDipendente::rimuoviCausale(int cod) {
    if (!::rimuoviCausale(*FDip, cod))
        return false;
    causaliModificate();
    return true;
}

// --- TObjCausale -------------------------------------------------------------------

int TObjCausale::getCodice() const {
    // The causale is looked up again at each call instead of keeping a pointer that a change of
    // "cau" could invalidate. 0 means either that it is gone or that it has no readable code.
    const TJson* c = JSONCausale();
    return c != nullptr ? intOrZero(jMember(*c, K_Cod)) : 0;
}

int TObjCausale::getTipoCausale() const {
    const TJson* c = JSONCausale();
    return c != nullptr ? intOrZero(jMember(*c, K_ITp)) : 0;
}

bool TObjCausale::isDecOrd() const {
    const TJson* c = JSONCausale();
    return c != nullptr && ::isDecOrd(*c);
}

bool TObjCausale::setDecOrd(bool value) {
    TJson* c = JSONCausale();
    if (c == nullptr)
        return false;
    const TJson* attuale = jMember(*c, K_DecOrd);
    // Only a real boolean of the same value counts as unchanged. A missing or non-boolean member
    // is replaced and announced even when `value` is false.
    if (attuale != nullptr && attuale->is_boolean() && attuale->get<bool>() == value)
        return true;
    (*c)[std::string(K_DecOrd)] = value;
    if (FOsservatore != nullptr)
        FOsservatore->datiModificati(FIndice);
    return true;
}

double TObjCausale::getOreDelGiornoByTipo(int Giorno) const {
    const TJson* c = JSONCausale();
    return c != nullptr ? oreCausaleGiorno(*c, Giorno) : 0.0;
}

bool TObjCausale::aggiungiGiorno(int Giorno, const TCdcCoDatore& coDatore) {
    TJson* c = JSONCausale();
    if (c == nullptr)
        return false;
    const bool fatto = aggiungiGiornoCausale(*FDip, *c, Giorno, coDatore);
    // Told even when `fatto` is false; only a causale that is gone returns without a report.
    if (FOsservatore != nullptr)
        FOsservatore->giornoModificato(FIndice, Giorno);
    return fatto;
}

bool TObjCausale::setOreDelGiorno(int Giorno, double Ore, const TCdcCoDatore& coDatore) {
    TJson* c = JSONCausale();
    if (c == nullptr)
        return false;
    // Announced whatever came of it: the readers read the day again.
    const bool scritto = scriviOreCausale(*FDip, *c, Giorno, Ore, coDatore);
    if (FOsservatore != nullptr)
        FOsservatore->giornoModificato(FIndice, Giorno);
    return scritto;
}

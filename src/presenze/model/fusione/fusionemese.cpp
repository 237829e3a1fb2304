// The copies the merge reads, the month merged employee by employee, conflicts decided and
// described, and what was taken from the server told.

#include "presenze/model/fusione/fusionemese.h"

#include "presenze/model/verifica/verificapresenze.h"
#include "JSON/conteggio.h"
#include "JSON/userinterface.h"

#include <QStringList>
#include <simdjson.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

namespace dom = simdjson::dom;

// Declared ahead because the functions below call each other: objects and arrays are compared by
// comparing what they hold, which may again be objects or arrays.
bool stessoElemento(dom::element a, dom::element b);

// Both elements must be numbers; stessoElemento checks that first. Pairs of integers are settled
// before any conversion, because a double cannot tell 9007199254740992 from 9007199254740993.
bool stessoNumero(dom::element a, dom::element b) {
    // Whole numbers exactly; a whole number and a fraction by value (8 and 8.0).
    if (a.is_int64() && b.is_int64())
        return a.get_int64().value() == b.get_int64().value();
    // Reached when at least one side does not fit an int64. A non-negative int64 also reads as
    // uint64, so 5 against 9223372036854775808 is decided here, without rounding.
    if (a.is_uint64() && b.is_uint64())
        return a.get_uint64().value() == b.get_uint64().value();
    if (!a.is_double() && !b.is_double())
        return false; // one below 0, the other above every int64
    // get_double also converts whole numbers, which is what makes 8 equal to 8.0.
    return a.get_double().value() == b.get_double().value();
}

// Order of members does not count, order inside arrays does. The quick walk handles texts whose
// members come in the same order; the slower lookup runs only when two keys at the same position
// differ.
bool stessoOggetto(dom::object a, dom::object b) {
    if (a.size() != b.size())
        return false;
    // Members in the same order: one walk.
    bool stessoOrdine = true;
    // Only the end of `a` is tested: the sizes were found equal, so `ib` cannot run out first.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia.key() != ib.key()) {
            stessoOrdine = false;
            // Members already matched are compared again by the lookup below, which starts from
            // the beginning and needs nothing from this walk.
            break;
        }
        if (!stessoElemento(ia.value(), ib.value()))
            return false;
    }
    if (stessoOrdine)
        return true;
    // In another order: each member found on the other side, both ways (a key may repeat).
    const auto tuttiIn = [](dom::object da, dom::object in) {
        for (const dom::key_value_pair m : da) {
            dom::element altro;
            // at_key gives the first member with that key, so a repeated key is looked up against
            // its first occurrence on the other side.
            if (in.at_key(m.key).get(altro) != simdjson::SUCCESS || !stessoElemento(m.value, altro))
                return false;
        }
        return true;
    };
    // One direction is not enough even with equal sizes: each member of {"a":1,"a":1} is found in
    // {"a":1,"b":2}, and only the way back notices that "b" has no partner.
    return tuttiIn(a, b) && tuttiIn(b, a);
}

// Compares by value, recursively. The three number types count as one kind, so they are handled
// before the test on types; otherwise 8 and 8.0 would differ just by how they were written.
bool stessoElemento(dom::element a, dom::element b) {
    using T = dom::element_type;
    const T ta = a.type();
    const T tb = b.type();
    const auto numero = [](T t) { return t == T::INT64 || t == T::UINT64 || t == T::DOUBLE; };
    if (numero(ta) && numero(tb))
        return stessoNumero(a, b);
    if (ta != tb)
        return false;
    switch (ta) {
    case T::ARRAY: {
        const dom::array la = a.get_array().value();
        const dom::array lb = b.get_array().value();
        if (la.size() != lb.size())
            return false;
        // Arrays match position by position: [1,2] and [2,1] are different values.
        for (auto ia = la.begin(), ib = lb.begin(); ia != la.end(); ++ia, ++ib)
            if (!stessoElemento(*ia, *ib))
                return false;
        return true;
    }
    case T::OBJECT:
        return stessoOggetto(a.get_object().value(), b.get_object().value());
    case T::STRING:
        return a.get_string().value() == b.get_string().value();
    case T::BOOL:
        return a.get_bool().value() == b.get_bool().value();
    case T::NULL_VALUE:
        return true;
    default:
        return false;
    }
}

// Compares JSON texts as values; keeps its parsers and buffers from one comparison to the
// next.
class TConfrontoJson {
public:
    // Equal bytes are the same without being parsed, even if they are not valid JSON. Beyond that,
    // a text that cannot be parsed equals nothing, so the callers treat it as changed instead of
    // overlooking a difference.
    bool stesso(std::string_view a, std::string_view b) {
        if (a == b)
            return true;
        // Both elements point into the documents held by their parsers. With a single parser the
        // second parse would overwrite the first document while `ea` still refers to it.
        dom::element ea;
        dom::element eb;
        if (!leggi(FParserA, FCopiaA, a, ea) || !leggi(FParserB, FCopiaB, b, eb))
            return false;
        return stessoElemento(ea, eb);
    }

private:
    // simdjson may read past the end of the text, up to SIMDJSON_PADDING bytes. The text is
    // therefore copied into a buffer with that room, and `false` tells the parser that the padding
    // is there and no further copy is needed.
    static bool leggi(dom::parser& parser, std::vector<char>& copia, std::string_view testo,
                      dom::element& out) {
        copia.resize(testo.size() + simdjson::SIMDJSON_PADDING);
        std::memcpy(copia.data(), testo.data(), testo.size());
        return parser.parse(copia.data(), testo.size(), false).get(out) == simdjson::SUCCESS;
    }

    dom::parser FParserA;
    dom::parser FParserB;
    std::vector<char> FCopiaA;
    std::vector<char> FCopiaB;
};

// Compact text on one line. With the `replace` handler, invalid UTF-8 in a string becomes the
// replacement character; the default handler would throw.
std::string scrivi(const TJson& j) {
    return j.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

// `obj` without member `chiave`.
TJson radiceSenzaChiave(const TJson& obj, std::string_view chiave) {
    TJson r = TJson::object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (it.key() != chiave)
            r[it.key()] = it.value();
    }
    return r;
}

// The root members of two months other than their employees are the same.
bool stessaRadice(const TJson& a, const TJson& b) {
    if (!a.is_object() || !b.is_object())
        return a.is_object() == b.is_object();
    return stessoJson(radiceSenzaChiave(a, K_Dipendenti), radiceSenzaChiave(b, K_Dipendenti));
}

// Keeps its own state object instead of a reference, so it can stay in a merge context after the
// caller's object is gone. riporta also recognises this type by dynamic_cast to reach `stato()`.
class TCopiaStato final : public TCopiaMese {
public:
    explicit TCopiaStato(const TStatoPresenze& s) : FStato(s), FRadice(s.radice()) {}
    std::size_t numeroDipendenti() const override { return FStato.numeroDipendenti(); }
    TDipendenteCompatto compatto(std::size_t i) const override { return FStato.compatto(i); }
    std::string_view testoDipendente(std::size_t i, std::string& appoggio) const override {
        return FStato.testoDipendente(i, appoggio);
    }
    TJson dipendente(std::size_t i) const override { return FStato.dipendente(i); }
    const TJson& radice() const override { return FRadice; }
    // Gives the key under which a merge remembers what it worked out for an employee; a null
    // result turns that memory off for him.
    const void* identitaCodifica(std::size_t i) const override {
        return FStato.identitaCodifica(i);
    }
    const TStatoPresenze& stato() const { return FStato; }

private:
    TStatoPresenze FStato;
    // Held as a member because radice() returns a reference, which needs something that lives as
    // long as this copy.
    TJson FRadice;
};

// Borrows the document: FDoc refers to it and FLista points inside it. The caller must keep it
// alive and unmodified while the copy is used.
class TCopiaJson final : public TCopiaMese {
public:
    explicit TCopiaJson(const TJson& doc) : FDoc(doc), FLista(jArray(doc, K_Dipendenti)) {}
    // Without a list of employees the month counts as empty. The other methods use FLista
    // unchecked, so they may be called only with indexes below this number.
    std::size_t numeroDipendenti() const override { return FLista ? FLista->size() : 0; }
    TDipendenteCompatto compatto(std::size_t i) const override {
        return TDipendenteCompatto::da((*FLista)[i]);
    }
    // The returned view points into `appoggio`: it holds until that string is written again, so
    // two texts needed together want two strings.
    std::string_view testoDipendente(std::size_t i, std::string& appoggio) const override {
        appoggio = scrivi((*FLista)[i]);
        return appoggio;
    }
    TJson dipendente(std::size_t i) const override { return (*FLista)[i]; }
    const TJson& radice() const override { return FDoc; }

private:
    const TJson& FDoc;
    const TJson* FLista;
};

// Borrows the received month, which must outlive this copy. Employees stay as text until
// dipendente() is asked for one, so a tree is built only for those that need it.
class TCopiaRicevuta final : public TCopiaMese {
public:
    explicit TCopiaRicevuta(const TMeseRicevuto& m) : FMese(m) {}
    std::size_t numeroDipendenti() const override { return FMese.numeroDipendenti(); }
    TDipendenteCompatto compatto(std::size_t i) const override { return FMese.compatto(i); }
    std::string_view testoDipendente(std::size_t i, std::string& appoggio) const override {
        return FMese.testoDipendente(i, appoggio);
    }
    TJson dipendente(std::size_t i) const override {
        std::string appoggio;
        const std::string_view t = FMese.testoDipendente(i, appoggio);
        // Parsed with exceptions off: a text that is not JSON yields a discarded value, turned
        // here into a plain null that callers can handle as JSON.
        TJson d = TJson::parse(t, nullptr, false);
        return d.is_discarded() ? TJson() : d;
    }
    const TJson& radice() const override { return FMese.radice(); }

private:
    const TMeseRicevuto& FMese;
};

// Borrows the document as it is now, changes included. An index the document has no employee for
// gives an empty compact form, the text "null" or a null tree instead of a null pointer being
// followed.
class TCopiaDocumento final : public TCopiaMese {
public:
    explicit TCopiaDocumento(const TDocumentoPresenze& d) : FDocumento(d) {}
    std::size_t numeroDipendenti() const override {
        return std::size_t(FDocumento.numeroDipendenti());
    }
    TDipendenteCompatto compatto(std::size_t i) const override {
        const TDipendenteCompatto* c = FDocumento.compatto(int(i));
        return c != nullptr ? *c : TDipendenteCompatto();
    }
    std::string_view testoDipendente(std::size_t i, std::string& appoggio) const override {
        const TJson* d = FDocumento.jsonDipendente(int(i));
        appoggio = d != nullptr ? scrivi(*d) : std::string("null");
        return appoggio;
    }
    TJson dipendente(std::size_t i) const override {
        const TJson* d = FDocumento.jsonDipendente(int(i));
        return d != nullptr ? *d : TJson();
    }
    const TJson& radice() const override { return FDocumento.radice(); }

private:
    const TDocumentoPresenze& FDocumento;
};

// What makes the server's month another month than the one open here; empty when nothing.
QString altroMese(const TJson& mio, const TJson& server) {
    QStringList diversi;
    const auto testo = [](const TJson& doc, std::string_view k) {
        return codiceCanonico(jText(jMember(doc, k)));
    };
    const auto confronta = [&](std::string_view k, const QString& nome) {
        const QString a = testo(mio, k);
        const QString b = testo(server, k);
        // The server's value comes first, then the one here. With 12 here and 15 on the server the
        // clerk reads "azienda 15 invece di 12".
        if (a != b)
            diversi << QStringLiteral("%1 %2 invece di %3").arg(nome, b, a);
    };
    confronta(K_CodiceAzienda, QStringLiteral("azienda"));
    confronta(K_CodiceUnitaProduttiva, QStringLiteral("unità produttiva"));
    const auto data = [](const TJson& doc, std::string_view k) {
        return jDate(jMember(doc, k)).toString(QStringLiteral("dd/MM/yyyy"));
    };
    for (const auto& [k, nome] :
         {std::pair{K_Dal, QStringLiteral("dal")}, std::pair{K_Al, QStringLiteral("al")}}) {
        if (data(mio, k) != data(server, k))
            diversi
                << QStringLiteral("%1 %2 invece di %3").arg(nome, data(server, k), data(mio, k));
    }
    if (diversi.isEmpty())
        return {};
    return QStringLiteral("Il server ha risposto con un altro mese (%1): nulla è stato fuso né "
                          "salvato e il mese resta aperto con le tue modifiche.")
        .arg(diversi.join(QStringLiteral(", ")));
}

// A null split counts as 0 hours, so a value removed on one side is shown as hours too.
QString ore(const TJson* split) {
    return oreVerifica(split != nullptr ? jDouble(jMember(*split, K_H)) : 0);
}

// A member's value for the clerk: a text between quotes, anything else as JSON (shortened).
QString testoValore(const TJson* v) {
    if (v == nullptr || v->is_null())
        return QStringLiteral("(nessun valore)");
    if (v->is_string()) {
        const QString t = QString::fromStdString(v->get_ref<const std::string&>());
        return t.isEmpty() ? QStringLiteral("(vuoto)") : QStringLiteral("\"%1\"").arg(t);
    }
    // Only values that are not plain text are shortened: one of 100 characters becomes its first
    // 79 and an ellipsis, 80 in all.
    QString t = QString::fromStdString(scrivi(*v));
    if (t.size() > 80)
        t = t.left(79) + QChar(0x2026);
    return t;
}

} // namespace

bool stessoValoreJson(std::string_view a, std::string_view b) {
    TConfrontoJson c;
    return c.stesso(a, b);
}

// This copy holds its own state object. The three below only refer to their argument, which must
// outlive what they return.
std::unique_ptr<TCopiaMese> copiaDi(const TStatoPresenze& stato) {
    return std::make_unique<TCopiaStato>(stato);
}
std::unique_ptr<TCopiaMese> copiaDi(const TJson& documento) {
    return std::make_unique<TCopiaJson>(documento);
}
std::unique_ptr<TCopiaMese> copiaDi(const TMeseRicevuto& mese) {
    return std::make_unique<TCopiaRicevuta>(mese);
}
std::unique_ptr<TCopiaMese> copiaDi(const TDocumentoPresenze& documento) {
    return std::make_unique<TCopiaDocumento>(documento);
}

// The merge of one copy of this side. Its base and the server's month are shared with the
// merges of other copies of this side (riporta), which take this merge's decisions.
struct TFusioneMese::TContesto {
    std::shared_ptr<const TCopiaMese> base; // null: no base
    std::shared_ptr<TMeseRicevuto> server;
    // Refers to the month held by `server` just above, which is why the two are kept together in
    // one context.
    std::unique_ptr<TCopiaMese> copiaServer;
    std::vector<TIdentitaDipendente> identitaBase;
    std::vector<TIdentitaDipendente> identitaServer;
    // Pairs positions of the base with positions of the server's month: `primo` is indexed by the
    // base, `secondo` by the server.
    TAbbinamento baseServer;
    // Per employee of the base with a partner on the server: the server changed him.
    std::vector<char> cambiatoSulServer;
    // Stays false when there is no base, since there is then nothing to say that the server's root
    // changed.
    bool radiceAggiornata = false;
    // Employees of the base that both this side and the server no longer have, and other
    // changes of the server that no employee of this side shows.
    bool altroSulServer = false;
};

// Merges the open document with newly received bytes, taking the month as loaded for the base.
// Most employees are expected to be unchanged, so the work is arranged to reuse what the document
// already knows of them instead of reading and comparing them again.
TFusioneMese TFusioneMese::confronta(const TDocumentoPresenze& documento,
                                     const QByteArray& server) {
    // The usual case: the server sends the very bytes the month was loaded from.
    if (!documento.bytesCaricati().isEmpty() && server == documento.bytesCaricati())
        return {};
    TFusioneMese f;
    // An employee the server sends with the values he was loaded with (byte for byte or
    // spelled otherwise), and whom nobody changed here, is read as he was then; whether he is
    // the same is kept for the comparison with the base.
    const TStatoPresenze& caricato = documento.statoCaricato();
    // -1 means not compared, 0 different, 1 the same. Each thread writes only its own employee's
    // element, which is sound because chars are separate memory locations; a vector<bool> would
    // pack several into one.
    std::vector<signed char> stessi(caricato.numeroDipendenti(), -1);
    // The reading threads call `noto` at once for different employees: what it reads of the
    // document is taken here first, and each call compares with parsers of its own.
    std::vector<const TDipendenteCompatto*> compattiCaricati(caricato.numeroDipendenti());
    for (std::size_t k = 0; k < compattiCaricati.size(); ++k) {
        // An employee changed here keeps a null pointer. `noto` then gives nothing back for him,
        // his mark stays -1 and creaContesto compares him later.
        if (documento.comeCaricato(int(k)))
            compattiCaricati[k] = documento.compatto(int(k));
    }
    // Compares position with position: the server's employee k against the loaded employee k. If
    // the server inserted someone at the front, the following ones fail here and are paired by
    // identity and compared afterwards.
    const auto noto = [&](std::size_t k, std::string_view testo) -> const TDipendenteCompatto* {
        if (k >= compattiCaricati.size() || compattiCaricati[k] == nullptr)
            return nullptr;
        std::string appoggio;
        const std::string_view prima = caricato.testoDipendente(k, appoggio);
        // Equal bytes are tried before TConfrontoJson is built, so the common case costs no
        // parser.
        const bool stesso = prima == testo || TConfrontoJson().stesso(prima, testo);
        stessi[k] = stesso ? 1 : 0;
        return stesso ? compattiCaricati[k] : nullptr;
    };
    auto letto = std::make_shared<TMeseRicevuto>(TMeseRicevuto::leggi(server, noto));
    if (!f.leggibile(*letto))
        return f;
    // Moved only after leggi has returned, since `noto` writes to this vector while the month is
    // being read.
    f.FStessiAllaBase = std::move(stessi);
    const TCopiaDocumento mio(documento);
    // An employee still as loaded keeps his position, so his index in the document is also his
    // index in the base. This spares both his identity and a comparison of texts.
    const TComeBase comeBase = [&](std::size_t m) -> std::optional<std::size_t> {
        if (documento.comeCaricato(int(m)))
            return m;
        return std::nullopt;
    };
    // `mio` is a local: it is used only during esegui, and the merge afterwards keeps positions
    // and merged values, not the copy itself.
    f.esegui(std::make_shared<TCopiaStato>(documento.statoCaricato()), mio, std::move(letto),
             comeBase, nullptr);
    return f;
}

// Merges copies about which nothing is known beforehand: with an empty comeBase, employees are
// paired by identity and each pair with the base is compared by text. A null `base` is allowed and
// makes every difference between the two sides a matter for decision.
TFusioneMese TFusioneMese::confronta(std::shared_ptr<const TCopiaMese> base, const TCopiaMese& mio,
                                     TMeseRicevuto server) {
    TFusioneMese f;
    auto letto = std::make_shared<TMeseRicevuto>(std::move(server));
    if (!f.leggibile(*letto))
        return f;
    f.esegui(std::move(base), mio, std::move(letto), {}, nullptr);
    return f;
}

// Must pass before esegui, which works on the employees and the root. On failure it sets outcome
// and message, and the merge is returned without triples or context.
bool TFusioneMese::leggibile(const TMeseRicevuto& server) {
    if (!server.isJson()) {
        FEsito = Esito::NonValido;
        FProblema = QStringLiteral("Il contenuto ricevuto non è JSON.");
        return false;
    }
    if (!server.problema().isEmpty() || !periodoModificabile(server.radice())) {
        FEsito = Esito::NonValido;
        FProblema = server.problema().isEmpty()
                        ? QStringLiteral("Periodo del documento non valido.")
                        : server.problema();
        return false;
    }
    return true;
}

// What one merge works with: this side, what it knows of this side's employees, the text
// comparisons and their buffers.
struct TFusioneMese::TLavoro {
    // Only a reference, so a TLavoro must not outlive the call of esegui that made it.
    const TCopiaMese& mio;
    // Per employee of this side, his position in the base when he is known to be unchanged; empty
    // means not known, not that he changed.
    std::vector<std::optional<std::size_t>> mioComeBase;
    std::vector<TIdentitaDipendente> identitaMio;
    // Null in the first merge. Otherwise the merge whose context is shared and whose choices are
    // repeated on another copy of this side.
    const TFusioneMese* decisioni;
    // Per employee of the base, whether the server sends him in his own place with the same
    // values (-1: not compared yet).
    std::vector<signed char> stessiAllaBase;
    TConfrontoJson confronto;
    // Two buffers, because the two texts of a comparison are in use at the same time.
    std::string appoggioA;
    std::string appoggioB;

    bool stessoTesto(std::string_view a, std::string_view b) { return confronto.stesso(a, b); }
};

// Runs in two ways. Without `decisioni` it checks the month and builds the context from `base` and
// `server`. With it, both may be null, as riporta passes them, because the context comes from the
// earlier merge; only pairing and deciding are done again for the new copy.
void TFusioneMese::esegui(std::shared_ptr<const TCopiaMese> base, const TCopiaMese& mio,
                          std::shared_ptr<TMeseRicevuto> server, const TComeBase& comeBase,
                          const TFusioneMese* decisioni) {
    if (decisioni == nullptr) {
        // Checked before anything is paired: employees of another company or period must not be
        // merged into this month. A repeated merge skips this, as its server month passed already,
        // and its `server` argument is null.
        FProblema = altroMese(mio.radice(), server->radice());
        if (!FProblema.isEmpty()) {
            FEsito = Esito::AltroMese;
            return;
        }
    }
    TLavoro l{mio, {}, {}, decisioni, std::move(FStessiAllaBase), {}, {}, {}};
    const std::size_t nMio = mio.numeroDipendenti();
    l.mioComeBase.resize(nMio);
    if (comeBase) {
        for (std::size_t m = 0; m < nMio; ++m)
            l.mioComeBase[m] = comeBase(m);
    }
    // Identities of this side: an employee the base has unchanged is read once.
    l.identitaMio.resize(nMio);
    std::vector<char> identitaNota(nMio, 0);
    if (decisioni != nullptr) {
        for (std::size_t m = 0; m < nMio; ++m) {
            const auto b = l.mioComeBase[m];
            // The copy's employee is the base's own, so the identity computed for the base in the
            // first merge serves for him too.
            if (b && *b < decisioni->FContesto->identitaBase.size()) {
                l.identitaMio[m] = decisioni->FContesto->identitaBase[*b];
                identitaNota[m] = 1;
            }
        }
    }
    for (std::size_t m = 0; m < nMio; ++m) {
        if (identitaNota[m] == 0)
            l.identitaMio[m] = identitaDipendente(mio.compatto(m));
    }
    // Identities of this side must be complete by now, since creaContesto takes those of unchanged
    // employees for the base.
    FContesto = decisioni != nullptr ? decisioni->FContesto
                                     : creaContesto(std::move(base), std::move(server), l);
    FServer = FContesto->server;
    FRadiceAggiornata = FContesto->radiceAggiornata;
    // Pairing comes before deciding: decidiTerne keeps positions of triples in FTerne, which must
    // not grow or be reordered after that.
    abbinaTerne(l);
    decidiTerne(l);
}

// Works out what depends only on base and server: identities, their pairing, and which employees
// or root members the server changed. Other copies of this side can then be merged without
// repeating it.
std::shared_ptr<const TFusioneMese::TContesto>
TFusioneMese::creaContesto(std::shared_ptr<const TCopiaMese> base,
                           std::shared_ptr<TMeseRicevuto> server, TLavoro& l) {
    auto c = std::make_shared<TContesto>();
    c->base = std::move(base);
    c->server = std::move(server);
    c->copiaServer = copiaDi(*c->server);
    const std::size_t nServer = c->server->numeroDipendenti();
    c->identitaServer.reserve(nServer);
    for (std::size_t s = 0; s < nServer; ++s)
        c->identitaServer.push_back(identitaDipendente(c->server->compatto(s)));
    if (!c->base) {
        // Pairing runs even with nothing on one side, because abbinaTerne reads `secondo` for each
        // employee of the server. With no base all of them come out without a partner.
        c->baseServer = abbina({}, c->identitaServer, false);
        return c;
    }
    // The base's identities: this side's where it has him unchanged, else read.
    const std::size_t nBase = c->base->numeroDipendenti();
    c->identitaBase.resize(nBase);
    std::vector<char> nota(nBase, 0);
    for (std::size_t m = 0; m < l.mioComeBase.size(); ++m) {
        if (l.mioComeBase[m] && *l.mioComeBase[m] < nBase) {
            c->identitaBase[*l.mioComeBase[m]] = l.identitaMio[m];
            nota[*l.mioComeBase[m]] = 1;
        }
    }
    for (std::size_t b = 0; b < nBase; ++b) {
        if (nota[b] == 0)
            c->identitaBase[b] = identitaDipendente(c->base->compatto(b));
    }
    // Which of them the server changed.
    c->baseServer = abbina(c->identitaBase, c->identitaServer, false);
    c->cambiatoSulServer.assign(nBase, 0);
    for (std::size_t b = 0; b < nBase; ++b) {
        const auto s = c->baseServer.primo[b];
        if (!s) {
            c->altroSulServer = true; // gone from the server (or not told apart)
            continue;
        }
        // Compared already while the server's month was read, in its own place.
        if (*s == b && b < l.stessiAllaBase.size() && l.stessiAllaBase[b] >= 0) {
            // The meaning is turned round here: a mark of 1 says the same values, while 1 in
            // cambiatoSulServer says changed.
            c->cambiatoSulServer[b] = l.stessiAllaBase[b] != 0 ? 0 : 1;
            continue;
        }
        c->cambiatoSulServer[b] = l.stessoTesto(c->base->testoDipendente(b, l.appoggioA),
                                                c->server->testoDipendente(*s, l.appoggioB))
                                      ? 0
                                      : 1;
    }
    c->radiceAggiornata = !stessaRadice(c->base->radice(), c->server->radice());
    return c;
}

// Builds one triple per employee, saying where he stands in the base, here and on the server. Base
// and server are already paired in the context; this adds this side to the base, then pairs
// whoever is new on both sides.
void TFusioneMese::abbinaTerne(const TLavoro& l) {
    const TContesto& ctx = *FContesto;
    const std::size_t nMio = l.identitaMio.size();
    // This side with the base (both copies kept here, in one order), then this side's
    // employees the base lacks with the server's the base lacks.
    std::vector<std::pair<std::size_t, std::size_t>> note;
    // Pairs already known, as (base, this side), are handed to abbina so that they need not be
    // found again.
    for (std::size_t m = 0; m < nMio; ++m) {
        if (l.mioComeBase[m])
            note.emplace_back(*l.mioComeBase[m], m);
    }
    const TAbbinamento baseMio = abbina(ctx.identitaBase, l.identitaMio, true, note);
    // abbina sees only the employees left over, so its results are positions in these short lists,
    // which lead back to the full ones. With this side's {2, 5} and the server's {4}, a pair (1,
    // 0) means this side's 5 with the server's 4.
    std::vector<std::size_t> mieiSenzaBase;
    std::vector<TIdentitaDipendente> idMieiSenzaBase;
    for (std::size_t m = 0; m < nMio; ++m) {
        if (!baseMio.secondo[m]) {
            mieiSenzaBase.push_back(m);
            idMieiSenzaBase.push_back(l.identitaMio[m]);
        }
    }
    std::vector<std::size_t> serverSenzaBase;
    std::vector<TIdentitaDipendente> idServerSenzaBase;
    for (std::size_t s = 0; s < ctx.identitaServer.size(); ++s) {
        if (!ctx.baseServer.secondo[s]) {
            serverSenzaBase.push_back(s);
            idServerSenzaBase.push_back(ctx.identitaServer[s]);
        }
    }
    const TAbbinamento nuovi = abbina(idMieiSenzaBase, idServerSenzaBase, false);
    std::vector<std::optional<std::size_t>> mioDelServer(ctx.identitaServer.size());
    std::vector<std::optional<std::size_t>> serverDelMio(nMio);
    std::vector<bool> mioIncerto(nMio, false);
    for (std::size_t k = 0; k < mieiSenzaBase.size(); ++k) {
        if (const auto j = nuovi.primo[k]) {
            mioDelServer[serverSenzaBase[*j]] = mieiSenzaBase[k];
            serverDelMio[mieiSenzaBase[k]] = serverSenzaBase[*j];
        }
        // Remembered for those without a partner: it keeps an employee who might be one of several
        // on the server from being treated as simply absent there.
        mioIncerto[mieiSenzaBase[k]] = nuovi.incertoPrimo[k];
    }
    // The server's employees in its order, then this side's the server does not have.
    for (std::size_t s = 0; s < ctx.identitaServer.size(); ++s) {
        TTerna t;
        t.server = s;
        t.base = ctx.baseServer.secondo[s];
        // An employee with a base is joined through it: server to base, base to this side. Only
        // those new to the base use the direct pairing.
        t.mio = t.base ? baseMio.primo[*t.base] : mioDelServer[s];
        FTerne.push_back(std::move(t));
    }
    for (std::size_t m = 0; m < nMio; ++m) {
        // Already placed in the first loop, together with his server partner; adding him again
        // would put him twice in the merged month.
        if (serverDelMio[m])
            continue;
        const std::optional<std::size_t> b = baseMio.secondo[m];
        if (b && ctx.baseServer.primo[*b])
            continue; // with his server partner above
        TTerna t;
        t.mio = m;
        t.base = b;
        t.incerto = (b && ctx.baseServer.incertoPrimo[*b]) || mioIncerto[m];
        FTerne.push_back(std::move(t));
    }
}

// A triple without a server position has one on this side, because abbinaTerne makes no other
// kind, so `mio` can be read without a test.
QString TFusioneMese::chiDi(const TLavoro& l, const TTerna& t) const {
    // The merges of other copies tell nothing.
    if (l.decisioni != nullptr)
        return {};
    if (t.server)
        return nomeDipendente(FContesto->server->compatto(*t.server));
    return nomeDipendente(l.mio.compatto(*t.mio));
}

// `t` must be an element of FTerne itself, not a copy, as its index is taken from its address.
// `fuso` stores that index so that aggiornati() can check later whether any value of the server
// was really kept.
void TFusioneMese::aggiornato(const TLavoro& l, const TTerna& t, TAggiornatoDalServer::Come come,
                              bool fuso) {
    if (l.decisioni == nullptr)
        FAggiornati.push_back(
            {{chiDi(l, t), come},
             fuso ? std::optional(std::size_t(&t - FTerne.data())) : std::nullopt});
}

// One conflict for the employee as a whole, without a value index, used when one side lacks him.
// It keeps this side until somebody chooses otherwise; in a repeated merge the choice made the
// first time is taken over, if there was one.
void TFusioneMese::conflittoIntero(const TLavoro& l, TTerna& t) {
    t.da = TTerna::Da::Intero;
    t.conflitto = FConflitti.size();
    const std::optional<bool> d = l.decisioni ? l.decisioni->decisione(t, nullptr) : std::nullopt;
    FConflitti.push_back({chiDi(l, t), d.value_or(true), std::size_t(&t - FTerne.data()), {}});
}

// Compares each side with the base and chooses where the employee comes from. A change on one side
// only is taken without asking; a removal against a change, or an uncertain partner, becomes a
// conflict.
void TFusioneMese::decidiTerne(TLavoro& l) {
    const TContesto& ctx = *FContesto;
    const TCopiaMese* copiaBase = ctx.base.get();
    // Present on just one of base and this side means changed, on neither means unchanged. Texts
    // are compared only if he is not already known to be the base's own employee.
    const auto mioCambiato = [&](const TTerna& t) {
        if (!t.base || !t.mio)
            return t.base.has_value() != t.mio.has_value();
        if (l.mioComeBase[*t.mio] == t.base)
            return false;
        return !l.stessoTesto(l.mio.testoDipendente(*t.mio, l.appoggioA),
                              copiaBase->testoDipendente(*t.base, l.appoggioB));
    };
    // An undo copy's employee merged before in another copy is not merged again.
    const auto ricordo = [&](const TTerna& t) -> TRicordo* {
        if (l.decisioni == nullptr || !t.mio)
            return nullptr;
        const void* c = l.mio.identitaCodifica(*t.mio);
        if (c == nullptr)
            return nullptr;
        return &l.decisioni->FRicordi[{c, t.base.value_or(SIZE_MAX), t.server.value_or(SIZE_MAX)}];
    };
    using C = TAggiornatoDalServer::Come;
    bool cambiatoSulServer = ctx.radiceAggiornata || ctx.altroSulServer;
    for (TTerna& t : FTerne) {
        TRicordo* r = ricordo(t);
        if (r != nullptr && !r->cambiato)
            r->cambiato = copiaBase != nullptr ? mioCambiato(t) : t.mio.has_value();
        // Without a base an employee present here counts as changed, since nothing proves that his
        // values come from the server.
        const bool qui = r != nullptr           ? *r->cambiato
                         : copiaBase != nullptr ? mioCambiato(t)
                                                : t.mio.has_value();
        // With only one of base and server present he was added or removed there. An employee
        // known to this side alone has neither, and so counts as unchanged on the server.
        const bool suServer = t.base && t.server ? ctx.cambiatoSulServer[*t.base] != 0
                                                 : t.base.has_value() != t.server.has_value();
        cambiatoSulServer = cambiatoSulServer || suServer;
        if (t.mio && t.server) {
            decidiEntrambi(l, t, qui, suServer, r);
        } else if (t.mio) {
            // The server does not have him (any more, or not for certain).
            if (copiaBase == nullptr || (qui && t.base) || t.incerto)
                conflittoIntero(l, t);
            else if (!t.base)
                t.da = TTerna::Da::Mio; // kept here against a merge before
            else {
                t.da = TTerna::Da::Nessuno;
                aggiornato(l, t, C::Rimosso);
            }
        } else if (t.server) {
            if (!t.base) {
                t.da = TTerna::Da::Server;
                aggiornato(l, t, C::Aggiunto);
            } else if (suServer) {
                conflittoIntero(l, t); // gone from here, changed there
            } else {
                // Removed here and untouched on the server: the removal stands without a question.
                t.da = TTerna::Da::Nessuno;
            }
        }
    }
    // What this side changed does not count here: the outcome says whether the server brings
    // anything new, in its employees, in its root, or by having dropped somebody.
    FEsito = cambiatoSulServer ? Esito::DaFondere : Esito::Invariato;
}

// Decides an employee present on both sides. Cheap answers come first; the value-by-value merge,
// which needs full trees, is built only when both sides changed him and ended up with different
// values.
void TFusioneMese::decidiEntrambi(TLavoro& l, TTerna& t, bool qui, bool suServer, TRicordo* r) {
    using C = TAggiornatoDalServer::Come;
    if (!suServer) {
        t.da = qui ? TTerna::Da::Mio : TTerna::Da::Server;
        return;
    }
    if (!qui) {
        // Only the server changed him, so nothing is lost by taking its version, but the user is
        // told.
        t.da = TTerna::Da::Server;
        aggiornato(l, t, t.base ? C::Modificato : C::Aggiunto);
        return;
    }
    const auto comeServer = [&] {
        return l.stessoTesto(l.mio.testoDipendente(*t.mio, l.appoggioA),
                             FContesto->server->testoDipendente(*t.server, l.appoggioB));
    };
    // Optional in the record so that "not compared yet" differs from "compared and different"; the
    // next copy with the same encoding skips the comparison.
    if (r != nullptr && !r->comeServer)
        r->comeServer = comeServer();
    if (r != nullptr ? *r->comeServer : comeServer()) {
        t.da = TTerna::Da::Server; // the same change on both sides
        return;
    }
    // Both changed him differently: value by value.
    std::shared_ptr<const TFusioneDipendente> fusione = r != nullptr ? r->fusione : nullptr;
    // The merge of values does not depend on the choices, so it is shared between copies through
    // the record; choices are kept apart, in FConflitti.
    if (fusione == nullptr)
        fusione = std::make_shared<const TFusioneDipendente>(
            t.base ? std::optional(FContesto->base->dipendente(*t.base)) : std::nullopt,
            l.mio.dipendente(*t.mio), FContesto->copiaServer->dipendente(*t.server));
    if (r != nullptr)
        r->fusione = fusione;
    t.da = TTerna::Da::Fuso;
    // The conflicts of this employee lie one after another from here, so value v is found at
    // conflitto + v. With no conflicts this may equal the size of the list, and then no code reads
    // it.
    t.conflitto = FConflitti.size();
    const std::size_t terna = std::size_t(&t - FTerne.data());
    for (std::size_t v = 0; v < fusione->conflitti().size(); ++v) {
        const std::optional<bool> d =
            l.decisioni ? l.decisioni->decisione(t, &fusione->conflitti()[v].chiave) : std::nullopt;
        FConflitti.push_back({chiDi(l, t), d.value_or(true), terna, v});
    }
    t.fusione = std::move(fusione);
    aggiornato(l, t, C::Modificato, true);
}

// Answers for a triple of another merge. Positions in base and server can be compared across the
// two because they share one context; positions on this side cannot, since the copies may differ.
// Empty means no such choice was made, and the caller then keeps this side.
std::optional<bool> TFusioneMese::decisione(const TTerna& t, const TChiaveValore* chiave) const {
    // The same employee in this merge: by his base, else by his server position.
    const TTerna* qui = nullptr;
    for (const TTerna& x : FTerne) {
        if ((t.base && x.base == t.base) || (!t.base && t.server && x.server == t.server)) {
            qui = &x;
            break;
        }
    }
    if (qui == nullptr)
        return std::nullopt;
    // A null key asks about the employee as a whole, and only a whole conflict can answer. A
    // choice between single values says nothing about keeping or removing him.
    if (chiave == nullptr) {
        if (qui->da != TTerna::Da::Intero)
            return std::nullopt;
        return FConflitti[qui->conflitto].tieniMio;
    }
    if (qui->da != TTerna::Da::Fuso)
        return std::nullopt;
    const auto& valori = qui->fusione->conflitti();
    // Values are matched by key, not by index: another copy may have more or fewer conflicts for
    // the same employee.
    for (std::size_t v = 0; v < valori.size(); ++v) {
        if (valori[v].chiave == *chiave)
            return FConflitti[qui->conflitto + v].tieniMio;
    }
    return std::nullopt;
}

// Turns triples and current choices into the list of employees, in the order of FTerne, so it must
// be called after the choices are made. Without `mio`, employees of this side are named by
// position; with it, they are copied as trees, for a caller whose document is not this side.
std::vector<TDipendenteFuso> TFusioneMese::risultato(const TCopiaMese* mio) const {
    std::vector<TDipendenteFuso> out;
    out.reserve(FTerne.size());
    const auto daServer = [&](const TTerna& t) {
        // No server position means the choice was for his absence, so nothing is added and he
        // leaves the month. daMio does the same for an employee removed here.
        if (t.server)
            out.push_back({TDipendenteFuso::Da::Server, *t.server, {}});
    };
    const auto daMio = [&](const TTerna& t) {
        if (!t.mio)
            return;
        if (mio != nullptr)
            out.push_back({TDipendenteFuso::Da::Albero, 0, mio->dipendente(*t.mio)});
        else
            out.push_back({TDipendenteFuso::Da::Mio, *t.mio, {}});
    };
    for (const TTerna& t : FTerne) {
        switch (t.da) {
        case TTerna::Da::Server:
            daServer(t);
            break;
        case TTerna::Da::Mio:
            daMio(t);
            break;
        case TTerna::Da::Intero:
            if (FConflitti[t.conflitto].tieniMio)
                daMio(t);
            else
                daServer(t);
            break;
        case TTerna::Da::Fuso: {
            if (auto albero = t.fusione->fuso(
                    [&](std::size_t v) { return FConflitti[t.conflitto + v].tieniMio; }))
                out.push_back({TDipendenteFuso::Da::Albero, 0, std::move(*albero)});
            else
                daServer(t);
            break;
        }
        case TTerna::Da::Nessuno:
            break;
        }
    }
    return out;
}

// Brings the server's changes into another copy of this side, such as an undo state, with the
// choices already made here. An empty list is also the answer when there is nothing to merge, so
// call it once the conflicts are settled.
std::vector<TDipendenteFuso> TFusioneMese::riporta(const TStatoPresenze& copia) const {
    if (FEsito != Esito::DaFondere || !FContesto)
        return {};
    const TCopiaStato mia(copia);
    // Null when the base is another kind of copy. The employees are then all treated as not known
    // and compared by text, which is slower but gives the same kind of answer.
    const auto* base = dynamic_cast<const TCopiaStato*>(FContesto->base.get());
    const TComeBase comeBase = [&](std::size_t m) -> std::optional<std::size_t> {
        if (base != nullptr && copia.stessoDipendente(base->stato(), m))
            return m;
        return std::nullopt;
    };
    TFusioneMese altra;
    // No base or server is passed: esegui takes both from the context of `this` and skips the
    // check on the month. The list returned holds positions or whole trees, so it does not depend
    // on `altra` or `mia`.
    altra.esegui(nullptr, mia, nullptr, comeBase, this);
    return altra.risultato();
}

std::optional<TChiaveValore> TFusioneMese::chiave(const TConflitto& c) const {
    if (!c.valore)
        return std::nullopt;
    return FTerne[c.terna].fusione->conflitti()[*c.valore].chiave;
}

// Puts a conflict into words: what it is about and what each choice leads to. A whole employee is
// handled first, since only conflicts on single values have an entry in `fusione`.
TDescrizioneConflitto TFusioneMese::descrivi(const TConflitto& c, const TNomiVerifica& nomi) const {
    const TTerna& t = FTerne[c.terna];
    TDescrizioneConflitto d;
    if (!c.valore) {
        // Tested before plain absence, because an uncertain employee also has no server position
        // and would otherwise be described as absent there.
        if (t.incerto) {
            d.cosa = QStringLiteral("non si può dire con certezza quale dei dipendenti del server "
                                    "con lo stesso codice sia");
            d.mio = QStringLiteral("Dipendente tenuto con le mie modifiche.");
            d.server = QStringLiteral("Solo i dipendenti del server con quel codice.");
        } else if (t.mio && !t.server) {
            d.cosa = QStringLiteral("dipendente assente sul server");
            d.mio = QStringLiteral("Dipendente tenuto con le mie modifiche.");
            d.server = QStringLiteral("Dipendente tolto dal mese.");
        } else {
            d.cosa = QStringLiteral("dipendente assente nel mio mese");
            d.mio = QStringLiteral("Dipendente tolto dal mese.");
            d.server = QStringLiteral("Dipendente con le modifiche del server.");
        }
        return d;
    }
    const TConflittoValore& v = t.fusione->conflitti()[*c.valore];
    const TChiaveValore& k = v.chiave;
    using Tipo = TChiaveValore::Tipo;
    switch (k.tipo) {
    case Tipo::Ore: {
        d.cosa =
            QStringLiteral("giorno %1, %2").arg(k.giorno).arg(nomeCausale(nomi, int(k.causale)));
        // The cost centre where the day is split.
        const auto diviso = [&](const TJson& dip) {
            for (const TJson& cau : jArray(dip, K_Cau) ? *jArray(dip, K_Cau) : TJson::array()) {
                if (jInt(jMember(cau, K_Cod)) != k.causale)
                    continue;
                const TJson* gg = jArray(cau, K_Gg);
                for (const TJson& g : gg ? *gg : TJson::array()) {
                    const TJson* cdc = jArray(g, K_CdC);
                    if (jInt(jMember(g, K_G)) == k.giorno && cdc && cdc->size() > 1)
                        return true;
                }
            }
            return false;
        };
        // A split on either side is enough: the same day then has several hours values, and
        // without the cost centre the user could not tell which one is meant.
        if (diviso(t.fusione->mio()) || diviso(t.fusione->server()))
            d.cosa += QStringLiteral(", centro di costo %1").arg(k.cdc);
        d.mio = ore(v.mio);
        d.server = ore(v.server);
        break;
    }
    case Tipo::Piano: {
        // If the two plans agree in everything but the hours, only the hours are shown, for
        // example 8 against 6, instead of two long JSON texts that look alike. Both must be
        // present and be objects for their members to be compared.
        const bool soloOre =
            v.mio && v.server && v.mio->is_object() && v.server->is_object() &&
            stessoJson(radiceSenzaChiave(*v.mio, K_H), radiceSenzaChiave(*v.server, K_H));
        d.cosa = QStringLiteral("giorno %1, %2")
                     .arg(k.giorno)
                     .arg(soloOre ? QStringLiteral("ore lavorabili")
                                  : QStringLiteral("piano del giorno"));
        d.mio = soloOre ? ore(v.mio) : testoValore(v.mio);
        d.server = soloOre ? ore(v.server) : testoValore(v.server);
        break;
    }
    case Tipo::Causale: {
        d.cosa = QStringLiteral("causale %1").arg(nomeCausale(nomi, int(k.causale)));
        // The order matters: null on the side asked about means deleted, and only then does an
        // absent base mean added. Present on both the side and the base, it was modified.
        const auto stato = [&](const TJson* x) {
            if (x == nullptr)
                return QStringLiteral("Causale eliminata.");
            if (v.base == nullptr)
                return QStringLiteral("Causale aggiunta.");
            return QStringLiteral("Dati della causale modificati.");
        };
        d.mio = stato(v.mio);
        d.server = stato(v.server);
        break;
    }
    case Tipo::Membro:
        d.cosa = QString::fromStdString(k.membro);
        d.mio = testoValore(v.mio);
        d.server = testoValore(v.server);
        break;
    }
    return d;
}

// Depends on the choices at the moment of the call. An employee merged value by value is listed
// only if something of the server's survives: if the user kept his own value everywhere and
// nothing else came from there, he is left out.
std::vector<TAggiornatoDalServer> TFusioneMese::aggiornati() const {
    std::vector<TAggiornatoDalServer> out;
    for (const TAggiornamento& a : FAggiornati) {
        if (a.fuso) {
            const TTerna& t = FTerne[*a.fuso];
            if (!t.fusione->prendeDalServer(
                    [&](std::size_t v) { return FConflitti[t.conflitto + v].tieniMio; }))
                continue;
        }
        out.push_back(a.aggiornato);
    }
    return out;
}

// Names at most `nomi` employees and counts the others: with 5 updated and nomi = 3, three are
// named and the last 2 only counted.
QString TFusioneMese::testoAggiornati(int nomi) const {
    const std::vector<TAggiornatoDalServer> aggiornati = this->aggiornati();
    const int n = int(aggiornati.size());
    if (n == 0)
        return FRadiceAggiornata ? QStringLiteral("Dati del mese aggiornati da un altro utente.")
                                 : QString();
    QStringList elenco;
    for (int i = 0; i < n && i < nomi; ++i) {
        const TAggiornatoDalServer& a = aggiornati[std::size_t(i)];
        using C = TAggiornatoDalServer::Come;
        elenco << (a.come == C::Aggiunto  ? a.chi + QStringLiteral(" (aggiunto)")
                   : a.come == C::Rimosso ? a.chi + QStringLiteral(" (rimosso)")
                                          : a.chi);
    }
    QString testo = conteggio(n, QStringLiteral("dipendente aggiornato"),
                              QStringLiteral("dipendenti aggiornati")) +
                    QStringLiteral(" da un altro utente: ") + elenco.join(QStringLiteral(", "));
    if (n > nomi)
        testo += perNumero(n - nomi, QStringLiteral(" e un altro"), QStringLiteral(" e altri %1"));
    return testo;
}

// Asks for all conflicts in one go and writes the answers into `fusione`. On false no choice has
// been touched, so the caller can give up without undoing anything.
bool chiediConflitti(TFusioneMese& fusione, const TNomiVerifica& nomi, const QString& testo,
                     const QString& mio, const QString& server) {
    std::vector<TConflitto>& conflitti = fusione.conflitti();
    std::vector<TUserInterface::TVoceScelta> voci;
    voci.reserve(conflitti.size());
    for (const TConflitto& c : conflitti) {
        const TDescrizioneConflitto d = fusione.descrivi(c, nomi);
        voci.push_back({c.chi + QStringLiteral(": ") + d.cosa, d.mio, d.server});
    }
    const std::optional<std::vector<bool>> scelta =
        TUserInterface::current().sceltaVersioni(testo, voci, mio, server);
    // Answers are matched to conflicts by position alone, so a list of another length cannot be
    // assigned and counts as a cancelled question.
    if (!scelta || scelta->size() != conflitti.size())
        return false;
    for (std::size_t i = 0; i < conflitti.size(); ++i)
        conflitti[i].tieniMio = (*scelta)[i];
    return true;
}

// Applies a restore point to the loaded month through the same three-way merge, with `punto` as
// this side. The document is modified only by the last call, so an error or a cancelled question
// leaves it as it was.
bool fondiPuntoRipristino(TDocumentoPresenze& documento, const TJson& punto,
                          const std::optional<QByteArray>& base, const TNomiVerifica& nomi,
                          const std::function<void(const QString&)>& log) {
    // The month loaded stands for the server's: what the point changed against its own base
    // is brought onto it.
    QByteArray caricato = documento.bytesCaricati();
    // Without the original bytes, the loaded state is written out as JSON, since the merge reads
    // its server side from text.
    if (caricato.isEmpty())
        caricato = QByteArray::fromStdString(scrivi(documento.statoCaricato().documento()));
    // Declared before copiaBase and the merge, which refer to it, so that it is destroyed after
    // them.
    std::optional<TMeseRicevuto> basePunto;
    std::shared_ptr<const TCopiaMese> copiaBase;
    if (base) {
        basePunto = TMeseRicevuto::leggi(*base);
        // A base that cannot be read is treated like no base at all: differences from the loaded
        // month then have no origin to judge them by and become questions for the user.
        if (basePunto->isJson() && basePunto->problema().isEmpty())
            copiaBase = copiaDi(*basePunto);
    }
    const std::unique_ptr<TCopiaMese> mio = copiaDi(punto);
    TFusioneMese fusione = TFusioneMese::confronta(copiaBase, *mio, TMeseRicevuto::leggi(caricato));
    // Only these two outcomes stop here. An unchanged month goes on, because the point's own
    // changes still have to reach the document.
    if (fusione.esito() == TFusioneMese::Esito::NonValido ||
        fusione.esito() == TFusioneMese::Esito::AltroMese) {
        TUserInterface::current().messageBox(TUserInterface::Kind::Error, fusione.problema(),
                                             TUserInterface::Ok);
        return false;
    }
    if (!fusione.conflitti().empty()) {
        const QString testo =
            copiaBase ? QStringLiteral("Dopo il punto di ripristino un altro utente ha salvato "
                                       "valori diversi negli stessi giorni. Scegli, per "
                                       "ciascuno, quale valore tenere.")
                      : QStringLiteral("Il punto di ripristino è di una versione precedente del "
                                       "programma e non dice da quale mese partiva: scegli, per "
                                       "ogni valore diverso dal mese caricato, quale tenere.");
        if (!chiediConflitti(fusione, nomi, testo, QStringLiteral("Punto di ripristino"),
                             QStringLiteral("Mese caricato"))) {
            if (log)
                log(QStringLiteral("Ripristino annullato"));
            return false;
        }
    }
    // The point's employees go in as trees, since their positions refer to `punto` and not to this
    // document. risultato does not read the received month, so it does not matter which of the two
    // arguments is prepared first.
    documento.fondi(std::move(fusione.server()), fusione.risultato(mio.get()));
    return true;
}

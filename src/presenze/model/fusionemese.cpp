/*
 * Merges the month open in the document with the server's copy, using the month as loaded for the
 * base. confronta keys the employees of each copy, pairs them by key and has decidi choose a
 * source for each pair, comparing texts as JSON values so that spacing and member order do not
 * count as changes. The result is an ordered list of decisions, held as positions in the copies.
 * The conflicts' choices are read only when origine and elenco turn those decisions into sources,
 * so they must be set first; the two text functions word the outcome for the clerk.
 */
#include "presenze/model/fusionemese.h"

#include "presenze/model/verificapresenze.h"

#include <QStringList>
#include <simdjson.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

namespace dom = simdjson::dom;

// Declared ahead because it and stessoOggetto call each other for nested values.
bool stessoElemento(dom::element a, dom::element b);

bool stessoNumero(dom::element a, dom::element b) {
    // Whole numbers exactly; a whole number and a fraction by value (8 and 8.0).
    if (a.is_int64() && b.is_int64())
        return a.get_int64().value() == b.get_int64().value();
    // Reached when at least one side does not fit a signed integer. A non-negative signed value
    // also reads as unsigned, so 5 against 9223372036854775808 is compared here, exactly, and
    // differs.
    if (a.is_uint64() && b.is_uint64())
        return a.get_uint64().value() == b.get_uint64().value();
    if (!a.is_double() && !b.is_double())
        return false; // one below 0, the other above every int64
    return a.get_double().value() == b.get_double().value();
}

bool stessoOggetto(dom::object a, dom::object b) {
    // With equal sizes the walk below needs to test only one iterator for its end.
    if (a.size() != b.size())
        return false;
    // Members in the same order: one walk.
    bool stessoOrdine = true;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia.key() != ib.key()) {
            stessoOrdine = false;
            break;
        }
        if (!stessoElemento(ia.value(), ib.value()))
            return false;
    }
    if (stessoOrdine)
        return true;
    // In another order: each member found on the other side, both ways (a key may repeat).
    const auto tuttiIn = [](dom::object da, dom::object in) {
        // at_key gives the first member with that key. With sizes equal, one direction is not
        // enough: every member of {a:1, a:1, b:2} is found in {b:2, a:1, c:3}, and only the walk
        // back meets c and tells them apart.
        for (const dom::key_value_pair m : da) {
            dom::element altro;
            if (in.at_key(m.key).get(altro) != simdjson::SUCCESS || !stessoElemento(m.value, altro))
                return false;
        }
        return true;
    };
    return tuttiIn(a, b) && tuttiIn(b, a);
}

bool stessoElemento(dom::element a, dom::element b) {
    using T = dom::element_type;
    const T ta = a.type();
    const T tb = b.type();
    const auto numero = [](T t) { return t == T::INT64 || t == T::UINT64 || t == T::DOUBLE; };
    // Numbers come before the type test because 8 and 8.0 have different element types but are the
    // same value.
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
        // Array order counts: [1,2] and [2,1] are different values.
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
    bool stesso(std::string_view a, std::string_view b) {
        // Identical bytes are the same value without parsing, even when they are not valid JSON.
        // Past this point a text that does not parse makes the two different.
        if (a == b)
            return true;
        dom::element ea;
        dom::element eb;
        if (!leggi(FParserA, FCopiaA, a, ea) || !leggi(FParserB, FCopiaB, b, eb))
            return false;
        return stessoElemento(ea, eb);
    }

private:
    static bool leggi(dom::parser& parser, std::vector<char>& copia, std::string_view testo,
                      dom::element& out) {
        // simdjson reads past the end of the text, so the parser needs this padding after it. The
        // text is a view that may have none, hence the copy; the false below tells the parser that
        // the buffer is already padded.
        copia.resize(testo.size() + simdjson::SIMDJSON_PADDING);
        std::memcpy(copia.data(), testo.data(), testo.size());
        return parser.parse(copia.data(), testo.size(), false).get(out) == simdjson::SUCCESS;
    }

    // An element points into the parser that made it and lasts until that parser's next parse.
    // Both sides are alive at once in stesso, so each needs its own parser.
    dom::parser FParserA;
    dom::parser FParserB;
    std::vector<char> FCopiaA;
    std::vector<char> FCopiaB;
};

std::string scrivi(const TJson& j) {
    // Compact text; invalid UTF-8 is replaced instead of making dump throw in the middle of a
    // comparison.
    return j.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

// Each employee's key: his "codice", and which of the employees with that code he is.
std::vector<QString> chiavi(std::size_t n, const std::function<QString(std::size_t)>& codice) {
    std::vector<QString> out;
    out.reserve(n);
    std::unordered_map<QString, int> visti;
    for (std::size_t i = 0; i < n; ++i) {
        QString c = codice(i);
        // Repeated codes are told apart by order of appearance: three employees with code 7 get 7,
        // then 7 and 1, then 7 and 2, joined by a control character. The second 7 of one copy is
        // therefore paired with the second 7 of another.
        const int volta = visti[c]++;
        out.push_back(volta == 0 ? std::move(c) : c + QChar(0x1F) + QString::number(volta));
    }
    return out;
}

std::unordered_map<QString, std::size_t> posizioni(const std::vector<QString>& chiavi) {
    std::unordered_map<QString, std::size_t> out;
    out.reserve(chiavi.size());
    // emplace keeps the first position if a key occurs twice.
    for (std::size_t i = 0; i < chiavi.size(); ++i)
        out.emplace(chiavi[i], i);
    return out;
}

} // namespace

bool stessoValoreJson(std::string_view a, std::string_view b) {
    // Builds its parsers anew at each call; a run of comparisons should share one TConfrontoJson,
    // as confronta does.
    TConfrontoJson c;
    return c.stesso(a, b);
}

TFusioneMese TFusioneMese::confronta(const TDocumentoPresenze& documento,
                                     const QByteArray& server) {
    TFusioneMese f;
    // The usual case: the server sends the very bytes the month was loaded from.
    if (!documento.bytesCaricati().isEmpty() && server == documento.bytesCaricati())
        return f;
    f.FServer = TMeseRicevuto::leggi(server);
    if (!f.FServer.isJson()) {
        f.FEsito = Esito::NonValido;
        f.FProblema = QStringLiteral("Il contenuto ricevuto non è JSON.");
        return f;
    }
    if (!f.FServer.problema().isEmpty() || !periodoModificabile(f.FServer.radice())) {
        f.FEsito = Esito::NonValido;
        f.FProblema = f.FServer.problema().isEmpty()
                          ? QStringLiteral("Periodo del documento non valido.")
                          : f.FServer.problema();
        return f;
    }

    const TStatoPresenze& caricato = documento.statoCaricato();
    const TMeseRicevuto& srv = f.FServer;
    const std::size_t nMio = std::size_t(documento.numeroDipendenti());
    const auto codiceMio = [&](std::size_t i) {
        const TDipendenteCompatto* c = documento.compatto(int(i));
        return c != nullptr ? c->codice : QString();
    };
    const std::vector<QString> kCaricato = chiavi(caricato.numeroDipendenti(), [&](std::size_t i) {
        // Position i in the open month stands for loaded employee i only while comeCaricato says
        // so; otherwise the code must come from the loaded copy, since it may have been edited or
        // the positions shifted.
        return i < nMio && documento.comeCaricato(int(i)) ? codiceMio(i)
                                                          : caricato.compatto(i).codice;
    });
    const std::vector<QString> kMio = chiavi(nMio, codiceMio);
    const std::vector<QString> kServer =
        chiavi(srv.numeroDipendenti(), [&](std::size_t k) { return srv.compatto(k).codice; });
    const auto pCaricato = posizioni(kCaricato);
    const auto pMio = posizioni(kMio);

    TConfrontoJson confronto;
    std::string appoggioA;
    std::string appoggioB;
    // The text returned is a view into appoggio. The comparisons below give their two sides
    // different buffers, because sharing one would overwrite the first text before it is compared.
    const auto testoMio = [&](std::size_t m, std::string& appoggio) -> std::string_view {
        const TJson* dip = documento.jsonDipendente(int(m));
        appoggio = dip != nullptr ? scrivi(*dip) : std::string("null");
        return appoggio;
    };
    const auto mioCambiato = [&](std::size_t m, std::size_t b) {
        // The shortcut holds only at the same position; an employee paired with another position
        // has to be compared by text.
        if (m == b && documento.comeCaricato(int(m)))
            return false;
        // An employee whose text never opened was never written.
        if (documento.jsonDipendente(int(m)) == nullptr)
            return false;
        return !confronto.stesso(testoMio(m, appoggioA), caricato.testoDipendente(b, appoggioB));
    };
    const auto serverCambiato = [&](std::size_t b, std::size_t t) {
        return !confronto.stesso(caricato.testoDipendente(b, appoggioA),
                                 srv.testoDipendente(t, appoggioB));
    };
    const auto mioComeServer = [&](std::size_t m, std::size_t t) {
        return confronto.stesso(testoMio(m, appoggioA), srv.testoDipendente(t, appoggioB));
    };
    const auto trova = [](const std::unordered_map<QString, std::size_t>& p,
                          const QString& k) -> std::optional<std::size_t> {
        const auto it = p.find(k);
        return it != p.end() ? std::optional(it->second) : std::nullopt;
    };

    bool cambiatoSulServer = false;
    const auto decidi = [&](std::optional<std::size_t> b, std::optional<std::size_t> m,
                            std::optional<std::size_t> t) {
        TDecisione d;
        d.mio = m;
        d.server = t;
        // With a copy missing on one side, presence decides: in the base but not on the server is
        // a removal, the reverse an addition, and in neither is no change there. The next line
        // applies the same rule to this side.
        const bool suServer = b && t ? serverCambiato(*b, *t) : b.has_value() != t.has_value();
        const bool qui = b && m ? mioCambiato(*m, *b) : b.has_value() != m.has_value();
        if (!suServer) {
            // Unchanged on both sides, the server's text is the same value and stays the
            // base of what is sent.
            d.da = qui ? TDecisione::Da::Mio : TDecisione::Da::Server;
            return d;
        }
        cambiatoSulServer = true;
        const auto chi = [&] {
            // Without a server position the base one is set: this runs only after a server change,
            // and a change without t means that b was removed.
            return nomeDipendente(t ? srv.compatto(*t) : caricato.compatto(*b));
        };
        if (!qui) {
            d.da = TDecisione::Da::Server;
            using C = TAggiornatoDalServer::Come;
            // Only employees untouched here are listed, so conflicts and identical changes on both
            // sides do not enter this list.
            f.FAggiornati.push_back({chi(), !b ? C::Aggiunto : !t ? C::Rimosso : C::Modificato});
        } else if ((m && t && mioComeServer(*m, *t)) || (!m && !t)) {
            d.da = TDecisione::Da::Server; // the same change on both sides
        } else {
            d.da = TDecisione::Da::Conflitto;
            // The index is taken before the push, so it names the entry about to be added.
            // Decisions keep it, so the conflicts must not be reordered or removed afterwards;
            // only their choice may change.
            d.conflitto = f.FConflitti.size();
            f.FConflitti.push_back({chi(), b, m, t, true});
        }
        return d;
    };

    f.FDelServer.reserve(kServer.size());
    // Every server employee gets a decision in the server's order, which becomes the order of the
    // merged month.
    for (std::size_t t = 0; t < kServer.size(); ++t)
        f.FDelServer.push_back(
            decidi(trova(pCaricato, kServer[t]), trova(pMio, kServer[t]), std::optional(t)));
    const auto pServer = posizioni(kServer);
    for (std::size_t m = 0; m < kMio.size(); ++m) {
        // Those paired with a server employee were decided above; deciding them again would list
        // them twice.
        if (!pServer.contains(kMio[m]))
            f.FSoloMiei.push_back(decidi(trova(pCaricato, kMio[m]), m, std::nullopt));
    }
    // Removed on the server and here: nothing to send, but the server changed.
    for (std::size_t b = 0; b < kCaricato.size(); ++b) {
        if (!pServer.contains(kCaricato[b]) && !pMio.contains(kCaricato[b]))
            cambiatoSulServer = true;
    }
    // The root's members other than the employees (the month's own data).
    TJson radiceServer = srv.radice();
    // The server's root is copied and its employees emptied, since they were compared one by one.
    // The loaded root is compared as it stands, so it must hold an empty array there too, or the
    // month's own data would count as changed.
    radiceServer[std::string(K_Dipendenti)] = TJson::array();
    if (!confronto.stesso(scrivi(radiceServer), scrivi(caricato.radice()))) {
        f.FRadiceAggiornata = true;
        cambiatoSulServer = true;
    }
    // Da fondere also covers a change that both sides made alike, since the loaded month is then
    // no longer what the server holds.
    f.FEsito = cambiatoSulServer ? Esito::DaFondere : Esito::Invariato;
    return f;
}

std::optional<TOrigineDipendente> TFusioneMese::origine(const TDecisione& d) const {
    const auto mio = [&]() -> std::optional<TOrigineDipendente> {
        // No position means that this side does not have the employee; choosing it keeps the
        // removal.
        if (!d.mio)
            return std::nullopt;
        return TOrigineDipendente{false, *d.mio};
    };
    const auto delServer = [&]() -> std::optional<TOrigineDipendente> {
        if (!d.server)
            return std::nullopt;
        return TOrigineDipendente{true, *d.server};
    };
    switch (d.da) {
    case TDecisione::Da::Mio:
        return mio();
    case TDecisione::Da::Server:
        return delServer();
    case TDecisione::Da::Conflitto:
        // Read at each call, so a changed choice shows in the next elenco. With tieniMio false and
        // no server position, the employee is dropped.
        return FConflitti[d.conflitto].tieniMio ? mio() : delServer();
    }
    return std::nullopt;
}

std::vector<TOrigineDipendente> TFusioneMese::elenco() const {
    std::vector<TOrigineDipendente> out;
    out.reserve(FDelServer.size() + FSoloMiei.size());
    // Server employees first, then those only this side has. The reserved size is an upper limit,
    // as removed employees yield no origin.
    for (const auto* parte : {&FDelServer, &FSoloMiei}) {
        for (const TDecisione& d : *parte) {
            if (const auto o = origine(d))
                out.push_back(*o);
        }
    }
    return out;
}

QString TFusioneMese::testoAggiornati(int nomi) const {
    const int n = int(FAggiornati.size());
    // A change to the month's own data is told only when no employee is listed.
    if (n == 0)
        return FRadiceAggiornata ? QStringLiteral("Dati del mese aggiornati da un altro utente.")
                                 : QString();
    QStringList elenco;
    for (int i = 0; i < n && i < nomi; ++i) {
        const TAggiornatoDalServer& a = FAggiornati[std::size_t(i)];
        using C = TAggiornatoDalServer::Come;
        elenco << (a.come == C::Aggiunto  ? a.chi + QStringLiteral(" (aggiunto)")
                   : a.come == C::Rimosso ? a.chi + QStringLiteral(" (rimosso)")
                                          : a.chi);
    }
    QString testo = n == 1 ? QStringLiteral("1 dipendente aggiornato da un altro utente: ")
                           : QStringLiteral("%1 dipendenti aggiornati da un altro utente: ").arg(n);
    // Appended after arg has run, so a percent sign in a name is not taken for a placeholder.
    testo += elenco.join(QStringLiteral(", "));
    // With 5 employees and nomi 3, three are named and the text ends with "e altri 2".
    if (n > nomi)
        testo += QStringLiteral(" e altri %1").arg(n - nomi);
    return testo;
}

TDescrizioneConflitto descriviConflitto(const TFusioneMese& fusione, const TConflitto& c,
                                        const TDocumentoPresenze& documento,
                                        const TNomiVerifica& nomi) {
    // An employee who was not in the loaded month is compared with a default one, so his values
    // are described as changes from nothing. Positions in the conflict are those confronta saw:
    // the document must not have been edited or reloaded since.
    const TDipendenteCompatto prima =
        c.caricato ? documento.statoCaricato().compatto(*c.caricato) : TDipendenteCompatto();
    const auto descrivi = [&](const std::optional<TDipendenteCompatto>& dopo) {
        if (!dopo)
            return QStringLiteral("Dipendente tolto dal mese.");
        QStringList righe;
        if (!c.caricato)
            righe << QStringLiteral("Dipendente aggiunto al mese.");
        for (const TRigaVerifica& r :
             righeModifiche(-1, *dopo, confrontaDipendente(prima, *dopo), nomi))
            righe << r.testo;
        // The conflict comes from comparing whole texts, while the rows come from the compact
        // form; a difference outside that form gives no rows and would leave the clerk an empty
        // description.
        if (righe.isEmpty())
            righe << QStringLiteral("Altri dati del dipendente modificati; ore invariate.");
        return righe.join(QLatin1Char('\n'));
    };
    std::optional<TDipendenteCompatto> mio;
    if (c.mio) {
        if (const TDipendenteCompatto* d = documento.compatto(int(*c.mio)))
            mio = *d;
    }
    std::optional<TDipendenteCompatto> server;
    if (c.server)
        server = fusione.server().compatto(*c.server);
    // Both sides are described against the same loaded employee, so the clerk compares two sets of
    // changes from one starting point.
    return {descrivi(mio), descrivi(server)};
}

// The undo copies' encodings (CBOR or a range of the received bytes), a copy decoded or
// compared, copies taken and restored reusing what did not change, and merged copies made.

#include "presenze/model/statopresenze.h"

#include "presenze/model/documentoricevuto.h"
#include "presenze/model/lavoroparallelo.h"
#include "presenze/model/presenzedoc.h"

#include <string>

namespace {

using TCodifica = TStatoPresenze::TCodifica;

// Changed employees from which the copy encodes them on every core.
constexpr std::size_t kInParallelo = 256;

// Makes the CBOR form: `testo` stays null, and a null `testo` is the mark by which the members of
// TCodifica tell this form from a range of received bytes.
std::shared_ptr<const TCodifica> codifica(const TJson& v) {
    return std::make_shared<const TCodifica>(TCodifica{TJson::to_cbor(v), {}, 0, 0});
}

} // namespace

TJson TStatoPresenze::TCodifica::decodifica() const {
    if (testo.isNull())
        return TJson::from_cbor(cbor);
    // The range is parsed where it lies in the received buffer, without copying it out first. The
    // buffer lives as long as this encoding, because `testo` shares it.
    const char* da = testo.constData() + inizio;
    return TJson::parse(da, da + lunghezza);
}

// For a text this counts the employee's own range, not the whole received buffer that the encoding
// keeps alive.
std::size_t TStatoPresenze::TCodifica::dimensione() const {
    return testo.isNull() ? cbor.size() : std::size_t(lunghezza);
}

bool TStatoPresenze::TCodifica::operator==(const TCodifica& altro) const {
    // The two forms of one value differ in their bytes: unequal, which only costs a decoding.
    if (testo.isNull() != altro.testo.isNull())
        return false;
    if (testo.isNull())
        return cbor == altro.cbor;
    // Compares the bytes of the two ranges, not their values: the same employee written with
    // different spacing or member order counts as different. Each range must lie inside its own
    // buffer, as sliced requires.
    return QByteArrayView(testo).sliced(inizio, lunghezza) ==
           QByteArrayView(altro.testo).sliced(altro.inizio, altro.lunghezza);
}

TJson TStatoPresenze::documento() const {
    if (FRadice == nullptr)
        return TJson();
    TJson doc = FRadice->decodifica();
    // FConDipendenti tells a document with an empty list from one with no list. Without the test,
    // the indexing below would add a "dipendenti" member to a document that never had it.
    if (FConDipendenti) {
        TJson& lista = doc[std::string(K_Dipendenti)];
        // A copy made of others (componi) on a root that had no list of employees.
        if (!lista.is_array())
            lista = TJson::array();
        lista.get_ref<TJson::array_t&>().reserve(FDipendenti.size());
        for (const auto& d : FDipendenti)
            lista.push_back(d->decodifica());
    }
    return doc;
}

TJson TStatoPresenze::radice() const {
    return FRadice != nullptr ? FRadice->decodifica() : TJson();
}

TJson TStatoPresenze::dipendente(std::size_t i) const {
    return i < FDipendenti.size() ? FDipendenti[i]->decodifica() : TJson();
}

TDipendenteCompatto TStatoPresenze::compatto(std::size_t i) const {
    if (i < FDipendenti.size() && !FDipendenti[i]->testo.isNull()) {
        const TCodifica& c = *FDipendenti[i];
        if (auto letto = compattoDalTesto(
                std::string_view(c.testo.constData() + c.inizio, std::size_t(c.lunghezza))))
            return std::move(*letto);
    }
    // Reached for an employee kept as CBOR, for a text that compattoDalTesto gives nothing for,
    // and for a position outside the list, where dipendente gives a null value.
    return TDipendenteCompatto::da(dipendente(i));
}

std::string_view TStatoPresenze::testoDipendente(std::size_t i, std::string& appoggio) const {
    if (i >= FDipendenti.size())
        return {};
    const TCodifica& c = *FDipendenti[i];
    if (!c.testo.isNull())
        return {c.testo.constData() + c.inizio, std::size_t(c.lunghezza)};
    // Invalid UTF-8 is written as the replacement character instead of raising an exception. The
    // view returned below points into `appoggio`, so it holds only until the caller changes or
    // destroys that string.
    appoggio = c.decodifica().dump(-1, ' ', false, TJson::error_handler_t::replace);
    return appoggio;
}

bool TStatoPresenze::stessoDipendente(const TStatoPresenze& altro, std::size_t i) const {
    if (i >= FDipendenti.size() || i >= altro.FDipendenti.size())
        return false;
    const auto& a = FDipendenti[i];
    const auto& b = altro.FDipendenti[i];
    // The pointer test settles shared encodings without reading their bytes. False does not prove
    // that the values differ: an employee kept as text in one copy and as CBOR in the other
    // compares unequal even when nothing changed.
    return a == b || *a == *b;
}

bool TStatoPresenze::isTestoRicevuto(std::size_t i, const QByteArray& bytes,
                                     std::pair<qsizetype, qsizetype> intervallo) const {
    if (i >= FDipendenti.size())
        return false;
    const TCodifica& c = *FDipendenti[i];
    // Comparing the data pointers makes this a test of identity: the same text in a detached or
    // newly received buffer does not count.
    return !c.testo.isNull() && c.testo.constData() == bytes.constData() &&
           c.inizio == intervallo.first && c.lunghezza == intervallo.second;
}

// The order of `elenco` becomes the order of the employees, and root members are taken from
// `server` alone. `server` must not be empty: without a root, documento returns null whatever
// employees were gathered. A position outside its copy raises std::out_of_range through at().
TStatoPresenze TStatoPresenze::componi(const TStatoPresenze& server, const TStatoPresenze& mia,
                                       const std::vector<TDipendenteFuso>& elenco) {
    TStatoPresenze stato;
    stato.FRadice = server.FRadice;
    stato.FConDipendenti = true;
    stato.FDipendenti.reserve(elenco.size());
    for (const TDipendenteFuso& e : elenco) {
        switch (e.da) {
        case TDipendenteFuso::Da::Server:
            // The pointer is shared, so stessoDipendente and identitaCodifica still recognise this
            // employee as the one in `server`.
            stato.FDipendenti.push_back(server.FDipendenti.at(e.posizione));
            break;
        case TDipendenteFuso::Da::Mio:
            stato.FDipendenti.push_back(mia.FDipendenti.at(e.posizione));
            break;
        case TDipendenteFuso::Da::Albero:
            stato.FDipendenti.push_back(codifica(e.albero));
            break;
        }
    }
    return stato;
}

std::size_t TStatoPresenze::dimensione() const {
    std::size_t n = FRadice != nullptr ? FRadice->dimensione() : 0;
    for (const auto& d : FDipendenti)
        n += d->dimensione();
    return n;
}

TStatoPresenze TArchivioStati::scatta(const TJson& doc, std::uint64_t generazione,
                                      TRegistroModifiche& registro,
                                      const TTestiRicevuti* ricevuti) {
    TStatoPresenze stato;
    const TJson* lista = jArray(doc, K_Dipendenti);

    // The root without its employees (it is small; encoded every time).
    if (lista != nullptr) {
        // Built member by member so that the employees, the bulk of the document, are not copied
        // just to be dropped. The empty list keeps the member present in the encoded root.
        TJson radice = TJson::object();
        for (const auto& [k, v] : doc.items())
            radice[k] = k == K_Dipendenti ? TJson::array() : v;
        stato.FRadice = codifica(radice);
        stato.FConDipendenti = true;
    } else {
        stato.FRadice = codifica(doc);
    }

    const std::size_t n = lista != nullptr ? lista->size() : 0;
    // Encodings are reused by position, so the last copy must describe this same document with as
    // many employees. Going from 300 employees to 299 encodes all of them again. An edit that
    // moves employees but keeps their number is not noticed here: it has to be marked in the
    // register, with segnaTutto or for each position affected.
    const bool riusa =
        !registro.FTutto && FGenerazione == generazione && FUltimo.FDipendenti.size() == n;
    std::vector<bool> modificato(n, !riusa);
    if (riusa) {
        for (const std::size_t i : registro.FToccati) {
            if (i < n)
                modificato[i] = true;
        }
    }
    // Received text is preferred to a new encoding. `ricevuti` must therefore give no range for an
    // employee changed since the load, or the copy would hold his old value.
    const auto nuova = [&](std::size_t i) -> std::shared_ptr<const TCodifica> {
        if (ricevuti != nullptr) {
            if (const auto t = ricevuti->intervallo(i))
                return std::make_shared<const TCodifica>(
                    TCodifica{{}, ricevuti->bytes, t->first, t->second});
        }
        return codifica((*lista)[i]);
    };
    // Many employees changed (a whole day or month written): encoded on every core.
    const std::size_t quanti = riusa ? registro.FToccati.size() : n;
    // The register keeps one entry per mark, not per employee, so 256 edits of one employee also
    // take the second branch. Both branches give the same copy. A first copy of 255 employees is
    // encoded here, one of 256 on every core.
    if (quanti < kInParallelo) {
        stato.FDipendenti.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            stato.FDipendenti.push_back(modificato[i] ? nuova(i) : FUltimo.FDipendenti[i]);
    } else {
        // The CBOR of the changed employees tree by tree on every core; their encodings, which
        // every later copy shares, are made here, together in memory.
        std::vector<std::vector<std::uint8_t>> cbor(n);
        // Each call writes only the slots of its own range, `da` included and `a` excluded, so the
        // slots need no lock. `ricevuti->intervallo` may be called from several threads at once
        // and must allow it.
        TLavoroParallelo::esegui(n, 0, [&](std::size_t da, std::size_t a) {
            for (std::size_t i = da; i < a; ++i) {
                if (modificato[i] && !(ricevuti != nullptr && ricevuti->intervallo(i)))
                    cbor[i] = TJson::to_cbor((*lista)[i]);
            }
            return true;
        });
        stato.FDipendenti.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            // A CBOR encoding has at least one byte, so an empty slot for a changed employee means
            // that he was left out above because his received text is available; nuova then takes
            // that text.
            if (!modificato[i])
                stato.FDipendenti.push_back(FUltimo.FDipendenti[i]);
            else if (!cbor[i].empty())
                stato.FDipendenti.push_back(
                    std::make_shared<const TCodifica>(TCodifica{std::move(cbor[i]), {}, 0, 0}));
            else
                stato.FDipendenti.push_back(nuova(i));
        }
    }

    // The base and the register change only once every encoding is made: if one raises an
    // exception, the marks are still there for the next attempt. The register is emptied last, as
    // its marks are relative to the copy just stored.
    FUltimo = stato;
    FGenerazione = generazione;
    registro.azzera();
    return stato;
}

// Decodes every employee. The caller must install the result under `generazione`, because the next
// scatta will reuse this copy's encodings for a document of that number.
TJson TArchivioStati::ripristina(const TStatoPresenze& stato, std::uint64_t generazione,
                                 TRegistroModifiche& registro) {
    FUltimo = stato;
    FGenerazione = generazione;
    registro.azzera();
    return stato.documento();
}

void TArchivioStati::ripristina(const TStatoPresenze& stato, TJson& doc, std::uint64_t attuale,
                                std::uint64_t generazione, TRegistroModifiche& registro) {
    TJson* vivi = jArray(doc, K_Dipendenti);
    const std::size_t n = vivi != nullptr ? vivi->size() : 0;
    // `doc` can lend its employees only if FUltimo describes it: same generation, same count and
    // no change outside single employees. Otherwise everything is decoded.
    const bool riusa = stato.FConDipendenti && !registro.FTutto && FGenerazione == attuale &&
                       FUltimo.FDipendenti.size() == n;
    if (!riusa) {
        doc = ripristina(stato, generazione, registro);
        return;
    }
    std::vector<bool> toccato(n, false);
    for (const std::size_t i : registro.FToccati) {
        if (i < n)
            toccato[i] = true;
    }
    TJson nuovo = stato.FRadice->decodifica();
    TJson& lista = nuovo[std::string(K_Dipendenti)];
    lista.get_ref<TJson::array_t&>().reserve(stato.FDipendenti.size());
    for (std::size_t i = 0; i < stato.FDipendenti.size(); ++i) {
        // Compares pointers, not bytes: an equal value encoded separately is merely decoded again.
        // Say `doc` has 3 employees, `stato` has 2 and position 1 is marked: employee 0 is moved
        // across, employee 1 is decoded, and the third goes away with the old document.
        const bool uguale = i < n && !toccato[i] && stato.FDipendenti[i] == FUltimo.FDipendenti[i];
        lista.push_back(uguale ? std::move((*vivi)[i]) : stato.FDipendenti[i]->decodifica());
    }
    // The old root and list are destroyed here, so references into them no longer hold, even for
    // employees that were moved.
    doc = std::move(nuovo);
    FUltimo = stato;
    FGenerazione = generazione;
    registro.azzera();
}

std::optional<std::vector<std::size_t>>
TArchivioStati::ripristinaSulPosto(const TStatoPresenze& stato, TJson& doc,
                                   std::uint64_t generazione, TRegistroModifiche& registro) {
    TJson* vivi = jArray(doc, K_Dipendenti);
    // The roots are compared by bytes, since scatta encodes a new one for each copy and their
    // pointers differ even when nothing changed. Only the two copies' roots are compared, not the
    // live one, so a root edited since the last copy must have been marked with segnaTutto.
    if (vivi == nullptr || !stato.FConDipendenti || registro.FTutto ||
        FGenerazione != generazione || FUltimo.FRadice == nullptr ||
        FUltimo.FDipendenti.size() != vivi->size() || stato.FDipendenti.size() != vivi->size() ||
        *stato.FRadice != *FUltimo.FRadice)
        return std::nullopt;
    const std::size_t n = vivi->size();
    std::vector<bool> diverso(n, false);
    for (const std::size_t i : registro.FToccati) {
        if (i < n)
            diverso[i] = true;
    }
    std::vector<std::size_t> cambiati;
    for (std::size_t i = 0; i < n; ++i) {
        // A marked employee is decoded even if his encoding is shared, because the live tree has
        // moved away from it. With marks 2 and 2, and `stato` differing from the last copy at 0,
        // the result is 0 and 2: ascending, without duplicates.
        if (diverso[i] || stato.FDipendenti[i] != FUltimo.FDipendenti[i]) {
            (*vivi)[i] = stato.FDipendenti[i]->decodifica();
            cambiati.push_back(i);
        }
    }
    // FGenerazione stays as it is, because `doc` is still the same document.
    FUltimo = stato;
    registro.azzera();
    return cambiati;
}

void TArchivioStati::azzera() {
    FUltimo = TStatoPresenze();
    // With no generation stored, no number can match, so the next scatta encodes every employee
    // and the next ripristina decodes every one.
    FGenerazione.reset();
}

// The attendance document: any JSON text is checked; a document that passes the check is
// edited through the accessors as the grids do (hours, workable hours, causali added and
// removed, notes, ordinary-hours recalculation) with snapshots taken and restored in
// between. A snapshot must give back exactly the document it was taken of. The text is also
// indexed as a received month: each employee's range must read as that employee, and the
// text with the touched employees spliced in anew must read as the edited document; each
// employee's compact form read from the text must be the one read from his tree.
#include "presenze/model/ObjDipendenteU.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/documentoricevuto.h"
#include "presenze/model/nucleoscansione.h"
#include "presenze/model/presenzedoc.h"
#include "presenze/model/statopresenze.h"

#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <simdjson.h>
#include <vector>

namespace {

constexpr double kOre[] = {0, 0.5, 1, 2.25, 3.75, 4, 7.5, 8, 99, -1, 1e9, 0.001};

// Every read of the accessors on the employees (the first eight) and on `giorni`.
void leggi(const TJson& doc, const TPeriodoModificabile* periodo, const std::vector<int>& giorni) {
    (void)IsValidJSON(doc);
    const TJson* lista = jArray(doc, K_Dipendenti);
    if (lista == nullptr)
        return;
    for (std::size_t i = 0; i < lista->size() && i < 8; ++i) {
        const TJson& d = (*lista)[i];
        if (!d.is_object())
            continue;
        TJson copia = d; // the accessor takes a mutable reference; reads must not change it
        TObjDipendente dip(copia);
        (void)dip.isModificabile();
        (void)dip.isHlvForzaInput();
        (void)dip.isSoloAnnotazioni();
        (void)dip.primoGiorno();
        for (const int g : giorni) {
            (void)dip.isFestivita(g);
            (void)dip.getOre(g);
            (void)dip.getCCNL(g);
            (void)dip.getCdc(g);
            (void)dip.getOreAssenzaAltriCodici(g, 0);
            (void)dip.getOreOrdinarieDovute(g);
            (void)dip.getOreOrdinarieRicalcolate(g);
            (void)dip.limitaOreAssenza(g, 1, 8);
            if (periodo != nullptr && periodo->dal.isValid())
                (void)dip.isGiornoModificabile(periodo->dal.addDays(g), *periodo);
        }
        if (const TJson* cau = jArray(copia, K_Cau)) {
            for (std::size_t k = 0; k < cau->size(); ++k) {
                const TObjCausale c = dip.causale((*cau)[k]);
                (void)c.getCodice();
                (void)c.getTipoCausale();
                (void)c.isDecOrd();
                for (const int g : giorni)
                    (void)c.getOreDelGiornoByTipo(g);
            }
        }
        for (int tipo = 0; tipo < 6; ++tipo)
            (void)dip.getjCauByTipoCausale(tipo);
        if (copia != d)
            std::abort();
    }
}

// Whatever the bytes, every scan kernel this CPU runs finds the employees the best one finds,
// and simdjson's portable kernel reads the compact forms its best kernel reads.
void leggiConOgniNucleo(const std::string& testo) {
    const QByteArray bytes = QByteArray::fromStdString(testo);
    const TDocumentoRicevuto migliore = TDocumentoRicevuto::indicizza(bytes);
    using TTipo = TNucleoScansione::TTipo;
    for (const TTipo tipo : {TTipo::Generico, TTipo::Sse2, TTipo::Avx2}) {
        if (!TNucleoScansione::eseguibile(tipo))
            continue;
        const TDocumentoRicevuto altro =
            TDocumentoRicevuto::indicizza(bytes, std::nullopt, TNucleoScansione(tipo));
        if (altro.isEmpty() != migliore.isEmpty() ||
            altro.numeroDipendenti() != migliore.numeroDipendenti())
            std::abort();
        for (std::size_t i = 0; i < altro.numeroDipendenti(); ++i) {
            if (altro.intervallo(i) != migliore.intervallo(i))
                std::abort();
        }
    }
    if (migliore.isEmpty())
        return;
    const auto simd = migliore.compatti(1);
    auto& attiva = simdjson::get_active_implementation();
    const simdjson::implementation* prima = attiva;
    attiva = simdjson::get_available_implementations()["fallback"];
    const auto generici = migliore.compatti(2);
    attiva = prima;
    if (simd.has_value() != generici.has_value() || (simd && *simd != *generici))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::vector<std::uint8_t> mosse = input.ConsumeBytes<std::uint8_t>(24);
    const std::string testo = input.ConsumeRemainingBytesAsString();
    TJson doc = TJson::parse(testo, nullptr, false);
    leggiConOgniNucleo(testo);

    // Read from its bytes as the window reads a month: JSON or not, and checked, as the tree.
    {
        const QByteArray bytes = QByteArray::fromStdString(testo);
        const TMeseRicevuto letto = TMeseRicevuto::leggi(bytes);
        const bool vuoto = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3).trimmed().isEmpty()
                                                            : bytes.trimmed().isEmpty();
        const TJson albero = vuoto ? TJson() : doc;
        if (letto.isJson() == albero.is_discarded())
            std::abort();
        if (letto.isJson() && letto.problema() != verificaDocumentoPresenze(albero))
            std::abort();
        if (letto.isJson() && letto.problema().isEmpty()) {
            TDocumentoPresenze owner;
            owner.carica(letto, TMesePresenze{});
            for (int i = 0; i < owner.numeroDipendenti(); ++i) {
                if (*owner.compatto(i) !=
                    TDipendenteCompatto::da(albero[std::string(K_Dipendenti)][std::size_t(i)]))
                    std::abort();
            }
            if (owner.daInviare() != (bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes) &&
                TJson::parse(owner.daInviare().toStdString()) != albero)
                std::abort();
            if (owner.documento() != albero)
                std::abort();
        }
    }
    if (doc.is_discarded())
        return 0;

    const bool valido = verificaDocumentoPresenze(doc).isEmpty();
    const std::optional<TPeriodoModificabile> periodo = periodoModificabile(doc);
    std::vector<int> giorni{0, 1, 31, 32};
    for (std::size_t i = 0; i + 3 < mosse.size(); i += 4)
        giorni.push_back(mosse[i + 2] % 33);
    leggi(doc, periodo ? &*periodo : nullptr, giorni);
    if (!valido || !periodo)
        return 0;

    const TJson* ricevuti = jArray(doc, K_Dipendenti);
    const std::size_t n = ricevuti != nullptr ? ricevuti->size() : 0;
    const TDocumentoRicevuto ricevuto =
        TDocumentoRicevuto::indicizza(QByteArray::fromStdString(testo), n);
    if (!ricevuto.isEmpty()) {
        if (ricevuto.giunta([](std::size_t) { return false; }, {}) != ricevuto.bytes())
            std::abort();
        for (std::size_t i = 0; i < n; ++i) {
            const auto [inizio, lunghezza] = ricevuto.intervallo(i);
            const char* da = ricevuto.bytes().constData() + inizio;
            if (TJson::parse(da, da + lunghezza, nullptr, false) != (*ricevuti)[i])
                std::abort();
        }
        // Read from the bytes, each employee is what his tree gives.
        if (const auto compatti = ricevuto.compatti()) {
            for (std::size_t i = 0; i < n; ++i) {
                if ((*compatti)[i] != TDipendenteCompatto::da((*ricevuti)[i]))
                    std::abort();
            }
        }
    }
    // Every employee a move reached, whatever was restored since: the others are as received.
    std::vector<bool> toccati(n, false);
    const auto testi = [&]() -> std::optional<TTestiRicevuti> {
        if (ricevuto.isEmpty())
            return std::nullopt;
        return TTestiRicevuti{ricevuto.bytes(),
                              [&](std::size_t i) -> std::optional<std::pair<qsizetype, qsizetype>> {
                                  if (toccati[i])
                                      return std::nullopt;
                                  return ricevuto.intervallo(i);
                              }};
    };

    TArchivioStati archivio;
    TRegistroModifiche registro;
    std::uint64_t generazione = 1; // a restored document is a new generation
    std::vector<std::pair<TStatoPresenze, TJson>> stati;
    const auto scatta = [&] {
        const std::optional<TTestiRicevuti> t = testi();
        TStatoPresenze s = archivio.scatta(doc, generazione, registro, t ? &*t : nullptr);
        if (s.documento() != doc)
            std::abort();
        stati.emplace_back(std::move(s), doc);
    };
    scatta();

    for (std::size_t i = 0; i + 3 < mosse.size(); i += 4) {
        TJson* lista = jArray(doc, K_Dipendenti);
        if (lista == nullptr || lista->empty())
            break;
        const std::size_t indice = mosse[i + 1] % lista->size();
        if (indice < toccati.size())
            toccati[indice] = true;
        TJson& d = (*lista)[indice];
        if (!d.is_object())
            continue;
        TObjDipendente dip(d, indice, &registro);
        const int giorno = mosse[i + 2] % 33;
        const double ore = kOre[mosse[i + 3] % std::size(kOre)];
        const TJson* cau = jArray(d, K_Cau);
        const std::size_t n = cau != nullptr ? cau->size() : 0;
        const TJson* scelta = n > 0 ? &(*cau)[mosse[i + 3] % n] : nullptr;
        const TCdcCoDatore coDatore = [&](int cod) -> std::optional<int> {
            if (mosse[i] & 0x80)
                return cod * 10;
            return std::nullopt;
        };
        switch (mosse[i] % 10) {
        case 0:
            // The first causale of a type, as the per-causale grid shows it.
            if (const TJson* primo = dip.getjCauByTipoCausale(mosse[i + 1] % 5))
                (void)dip.causale(*primo).setOreDelGiorno(giorno, ore, coDatore);
            break;
        case 1:
            if (scelta != nullptr) {
                TObjCausale c(d, *scelta, indice, &registro);
                (void)c.setOreDelGiorno(giorno, ore, coDatore);
                (void)c.getOreDelGiornoByTipo(giorno);
            }
            break;
        case 2:
            (void)dip.setOreLavorabili(giorno, ore);
            break;
        case 3:
            (void)dip.aggiungiCausale(mosse[i + 3] % 8, mosse[i + 2] % 5, mosse[i + 1] & 1,
                                      mosse[i + 1] & 2);
            break;
        case 4:
            if (scelta != nullptr)
                (void)dip.rimuoviCausale(int(jInt(jMember(*scelta, K_Cod)).value_or(0)));
            break;
        case 5:
            dip.ricalcolaOreOrdinarie(giorno);
            break;
        case 6:
            dip.setComunicazioni(QString::number(ore));
            break;
        case 7:
            scatta();
            break;
        case 8: {
            const auto& [stato, atteso] = stati[mosse[i + 1] % stati.size()];
            if (mosse[i] & 0x40) {
                // In place: employees the copy shares with the live document are kept.
                archivio.ripristina(stato, doc, generazione, generazione + 1, registro);
                ++generazione;
            } else {
                doc = archivio.ripristina(stato, ++generazione, registro);
            }
            if (doc != atteso)
                std::abort();
            break;
        }
        default:
            (void)dip.limitaOreAssenza(
                giorno, scelta != nullptr ? int(jInt(jMember(*scelta, K_Cod)).value_or(0)) : 0,
                ore);
            break;
        }
    }
    scatta();
    if (!ricevuto.isEmpty()) {
        const QByteArray inviato =
            ricevuto.giunta([&](std::size_t i) { return bool(toccati[i]); },
                            [&](std::size_t i) {
                                return (*jArray(doc, K_Dipendenti))[i].dump(
                                    -1, ' ', false, TJson::error_handler_t::replace);
                            });
        if (TJson::parse(inviato.cbegin(), inviato.cend(), nullptr, false) != doc)
            std::abort();
    }
    return 0;
}

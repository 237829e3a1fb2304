// The month received and indexed, loaded and merged into the owner; employees kept as their
// text until first needed; every replacement announced before and after.

#include "presenze/model/documentopresenze.h"
#include "presenze/model/lavoroparallelo.h"

#include <memory>
#include <string_view>
#include <utility>

QString percorsoMese(const TMesePresenze& mese, const QString& risorsa) {
    const QString formato = QStringLiteral("yyyy-MM-dd");
    QString path = QStringLiteral("aziende/%1/%2?dal=%3&al=%4")
                       .arg(mese.azienda)
                       .arg(risorsa, mese.inizio.toString(formato), mese.fine.toString(formato));
    if (mese.unita > 0)
        path += QStringLiteral("&codice_unita_produttiva=%1").arg(mese.unita);
    return path;
}

TMeseRicevuto TMeseRicevuto::leggi(const QByteArray& bytes) {
    return leggi(bytes, {});
}

TMeseRicevuto TMeseRicevuto::leggi(const QByteArray& bytes,
                                   const TDocumentoRicevuto::TCompattoNoto& noto) {
    TMeseRicevuto m;
    TDocumentoRicevuto ricevuto = TDocumentoRicevuto::indicizza(bytes);
    std::optional<std::vector<TDipendenteCompatto>> compatti = ricevuto.compatti(noto);
    TJson radice;
    if (compatti) {
        const QByteArray testo = ricevuto.testoRadice();
        radice = TJson::parse(testo.constBegin(), testo.constEnd(), nullptr, false);
    }
    if (!compatti || radice.is_discarded() || !radice.is_object()) {
        // Parsed whole: the check reads the tree as it always did.
        std::string_view testo(bytes.constData(), std::size_t(bytes.size()));
        if (testo.starts_with("\xEF\xBB\xBF"))
            testo.remove_prefix(3);
        // One byte-order mark, not two: the JSON reader would skip a second one too.
        const bool dueSegni = testo.starts_with("\xEF\xBB\xBF");
        // An empty reply is checked like any other document.
        const bool vuoto = QByteArrayView(testo).trimmed().isEmpty();
        m.FDoc = vuoto ? TJson() : TJson::parse(testo, nullptr, false);
        m.FJson = !dueSegni && !m.FDoc.is_discarded();
        if (!m.FJson) {
            m.FDoc = TJson();
            return m;
        }
        m.FProblema = verificaDocumentoPresenze(m.FDoc);
        m.FBytes = bytes;
        return m;
    }
    m.FJson = true;
    m.FBytes = bytes;
    m.FProblema = verificaDocumentoPresenze(radice);
    for (std::size_t i = 0; m.FProblema.isEmpty() && i < compatti->size(); ++i) {
        if (!(*compatti)[i].conforme)
            m.FProblema = verificaDipendenteDelDocumento(ricevuto.albero(i), i);
    }
    radice[std::string(K_Dipendenti)] = TJson::array_t(compatti->size());
    m.FDoc = std::move(radice);
    m.FRicevuto = std::move(ricevuto);
    m.FCompatti = std::move(*compatti);
    return m;
}

std::size_t TMeseRicevuto::numeroDipendenti() const {
    if (!FRicevuto.isEmpty())
        return FCompatti.size();
    const TJson* lista = jArray(FDoc, K_Dipendenti);
    return lista != nullptr ? lista->size() : 0;
}

std::string_view TMeseRicevuto::testoDipendente(std::size_t i, std::string& appoggio) const {
    if (!FRicevuto.isEmpty()) {
        const auto [inizio, lunghezza] = FRicevuto.intervallo(i);
        return {FRicevuto.bytes().constData() + inizio, std::size_t(lunghezza)};
    }
    appoggio =
        FDoc[std::string(K_Dipendenti)][i].dump(-1, ' ', false, TJson::error_handler_t::replace);
    return appoggio;
}

TDipendenteCompatto TMeseRicevuto::compatto(std::size_t i) const {
    if (!FRicevuto.isEmpty())
        return FCompatti[i];
    return TDipendenteCompatto::da(FDoc[std::string(K_Dipendenti)][i]);
}

TDocumentoPresenze::TDocumentoPresenze(QObject* parent) : QObject(parent) {
    FRilascio.setMaxThreadCount(1);
}

TDocumentoPresenze::~TDocumentoPresenze() = default;

// Every replacement: the readers let go, the document changes, the readers come back.
template <class F> void TDocumentoPresenze::sostituisciCon(F&& cambia) {
    sostituisciCon(std::forward<F>(cambia), [] {});
}

// `installato` runs under the new generation, before the readers are told.
template <class F, class G> void TDocumentoPresenze::sostituisciCon(F&& cambia, G&& installato) {
    Q_EMIT documentoInSostituzione();
    cambia();
    ++FGenerazione;
    FRegistro.azzera();
    installato();
    Q_EMIT documentoSostituito();
}

void TDocumentoPresenze::rimpiazza(TJson documento) {
    auto vecchio = std::make_shared<TJson>(std::exchange(FDoc, std::move(documento)));
    if (vecchio->is_null())
        return;
    // The worker holds the only reference.
    FRilascio.start([v = std::move(vecchio)]() mutable { v.reset(); });
}

void TDocumentoPresenze::installa(TJson documento, bool caricato) {
    // Another whole document: it is sent whole.
    FRicevuto = TDocumentoRicevuto();
    FCambiati.clear();
    sostituisciCon([&] {
        rimpiazza(std::move(documento));
        FAperto.clear();
        rileggiCompatti();
        FCaricato = caricato;
    });
}

void TDocumentoPresenze::rileggiCompatti() {
    const std::size_t n = std::size_t(numeroDipendenti());
    FCompatti.assign(n, TDipendenteCompatto());
    FCompattoValido.assign(n, 0);
}

void TDocumentoPresenze::carica(TJson documento, const TMesePresenze& mese,
                                const QByteArray& ricevuto) {
    // As a month read from those bytes and parsed whole.
    TMeseRicevuto letto;
    letto.FJson = true;
    letto.FDoc = std::move(documento);
    letto.FBytes = ricevuto;
    carica(std::move(letto), mese);
}

void TDocumentoPresenze::carica(TMeseRicevuto letto, const TMesePresenze& mese) {
    FMese = mese;
    installaRicevuto(std::move(letto), [] {});
}

template <class G> void TDocumentoPresenze::installaRicevuto(TMeseRicevuto letto, G&& dopo) {
    FArchivio.azzera();
    FBytesCaricati = letto.FBytes;
    // The copy of the month as loaded is the archive's first: the next undo copy reuses
    // all of its encodings.
    const auto caricato = [&] {
        FGenerazioneCaricata = FGenerazione;
        FStatoCaricato = scattaStato();
        dopo();
    };
    if (letto.FRicevuto.isEmpty()) {
        // Parsed whole.
        const TJson* lista = jArray(letto.FDoc, K_Dipendenti);
        const std::size_t n = lista != nullptr ? lista->size() : 0;
        FRicevuto = letto.FBytes.isEmpty() ? TDocumentoRicevuto()
                                           : TDocumentoRicevuto::indicizza(letto.FBytes, n);
        FCambiati.assign(n, false);
        sostituisciCon(
            [&] {
                rimpiazza(std::move(letto.FDoc));
                FAperto.clear();
                rileggiCompatti();
                FCaricato = true;
            },
            caricato);
        return;
    }
    FRicevuto = std::move(letto.FRicevuto);
    const std::size_t n = letto.FCompatti.size();
    FCambiati.assign(n, false);
    sostituisciCon(
        [&] {
            rimpiazza(std::move(letto.FDoc));
            FAperto.assign(n, 0);
            FCompatti = std::move(letto.FCompatti);
            FCompattoValido.assign(n, 1);
            FCaricato = true;
        },
        caricato);
}

void TDocumentoPresenze::fondi(TMeseRicevuto server, std::vector<TDipendenteFuso> elenco) {
    // This document's employees that stay are copied before it goes, with their compact form.
    std::vector<std::optional<TDipendenteCompatto>> compatti(elenco.size());
    for (std::size_t k = 0; k < elenco.size(); ++k) {
        TDipendenteFuso& e = elenco[k];
        if (e.da != TDipendenteFuso::Da::Mio)
            continue;
        const int i = int(e.posizione);
        const TJson* dip = jsonDipendente(i);
        e.albero = dip != nullptr ? *dip : TJson::object();
        if (std::size_t(i) < FCompattoValido.size() && FCompattoValido[std::size_t(i)] != 0)
            compatti[k] = FCompatti[std::size_t(i)];
        e.da = TDipendenteFuso::Da::Albero;
    }
    // Each of the server's employees in his own place: the server's text stays the base of
    // what is sent, and the others are the changed ones.
    bool alPosto = server.numeroDipendenti() == elenco.size();
    for (std::size_t k = 0; alPosto && k < elenco.size(); ++k)
        alPosto = elenco[k].da != TDipendenteFuso::Da::Server || elenco[k].posizione == k;
    installaRicevuto(std::move(server), [&] {
        TJson& lista = FDoc[std::string(K_Dipendenti)];
        bool cambiato = false;
        if (alPosto) {
            for (std::size_t k = 0; k < elenco.size(); ++k) {
                if (elenco[k].da == TDipendenteFuso::Da::Server)
                    continue;
                lista[k] = std::move(elenco[k].albero);
                if (k < FAperto.size())
                    FAperto[k] = 1;
                FCambiati[k] = true;
                FCompattoValido[k] = 0;
                if (compatti[k]) {
                    FCompatti[k] = std::move(*compatti[k]);
                    FCompattoValido[k] = 1;
                }
                cambiato = true;
            }
        } else {
            // Employees added or gone: the merged list is sent whole.
            apriTutti();
            TJson nuova = TJson::array();
            for (TDipendenteFuso& e : elenco)
                nuova.push_back(e.da == TDipendenteFuso::Da::Server ? std::move(lista[e.posizione])
                                                                    : std::move(e.albero));
            lista = std::move(nuova);
            FRicevuto = TDocumentoRicevuto();
            FCambiati.clear();
            FAperto.clear();
            rileggiCompatti();
            cambiato = true;
        }
        // No longer the month as loaded: the review compares and the next copy encodes.
        if (cambiato)
            ++FGenerazione;
    });
}

bool TDocumentoPresenze::comeCaricato(int i) const {
    if (i < 0 || !ricevutiUtilizzabili() || FCambiati[std::size_t(i)])
        return false;
    const std::size_t k = std::size_t(i);
    return FStatoCaricato.isTestoRicevuto(k, FRicevuto.bytes(), FRicevuto.intervallo(k));
}

TJson* TDocumentoPresenze::apri(std::size_t i) const {
    TJson* lista = jArray(FDoc, K_Dipendenti);
    if (lista == nullptr || i >= lista->size())
        return nullptr;
    TJson& dip = (*lista)[i];
    if (i >= FAperto.size() || FAperto[i] != 0)
        return &dip;
    TJson albero = FRicevuto.albero(i);
    if (albero.is_discarded())
        return nullptr;
    dip = std::move(albero);
    FAperto[i] = 1;
    return &dip;
}

void TDocumentoPresenze::apriTutti() const {
    for (std::size_t i = 0; i < FAperto.size(); ++i)
        apri(i);
}

void TDocumentoPresenze::preparaScrittura(const std::vector<int>& dipendenti) {
    TJson* lista = jArray(FDoc, K_Dipendenti);
    if (lista == nullptr || FAperto.empty())
        return;
    std::vector<std::size_t> daAprire;
    std::vector<char> scelto(FAperto.size(), 0);
    for (const int i : dipendenti) {
        const auto k = std::size_t(i);
        if (i >= 0 && k < FAperto.size() && k < lista->size() && FAperto[k] == 0 &&
            scelto[k] == 0) {
            scelto[k] = 1;
            daAprire.push_back(k);
        }
    }
    // Each thread parses and stores trees of its own employees: distinct elements of the
    // list, its size unchanged.
    TLavoroParallelo::esegui(daAprire.size(), 0, [&](std::size_t da, std::size_t a) {
        for (std::size_t k = da; k < a; ++k) {
            const std::size_t i = daAprire[k];
            TJson albero = FRicevuto.albero(i);
            if (albero.is_discarded())
                continue;
            (*lista)[i] = std::move(albero);
            FAperto[i] = 1;
        }
        return true;
    });
}

const TJson& TDocumentoPresenze::documento() const {
    apriTutti();
    return FDoc;
}

const TDipendenteCompatto* TDocumentoPresenze::compatto(int i) const {
    if (i < 0 || std::size_t(i) >= FCompatti.size())
        return nullptr;
    const std::size_t k = std::size_t(i);
    if (FCompattoValido[k] == 0) {
        // Only a tree changes: an employee kept as text keeps the form he was loaded with.
        const TJson* dip = apri(k);
        FCompatti[k] = dip != nullptr ? TDipendenteCompatto::da(*dip) : TDipendenteCompatto();
        FCompattoValido[k] = 1;
    }
    return &FCompatti[k];
}

void TDocumentoPresenze::sostituisci(TJson documento) {
    installa(std::move(documento), FCaricato);
}

void TDocumentoPresenze::chiudi() {
    FArchivio.azzera();
    FStatoCaricato = TStatoPresenze();
    FBytesCaricati.clear();
    FMese = TMesePresenze();
    installa(TJson(), false);
}

std::optional<TPeriodoModificabile> TDocumentoPresenze::periodo() const {
    return periodoModificabile(FDoc);
}

int TDocumentoPresenze::numeroDipendenti() const {
    const TJson* lista = jArray(FDoc, K_Dipendenti);
    return lista != nullptr ? int(lista->size()) : 0;
}

const TJson* TDocumentoPresenze::jsonDipendente(int i) const {
    return i < 0 ? nullptr : apri(std::size_t(i));
}

std::optional<TObjDipendente> TDocumentoPresenze::dipendente(int i) {
    TJson* dip = i < 0 ? nullptr : apri(std::size_t(i));
    if (dip == nullptr)
        return std::nullopt;
    return TObjDipendente(*dip, std::size_t(i), this);
}

// Employees nobody changed since the load are kept as their received text: nothing to encode.
TStatoPresenze TDocumentoPresenze::scattaStato() {
    const std::optional<TTestiRicevuti> testi = testiRicevuti();
    return FArchivio.scatta(FDoc, FGenerazione, FRegistro, testi ? &*testi : nullptr);
}

std::optional<TTestiRicevuti> TDocumentoPresenze::testiRicevuti() const {
    if (!ricevutiUtilizzabili())
        return std::nullopt;
    return TTestiRicevuti{FRicevuto.bytes(),
                          [this](std::size_t i) -> std::optional<std::pair<qsizetype, qsizetype>> {
                              if (FCambiati[i])
                                  return std::nullopt;
                              return FRicevuto.intervallo(i);
                          }};
}

bool TDocumentoPresenze::ricevutiUtilizzabili() const {
    return !FRicevuto.isEmpty() && FRicevuto.numeroDipendenti() == FCambiati.size() &&
           std::size_t(numeroDipendenti()) == FCambiati.size();
}

void TDocumentoPresenze::ripristinaStato(const TStatoPresenze& stato) {
    // The usual undo step: the same employees, a few of them different. Those are decoded
    // in place and announced one by one; the document is not replaced.
    if (const auto cambiati = FArchivio.ripristinaSulPosto(stato, FDoc, FGenerazione, FRegistro)) {
        for (const std::size_t i : *cambiati) {
            if (i < FAperto.size())
                FAperto[i] = 1;
            if (i < FCompattoValido.size())
                FCompattoValido[i] = 0;
            // An employee taken back to his received text is sent as received again.
            if (ricevutiUtilizzabili() &&
                stato.isTestoRicevuto(i, FRicevuto.bytes(), FRicevuto.intervallo(i)))
                FCambiati[i] = false;
            else
                segnaCambiato(i);
            Q_EMIT causaliDipendenteModificate(int(i));
            Q_EMIT datiDipendenteModificati(int(i));
        }
        return;
    }
    // Otherwise only the employees that differ are decoded; the restored document is the
    // base of the next copy under the next generation.
    const std::uint64_t attuale = FGenerazione;
    // The restored document keeps trees of the employees it shares with this one.
    apriTutti();
    FRicevuto = TDocumentoRicevuto();
    FCambiati.clear();
    sostituisciCon([&] {
        FArchivio.ripristina(stato, FDoc, attuale, attuale + 1, FRegistro);
        FAperto.clear();
        rileggiCompatti();
    });
}

QByteArray TDocumentoPresenze::daInviare() const {
    const auto intero = [](const TJson& j) {
        return j.dump(-1, ' ', false, TJson::error_handler_t::replace);
    };
    if (!ricevutiUtilizzabili())
        return QByteArray::fromStdString(intero(documento()));
    return FRicevuto.giunta([this](std::size_t i) { return bool(FCambiati[i]); },
                            [&](std::size_t i) { return intero(*jsonDipendente(int(i))); });
}

void TDocumentoPresenze::segnaCambiato(std::size_t dipendente) {
    if (dipendente < FCambiati.size())
        FCambiati[dipendente] = true;
    if (dipendente < FCompattoValido.size())
        FCompattoValido[dipendente] = 0;
}

void TDocumentoPresenze::giornoModificato(std::size_t dipendente, int giorno) {
    // One day changed: the compact form reads that day again instead of the whole employee.
    const bool valido = dipendente < FCompattoValido.size() && FCompattoValido[dipendente] != 0;
    segnaCambiato(dipendente);
    if (valido) {
        if (const TJson* dip = apri(dipendente))
            FCompattoValido[dipendente] = FCompatti[dipendente].rileggiGiorno(*dip, giorno) ? 1 : 0;
    }
    FRegistro.segna(dipendente);
    Q_EMIT oreGiornoModificate(int(dipendente), giorno);
}

void TDocumentoPresenze::causaliModificate(std::size_t dipendente) {
    segnaCambiato(dipendente);
    FRegistro.segna(dipendente);
    Q_EMIT causaliDipendenteModificate(int(dipendente));
}

void TDocumentoPresenze::datiModificati(std::size_t dipendente) {
    segnaCambiato(dipendente);
    FRegistro.segna(dipendente);
    Q_EMIT datiDipendenteModificati(int(dipendente));
}

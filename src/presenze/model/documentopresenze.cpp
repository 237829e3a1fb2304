#include "presenze/model/documentopresenze.h"

#include <memory>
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
        FCaricato = caricato;
    });
}

void TDocumentoPresenze::carica(TJson documento, const TMesePresenze& mese,
                                const QByteArray& ricevuto) {
    FArchivio.azzera();
    FMese = mese;
    const TJson* lista = jArray(documento, K_Dipendenti);
    const std::size_t n = lista != nullptr ? lista->size() : 0;
    FRicevuto =
        ricevuto.isEmpty() ? TDocumentoRicevuto() : TDocumentoRicevuto::indicizza(ricevuto, n);
    FCambiati.assign(n, false);
    // The copy of the month as loaded is the archive's first: the next undo copy reuses
    // all of its encodings.
    sostituisciCon(
        [&] {
            rimpiazza(std::move(documento));
            FCaricato = true;
        },
        [&] {
            FGenerazioneCaricata = FGenerazione;
            FStatoCaricato = scattaStato();
        });
}

void TDocumentoPresenze::sostituisci(TJson documento) {
    installa(std::move(documento), FCaricato);
}

void TDocumentoPresenze::chiudi() {
    FArchivio.azzera();
    FStatoCaricato = TStatoPresenze();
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
    const TJson* lista = jArray(FDoc, K_Dipendenti);
    if (lista == nullptr || i < 0 || std::size_t(i) >= lista->size())
        return nullptr;
    return &(*lista)[std::size_t(i)];
}

std::optional<TObjDipendente> TDocumentoPresenze::dipendente(int i) {
    TJson* lista = jArray(FDoc, K_Dipendenti);
    if (lista == nullptr || i < 0 || std::size_t(i) >= lista->size())
        return std::nullopt;
    return TObjDipendente((*lista)[std::size_t(i)], std::size_t(i), this);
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
    FRicevuto = TDocumentoRicevuto();
    FCambiati.clear();
    sostituisciCon([&] { FArchivio.ripristina(stato, FDoc, attuale, attuale + 1, FRegistro); });
}

QByteArray TDocumentoPresenze::daInviare() const {
    const auto intero = [](const TJson& j) {
        return j.dump(-1, ' ', false, TJson::error_handler_t::replace);
    };
    if (!ricevutiUtilizzabili())
        return QByteArray::fromStdString(intero(FDoc));
    return FRicevuto.giunta([this](std::size_t i) { return bool(FCambiati[i]); },
                            [&](std::size_t i) { return intero(*jsonDipendente(int(i))); });
}

void TDocumentoPresenze::segnaCambiato(std::size_t dipendente) {
    if (dipendente < FCambiati.size())
        FCambiati[dipendente] = true;
}

void TDocumentoPresenze::giornoModificato(std::size_t dipendente, int giorno) {
    segnaCambiato(dipendente);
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

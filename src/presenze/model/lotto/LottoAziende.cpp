// The batch of the register: each company's close of work or print-out asked of the server in
// turn, every result kept, the progress told and the user's cancel honoured between companies.

#include "presenze/model/lotto/LottoAziende.h"

#include "presenze/model/documentopresenze.h"
#include "presenze/model/verifica/verificapresenze.h"
#include "JSON/Avanzamento.h"
#include "JSON/SessioneServizio.h"
#include "JSON/cliServiceU.h"
#include "JSON/conteggio.h"
#include "JSON/errors.h"
#include "JSON/formatoitaliano.h"
#include "JSON/installation.h"
#include "JSON/jsonhttp.h"
#include "JSON/localpaths.h"
#include "JSON/userinterface.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <cerrno>

namespace {

// What a failed request says, on one line.
QString motivo(const TJsonReply& risposta, int codice, const THTTPSend& http) {
    // The server's own explanation is preferred. The connection's last error stands in when the
    // code is 0 or the reply says nothing, and a fixed sentence covers the case where that is
    // empty too.
    QString testo = TcliService::testoErrore(risposta, codice);
    if (codice == 0 || testo.trimmed().isEmpty())
        testo = http.SockLastErrorDesc.isEmpty() ? QStringLiteral("Risposta del server non valida.")
                                                 : http.SockLastErrorDesc;
    // The double carriage return must become ": " before simplified(), which would otherwise fold
    // it into a plain blank. "Errore\r\rMese chiuso" gives "Errore: Mese chiuso".
    return testo.replace(QStringLiteral("\r\r"), QStringLiteral(": ")).simplified();
}

// Every failed step ends here, so a failure carries its time just as a success does. Skipped and
// cancelled companies keep a null `quando`.
TEsitoLotto fallito(const QString& testo) {
    TEsitoLotto e;
    e.stato = TEsitoLotto::TStato::NonRiuscito;
    e.testo = testo;
    e.quando = QDateTime::currentDateTime();
    return e;
}

} // namespace

// Any day of the month may be passed, since FMese is moved to its first day, which percorso()
// relies on. The connection is held by reference and must outlive the batch. One FHttp serves
// every company, so its Document, InvalidBody and error text describe only the latest request.
TLottoAziende::TLottoAziende(TJSONServerConnection& connessione, const QDate& mese)
    : FConnessione(connessione), FMese(mese.year(), mese.month(), 1),
      FHttp(HttpCreate(connessione.User, connessione.Password)) {
    FHttp->setPool(connessione.sessione().pool());
}

// Defined here because the header only declares THTTPSend, and unique_ptr needs the complete type
// to delete it.
TLottoAziende::~TLottoAziende() = default;

QString TLottoAziende::titolo(TComando comando) {
    switch (comando) {
    case TComando::ChiusuraLavori:
        return QStringLiteral("Chiusura lavori");
    case TComando::Stampa:
        return QStringLiteral("Stampa presenze");
    case TComando::Verifica:
        return QStringLiteral("Verifica");
    case TComando::Riepilogo:
        return QStringLiteral("Riepilogo per causale");
    }
    // Reached only by a value outside the enum. With no default case, the compiler can warn when a
    // new command has no title.
    return {};
}

QString TLottoAziende::nomeStampa(const TVoceLotto& voce, const QDate& mese) {
    // Each run of other characters becomes a single "_", so "7 - A/B" gives "7 - A_B" and no path
    // separator gets through.
    static const QRegularExpression altro(QStringLiteral("[^\\p{L}\\p{N} .-]+"));
    QString nome = QString(voce.descrizione).replace(altro, QStringLiteral("_")).simplified();
    // No hidden file, no "." or "..", nothing read as an option.
    while (nome.startsWith(QLatin1Char('.')) || nome.startsWith(QLatin1Char('-')))
        nome.remove(0, 1);
    // Trimmed again because the cut at 80 characters may fall just after a blank.
    nome = nome.left(80).trimmed();
    // A description made only of dots, say, has nothing left by now, so the company's number names
    // the file.
    if (nome.isEmpty())
        nome = QString::number(voce.azienda);
    // The unit keeps apart print-outs of one company that share a description: unit 3 in December
    // 2026 ends in "_3_2026-12.pdf".
    if (voce.unita > 0)
        nome += QStringLiteral("_%1").arg(voce.unita);
    return nome + QStringLiteral("_%1.pdf").arg(mese.toString(QStringLiteral("yyyy-MM")));
}

QString TLottoAziende::percorso(const TVoceLotto& voce, const QString& risorsa) const {
    TMesePresenze m;
    m.azienda = voce.azienda;
    m.unita = voce.unita;
    m.inizio = FMese;
    // The last day is found by stepping back from the next month's first, so length and leap years
    // need no table: February 2028 goes to 1 March, then to 29 February.
    m.fine = FMese.addMonths(1).addDays(-1);
    return FConnessione.serviceUrl(percorsoMese(m, risorsa));
}

std::vector<TEsitoLotto> TLottoAziende::esegui(TComando comando,
                                               const std::vector<TVoceLotto>& voci) {
    // Every result starts as Annullato, the default of TEsitoLotto, and is replaced only when its
    // company is run or skipped. The work below fills this vector by reference, so the transfer
    // must be over before it is returned.
    std::vector<TEsitoLotto> esiti(voci.size());
    TUserInterface::current().trasferimento(titolo(comando), [&](TAvanzamento& avanzamento) {
        const int n = int(voci.size());
        avanzamento.passi(0, n);
        // Read once, ahead of the companies and inside the transfer, so these requests too run
        // under its progress window.
        if (comando == TComando::Riepilogo)
            leggiDescrizioni();
        for (int i = 0; i < n; ++i) {
            TEsitoLotto& e = esiti[size_t(i)];
            // Checked before each company and never during one, so a request already sent is seen
            // through. The rest get only their text: no progress step and no FDopoOgni call.
            if (avanzamento.annullato()) {
                e.testo = QStringLiteral("Annullato");
                continue;
            }
            const TVoceLotto& v = voci[size_t(i)];
            if (!v.motivoSalto.isEmpty()) {
                e.stato = TEsitoLotto::TStato::Saltato;
                e.testo = v.motivoSalto;
            } else {
                // An exception becomes this company's result and the loop goes on. FDopoOgni is
                // called outside this try, so what it throws is not caught here.
                try {
                    // Verifica and Riepilogo both take the last branch. They differ only in the
                    // descriptions read beforehand.
                    e = comando == TComando::ChiusuraLavori ? chiudi(v)
                        : comando == TComando::Stampa       ? stampa(v)
                                                            : verifica(v);
                } catch (const std::exception& x) {
                    e = fallito(QString::fromUtf8(x.what()));
                }
            }
            avanzamento.passi(i + 1, n);
            if (FDopoOgni)
                FDopoOgni(i, e, avanzamento);
        }
    });
    return esiti;
}

TEsitoLotto TLottoAziende::chiudi(const TVoceLotto& voce) {
    // The close of work is the print-out's own request with one more parameter. Appending it with
    // "&" relies on percorso() giving an address that already has a query.
    QString url = percorso(voce, QStringLiteral("presenze.pdf")) + QStringLiteral("&email=true");
    TJsonReply risposta;
    const int codice = HttpGetJSON(*FHttp, url, risposta);
    if (!IsSuccess(codice) || FHttp->InvalidBody)
        return fallito(motivo(risposta, codice, *FHttp));
    TEsitoLotto e;
    e.stato = TEsitoLotto::TStato::Riuscito;
    e.quando = QDateTime::currentDateTime();
    e.testo = QStringLiteral("Lavori chiusi %1").arg(testoDataOra(e.quando));
    return e;
}

TEsitoLotto TLottoAziende::stampa(const TVoceLotto& voce) {
    QString url = percorso(voce, QStringLiteral("presenze.pdf"));
    TJsonReply risposta;
    const int codice = HttpGetJSON(*FHttp, url, risposta);
    if (!IsSuccess(codice) || FHttp->InvalidBody)
        return fallito(motivo(risposta, codice, *FHttp));
    // The reply holds the document's address, not the document. A missing reply, another shape or
    // a URL that is not text all leave `pdf` empty and fail below.
    QString pdf;
    if (risposta && risposta->is_object() && risposta->contains("URL") &&
        (*risposta)["URL"].is_string())
        pdf = QString::fromStdString((*risposta)["URL"].get<std::string>());
    if (pdf.isEmpty())
        return fallito(
            QStringLiteral("La risposta del server non indica il documento PDF da scaricare."));
    // The file needs no credentials, and is bounded as a print-out.
    const std::unique_ptr<THTTPSend> scarica =
        HttpCreate(QString(), QString(), false, kLimiteStampa);
    scarica->setPool(FConnessione.sessione().pool());
    if (!scarica->HTTPMethod("GET", EncodeURL(pdf)))
        return fallito(
            QStringLiteral("Impossibile scaricare la stampa: %1").arg(scarica->SockLastErrorDesc));
    // A reference into `scarica`, which must stay alive and make no other request until the file
    // is written.
    const QByteArray& corpo = scarica->Document;
    if (!corpo.startsWith("%PDF-"))
        return fallito(QStringLiteral("Il documento scaricato non è un file PDF (risposta %1 %2).")
                           .arg(scarica->ResultCode)
                           .arg(scarica->ResultString));
    // A PDF ends with its end-of-file marker within the last 1024 bytes.
    if (!corpo.right(1024).contains("%%EOF"))
        return fallito(
            QStringLiteral("Il documento scaricato è incompleto: manca la fine del file PDF."));
    const QString file = QDir(FCartella).filePath(nomeStampa(voce, FMese));
    // QSaveFile writes to a temporary file and renames it on commit(), so an earlier print-out of
    // the same name survives intact if any step fails.
    QSaveFile f(file);
    // Cleared so that an older error is not reported as the cause, then copied first thing on
    // failure, before other calls can change it.
    errno = 0;
    if (!f.open(QIODevice::WriteOnly) || !localpaths::setPrivate(f) ||
        f.write(corpo) != corpo.size() || !f.commit()) {
        const int numero = errno;
        return fallito(QStringLiteral("Impossibile salvare il documento %1: %2.")
                           .arg(QDir::toNativeSeparators(file), causaErroreFile(f, numero)));
    }
    TEsitoLotto e;
    e.stato = TEsitoLotto::TStato::Riuscito;
    e.quando = QDateTime::currentDateTime();
    e.file = file;
    e.testo = QStringLiteral("Stampato %1").arg(testoDataOra(e.quando));
    return e;
}

TEsitoLotto TLottoAziende::verifica(const TVoceLotto& voce) {
    QString url = percorso(voce, QStringLiteral("presenze"));
    TJsonReply risposta;
    const int codice = HttpGetJSON(*FHttp, url, risposta, true);
    if (!IsSuccess(codice))
        return fallito(motivo(risposta, codice, *FHttp));
    // The month is parsed from the raw body, not from `risposta`. The exchange moves the body out,
    // leaving FHttp's Document empty for the next company.
    const TMeseRicevuto mese = TMeseRicevuto::leggi(std::exchange(FHttp->Document, {}));
    if (!mese.isJson())
        return fallito(QStringLiteral("Risposta del server non valida: il mese non è JSON."));
    if (!mese.problema().isEmpty())
        return fallito(
            QString(mese.problema()).replace(QStringLiteral("\r\r"), QStringLiteral(": ")));
    // The review's own rules, as the attendance window counts them when it saves.
    int anomalie = 0;
    // A month without employees is still a success, with 0 anomalies and 0 employees.
    const std::size_t n = mese.numeroDipendenti();
    for (std::size_t i = 0; i < n; ++i)
        anomalie += int(anomalieDipendente(mese.compatto(i), FMese).size());
    TEsitoLotto e;
    e.stato = TEsitoLotto::TStato::Riuscito;
    e.quando = QDateTime::currentDateTime();
    e.anomalie = anomalie;
    e.dipendenti = int(n);
    for (std::size_t i = 0; i < n; ++i)
        for (const TDipendenteCompatto::TCausale& c : mese.compatto(i).causali) {
            // Entries without a code have no key to be summed under.
            if (!c.cod)
                continue;
            double ore = 0;
            // Days count from 1, so element 0 of `ore` is left out of the sum.
            for (int g = 1; g <= TDipendenteCompatto::kGiorni; ++g)
                ore += c.ore[size_t(g)];
            // Hours add up over all employees: 8 + 8 for one and 4 for another under the same code
            // and type give 20. A key is created even when its hours are 0.
            e.orePerCausale[{int(*c.cod), int(c.tipo)}] += ore;
        }
    e.testo = QStringLiteral("Verificato %1: %2")
                  .arg(testoDataOra(e.quando),
                       conteggio(anomalie, QStringLiteral("anomalia"), QStringLiteral("anomalie")));
    return e;
}

void TLottoAziende::leggiDescrizioni() {
    // Emptied first, so a failed read leaves no descriptions from an earlier run.
    FCausali.clear();
    FTipi.clear();
    // Any failure, or a reply that is not an array, comes back null, and the callers' `if` then
    // passes over that list without failing the batch.
    const auto leggi = [&](const QString& risorsa) -> TJsonReply {
        QString url = FConnessione.serviceUrl(risorsa);
        TJsonReply r;
        const int codice = HttpGetJSON(*FHttp, url, r);
        if (!IsSuccess(codice) || !r || !r->is_array())
            return {};
        return r;
    };
    const auto testo = [](const TJson& o, const char* nome) {
        const auto it = o.find(nome);
        return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                : QString();
    };
    // Only a JSON integer counts: "12" as text or 12.5 gives nothing, and its entry is passed
    // over.
    const auto intero = [](const TJson& o, const char* nome) -> std::optional<int> {
        const auto it = o.find(nome);
        return it != o.end() && it->is_number_integer() ? std::optional(it->get<int>())
                                                        : std::nullopt;
    };
    if (const TJsonReply tipi = leggi(QStringLiteral("tipologie_causali_presenza")))
        for (const TJson& t : *tipi)
            if (const auto c = t.is_object() ? intero(t, "codice") : std::nullopt)
                FTipi.emplace(*c, testo(t, "descrizione"));
    // One further request for each contract. emplace() keeps the description already stored, so
    // the first contract naming a code wins, and a contract that cannot be read costs only its own
    // causali.
    if (const TJsonReply contratti = leggi(QStringLiteral("contratti")))
        for (const TJson& k : *contratti) {
            const auto ccnl = k.is_object() ? intero(k, "CODICE_CONTRATTO") : std::nullopt;
            if (!ccnl)
                continue;
            if (const TJsonReply causali = leggi(QStringLiteral("contratti/%1/causali").arg(*ccnl)))
                for (const TJson& c : *causali)
                    if (const auto cod = c.is_object() ? intero(c, "CODICE") : std::nullopt)
                        FCausali.emplace(*cod, testo(c, "DESCRIZIONE"));
        }
}

// The state file taken and orphans recovered, the auto-save every two minutes, the state file
// archived as a restore point, and a restore point read and put in place of the month.

#include "presenze/finestra/PuntiRipristino.h"
#include "presenze/model/FileStato.h"
#include "presenze/model/ScritturaStati.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/presenzedoc.h"
#include "presenze/model/statisalvati.h"
#include "JSON/LocalOptionU.h"
#include "JSON/errors.h"
#include "JSON/letturafile.h"
#include "JSON/userinterface.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString kFileDati = QStringLiteral("krv584100PresenzeDATI.json");
constexpr int kIntervalloMs = 120000;

// The same company, unit and period.
bool stessoMese(const TJson& a, const TJson& b) {
    for (std::string_view k : {K_CodiceAzienda, K_CodiceUnitaProduttiva, K_Dal, K_Al}) {
        const std::string chiave(k);
        if (!a.contains(chiave) || !b.contains(chiave) || a[chiave] != b[chiave])
            return false;
    }
    return true;
}

} // namespace

TPuntiRipristino::TPuntiRipristino(TDocumentoPresenze& documento, TLogFn log, QObject* parent)
    : QObject(parent), FDocumento(documento), FLog(std::move(log)) {
    FScrittura = new TScritturaStati(this);
    connect(FScrittura, &TScritturaStati::scritturaFallita, this,
            [this](const QString& messaggio) { FLog(messaggio); });
    FLettura = new TLetturaRipristino(
        [this](TLetturaRipristino::Esito esito) { puntoLetto(std::move(esito)); }, this);
    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("tmSalvaStato"));
    FTimer->setInterval(kIntervalloMs);
    connect(FTimer, &QTimer::timeout, this, &TPuntiRipristino::salvaOra);
}

TPuntiRipristino::~TPuntiRipristino() = default;

void TPuntiRipristino::impostaFile(const QString& server) {
    FServer = server;
    try {
        FFile = std::make_unique<TFileStato>(TLocalOption::getInitialDir(),
                                             QDateTime::currentDateTime(), FServer);
    } catch (const TError& e) {
        FLog(e.text()); // no folder: the month can still be edited, without auto-save
        return;
    }
    FNomeFile = FFile->nome();
    // Work left behind by a window that never closed its month is offered as restore points.
    QStringList problemi;
    for (const QString& punto : FFile->recuperaOrfani(&problemi))
        FLog(QStringLiteral("Stato recuperato %1 ").arg(punto));
    for (const QString& problema : problemi)
        FLog(problema);
}

void TPuntiRipristino::setAutoSalvataggio(bool attivo) {
    if (!attivo)
        FTimer->stop();
    else if (!FTimer->isActive())
        FTimer->start();
}

void TPuntiRipristino::salvaOra() {
    FTimer->stop();
    // The copy is cheap; decoding and writing run on the worker.
    if (FDocumento.isCaricato() && !FNomeFile.isEmpty())
        FScrittura->scrivi(FDocumento.scattaStato(), FNomeFile, FDocumento.statoCaricato(),
                           FDocumento.bytesCaricati());
    FTimer->start();
}

void TPuntiRipristino::archivia() {
    FTimer->stop();
    if (!FDocumento.isCaricato() || FNomeFile.isEmpty())
        return;
    const QString punto = statisalvati::nomePuntoRipristino(FDocumento.radice(),
                                                            QDateTime::currentDateTime(), FServer);
    if (punto.isEmpty())
        return;
    // The last auto-save is whole before its file is renamed.
    FScrittura->attendi();
    try {
        const QString stato = TLocalOption::getInitialDir() + FNomeFile;
        // No state file: nothing was auto-saved since the last restore point.
        if (!QFileInfo::exists(stato))
            return;
        QString errore;
        if (statisalvati::archivia(stato, punto, &errore).isEmpty())
            FLog(errore);
    } catch (const TError& e) {
        FLog(e.text());
    }
}

QStringList TPuntiRipristino::punti() const {
    const TJson& doc = FDocumento.radice();
    if (!IsValidJSON(doc))
        return {};
    try {
        return statisalvati::puntiDiRipristino(TLocalOption::getInitialDir(), doc, FServer);
    } catch (const TError& e) {
        FLog(e.text());
    }
    return {};
}

void TPuntiRipristino::ripristina(const QString& punto) {
    if (FLettura->inCorso())
        return; // the button is off meanwhile
    const int answer = TUserInterface::current().messageBox(
        TUserInterface::Kind::Confirmation,
        QStringLiteral("Ripristino il punto di salvataggio ") +
            statisalvati::descrizionePunto(punto) + QStringLiteral(" ? "),
        TUserInterface::Yes | TUserInterface::No);
    if (answer != TUserInterface::Yes || !FDocumento.isCaricato())
        return;
    FAttesa = std::make_unique<TWaitCursor>();
    Q_EMIT letturaCambiata();
    FLettura->leggi(punto, LimiteFileDocumento());
}

void TPuntiRipristino::puntoLetto(TLetturaRipristino::Esito esito) {
    FAttesa.reset();
    Q_EMIT letturaCambiata();
    QString errore = esito.errore;
    // The month may have been put away or changed while the file was read.
    if (esito.documento && !FDocumento.isCaricato())
        errore = QStringLiteral("Il punto di ripristino %1 non è stato caricato: nel frattempo "
                                "il mese è stato chiuso.")
                     .arg(esito.percorso);
    else if (esito.documento && !stessoMese(*esito.documento, FDocumento.radice()))
        errore = QStringLiteral("Il punto di ripristino %1 è di un'altra azienda, unità "
                                "produttiva o periodo: non caricato.")
                     .arg(esito.percorso);
    if (!errore.isEmpty()) {
        TUserInterface::current().messageBox(TUserInterface::Kind::Error, errore,
                                             TUserInterface::Ok);
        return;
    }
    if (FMettiAlPosto) {
        if (!FMettiAlPosto(*esito.documento, esito.base))
            return;
    } else {
        FDocumento.sostituisci(std::move(*esito.documento));
    }
    FLog(QStringLiteral("Undo file %1 ").arg(esito.percorso));
    Q_EMIT ripristinato(esito.percorso);
}

void TPuntiRipristino::salvaDati() {
    if (FDocumento.isCaricato())
        FScrittura->scrivi(FDocumento.scattaStato(), kFileDati);
}

void TPuntiRipristino::attendiSalvataggi() {
    FScrittura->attendi();
}

void TPuntiRipristino::attendiRipristino() {
    FLettura->attendi();
}

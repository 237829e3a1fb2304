// Attendance window: auto-saved states, restore points and the snapshot file.
#include "presenze/FormPresenzeU.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/presenzedoc.h"
#include "presenze/model/statisalvati.h"
#include "JSON/LocalOptionU.h"
#include "JSON/errors.h"
#include "JSON/letturafile.h"
#include "JSON/userinterface.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString kFileDati = QStringLiteral("krv584100PresenzeDATI.json");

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

void TFormPresenze::installaStati() {
    FScritturaStati = new TScritturaStati(this);
    connect(FScritturaStati, &TScritturaStati::scritturaFallita, this,
            [this](const QString& messaggio) { log(messaggio); });
    FLetturaRipristino = new TLetturaRipristino(
        [this](TLetturaRipristino::Esito esito) {
            puntoDiRipristinoLetto(esito.percorso, std::move(esito.documento), esito.errore);
        },
        this);
    connect(tmSalvaStato, &QTimer::timeout, this, &TFormPresenze::tmSalvaStatoTimer);
    connect(btCaricaRipristino, &QAction::triggered, this,
            &TFormPresenze::btCaricaPuntoRipristinoClick);
    connect(btSalvaStato, &QAction::triggered, this, &TFormPresenze::dxBarButton1Click);
}

void TFormPresenze::impostaFileStato() {
    try {
        FFileStato = std::make_unique<TFileStato>(TLocalOption::getInitialDir(),
                                                  QDateTime::currentDateTime());
    } catch (const TError& e) {
        log(e.text()); // no folder: the month can still be edited, without auto-save
        return;
    }
    flSalvaStato = FFileStato->nome();
    // Work left behind by a window that never closed its month is offered as restore points.
    QStringList problemi;
    for (const QString& punto : FFileStato->recuperaOrfani(&problemi))
        log(QStringLiteral("Stato recuperato %1 ").arg(punto));
    for (const QString& problema : problemi)
        log(problema);
}

void TFormPresenze::tmSalvaStatoTimer() {
    tmSalvaStato->stop();
    // The copy is cheap; decoding and writing run on the worker.
    if (FDocumento->isCaricato() && !flSalvaStato.isEmpty())
        FScritturaStati->scrivi(FDocumento->scattaStato(), flSalvaStato);
    tmSalvaStato->start();
}

void TFormPresenze::archiviaStato() {
    tmSalvaStato->stop();
    if (!FCliser || !FDocumento->isCaricato() || flSalvaStato.isEmpty())
        return;
    const QString punto =
        statisalvati::nomePuntoRipristino(FDocumento->documento(), QDateTime::currentDateTime());
    if (punto.isEmpty())
        return;
    // The last auto-save is whole before its file is renamed.
    FScritturaStati->attendi();
    try {
        const QString stato = TLocalOption::getInitialDir() + flSalvaStato;
        // No state file: nothing was auto-saved since the last restore point.
        if (!QFileInfo::exists(stato))
            return;
        QString errore;
        if (statisalvati::archivia(stato, punto, &errore).isEmpty())
            log(errore);
    } catch (const TError& e) {
        log(e.text());
    }
}

void TFormPresenze::caricaPuntiDiRipristino() {
    const TJson& doc = FDocumento->documento();
    if (!IsValidJSON(doc))
        return;
    lsOldJson->clear();
    try {
        lsOldJson->addItems(statisalvati::puntiDiRipristino(TLocalOption::getInitialDir(), doc));
    } catch (const TError& e) {
        log(e.text());
    }
    if (lsOldJson->count() > 0)
        lsOldJson->setCurrentIndex(0);
}

void TFormPresenze::btRipristinoClick(bool down) {
    acOldJson->setVisible(down);
    btCaricaRipristino->setVisible(down);
}

void TFormPresenze::btCaricaPuntoRipristinoClick() {
    if (lsOldJson->count() > 0)
        ripristinaPuntoDiSalvataggio(lsOldJson->currentText());
}

void TFormPresenze::ripristinaPuntoDiSalvataggio(const QString& fljson) {
    if (FLetturaRipristino->inCorso())
        return; // the button is off meanwhile
    const int answer = TUserInterface::current().messageBox(
        TUserInterface::Kind::Confirmation,
        QStringLiteral("Ripristino il punto di salvataggio ") + fljson + QStringLiteral(" ? "),
        TUserInterface::Yes | TUserInterface::No);
    if (answer != TUserInterface::Yes || !FDocumento->isCaricato())
        return;
    FAttesaRipristino = std::make_unique<TWaitCursor>();
    aggiornaAzioni();
    FLetturaRipristino->leggi(fljson, LimiteFileDocumento());
}

void TFormPresenze::puntoDiRipristinoLetto(const QString& fljson, std::optional<TJson> doc,
                                           QString errore) {
    FAttesaRipristino.reset();
    aggiornaAzioni();
    // The month may have been put away or changed while the file was read.
    if (doc && !FDocumento->isCaricato())
        errore = QStringLiteral("Il punto di ripristino %1 non è stato caricato: nel frattempo "
                                "il mese è stato chiuso.")
                     .arg(fljson);
    else if (doc && !stessoMese(*doc, FDocumento->documento()))
        errore = QStringLiteral("Il punto di ripristino %1 è di un'altra azienda, unità "
                                "produttiva o periodo: non caricato.")
                     .arg(fljson);
    if (!errore.isEmpty()) {
        TUserInterface::current().messageBox(TUserInterface::Kind::Error, errore,
                                             TUserInterface::Ok);
        return;
    }
    FDocumento->sostituisci(std::move(*doc));
    log(QStringLiteral("Undo file %1 ").arg(fljson));
    mostraGrigliaPerCausale();
    // The restored document differs from the server's: it is saved or asked about like an
    // edit, and one undo step takes it back.
    setPresenzeModificate(true);
    pushStato();
}

void TFormPresenze::dxBarButton1Click() {
    if (FDocumento->isCaricato())
        FScritturaStati->scrivi(FDocumento->scattaStato(), kFileDati);
}

void TFormPresenze::attendiSalvataggi() {
    FScritturaStati->attendi();
}

void TFormPresenze::attendiRipristino() {
    FLetturaRipristino->attendi();
}

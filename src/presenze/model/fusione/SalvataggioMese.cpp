// The save's sequence: re-read, merge and its questions, the review, the conditional PUT and
// its rounds when the server's month changed meanwhile.
#include "presenze/model/fusione/SalvataggioMese.h"

#include "presenze/model/ListaCircolareU.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/fusione/fusionemese.h"
#include "JSON/cliServiceU.h"
#include "JSON/userinterface.h"

#include <limits>
#include <optional>
#include <utility>
#include <vector>

TSalvataggioMese::TSalvataggioMese(TAmbiente ambiente) : A(std::move(ambiente)) {}

void TSalvataggioMese::scrivi(const QString& riga) const {
    if (A.log)
        A.log(riga);
}

TSalvataggioMese::TRilettura TSalvataggioMese::fondiConServer(bool& chiesto, bool giaConfermato) {
    // The month as the server holds it now, read again past any cache: what others saved
    // since the base was read is taken in, never overwritten unasked.
    const QString path = percorsoMese(A.documento.mese(), QStringLiteral("presenze"));
    scrivi(QStringLiteral("> ") + path);
    QString motivo;
    std::optional<TFusioneMese> fusione;
    if (A.servizio.Rileggi(path, motivo, QStringLiteral("Rilettura delle presenze"))) {
        scrivi(QStringLiteral("< riletto ") + testoDurata(A.servizio.lTime()));
        fusione = TFusioneMese::confronta(A.documento, A.servizio.Corpo());
        if (fusione->esito() == TFusioneMese::Esito::NonValido)
            motivo = fusione->problema();
    }
    if (!fusione && A.servizio.Annullato()) {
        // The user stopped the re-read: nothing is sent, the month stays as it is.
        scrivi(QStringLiteral("< rilettura annullata"));
        return TRilettura::Annullata;
    }
    if (!fusione || fusione->esito() == TFusioneMese::Esito::NonValido) {
        scrivi(QStringLiteral("< rilettura Ko: ") +
               QString(motivo).replace(QStringLiteral("\r\r"), QStringLiteral(" / ")));
        if (giaConfermato)
            return TRilettura::NonRiuscita;
        chiesto = true;
        const bool invia =
            TUserInterface::current().messageBox(
                TUserInterface::Kind::Warning,
                QStringLiteral("Impossibile rileggere le presenze dal server per controllare "
                               "le modifiche di altri utenti.\r\r%1\r\rSalvo comunque le "
                               "presenze? Le modifiche salvate nel frattempo da altri utenti "
                               "andrebbero perse.")
                    .arg(motivo),
                TUserInterface::Yes | TUserInterface::No) == TUserInterface::Yes;
        return invia ? TRilettura::NonRiuscita : TRilettura::Annullata;
    }
    const QByteArray etag = A.servizio.ETag();
    if (fusione->esito() == TFusioneMese::Esito::AltroMese) {
        // Nothing of another month is taken in, nor is this one sent over it.
        scrivi(QStringLiteral("< rilettura di un altro mese: ") + fusione->problema());
        TUserInterface::current().messageBox(TUserInterface::Kind::Warning, fusione->problema(),
                                             TUserInterface::Ok);
        return TRilettura::Annullata;
    }
    if (fusione->esito() == TFusioneMese::Esito::Invariato) {
        A.etagBase = etag;
        return TRilettura::Fusa;
    }
    if (!fusione->conflitti().empty()) {
        chiesto = true;
        if (!chiediConflitti(*fusione, A.nomi,
                             QStringLiteral("Un altro utente ha salvato valori diversi negli "
                                            "stessi giorni. Scegli, per ciascuno, quale valore "
                                            "salvare."),
                             QStringLiteral("Le mie modifiche"),
                             QStringLiteral("Quelle del server"))) {
            scrivi(QStringLiteral("Salvataggio annullato: valori modificati anche da un altro "
                                  "utente"));
            return TRilettura::Annullata;
        }
    }
    // The undo history is brought onto the server's month too: undo and redo move only this
    // clerk's own edits, never a colleague's values back to what they were.
    std::vector<std::vector<TDipendenteFuso>> copie;
    if (A.storia != nullptr) {
        copie.reserve(std::size_t(A.storia->count()));
        for (int i = 0; i < A.storia->count(); ++i)
            copie.push_back(fusione->riporta(A.storia->voce(i)));
    }
    const QString avviso = fusione->testoAggiornati(5);
    const QString dettaglio = fusione->testoAggiornati(std::numeric_limits<int>::max());
    A.documento.fondi(std::move(fusione->server()), fusione->risultato());
    A.etagBase = etag;
    if (A.storia != nullptr) {
        std::size_t k = 0;
        A.storia->sostituisciTutti([&](const TStatoPresenze& copia) {
            return TStatoPresenze::componi(A.documento.statoCaricato(), copia, copie[k++]);
        });
    }
    scrivi(QStringLiteral("Presenze fuse con la copia del server. ") + dettaglio);
    if (A.avviso)
        A.avviso(avviso);
    return TRilettura::Fusa;
}

bool TSalvataggioMese::esegui() {
    bool chiesto = false;
    TRilettura r = fondiConServer(chiesto, false);
    if (r == TRilettura::Annullata)
        return false;
    bool confermato = r == TRilettura::NonRiuscita;
    // The review sees the month as it is sent.
    if (A.rivedi) {
        if (!A.rivedi())
            return false;
        chiesto = true;
    }
    for (int volta = 1;; ++volta) {
        // Whatever was asked took its time: a colleague may have saved meanwhile.
        while (chiesto) {
            chiesto = false;
            r = fondiConServer(chiesto, confermato);
            if (r == TRilettura::Annullata)
                return false;
            if (r == TRilettura::NonRiuscita) {
                confermato = true;
                break;
            }
        }
        bool modificato = false;
        if (invia(A.servizio, A.documento, A.etagBase, modificato, A.log))
            return true;
        if (!modificato)
            return false; // the client service has told why
        if (volta == kMaxInvii) {
            TUserInterface::current().messageBox(
                TUserInterface::Kind::Warning,
                QStringLiteral("Altri utenti hanno salvato questo mese mentre lo salvavi, per %1 "
                               "volte di seguito: le presenze non sono state inviate. Il mese "
                               "resta aperto con le tue modifiche; salva di nuovo fra poco.")
                    .arg(kMaxInvii),
                TUserInterface::Ok);
            return false;
        }
        // The server's month changed after the last re-read: read and merge again.
        chiesto = true;
    }
}

bool TSalvataggioMese::invia(TcliService& servizio, const TDocumentoPresenze& documento,
                             const QByteArray& etag, bool& modificatoNelFrattempo,
                             const std::function<void(const QString&)>& log) {
    // Saved where it was loaded from, whatever a window's selector shows now.
    const QString path = percorsoMese(documento.mese(), QStringLiteral("presenze"));
    if (log)
        log(QStringLiteral("> ") + path);
    const bool ok = servizio.Put(path, documento.daInviare(), etag, modificatoNelFrattempo,
                                 QStringLiteral("Salvataggio delle presenze"));
    if (log)
        log(ok                       ? QStringLiteral("> put ok ") + testoDurata(servizio.lTime())
            : modificatoNelFrattempo ? QStringLiteral("> put Ko: mese modificato nel frattempo")
            : servizio.Annullato()   ? QStringLiteral("> put annullato")
                                     : QStringLiteral("> put Ko"));
    return ok;
}

// Attendance window: the month merged with the server's copy before it is sent, and with a
// restore point put in its place.
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/finestra/StatusBar.h"
#include "presenze/model/ListaCircolareU.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/fusione/fusionemese.h"
#include "presenze/pannelli/PannelloVerifica.h"
#include "JSON/cliServiceU.h"
#include "JSON/userinterface.h"

#include <QCheckBox>

#include <limits>

namespace {

// PUTs of one save: a month saved again by others before each of them is given up on.
constexpr int kMaxInvii = 3;

} // namespace

bool TFormPresenze::chiediConflitti(TFusioneMese& fusione, const QString& testo, const QString& mio,
                                    const QString& server) {
    std::vector<TConflitto>& conflitti = fusione.conflitti();
    std::vector<TUserInterface::TVoceScelta> voci;
    voci.reserve(conflitti.size());
    for (const TConflitto& c : conflitti) {
        const TDescrizioneConflitto d = fusione.descrivi(c, FPannelloVerifica->nomi());
        voci.push_back({c.chi + QStringLiteral(": ") + d.cosa, d.mio, d.server});
    }
    const std::optional<std::vector<bool>> scelta =
        TUserInterface::current().sceltaVersioni(testo, voci, mio, server);
    if (!scelta || scelta->size() != conflitti.size())
        return false;
    for (std::size_t i = 0; i < conflitti.size(); ++i)
        conflitti[i].tieniMio = (*scelta)[i];
    return true;
}

TFormPresenze::TRilettura TFormPresenze::fondiConServer(bool& chiesto, bool giaConfermato) {
    // The month as the server holds it now, read again past any cache: what others saved
    // since the base was read is taken in, never overwritten unasked.
    const QString path = urlPresenze(FDocumento->mese(), QStringLiteral("presenze"));
    QString motivo;
    std::optional<TFusioneMese> fusione;
    if (FCliser->Rileggi(path, motivo)) {
        log(QStringLiteral("< riletto ") + elapsedText(FCliser->lTime()));
        fusione = TFusioneMese::confronta(*FDocumento, FCliser->Corpo());
        if (fusione->esito() == TFusioneMese::Esito::NonValido)
            motivo = fusione->problema();
    }
    if (!fusione || fusione->esito() == TFusioneMese::Esito::NonValido) {
        log(QStringLiteral("< rilettura Ko: ") +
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
    const QByteArray etag = FCliser->ETag();
    if (fusione->esito() == TFusioneMese::Esito::AltroMese) {
        // Nothing of another month is taken in, nor is this one sent over it.
        log(QStringLiteral("< rilettura di un altro mese: ") + fusione->problema());
        TUserInterface::current().messageBox(TUserInterface::Kind::Warning, fusione->problema(),
                                             TUserInterface::Ok);
        return TRilettura::Annullata;
    }
    if (fusione->esito() == TFusioneMese::Esito::Invariato) {
        FEtagBase = etag;
        return TRilettura::Fusa;
    }
    if (!fusione->conflitti().empty()) {
        chiesto = true;
        if (!chiediConflitti(*fusione,
                             QStringLiteral("Un altro utente ha salvato valori diversi negli "
                                            "stessi giorni. Scegli, per ciascuno, quale valore "
                                            "salvare."),
                             QStringLiteral("Le mie modifiche"),
                             QStringLiteral("Quelle del server"))) {
            log(QStringLiteral("Salvataggio annullato: valori modificati anche da un altro "
                               "utente"));
            return TRilettura::Annullata;
        }
    }
    // The undo history is brought onto the server's month too: undo and redo move only this
    // clerk's own edits, never a colleague's values back to what they were.
    std::vector<std::vector<TDipendenteFuso>> copie;
    if (jListaUndo != nullptr) {
        copie.reserve(std::size_t(jListaUndo->count()));
        for (int i = 0; i < jListaUndo->count(); ++i)
            copie.push_back(fusione->riporta(jListaUndo->voce(i)));
    }
    const QString avviso = fusione->testoAggiornati(5);
    const QString dettaglio = fusione->testoAggiornati(std::numeric_limits<int>::max());
    FDocumento->fondi(std::move(fusione->server()), fusione->risultato());
    FEtagBase = etag;
    if (jListaUndo != nullptr) {
        std::size_t k = 0;
        jListaUndo->sostituisciTutti([&](const TStatoPresenze& copia) {
            return TStatoPresenze::componi(FDocumento->statoCaricato(), copia, copie[k++]);
        });
    }
    log(QStringLiteral("Presenze fuse con la copia del server. ") + dettaglio);
    FStatusBar->setPanelText(0, avviso);
    return TRilettura::Fusa;
}

bool TFormPresenze::inviaFuso() {
    bool chiesto = false;
    TRilettura r = fondiConServer(chiesto, false);
    if (r == TRilettura::Annullata)
        return false;
    bool confermato = r == TRilettura::NonRiuscita;
    // The review sees the month as it is sent.
    if (FPannelloVerifica->opzioneRivedi().isChecked()) {
        if (!FPannelloVerifica->confermaSalvataggio())
            return false;
        chiesto = true;
    }
    for (int invio = 1;; ++invio) {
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
        if (SalvaPresenze(modificato))
            return true;
        if (!modificato)
            return false; // the client service has told why
        if (invio == kMaxInvii) {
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

bool TFormPresenze::fondiPuntoRipristino(const TJson& documento,
                                         const std::optional<QByteArray>& base) {
    // The month loaded here stands for the server's: what the point changed against its own
    // base is brought onto it, and it stays the base of the save.
    QByteArray caricato = FDocumento->bytesCaricati();
    if (caricato.isEmpty())
        caricato = QByteArray::fromStdString(FDocumento->statoCaricato().documento().dump(
            -1, ' ', false, TJson::error_handler_t::replace));
    std::optional<TMeseRicevuto> basePunto;
    std::shared_ptr<const TCopiaMese> copiaBase;
    if (base) {
        basePunto = TMeseRicevuto::leggi(*base);
        if (basePunto->isJson() && basePunto->problema().isEmpty())
            copiaBase = copiaDi(*basePunto);
    }
    const std::unique_ptr<TCopiaMese> punto = copiaDi(documento);
    TFusioneMese fusione =
        TFusioneMese::confronta(copiaBase, *punto, TMeseRicevuto::leggi(caricato));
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
        if (!chiediConflitti(fusione, testo, QStringLiteral("Punto di ripristino"),
                             QStringLiteral("Mese caricato"))) {
            log(QStringLiteral("Ripristino annullato"));
            return false;
        }
    }
    FDocumento->fondi(std::move(fusione.server()), fusione.risultato(punto.get()));
    return true;
}

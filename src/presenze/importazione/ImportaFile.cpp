// The import's steps: the file chosen and read within its bound, the mapping confirmed, the
// preview of changes and refusals, and the changes written as one gesture.

#include "presenze/importazione/ImportaFile.h"

#include "presenze/model/dipendentecompatto.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/importazione/Timbrature.h"
#include "presenze/model/scritturaore.h"
#include "JSON/conteggio.h"
#include "JSON/formatoitaliano.h"
#include "JSON/letturafile.h"
#include "JSON/userinterface.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Lines of each list the preview shows; the rest are counted.
constexpr std::size_t kRigheAnteprima = 1000;

QString ore(double x) {
    return testoDecimale(x, 2);
}

} // namespace

// Keeps references to the document and the writer, which must both outlive this object.
// `chiediMappatura` may be empty: importa() then takes the proposed mapping without asking.
TImportaFile::TImportaFile(TDocumentoPresenze& documento, TScritturaOre& scrittura,
                           TChiediMappatura chiediMappatura, QObject* parent)
    : QObject(parent), FDocumento(documento), FScrittura(scrittura),
      FChiediMappatura(std::move(chiediMappatura)) {}

// Either function may be empty, as importa() tests each before calling it. Without the first no
// earlier mapping is proposed; without the second the confirmed one is not kept.
void TImportaFile::setMemoria(TLeggiMemoria leggi, TScriviMemoria scrivi) {
    FLeggiMemoria = std::move(leggi);
    FScriviMemoria = std::move(scrivi);
}

// Asks for the file and hands it to importa(). An empty path means none was chosen and ends the
// import without a message.
void TImportaFile::importaDaFile() {
    if (!FDocumento.isCaricato())
        return;
    const QString percorso = TUserInterface::current().nomeFileDaAprire(
        QStringLiteral("Importa da file"),
        QStringLiteral("Fogli di calcolo e CSV (*.csv *.txt *.xlsx *.ods);;Tutti i file (*)"));
    if (!percorso.isEmpty())
        importa(percorso);
}

// Runs the whole import for one file: read, propose a mapping, have it confirmed, preview, ask,
// write. It returns the number of cells that ::importa reports, or -1 when it stopped earlier, be
// it for an error, a cancelled step or nothing to change.
int TImportaFile::importa(const QString& percorso) {
    if (!FDocumento.isCaricato())
        return -1;
    TUserInterface& ui = TUserInterface::current();
    const QString nome = QFileInfo(percorso).fileName();
    std::optional<TCartella> cartella;
    {
        const TWaitCursor attesa;
        QString errore;
        // On failure the reason is in `errore`, and the user sees it before the import stops.
        cartella = foglio::leggiCartella(percorso, LimiteFileImportazione(), errore);
        if (!cartella) {
            ui.messageBox(TUserInterface::Kind::Error, errore, TUserInterface::Ok);
            return -1;
        }
    }
    // Month and company are taken once, before any dialog, so the mapping is read from and written
    // to the memory of the same company.
    const QDate mese = FDocumento.mese().inizio;
    const int azienda = FDocumento.mese().azienda;
    // The mapping kept for the company, on its sheet when the file has one of that name,
    // unless that sheet's header names another layout; otherwise the first visible sheet
    // whose layout is recognised, with its own.
    std::optional<TMappaturaImport> tenuta;
    if (FLeggiMemoria) {
        if (const std::optional<TJson> j = FLeggiMemoria(azienda))
            tenuta = TMappaturaImport::daJson(*j);
    }
    const int indice = foglioDaProporre(*cartella, mese, tenuta ? tenuta->foglio : QString());
    const TFoglio& proposto = cartella->fogli[std::size_t(indice)];
    std::optional<TMappaturaImport> proposta = riconosciMappatura(proposto, mese);
    // The days kept belong to the month and file of an earlier import. They are found again in
    // this sheet's header, on the kept header row, before the mapping is asked whether it is
    // complete.
    if (tenuta && tenuta->disposizione == TMappaturaImport::TDisposizione::GiorniInColonna)
        tenuta->colonneGiorni = colonneGiorni(proposto, tenuta->rigaIntestazione, mese);
    // Punches: the clock's log (no header) and a file with a header keep apart.
    if (tenuta && tenuta->isCompleta() &&
        (!proposta || (proposta->disposizione == tenuta->disposizione &&
                       (proposta->disposizione != TMappaturaImport::TDisposizione::Timbrature ||
                        (proposta->rigaIntestazione < 0) == (tenuta->rigaIntestazione < 0)))))
        proposta = tenuta;
    // With nothing kept or recognised the dialog starts from an empty mapping, for the user to
    // fill in.
    TMappaturaImport iniziale = proposta.value_or(TMappaturaImport());
    // A kept mapping may name a sheet that this file does not have, and the dialog picks its first
    // sheet by this name.
    iniziale.foglio = proposto.nome;
    // The company's rules of punches, whatever layout was kept with them.
    if (tenuta)
        iniziale.regole = tenuta->regole;
    // Without a dialog the proposal goes on as it is, and the test below stops it when it is
    // incomplete.
    const std::optional<TMappaturaImport> mappatura =
        FChiediMappatura ? FChiediMappatura(*cartella, iniziale, nome) : std::optional(iniziale);
    if (!mappatura || !mappatura->isCompleta())
        return -1;
    // Looked up again by name, because the user may have changed sheet in the dialog. A name that
    // is not found leaves the proposed sheet.
    const auto scelto =
        std::find_if(cartella->fogli.begin(), cartella->fogli.end(),
                     [&mappatura](const TFoglio& f) { return f.nome == mappatura->foglio; });
    const TFoglio& foglio = scelto != cartella->fogli.end() ? *scelto : proposto;
    // Kept as soon as it is confirmed, before the preview, so the user finds it again next time
    // even after giving up this import.
    if (FScriviMemoria)
        FScriviMemoria(azienda, mappatura->comeJson());

    TAnteprimaImport anteprima;
    {
        const TWaitCursor attesa;
        anteprima = anteprimaImport(foglio, *mappatura, FDocumento, FScrittura);
        // A causale lookup that failed is told among the refusals, not again at the import.
        FScrittura.catalogo().dimenticaErrori();
    }
    // Nothing to write, but the preview is still shown because it lists what was refused and why.
    // The answer makes no difference, so it is not read.
    if (anteprima.modifiche.empty()) {
        ui.domanda(testoAnteprima(anteprima), dettagliAnteprima(anteprima),
                   QStringLiteral("Chiudi"), QStringLiteral("Annulla"));
        Q_EMIT messaggio(QStringLiteral("Nessuna ora importata da %1").arg(nome));
        return -1;
    }
    // Only Yes goes on; closing the question counts as giving up.
    if (ui.domanda(testoAnteprima(anteprima), dettagliAnteprima(anteprima),
                   QStringLiteral("Importa"), QStringLiteral("Annulla")) != TUserInterface::Yes)
        return -1;
    int scritte = 0;
    {
        const TWaitCursor attesa;
        // The leading colons are needed: inside this class plain `importa` is the method that
        // takes a path, which hides the free function.
        scritte = ::importa(anteprima, FScrittura);
    }
    // The cells are counted by what ::importa returned, the refusals by the preview.
    Q_EMIT messaggio(
        conteggio(scritte, QStringLiteral("cella importata"), QStringLiteral("celle importate")) +
        QStringLiteral(" da ") + nome + QStringLiteral(", ") +
        conteggio(qint64(anteprima.rifiuti.size()), QStringLiteral("rifiutata"),
                  QStringLiteral("rifiutate")));
    return scritte;
}

// Surname, name and code as the lists show them. An index with no employee in the document is
// shown as a number from 1, so index 0 becomes "1".
QString TImportaFile::nomeDipendente(int dipendente) const {
    const TDipendenteCompatto* c = FDocumento.compatto(dipendente);
    if (c == nullptr)
        return QString::number(dipendente + 1);
    return QStringLiteral("%1 %2 (%3)").arg(c->cognome, c->nome, c->codice);
}

// Puts together the question above the details: the days of punches if there are any, the cells
// that change, those already equal, the refusals. Parts with a count of zero are left out, except
// that no changes and no anomalies are said in words. It ends by asking only when there are
// changes, the case in which importa() offers "Importa".
QString TImportaFile::testoAnteprima(const TAnteprimaImport& a) const {
    QString testo;
    if (a.timbrature) {
        const qint64 giorni = qint64(a.timbrature->giorni().size());
        // The days that will not be written: 22 calculated and 20 to write leave 2.
        const qint64 bloccati = giorni - a.timbrature->giorniDaScrivere();
        testo = QStringLiteral("Timbrature: ") +
                conteggio(giorni, QStringLiteral("giorno calcolato"),
                          QStringLiteral("giorni calcolati")) +
                (bloccati == 0
                     ? QStringLiteral(", nessuno con anomalie. ")
                     : QStringLiteral(", ") +
                           conteggio(bloccati, QStringLiteral("con anomalie: non viene scritto"),
                                     QStringLiteral("con anomalie: non vengono scritti")) +
                           QStringLiteral(" (sono elencati sotto con il motivo). "));
    }
    testo += a.modifiche.empty() ? QStringLiteral("Il file non cambia nessuna ora del mese.")
                                 : QStringLiteral("Il file cambia ") +
                                       conteggio(qint64(a.modifiche.size()),
                                                 QStringLiteral("cella"), QStringLiteral("celle")) +
                                       QStringLiteral(" del mese.");
    if (a.invariate > 0)
        testo += perNumero(a.invariate, QStringLiteral(" 1 cella ha già quelle ore."),
                           QStringLiteral(" %1 celle hanno già quelle ore."));
    if (!a.rifiuti.empty())
        testo += perNumero(qint64(a.rifiuti.size()),
                           QStringLiteral(" 1 riga o cella non si può importare: è elencata sotto "
                                          "e si può copiare in un foglio di calcolo."),
                           QStringLiteral(" %1 righe o celle non si possono importare: sono "
                                          "elencate sotto e si possono copiare in un foglio di "
                                          "calcolo."));
    if (!a.modifiche.empty())
        testo += QStringLiteral(" Importo le ore? Nulla viene inviato finché non si salva.");
    return testo;
}

// The employee found for a key of the punches. A key without one is shown as it is, so the user
// can still look it up in the file.
QString TImportaFile::nomeChiave(const TAnteprimaImport& a, const QString& chiave) const {
    const int i = a.dipendentiTimbrature.value(chiave, -1);
    return i >= 0 ? nomeDipendente(i) : chiave;
}

// The lines on punches: anomalies first, then the days calculated, each list cut at
// kRigheAnteprima on its own. `a.timbrature` must be set, which dettagliAnteprima() checks.
QStringList TImportaFile::righeTimbrature(const TAnteprimaImport& a) const {
    QStringList righe;
    const std::vector<TGiornoTimbrature>& giorni = a.timbrature->giorni();
    const auto giorno = [&](const TGiornoTimbrature& g) {
        QStringList lette;
        for (const TTimbratura& t : g.timbrature) {
            // Minutes from the start of the day the shift belongs to. A punch at 1:30 on the
            // following date is 90 + 1440 = 1530, which sets it apart from one at 1:30 on the day
            // itself.
            const int minuti = t.minuto + (t.data > g.data ? 1440 : 0);
            lette << orarioTimbratura(minuti) + (t.verso == TVerso::Entrata  ? QStringLiteral(" E")
                                                 : t.verso == TVerso::Uscita ? QStringLiteral(" U")
                                                                             : QString());
        }
        QStringList coppie;
        for (const TCoppiaTimbrature& c : g.coppie)
            coppie << orarioTimbratura(c.entrata) + QLatin1Char('-') + orarioTimbratura(c.uscita);
        // A dash stands for an empty list, so each line keeps the same parts. All the texts go
        // into a single arg() call, so a percent sign in a name is not taken for a placeholder.
        QString riga =
            QStringLiteral("%1, %2: timbrature %3; coppie %4; ore %5")
                .arg(nomeChiave(a, g.dipendente), testoData(g.data),
                     lette.isEmpty() ? QStringLiteral("-") : lette.join(QLatin1Char(' ')),
                     coppie.isEmpty() ? QStringLiteral("-") : coppie.join(QLatin1Char(' ')),
                     oreTimbrature(g.minuti));
        if (g.minutiPausa > 0)
            riga += QStringLiteral(" (pausa %1)").arg(oreTimbrature(g.minutiPausa));
        if (g.minutiEccedenti > 0)
            riga += QStringLiteral(", di cui %1 oltre le ore lavorabili")
                        .arg(oreTimbrature(g.minutiEccedenti));
        return riga;
    };
    // Every anomaly first, then every day.
    std::size_t anomalie = 0;
    // The counter runs over the anomalies of all the days and goes on past the limit, so that the
    // rest can be told: of 1003, a thousand are listed and 3 counted. The heading is added with
    // the first one, and so is missing when there are none.
    for (const TGiornoTimbrature& g : giorni) {
        for (const TAnomaliaTimbrature& x : g.anomalie) {
            if (anomalie++ == 0)
                righe << QStringLiteral("Anomalie:");
            if (anomalie > kRigheAnteprima)
                continue;
            righe << QStringLiteral("%1, %2%3: %4%5")
                         .arg(nomeChiave(a, g.dipendente), testoData(g.data),
                              x.rigaFile > 0 ? QStringLiteral(" (riga %1)").arg(x.rigaFile)
                                             : QString(),
                              x.motivo,
                              x.bloccante() ? QStringLiteral(" Il giorno non viene scritto.")
                                            : QString());
        }
    }
    if (anomalie > kRigheAnteprima)
        righe << perNumero(qint64(anomalie - kRigheAnteprima),
                           QStringLiteral("… e un'altra anomalia"),
                           QStringLiteral("… e altre %1 anomalie"));
    // The blank line separates the days from the anomalies, when there were any.
    if (!righe.isEmpty())
        righe << QString();
    righe << QStringLiteral("Giorni calcolati:");
    for (std::size_t i = 0; i < giorni.size() && i < kRigheAnteprima; ++i)
        righe << giorno(giorni[i]);
    if (giorni.size() > kRigheAnteprima)
        righe << perNumero(qint64(giorni.size() - kRigheAnteprima),
                           QStringLiteral("… e un altro giorno"),
                           QStringLiteral("… e altri %1 giorni"));
    return righe;
}

// The text under the question, in up to three parts: punches, changes, refusals. Each long list is
// cut at kRigheAnteprima and closed with the number of those left out, which keeps the text
// bounded for a large file; the import itself still takes every change.
QString TImportaFile::dettagliAnteprima(const TAnteprimaImport& a) const {
    QStringList righe;
    if (a.timbrature)
        righe << righeTimbrature(a) << QString();
    if (!a.modifiche.empty()) {
        righe << QStringLiteral("Modifiche:");
        for (std::size_t i = 0; i < a.modifiche.size() && i < kRigheAnteprima; ++i) {
            const TModificaImport& m = a.modifiche[i];
            // One line per cell, with its hours before and after, and a note when the import also
            // adds the causale to the employee.
            righe << QStringLiteral("%1, giorno %2, causale %3: %4 → %5%6")
                         .arg(nomeDipendente(m.dipendente))
                         .arg(m.giorno)
                         .arg(m.causale)
                         .arg(ore(m.prima), ore(m.dopo),
                              m.causaleAggiunta ? QStringLiteral(" (causale aggiunta)")
                                                : QString());
        }
        if (a.modifiche.size() > kRigheAnteprima)
            righe << perNumero(qint64(a.modifiche.size() - kRigheAnteprima),
                               QStringLiteral("… e un'altra modifica"),
                               QStringLiteral("… e altre %1 modifiche"));
    }
    if (!a.rifiuti.empty()) {
        if (!righe.isEmpty())
            righe << QString();
        righe << QStringLiteral("Non importate:");
        TAnteprimaImport primi;
        // A preview holding just the first refusals, so that rifiutiComeTesto() writes them in its
        // usual form. The min keeps the end within the list: of 1500 it copies 1000, and the other
        // 500 are counted below; of 3 it copies 3.
        primi.rifiuti.assign(a.rifiuti.begin(),
                             a.rifiuti.begin() +
                                 std::ptrdiff_t(std::min(a.rifiuti.size(), kRigheAnteprima)));
        // Trimmed because a line break at the end would leave an empty line once the parts are
        // joined.
        righe << primi.rifiutiComeTesto().trimmed();
        if (a.rifiuti.size() > kRigheAnteprima)
            righe << perNumero(qint64(a.rifiuti.size() - kRigheAnteprima),
                               QStringLiteral("… e un'altra"), QStringLiteral("… e altre %1"));
    }
    return righe.join(QLatin1Char('\n'));
}

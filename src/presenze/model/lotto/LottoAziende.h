// A command of the "Registro del mese" run on many companies in turn: the close of work, the
// print-out into one folder, the review of the month as the server holds it.

#pragma once

#include "JSON/jsonconst.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TAvanzamento;
class THTTPSend;

// One company or productive unit of a batch.
struct TVoceLotto {
    int azienda = 0;
    int unita = 0; // 0 or less: the whole company
    // "12 - Ferramenta Bianchi S.r.l.": names the print-out's file.
    QString descrizione;
    // Not run, for this reason (a month open with unsaved work, say).
    QString motivoSalto;
};

// What one company's step came to.
struct TEsitoLotto {
    enum class TStato { Riuscito, NonRiuscito, Saltato, Annullato };
    TStato stato = TStato::Annullato;
    // What the row shows: "Lavori chiusi 18/12/2026 10:02", or why it failed, in Italian.
    QString testo;
    QDateTime quando;
    // A print-out: the file written.
    QString file;
    // A review: the anomalies of the month.
    std::optional<int> anomalie;
    std::optional<int> dipendenti;
    // A review: the month's hours of each causale, by (code, "iTp").
    std::map<std::pair<int, int>, double> orePerCausale;
};

// Runs one command on a list of companies, one after another in one transfer of the user
// interface (its progress: company i of n). A failure is that company's result and never
// stops the others; the user's cancel stops after the company in hand, the rest are
// "Annullato". Touches nothing of the user interface while it runs.
class TLottoAziende {
public:
    // Riepilogo reads each month as Verifica does, after the descriptions of the causali.
    enum class TComando { ChiusuraLavori, Stampa, Verifica, Riepilogo };

    TLottoAziende(TJSONServerConnection& connessione, const QDate& mese);
    ~TLottoAziende();
    TLottoAziende(const TLottoAziende&) = delete;
    TLottoAziende& operator=(const TLottoAziende&) = delete;

    // Told on the transfer's thread after each company: its position, its result and the
    // batch's progress.
    using TDopoOgni =
        std::function<void(int indice, const TEsitoLotto& esito, TAvanzamento& avanzamento)>;
    void setDopoOgni(TDopoOgni fn) { FDopoOgni = std::move(fn); }
    // Where Stampa writes the print-outs (it must exist).
    void setCartella(const QString& cartella) { FCartella = cartella; }

    // One result for each of `voci`, in their order.
    std::vector<TEsitoLotto> esegui(TComando comando, const std::vector<TVoceLotto>& voci);

    // The name of the print-out of `voce` in month `mese`: "<azienda>[_<unità>]_<aaaa-mm>.pdf",
    // the company's description reduced to letters, digits, blanks, "-" and "." so that it
    // names a file inside the folder, whatever the server calls the company.
    static QString nomeStampa(const TVoceLotto& voce, const QDate& mese);
    static QString titolo(TComando comando);
    // After Riepilogo: the causali's descriptions by code (of every contract, the first that
    // names a code) and the causale types' by code; empty when the server did not tell them.
    const std::map<int, QString>& descrizioniCausali() const { return FCausali; }
    const std::map<int, QString>& descrizioniTipi() const { return FTipi; }

private:
    TEsitoLotto chiudi(const TVoceLotto& voce);
    TEsitoLotto stampa(const TVoceLotto& voce);
    TEsitoLotto verifica(const TVoceLotto& voce);
    QString percorso(const TVoceLotto& voce, const QString& risorsa) const;
    // Reads the causali's and the types' descriptions; what cannot be read stays unnamed.
    void leggiDescrizioni();
    std::map<int, QString> FCausali;
    std::map<int, QString> FTipi;

    TJSONServerConnection& FConnessione;
    QDate FMese;
    QString FCartella;
    TDopoOgni FDopoOgni;
    std::unique_ptr<THTTPSend> FHttp;
};

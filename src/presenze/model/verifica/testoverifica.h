// The review of a month as lines: what the panel lists, what the review before a save shows
// and what is copied for an e-mail (plain text, CSV).

#pragma once

#include "presenze/model/verifica/verificapresenze.h"

#include <QString>
#include <functional>
#include <vector>

struct TRigaVerifica {
    enum class Sezione { Modifica, Riepilogo, Anomalia };
    Sezione sezione = Sezione::Modifica;
    int dipendente = -1; // position in the document; -1 for a summary line
    int giorno = 0;      // 1-based; 0: not a day
    int causale = 0;     // "cod" of the causale concerned; 0: none or the workable hours
    QString chi;         // "Rossi Mario (1001)"; the causale type for a summary line
    QString cosa;        // "20 Ferie", "ore lavorabili", "comunicazioni", ...
    QString prima;       // the value as loaded; the hours added for a summary line
    QString dopo;        // the value now; the hours removed for a summary line
    QString testo;       // the whole line without the employee
};

// Names the review needs from outside the document: a causale by code, a causale type.
struct TNomiVerifica {
    std::function<QString(int cod)> causale;
    std::function<QString(int tipo)> tipo;
};

// "Rossi Mario (1001)", from the employee's "cognome", "nome" and "codice".
QString nomeDipendente(const TDipendenteCompatto& dip);
// "20 Ferie"; without a description known, the code and its type ("1 (Ore ordinarie)"),
// or the code alone when the type is not known either.
QString nomeCausale(const TNomiVerifica& nomi, int cod, int tipo = 0);

// The lines of one employee's changes, of one employee's anomalies, of the summary.
std::vector<TRigaVerifica> righeModifiche(int dipendente, const TDipendenteCompatto& dip,
                                          const TModificheDipendente& m, const TNomiVerifica& nomi);
std::vector<TRigaVerifica> righeAnomalie(int dipendente, const TDipendenteCompatto& dip,
                                         const std::vector<TAnomalia>& a);
std::vector<TRigaVerifica> righeRiepilogo(const std::vector<TRiepilogoTipo>& r,
                                          const TNomiVerifica& nomi);

// Every line of the review of `documento`: changes by employee, the summary, anomalies.
std::vector<TRigaVerifica> righeVerifica(const TVerificaPresenze& verifica,
                                         const TDocumentoPresenze& documento,
                                         const TNomiVerifica& nomi);

// The review as plain text with section titles, and as CSV (";" separated, for a
// spreadsheet with Italian settings; hours and days as numbers, texts with an apostrophe
// before them when a spreadsheet would read them as formulas, see appunti::campoTesto).
QString testoVerifica(const std::vector<TRigaVerifica>& righe);
QString csvVerifica(const std::vector<TRigaVerifica>& righe);

// The "Riepilogo per causale": the month's hours of each causale of each company, from the
// months a batch read, and its CSV and XLSX files for the accountant.

#pragma once

#include "presenze/model/lotto/LottoAziende.h"

#include <QString>
#include <map>
#include <vector>

// One company (or unit) and causale, its hours in the month.
struct TRigaRiepilogo {
    int azienda = 0;
    int unita = 0;
    QString descrizioneAzienda;
    int causale = 0;
    QString descrizioneCausale;
    int tipo = 0;
    QString descrizioneTipo;
    double ore = 0;
};

class TRiepilogoCausali {
public:
    // The rows of the companies of `voci` read successfully (`esiti`, in the same order), by
    // company in their order and causale by code; descriptions from `causali` and `tipi`.
    static std::vector<TRigaRiepilogo> righe(const std::vector<TVoceLotto>& voci,
                                             const std::vector<TEsitoLotto>& esiti,
                                             const std::map<int, QString>& causali,
                                             const std::map<int, QString>& tipi);
    // The column titles, as both files and the table head them.
    static QStringList intestazioni();
    // ";"-separated text, a header line first: codes as numbers, hours with two decimals and a
    // decimal comma, texts never read as formulas (appunti::campoTesto).
    static QString comeCsv(const std::vector<TRigaRiepilogo>& righe);
    // A workbook of one sheet "Riepilogo": the header row (frozen), then one row per company
    // and causale; codes and hours are numbers (hours shown with two decimals), texts are
    // written as texts, never as formulas. False with `errore` (Italian) when it could not be
    // written; nothing is left at `percorso` then.
    static bool scriviXlsx(const std::vector<TRigaRiepilogo>& righe, const QString& percorso,
                           QString& errore);
};

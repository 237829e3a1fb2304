// A web service stand-in for the causali catalogue, so that the tests of the writing of hours
// choose the answers and see the lookups.

#pragma once

#include "presenze/model/CatalogoCausali.h"

#include <QStringList>
#include <map>
#include <vector>

// The causali of contract 7 as a test's web service knows them.
namespace {

using TRisposta = TCatalogoCausali::TRisposta;
using TRichiesta = TCatalogoCausali::TRichiesta;

// A record of contract 7 as the server lists it: the type's column holds "Y".
TRisposta trovata(int codice, const char* colonna, bool sottrae, bool genera) {
    return {QVariantMap{{"CODICE_CONTRATTO", 7},
                        {"CODICE", codice},
                        {colonna, "Y"},
                        {"SOTTRAEOREORD", sottrae ? "Y" : "N"},
                        {"GENERAOREORD", genera ? "Y" : "N"}},
            {}};
}

// A server that answers from a table (anything else fails as the service says) and keeps
// the lookups it was asked.
class TServerFinto {
public:
    TServerFinto() {
        risposte["contratti/7/causali/1"] = trovata(1, "ORDINARIE", false, true);
        risposte["contratti/7/causali/20"] = trovata(20, "ASSENZE", true, false);
        risposte["contratti/7/causali/21"] = trovata(21, "ASSENZE", true, false);
        risposte["contratti/7/causali/30"] = trovata(30, "STRAORDINARI", false, false);
        risposte["contratti/7/causali/40"] = trovata(40, "PERMESSI", true, false);
        risposte["contratti/7/causali?tipo_causale=4"] = trovata(40, "PERMESSI", true, false);
        // The contract has no causale of type 6, nor a record for causale 50.
        risposte["contratti/7/causali?tipo_causale=6"] = {};
        risposte["contratti/7/causali/50"] = {};
    }
    TCatalogoCausali::TSorgente sorgente() {
        return [this](const TRichiesta& r) {
            richieste.push_back(r);
            const auto it = risposte.find(r.percorso);
            if (it != risposte.end())
                return it->second;
            return TRisposta{{}, QStringLiteral("Risorsa sconosciuta: %1").arg(r.percorso)};
        };
    }
    QStringList chiesti() const {
        QStringList out;
        for (const TRichiesta& r : richieste)
            out << r.percorso;
        return out;
    }

    std::map<QString, TRisposta> risposte;
    std::vector<TRichiesta> richieste;
};

// The causale types, in the order in which a record's type is decided.
inline std::vector<TTipoCausale> tipi() {
    return {{1, "ORDINARIE"}, {2, "ASSENZE"}, {3, "STRAORDINARI"},
            {4, "PERMESSI"},  {5, ""},        {6, "FESTIVITA"}};
}

} // namespace

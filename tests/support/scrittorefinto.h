// A write operation that needs no server, for tests that write hours without looking causali
// up.

#pragma once

#include "presenze/model/documentopresenze.h"
#include "presenze/model/scritturaore.h"

#include <memory>
#include <vector>

// The write operation over `documento` with a catalogue that answers, without a server,
// every causale as one that neither subtracts nor generates ordinary hours.
inline std::unique_ptr<TScritturaOre> scrittoreFinto(TDocumentoPresenze& documento) {
    TCatalogoCausali catalogo(
        [](const TCatalogoCausali::TRichiesta& r) {
            const QVariant codice = r.valori.value(1);
            return TCatalogoCausali::TRisposta{QVariantMap{{"CODICE_CONTRATTO", r.valori.value(0)},
                                                           {"CODICE", codice},
                                                           {"SOTTRAEOREORD", "N"},
                                                           {"GENERAOREORD", "N"}},
                                               {}};
        },
        [] { return std::vector<TTipoCausale>{}; });
    return std::make_unique<TScritturaOre>(documento, std::move(catalogo), TCdcCoDatore{});
}

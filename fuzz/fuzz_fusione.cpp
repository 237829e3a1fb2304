// A save's re-read: any bytes the server may send are compared with a small month loaded and
// edited here. A month to merge is merged, conflicts described and decided both ways, the undo
// copies brought onto it; the merged month must be what is sent, and each employee's compact
// form must be his tree's.
#include "presenze/model/documentopresenze.h"
#include "presenze/model/fusione/fusionemese.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Three employees; the second is edited here before the save.
const char kCaricato[] =
    R"({"codice_azienda":20,"codice_unita_produttiva":3,"dal":"2024-02-01","al":"2024-02-29",)"
    R"("dipendenti":[)"
    R"({"codice":7,"cognome":"Rossi","nome":"Anna","stato":0,"operazione":"0",)"
    R"("tipo_gestione_presenze":1,"hlv":[{"h":8,"fs":0,"ccnl":7,"cdc":10},)"
    R"({"h":8,"fs":0,"ccnl":7,"cdc":10}],"cau":[{"cod":1,"iTp":1,"incOrd":true,)"
    R"("decOrd":false,"gg":[{"g":1,"cdc":[{"cod":10,"h":8}]}]}]},)"
    R"({"codice":8,"cognome":"Bianchi","nome":"Luca","stato":0,"operazione":"0",)"
    R"("tipo_gestione_presenze":1,"hlv":[{"h":8,"fs":0,"ccnl":7,"cdc":10}],"cau":[]},)"
    R"({"codice":9,"cognome":"Verdi","nome":"Sara","stato":0,"operazione":"0",)"
    R"("tipo_gestione_presenze":1,"hlv":[],"cau":[]}]})";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TDocumentoPresenze doc;
    doc.carica(TMeseRicevuto::leggi(QByteArray(kCaricato)),
               TMesePresenze{20, 3, QDate(2024, 2, 1), QDate(2024, 2, 29)});
    const TStatoPresenze caricato = doc.scattaStato();
    doc.dipendente(1)->setComunicazioni(QStringLiteral("modificato qui"));
    TObjDipendente rossi = *doc.dipendente(0);
    rossi.causale(*rossi.getjCauByCodiceCausale(1)).setOreDelGiorno(2, 6);
    const TStatoPresenze modificato = doc.scattaStato();

    const QByteArray server(reinterpret_cast<const char*>(data), qsizetype(size));
    TFusioneMese f = TFusioneMese::confronta(doc, server);
    if (f.esito() != TFusioneMese::Esito::DaFondere)
        return 0;
    bool mio = (size % 2) == 0;
    for (TConflitto& c : f.conflitti()) {
        if (f.descrivi(c, {}).cosa.isEmpty())
            std::abort();
        c.tieniMio = mio;
        mio = !mio;
    }
    const std::size_t nServer = f.server().numeroDipendenti();
    std::vector<TDipendenteFuso> elenco = f.risultato();
    const std::size_t n = elenco.size();
    for (const TDipendenteFuso& o : elenco) {
        using Da = TDipendenteFuso::Da;
        if ((o.da == Da::Server && o.posizione >= nServer) ||
            (o.da == Da::Mio && o.posizione >= std::size_t(doc.numeroDipendenti())))
            std::abort();
    }
    const std::vector<TDipendenteFuso> primo = f.riporta(caricato);
    const std::vector<TDipendenteFuso> secondo = f.riporta(modificato);
    doc.fondi(std::move(f.server()), std::move(elenco));
    if (std::size_t(doc.numeroDipendenti()) != n)
        std::abort();
    // The undo copies against the server's month: the loaded one is the server's month.
    const TStatoPresenze copiaCaricato =
        TStatoPresenze::componi(doc.statoCaricato(), caricato, primo);
    const TStatoPresenze copiaModificato =
        TStatoPresenze::componi(doc.statoCaricato(), modificato, secondo);
    if (copiaModificato.documento() != doc.documento())
        std::abort();
    (void)copiaCaricato.documento();
    const QByteArray inviato = doc.daInviare();
    const TJson letto = TJson::parse(inviato.constBegin(), inviato.constEnd(), nullptr, false);
    if (letto.is_discarded() || letto != doc.documento())
        std::abort();
    for (int i = 0; i < doc.numeroDipendenti(); ++i) {
        if (*doc.compatto(i) != TDipendenteCompatto::da(*doc.jsonDipendente(i)))
            std::abort();
    }
    return 0;
}

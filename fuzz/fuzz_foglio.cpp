// A client's file of hours: any bytes read as CSV, XLSX or ODS give visible sheets of cells or
// a message, within the bounds; the sheet proposed maps and previews against a small month
// without writing it.
#include "presenze/model/documentopresenze.h"
#include "presenze/model/importazione/foglio.h"
#include "presenze/model/importazione/importazione.h"
#include "presenze/model/scritturaore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

TJson mese() {
    TJson hlv = TJson::array();
    for (int d = 1; d <= 31; ++d)
        hlv.push_back({{"h", 8}, {"fs", 0}, {"ccnl", 7}, {"cdc", 10}});
    TJson cau = TJson::array(
        {{{"cod", 1}, {"iTp", 1}, {"incOrd", true}, {"decOrd", false}, {"gg", TJson::array()}}});
    TJson dip = {{"codice", 1001},     {"codice_fiscale", "RSSMRA80A01F205X"},
                 {"cognome", "Rossi"}, {"nome", "Mario"},
                 {"stato", 0},         {"operazione", "0"},
                 {"hlv", hlv},         {"cau", cau}};
    return {{"codice_azienda", 12},
            {"codice_unita_produttiva", 0},
            {"dal", "2024-03-01"},
            {"al", "2024-03-31"},
            {"dipendenti", TJson::array({dip})}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* nome : {"ore.xlsx", "ore.ods", "ore.csv"}) {
        QString errore;
        const std::optional<TCartella> cartella =
            foglio::leggiCartellaDati(bytes, QString::fromLatin1(nome), errore);
        if (!cartella) {
            if (errore.isEmpty())
                std::abort(); // a refusal always says why
            continue;
        }
        if (cartella->fogli.empty())
            std::abort(); // a workbook without a visible sheet is refused
        qint64 celle = 0;
        for (const TFoglio& f : cartella->fogli) {
            for (const TRigaFoglio& r : f.righe) {
                celle += qint64(r.size());
                if (!r.empty() && r.back().tipo == TCellaFoglio::TTipo::Vuota)
                    std::abort(); // empty cells at the end of a row are dropped
            }
            if (!std::is_sorted(f.righeNascoste.begin(), f.righeNascoste.end()))
                std::abort();
            for (const int r : f.righeNascoste) {
                if (r < 0 || r >= int(f.righe.size()) || f.righe[std::size_t(r)].empty())
                    std::abort(); // only rows with a cell are told hidden
            }
        }
        if (celle > foglio::kMaxCelle)
            std::abort();
        const QDate marzo(2024, 3, 1);
        const int indice = foglioDaProporre(*cartella, marzo);
        if (indice < 0 || indice >= int(cartella->fogli.size()))
            std::abort();
        const TFoglio* foglio = &cartella->fogli[std::size_t(indice)];
        // Mapped and previewed against a month; the catalogue knows no causale.
        const std::optional<TMappaturaImport> m = riconosciMappatura(*foglio, marzo);
        if (!m)
            continue;
        if (TMappaturaImport::daJson(m->comeJson()) != m)
            std::abort();
        TDocumentoPresenze documento;
        documento.carica(mese(), {12, 0, marzo, QDate(2024, 3, 31)});
        TScritturaOre scrittura(documento, TCatalogoCausali({}, {}),
                                [](int) { return std::nullopt; });
        const std::uint64_t prima = documento.generazione();
        const TAnteprimaImport a = anteprimaImport(*foglio, *m, documento, scrittura);
        for (const TModificaImport& x : a.modifiche) {
            if (x.dipendente != 0 || x.giorno < 1 || x.giorno > 31 || x.dopo < 0 || x.dopo > 24)
                std::abort();
        }
        if (documento.generazione() != prima)
            std::abort(); // the preview writes nothing
    }
    return 0;
}

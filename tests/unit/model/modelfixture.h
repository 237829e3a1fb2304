// Small attendance documents built in code for the model tests.

#pragma once

#include "presenze/model/presenzedoc.h"

#include <vector>

// Small documents for the model tests.
namespace fixture {

// An employee with a plan of `giorni` days of 8 workable hours, contract 7 and cost
// centre 10; days before `primoInForza` have contract 0.
inline TJson dipendente(int giorni = 31, int primoInForza = 1) {
    TJson hlv = TJson::array();
    for (int d = 1; d <= giorni; ++d)
        hlv.push_back({{"h", 8}, {"fs", 0}, {"ccnl", d < primoInForza ? 0 : 7}, {"cdc", 10}});
    return {{"codice", 101}, {"cognome", "Rossi"},   {"nome", "Anna"},
            {"stato", 0},    {"operazione", "0"},    {"tipo_gestione_presenze", 1},
            {"hlv", hlv},    {"cau", TJson::array()}};
}

// A causale with one day object per entry of `giorni`: {day, {split hours...}}, all splits on
// cost centres 10, 20, ...
struct Giorno {
    int g;
    std::vector<double> ore;
};
inline TJson causale(int cod, int iTp, bool decOrd, const std::vector<Giorno>& giorni = {}) {
    TJson gg = TJson::array();
    for (const Giorno& giorno : giorni) {
        TJson cdc = TJson::array();
        int centro = 10;
        for (double h : giorno.ore) {
            cdc.push_back({{"cod", centro}, {"h", h}});
            centro += 10;
        }
        gg.push_back({{"g", giorno.g}, {"cdc", cdc}});
    }
    return {{"cod", cod}, {"iTp", iTp}, {"incOrd", iTp == 1}, {"decOrd", decOrd}, {"gg", gg}};
}

// A document of March 2024 editable from `dal` to `al` holding `dipendenti`.
inline TJson documento(std::vector<TJson> dipendenti, const char* dal = "2024-03-01",
                       const char* al = "2024-03-31") {
    TJson lista = TJson::array();
    for (TJson& d : dipendenti)
        lista.push_back(std::move(d));
    return {{"codice_azienda", 12},
            {"codice_unita_produttiva", 3},
            {"dal", dal},
            {"al", al},
            {"dipendenti", lista}};
}

} // namespace fixture

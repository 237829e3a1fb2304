// Random edits through the accessors, checked to keep the document sound.

#include "modelfixture.h"
#include "presenze/model/ObjDipendenteU.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

// Random edit gestures through the model, applied the way the grids apply them, must keep
// the document sound: no negative hours, locked and notes-only employees untouched, and no
// member other than "h" and "stato" of an existing object ever changed.
namespace {

using Flat = std::map<std::string, TJson>;

// Recursion turns the tree into one entry per leaf, keyed by its path, such as
// "/dipendenti/0/hlv/3/h". A null counts as a leaf, but an empty object or array leaves no entry,
// so its loss would go unseen in the flat comparison.
void flatten(const TJson& v, const std::string& path, Flat& out) {
    if (v.is_object()) {
        for (const auto& [k, child] : v.items())
            flatten(child, path + "/" + k, out);
    } else if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i)
            flatten(v[i], path + "/" + std::to_string(i), out);
    } else {
        out[path] = v;
    }
}

// Without a slash, rfind gives npos and the added 1 wraps to 0, so the whole string comes back.
std::string lastKey(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

TJson documentoCasuale(std::mt19937& rnd) {
    std::vector<TJson> dips;
    for (int i = 0; i < 6; ++i) {
        TJson d = fixture::dipendente(i == 5 ? 20 : 31, 1 + static_cast<int>(rnd() % 12));
        d["codice"] = 100 + i;
        d["x_dip"] = "dip" + std::to_string(i);
        d["stato"] = i == 1 ? 2 : 0;
        // Employee 2 alone carries the number 1 here; the others hold the string "0".
        d["operazione"] = i == 2 ? TJson(1) : TJson(i == 3 ? "0" : "0");
        for (TJson& p : d["hlv"]) {
            // The x_ members planted at each level are extra data that must come through the edits
            // unchanged.
            p["h"] = static_cast<int>(rnd() % 9);
            p["x_hlv"] = static_cast<int>(rnd() % 100);
        }
        d["cau"].push_back(fixture::causale(1, 1, false, {{3, {6, 2}}, {4, {8}}}));
        d["cau"].push_back(fixture::causale(5, 2, true, {{3, {1.5}}}));
        d["cau"].push_back(fixture::causale(7, 3, false, {{9, {4}}}));
        for (TJson& c : d["cau"]) {
            c["x_cau"] = true;
            for (TJson& g : c["gg"]) {
                g["x_gg"] = "g";
                for (TJson& s : g["cdc"])
                    s["x_split"] = 0.25;
            }
        }
        dips.push_back(std::move(d));
    }
    TJson doc = fixture::documento(std::move(dips), "2024-03-04", "2024-03-29");
    doc["x_root"] = {{"a", 1}};
    return doc;
}

// One gesture of the per-causale grid: the guarded write of a cell.
void scriviCella(TJson& dip, int tipo, int giorno, double ore, bool ricalcolo,
                 const TPeriodoModificabile& periodo) {
    TObjDipendente od(dip);
    // This guard precedes every write, because refused employees are later compared whole with
    // their originals.
    if (!od.isGiornoModificabile(QDate(2024, 3, giorno), periodo))
        return;
    // The mark comes before the checks below, so a gesture that ends up writing no hours has still
    // made it.
    od.segnaModificato();
    const TJson* cau = od.getjCauByTipoCausale(tipo);
    if (cau == nullptr)
        cau = od.aggiungiCausale(tipo == 1 ? 1 : 20 + tipo, tipo, tipo == 1, tipo != 1);
    // None when the code is taken by a causale of another type: nothing is written.
    std::optional<TObjCausale> oc =
        cau != nullptr ? std::optional<TObjCausale>(od.causale(*cau)) : std::nullopt;
    // Zero and negative hours pass even where getCCNL gives 0, while 99 is still unresolved here
    // and is turned away like any positive figure.
    if (ore > 0 && od.getCCNL(giorno) == 0)
        return;
    // An entry of 99 stands for the day's own hours. It has to be swapped before the limit and the
    // write, or 99 itself would be used as an amount.
    if (ore == 99)
        ore = od.getOre(giorno);
    if (ricalcolo && tipo == 2)
        ore = od.limitaOreAssenza(giorno, oc ? oc->getCodice() : 0, ore);
    if (oc)
        oc->setOreDelGiorno(
            giorno, ore, [](int cod) { return cod == 5 ? std::optional<int>(55) : std::nullopt; });
    // Recalculation follows the write so that it works from the new hours. With no causale the
    // type is taken as 0.
    if (ricalcolo && (oc ? oc->getTipoCausale() : 0) != TC_OreOrdinarie)
        od.ricalcolaOreOrdinarie(giorno);
}

// One gesture of the per-employee grid on the workable-hours row.
void scriviOreLavorabili(TJson& dip, int giorno, double ore, const TPeriodoModificabile& periodo) {
    TObjDipendente od(dip);
    if (!od.isGiornoModificabile(QDate(2024, 3, giorno), periodo))
        return;
    od.segnaModificato();
    if (od.getCCNL(giorno) == 0 || ore == 99)
        return;
    od.setOreLavorabili(giorno, ore);
    TObjCausale prima(dip, dip["cau"][0]);
    // The hours just read are written straight back, so the setter runs without a new amount being
    // asked for.
    prima.setOreDelGiorno(giorno, prima.getOreDelGiornoByTipo(giorno));
    od.ricalcolaOreOrdinarie(giorno);
}

TEST(ModelProperty, RandomEditsKeepTheDocumentSound) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rnd(seed);
        TJson doc = documentoCasuale(rnd);
        const TJson original = doc;
        Flat before;
        flatten(original, "", before);
        const TPeriodoModificabile periodo = *periodoModificabile(doc);

        for (int step = 0; step < 200; ++step) {
            TJson& dip = doc["dipendenti"][rnd() % doc["dipendenti"].size()];
            const int giorno = 1 + static_cast<int>(rnd() % 31);
            // -3 gets past the "ore > 0" check in scriviCella, so it tests that negative input
            // never ends up stored; 7.456 and 0.1 try awkward fractions.
            const double values[] = {0, -3, 99, 8, 2.5, 7.456, 12, 0.1};
            const double ore = values[rnd() % std::size(values)];
            switch (rnd() % 3) {
            case 0:
                scriviCella(dip, 1 + static_cast<int>(rnd() % 3), giorno, ore, rnd() % 2 == 0,
                            periodo);
                break;
            case 1:
                scriviOreLavorabili(dip, giorno, ore, periodo);
                break;
            default:
                // No isGiornoModificabile check is made here, so the recalculation itself must
                // leave employees 1 and 2 alone.
                TObjDipendente(dip).ricalcolaOreOrdinarie(giorno);
                break;
            }
        }

        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_EQ(doc["dipendenti"][1], original["dipendenti"][1]) << "locked employee";
        EXPECT_EQ(doc["dipendenti"][2], original["dipendenti"][2]) << "notes-only employee";
        // Guards against an empty pass: if every gesture were refused, the other checks would hold
        // trivially.
        EXPECT_NE(doc["dipendenti"][0], original["dipendenti"][0]) << "no edit went through";
        Flat after;
        flatten(doc, "", after);
        for (const auto& [path, value] : before) {
            const std::string k = lastKey(path);
            // This must stop the test before after[path] is read, since operator[] would insert a
            // null for a missing path. Paths that exist only in after are accepted, as edits may
            // add causali.
            ASSERT_TRUE(after.count(path)) << path;
            if (k == "stato") {
                // An edited employee may go from 0 to 1; any other change of state fails.
                EXPECT_TRUE(after[path] == value || after[path] == 1) << path;
            } else if (k != "h") {
                EXPECT_EQ(after[path], value) << path;
            }
        }
        // Walking after rather than before also covers hours in objects the edits added.
        for (const auto& [path, value] : after) {
            if (lastKey(path) == "h") {
                ASSERT_TRUE(value.is_number()) << path;
                EXPECT_GE(value.get<double>(), 0.0) << path;
            }
        }
    }
}

} // namespace

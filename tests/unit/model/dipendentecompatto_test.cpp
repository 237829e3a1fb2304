// An employee's compact form read as the rules read his tree, from the tree and from his bytes.

#include "modelfixture.h"
#include "presenze/model/ObjDipendenteU.h"
#include "presenze/model/dipendentecompatto.h"
#include "presenze/model/documentoricevuto.h"

#include <gtest/gtest.h>

namespace {

// Employees whose members are missing, mistyped or out of range in the ways a server or a
// restore point may write them.
std::vector<std::pair<const char*, TJson>> dipendentiStrani() {
    std::vector<std::pair<const char*, TJson>> casi;
    TJson d = fixture::dipendente();
    d["cau"].push_back(fixture::causale(1, 1, false, {{4, {5, 2.25}}, {4, {0.5}}, {31, {8}}}));
    d["cau"].push_back(fixture::causale(20, 2, true, {{4, {1.1}}, {0, {3}}, {32, {3}}}));
    casi.emplace_back("usual", d);

    TJson t = d;
    t["hlv"][2] = 7;                 // not an object
    t["hlv"][3]["h"] = "8";          // not a number
    t["hlv"][4]["ccnl"] = 7.0;       // a whole number written as a decimal
    t["hlv"][5]["ccnl"] = 7.5;       // not a whole number
    t["hlv"].push_back(t["hlv"][0]); // a 32nd entry
    t["cau"][0]["gg"][0]["g"] = 4.0; // a day written as a decimal
    t["cau"][0]["gg"][1]["cdc"][0]["h"] = nullptr;
    t["cau"][1]["decOrd"] = "true";                                                // not a boolean
    t["cau"][1]["iTp"] = "2";                                                      // not a number
    t["cau"].push_back({{"iTp", 1}, {"gg", {{{"g", 6}, {"cdc", {{{"h", 1}}}}}}}}); // no code
    t["cau"].push_back({{"cod", 9}, {"gg", "none"}});
    t["hlv"][6]["fs"] = 1;
    t["hlv"][7]["fs"] = 1.0;
    t["hlv"][8]["fs"] = true;
    t["stato"] = 2;
    t["codice"] = 417;
    t["nome"] = nullptr;
    t["assunzione"] = "2024-03-05";
    t["licenziamento"] = "2024-03-20T00:00:00";
    t["comunicazioni"] = 12;
    casi.emplace_back("odd members", t);

    TJson vuoto = TJson::object();
    casi.emplace_back("empty object", vuoto);
    TJson corto = fixture::dipendente(10, 3);
    corto["hlv"].erase(corto["hlv"].begin() + 9);
    corto["cau"] = TJson::object();
    corto["operazione"] = 1;
    casi.emplace_back("short plan, cau not a list", corto);
    TJson cdc = d;
    cdc["cau"][0]["gg"][1]["cdc"].push_back(3);
    cdc["stato"] = "2";
    casi.emplace_back("a split not an object", cdc);
    TJson gg = d;
    gg["cau"][1]["gg"].push_back(nullptr);
    casi.emplace_back("a day not an object", gg);
    return casi;
}

// The compact form reads each member as the document's rules read it from the tree.
TEST(DipendenteCompatto, ReadsAsTheRulesOnTheTree) {
    for (auto& [nome, dip] : dipendentiStrani()) {
        SCOPED_TRACE(nome);
        const TDipendenteCompatto c = TDipendenteCompatto::da(dip);
        TObjDipendente o(dip);
        EXPECT_EQ(c.modificabile, o.isModificabile());
        EXPECT_EQ(c.stato, jInt(jMember(dip, K_Stato)));
        EXPECT_EQ(c.codice, jText(jMember(dip, K_Codice)));
        EXPECT_EQ(c.cognome, jText(jMember(dip, K_Cognome)));
        EXPECT_EQ(c.nome, jText(jMember(dip, K_Nome)));
        EXPECT_EQ(c.conforme, verificaDocumentoPresenze(fixture::documento({dip})).isEmpty());
        for (const int tipo : {1, 2, 3}) {
            const TJson* prima = o.getjCauByTipoCausale(tipo);
            const int k = c.primaDelTipo(tipo);
            EXPECT_EQ(k >= 0 ? &(*jArray(dip, K_Cau))[std::size_t(k)] : nullptr, prima) << tipo;
        }
        for (int g = 1; g <= TDipendenteCompatto::kGiorni; ++g) {
            EXPECT_EQ(c.lavorabili[std::size_t(g)], o.getOre(g)) << g;
            EXPECT_EQ((c.festivi >> g) & 1u, o.isFestivita(g) ? 1u : 0u) << g;
            EXPECT_EQ((c.conPiano >> g) & 1u, pianoGiorno(dip, g) != nullptr ? 1u : 0u) << g;
            EXPECT_EQ(c.oreOrdinarieRicalcolate(g), o.getOreOrdinarieRicalcolate(g)) << g;
            const TJson* p = pianoGiorno(dip, g);
            const bool contratto = p != nullptr && jInt(jMember(*p, K_Ccnl)).value_or(0) != 0;
            EXPECT_EQ((c.conContratto >> g) & 1u, contratto ? 1u : 0u) << g;
        }
        EXPECT_EQ(c.conContratto & 1u, 0u);
        EXPECT_EQ(c.assunzione, jDate(jMember(dip, K_Assunzione)));
        EXPECT_EQ(c.licenziamento, jDate(jMember(dip, K_Licenziamento)));
        EXPECT_EQ(c.comunicazioni, jText(jMember(dip, K_Comunicazioni)));
        const TJson* cau = jArray(dip, K_Cau);
        ASSERT_EQ(c.causali.size(), cau != nullptr ? cau->size() : 0u);
        for (std::size_t k = 0; k < c.causali.size(); ++k) {
            const TJson& t = (*cau)[k];
            const TDipendenteCompatto::TCausale& x = c.causali[k];
            EXPECT_EQ(x.cod, jInt(jMember(t, K_Cod)));
            EXPECT_EQ(x.tipo, jInt(jMember(t, K_ITp)).value_or(0));
            EXPECT_EQ(x.decOrd, o.causale(t).isDecOrd());
            for (int g = 1; g <= TDipendenteCompatto::kGiorni; ++g)
                EXPECT_EQ(x.ore[std::size_t(g)], oreCausaleGiorno(t, g)) << k << " " << g;
        }
    }
}

// The odd employees as a server may write them, with repeated members, number forms and
// escapes that only the text shows.
std::string testoStrano() {
    std::vector<TJson> dips;
    for (auto& [nome, dip] : dipendentiStrani())
        dips.push_back(dip);
    std::string s = fixture::documento(std::move(dips)).dump(1);
    const auto sostituisci = [&s](const std::string& da, const std::string& a) {
        std::size_t volte = 0;
        for (std::size_t p = s.find(da); p != std::string::npos; p = s.find(da, p + a.size())) {
            s.replace(p, da.size(), a);
            ++volte;
        }
        return volte;
    };
    // The last of a repeated member counts; the first keeps its place.
    EXPECT_GT(sostituisci("\"h\": 8,", "\"h\": 3, \"h\": 8.0,"), 0u);
    EXPECT_GT(sostituisci("\"ccnl\": 7,", "\"ccnl\": 0, \"ccnl\": 7e0,"), 0u);
    EXPECT_GT(sostituisci("\"g\": 4,", "\"g\": 4, \"g\": 40e-1,"), 0u);
    EXPECT_GT(sostituisci("\"stato\": 0,", "\"stato\": 2, \"stato\": -0,"), 0u);
    EXPECT_GT(sostituisci("\"comunicazioni\": 12", "\"comunicazioni\": -0"), 0u);
    EXPECT_GT(sostituisci("\"codice\": 417", "\"codice\": \"x\", \"codice\": -0"), 0u);
    EXPECT_GT(sostituisci("\"fs\": 1,", "\"fs\": 0, \"fs\": 1,"), 0u);
    EXPECT_GT(sostituisci("\"nome\": \"Anna\"",
                          "\"comunicazioni\": \"caff\\u00e8 \\\"\\/\", \"nome\": \"Anna\""),
              0u);
    return s;
}

// Read from the received bytes, every employee is what his tree gives.
TEST(DipendenteCompatto, FromTheBytesAsFromTheTree) {
    const std::string testo = testoStrano();
    const TJson doc = TJson::parse(testo);
    const TJson& lista = doc["dipendenti"];
    const TDocumentoRicevuto ricevuto =
        TDocumentoRicevuto::indicizza(QByteArray::fromStdString(testo), lista.size());
    ASSERT_FALSE(ricevuto.isEmpty());
    const std::optional<std::vector<TDipendenteCompatto>> compatti = ricevuto.compatti();
    ASSERT_TRUE(compatti);
    ASSERT_EQ(compatti->size(), lista.size());
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const TDipendenteCompatto atteso = TDipendenteCompatto::da(lista[i]);
        EXPECT_EQ((*compatti)[i], atteso) << i;
        EXPECT_EQ((*compatti)[i].comunicazioni, atteso.comunicazioni) << i;
    }
    // A number no 64-bit type holds: that employee is read from his tree.
    const std::string grande = "{\"dipendenti\": [{\"stato\": 123456789012345678901234567890, "
                               "\"operazione\": \"0\"}, {\"stato\": 0, \"operazione\": 0}]}";
    const TDocumentoRicevuto g =
        TDocumentoRicevuto::indicizza(QByteArray::fromStdString(grande), 2);
    ASSERT_FALSE(g.isEmpty());
    const TJson albero = TJson::parse(grande);
    ASSERT_TRUE(g.compatti());
    EXPECT_EQ(g.compatti()->at(0), TDipendenteCompatto::da(albero["dipendenti"][0]));
    EXPECT_TRUE(g.compatti()->at(0).modificabile);
    EXPECT_TRUE(g.compatti()->at(1).modificabile);
}

// Read on any number of threads and with any kernel, the employees of a long month (many
// chunks, the odd ones spread over them) come out the same, in order, as their trees give;
// one employee that is not JSON fails the reading whichever chunk he lies in.
TEST(DipendenteCompatto, ThreadsAndKernelsGiveTheSameForms) {
    const std::vector<std::pair<const char*, TJson>> strani = dipendentiStrani();
    std::vector<TJson> dips;
    for (int i = 0; i < 700; ++i) {
        TJson d = strani[std::size_t(i) % strani.size()].second;
        d["x_ordine"] = i;
        dips.push_back(std::move(d));
    }
    const TJson doc = fixture::documento(dips);
    const std::string testo = doc.dump(1);
    std::vector<TDipendenteCompatto> attesi;
    for (const TJson& d : dips)
        attesi.push_back(TDipendenteCompatto::da(d));
    std::string storto = testo;
    const std::size_t p = storto.rfind("\"x_ordine\": 650");
    ASSERT_NE(p, std::string::npos);
    storto.replace(p, 15, "\"x_ordine\": 65O");
    for (const TNucleoScansione::TTipo tipo :
         {TNucleoScansione::TTipo::Generico, TNucleoScansione::TTipo::Sse2,
          TNucleoScansione::TTipo::Avx2}) {
        const TNucleoScansione nucleo(tipo);
        const TDocumentoRicevuto r =
            TDocumentoRicevuto::indicizza(QByteArray::fromStdString(testo), dips.size(), nucleo);
        const TDocumentoRicevuto s =
            TDocumentoRicevuto::indicizza(QByteArray::fromStdString(storto), dips.size(), nucleo);
        ASSERT_FALSE(r.isEmpty());
        ASSERT_FALSE(s.isEmpty());
        for (const int fili : {1, 2, 8}) {
            SCOPED_TRACE(std::to_string(fili) + " threads, kernel " +
                         std::to_string(int(nucleo.tipo())));
            const auto compatti = r.compatti(fili);
            ASSERT_TRUE(compatti);
            ASSERT_EQ(*compatti, attesi);
            EXPECT_FALSE(s.compatti(fili));
        }
    }
}

} // namespace

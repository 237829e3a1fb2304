// The undo copies: read back exactly, untouched by later edits, encodings reused within a
// generation, restores, employees decoded one by one.

#include "modelfixture.h"
#include "presenze/model/ObjDipendenteU.h"
#include "presenze/model/statopresenze.h"

#include <gtest/gtest.h>

namespace {

// Builds employees coded 100, 101 and 102, each with 8 hours on day 2 under causale 1. A new
// document is built per call, so a test can call it again to get the untouched original.
TJson treDipendenti() {
    std::vector<TJson> dips;
    for (int i = 0; i < 3; ++i) {
        TJson d = fixture::dipendente(5);
        d["codice"] = 100 + i;
        d["cau"].push_back(fixture::causale(1, 1, false, {{2, {8}}}));
        dips.push_back(std::move(d));
    }
    TJson doc = fixture::documento(std::move(dips));
    // A member after "dipendenti", so comparing whole documents also covers what follows the
    // employees.
    doc["dopo"] = "ultimo membro";
    return doc;
}

TEST(Snapshot, ReadsBackIdenticalInOrderAndNumberForm) {
    const char* text =
        R"({"codice_azienda":12,"codice_unita_produttiva":-1,"dal":"2024-03-01","al":"2024-03-31",)"
        R"("dipendenti":[{"codice":"007","licenziamento":null,"stato":0,"hlv":[{"h":8,"x":7.5}],)"
        R"("cau":[{"cod":1,"decOrd":false,"gg":[{"g":1,"cdc":[{"cod":10,"h":8.0},{"cod":2,)"
        R"("h":0.1}]}]}],"z":-3},{"codice":1}],"fine":{"big":18446744073709551615,"e":1e-05,)"
        R"("s":"àè"}})";
    const TJson doc = TJson::parse(text);
    TArchivioStati archivio;
    TRegistroModifiche registro;
    const TStatoPresenze s = archivio.scatta(doc, 1, registro);
    // Compared as text because the dump tells 8 from 8.0 and shows the order of members, which
    // comparing values could let pass.
    EXPECT_EQ(s.documento().dump(), text);

    // With "dipendenti" a string there are no employees to encode singly, yet the whole document
    // must still come back.
    const TJson senzaDipendenti = TJson::parse(R"({"a":1,"dipendenti":"x"})");
    EXPECT_EQ(archivio.scatta(senzaDipendenti, 2, registro).documento(), senzaDipendenti);
    EXPECT_TRUE(TStatoPresenze().isEmpty());
    EXPECT_TRUE(TStatoPresenze().documento().is_null());
}

TEST(Snapshot, LaterEditsDoNotReachAnEarlierCopy) {
    TJson doc = treDipendenti();
    TArchivioStati archivio;
    TRegistroModifiche registro;
    const TStatoPresenze s1 = archivio.scatta(doc, 1, registro);
    // Taken after s1 and before the edit: the reference that s1 must still match at the end.
    const TJson originale = doc;

    // Works on the element inside doc, so the edit below changes doc itself, as the 6.0 read from
    // s2 confirms.
    TObjDipendente od(doc["dipendenti"][1], 1, &registro);
    const TJson* ordinarie = od.getjCauByTipoCausale(1);
    ASSERT_NE(ordinarie, nullptr);
    od.segnaModificato();
    ASSERT_TRUE(od.causale(*ordinarie).setOreDelGiorno(2, 6));
    const TStatoPresenze s2 = archivio.scatta(doc, 1, registro);

    EXPECT_EQ(s1.documento(), originale);
    EXPECT_EQ(s2.documento(), doc);
    EXPECT_EQ(s2.documento()["dipendenti"][1]["cau"][0]["gg"][0]["cdc"][0]["h"], 6.0);
}

TEST(Snapshot, UnmarkedEmployeesReuseTheLastEncoding) {
    TJson doc = treDipendenti();
    TArchivioStati archivio;
    TRegistroModifiche registro;
    // The returned copy is dropped; the call is needed for the encodings it leaves in the archive,
    // which the next copy of generation 1 reuses.
    archivio.scatta(doc, 1, registro);

    // Changed behind the register's back: the copy keeps the encoding of the last one.
    doc["dipendenti"][0]["stato"] = 1;
    // This edit goes through the register with index 2, so employee 2 is encoded anew while
    // employee 0 keeps its old "stato" of 0.
    TObjCausale oc(doc["dipendenti"][2], doc["dipendenti"][2]["cau"][0], 2, &registro);
    ASSERT_TRUE(oc.setOreDelGiorno(2, 4));
    const TJson copia = archivio.scatta(doc, 1, registro).documento();
    EXPECT_EQ(copia["dipendenti"][0]["stato"], 0);
    EXPECT_EQ(copia["dipendenti"][2], doc["dipendenti"][2]);

    // segnaTutto encodes everything again.
    registro.segnaTutto();
    EXPECT_EQ(archivio.scatta(doc, 1, registro).documento(), doc);
}

TEST(Snapshot, AnotherGenerationIsEncodedInFull) {
    TArchivioStati archivio;
    TRegistroModifiche registro;
    TJson a = treDipendenti();
    archivio.scatta(a, 1, registro);
    // Another document of the same shape, even at the same address: a new generation.
    a["dipendenti"][1]["cognome"] = "Bianchi";
    // Nothing was marked, yet "Bianchi" is in the copy: moving from generation 1 to 2 is enough to
    // drop the old encodings.
    EXPECT_EQ(archivio.scatta(a, 2, registro).documento(), a);
    // The same generation with unmarked changes reuses the last encoding.
    a["dipendenti"][1]["cognome"] = "Verdi";
    EXPECT_EQ(archivio.scatta(a, 2, registro).documento()["dipendenti"][1]["cognome"], "Bianchi");
}

TEST(Snapshot, RestoreBecomesTheBaseOfTheNextCopy) {
    TJson doc = treDipendenti();
    TArchivioStati archivio;
    TRegistroModifiche registro;
    const TStatoPresenze s1 = archivio.scatta(doc, 1, registro);
    TObjDipendente(doc["dipendenti"][0], 0, &registro).setOreLavorabili(1, 3);
    const TStatoPresenze s2 = archivio.scatta(doc, 1, registro);

    // The restored document starts generation 2, and the next copy must be taken with that same
    // number to build on s1.
    doc = archivio.ripristina(s1, 2, registro);
    EXPECT_EQ(doc, s1.documento());
    TObjDipendente(doc["dipendenti"][2], 2, &registro).setComunicazioni(QStringLiteral("nota"));
    const TJson s3 = archivio.scatta(doc, 2, registro).documento();
    EXPECT_EQ(s3, doc);
    // Day 1 of employee 0 was 8 in s1 and 3 in s2. Employee 0 is unmarked since the restore, so
    // reading 8 proves the base is s1 and not the latest copy.
    EXPECT_EQ(s3["dipendenti"][0]["hlv"][0]["h"], 8);
    EXPECT_EQ(s2.documento()["dipendenti"][0]["hlv"][0]["h"], 3.0);
}

TEST(Snapshot, EmployeesAreDecodedOneByOne) {
    TJson doc = treDipendenti();
    TArchivioStati archivio;
    TRegistroModifiche registro;
    const TStatoPresenze s = archivio.scatta(doc, 1, registro);
    // Left unmarked on purpose: s must not see it, and the later copy of generation 1 still reuses
    // the old encoding of employee 1.
    doc["dipendenti"][1]["cognome"] = "Bianchi";
    ASSERT_EQ(s.numeroDipendenti(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(s.dipendente(i), treDipendenti()["dipendenti"][i]) << i;
    EXPECT_TRUE(s.dipendente(3).is_null());

    // Shared or equal encodings are the same employee; an edit or a missing one is not.
    TObjDipendente(doc["dipendenti"][2], 2, &registro).setOreLavorabili(1, 3);
    const TStatoPresenze dopo = archivio.scatta(doc, 1, registro);
    // Generation 5 encodes a fresh document in full, so employee 0 matches s by equal content and
    // not by a shared encoding.
    const TStatoPresenze ricodificato = archivio.scatta(treDipendenti(), 5, registro);
    const TStatoPresenze due =
        archivio.scatta(fixture::documento({doc["dipendenti"][0]}), 6, registro);
    // Index 1 of dopo is the same employee despite "Bianchi", which was never marked; index 2 was
    // marked and differs. Index 1 of due is missing on one side and index 3 of ricodificato on
    // both: neither counts as the same.
    const std::tuple<const TStatoPresenze*, std::size_t, bool> casi[] = {
        {&dopo, 0, true}, {&dopo, 1, true}, {&dopo, 2, false},         {&ricodificato, 0, true},
        {&due, 0, true},  {&due, 1, false}, {&ricodificato, 3, false},
    };
    for (const auto& [altro, i, atteso] : casi)
        EXPECT_EQ(s.stessoDipendente(*altro, i), atteso) << i;

    const TStatoPresenze senza = archivio.scatta(TJson{{"dipendenti", "x"}}, 2, registro);
    EXPECT_EQ(senza.numeroDipendenti(), 0u);
    EXPECT_TRUE(senza.dipendente(0).is_null());
    EXPECT_TRUE(TStatoPresenze().dipendente(0).is_null());
}

} // namespace

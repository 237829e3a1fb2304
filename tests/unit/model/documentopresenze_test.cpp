// The document's owner: the month's path, replacements and writes announced, undo copies taken
// and restored, and the month as loaded kept.

#include "modelfixture.h"
#include "presenze/model/documentopresenze.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Company 12, unit 3 and the first and last day, as the path test spells them out.
const TMesePresenze kMarzo{12, 3, QDate(2024, 3, 1), QDate(2024, 3, 31)};

// Two employees with codes 100 and 101. Each has causale 1 of type 1, with 8 hours on day 4, and
// causale 20 of type 2 without hours. A new tree is built on each call, so a test may change its
// own.
TJson dueDipendenti() {
    std::vector<TJson> dips;
    for (int i = 0; i < 2; ++i) {
        TJson d = fixture::dipendente();
        d["codice"] = 100 + i;
        d["cau"].push_back(fixture::causale(1, 1, false, {{4, {8}}}));
        d["cau"].push_back(fixture::causale(20, 2, true));
        dips.push_back(std::move(d));
    }
    return fixture::documento(std::move(dips));
}

TEST(DocumentoPresenze, MonthPath) {
    // The unit enters the query only when positive: both -1 and 0 leave it out. The resource name
    // goes into the path as given.
    const std::tuple<TMesePresenze, const char*, const char*> casi[] = {
        {kMarzo, "presenze",
         "aziende/12/presenze?dal=2024-03-01&al=2024-03-31&codice_unita_produttiva=3"},
        {{12, -1, QDate(2024, 2, 1), QDate(2024, 2, 29)},
         "presenze.pdf",
         "aziende/12/presenze.pdf?dal=2024-02-01&al=2024-02-29"},
        {{40, 0, QDate(2024, 1, 1), QDate(2024, 1, 31)},
         "presenze",
         "aziende/40/presenze?dal=2024-01-01&al=2024-01-31"},
    };
    for (const auto& [mese, risorsa, atteso] : casi)
        EXPECT_EQ(percorsoMese(mese, risorsa), atteso);
}

TEST(DocumentoPresenze, EveryReplacementIsAnnouncedAroundANewGeneration) {
    TDocumentoPresenze d;
    EXPECT_FALSE(d.isCaricato());
    EXPECT_EQ(d.numeroDipendenti(), 0);
    EXPECT_FALSE(d.dipendente(0));

    // What a listener sees between the two signals.
    QStringList visto;
    // The handlers query the document while the signal is being delivered, so each string records
    // what a listener can read then: the old generation and count before, the new ones after.
    // Loading two employees gives "prima 0 0", then "dopo 1 2".
    QObject::connect(&d, &TDocumentoPresenze::documentoInSostituzione, [&] {
        visto << QStringLiteral("prima %1 %2").arg(d.generazione()).arg(d.numeroDipendenti());
    });
    QObject::connect(&d, &TDocumentoPresenze::documentoSostituito, [&] {
        visto << QStringLiteral("dopo %1 %2").arg(d.generazione()).arg(d.numeroDipendenti());
    });

    d.carica(dueDipendenti(), kMarzo);
    EXPECT_TRUE(d.isCaricato());
    EXPECT_EQ(d.mese(), kMarzo);
    ASSERT_TRUE(d.periodo());
    EXPECT_EQ(d.periodo()->al, QDate(2024, 3, 31));
    TJson uno = dueDipendenti();
    // Drops the second employee, so the replacement shows up as a count of 1 under generation 2.
    uno["dipendenti"].erase(1);
    d.sostituisci(uno);
    EXPECT_EQ(d.mese(), kMarzo); // a restore keeps the month
    d.chiudi();
    EXPECT_FALSE(d.isCaricato());
    EXPECT_TRUE(d.documento().is_null());
    EXPECT_EQ(visto, QStringList({"prima 0 0", "dopo 1 2", "prima 1 2", "dopo 2 1", "prima 2 1",
                                  "dopo 3 0"}));
}

TEST(DocumentoPresenze, AccessorWritesAreAnnouncedAndReachTheUndoCopies) {
    TDocumentoPresenze d;
    d.carica(dueDipendenti(), kMarzo);
    // The spies are attached after the load, so they count only what the accessors write.
    QSignalSpy giorni(&d, &TDocumentoPresenze::oreGiornoModificate);
    QSignalSpy causali(&d, &TDocumentoPresenze::causaliDipendenteModificate);
    QSignalSpy dati(&d, &TDocumentoPresenze::datiDipendenteModificati);
    const TStatoPresenze prima = d.scattaStato();

    TObjDipendente od = *d.dipendente(1);
    od.segnaModificato();
    // Type 2 finds causale 20, which has no hours yet, so setting 3 on day 5 is a real change.
    const TJson* assenza = od.getjCauByTipoCausale(2);
    ASSERT_NE(assenza, nullptr);
    ASSERT_TRUE(od.causale(*assenza).setOreDelGiorno(5, 3));
    // Announces day 5 a second time, hence two equal entries in `giorni`: one from the hours set,
    // one from this recalculation.
    od.ricalcolaOreOrdinarie(5);
    ASSERT_NE(od.aggiungiCausale(30, 3, false, false), nullptr);
    EXPECT_EQ(od.aggiungiCausale(30, 3, false, false), nullptr); // refused: nothing to tell
    od.setComunicazioni(QStringLiteral("nota"));
    TObjCausale oc(od.JSONDipendente(), *od.getjCauByCodiceCausale(1), od.indice(), nullptr);

    ASSERT_EQ(giorni.size(), 2);
    EXPECT_EQ(giorni[0], QVariantList({1, 5}));
    EXPECT_EQ(giorni[1], QVariantList({1, 5}));
    EXPECT_EQ(causali.size(), 1);
    EXPECT_EQ(dati.size(), 2); // "stato" 0 -> 1, then the notes
    for (const QSignalSpy* spy : {&causali, &dati})
        EXPECT_EQ(spy->front().front().toInt(), 1);

    // The next copy holds every announced change; employee 0 kept its encoding.
    const TStatoPresenze dopo = d.scattaStato();
    EXPECT_EQ(dopo.documento(), d.documento());
    EXPECT_NE(dopo.documento(), prima.documento());

    // Taken back in place: the one employee that differs is decoded and announced, nothing
    // is replaced, and the copies go on from it.
    QSignalSpy sostituito(&d, &TDocumentoPresenze::documentoSostituito);
    // Emptied so that the checks after the restore see only the signals it sends.
    causali.clear();
    dati.clear();
    // Restoring a copy of the same employees works in place, so the generation must not move. Code
    // that watches it for replacements has to follow the per-employee signals as well.
    const std::uint64_t generazione = d.generazione();
    d.ripristinaStato(prima);
    EXPECT_EQ(d.documento(), prima.documento());
    EXPECT_EQ(d.generazione(), generazione);
    EXPECT_EQ(sostituito.size(), 0);
    EXPECT_EQ(causali, QList<QVariantList>({{1}}));
    EXPECT_EQ(dati, QList<QVariantList>({{1}}));
    // An accessor taken before reads the restored employee.
    EXPECT_EQ(od.dipendente(), prima.documento()["dipendenti"][1]);
    // Edits the employee the restore did not touch. The next copy must join this change with the
    // restored employee 1. Day 2 is stored at index 1 of "hlv", as days count from 1.
    d.dipendente(0)->setOreLavorabili(2, 4);
    const TJson copia = d.scattaStato().documento();
    EXPECT_EQ(copia, d.documento());
    EXPECT_EQ(copia["dipendenti"][0]["hlv"][1]["h"], 4.0);
    EXPECT_EQ(copia["dipendenti"][1], prima.documento()["dipendenti"][1]);
}

// Undo and redo in any order over copies taken between edits: each restore gives back
// exactly the copy, whatever it kept of the live document.
TEST(DocumentoPresenze, RestoresInAnyOrderGiveBackTheirCopy) {
    std::vector<TJson> dips;
    for (int i = 0; i < 6; ++i) {
        TJson d = fixture::dipendente();
        d["codice"] = 200 + i;
        d["cau"].push_back(fixture::causale(1, 1, false, {{4, {8}}, {5, {8}}}));
        dips.push_back(std::move(d));
    }
    TDocumentoPresenze d;
    d.carica(fixture::documento(std::move(dips)), kMarzo);
    // `stati` and `attesi` grow together: entry k of the second is the full tree at the moment
    // copy k was taken.
    std::vector<TStatoPresenze> stati{d.scattaStato()};
    std::vector<TJson> attesi{d.documento()};
    // A fixed seed makes each run repeat the same steps, so a failing step number can be
    // reproduced. The arithmetic wraps modulo 2^32, and the upper bits are used because the low
    // bits of such a generator repeat quickly.
    std::uint32_t seme = 12345;
    auto caso = [&seme](std::uint32_t n) {
        seme = seme * 1103515245u + 12345u;
        return (seme >> 16) % n;
    };
    for (int passo = 0; passo < 300; ++passo) {
        // About one step in three goes back to a random earlier copy. Copies are not discarded, so
        // later edits branch off from whichever state was restored last.
        if (caso(3) == 0) {
            const std::size_t k = caso(std::uint32_t(stati.size()));
            d.ripristinaStato(stati[k]);
            ASSERT_EQ(d.documento(), attesi[k]) << "step " << passo;
        } else {
            // The accessor is a copy of the returned object but writes to the document itself,
            // which is why the next copy must show the change.
            TObjDipendente o = *d.dipendente(int(caso(6)));
            if (const TJson* c = o.getjCauByTipoCausale(1))
                o.causale(*c).setOreDelGiorno(1 + int(caso(31)), double(caso(9)));
            if (caso(4) == 0)
                o.setComunicazioni(QStringLiteral("nota %1").arg(passo));
            stati.push_back(d.scattaStato());
            attesi.push_back(d.documento());
        }
    }
}

TEST(DocumentoPresenze, ANewLoadIsEncodedInFull) {
    TDocumentoPresenze d;
    d.carica(dueDipendenti(), kMarzo);
    // The result is dropped on purpose: the call only gives the document a last copy that the next
    // load could wrongly build on.
    d.scattaStato();
    // Same shape, another document: nothing of the last copy may be reused.
    TJson altro = dueDipendenti();
    altro["dipendenti"][0]["cognome"] = "Bianchi";
    d.carica(altro, kMarzo);
    EXPECT_EQ(d.scattaStato().documento(), altro);
}

TEST(DocumentoPresenze, TheLoadedMonthIsKeptUntilTheNextLoadOrClose) {
    TDocumentoPresenze d;
    // Readers see the copy and its generation when the load is announced.
    std::vector<std::pair<bool, bool>> visto;
    // The first flag tells whether the current document is the loaded one, the second whether no
    // loaded copy is kept.
    QObject::connect(&d, &TDocumentoPresenze::documentoSostituito, [&] {
        visto.emplace_back(d.generazione() == d.generazioneCaricata(), d.statoCaricato().isEmpty());
    });
    const TJson caricato = dueDipendenti();
    d.carica(caricato, kMarzo);
    EXPECT_EQ(d.statoCaricato().documento(), caricato);

    TObjDipendente od = *d.dipendente(0);
    const TJson* ordinarie = od.getjCauByTipoCausale(1);
    ASSERT_NE(ordinarie, nullptr);
    ASSERT_TRUE(od.causale(*ordinarie).setOreDelGiorno(4, 2));
    const TStatoPresenze modificato = d.scattaStato();
    EXPECT_EQ(modificato.documento(), d.documento());
    // With one employee left, the two-employee copy no longer fits in place. Restoring it
    // therefore announces a replacement, unlike the restore of a matching document.
    TJson uno = caricato;
    uno["dipendenti"].erase(1);
    d.sostituisci(uno);
    d.ripristinaStato(modificato);
    EXPECT_EQ(d.documento(), modificato.documento());
    // Neither the edit, the replacement nor the restore touched the loaded copy.
    EXPECT_EQ(d.statoCaricato().documento(), caricato);

    TJson altro = caricato;
    altro["dipendenti"][1]["cognome"] = "Bianchi";
    d.carica(altro, kMarzo);
    EXPECT_EQ(d.statoCaricato().documento(), altro);
    d.chiudi();
    EXPECT_TRUE(d.statoCaricato().isEmpty());
    // One pair per announcement: load, replacement, restore, second load, close. Only the loads
    // match the loaded generation, and only the close leaves no copy.
    EXPECT_EQ(visto,
              (std::vector<std::pair<bool, bool>>{
                  {true, false}, {false, false}, {false, false}, {true, false}, {false, true}}));
}

} // namespace

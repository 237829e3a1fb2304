// A save sends the month as received but for the employees changed, and a month read from its
// bytes is checked as its tree is.

#include "modelfixture.h"
#include "presenze/model/documentopresenze.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const TMesePresenze kMarzo{12, 3, QDate(2024, 3, 1), QDate(2024, 3, 31)};

// Three employees, as a server may write them: indented, with number forms, escapes,
// non-ASCII text and members this client does not know, kept in the text as they are.
std::string ricevuto() {
    std::string s =
        fixture::documento({fixture::dipendente(), fixture::dipendente(), fixture::dipendente()})
            .dump(2);
    const auto sostituisci = [&s](const std::string& da, const std::string& a, bool tutti) {
        for (std::size_t p = s.find(da); p != std::string::npos; p = s.find(da, p + a.size())) {
            s.replace(p, da.size(), a);
            if (!tutti)
                break;
        }
    };
    // Each employee gets odd members before its code; the root, before its company.
    sostituisci("\"codice\": 101",
                "\"x_numeri\": [1.0, 1e2, -0, -0.0, 0.30000000000000004441, 1E-7],\n"
                "      \"x_testo\": \"caff\\u00e8 \\\"doppio\\\"\\n\\/ Società 日本\",\n"
                "      \"codice\": 101",
                true);
    sostituisci("\"codice_azienda\": 12",
                "\"x_radice\": {\"a\": [ ], \"b\": { }, \"c\": null},\n  \"codice_azienda\": 12",
                false);
    return s + "\n";
}

struct TCaricato {
    std::string bytes;
    TDocumentoPresenze doc;
    explicit TCaricato(std::string b) : bytes(std::move(b)) {
        doc.carica(TJson::parse(bytes), kMarzo, QByteArray::fromStdString(bytes));
    }
    TJson inviato() const { return TJson::parse(doc.daInviare().toStdString()); }
};

TEST(DocumentoRicevuto, AnUneditedMonthIsSentAsReceived) {
    TCaricato c(ricevuto());
    EXPECT_EQ(c.doc.daInviare().toStdString(), c.bytes);
    // A byte-order mark in front is not sent back.
    TCaricato bom("\xEF\xBB\xBF" + ricevuto());
    EXPECT_EQ(bom.doc.daInviare().toStdString(), ricevuto());
}

TEST(DocumentoRicevuto, EditsUndoneAreSentAsReceived) {
    TCaricato c(ricevuto());
    const TStatoPresenze caricato = c.doc.scattaStato();
    c.doc.dipendente(0)->setComunicazioni(QStringLiteral("a"));
    c.doc.dipendente(2)->setComunicazioni(QStringLiteral("b"));
    const TStatoPresenze modificato = c.doc.scattaStato();
    EXPECT_NE(c.doc.daInviare().toStdString(), c.bytes);
    c.doc.ripristinaStato(caricato);
    EXPECT_EQ(c.doc.daInviare().toStdString(), c.bytes);
    // Redone, the edits are sent again.
    c.doc.ripristinaStato(modificato);
    EXPECT_EQ(c.inviato(), c.doc.documento());
    EXPECT_NE(c.doc.daInviare().toStdString(), c.bytes);
}

TEST(DocumentoRicevuto, AnEditedEmployeeIsSerialisedAndTheOthersKeepTheirBytes) {
    TCaricato c(ricevuto());
    TObjDipendente o = *c.doc.dipendente(1);
    o.setComunicazioni(QStringLiteral("nota"));
    const std::string inviato = c.doc.daInviare().toStdString();
    // The same value, members in the same order, as the whole tree.
    EXPECT_EQ(TJson::parse(inviato), c.doc.documento());
    // The untouched employees and the root's own text are there byte for byte: every odd
    // form but those of the edited employee.
    const std::string forme = "[1.0, 1e2, -0, -0.0, 0.30000000000000004441, 1E-7]";
    std::size_t volte = 0;
    for (std::size_t p = inviato.find(forme); p != std::string::npos;
         p = inviato.find(forme, p + 1))
        ++volte;
    EXPECT_EQ(volte, 2u);
    EXPECT_NE(inviato.find("\"x_radice\": {\"a\": [ ], \"b\": { }, \"c\": null}"),
              std::string::npos);
    EXPECT_NE(inviato.find(c.doc.jsonDipendente(1)->dump()), std::string::npos);
}

// The same gestures on a month read from its bytes, employees parsed when first needed, and
// on the whole tree: undo copies keep untouched employees as their received text, every copy
// taken back gives the document it was taken of, what is sent is always that document, and
// every compact form is what the tree gives.
TEST(DocumentoRicevuto, RandomEditsAndUndoStepsAlwaysSendTheTree) {
    const std::string bytes = ricevuto();
    TDocumentoPresenze pigro;
    pigro.carica(TMeseRicevuto::leggi(QByteArray::fromStdString(bytes)), kMarzo);
    TDocumentoPresenze intero;
    intero.carica(TJson::parse(bytes), kMarzo);
    std::vector<std::pair<TStatoPresenze, TStatoPresenze>> stati{
        {pigro.statoCaricato(), intero.statoCaricato()}};
    std::vector<TJson> alberi{intero.documento()};
    std::uint32_t seme = 4242;
    auto caso = [&seme](std::uint32_t n) {
        seme = seme * 1103515245u + 12345u;
        return (seme >> 16) % n;
    };
    const auto uguali = [&](int passo) {
        ASSERT_EQ(TJson::parse(pigro.daInviare().toStdString()), intero.documento())
            << "step " << passo;
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(*pigro.compatto(i), TDipendenteCompatto::da(*intero.jsonDipendente(i)))
                << "step " << passo << " employee " << i;
    };
    uguali(-1);
    // The month as loaded reads as its tree, from text and from CBOR.
    for (int i = 0; i < 3; ++i) {
        const TDipendenteCompatto atteso =
            TDipendenteCompatto::da(intero.statoCaricato().dipendente(std::size_t(i)));
        EXPECT_EQ(pigro.statoCaricato().compatto(std::size_t(i)), atteso);
        EXPECT_EQ(intero.statoCaricato().compatto(std::size_t(i)), atteso);
    }
    for (int passo = 0; passo < 200; ++passo) {
        const std::uint32_t gesto = caso(5);
        const int i = int(caso(3));
        const int giorno = 1 + int(caso(31));
        const double ore = double(caso(9));
        const std::uint32_t k = caso(std::uint32_t(stati.size()));
        for (TDocumentoPresenze* d : {&pigro, &intero}) {
            switch (gesto) {
            case 0:
                d->ripristinaStato(d == &pigro ? stati[k].first : stati[k].second);
                break;
            case 1: {
                TObjDipendente o = *d->dipendente(i);
                if (!o.rimuoviCausale(30))
                    o.aggiungiCausale(30, 2, false, true);
                break;
            }
            case 2:
                d->dipendente(i)->setComunicazioni(QStringLiteral("n%1").arg(passo));
                break;
            default: {
                TObjDipendente o = *d->dipendente(i);
                if (const TJson* cau = o.getjCauByCodiceCausale(30))
                    o.causale(*cau).setOreDelGiorno(giorno, ore);
                break;
            }
            }
        }
        if (gesto == 0) {
            ASSERT_EQ(intero.documento(), alberi[k]) << "step " << passo;
        }
        uguali(passo);
        stati.emplace_back(pigro.scattaStato(), intero.scattaStato());
        alberi.push_back(intero.documento());
    }
}

// A month of many employees: their trees parsed at once ahead of a write change nothing that
// is sent; a day written for every employee is copied for undo on every core, and every copy
// taken back gives the document it was taken of, as on the whole tree.
TEST(DocumentoRicevuto, AWholeDayOfALongMonthIsPreparedCopiedAndUndoneAsTheTree) {
    std::vector<TJson> dips;
    for (int i = 0; i < 300; ++i) {
        dips.push_back(fixture::dipendente());
        dips.back()["codice"] = 1000 + i;
    }
    const std::string bytes = fixture::documento(dips).dump(1);
    TDocumentoPresenze pigro;
    pigro.carica(TMeseRicevuto::leggi(QByteArray::fromStdString(bytes)), kMarzo);
    TDocumentoPresenze intero;
    intero.carica(TJson::parse(bytes), kMarzo);
    std::vector<int> tutti{-1, 300, 5, 5};
    for (int i = 0; i < 300; ++i)
        tutti.push_back(i);
    pigro.preparaScrittura(tutti);
    EXPECT_EQ(pigro.daInviare().toStdString(), bytes);
    EXPECT_EQ(pigro.documento(), intero.documento());

    const TStatoPresenze primaP = pigro.scattaStato();
    const TStatoPresenze primaI = intero.scattaStato();
    for (TDocumentoPresenze* d : {&pigro, &intero}) {
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(d->dipendente(i)->setOreLavorabili(5, 6));
    }
    const TJson scritto = intero.documento();
    ASSERT_EQ(pigro.documento(), scritto);
    const TStatoPresenze dopoP = pigro.scattaStato();
    const TStatoPresenze dopoI = intero.scattaStato();
    EXPECT_EQ(dopoP.documento(), scritto);
    EXPECT_EQ(dopoI.documento(), scritto);
    pigro.ripristinaStato(primaP);
    intero.ripristinaStato(primaI);
    EXPECT_EQ(pigro.documento(), TJson::parse(bytes));
    EXPECT_EQ(intero.documento(), TJson::parse(bytes));
    EXPECT_EQ(pigro.daInviare().toStdString(), bytes);
    pigro.ripristinaStato(dopoP);
    EXPECT_EQ(pigro.documento(), scritto);
    EXPECT_EQ(TJson::parse(pigro.daInviare().toStdString()), scritto);
}

// Read from its bytes, a month is told JSON or not, and checked, as its whole tree is; an
// employee out of shape is found whichever employee he is.
TEST(DocumentoRicevuto, AMonthReadFromItsBytesIsCheckedAsTheTree) {
    const std::string buono = ricevuto();
    const auto conDipendente = [&](const std::string& testo) {
        std::string s = buono;
        const std::size_t p = s.find("\"dipendenti\": [") + 16;
        return s.insert(p, testo + ",");
    };
    std::string senzaAzienda = buono;
    senzaAzienda.replace(senzaAzienda.find("\"codice_azienda\""), 16, "\"x_azienda\"");
    std::string terzoStorto = buono;
    terzoStorto.replace(terzoStorto.rfind("\"hlv\": ["), 8, "\"hlv\": 7, \"y\": [");
    const std::pair<const char*, std::string> casi[] = {
        {"good", buono},
        {"byte-order mark", "\xEF\xBB\xBF" + buono},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + buono},
        {"empty", ""},
        {"blanks", " \n"},
        {"not JSON", "<html>"},
        {"cut short", buono.substr(0, buono.size() / 2)},
        {"a list", "[1, 2]"},
        {"no company", senzaAzienda},
        {"third employee's plan not a list", terzoStorto},
        {"a day not an object", conDipendente("{\"cau\": [{\"gg\": [7]}]}")},
        {"an employee not an object", conDipendente("7")},
        {"a bad literal in an unknown member", conDipendente("{\"x\": tru}")},
        {"a bad literal in a read member", conDipendente("{\"licenziamento\": nuld}")},
        {"a bad word in a read member", conDipendente("{\"cau\": [{\"decOrd\": ture}]}")},
        {"a bad number in an unknown member", conDipendente("{\"x\": [01]}")},
        {"a control character in a string", conDipendente("{\"x\": \"a\tb\"}")},
        {"a bad escape", conDipendente("{\"x\": \"\\q\"}")},
        {"two lists", "{\"dipendenti\": [], " + buono.substr(1)},
        {"the list's key escaped", "{\"dipend\\u0065nti\": [], " + buono.substr(1)},
        {"a list in a root member", "{\"x\": {\"dipendenti\": [{}]}, " + buono.substr(1)},
        {"braces and quotes in text", conDipendente("{\"x\": \"}]\\\"{[\", \"y\": [{}]}")},
        {"no comma between employees", conDipendente("{} ")},
        {"two commas", conDipendente("{},")},
        {"a comma after the last", buono.substr(0, buono.rfind(']')) + ",]}"},
        {"brackets crossed", conDipendente("{\"x\": [}]")},
        {"text after the root", buono + "x"},
        {"a second root", buono + "{}"},
    };
    for (const auto& [nome, testo] : casi) {
        SCOPED_TRACE(nome);
        const QByteArray bytes = QByteArray::fromStdString(testo);
        const TMeseRicevuto letto = TMeseRicevuto::leggi(bytes);
        std::string_view t = testo;
        if (t.starts_with("\xEF\xBB\xBF"))
            t.remove_prefix(3);
        // One mark at most: the reader below would skip a second one as well.
        const bool dueSegni = t.starts_with("\xEF\xBB\xBF");
        const bool vuoto = QByteArray::fromStdString(std::string(t)).trimmed().isEmpty();
        const TJson albero = dueSegni ? TJson(TJson::value_t::discarded)
                             : vuoto  ? TJson()
                                      : TJson::parse(t, nullptr, false);
        ASSERT_EQ(letto.isJson(), !albero.is_discarded());
        if (!letto.isJson())
            continue;
        EXPECT_EQ(letto.problema(), verificaDocumentoPresenze(albero));
        if (!letto.problema().isEmpty())
            continue;
        TDocumentoPresenze doc;
        doc.carica(letto, kMarzo);
        EXPECT_EQ(doc.documento(), albero);
    }
}

TEST(DocumentoRicevuto, WithoutUsableBytesTheWholeTreeIsSent) {
    const TJson doc = TJson::parse(ricevuto());
    const std::string intero = doc.dump();
    const std::string rip = ricevuto();
    const std::string dueListe = "{\"dipendenti\": [], " + rip.substr(1);
    const std::pair<const char*, std::string> casi[] = {
        {"none", ""},
        {"another document's", fixture::documento({fixture::dipendente()}).dump()},
        {"two employee lists", dueListe},
        {"not JSON", "{\"dipendenti\": [{]"},
    };
    for (const auto& [nome, bytes] : casi) {
        SCOPED_TRACE(nome);
        TDocumentoPresenze d;
        d.carica(doc, kMarzo, QByteArray::fromStdString(bytes));
        EXPECT_EQ(d.daInviare().toStdString(), intero);
    }
    // A restore point put in its place is sent whole too.
    TCaricato c(rip);
    c.doc.sostituisci(doc);
    EXPECT_EQ(c.doc.daInviare().toStdString(), intero);
}

} // namespace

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

// Undo copies keep untouched employees as their received text: every copy taken back gives
// the document it was taken of, and what is sent is always that document.
TEST(DocumentoRicevuto, RandomEditsAndUndoStepsAlwaysSendTheTree) {
    TCaricato c(ricevuto());
    std::vector<TStatoPresenze> stati{c.doc.statoCaricato()};
    std::vector<TJson> alberi{c.doc.documento()};
    std::uint32_t seme = 4242;
    auto caso = [&seme](std::uint32_t n) {
        seme = seme * 1103515245u + 12345u;
        return (seme >> 16) % n;
    };
    for (int passo = 0; passo < 200; ++passo) {
        switch (caso(5)) {
        case 0: {
            const std::uint32_t k = caso(std::uint32_t(stati.size()));
            c.doc.ripristinaStato(stati[k]);
            ASSERT_EQ(c.doc.documento(), alberi[k]) << "step " << passo;
            break;
        }
        case 1: {
            TObjDipendente o = *c.doc.dipendente(int(caso(3)));
            if (!o.rimuoviCausale(30))
                o.aggiungiCausale(30, 2, false, true);
            break;
        }
        case 2:
            c.doc.dipendente(int(caso(3)))->setComunicazioni(QStringLiteral("n%1").arg(passo));
            break;
        default: {
            TObjDipendente o = *c.doc.dipendente(int(caso(3)));
            if (const TJson* cau = o.getjCauByCodiceCausale(30))
                o.causale(*cau).setOreDelGiorno(1 + int(caso(31)), double(caso(9)));
            break;
        }
        }
        stati.push_back(c.doc.scattaStato());
        alberi.push_back(c.doc.documento());
        ASSERT_EQ(c.inviato(), c.doc.documento()) << "step " << passo;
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

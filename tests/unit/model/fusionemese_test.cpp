#include "modelfixture.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/fusionemese.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

const TMesePresenze kMarzo{12, 3, QDate(2024, 3, 1), QDate(2024, 3, 31)};

TEST(FusioneMese, ValuesAreComparedWhateverTheirSpelling) {
    struct Caso {
        const char* a;
        const char* b;
        bool uguali;
    };
    const Caso casi[] = {
        {R"({"h":8,"g":[1,2]})", R"({ "h" : 8 , "g" : [ 1 , 2 ] })", true},
        {R"({"h":8})", R"({"h":8.0})", true},
        {R"({"h":7.5})", R"({"h":7.50})", true},
        {R"({"h":7.5})", R"({"h":75e-1})", true},
        {R"({"n":"caffè"})", R"({"n":"caff\u00e8"})", true},
        {R"({"a":1,"b":{"c":null,"d":true}})", R"({"b":{"d":true,"c":null},"a":1})", true},
        {R"([])", R"([ ])", true},
        {R"({"h":8})", R"({"h":9})", false},
        {R"({"h":8})", R"({"h":"8"})", false},
        {R"({"h":8.25})", R"({"h":8.26})", false},
        {R"([1,2])", R"([2,1])", false},
        {R"({"a":1})", R"({"a":1,"b":2})", false},
        {R"({"a":1,"b":2})", R"({"a":1,"c":2})", false},
        {R"({"a":1,"a":1})", R"({"a":1,"b":1})", false},
        {R"({"a":null})", R"({"a":false})", false},
        {R"({"a":-1})", R"({"a":18446744073709551615})", false},
        {R"({"a":9007199254740993})", R"({"a":9007199254740992})", false},
        {R"({"a":1})", R"({"a":1)", false},
        {R"(nul)", R"(null)", false},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(stessoValoreJson(c.a, c.b), c.uguali) << c.a << " / " << c.b;
        EXPECT_EQ(stessoValoreJson(c.b, c.a), c.uguali) << c.b << " / " << c.a;
    }
}

// Employee `codice` with his own name and hours, so that every one differs from the others.
TJson persona(int codice) {
    TJson d = fixture::dipendente();
    d["codice"] = codice;
    d["cognome"] = "Cognome" + std::to_string(codice);
    d["cau"].push_back(fixture::causale(1, 1, false, {{2, {double(codice % 7)}}}));
    d["cau"].push_back(fixture::causale(30, 2, false));
    return d;
}

int codiceDi(const TJson& d) {
    return d["codice"].get<int>();
}

std::map<int, TJson> perCodice(const TJson& doc) {
    std::map<int, TJson> out;
    for (const TJson& d : doc["dipendenti"])
        out.emplace(codiceDi(d), d);
    return out;
}

// Generated months: a month as loaded, this side's edits through the owner's accessors,
// a colleague's copy on the server with employees changed, added, removed and respelled.
// After the merge (conflicts decided at random), every employee equals the side that changed
// him, the server's where only it did, the choice where both did differently; what is sent
// is the merged document, the server's copy is the month as loaded and the next comparison
// finds nothing to merge.
TEST(FusioneMese, EveryEmployeeComesFromTheSideThatChangedHim) {
    std::uint32_t seme = 20261217;
    auto caso = [&seme](std::uint32_t n) {
        seme = seme * 1103515245u + 12345u;
        return (seme >> 16) % n;
    };
    int conConflitti = 0;
    int conAggiunti = 0;
    int conRimossi = 0;
    for (int giro = 0; giro < 60; ++giro) {
        SCOPED_TRACE("round " + std::to_string(giro));
        const int n = 3 + int(caso(8));
        std::vector<TJson> persone;
        for (int c = 1; c <= n; ++c)
            persone.push_back(persona(100 + c));
        const TJson base = fixture::documento(persone);
        const QByteArray bytesBase = QByteArray::fromStdString(base.dump(caso(2) == 0 ? -1 : 2));

        TDocumentoPresenze doc;
        doc.carica(TMeseRicevuto::leggi(bytesBase), kMarzo);
        // This side: hours, notes and causali on some employees.
        for (int i = 0; i < n; ++i) {
            switch (caso(4)) {
            case 0:
                doc.dipendente(i)->setComunicazioni(QStringLiteral("mia %1").arg(giro));
                break;
            case 1: {
                TObjDipendente o = *doc.dipendente(i);
                o.causale(*o.getjCauByCodiceCausale(30)).setOreDelGiorno(3 + i, 4);
                break;
            }
            case 2:
                doc.dipendente(i)->rimuoviCausale(30);
                break;
            default:
                break;
            }
        }
        // Sometimes an edit undone: the employee is as loaded again.
        if (caso(3) == 0) {
            const TStatoPresenze prima = doc.scattaStato();
            doc.dipendente(0)->setComunicazioni(QStringLiteral("tolta"));
            doc.ripristinaStato(prima);
        }

        // The server: the colleague's changes, one employee added, one removed, and the
        // untouched ones respelled (8 written 8.0).
        TJson server = base;
        TJson& lista = server["dipendenti"];
        for (TJson& d : lista) {
            switch (caso(4)) {
            case 0:
                d["comunicazioni"] = caso(2) == 0 ? "sua" : "mia " + std::to_string(giro);
                break;
            case 1:
                d["cau"][1]["gg"].push_back({{"g", 4}, {"cdc", {{{"cod", 10}, {"h", 2}}}}});
                break;
            default:
                d["hlv"][0]["h"] = 8.0;
                break;
            }
        }
        if (caso(3) == 0)
            lista.erase(lista.begin() + caso(std::uint32_t(lista.size())));
        if (caso(3) == 0)
            lista.insert(lista.begin() + caso(std::uint32_t(lista.size()) + 1), persona(900));
        const QByteArray bytesServer = QByteArray::fromStdString(server.dump());

        const std::map<int, TJson> B = perCodice(base);
        const std::map<int, TJson> M = perCodice(doc.documento());
        const std::map<int, TJson> T = perCodice(server);

        TFusioneMese f = TFusioneMese::confronta(doc, bytesServer);
        ASSERT_NE(f.esito(), TFusioneMese::Esito::NonValido) << f.problema().toStdString();

        std::set<std::string> attesi;
        for (const auto& [c, b] : B) {
            // Changed here, and changed otherwise or removed on the server.
            if (M.at(c) != b && (!T.contains(c) || (T.at(c) != b && M.at(c) != T.at(c))))
                attesi.insert("Cognome" + std::to_string(c) + " Anna (" + std::to_string(c) + ")");
        }
        std::set<std::string> trovati;
        std::map<int, bool> scelte;
        for (TConflitto& c : f.conflitti()) {
            trovati.insert(c.chi.toStdString());
            c.tieniMio = caso(2) == 0;
            scelte[codiceDi(*doc.jsonDipendente(int(*c.mio)))] = c.tieniMio;
        }
        EXPECT_EQ(trovati, attesi);
        conConflitti += attesi.empty() ? 0 : 1;
        conAggiunti += T.contains(900) ? 1 : 0;
        conRimossi += T.size() < B.size() + (T.contains(900) ? 1 : 0) ? 1 : 0;

        const bool serverCambiato = B != T;
        ASSERT_EQ(f.esito() == TFusioneMese::Esito::DaFondere, serverCambiato);
        if (!serverCambiato)
            continue;
        doc.fondi(std::move(f.server()), f.elenco());

        // The expected month, by code: the server's order, then this side's own.
        std::vector<int> ordine;
        for (const TJson& d : server["dipendenti"])
            ordine.push_back(codiceDi(d));
        std::map<int, TJson> atteso;
        std::set<int> daQui;
        for (const int c : ordine) {
            const bool suServer = !B.contains(c) || T.at(c) != B.at(c);
            const bool qui = B.contains(c) && M.at(c) != B.at(c);
            if (qui && (!suServer || (M.at(c) != T.at(c) && scelte.at(c))))
                daQui.insert(c);
            atteso.emplace(c, daQui.contains(c) ? M.at(c) : T.at(c));
        }
        // Removed on the server: gone, unless changed here and kept.
        for (const auto& [c, m] : M) {
            if (!T.contains(c) && m != B.at(c) && scelte.at(c)) {
                atteso.emplace(c, m);
                ordine.push_back(c);
            }
        }
        const bool alPosto = ordine.size() == server["dipendenti"].size();
        const TJson& fuso = doc.documento();
        ASSERT_EQ(fuso["dipendenti"].size(), ordine.size());
        for (std::size_t k = 0; k < ordine.size(); ++k) {
            const TJson& d = fuso["dipendenti"][k];
            ASSERT_EQ(codiceDi(d), ordine[k]);
            EXPECT_EQ(d, atteso.at(ordine[k])) << "employee " << ordine[k];
            EXPECT_EQ(*doc.compatto(int(k)), TDipendenteCompatto::da(d));
            // What comes from the server is sent as the server wrote it.
            if (alPosto) {
                EXPECT_EQ(doc.comeCaricato(int(k)), !daQui.contains(ordine[k]))
                    << "employee " << ordine[k];
            }
        }
        EXPECT_EQ(TJson::parse(doc.daInviare().toStdString()), fuso);
        // The server's copy is now the month as loaded: nothing more to merge with it.
        EXPECT_EQ(doc.statoCaricato().documento(), server);
        EXPECT_EQ(TFusioneMese::confronta(doc, QByteArray::fromStdString(server.dump(1))).esito(),
                  TFusioneMese::Esito::Invariato);
    }
    // The generator reached every kind of case.
    EXPECT_GT(conConflitti, 5);
    EXPECT_GT(conAggiunti, 5);
    EXPECT_GT(conRimossi, 5);
}

TEST(FusioneMese, TheServersBytesUnreadableOrOutOfShapeAreNotMerged) {
    TDocumentoPresenze doc;
    const TJson base = fixture::documento({persona(1), persona(2)});
    doc.carica(TMeseRicevuto::leggi(QByteArray::fromStdString(base.dump())), kMarzo);
    doc.dipendente(0)->setComunicazioni(QStringLiteral("x"));
    struct Caso {
        QByteArray bytes;
        const char* messaggio;
    };
    TJson senzaPeriodo = base;
    senzaPeriodo["dal"] = "ieri";
    const Caso casi[] = {
        {"", "non è un oggetto JSON"},
        {"<html>404</html>", "non è JSON"},
        {QByteArray::fromStdString(base.dump()).chopped(5), "non è JSON"},
        {"{\"dal\":\"2024-03-01\"}", ""},
        {QByteArray::fromStdString(senzaPeriodo.dump()), "\"dal\" non è una data"},
    };
    for (const Caso& c : casi) {
        const TFusioneMese f = TFusioneMese::confronta(doc, c.bytes);
        EXPECT_EQ(f.esito(), TFusioneMese::Esito::NonValido) << c.bytes.toStdString();
        EXPECT_FALSE(f.problema().isEmpty());
        EXPECT_TRUE(f.problema().contains(QString::fromUtf8(c.messaggio)))
            << f.problema().toStdString();
    }
    // Nothing changed in the month.
    EXPECT_EQ(doc.jsonDipendente(0)->at("comunicazioni"), "x");
}

TEST(FusioneMese, TheUpdatedAndTheConflictsAreNamed) {
    TDocumentoPresenze doc;
    std::vector<TJson> persone;
    for (int c = 1; c <= 8; ++c)
        persone.push_back(persona(c));
    const TJson base = fixture::documento(persone);
    doc.carica(TMeseRicevuto::leggi(QByteArray::fromStdString(base.dump())), kMarzo);
    TObjDipendente o = *doc.dipendente(0);
    o.causale(*o.getjCauByCodiceCausale(30)).setOreDelGiorno(5, 8);
    TJson server = base;
    for (int k = 0; k < 7; ++k)
        server["dipendenti"][k]["comunicazioni"] = "dal cliente";
    server["dipendenti"][0]["cau"][1]["gg"].push_back(
        {{"g", 6}, {"cdc", {{{"cod", 10}, {"h", 3}}}}});
    TFusioneMese f = TFusioneMese::confronta(doc, QByteArray::fromStdString(server.dump()));
    ASSERT_EQ(f.esito(), TFusioneMese::Esito::DaFondere);
    EXPECT_EQ(f.testoAggiornati(3),
              "6 dipendenti aggiornati da un altro utente: Cognome2 Anna (2), Cognome3 Anna (3), "
              "Cognome4 Anna (4) e altri 3");
    ASSERT_EQ(f.conflitti().size(), 1u);
    EXPECT_EQ(f.conflitti()[0].chi, "Cognome1 Anna (1)");
    TNomiVerifica nomi{[](int cod) { return cod == 30 ? QStringLiteral("Ferie") : QString(); },
                       [](int) { return QString(); }};
    const TDescrizioneConflitto d = descriviConflitto(f, f.conflitti()[0], doc, nomi);
    EXPECT_TRUE(d.mio.contains("giorno 5, 30 Ferie: 0,00 → 8,00")) << d.mio.toStdString();
    EXPECT_FALSE(d.mio.contains("giorno 6")) << d.mio.toStdString();
    EXPECT_TRUE(d.server.contains("giorno 6, 30 Ferie: 0,00 → 3,00")) << d.server.toStdString();
    EXPECT_TRUE(d.server.contains("comunicazioni: \"\" → \"dal cliente\""));
    EXPECT_FALSE(d.server.contains("giorno 5")) << d.server.toStdString();
}

} // namespace

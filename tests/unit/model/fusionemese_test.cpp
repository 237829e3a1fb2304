// A month merged with the server's copy: values compared by value, each taken from the side that
// changed it, conflicts named, months that must not be merged refused.

#include "modelfixture.h"
#include "presenze/model/ListaCircolareU.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/fusione/fusionemese.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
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

// Employee `codice` (`cf` his tax code) with his own name and hours, so that every one
// differs from the others: ordinary hours on the 2nd, an absence causale with the 6th split
// 4 + 4 on two cost centres.
TJson persona(int codice, const std::string& cf = {}) {
    TJson d = fixture::dipendente();
    d["codice"] = codice;
    d["cognome"] = "C" + std::to_string(codice) + cf;
    d["codice_fiscale"] = cf;
    d["comunicazioni"] = "";
    d["cau"].push_back(fixture::causale(1, 1, false, {{2, {double(codice % 7)}}}));
    d["cau"].push_back(fixture::causale(30, 2, true, {{6, {4, 4}}}));
    return d;
}

QByteArray bytesDi(const TJson& doc, bool spaziato = false) {
    return QByteArray::fromStdString(doc.dump(spaziato ? 1 : -1));
}

// A month as the clerk sees its values: per employee (by surname, unique here), his notes and
// every split holding hours ("c<causale>/g<day>/<cost centre>").
using TValoriMese = std::map<std::string, std::map<std::string, std::string>>;

std::string chiaveOre(long long cau, int g, long long cdc) {
    return "c" + std::to_string(cau) + "/g" + std::to_string(g) + "/" + std::to_string(cdc);
}

TValoriMese valori(const TJson& doc) {
    TValoriMese out;
    for (const TJson& d : doc["dipendenti"]) {
        auto& v = out[d["cognome"].get<std::string>()];
        v["note"] = d.value("comunicazioni", "");
        for (const TJson& c : d["cau"]) {
            for (const TJson& g : c["gg"]) {
                for (const TJson& s : g["cdc"]) {
                    const double h = s["h"].get<double>();
                    if (h != 0)
                        v[chiaveOre(c["cod"].get<long long>(), g["g"].get<int>(),
                                    s["cod"].get<long long>())] =
                            QString::number(h, 'f', 2).toStdString();
                }
            }
        }
    }
    return out;
}

// The conflicts' choices by employee and value ("" for the employee whole).
using TScelte = std::map<std::pair<std::string, std::string>, bool>;

// Each conflict decided at random; returns the choices by employee and value.
template <class Caso> TScelte decidi(TFusioneMese& f, Caso& caso) {
    TScelte scelte;
    for (TConflitto& c : f.conflitti()) {
        c.tieniMio = caso(2) == 0;
        // "C101 Anna (101)": the surname is the first word.
        const std::string chi = c.chi.section(QLatin1Char(' '), 0, 0).toStdString();
        std::string valore;
        if (const auto k = f.chiave(c)) {
            if (k->tipo == TChiaveValore::Tipo::Ore)
                valore = chiaveOre(k->causale, k->giorno, k->cdc);
            else if (k->tipo == TChiaveValore::Tipo::Membro && k->membro == "comunicazioni")
                valore = "note";
            else
                valore = "altro";
        }
        scelte[{chi, valore}] = c.tieniMio;
    }
    return scelte;
}

// What a merge must give, value by value: the side that changed a value, the choice where
// both did differently (a value both changed must have been asked). Without a base, every
// value that differs was asked. For an undo copy brought onto the server's month (`copia`), a
// value the merge did not ask about is this side's: redo takes the clerk's own edit again.
TValoriMese atteso(const std::optional<TValoriMese>& base, const TValoriMese& mio,
                   const TValoriMese& server, const TScelte& scelte, bool copia = false) {
    TValoriMese out;
    std::set<std::string> chi;
    for (const auto* lato : {&mio, &server})
        for (const auto& [c, v] : *lato)
            chi.insert(c);
    const auto scelto = [&](const std::string& c, const std::string& k) -> std::optional<bool> {
        const auto it = scelte.find({c, k});
        if (it == scelte.end())
            return std::nullopt;
        return it->second;
    };
    for (const std::string& c : chi) {
        const bool inBase = base && base->contains(c);
        const bool inMio = mio.contains(c);
        const bool inServer = server.contains(c);
        if (!inServer) {
            // Kept here at an earlier merge: his base is this side's.
            if (base && !inBase) {
                out[c] = mio.at(c);
                continue;
            }
            // Gone from the server: kept only as this side's choice.
            const bool cambiato = !inBase || base->at(c) != mio.at(c);
            if (cambiato) {
                const auto s = scelto(c, "");
                EXPECT_TRUE(s.has_value() || copia) << c << " removed on the server, changed here";
                if (s.value_or(copia))
                    out[c] = mio.at(c);
            }
            continue;
        }
        if (!inMio) {
            out[c] = server.at(c);
            continue;
        }
        const auto& m = mio.at(c);
        const auto& s = server.at(c);
        std::set<std::string> chiavi;
        for (const auto* lato : {&m, &s})
            for (const auto& [k, v] : *lato)
                chiavi.insert(k);
        const auto valore = [](const std::map<std::string, std::string>& v, const std::string& k) {
            const auto it = v.find(k);
            return it != v.end() ? it->second : std::string();
        };
        for (const std::string& k : chiavi) {
            const std::string vm = valore(m, k);
            const std::string vs = valore(s, k);
            std::string r = vs;
            if (vm != vs) {
                if (inBase && valore(base->at(c), k) == vm) {
                    r = vs;
                } else if (inBase && valore(base->at(c), k) == vs) {
                    r = vm;
                } else {
                    const auto d = scelto(c, k);
                    EXPECT_TRUE(d.has_value() || copia) << c << " " << k << " was not asked";
                    r = d.value_or(copia) ? vm : vs;
                }
            }
            if (!r.empty() || k == "note")
                out[c][k] = r;
        }
    }
    return out;
}

// A restore point: the month as edited and its base (none: written before bases were kept),
// with the values the clerk had touched.
struct TPunto {
    TJson documento;
    std::optional<QByteArray> base;
    std::set<std::pair<std::string, std::string>> toccati;
};

// Generated months edited at the level of single values on both sides, with undo and redo of
// random steps, saves whose merges are decided at random, PUTs that fail and PUTs that land,
// and restore points written and restored between changes on the server. After every merge
// each value is the one of the side that changed it, the undo copies are brought onto the
// server's month the same way, and nothing the server changed and this clerk did not is ever
// sent back as it was before.
TEST(FusioneMese, EveryValueComesFromTheSideThatChangedIt) {
    std::uint32_t seme = 20261218;
    auto caso = [&seme](std::uint32_t n) {
        seme = seme * 1103515245u + 12345u;
        return (seme >> 16) % n;
    };
    int fusioni = 0;
    int conflitti = 0;
    int ripristini = 0;
    int annullamentiDopoFusione = 0;
    for (int giro = 0; giro < 40; ++giro) {
        SCOPED_TRACE("round " + std::to_string(giro));
        std::vector<TJson> persone;
        const int n = 3 + int(caso(5));
        for (int c = 1; c <= n; ++c)
            persone.push_back(persona(100 + c, "CF" + std::to_string(c)));
        // A code that repeats, told apart by the tax code.
        persone.push_back(persona(101, "ALTRO"));
        TJson server = fixture::documento(persone);
        int prossimo = 900;

        TDocumentoPresenze doc;
        TListaCircolare undo(20);
        std::set<std::pair<std::string, std::string>> toccati;
        const auto carica = [&] {
            doc.carica(TMeseRicevuto::leggi(bytesDi(server, caso(2) == 0)), kMarzo);
            undo.clear();
            undo.add(doc.scattaStato());
            toccati.clear();
        };
        carica();
        std::vector<TPunto> punti;
        bool appenaFuso = false;

        for (int passo = 0; passo < 40; ++passo) {
            SCOPED_TRACE("step " + std::to_string(passo));
            switch (caso(9)) {
            case 0:
            case 1:
            case 2: { // the clerk types hours or notes
                const int i = int(caso(std::uint32_t(doc.numeroDipendenti())));
                TObjDipendente o = *doc.dipendente(i);
                const std::string chi = doc.jsonDipendente(i)->at("cognome").get<std::string>();
                if (caso(5) == 0) {
                    const QString nota = QStringLiteral("mia %1").arg(passo);
                    o.setComunicazioni(nota);
                    toccati.insert({chi, "note"});
                } else {
                    const int cod = caso(2) == 0 ? 1 : 30;
                    const int g = 1 + int(caso(6));
                    const TJson* j = o.getjCauByCodiceCausale(cod);
                    if (j == nullptr)
                        break;
                    // The value is the day's: every split it changed is touched.
                    const TValoriMese prima = valori(doc.documento());
                    o.causale(*j).setOreDelGiorno(g, double(caso(9)));
                    toccati.insert({chi, chiaveOre(cod, g, 10)});
                    const TValoriMese dopo = valori(doc.documento());
                    for (const auto& [k, v] : dopo.at(chi)) {
                        const auto it = prima.at(chi).find(k);
                        if (it == prima.at(chi).end() || it->second != v)
                            toccati.insert({chi, k});
                    }
                }
                undo.add(doc.scattaStato());
                appenaFuso = false;
                break;
            }
            case 3: { // a colleague saves
                TJson& lista = server["dipendenti"];
                TJson& d = lista[caso(std::uint32_t(lista.size()))];
                if (caso(4) == 0) {
                    d["comunicazioni"] = "sua " + std::to_string(passo);
                } else {
                    TJson& cau = d["cau"][caso(2)];
                    const int g = 1 + int(caso(6));
                    bool fatto = false;
                    for (TJson& giorno : cau["gg"]) {
                        if (giorno["g"] == g) {
                            giorno["cdc"][caso(std::uint32_t(giorno["cdc"].size()))]["h"] =
                                double(caso(9));
                            fatto = true;
                        }
                    }
                    if (!fatto)
                        cau["gg"].push_back({{"g", g}, {"cdc", {{{"cod", 10}, {"h", 3}}}}});
                }
                if (caso(12) == 0)
                    lista.push_back(persona(prossimo++));
                if (caso(15) == 0 && lista.size() > 2)
                    lista.erase(lista.begin() + caso(std::uint32_t(lista.size())));
                break;
            }
            case 4:
            case 5: { // undo or redo
                if (caso(2) == 0)
                    undo.prior();
                else
                    undo.next();
                doc.ripristinaStato(undo.corrente());
                annullamentiDopoFusione += appenaFuso ? 1 : 0;
                break;
            }
            case 6: { // an auto-save: the month with its base, or as an older version wrote it
                TPunto p{doc.documento(), std::nullopt, toccati};
                if (caso(3) != 0)
                    p.base = doc.bytesCaricati();
                punti.push_back(std::move(p));
                break;
            }
            case 7: { // a restore point loaded
                if (punti.empty())
                    break;
                const TPunto& p = punti[caso(std::uint32_t(punti.size()))];
                std::optional<TMeseRicevuto> basePunto;
                std::shared_ptr<const TCopiaMese> copiaBase;
                if (p.base) {
                    basePunto = TMeseRicevuto::leggi(*p.base);
                    copiaBase = copiaDi(*basePunto);
                }
                const TValoriMese attuale = valori(doc.statoCaricato().documento());
                const std::unique_ptr<TCopiaMese> mio = copiaDi(p.documento);
                TFusioneMese f = TFusioneMese::confronta(copiaBase, *mio,
                                                         TMeseRicevuto::leggi(doc.bytesCaricati()));
                ASSERT_NE(f.esito(), TFusioneMese::Esito::NonValido) << f.problema().toStdString();
                const TScelte scelte = decidi(f, caso);
                conflitti += int(f.conflitti().size());
                const TValoriMese voluto =
                    atteso(p.base ? std::optional(valori(TJson::parse(p.base->toStdString())))
                                  : std::nullopt,
                           valori(p.documento), attuale, scelte);
                doc.fondi(std::move(f.server()), f.risultato(mio.get()));
                EXPECT_EQ(valori(doc.documento()), voluto);
                // The month loaded stays the base.
                EXPECT_EQ(valori(doc.statoCaricato().documento()), attuale);
                toccati.insert(p.toccati.begin(), p.toccati.end());
                for (const auto& [k, mio] : scelte)
                    if (mio)
                        toccati.insert(k);
                undo.add(doc.scattaStato());
                ++ripristini;
                break;
            }
            default: { // a save
                const TValoriMese base = valori(doc.statoCaricato().documento());
                const TValoriMese mio = valori(doc.documento());
                const TValoriMese suServer = valori(server);
                TFusioneMese f = TFusioneMese::confronta(doc, bytesDi(server, caso(2) == 0));
                ASSERT_NE(f.esito(), TFusioneMese::Esito::NonValido) << f.problema().toStdString();
                if (f.esito() == TFusioneMese::Esito::DaFondere) {
                    const TScelte scelte = decidi(f, caso);
                    conflitti += int(f.conflitti().size());
                    const TValoriMese voluto = atteso(base, mio, suServer, scelte);
                    // The undo copies brought onto the server's month: each as if merged alone,
                    // with the choices made here.
                    std::vector<std::vector<TDipendenteFuso>> riportate;
                    std::vector<TValoriMese> copieAttese;
                    for (int k = 0; k < undo.count(); ++k) {
                        const TStatoPresenze& copia = undo.voce(k);
                        riportate.push_back(f.riporta(copia));
                        copieAttese.push_back(
                            atteso(base, valori(copia.documento()), suServer, scelte, true));
                    }
                    doc.fondi(std::move(f.server()), f.risultato());
                    EXPECT_EQ(valori(doc.documento()), voluto);
                    std::size_t k = 0;
                    undo.sostituisciTutti([&](const TStatoPresenze& copia) {
                        return TStatoPresenze::componi(doc.statoCaricato(), copia, riportate[k++]);
                    });
                    for (int i = 0; i < undo.count(); ++i)
                        EXPECT_EQ(valori(undo.voce(i).documento()), copieAttese[std::size_t(i)])
                            << "undo copy " << i;
                    for (const auto& [chiave, mia] : scelte)
                        if (mia)
                            toccati.insert(chiave);
                    ++fusioni;
                    appenaFuso = true;
                }
                if (caso(2) == 0)
                    break; // the PUT failed: the month stays open, merged
                // What the server gets: nothing the clerk did not touch differs from the
                // server's month.
                const TJson inviato = TJson::parse(doc.daInviare().toStdString());
                const TValoriMese spedito = valori(inviato);
                for (const auto& [chi, v] : spedito) {
                    if (!suServer.contains(chi))
                        continue;
                    for (const auto& [k, valore] : v) {
                        if (toccati.contains({chi, k}))
                            continue;
                        const auto it = suServer.at(chi).find(k);
                        EXPECT_EQ(valore, it != suServer.at(chi).end() ? it->second : "")
                            << chi << " " << k << " sent back as it was";
                    }
                }
                server = inviato;
                carica();
                break;
            }
            }
        }
    }
    // The generator reached every kind of case.
    EXPECT_GT(fusioni, 50);
    EXPECT_GT(conflitti, 20);
    EXPECT_GT(ripristini, 20);
    EXPECT_GT(annullamentiDopoFusione, 5);
}

TEST(FusioneMese, TheServersBytesUnreadableOrOfAnotherMonthAreNotMerged) {
    TDocumentoPresenze doc;
    const TJson base = fixture::documento({persona(1), persona(2)});
    doc.carica(TMeseRicevuto::leggi(bytesDi(base)), kMarzo);
    doc.dipendente(0)->setComunicazioni(QStringLiteral("x"));
    struct Caso {
        QByteArray bytes;
        TFusioneMese::Esito esito;
        const char* messaggio;
    };
    const auto con = [&](const char* membro, TJson valore) {
        TJson d = base;
        d[membro] = std::move(valore);
        return bytesDi(d);
    };
    using E = TFusioneMese::Esito;
    const Caso casi[] = {
        {"", E::NonValido, "non è un oggetto JSON"},
        {"<html>404</html>", E::NonValido, "non è JSON"},
        {bytesDi(base).chopped(5), E::NonValido, "non è JSON"},
        {"{\"dal\":\"2024-03-01\"}", E::NonValido, ""},
        {con("dal", "ieri"), E::NonValido, "\"dal\" non è una data"},
        {con("codice_azienda", 13), E::AltroMese, "azienda 13 invece di 12"},
        {con("codice_unita_produttiva", 0), E::AltroMese, "unità produttiva 0 invece di 3"},
        {con("dal", "2024-02-01"), E::AltroMese, "dal 01/02/2024 invece di 01/03/2024"},
        {con("al", "2024-03-30"), E::AltroMese, "al 30/03/2024 invece di 31/03/2024"},
    };
    for (const Caso& c : casi) {
        const TFusioneMese f = TFusioneMese::confronta(doc, c.bytes);
        EXPECT_EQ(f.esito(), c.esito) << c.bytes.left(60).toStdString();
        EXPECT_TRUE(f.problema().contains(QString::fromUtf8(c.messaggio)))
            << f.problema().toStdString();
    }
    // The same month spelled otherwise is the same month.
    EXPECT_EQ(TFusioneMese::confronta(doc, con("codice_azienda", 12.0)).esito(), E::Invariato);
    EXPECT_EQ(TFusioneMese::confronta(doc, con("dal", "2024-03-01T00:00:00")).esito(),
              E::DaFondere);
    // Nothing changed in the month.
    EXPECT_EQ(doc.jsonDipendente(0)->at("comunicazioni"), "x");
}

TEST(FusioneMese, TheUpdatedAndTheConflictsAreNamedCellByCell) {
    TDocumentoPresenze doc;
    std::vector<TJson> persone;
    for (int c = 1; c <= 8; ++c)
        persone.push_back(persona(c));
    const TJson base = fixture::documento(persone);
    doc.carica(TMeseRicevuto::leggi(bytesDi(base)), kMarzo);
    TObjDipendente o = *doc.dipendente(0);
    o.causale(*o.getjCauByCodiceCausale(30)).setOreDelGiorno(5, 8);
    // The 6th is split 4 + 4: a total of 10 makes cost centre 10 hold 6.
    o.causale(*o.getjCauByCodiceCausale(30)).setOreDelGiorno(6, 10);
    TJson server = base;
    for (int k = 0; k < 7; ++k)
        server["dipendenti"][k]["comunicazioni"] = "dal cliente";
    // The colleague wrote the 5th too, and the 7th that this clerk did not touch.
    server["dipendenti"][0]["cau"][1]["gg"].push_back(
        {{"g", 5}, {"cdc", {{{"cod", 10}, {"h", 3}}}}});
    server["dipendenti"][0]["cau"][1]["gg"].push_back(
        {{"g", 7}, {"cdc", {{{"cod", 10}, {"h", 2}}}}});
    server["dipendenti"][0]["cau"][1]["gg"][0]["cdc"][0]["h"] = 1;
    TFusioneMese f = TFusioneMese::confronta(doc, bytesDi(server));
    ASSERT_EQ(f.esito(), TFusioneMese::Esito::DaFondere);
    EXPECT_EQ(f.testoAggiornati(3),
              "7 dipendenti aggiornati da un altro utente: C1 Anna (1), C2 Anna (2), "
              "C3 Anna (3) e altri 4");
    EXPECT_EQ(f.testoAggiornati(6),
              "7 dipendenti aggiornati da un altro utente: C1 Anna (1), C2 Anna (2), "
              "C3 Anna (3), C4 Anna (4), C5 Anna (5), C6 Anna (6) e un altro");
    ASSERT_EQ(f.conflitti().size(), 2u);
    const TNomiVerifica nomi{
        [](int cod) { return cod == 30 ? QStringLiteral("Ferie") : QString(); },
        [](int) { return QString(); }};
    struct Atteso {
        const char* cosa;
        const char* mio;
        const char* server;
    };
    const Atteso attesi[] = {{"giorno 5, 30 Ferie", "8,00", "3,00"},
                             {"giorno 6, 30 Ferie, centro di costo 10", "6,00", "1,00"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const TConflitto& c = f.conflitti()[i];
        EXPECT_EQ(c.chi, "C1 Anna (1)");
        const TDescrizioneConflitto d = f.descrivi(c, nomi);
        EXPECT_EQ(d.cosa, attesi[i].cosa);
        EXPECT_EQ(d.mio, attesi[i].mio);
        EXPECT_EQ(d.server, attesi[i].server);
    }
    // Both days of the colleague that were not asked are taken, with his notes.
    f.conflitti()[0].tieniMio = false;
    doc.fondi(std::move(f.server()), f.risultato());
    const TJson& d = *doc.jsonDipendente(0);
    EXPECT_EQ(d["comunicazioni"], "dal cliente");
    const TJson& ferie = *causaleByCodice(d, 30);
    EXPECT_EQ(oreCausaleGiorno(ferie, 5), 3);
    EXPECT_EQ(oreCausaleGiorno(ferie, 6), 6 + 4); // this side's 6 on cost centre 10, 4 on 20
    EXPECT_EQ(oreCausaleGiorno(ferie, 7), 2);
}

TEST(FusioneMese, AColleaguesEmployeeWithARepeatedCodeIsNeverTakenForAnother) {
    TDocumentoPresenze doc;
    const TJson base = fixture::documento({persona(7, "RSS"), persona(8)});
    doc.carica(TMeseRicevuto::leggi(bytesDi(base)), kMarzo);
    doc.dipendente(0)->setComunicazioni(QStringLiteral("mia"));
    // The colleague inserts a new employee with code 7.0 before the old 7.
    TJson server = base;
    TJson nuovo = persona(7, "VRD");
    nuovo["codice"] = 7.0;
    server["dipendenti"].insert(server["dipendenti"].begin(), nuovo);
    TFusioneMese f = TFusioneMese::confronta(doc, bytesDi(server));
    ASSERT_EQ(f.esito(), TFusioneMese::Esito::DaFondere);
    EXPECT_TRUE(f.conflitti().empty());
    ASSERT_EQ(f.aggiornati().size(), 1u);
    EXPECT_EQ(f.aggiornati()[0].come, TAggiornatoDalServer::Come::Aggiunto);
    doc.fondi(std::move(f.server()), f.risultato());
    ASSERT_EQ(doc.numeroDipendenti(), 3);
    EXPECT_EQ(doc.jsonDipendente(0)->at("codice_fiscale"), "VRD");
    EXPECT_EQ(doc.jsonDipendente(1)->at("comunicazioni"), "mia");
    EXPECT_EQ(doc.jsonDipendente(2)->at("codice"), 8);

    // Two of them alike in everything on the server: the one changed here is asked about.
    TDocumentoPresenze altro;
    altro.carica(TMeseRicevuto::leggi(bytesDi(base)), kMarzo);
    altro.dipendente(0)->setComunicazioni(QStringLiteral("mia"));
    TJson gemelli = base;
    gemelli["dipendenti"].insert(gemelli["dipendenti"].begin(), persona(7, "RSS"));
    TFusioneMese g = TFusioneMese::confronta(altro, bytesDi(gemelli));
    ASSERT_EQ(g.conflitti().size(), 1u);
    EXPECT_FALSE(g.chiave(g.conflitti()[0]));
    EXPECT_TRUE(g.descrivi(g.conflitti()[0], {}).cosa.contains("con certezza"));
}

TEST(FusioneMese, AServerMonthWithoutItsListOfEmployeesLosesNothingUnasked) {
    TDocumentoPresenze doc;
    const TJson base = fixture::documento({persona(1), persona(2)});
    doc.carica(TMeseRicevuto::leggi(bytesDi(base)), kMarzo);
    const TStatoPresenze caricato = doc.scattaStato();
    doc.dipendente(1)->setComunicazioni(QStringLiteral("mia"));
    TJson server = base;
    server.erase("dipendenti");
    TFusioneMese f = TFusioneMese::confronta(doc, bytesDi(server));
    ASSERT_EQ(f.esito(), TFusioneMese::Esito::DaFondere);
    // The employee changed here is asked about; the other goes with the server's month.
    ASSERT_EQ(f.conflitti().size(), 1u);
    EXPECT_EQ(f.conflitti()[0].chi, "C2 Anna (2)");
    const std::vector<TDipendenteFuso> copia = f.riporta(caricato);
    doc.fondi(std::move(f.server()), f.risultato());
    ASSERT_EQ(doc.numeroDipendenti(), 1);
    EXPECT_EQ(doc.jsonDipendente(0)->at("comunicazioni"), "mia");
    // The month as loaded, brought onto a server's month without employees, has none.
    const TJson riportato =
        TStatoPresenze::componi(doc.statoCaricato(), caricato, copia).documento();
    EXPECT_TRUE(riportato["dipendenti"].empty());
}

} // namespace

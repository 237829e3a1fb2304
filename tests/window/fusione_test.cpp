// Two clerks on the same month of the demo server, through their windows: a save takes in
// what the other saved meanwhile value by value, asks about values both changed, and never
// sends over a colleague's work unasked: not after an undo, not while a dialog is open, not
// from a restore point, not on a reply of another month, not on a repeated code, not between
// the re-read and the PUT. The save's sequence alone (a failed re-read, a server without
// ETags, and the same cases) is tested without a window in tests/integration/salvataggio.
#include "azioni.h"
#include "faultproxy.h"
#include "presenze/finestra/PuntiRipristino.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/model/statisalvati.h"
#include "presenze/model/verifica/verificapresenze.h"
#include "presenze/pannelli/PannelloVerifica.h"
#include "presenze/pannelli/StatusBar.h"
#include "testui.h"
#include "windowenv.h"
#include "JSON/LocalOptionU.h"
#include "JSON/cliServiceU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using M = TGrigliaPresenzeModel;

class FusioneTest : public ::testing::Test {
protected:
    explicit FusioneTest(const QStringList& serverArgs = {}) : env(serverArgs) {}
    void SetUp() override {
        ASSERT_TRUE(env.ok()) << env.server.error().toStdString();
        a = env.apriFinestra([this](const QString& s) { logA << s; });
        b = env.apriFinestra();
    }
    void TearDown() override {
        for (auto* w : {a.get(), b.get(), w.get()})
            if (w != nullptr)
                w->setPresenzeModificate(false);
    }
    // Company 12, March 2024, ordinary hours, in window `w`.
    static void carica(TFormPresenze& w) {
        ASSERT_TRUE(apriMese(w, 12, QStringLiteral("Marzo"), 2024, "1"));
        ASSERT_TRUE(w.documento().isCaricato());
    }
    // Hours typed into day `giorno` of row `riga`, as the clerk types them.
    static void scrivi(TFormPresenze& w, int riga, int ore, int giorno = 7) {
        ASSERT_TRUE(w.grigliaModel().setData(w.grigliaModel().index(riga, M::colonnaGiorno(giorno)),
                                             QString::number(ore)));
    }
    static QString cella(TFormPresenze& w, int riga, int giorno = 7) {
        return w.grigliaModel().testoCella(riga, M::colonnaGiorno(giorno));
    }
    static QString nome(TFormPresenze& w, int riga) {
        return nomeDipendente(*w.documento().compatto(w.grigliaModel().dipendenteRiga(riga)));
    }
    // The row of the employee named `chi` ("Rossi Mario (1001)"); -1 without him.
    static int riga(TFormPresenze& w, const QString& chi) {
        for (int r = 2; r < w.grigliaModel().rowCount(); ++r)
            if (nome(w, r) == chi)
                return r;
        return -1;
    }
    int put(int almeno = 0) const { return env.server.requests({"PUT ", "/presenze?"}, almeno); }
    // Rows (besides Rossi, row 2) whose 7th holds hours and may be typed into.
    std::vector<int> altreRighe(TFormPresenze& w) {
        std::vector<int> out;
        for (int r = 2; r < w.grigliaModel().rowCount(); ++r) {
            if (r != kRossi && !cella(w, r).isEmpty() &&
                (w.grigliaModel().flags(w.grigliaModel().index(r, M::colonnaGiorno(7))) &
                 Qt::ItemIsEditable))
                out.push_back(r);
        }
        return out;
    }
    QString percorso() const {
        return percorsoMese(TMesePresenze{12, -1, QDate(2024, 3, 1), QDate(2024, 3, 31)},
                            QStringLiteral("presenze"));
    }
    // The month as the server holds it now.
    TJson meseSulServer() {
        TcliService c(env.conn);
        EXPECT_TRUE(c.Get(percorso()));
        return c.Data() ? *c.Data() : TJson();
    }
    // A colleague's program saves `cambia` of the server's month.
    template <class F> void salvaCollega(F&& cambia) {
        TJson mese = meseSulServer();
        cambia(mese);
        TcliService c(env.conn);
        ASSERT_TRUE(c.Put(percorso(), mese));
    }
    // Employee `codice` of a month.
    static TJson& dipendente(TJson& mese, int codice) {
        for (TJson& d : mese["dipendenti"])
            if (d["codice"] == codice)
                return d;
        throw std::runtime_error("no employee");
    }
    // The ordinary hours of `d` on `giorno` become `ore` (its first split).
    static void ordinarie(TJson& d, int giorno, double ore) {
        for (TJson& c : d["cau"]) {
            if (c["iTp"] != 1)
                continue;
            for (TJson& g : c["gg"])
                if (g["g"] == giorno) {
                    g["cdc"][0]["h"] = ore;
                    return;
                }
            c["gg"].push_back({{"g", giorno}, {"cdc", {{{"cod", 10}, {"h", ore}}}}});
            return;
        }
    }
    // A window on the demo server through `proxy`.
    std::unique_ptr<TFormPresenze> finestraVia(TFaultProxy& proxy) {
        TJSONServerConnection& conn = connVia;
        conn = env.conn;
        conn.Port = proxy.port();
        auto f = std::make_unique<TFormPresenze>(conn, [this](const QString& s) { logW << s; });
        f->resize(1200, 800);
        f->show();
        return f;
    }
    // The whole PUT of `mese` as a colleague's program sends it, for the proxy to send.
    std::string putCollega(const TJson& mese) const {
        const std::string body = mese.dump();
        return "PUT /cgi-bin/mlapi/v1/groups/studio/" + percorso().toStdString() +
               " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(env.server.port()) +
               "\r\nAuthorization: Basic " + QByteArray("demo:demo").toBase64().toStdString() +
               "\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    static constexpr int kRossi = 2;
    static constexpr int kCodiceRossi = 1001;
    TWindowEnv env;
    TTestUserInterface ui;
    QStringList logA;
    QStringList logW;
    TJSONServerConnection connVia;
    std::unique_ptr<TFormPresenze> a;
    std::unique_ptr<TFormPresenze> b;
    std::unique_ptr<TFormPresenze> w;
};

TEST_F(FusioneTest, AColleaguesSaveOfAnotherEmployeeIsTakenIn) {
    carica(*a);
    carica(*b);
    const std::vector<int> altre = altreRighe(*b);
    ASSERT_GE(altre.size(), 1u);
    const int x = altre[0];
    const QString prima = cella(*a, x);
    const QString nomeX = nome(*b, x);

    // The colleague saves first: nobody else changed anything, nothing to tell.
    scrivi(*b, x, 3);
    EXPECT_TRUE(premi(*b, "btSalva"));
    EXPECT_EQ(put(1), 1);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join('|').toStdString();

    // This clerk's month still shows the old hours of that employee; his own edit is sent
    // with the colleague's.
    EXPECT_EQ(cella(*a, x), prima);
    scrivi(*a, kRossi, 5);
    EXPECT_TRUE(premi(*a, "btSalva"));
    EXPECT_EQ(put(2), 2);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join('|').toStdString();
    EXPECT_TRUE(ui.sceltePoste.isEmpty());
    EXPECT_EQ(a->Stato(), sfAnnulla);
    const QString avviso = "1 dipendente aggiornato da un altro utente: " + nomeX;
    EXPECT_EQ(a->statusBar().panelText(0), avviso);
    EXPECT_EQ(logA.filter(avviso).size(), 1) << logA.join('\n').toStdString();

    // Loaded again, both are there; the bar's news was of the last save.
    carica(*a);
    EXPECT_EQ(cella(*a, kRossi), "5,00");
    EXPECT_EQ(cella(*a, x), "3,00");
    EXPECT_EQ(a->statusBar().panelText(0), "");
}

TEST_F(FusioneTest, TwoClerksOnOneEmployeeOnDifferentDaysBothStayWithoutAQuestion) {
    carica(*a);
    carica(*b);
    scrivi(*a, kRossi, 5, 7);
    scrivi(*b, kRossi, 3, 8);
    EXPECT_TRUE(premi(*b, "btSalva"));
    EXPECT_TRUE(premi(*a, "btSalva"));
    EXPECT_EQ(put(2), 2);
    EXPECT_TRUE(ui.sceltePoste.isEmpty());
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join('|').toStdString();
    EXPECT_EQ(a->statusBar().panelText(0),
              "1 dipendente aggiornato da un altro utente: Rossi Mario (1001)");
    carica(*a);
    EXPECT_EQ(cella(*a, kRossi, 7), "5,00");
    EXPECT_EQ(cella(*a, kRossi, 8), "3,00");
}

TEST_F(FusioneTest, BothChangedOneCellTheClerkChoosesThatCellAlone) {
    carica(*a);
    carica(*b);
    const int x = altreRighe(*a).at(0);
    scrivi(*b, kRossi, 3);
    scrivi(*b, kRossi, 2, 8);
    EXPECT_TRUE(premi(*b, "btSalva"));
    EXPECT_EQ(put(1), 1);

    scrivi(*a, kRossi, 5);
    scrivi(*a, x, 6);
    // Cancel: nothing is sent, the month stays open with both edits.
    ui.queueScelta(std::nullopt);
    EXPECT_TRUE(premi(*a, "btSalva"));
    ASSERT_EQ(ui.sceltePoste.size(), 1);
    const auto& voci = ui.sceltePoste[0].voci;
    ASSERT_EQ(voci.size(), 1u);
    EXPECT_EQ(voci[0].titolo, nome(*a, kRossi) + ": giorno 7, 1 Ore ordinarie");
    EXPECT_EQ(voci[0].primo, "5,00");
    EXPECT_EQ(voci[0].secondo, "3,00");
    EXPECT_EQ(put(), 1);
    EXPECT_TRUE(a->isDatiModificati());
    EXPECT_TRUE(a->documento().isCaricato());
    EXPECT_EQ(cella(*a, kRossi), "5,00");
    EXPECT_EQ(cella(*a, x), "6,00");

    // Keep mine: the colleague's 8th comes in beside it.
    ui.queueScelta(std::vector<bool>{true});
    EXPECT_TRUE(premi(*a, "btSalva"));
    EXPECT_EQ(put(2), 2);
    EXPECT_EQ(a->Stato(), sfAnnulla);
    carica(*a);
    EXPECT_EQ(cella(*a, kRossi), "5,00");
    EXPECT_EQ(cella(*a, kRossi, 8), "2,00");
    EXPECT_EQ(cella(*a, x), "6,00");

    // Again, and this time the server's value: it stays, this clerk's other edit goes too.
    carica(*b);
    scrivi(*b, kRossi, 7);
    EXPECT_TRUE(premi(*b, "btSalva"));
    scrivi(*a, kRossi, 8);
    scrivi(*a, x, 2);
    ui.queueScelta(std::vector<bool>{false});
    EXPECT_TRUE(premi(*a, "btSalva"));
    EXPECT_EQ(ui.sceltePoste.size(), 3);
    EXPECT_EQ(put(4), 4);
    carica(*a);
    EXPECT_EQ(cella(*a, kRossi), "7,00");
    EXPECT_EQ(cella(*a, x), "2,00");
}

TEST_F(FusioneTest, EmployeesAddedAndRemovedOnTheServer) {
    carica(*a);
    const int righe = a->grigliaModel().rowCount();
    const int x = altreRighe(*a).at(0);
    const QString nomeX = nome(*a, x);
    const int codiceX =
        a->documento().jsonDipendente(a->grigliaModel().dipendenteRiga(x))->at("codice").get<int>();
    // A colleague's program sends the month with employee x gone and a new one.
    salvaCollega([&](TJson& mese) {
        TJson& lista = mese["dipendenti"];
        TJson nuovo = dipendente(mese, codiceX);
        lista.erase(std::find(lista.begin(), lista.end(), nuovo));
        nuovo["codice"] = 9901;
        nuovo["cognome"] = "Nuovo";
        nuovo["codice_fiscale"] = "NVOXXX";
        lista.push_back(nuovo);
    });

    scrivi(*a, kRossi, 4);
    EXPECT_TRUE(premi(*a, "btSalva"));
    EXPECT_TRUE(ui.sceltePoste.isEmpty());
    EXPECT_TRUE(a->statusBar().panelText(0).startsWith("2 dipendenti aggiornati da un altro "
                                                       "utente: "));
    EXPECT_TRUE(a->statusBar().panelText(0).contains(nomeX + " (rimosso)"));
    EXPECT_TRUE(a->statusBar().panelText(0).contains("(9901) (aggiunto)"));
    carica(*a);
    EXPECT_EQ(a->grigliaModel().rowCount(), righe);
    EXPECT_EQ(cella(*a, kRossi), "4,00");
    EXPECT_EQ(riga(*a, nomeX), -1);
    bool conNuovo = false;
    for (int r = 2; r < righe; ++r)
        conNuovo = conNuovo || nome(*a, r).endsWith("(9901)");
    EXPECT_TRUE(conNuovo);

    // Removed on the server after this clerk changed him: asked; kept, he is back.
    const int y = altreRighe(*a).at(0);
    const QString nomeY = nome(*a, y);
    const int codiceY =
        a->documento().jsonDipendente(a->grigliaModel().dipendenteRiga(y))->at("codice").get<int>();
    salvaCollega([&](TJson& mese) {
        TJson& lista = mese["dipendenti"];
        lista.erase(std::find(lista.begin(), lista.end(), dipendente(mese, codiceY)));
    });
    scrivi(*a, y, 1);
    ui.queueScelta(std::vector<bool>{true});
    EXPECT_TRUE(premi(*a, "btSalva"));
    ASSERT_EQ(ui.sceltePoste.size(), 1);
    EXPECT_EQ(ui.sceltePoste[0].voci.at(0).titolo, nomeY + ": dipendente assente sul server");
    EXPECT_EQ(ui.sceltePoste[0].voci.at(0).secondo, "Dipendente tolto dal mese.");
    carica(*a);
    ASSERT_NE(riga(*a, nomeY), -1);
    EXPECT_EQ(cella(*a, riga(*a, nomeY)), "1,00");
}

// A merge, then the PUT does not happen ("Torna alle presenze" at the review, or a failed
// PUT), then undo: it takes back this clerk's own edit only. The colleague's hours and the
// employee he added stay, and the next save sends them as the server has them.
TEST_F(FusioneTest, UndoAfterAMergeNeverBringsAColleaguesOldHoursBack) {
    carica(*a);
    const int x = altreRighe(*a).at(0);
    const int codiceX =
        a->documento().jsonDipendente(a->grigliaModel().dipendenteRiga(x))->at("codice").get<int>();
    const QString prima = cella(*a, kRossi);
    scrivi(*a, kRossi, 5);
    salvaCollega([&](TJson& mese) {
        ordinarie(dipendente(mese, codiceX), 7, 3);
        TJson nuovo = dipendente(mese, codiceX);
        nuovo["codice"] = 9902;
        nuovo["cognome"] = "Aggiunto";
        nuovo["codice_fiscale"] = "AGGXXX";
        mese["dipendenti"].push_back(nuovo);
    });
    const int righe = a->grigliaModel().rowCount();

    // Reviewed before the save, and the clerk goes back to the month: merged.
    a->pannelloVerifica().opzioneRivedi().setChecked(true);
    ui.queueAnswer(TUserInterface::No);
    EXPECT_TRUE(premi(*a, "btSalva"));
    EXPECT_EQ(put(1), 1); // the colleague's alone
    EXPECT_EQ(cella(*a, x), "3,00");
    EXPECT_EQ(a->grigliaModel().rowCount(), righe + 1);
    // The review listed this clerk's own edit only.
    a->verifica().aggiorna();
    EXPECT_EQ(a->verifica().modifiche().size(), 1u);

    // Undo: his 5 goes, the colleague's work stays; redo brings his 5 back.
    EXPECT_TRUE(premi(*a, "btUndo"));
    EXPECT_EQ(cella(*a, kRossi), prima);
    EXPECT_EQ(cella(*a, x), "3,00");
    EXPECT_EQ(a->grigliaModel().rowCount(), righe + 1);
    EXPECT_TRUE(premi(*a, "btRedo"));
    EXPECT_EQ(cella(*a, kRossi), "5,00");
    EXPECT_TRUE(premi(*a, "btUndo"));

    // Saved so: nothing of the colleague's is sent back as it was.
    ui.queueAnswer(TUserInterface::Yes);
    EXPECT_TRUE(premi(*a, "btSalva"));
    EXPECT_EQ(put(2), 2);
    TJson mese = meseSulServer();
    EXPECT_NO_THROW(dipendente(mese, 9902));
    carica(*a);
    EXPECT_EQ(cella(*a, x), "3,00");
    EXPECT_EQ(cella(*a, kRossi), prima);
}

TEST_F(FusioneTest, AColleagueWhoSavesWhileADialogIsOpenIsNotOverwritten) {
    carica(*a);
    carica(*b);
    const int x = altreRighe(*a).at(0);
    const int codiceX =
        a->documento().jsonDipendente(a->grigliaModel().dipendenteRiga(x))->at("codice").get<int>();
    scrivi(*b, kRossi, 3);
    EXPECT_TRUE(premi(*b, "btSalva"));
    scrivi(*a, kRossi, 5);

    // While the clerk reads the version dialog, the colleague saves once more.
    ui.queueIntanto(
        [&] { salvaCollega([&](TJson& m) { ordinarie(dipendente(m, codiceX), 7, 4); }); });
    ui.queueScelta(std::vector<bool>{true});
    EXPECT_TRUE(premi(*a, "btSalva"));
    EXPECT_EQ(ui.sceltePoste.size(), 1); // nothing new to ask
    carica(*a);
    EXPECT_EQ(cella(*a, kRossi), "5,00");
    EXPECT_EQ(cella(*a, x), "4,00");

    // While the review is open, the same.
    const int y = altreRighe(*a).at(1);
    const int codiceY =
        a->documento().jsonDipendente(a->grigliaModel().dipendenteRiga(y))->at("codice").get<int>();
    a->pannelloVerifica().opzioneRivedi().setChecked(true);
    scrivi(*a, kRossi, 6);
    ui.queueIntanto(
        [&] { salvaCollega([&](TJson& m) { ordinarie(dipendente(m, codiceY), 7, 2); }); });
    ui.queueAnswer(TUserInterface::Yes);
    EXPECT_TRUE(premi(*a, "btSalva"));
    EXPECT_TRUE(logA.filter("Presenze fuse con la copia del server.").size() >= 1);
    carica(*a);
    EXPECT_EQ(cella(*a, kRossi), "6,00");
    EXPECT_EQ(cella(*a, y), "2,00");
    EXPECT_EQ(cella(*a, x), "4,00");
}

TEST_F(FusioneTest, ARestorePointLoadedAfterAColleaguesSaveKeepsHisWork) {
    carica(*a);
    const int x = altreRighe(*a).at(0);
    const QString nomeX = nome(*a, x);
    const QString prima = cella(*a, kRossi);
    scrivi(*a, kRossi, 5);
    a->puntiRipristino().salvaOra();
    a->puntiRipristino().attendiSalvataggi();
    // The clerk's day ends without a save: the state becomes a restore point.
    ui.queueAnswer(TUserInterface::No);
    EXPECT_TRUE(premi(*a, "btAnnullaModifiche"));

    // Overnight a colleague saves another employee and adds one.
    carica(*b);
    scrivi(*b, x, 3);
    EXPECT_TRUE(premi(*b, "btSalva"));
    salvaCollega([](TJson& mese) {
        TJson nuovo = mese["dipendenti"][0];
        nuovo["codice"] = 9903;
        nuovo["cognome"] = "Notturno";
        nuovo["codice_fiscale"] = "NTTXXX";
        mese["dipendenti"].push_back(nuovo);
    });

    // The morning after: the restore point brings back this clerk's 5 and nothing else.
    carica(*a);
    auto* lista = a->findChild<QComboBox*>("lsOldJson");
    ASSERT_EQ(lista->count(), 1);
    EXPECT_TRUE(premi(*a, "btRipristino"));
    EXPECT_TRUE(premi(*a, "btCaricaRipristino"));
    a->puntiRipristino().attendiRipristino();
    EXPECT_TRUE(ui.sceltePoste.isEmpty());
    EXPECT_EQ(cella(*a, kRossi), "5,00");
    EXPECT_EQ(cella(*a, x), "3,00");
    EXPECT_NE(riga(*a, "Notturno Mario (9903)"), -1);
    EXPECT_TRUE(premi(*a, "btSalva"));
    carica(*a);
    EXPECT_EQ(cella(*a, kRossi), "5,00");
    EXPECT_EQ(cella(*a, x), "3,00");
    EXPECT_NE(riga(*a, "Notturno Mario (9903)"), -1);

    // A restore point an older version wrote (the document alone): every difference from the
    // month loaded is asked, here its 5 against a colleague's 7 since, and its old hours of x
    // against the colleague's 3.
    TJson punto = meseSulServer();
    ordinarie(dipendente(punto, kCodiceRossi), 7, 5);
    const int codiceX =
        a->documento().jsonDipendente(a->grigliaModel().dipendenteRiga(x))->at("codice").get<int>();
    ordinarie(dipendente(punto, codiceX), 7, 1);
    salvaCollega([](TJson& m) { ordinarie(dipendente(m, kCodiceRossi), 7, 7); });
    const QString file = QDir(TLocalOption::getInitialDir())
                             .filePath(statisalvati::nomePuntoRipristino(
                                 punto, QDateTime(QDate(2024, 4, 2), QTime(9, 0))));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(punto.dump()));
    }
    carica(*a);
    lista->setCurrentIndex(lista->findData(file));
    ASSERT_EQ(lista->currentData().toString(), file);
    ui.queueSceltaTutte(false);
    EXPECT_TRUE(premi(*a, "btCaricaRipristino"));
    a->puntiRipristino().attendiRipristino();
    ASSERT_EQ(ui.sceltePoste.size(), 1);
    QStringList titoli;
    for (const auto& v : ui.sceltePoste[0].voci)
        titoli << v.titolo;
    EXPECT_EQ(titoli, QStringList({"Rossi Mario (1001): giorno 7, 1 Ore ordinarie",
                                   nomeX + ": giorno 7, 1 Ore ordinarie"}));
    // Every value from the month loaded: nothing changed.
    EXPECT_EQ(cella(*a, kRossi), "7,00");
    EXPECT_EQ(cella(*a, x), "3,00");
    (void)prima;
}

TEST_F(FusioneTest, AReReadOfAnotherMonthMergesNothing) {
    TFaultProxy proxy(env.server.port());
    w = finestraVia(proxy);
    carica(*w);
    scrivi(*w, kRossi, 5);
    TJson febbraio = w->documento().documento();
    febbraio["dal"] = "2024-02-01";
    febbraio["al"] = "2024-02-29";
    febbraio["codice_azienda"] = 13;
    proxy.rispondi(febbraio.dump(), "/presenze?", "GET");
    EXPECT_TRUE(premi(*w, "btSalva"));
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].text,
              "Il server ha risposto con un altro mese (azienda 13 invece di 12, dal 01/02/2024 "
              "invece di 01/03/2024, al 29/02/2024 invece di 31/03/2024): nulla è stato fuso né "
              "salvato e il mese resta aperto con le tue modifiche.");
    EXPECT_EQ(put(), 0);
    EXPECT_TRUE(w->isDatiModificati());
    EXPECT_EQ(cella(*w, kRossi), "5,00");
    EXPECT_EQ(w->documento().radice()["dal"], "2024-03-01");
    EXPECT_TRUE(w->statusBar().panelText(0).isEmpty());
}

TEST_F(FusioneTest, AColleaguesNewEmployeeWithAnExistingCodeIsNotTakenForTheOldOne) {
    carica(*a);
    scrivi(*a, kRossi, 5);
    // The colleague puts a new employee with Rossi's code, written 1001.0, before him.
    salvaCollega([](TJson& mese) {
        TJson nuovo = dipendente(mese, kCodiceRossi);
        nuovo["codice"] = 1001.0;
        nuovo["cognome"] = "Rossi";
        nuovo["nome"] = "Maria";
        nuovo["codice_fiscale"] = "RSSMRA90B41F205Q";
        ordinarie(nuovo, 7, 2);
        mese["dipendenti"].insert(mese["dipendenti"].begin(), nuovo);
    });
    EXPECT_TRUE(premi(*a, "btSalva"));
    EXPECT_TRUE(ui.sceltePoste.isEmpty());
    carica(*a);
    ASSERT_NE(riga(*a, "Rossi Maria (1001.0)"), -1);
    ASSERT_NE(riga(*a, "Rossi Mario (1001)"), -1);
    EXPECT_EQ(cella(*a, riga(*a, "Rossi Maria (1001.0)")), "2,00");
    EXPECT_EQ(cella(*a, riga(*a, "Rossi Mario (1001)")), "5,00");
}

TEST_F(FusioneTest, ASaveInBetweenTheReReadAndThePutIsMergedAgain) {
    TFaultProxy proxy(env.server.port());
    w = finestraVia(proxy);
    carica(*w);
    const int x = altreRighe(*w).at(0);
    const int codiceX =
        w->documento().jsonDipendente(w->grigliaModel().dipendenteRiga(x))->at("codice").get<int>();
    scrivi(*w, kRossi, 5);
    TJson mese = meseSulServer();
    ordinarie(dipendente(mese, codiceX), 7, 3);
    proxy.primaDi("PUT", "/presenze?", putCollega(mese));
    EXPECT_TRUE(premi(*w, "btSalva"));
    EXPECT_EQ(proxy.eseguitiPrimaDi(), 1);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join('|').toStdString();
    EXPECT_EQ(w->Stato(), sfAnnulla);
    EXPECT_EQ(env.server.requests({"PUT ", "-> 412"}, 1), 1);
    EXPECT_EQ(logW.filter("> put Ko: mese modificato nel frattempo").size(), 1);
    carica(*w);
    EXPECT_EQ(cella(*w, kRossi), "5,00");
    EXPECT_EQ(cella(*w, x), "3,00");

    // Saved by others before every PUT: the clerk is told after three, nothing is lost.
    scrivi(*w, kRossi, 6);
    for (int k = 1; k <= 3; ++k) {
        TJson m = meseSulServer();
        ordinarie(dipendente(m, codiceX), 7, k);
        proxy.primaDi("PUT", "/presenze?", putCollega(m));
    }
    EXPECT_TRUE(premi(*w, "btSalva"));
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].text.startsWith("Altri utenti hanno salvato questo mese mentre lo "
                                            "salvavi, per 3 volte di seguito"));
    EXPECT_TRUE(w->isDatiModificati());
    EXPECT_EQ(cella(*w, kRossi), "6,00");
    EXPECT_EQ(cella(*w, x), "2,00"); // merged in on the way
    // The next try goes through.
    EXPECT_TRUE(premi(*w, "btSalva"));
    EXPECT_EQ(w->Stato(), sfAnnulla);
    carica(*w);
    EXPECT_EQ(cella(*w, kRossi), "6,00");
    EXPECT_EQ(cella(*w, x), "3,00");
}

} // namespace

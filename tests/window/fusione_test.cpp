// Two clerks on the same month of the demo server: a save reads the month again, takes in
// what the other saved meanwhile, asks about employees both changed, and never sends over a
// colleague's work unasked.
#include "azioni.h"
#include "faultproxy.h"
#include "presenze/GrigliaPresenzeModel.h"
#include "presenze/PannelloVerifica.h"
#include "presenze/StatusBar.h"
#include "presenze/model/verificapresenze.h"
#include "testui.h"
#include "windowenv.h"
#include "JSON/cliServiceU.h"

#include <QCheckBox>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using M = TGrigliaPresenzeModel;

class FusioneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ok()) << env.server.error().toStdString();
        a = env.apriFinestra([this](const QString& s) { logA << s; });
        b = env.apriFinestra();
    }
    void TearDown() override {
        for (auto* w : {a.get(), b.get()})
            w->setPresenzeModificate(false);
    }
    // Company 12, March 2024, ordinary hours, in window `w`.
    static void carica(TFormPresenze& w) {
        ASSERT_TRUE(apriMese(w, 12, QStringLiteral("Marzo"), 2024, "1"));
        ASSERT_TRUE(w.documento().isCaricato());
    }
    // Hours typed into the 7th of row `riga`, as the clerk types them.
    static void scrivi(TFormPresenze& w, int riga, int ore) {
        ASSERT_TRUE(w.grigliaModel().setData(w.grigliaModel().index(riga, M::colonnaGiorno(7)),
                                             QString::number(ore)));
    }
    static QString cella(TFormPresenze& w, int riga) {
        return w.grigliaModel().testoCella(riga, M::colonnaGiorno(7));
    }
    static QString nome(TFormPresenze& w, int riga) {
        return nomeDipendente(*w.documento().compatto(w.grigliaModel().dipendenteRiga(riga)));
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

    static constexpr int kRossi = 2;
    TWindowEnv env;
    TTestUserInterface ui;
    QStringList logA;
    std::unique_ptr<TFormPresenze> a;
    std::unique_ptr<TFormPresenze> b;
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

TEST_F(FusioneTest, BothChangedOneEmployeeTheClerkChooses) {
    carica(*a);
    carica(*b);
    const int x = altreRighe(*a).at(0);
    scrivi(*b, kRossi, 3);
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
    EXPECT_EQ(voci[0].titolo, nome(*a, kRossi));
    EXPECT_TRUE(voci[0].primo.contains("giorno 7") && voci[0].primo.contains("→ 5,00"))
        << voci[0].primo.toStdString();
    EXPECT_TRUE(voci[0].secondo.contains("giorno 7") && voci[0].secondo.contains("→ 3,00"))
        << voci[0].secondo.toStdString();
    EXPECT_EQ(put(), 1);
    EXPECT_TRUE(a->isDatiModificati());
    EXPECT_TRUE(a->documento().isCaricato());
    EXPECT_EQ(cella(*a, kRossi), "5,00");
    EXPECT_EQ(cella(*a, x), "6,00");

    // Keep mine. Nobody else's employee came in: the bar tells nothing.
    a->statusBar().setPanelText(0, "x");
    ui.queueScelta(std::vector<bool>{true});
    EXPECT_TRUE(premi(*a, "btSalva"));
    EXPECT_EQ(put(2), 2);
    EXPECT_EQ(a->Stato(), sfAnnulla);
    EXPECT_EQ(a->statusBar().panelText(0), "");
    carica(*a);
    EXPECT_EQ(cella(*a, kRossi), "5,00");
    EXPECT_EQ(cella(*a, x), "6,00");

    // Again, and this time the server's version: the colleague's hours stay, the other edit
    // of this clerk goes with them.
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
    // A colleague's program sends the month with employee x gone and a new one.
    TJson mese = a->documento().documento();
    TJson& lista = mese["dipendenti"];
    const int posX = a->grigliaModel().dipendenteRiga(x);
    TJson nuovo = lista[std::size_t(posX)];
    lista.erase(lista.begin() + posX);
    nuovo["codice"] = 9901;
    nuovo["cognome"] = "Nuovo";
    lista.push_back(nuovo);
    TcliService collega(env.conn);
    ASSERT_TRUE(collega.Put(percorsoMese(a->documento().mese(), QStringLiteral("presenze")), mese));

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
    bool conNuovo = false;
    for (int r = 2; r < righe; ++r) {
        EXPECT_NE(nome(*a, r), nomeX);
        conNuovo = conNuovo || nome(*a, r).endsWith("(9901)");
    }
    EXPECT_TRUE(conNuovo);

    // Removed on the server after this clerk changed him: asked; kept, he is back.
    const int y = altreRighe(*a).at(0);
    const QString nomeY = nome(*a, y);
    mese = a->documento().documento();
    mese["dipendenti"].erase(mese["dipendenti"].begin() + a->grigliaModel().dipendenteRiga(y));
    ASSERT_TRUE(collega.Put(percorsoMese(a->documento().mese(), QStringLiteral("presenze")), mese));
    scrivi(*a, y, 1);
    ui.queueScelta(std::vector<bool>{true});
    EXPECT_TRUE(premi(*a, "btSalva"));
    ASSERT_EQ(ui.sceltePoste.size(), 1);
    EXPECT_EQ(ui.sceltePoste[0].voci.at(0).titolo, nomeY);
    EXPECT_EQ(ui.sceltePoste[0].voci.at(0).secondo, "Dipendente tolto dal mese.");
    carica(*a);
    bool conY = false;
    for (int r = 2; r < a->grigliaModel().rowCount(); ++r) {
        if (nome(*a, r) == nomeY) {
            conY = true;
            EXPECT_EQ(cella(*a, r), "1,00");
        }
    }
    EXPECT_TRUE(conY);
}

TEST_F(FusioneTest, TheMergeIsReviewedAsSentAndUndoneInOneStep) {
    carica(*a);
    carica(*b);
    const int x = altreRighe(*a).at(0);
    const QString prima = cella(*a, x);
    scrivi(*b, x, 3);
    EXPECT_TRUE(premi(*b, "btSalva"));
    EXPECT_EQ(put(1), 1);

    // With the review before the save, the clerk goes back to the month: it is merged.
    a->pannelloVerifica().opzioneRivedi().setChecked(true);
    scrivi(*a, kRossi, 5);
    ui.queueAnswer(TUserInterface::No);
    EXPECT_TRUE(premi(*a, "btSalva"));
    EXPECT_EQ(put(), 1);
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].text.startsWith("Verifica delle presenze prima del salvataggio."));
    // The review lists what this save changes on the server: this clerk's edit only.
    EXPECT_TRUE(ui.shown[0].text.contains(nome(*a, kRossi)));
    a->verifica().aggiorna();
    EXPECT_EQ(a->verifica().modifiche().size(), 1u);
    EXPECT_EQ(cella(*a, x), "3,00");
    EXPECT_EQ(cella(*a, kRossi), "5,00");
    EXPECT_TRUE(a->isDatiModificati());

    // One undo step takes the merge back, the clerk's edit stays.
    EXPECT_TRUE(premi(*a, "btUndo"));
    EXPECT_EQ(cella(*a, x), prima);
    EXPECT_EQ(cella(*a, kRossi), "5,00");
    EXPECT_TRUE(premi(*a, "btRedo"));
    EXPECT_EQ(cella(*a, x), "3,00");

    // Saved now: nothing new on the server, sent as merged.
    ui.queueAnswer(TUserInterface::Yes);
    EXPECT_TRUE(premi(*a, "btSalva"));
    EXPECT_EQ(put(2), 2);
    carica(*a);
    EXPECT_EQ(cella(*a, x), "3,00");
    EXPECT_EQ(cella(*a, kRossi), "5,00");
}

TEST_F(FusioneTest, AFailedReReadAsksWhetherToSendAnyway) {
    TFaultProxy proxy(env.server.port());
    TJSONServerConnection conn = env.conn;
    conn.Port = proxy.port();
    TFormPresenze w(conn, [](const QString&) {});
    w.resize(1200, 800);
    w.show();
    carica(w);
    scrivi(w, kRossi, 5);
    proxy.inject(TFaultProxy::Fault::Status500, "/presenze?", "GET");

    // No: the month stays open with its edit, nothing sent.
    ui.queueAnswer(TUserInterface::No);
    EXPECT_TRUE(premi(w, "btSalva"));
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].text.startsWith("Impossibile rileggere le presenze dal server"));
    EXPECT_TRUE(ui.shown[0].text.contains("500 Internal Server Error"))
        << ui.shown[0].text.toStdString();
    EXPECT_EQ(ui.shown[0].buttons, TUserInterface::Yes | TUserInterface::No);
    EXPECT_EQ(put(), 0);
    EXPECT_TRUE(w.isDatiModificati());
    EXPECT_EQ(cella(w, kRossi), "5,00");

    // Yes: sent as it is.
    ui.queueAnswer(TUserInterface::Yes);
    EXPECT_TRUE(premi(w, "btSalva"));
    EXPECT_EQ(put(1), 1);
    EXPECT_FALSE(w.isDatiModificati());
    w.setPresenzeModificate(false);
}

} // namespace

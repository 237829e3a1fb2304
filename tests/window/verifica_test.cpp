// The review panel in the attendance window on the demo server: lines for edits and anomalies,
// the keyboard, the review before a save and its option, copies as text and CSV.

#include "azioni.h"
#include "grigliadipendentetest.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/model/verifica/testoverifica.h"
#include "presenze/model/verifica/verificapresenze.h"
#include "presenze/pannelli/PannelloVerifica.h"
#include "printers.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <functional>

namespace {

// The review of company 12's March 2024 (the 1st is a Friday) in the attendance window.
class VerificaTest : public GrigliaDipendenteTest {
protected:
    void SetUp() override {
        GrigliaDipendenteTest::SetUp();
        carica(12, "1");
        scegli(Rossi);
    }
    TPannelloVerifica& pannello() const { return window->pannelloVerifica(); }
    // The lines of the review as text, "<who>: <line>", per section.
    QStringList righe(TRigaVerifica::Sezione s) const {
        window->verifica().aggiorna();
        QStringList out;
        for (const TRigaVerifica& r : pannello().righe())
            if (r.sezione == s)
                out << r.chi + QStringLiteral(": ") + r.testo;
        return out;
    }
    QStringList modifiche() const { return righe(TRigaVerifica::Sezione::Modifica); }
    QStringList anomalie() const { return righe(TRigaVerifica::Sezione::Anomalia); }
    void vaiA(int riga, int giorno) { grDip().setCurrentIndex(d().index(riga, col(giorno))); }
    // PUTs of the month the server logged; awaited up to `almeno` (it logs after answering).
    int put(int almeno = 0) const {
        return env.server.requests({"PUT ", "/aziende/12/presenze?"}, almeno);
    }
    // The first line under the entry of `chi` in `lista`, opened.
    QTreeWidgetItem* riga(QTreeWidget& lista, const QString& chi, int n = 0) const {
        for (int i = 0; i < lista.topLevelItemCount(); ++i) {
            QTreeWidgetItem* voce = lista.topLevelItem(i);
            if (voce->text(0).startsWith(chi)) {
                voce->setExpanded(true);
                return voce->child(n);
            }
        }
        return nullptr;
    }
};

TEST_F(VerificaTest, EachKindOfEditIsListedOnceWithItsOldAndNewValues) {
    EXPECT_EQ(modifiche(), QStringList{});
    // Typed, pasted and filled on Rossi's overtime; notes; a causale added to Ferrari and one
    // removed from Rossi.
    digita(Straordinario, 5, "1,5");
    vaiA(Straordinario, 6);
    window->gestiGrigliaDipendente().incollaTesto("3");
    premiOre(4); // 2,0
    trascina(Straordinario, 11, Straordinario, 12);
    auto* note = window->findChild<QPlainTextEdit*>("lbCOMUNICAZIONI");
    note->setPlainText("Rientro anticipato");
    window->pannelloDipendente().lbCOMUNICAZIONIExit();
    ASSERT_NE(window->documento().dipendente(3)->aggiungiCausale(21, 2, false, true), nullptr);
    ASSERT_TRUE(window->documento().dipendente(0)->rimuoviCausale(20));
    EXPECT_EQ(modifiche(),
              (QStringList{"Rossi Mario (1001): causale eliminata: 20 Ferie",
                           "Rossi Mario (1001): giorno 4, 20 Ferie: 8,00 → 0,00",
                           "Rossi Mario (1001): giorno 5, 30 Straordinario 15%: 0,00 → 1,50",
                           "Rossi Mario (1001): giorno 6, 30 Straordinario 15%: 0,00 → 3,00",
                           "Rossi Mario (1001): giorno 11, 30 Straordinario 15%: 0,00 → 2,00",
                           "Rossi Mario (1001): giorno 12, 30 Straordinario 15%: 0,00 → 2,00",
                           "Rossi Mario (1001): comunicazioni: \"\" → \"Rientro anticipato\"",
                           "Ferrari Anna (1004): causale aggiunta: 21"}))
        << modifiche().join("\n").toStdString();
    // The summary per causale type.
    EXPECT_EQ(righe(TRigaVerifica::Sezione::Riepilogo),
              (QStringList{"Assenze: ore aggiunte 0,00, ore tolte 8,00",
                           "Straordinari e maggiorazioni: ore aggiunte 8,50, ore tolte 0,00"}));
}

TEST_F(VerificaTest, AnUndoTakesTheLineAwayAndThePanelFollowsTheEdits) {
    // Ctrl+Shift+V opens the panel.
    window->activateWindow();
    QCoreApplication::processEvents();
    window->griglia().setFocus();
    QTest::keyClick(&window->griglia(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    auto* dock = window->findChild<QDockWidget*>("dkVerifica");
    ASSERT_TRUE(dock->isVisible());
    QTreeWidget& lista = pannello().listaModifiche();
    EXPECT_EQ(lista.topLevelItemCount(), 0);

    digita(Straordinario, 5, "1,5");
    QCoreApplication::processEvents();       // the review catches up once per turn
    ASSERT_EQ(lista.topLevelItemCount(), 2); // the summary, then Rossi
    EXPECT_EQ(lista.topLevelItem(1)->text(0), "Rossi Mario (1001): 1 modifica");
    QTreeWidgetItem* r = riga(lista, "Rossi");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->text(0), "giorno 5, 30 Straordinario 15%: 0,00 → 1,50");

    EXPECT_TRUE(premi(*window, "acUndo"));
    QCoreApplication::processEvents();
    EXPECT_EQ(lista.topLevelItemCount(), 0);
    EXPECT_EQ(modifiche(), QStringList{});
    // Redo brings it back; a value typed back as it was takes it away again.
    EXPECT_TRUE(premi(*window, "acRedo"));
    QCoreApplication::processEvents();
    EXPECT_EQ(lista.topLevelItemCount(), 2);
    digita(Straordinario, 5, "");
    QCoreApplication::processEvents();
    EXPECT_EQ(lista.topLevelItemCount(), 0);
}

// The entries and the title count edits, anomalies and employees in the singular for one.
TEST_F(VerificaTest, TheHeadingsCountOneInTheSingular) {
    ASSERT_TRUE(premi(*window, "btVerifica"));
    const auto voce = [](QTreeWidget& lista, const QString& chi) {
        for (int i = 0; i < lista.topLevelItemCount(); ++i)
            if (lista.topLevelItem(i)->text(0).startsWith(chi))
                return lista.topLevelItem(i)->text(0);
        return QString();
    };
    auto* titolo = pannello().findChild<QLabel*>("lbModifiche");
    ASSERT_TRUE(voce(pannello().listaAnomalie(), "Rossi").isEmpty());
    const struct {
        const char* passo;
        std::function<void()> modifica;
        const char* modificheRossi;
        const char* anomalieRossi;
        const char* titolo;
    } passi[] = {
        // Thursday the 7th and Friday the 8th: five ordinary hours of eight, an anomaly each.
        {"Rossi's 7th", [this] { digita(Ordinarie, 7, "5"); }, "Rossi Mario (1001): 1 modifica",
         "Rossi Mario (1001): 1 anomalia", "Modifiche dal caricamento: 1 dipendente"},
        {"Rossi's 8th", [this] { digita(Ordinarie, 8, "5"); }, "Rossi Mario (1001): 2 modifiche",
         "Rossi Mario (1001): 2 anomalie", "Modifiche dal caricamento: 1 dipendente"},
        {"a causale added to Ferrari",
         [this] {
             ASSERT_NE(window->documento().dipendente(3)->aggiungiCausale(21, 2, false, true),
                       nullptr);
         },
         "Rossi Mario (1001): 2 modifiche", "Rossi Mario (1001): 2 anomalie",
         "Modifiche dal caricamento: 2 dipendenti"},
    };
    for (const auto& p : passi) {
        SCOPED_TRACE(p.passo);
        p.modifica();
        QCoreApplication::processEvents(); // the review catches up once per turn
        EXPECT_EQ(voce(pannello().listaModifiche(), "Rossi"), QString::fromUtf8(p.modificheRossi));
        EXPECT_EQ(voce(pannello().listaAnomalie(), "Rossi"), QString::fromUtf8(p.anomalieRossi));
        EXPECT_EQ(titolo->text(), QString::fromUtf8(p.titolo));
    }
}

TEST_F(VerificaTest, AnAnomalyLineLeadsToItsCellAndGoesWhenItIsFixed) {
    const QStringList prima = anomalie();
    ASSERT_TRUE(premi(*window, "btVerifica"));
    // Thursday the 7th: five ordinary hours of eight.
    digita(Ordinarie, 7, "5");
    QCoreApplication::processEvents();
    EXPECT_EQ(anomalie().size(), prima.size() + 1);
    EXPECT_TRUE(
        anomalie().contains("Rossi Mario (1001): giorno 7: ore ordinarie 5,00 invece di 8,00"))
        << anomalie().join("\n").toStdString();

    // Move away, then activate the line: the cell of the upper grid, the row below.
    scegli(Ferrari);
    QTreeWidget& lista = pannello().listaAnomalie();
    QTreeWidgetItem* r = riga(lista, "Rossi");
    ASSERT_NE(r, nullptr);
    lista.setCurrentItem(r);
    QTest::keyClick(&lista, Qt::Key_Return);
    EXPECT_EQ(window->griglia().currentIndex().row(), int(Rossi));
    EXPECT_EQ(window->griglia().currentIndex().column(), M::colonnaGiorno(7));
    EXPECT_EQ(d().dipendente(), 0);
    EXPECT_EQ(grDip().currentIndex().column(), col(7));

    // Fixed: the line goes.
    digita(Ordinarie, 7, "8");
    QCoreApplication::processEvents();
    EXPECT_EQ(anomalie(), prima);
    EXPECT_EQ(riga(lista, "Rossi"), nullptr);
}

TEST_F(VerificaTest, TheCommandTakesTheKeyboardToTheReviewAndEnterBackToTheCell) {
    digita(Straordinario, 9, "3");
    window->activateWindow();
    QCoreApplication::processEvents();
    window->griglia().setFocus();
    QTest::keyClick(&window->griglia(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QTreeWidget& lista = pannello().listaModifiche();
    ASSERT_EQ(QApplication::focusWidget(), &lista);
    // The summary first, then down to Rossi: opened, his line, Enter.
    ASSERT_EQ(lista.currentItem(), lista.topLevelItem(0));
    for (int i = 0; i < 5 && !lista.currentItem()->text(0).startsWith("Rossi Mario"); ++i)
        QTest::keyClick(&lista, Qt::Key_Down);
    ASSERT_TRUE(lista.currentItem()->text(0).startsWith("Rossi Mario"));
    QTest::keyClick(&lista, Qt::Key_Right);
    QTest::keyClick(&lista, Qt::Key_Down);
    EXPECT_EQ(lista.currentItem()->text(0), "giorno 9, 30 Straordinario 15%: 0,00 → 3,00");
    QTest::keyClick(&lista, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), &window->griglia());
    EXPECT_EQ(window->griglia().currentIndex().column(), M::colonnaGiorno(9));
}

TEST_F(VerificaTest, TheReviewBeforeASaveIsAskedOnlyWithTheOption) {
    digita(Straordinario, 5, "1,5");
    window->verifica().aggiorna();
    auto* titolo = pannello().findChild<QLabel*>("lbModifiche");
    ASSERT_EQ(titolo->text(), "Modifiche dal caricamento: 1 dipendente");
    // Off (the default): the PUT goes at once, nothing asked.
    ASSERT_FALSE(pannello().opzioneRivedi().isChecked());
    EXPECT_TRUE(premi(*window, "btSalva"));
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
    EXPECT_EQ(put(1), 1);
    // The month is put away with its grids: the panel shows nothing of it.
    EXPECT_FALSE(window->documento().isCaricato());
    EXPECT_TRUE(pannello().righe().empty());
    EXPECT_EQ(titolo->text(), "Modifiche dal caricamento: nessuna");
    EXPECT_EQ(pannello().findChild<QLabel*>("lbAnomalie")->text(), "Anomalie: nessuna");

    // On: the review first; "Torna alle presenze" keeps the month open and sends nothing.
    carica(12, "1");
    scegli(Rossi);
    window->findChild<QCheckBox*>("cbRivediPrimaDiSalvare")->setChecked(true);
    digita(Straordinario, 5, "2");
    ui.queueAnswer(TUserInterface::No);
    EXPECT_TRUE(premi(*window, "btSalva"));
    ASSERT_EQ(ui.shown.size(), 1);
    const QString testo = ui.shown[0].text;
    EXPECT_TRUE(testo.startsWith("Verifica delle presenze prima del salvataggio.\n\n"
                                 "Modifiche dal caricamento\n  Rossi Mario (1001)\n"
                                 "    giorno 5, 30 Straordinario 15%: 1,50 → 2,00\n"))
        << testo.toStdString();
    EXPECT_EQ(put(), 1);
    EXPECT_TRUE(window->isDatiModificati());
    EXPECT_TRUE(window->documento().isCaricato());

    // The close question's Yes asks too; "Salva comunque" saves.
    ui.queueAnswer(TUserInterface::Yes); // "Presenze non salvate. Salvo le modifiche ?"
    ui.queueAnswer(TUserInterface::No);  // back to the month
    EXPECT_TRUE(premi(*window, "btAnnullaModifiche"));
    EXPECT_EQ(put(), 1);
    EXPECT_TRUE(window->documento().isCaricato());
    ui.queueAnswer(TUserInterface::Yes);
    ui.queueAnswer(TUserInterface::Yes);
    EXPECT_TRUE(premi(*window, "btAnnullaModifiche"));
    EXPECT_EQ(put(2), 2);
    EXPECT_FALSE(window->isDatiModificati());
    EXPECT_EQ(ui.shown.size(), 5);
}

TEST_F(VerificaTest, TheOptionIsKeptInTheOptionsFile) {
    pannello().opzioneRivedi().setChecked(true);
    window->setPresenzeModificate(false);
    window->close();
    QFile f(env.home.filePath("Quorvenda/krv584100Presenze-default.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object().value("RivediPrimaDiSalvare"),
              QJsonValue(true));
    window = env.apriFinestra();
    EXPECT_TRUE(pannello().opzioneRivedi().isChecked());
}

TEST_F(VerificaTest, TheReviewIsCopiedAsTextAndCsv) {
    digita(Straordinario, 5, "1,5");
    auto* note = window->findChild<QPlainTextEdit*>("lbCOMUNICAZIONI");
    note->setPlainText("Nota; con \"virgolette\"");
    window->pannelloDipendente().lbCOMUNICAZIONIExit();
    window->verifica().aggiorna();
    pannello().copiaTesto();
    const QString testo = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(testo.startsWith("Modifiche dal caricamento\n  Rossi Mario (1001)\n"
                                 "    giorno 5, 30 Straordinario 15%: 0,00 → 1,50\n"))
        << testo.toStdString();
    EXPECT_TRUE(testo.contains("\nRiepilogo per tipologia\n")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("\nAnomalie\n")) << testo.toStdString();

    pannello().copiaCsv();
    const QStringList csv = QGuiApplication::clipboard()->text().split("\r\n");
    ASSERT_GE(csv.size(), 3);
    EXPECT_EQ(csv[0], "Sezione;Dipendente;Giorno;Voce;Prima;Dopo;Descrizione");
    EXPECT_EQ(csv[1], "Modifica;Rossi Mario (1001);5;30 Straordinario 15%;0,00;1,50;"
                      "giorno 5, 30 Straordinario 15%: 0,00 → 1,50");
    EXPECT_EQ(csv[2],
              "Modifica;Rossi Mario (1001);;comunicazioni;;\"Nota; con \"\"virgolette\"\"\";"
              "\"comunicazioni: \"\"\"\" → \"\"Nota; con \"\"virgolette\"\"\"\"\"");
}

} // namespace

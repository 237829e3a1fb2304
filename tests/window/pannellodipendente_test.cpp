// The employee panel: the particulars shown, notes written back, its height, and its grid's
// mouse gestures.

#include "presenze/griglie/GestiGriglia.h"
#include "presenze/griglie/GrigliaDipendenteModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/pannelli/CausalButton.h"
#include "presenze/pannelli/PannelloDipendente.h"
#include "presenze/pannelli/PannelloOre.h"

#include "scrittorefinto.h"
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using D = TGrigliaDipendenteModel;

// March 2024: 8 workable hours Monday to Friday.
TJson piano() {
    TJson hlv = TJson::array();
    for (int d = 1; d <= 31; ++d) {
        const bool feriale = QDate(2024, 3, d).dayOfWeek() < 6;
        hlv.push_back({{"h", feriale ? 8.0 : 0.0}, {"fs", 0}, {"ccnl", 101}, {"cdc", 10}});
    }
    return hlv;
}

TJson causale(int cod, int giorno, double ore) {
    return {{"cod", cod},
            {"iTp", 1},
            {"incOrd", true},
            {"decOrd", false},
            {"gg",
             TJson::array({{{"g", giorno}, {"cdc", TJson::array({{{"cod", 10}, {"h", ore}}})}}})}};
}

// Three employees: Rossi with every particular and two causali; Verdi locked, with dates
// that are not dates and no "inquadramento"; Neri, for whom only notes may be written.
TJson documento() {
    TJson rossi = {{"codice", "1001"},
                   {"cognome", "Rossi"},
                   {"nome", "Mario"},
                   {"codice_fiscale", "RSSMRA80A01F205X"},
                   {"assunzione", "2015-03-02T00:00:00"},
                   {"licenziamento", nullptr},
                   {"inquadramento", "Impiegato 3° livello"},
                   {"comunicazioni", ""},
                   {"stato", 0},
                   {"operazione", "0"},
                   {"hlv", piano()},
                   {"cau", TJson::array({causale(1, 4, 8), causale(20, 5, 8)})}};
    TJson verdi = {{"codice", "1002"},
                   {"cognome", "Verdi"},
                   {"nome", "Anna"},
                   {"assunzione", "02/03/2015"},
                   {"licenziamento", 20240312},
                   {"comunicazioni", "Busta paga già emessa"},
                   {"stato", 2},
                   {"operazione", "0"},
                   {"hlv", piano()},
                   {"cau", TJson::array({causale(1, 4, 8)})}};
    TJson neri = {{"codice", "1003"},     {"cognome", "Neri"}, {"comunicazioni", "Distaccato"},
                  {"stato", 0},           {"operazione", "1"}, {"hlv", piano()},
                  {"cau", TJson::array()}};
    return {{"codice_azienda", 12},
            {"codice_unita_produttiva", 0},
            {"dal", "2024-03-01"},
            {"al", "2024-03-31"},
            {"dipendenti", TJson::array({rossi, verdi, neri})}};
}

// The panel alone, in an area of its own, over a loaded month.
class PannelloDipendenteTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.carica(documento(), {12, 0, QDate(2024, 3, 1), QDate(2024, 3, 31)});
        area.resize(1200, 600);
        auto* layout = new QVBoxLayout(&area);
        layout->setContentsMargins(0, 0, 0, 0);
        pannello = new TPannelloDipendente(doc, &area);
        layout->addWidget(pannello);
    }
    void mostra(int i) { pannello->mostraDipendente(*doc.dipendente(i)); }
    QString campo(const char* nome) const { return pannello->findChild<QLineEdit*>(nome)->text(); }
    QPlainTextEdit& note() const {
        return *pannello->findChild<QPlainTextEdit*>("lbCOMUNICAZIONI");
    }
    QAction& azione(const char* nome) const { return *pannello->findChild<QAction*>(nome); }
    const TJson& dip(int i) const { return doc.documento()["dipendenti"][std::size_t(i)]; }

    TDocumentoPresenze doc;
    QWidget area;
    TPannelloDipendente* pannello = nullptr;
};

TEST_F(PannelloDipendenteTest, ShowsTheParticularsOfTheEmployeeAsTheyAre) {
    mostra(0);
    EXPECT_EQ(campo("lbCOGNOME"), "Rossi");
    EXPECT_EQ(campo("lbNOME"), "Mario");
    EXPECT_EQ(campo("lbCODICE"), "1001");
    EXPECT_EQ(campo("lbCF"), "RSSMRA80A01F205X");
    EXPECT_EQ(campo("lbDAL"), "02/03/2015");
    EXPECT_EQ(campo("lbAL"), "");
    EXPECT_EQ(campo("lbINQUADRAMENTO"), "Impiegato 3° livello");
    EXPECT_FALSE(note().isReadOnly());
    EXPECT_EQ(pannello->modello().dipendente(), 0);
    EXPECT_EQ(pannello->modello().rowCount(), D::kPrimaRigaCausale + 2);
    EXPECT_FALSE(pannello->griglia().isHidden());

    // Dates that are not dates, and a missing member, show nothing; what was shown for the
    // employee before goes.
    mostra(1);
    EXPECT_EQ(campo("lbCOGNOME"), "Verdi");
    EXPECT_EQ(campo("lbCF"), "");
    EXPECT_EQ(campo("lbDAL"), "");
    EXPECT_EQ(campo("lbAL"), "");
    EXPECT_EQ(campo("lbINQUADRAMENTO"), "");
    EXPECT_EQ(note().toPlainText(), "Busta paga già emessa");
    EXPECT_TRUE(note().isReadOnly()); // locked

    // Only notes for Neri: the grid is hidden, and shown again for the next employee.
    mostra(2);
    EXPECT_EQ(note().toPlainText(), "Distaccato");
    EXPECT_TRUE(pannello->griglia().isHidden());
    mostra(0);
    EXPECT_FALSE(pannello->griglia().isHidden());

    pannello->ClearGrigliaDipendente();
    for (const char* nome :
         {"lbCOGNOME", "lbNOME", "lbCODICE", "lbCF", "lbDAL", "lbAL", "lbINQUADRAMENTO"})
        EXPECT_EQ(campo(nome), "") << nome;
    EXPECT_EQ(note().toPlainText(), "");
    EXPECT_TRUE(note().isReadOnly()); // nobody to write them for
    EXPECT_EQ(pannello->modello().rowCount(), 0);
    EXPECT_EQ(pannello->modello().dipendente(), -1);
}

TEST_F(PannelloDipendenteTest, NotesReachTheDocumentOnlyWhenChanged) {
    QSignalSpy modificate(pannello, &TPannelloDipendente::comunicazioniModificate);
    mostra(0);
    pannello->lbCOMUNICAZIONIExit();
    EXPECT_EQ(modificate.count(), 0);
    EXPECT_EQ(dip(0)["stato"], 0);

    note().setPlainText("Trasferta a Lodi");
    pannello->lbCOMUNICAZIONIExit();
    EXPECT_EQ(dip(0)["comunicazioni"], "Trasferta a Lodi");
    EXPECT_EQ(dip(0)["stato"], 1);
    EXPECT_EQ(modificate.count(), 1);
    pannello->lbCOMUNICAZIONIExit(); // the same text again
    EXPECT_EQ(modificate.count(), 1);

    // A locked employee keeps his notes and his lock.
    mostra(1);
    note().setPlainText("altro");
    pannello->lbCOMUNICAZIONIExit();
    EXPECT_EQ(dip(1)["comunicazioni"], "Busta paga già emessa");
    EXPECT_EQ(dip(1)["stato"], 2);
    // With nobody shown nothing is written.
    pannello->ClearGrigliaDipendente();
    note().setPlainText("nessuno");
    pannello->lbCOMUNICAZIONIExit();
    EXPECT_EQ(modificate.count(), 1);
}

TEST_F(PannelloDipendenteTest, AsksItsHeightAndShowsOrHidesItself) {
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QSignalSpy altezze(pannello, &TPannelloDipendente::altezzaRichiesta);
    QSignalSpy visibilita(pannello, &TPannelloDipendente::visibilitaCambiata);
    mostra(0);
    EXPECT_EQ(altezze.count(), 0); // "Aut" is up
    azione("btGrDiv12").trigger();
    azione("btGrDiv13").trigger();
    azione("btGrDiv23").trigger();
    ASSERT_EQ(altezze.count(), 3);
    EXPECT_EQ(altezze[0][0].toInt(), 300); // of the area it lies in
    EXPECT_EQ(altezze[1][0].toInt(), 198);
    EXPECT_EQ(altezze[2][0].toInt(), 396);
    altezze.clear();
    QAction& aut = azione("btGrDivAut");
    aut.trigger();
    ASSERT_TRUE(aut.isChecked());
    ASSERT_EQ(altezze.count(), 1);
    EXPECT_EQ(altezze[0][0].toInt(), 15 * 4 + 65 + 73); // header, workable hours, 2 causali
    mostra(2);
    EXPECT_EQ(altezze.last()[0].toInt(), 15 * 2 + 65 + 73);

    QAction& dipendente = *pannello->azioneDipendente();
    ASSERT_TRUE(dipendente.isChecked());
    EXPECT_TRUE(pannello->isVisibleGrDip());
    dipendente.trigger();
    EXPECT_FALSE(pannello->isVisibleGrDip());
    EXPECT_TRUE(pannello->isHidden());
    for (QAction* a : pannello->azioniAltezza())
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    dipendente.trigger();
    EXPECT_FALSE(pannello->isHidden());
    for (QAction* a : pannello->azioniAltezza())
        EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
    ASSERT_EQ(visibilita.count(), 2);
    EXPECT_FALSE(visibilita[0][0].toBool());
    EXPECT_TRUE(visibilita[1][0].toBool());
}

// The panel's grid takes the gestures of a controller like the upper grid's.
TEST_F(PannelloDipendenteTest, ItsGridTakesTheMouseGesturesByCell) {
    TPannelloOre ore(&area);
    TGestiGriglia gesti(pannello->griglia(), {[&ore] { return ore.OreSelezionate(); },
                                              [&ore] { ore.SetUpBtCausali(); }});
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    mostra(0);
    const auto scrittore = scrittoreFinto(doc);
    QStringList scritti; // employee, day
    QObject::connect(scrittore.get(), &TScritturaOre::oreScritte, [&](int d, int giorno) {
        scritti << QStringLiteral("%1,%2").arg(d).arg(giorno);
    });
    pannello->modello().setScrittore(scrittore.get());
    TGrigliaPresenzeView& g = pannello->griglia();
    QSignalSpy premuto(&gesti, &TGestiGriglia::cellaPremuta);
    QSignalSpy mosso(&gesti, &TGestiGriglia::mossa);
    const QModelIndex cella = pannello->modello().index(D::kPrimaRigaCausale, D::colonnaGiorno(5));
    const QPoint punto = g.visualRect(cella).center();
    QTest::mouseMove(g.viewport(), punto);
    EXPECT_GE(mosso.count(), 1);
    ore.button(16)->SetDown(true); // 8,0
    QTest::mousePress(g.viewport(), Qt::LeftButton, {}, punto);
    ASSERT_EQ(premuto.count(), 1);
    EXPECT_EQ(premuto[0][0].toInt(), cella.row());
    EXPECT_EQ(premuto[0][1].toInt(), cella.column());
    // Released below the last row: the cell the press made current is filled.
    const QPoint fuori(punto.x(), g.viewport()->height() - 2);
    ASSERT_FALSE(g.indexAt(fuori).isValid());
    QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, fuori);
    EXPECT_EQ(scritti, QStringList{"0,5"});
    EXPECT_EQ(pannello->modello().testoCella(cella.row(), cella.column()), "8,00");
    // Other buttons are no gesture.
    QTest::mousePress(g.viewport(), Qt::RightButton, {}, punto);
    QTest::mouseRelease(g.viewport(), Qt::RightButton, {}, punto);
    EXPECT_EQ(premuto.count(), 1);
    EXPECT_EQ(scritti.size(), 1);
}

} // namespace

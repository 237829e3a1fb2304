// The per-causale grid: calendar, cells and totals from the document, colours, alignment, edits
// through the owner, fixed parts, column widths and the causale-type filter.

#include "azioni.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GeometriaGriglie.h"
#include "presenze/griglie/GrigliaDipendenteModel.h"
#include "presenze/griglie/GrigliaPresenzeDelegate.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/model/documentopresenze.h"
#include "testui.h"
#include "windowenv.h"
#include "JSON/cliServiceU.h"
#include "JSON/memtable.h"
#include "JSON/trace.h"

#include "scrittorefinto.h"
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

using M = TGrigliaPresenzeModel;

int col(int giorno) {
    return M::colonnaGiorno(giorno);
}

// A plan of `giorni` days: 8 workable hours Monday to Friday of February 2024 (the 1st is a
// Thursday), none at weekends; `festivi` are holidays with no hours.
TJson piano(int giorni, std::initializer_list<int> festivi) {
    TJson hlv = TJson::array();
    for (int d = 1; d <= giorni; ++d) {
        const int wd = QDate(2024, 2, 1).addDays(d - 1).dayOfWeek();
        const bool festivo = std::find(festivi.begin(), festivi.end(), d) != festivi.end();
        const double h = festivo || wd >= 6 ? 0.0 : 8.0;
        hlv.push_back({{"h", h}, {"fs", festivo ? 1 : 0}, {"ccnl", 101}, {"cdc", 10}});
    }
    return hlv;
}

TJson giorno(int g, std::initializer_list<double> ore) {
    TJson cdc = TJson::array();
    int cod = 10;
    for (double h : ore)
        cdc.push_back({{"cod", cod++}, {"h", h}});
    return {{"g", g}, {"cdc", cdc}};
}

TJson causale(int cod, int tipo, bool decOrd, TJson gg) {
    return {{"cod", cod}, {"iTp", tipo}, {"incOrd", tipo == 1}, {"decOrd", decOrd}, {"gg", gg}};
}

TJson dipendente(const char* codice, const char* cognome, int stato, TJson hlv, TJson cau) {
    return {{"codice", codice},  {"cognome", cognome}, {"nome", "N"}, {"stato", stato},
            {"operazione", "0"}, {"hlv", hlv},         {"cau", cau}};
}

// February 2024, three employees:
// row 2 "A": balanced on the 1st; on the 2nd 8 ordinary hours and 3 of absence (type 2,
//   subtracting) -> unbalanced; holiday on the 5th (unbalanced too: no ordinary hours);
//   the 6th split 4.5 + 3.5; the 7th overtime (type 3) in two day objects 1.25 and
//   0.5 + 0.25; the 8th 7.999 ordinary hours.
// row 3 "B": locked, holiday on the 5th, nothing booked (unbalanced every working day).
// row 4 "C": holiday on the 9th only, ordinary hours every other working day, no causale
//   of type 3.
TJson documentoFebbraio() {
    TJson ordA =
        TJson::array({giorno(1, {8}), giorno(2, {8}), giorno(6, {4.5, 3.5}), giorno(8, {7.999})});
    for (int d : {9, 12, 13, 14, 15, 16, 19, 20, 21, 22, 23, 26, 27, 28, 29})
        ordA.push_back(giorno(d, {8}));
    TJson a = dipendente(
        "1", "Alfa", 0, piano(29, {5}),
        TJson::array({causale(1, 1, false, ordA), causale(20, 2, true, {giorno(2, {3})}),
                      causale(30, 3, false, {giorno(7, {1.25}), giorno(7, {0.5, 0.25})})}));
    TJson b = dipendente("2", "Beta", 2, piano(29, {5}), TJson::array());
    TJson ordC = TJson::array();
    for (int d = 1; d <= 29; ++d) {
        const int wd = QDate(2024, 2, d).dayOfWeek();
        if (wd < 6 && d != 9)
            ordC.push_back(giorno(d, {8}));
    }
    TJson c =
        dipendente("3", "Gamma", 0, piano(29, {9}), TJson::array({causale(1, 1, false, ordC)}));
    // The 5th is a holiday for A and B but a working day for C.
    c["hlv"][4]["h"] = 8.0;
    return {{"codice_azienda", 1},
            {"codice_unita_produttiva", 0},
            {"dal", "2024-02-01"},
            {"al", "2024-02-29"},
            {"dipendenti", TJson::array({a, b, c})}};
}

// The grid model over an owner of the document under test.
struct Griglia {
    TDocumentoPresenze documento;
    M m;
    Griglia() { m.setDocumento(&documento); }
    // Shows `doc` for the month starting `inizio`; loaded again only when it differs.
    void mostra(const TJson& doc, const QDate& inizio, int tipo) {
        const TMesePresenze mese{1, 0, inizio, inizio.addDays(inizio.daysInMonth() - 1)};
        if (!documento.isCaricato() || documento.mese() != mese || documento.documento() != doc)
            documento.carica(doc, mese);
        m.mostra(tipo);
    }
};

// Hours of the causale that row `ARow` shows, written through the employee's accessor as the
// owner's other writers do; false when the row shows none or nothing was written.
bool scriviVisibile(M& m, int ARow, int giorno, double ore) {
    const TJson* vis = m.causaleVisibile(ARow);
    return vis != nullptr && m.getODip(ARow)->causale(*vis).setOreDelGiorno(giorno, ore);
}

TColoriSistema coloriProva() {
    TColoriSistema c;
    c.menu = QColor(0x11, 0x22, 0x33);
    c.evidenziato = QColor(0x44, 0x55, 0x66);
    c.pulsante = QColor(0x77, 0x88, 0x99);
    c.normale = QColor(0xAA, 0xBB, 0xCC);
    c.testo = QColor(0x01, 0x02, 0x03);
    return c;
}

TEST(GrigliaPresenzeModel, ColumnsAndHeadersFollowTheMonth) {
    TJson doc = documentoFebbraio();
    Griglia g;
    M& m = g.m;
    g.mostra(doc, QDate(2024, 2, 1), 1);
    EXPECT_EQ(m.columnCount(), 34);
    EXPECT_EQ(m.rowCount(), 5);
    const QStringList titoli = {"Giorni", "Ore", "Cod", "Cognome", "Nome"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(m.testoCella(1, c), titoli[c]);
    EXPECT_EQ(m.testoCella(0, 0), "Totali");
    EXPECT_EQ(m.testoCella(1, col(1)), "gio 01");
    EXPECT_EQ(m.testoCella(1, col(5)), "lun 05");
    EXPECT_EQ(m.testoCella(1, col(29)), "gio 29");
    EXPECT_EQ(m.testoCella(2, 2), "1");
    EXPECT_EQ(m.testoCella(2, 3), "Alfa");
    EXPECT_EQ(m.testoCella(2, 4), "N");

    g.mostra(doc, QDate(2024, 3, 1), 1);
    EXPECT_EQ(m.columnCount(), 36);
    EXPECT_EQ(m.testoCella(1, col(31)), "dom 31");
    g.mostra(doc, QDate(2023, 2, 1), 1);
    EXPECT_EQ(m.columnCount(), 33);

    TJson vuoto = {{"codice_azienda", 1}, {"dipendenti", TJson::array()}};
    g.mostra(vuoto, QDate(2024, 2, 1), 1);
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_FALSE(m.getODip(2));
    // No employee: no holiday colour in the header rows.
    EXPECT_FALSE(m.IsFestivita(5, 1));

    m.clear();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.columnCount(), 0);
    EXPECT_FALSE(m.hasDocumento());
}

// Both grids read the month's calendar and the colour masks from their common base: the same
// days, weekdays and headers after their own fixed columns, and the same words for a day
// cell's colours, while each keeps its own rules (the per-employee grid takes its holidays
// from the first employee's plan and tells the balance on its first causale row only).
TEST(GrigliaModel, BothGridsShareTheMonthsCalendar) {
    using D = TGrigliaDipendenteModel;
    TJson doc = documentoFebbraio();
    Griglia g;
    g.mostra(doc, QDate(2024, 2, 1), 1);
    D d;
    d.setDocumento(&g.documento);
    d.mostra(0);
    const std::pair<const TGrigliaModel*, int> griglie[] = {{&g.m, 1}, {&d, 0}};
    for (const auto& [m, intestazioni] : griglie) {
        SCOPED_TRACE(intestazioni);
        EXPECT_EQ(m->inizioMese(), QDate(2024, 2, 1));
        EXPECT_EQ(m->giorni(), 29);
        EXPECT_EQ(m->columnCount(), m->colonneFisse() + 29);
        EXPECT_EQ(m->giornoSettimana(1), Qt::Thursday);
        EXPECT_EQ(m->giornoSettimana(4), Qt::Sunday);
        EXPECT_EQ(m->giornoSettimana(29), Qt::Thursday);
        EXPECT_TRUE(m->isFineSettimana(3));
        EXPECT_TRUE(m->isFineSettimana(4));
        EXPECT_FALSE(m->isFineSettimana(5));
        EXPECT_EQ(m->intestazioneGiorno(4), "dom 04");
        EXPECT_EQ(m->testoCella(intestazioni, m->colonneFisse()), "gio 01");
        EXPECT_EQ(m->testoCella(intestazioni, m->colonneFisse() + 28), "gio 29");
        EXPECT_EQ(m->testoCella(intestazioni, m->colonneFisse() + 29), "");
    }

    // Employee A: Sunday the 4th, holiday the 5th, ordinary hours unbalanced on the 2nd.
    const int prima = D::kPrimaRigaCausale;
    EXPECT_EQ(g.m.descrizioneCella(2, M::colonnaGiorno(4)), "domenica");
    EXPECT_EQ(d.descrizioneCella(prima, D::colonnaGiorno(4)), "domenica");
    EXPECT_EQ(g.m.descrizioneCella(2, M::colonnaGiorno(5)), "festivo");
    EXPECT_EQ(d.descrizioneCella(prima, D::colonnaGiorno(5)), "festivo");
    const QString sbilanciato =
        QStringLiteral("ore ordinarie che non tornano con le ore lavorabili");
    EXPECT_EQ(g.m.descrizioneCella(2, M::colonnaGiorno(2)), sbilanciato);
    EXPECT_EQ(d.descrizioneCella(prima, D::colonnaGiorno(2)), sbilanciato);
    EXPECT_EQ(d.descrizioneCella(prima + 1, D::colonnaGiorno(2)), "");
    EXPECT_EQ(d.descrizioneCella(D::kRigaOreLavorabili, D::colonnaGiorno(2)), "");
    EXPECT_EQ(d.descrizioneCella(prima, D::colonnaGiorno(1)), "");

    // Employee C works on the 5th, A's holiday, and has the 9th off.
    d.mostra(2);
    EXPECT_EQ(g.m.descrizioneCella(4, M::colonnaGiorno(5)), "");
    EXPECT_EQ(d.descrizioneCella(prima, D::colonnaGiorno(5)), "festivo");
    EXPECT_EQ(g.m.descrizioneCella(4, M::colonnaGiorno(9)), "festivo");
    EXPECT_EQ(d.descrizioneCella(prima, D::colonnaGiorno(9)), "");

    // Employee B is locked.
    d.mostra(1);
    EXPECT_EQ(g.m.descrizioneCella(3, M::colonnaGiorno(4)),
              "dipendente bloccato: busta paga già emessa; domenica");
    EXPECT_EQ(d.descrizioneCella(D::kRigaOreLavorabili, D::colonnaGiorno(4)),
              "dipendente bloccato: busta paga già emessa; domenica");

    // No month: no days.
    d.clear();
    g.m.clear();
    for (const auto& [m, intestazioni] : griglie) {
        EXPECT_FALSE(m->inizioMese().isValid());
        EXPECT_EQ(m->giorni(), 0);
        EXPECT_EQ(m->columnCount(), 0);
    }
}

TEST(GrigliaPresenzeModel, CellsAndTotalsComeFromTheDocument) {
    TJson doc = documentoFebbraio();
    Griglia g;
    M& m = g.m;
    // Ordinary hours: several splits in one cell, hundredths, 0 shown empty.
    g.mostra(doc, QDate(2024, 2, 1), 1);
    EXPECT_EQ(m.testoCella(2, col(6)), "8,00");
    EXPECT_EQ(m.testoCella(2, col(8)), "8,00");
    EXPECT_EQ(m.getOreFromCell(col(8), 2), 8.0);
    EXPECT_EQ(m.testoCella(2, col(3)), "");
    EXPECT_EQ(m.testoCella(2, 0), "19");
    EXPECT_EQ(m.testoCella(2, 1), "152,00");
    EXPECT_EQ(m.testoCella(0, col(1)), "16,00"); // A and C
    EXPECT_EQ(m.testoCella(0, col(5)), "8,00");  // C only: a holiday of A
    EXPECT_EQ(m.testoCella(0, col(3)), "");      // nobody on Saturday
    // B has no causale of any type: empty cells and totals.
    EXPECT_EQ(m.causaleVisibile(3), nullptr);
    EXPECT_EQ(m.testoCella(3, 0), "");
    EXPECT_EQ(m.testoCella(3, 1), "");

    // Overtime: two day objects of the same day add up.
    g.mostra(doc, QDate(2024, 2, 1), 3);
    EXPECT_EQ(m.testoCella(2, col(7)), "2,00");
    EXPECT_EQ(m.testoCella(2, 0), "1");
    EXPECT_EQ(m.testoCella(2, 1), "2,00");
    EXPECT_EQ(m.testoCella(0, col(7)), "2,00");
    EXPECT_EQ(m.testoCella(0, col(6)), "");
    // C has no causale of type 3.
    EXPECT_EQ(m.causaleVisibile(4), nullptr);
    for (int c = 0; c < m.columnCount(); ++c) {
        if (c != 2 && c != 3 && c != 4) {
            EXPECT_EQ(m.testoCella(4, c), "") << c;
        }
    }

    // C gets a causale of the shown type and hours through the owner: the cell and both
    // totals follow.
    ASSERT_NE(g.documento.dipendente(2)->aggiungiCausale(30, 3, false, false), nullptr);
    ASSERT_NE(m.causaleVisibile(4), nullptr);
    ASSERT_TRUE(scriviVisibile(m, 4, 8, 7.5));
    EXPECT_EQ(m.testoCella(4, col(8)), "7,50");
    EXPECT_EQ(m.data(m.index(4, col(8)), Qt::EditRole).toDouble(), 7.5);
    EXPECT_EQ(m.testoCella(4, 0), "1");
    EXPECT_EQ(m.RowSum(4), 7.5);
    EXPECT_EQ(m.ColSum(col(8)), 7.5);
    EXPECT_EQ(m.testoCella(0, col(8)), "7,50");
    ASSERT_TRUE(scriviVisibile(m, 4, 8, -1));
    EXPECT_EQ(m.testoCella(4, col(8)), "");
    EXPECT_EQ(m.testoCella(4, 1), "");
    EXPECT_EQ(m.testoCella(0, col(8)), "");
}

// The causale a row shows is the grid's own: found again when the employee's list moves
// under it, shown afresh by type when the grid is told of a change of the list, and another
// grid over the same document keeps its own.
TEST(GrigliaPresenzeModel, TheShownCausaleFollowsTheEmployeesList) {
    TJson doc = documentoFebbraio();
    Griglia g;
    M& m = g.m;
    g.mostra(doc, QDate(2024, 2, 1), 2);
    M altra;
    altra.setDocumento(&g.documento);
    altra.mostra(3);
    for (int r : {-1, 0, 1, 5}) {
        EXPECT_EQ(m.causaleVisibile(r), nullptr) << r;
        EXPECT_EQ(m.codiceCausaleVisibile(r), 0) << r;
    }
    EXPECT_EQ(m.codiceCausaleVisibile(2), 20);
    EXPECT_EQ(altra.codiceCausaleVisibile(2), 30);
    EXPECT_EQ(m.causaleVisibile(3), nullptr); // B has no causale
    EXPECT_EQ(m.codiceCausaleVisibile(3), 0);
    EXPECT_EQ(m.codiceCausaleVisibile(4), 0); // C has none of type 2

    // Causali appended reallocate the list, and one removed before them moves them up: both
    // grids still find theirs and read from it.
    TJson& a = m.getODip(2)->JSONDipendente();
    std::optional<TObjDipendente> o = g.documento.dipendente(0);
    for (int cod = 100; cod < 140; ++cod)
        ASSERT_NE(o->aggiungiCausale(cod, 2, true, false), nullptr);
    ASSERT_TRUE(o->rimuoviCausale(1));
    EXPECT_EQ(m.causaleVisibile(2), &a["cau"][0]);
    EXPECT_EQ(m.codiceCausaleVisibile(2), 20);
    EXPECT_EQ(altra.causaleVisibile(2), &a["cau"][1]);
    ASSERT_TRUE(scriviVisibile(m, 2, 12, 5));
    EXPECT_EQ(oreCausaleGiorno(a["cau"][0], 12), 5.0);
    EXPECT_EQ(m.testoCella(2, col(12)), "5,00");
    EXPECT_EQ(altra.testoCella(2, col(12)), "");
    EXPECT_EQ(m.indirizzo(2, col(12))->causale, 20);

    // Told of a change of the list, each grid shows the first causale of its type.
    ASSERT_TRUE(g.documento.dipendente(0)->rimuoviCausale(20));
    EXPECT_EQ(m.codiceCausaleVisibile(2), 100);
    EXPECT_EQ(m.testoCella(2, col(12)), "");
    EXPECT_EQ(altra.codiceCausaleVisibile(2), 30);
    EXPECT_EQ(altra.testoCella(2, col(7)), "2,00");
}

// The highlighted employee is the grid's own: none after a build, one at a time, and kept
// through edits of the document.
TEST(GrigliaPresenzeModel, TheHighlightedEmployeeIsTheGrids) {
    TJson doc = documentoFebbraio();
    Griglia g;
    M& m = g.m;
    g.mostra(doc, QDate(2024, 2, 1), 1);
    M altra;
    altra.setDocumento(&g.documento);
    altra.mostra(1);
    const auto evidenziate = [](const M& griglia) {
        std::vector<int> righe;
        for (int r = -1; r <= griglia.rowCount(); ++r) {
            if (griglia.IsRowSelected(r))
                righe.push_back(r);
        }
        return righe;
    };
    EXPECT_TRUE(evidenziate(m).empty());
    m.evidenziaDipendente(3);
    EXPECT_EQ(evidenziate(m), std::vector<int>{3});
    EXPECT_TRUE(evidenziate(altra).empty());

    g.documento.dipendente(1)->setComunicazioni(QStringLiteral("nota"));
    ASSERT_NE(g.documento.dipendente(1)->aggiungiCausale(1, 1, true, false), nullptr);
    ASSERT_TRUE(scriviVisibile(m, 3, 12, 4));
    ASSERT_TRUE(g.documento.dipendente(0)->rimuoviCausale(1));
    EXPECT_EQ(evidenziate(m), std::vector<int>{3});
    m.evidenziaDipendente(4);
    EXPECT_EQ(evidenziate(m), std::vector<int>{4});
}

TEST(GrigliaPresenzeModel, MalformedEmployeesShowNothingAndDoNotCrash) {
    TJson doc = documentoFebbraio();
    TJson& dips = doc["dipendenti"];
    dips.push_back({{"codice", 7}});                             // no hlv, no cau
    dips.push_back({{"codice", 8.5}, {"cau", "x"}, {"hlv", 3}}); // wrong types
    dips.push_back(dipendente(
        "9", "Delta", 0, TJson::array(),
        TJson::array({causale(
            1, 1, false,
            TJson::array(
                {giorno(0, {8}), giorno(40, {8}), {{"g", "3"}, {"cdc", 1}}, giorno(3, {2})}))})));
    Griglia g;
    M& m = g.m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    g.mostra(doc, QDate(2024, 2, 1), 1);
    EXPECT_EQ(m.testoCella(5, 2), "7");
    EXPECT_EQ(m.testoCella(6, 2), "8.5");
    EXPECT_EQ(m.testoCella(7, col(3)), "2,00");
    EXPECT_EQ(m.testoCella(7, 0), "1");
    for (int r = 5; r <= 7; ++r) {
        for (int c = 0; c < m.columnCount(); ++c) {
            m.grGetCellColor(r, c);
            m.data(m.index(r, c), Qt::BackgroundRole);
        }
    }
}

struct CasoColore {
    const char* caso;
    int row;
    int col;
    QColor sfondo;
    QColor testo;
    bool grassetto;
};

TEST(GrigliaPresenzeModel, ColourPrecedence) {
    TJson doc = documentoFebbraio();
    Griglia g;
    M& m = g.m;
    const TColoriSistema s = coloriProva();
    m.setColoriSistema(s);
    const QColor bianco(Qt::white), nero(Qt::black), grigio(0x80, 0x80, 0x80), blu(Qt::blue),
        rosso(Qt::red), verde(0x00, 0x80, 0x00);
    const CasoColore casi[] = {
        {"header holiday of the first employee", 0, col(5), bianco, blu, false},
        {"header holiday, row 1", 1, col(5), bianco, blu, false},
        {"header holiday of another employee only", 1, col(9), s.pulsante, s.testo, true},
        {"header Saturday keeps its background", 1, col(3), s.pulsante, verde, false},
        {"header Sunday keeps its background", 0, col(4), s.pulsante, rosso, false},
        {"header working day", 1, col(1), s.pulsante, s.testo, true},
        {"totals label", 0, 0, s.pulsante, s.testo, true},
        {"totals row, fixed column", 0, 3, s.pulsante, s.testo, true},
        {"balanced day", 2, col(1), bianco, nero, false},
        {"unbalanced by an absence of another type", 2, col(2), rosso, bianco, false},
        {"hundredths: 7.999 against 8 balances", 2, col(8), bianco, nero, false},
        {"Saturday", 2, col(3), bianco, verde, false},
        {"Sunday", 2, col(4), bianco, rosso, false},
        {"holiday over unbalanced", 2, col(5), bianco, blu, false},
        {"locked", 3, col(2), s.menu, grigio, false},
        {"locked over Sunday", 3, col(4), s.menu, grigio, false},
        {"locked over holiday", 3, col(5), s.menu, grigio, false},
        {"the employee's own holiday", 4, col(9), bianco, blu, false},
        {"not a holiday for this employee", 4, col(5), bianco, nero, false},
        {"employee's fixed cell", 2, 0, s.pulsante, nero, true},
        {"locked employee's fixed cell", 3, 3, s.pulsante, nero, true},
    };
    // The shown type does not matter: the balance is of the whole employee.
    for (int tipo : {1, 3, 2}) {
        g.mostra(doc, QDate(2024, 2, 1), tipo);
        for (const CasoColore& c : casi) {
            SCOPED_TRACE(std::string(c.caso) + ", type " + std::to_string(tipo));
            const TColoreCella got = m.grGetCellColor(c.row, c.col);
            EXPECT_EQ(got.sfondo, c.sfondo);
            EXPECT_EQ(got.testo, c.testo);
            EXPECT_EQ(got.grassetto, c.grassetto);
            EXPECT_EQ(m.data(m.index(c.row, c.col), Qt::BackgroundRole).value<QBrush>().color(),
                      c.sfondo);
        }
    }

    // The selected employee's fixed cells.
    m.evidenziaDipendente(3);
    EXPECT_TRUE(m.IsRowSelected(3));
    EXPECT_EQ(m.grGetCellColor(3, 3).sfondo, s.evidenziato);
    EXPECT_EQ(m.grGetCellColor(3, 3).testo, bianco);
    EXPECT_EQ(m.grGetCellColor(3, col(1)).sfondo, s.menu); // day cells unchanged
    m.evidenziaDipendente(4);
    EXPECT_FALSE(m.IsRowSelected(3));
    EXPECT_EQ(m.grGetCellColor(3, 3).sfondo, s.pulsante);
    EXPECT_EQ(m.grGetCellColor(4, 0).sfondo, s.evidenziato);
    m.evidenziaDipendente(1); // a header row selects nobody
    EXPECT_FALSE(m.IsRowSelected(4));

    // An edit of the document shows at once: the colour cache follows the owner's signal.
    EXPECT_EQ(m.grGetCellColor(2, col(2)).sfondo, rosso);
    m.getODip(2)->ricalcolaOreOrdinarie(2);
    EXPECT_EQ(m.grGetCellColor(2, col(2)).sfondo, bianco);
}

TEST(GrigliaPresenzeModel, Alignment) {
    TJson doc = documentoFebbraio();
    Griglia g;
    M& m = g.m;
    g.mostra(doc, QDate(2024, 2, 1), 1);
    const std::tuple<int, int, Qt::Alignment> casi[] = {
        {0, 0, Qt::AlignRight},        {0, col(3), Qt::AlignRight}, {1, 3, Qt::AlignHCenter},
        {1, col(1), Qt::AlignHCenter}, {2, 0, Qt::AlignHCenter},    {2, 1, Qt::AlignRight},
        {2, 2, Qt::AlignRight},        {2, 3, Qt::AlignLeft},       {2, 4, Qt::AlignLeft},
        {2, col(9), Qt::AlignRight},
    };
    for (const auto& [r, c, a] : casi)
        EXPECT_EQ(m.grGetAlignment(r, c), a) << r << "," << c;
}

TEST(GrigliaPresenzeModel, ModelTesterThroughRebuilds) {
    TJson doc = documentoFebbraio();
    Griglia g;
    M& m = g.m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    g.mostra(doc, QDate(2024, 2, 1), 1);
    g.mostra(doc, QDate(2024, 2, 1), 3); // same frame
    g.mostra(doc, QDate(2024, 3, 1), 3); // another month
    m.evidenziaDipendente(2);
    // Writes, added causali and particulars through the owner; a replaced document.
    m.setModificabile(true);
    const auto scrittore = scrittoreFinto(g.documento);
    m.setScrittore(scrittore.get());
    m.setData(m.index(2, col(12)), 4.5);
    g.documento.dipendente(2)->aggiungiCausale(30, 3, false, false);
    g.documento.dipendente(1)->setComunicazioni(QStringLiteral("nota"));
    TJson altro = doc;
    altro["dipendenti"].erase(1);
    g.documento.sostituisci(altro);
    EXPECT_EQ(m.rowCount(), 4);
    m.clear();
    g.documento.dipendente(0)->setOreLavorabili(1, 4); // not shown: nothing to tell
    g.mostra(doc, QDate(2024, 2, 1), 2);
    g.documento.chiudi();
    EXPECT_EQ(m.rowCount(), 0);
}

// The index ranges of every dataChanged, as "r1,c1-r2,c2".
QStringList intervalli(const QSignalSpy& spy) {
    QStringList out;
    for (const QList<QVariant>& args : spy) {
        const auto a = args[0].value<QModelIndex>();
        const auto b = args[1].value<QModelIndex>();
        out << QStringLiteral("%1,%2-%3,%4")
                   .arg(a.row())
                   .arg(a.column())
                   .arg(b.row())
                   .arg(b.column());
    }
    return out;
}

TEST(GrigliaPresenzeModel, WritesThroughTheOwnerRepaintExactlyWhatTheyChange) {
    TJson doc = documentoFebbraio();
    Griglia g;
    M& m = g.m;
    g.mostra(doc, QDate(2024, 2, 1), 1);
    QSignalSpy cambi(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    const QString ultima = QString::number(m.columnCount() - 1);

    // One day of one employee: the cell, the employee's totals, the day's total.
    ASSERT_TRUE(g.documento.dipendente(2)->setOreLavorabili(12, 6));
    EXPECT_EQ(intervalli(cambi), QStringList({"4,16-4,16", "4,0-4,1", "0,16-0,16"}));
    EXPECT_EQ(m.grGetCellColor(4, col(12)).sfondo, QColor(Qt::red)); // 8 booked, 6 due
    cambi.clear();
    g.documento.dipendente(2)->ricalcolaOreOrdinarie(12);
    EXPECT_EQ(m.testoCella(4, col(12)), "6,00");
    EXPECT_EQ(m.testoCella(0, col(12)), "14,00");
    EXPECT_EQ(m.grGetCellColor(4, col(12)).sfondo, QColor(Qt::white));
    EXPECT_EQ(intervalli(cambi), QStringList({"4,16-4,16", "4,0-4,1", "0,16-0,16"}));

    // A causale added or removed: the employee's row and the day totals.
    cambi.clear();
    ASSERT_TRUE(g.documento.dipendente(0)->rimuoviCausale(1));
    EXPECT_EQ(intervalli(cambi), QStringList({"2,0-2," + ultima, "0,5-0," + ultima}));
    EXPECT_EQ(m.testoCella(2, 1), "");
    EXPECT_EQ(m.testoCella(0, col(1)), "8,00");

    // Particulars: the row (its lock colour). "stato" already 1 tells nothing again.
    cambi.clear();
    g.documento.dipendente(2)->segnaModificato();
    g.documento.dipendente(2)->segnaModificato();
    EXPECT_EQ(intervalli(cambi), QStringList({"4,0-4," + ultima}));

    // A day outside the month, an employee the grid does not show: nothing.
    cambi.clear();
    g.documento.dipendente(2)->setOreLavorabili(31, 1);
    EXPECT_TRUE(cambi.isEmpty());
    EXPECT_EQ(reset.size(), 0);

    // Another type: everything but the particulars; system colours: every cell, colours only.
    cambi.clear();
    m.mostra(3);
    EXPECT_EQ(intervalli(cambi), QStringList({"0,0-4,1", "0,5-4," + ultima}));
    cambi.clear();
    m.setColoriSistema(coloriProva());
    ASSERT_EQ(intervalli(cambi), QStringList({"0,0-4," + ultima}));
    EXPECT_EQ(cambi[0][2].value<QList<int>>(),
              QList<int>({Qt::BackgroundRole, Qt::ForegroundRole}));
    EXPECT_EQ(reset.size(), 0);

    // Replaced: one reset, rows from the new document.
    TJson altro = doc;
    altro["dipendenti"][0]["cognome"] = "Nuovo";
    g.documento.sostituisci(altro);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(m.testoCella(2, 3), "Nuovo");
}

// During a gesture the cells' announcements are held back and told at its end, adjoining
// rows of the same columns as one range; after it, each write is told at once again.
TEST(GrigliaPresenzeModel, AGesturesWritesAreToldAtItsEndAsRanges) {
    TJson doc = documentoFebbraio();
    Griglia g;
    M& m = g.m;
    g.mostra(doc, QDate(2024, 2, 1), 1);
    const auto scrittore = scrittoreFinto(g.documento);
    m.setScrittore(scrittore.get());
    QSignalSpy cambi(&m, &QAbstractItemModel::dataChanged);
    {
        const TScritturaOre::TGesto gesto(*scrittore);
        for (const int i : {2, 0, 1})
            ASSERT_TRUE(g.documento.dipendente(i)->setOreLavorabili(12, 6));
        ASSERT_TRUE(g.documento.dipendente(2)->setOreLavorabili(14, 6));
        EXPECT_EQ(cambi.count(), 0);
    }
    EXPECT_EQ(intervalli(cambi),
              QStringList({"2,0-4,1", "0,16-0,16", "2,16-4,16", "0,18-0,18", "4,18-4,18"}));
    cambi.clear();
    ASSERT_TRUE(g.documento.dipendente(1)->setOreLavorabili(12, 5));
    EXPECT_EQ(intervalli(cambi), QStringList({"3,16-3,16", "3,0-3,1", "0,16-0,16"}));
    // A gesture's end after the model lost its writer tells nothing stale.
    cambi.clear();
    {
        const TScritturaOre::TGesto gesto(*scrittore);
        ASSERT_TRUE(g.documento.dipendente(0)->setOreLavorabili(12, 4));
        g.documento.chiudi();
    }
    EXPECT_TRUE(intervalli(cambi).isEmpty());
}

TEST(GrigliaPresenzeModel, TypedValuesGoToTheWritePathOnlyWhereEditable) {
    TJson doc = documentoFebbraio();
    doc["al"] = "2024-02-20";
    Griglia g;
    M& m = g.m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    g.mostra(doc, QDate(2024, 2, 1), 1);
    const auto scrittore = scrittoreFinto(g.documento);
    QStringList scritti; // employee, day
    QObject::connect(scrittore.get(), &TScritturaOre::oreScritte, [&](int d, int giorno) {
        scritti << QStringLiteral("%1,%2").arg(d).arg(giorno);
    });
    m.setScrittore(scrittore.get());
    EXPECT_FALSE(m.flags(m.index(2, col(1))) & Qt::ItemIsEditable); // typing off
    m.setModificabile(true);
    const std::tuple<int, int, bool> casi[] = {
        {2, col(1), true},  {2, col(20), true}, {2, col(21), false}, // after "al"
        {3, col(1), false},                                          // locked
        {0, col(1), false}, {1, col(1), false}, {2, 1, false},       // fixed cells
    };
    for (const auto& [r, c, editabile] : casi)
        EXPECT_EQ(bool(m.flags(m.index(r, c)) & Qt::ItemIsEditable), editabile) << r << "," << c;

    EXPECT_TRUE(m.setData(m.index(2, col(1)), QStringLiteral("7.5")));
    EXPECT_FALSE(m.setData(m.index(3, col(1)), 4));
    EXPECT_FALSE(m.setData(m.index(2, col(1)), 4, Qt::DisplayRole));
    EXPECT_EQ(scritti, QStringList({"0,1"}));
    EXPECT_EQ(m.data(m.index(2, col(1))).toString(), "7,50");
    EXPECT_EQ(m.data(m.index(2, col(1)), Qt::EditRole).toDouble(), 7.5);
}

// A document of `n` employees with ordinary hours every working day.
TJson documentoGrande(int n) {
    TJson dips = TJson::array();
    for (int i = 0; i < n; ++i) {
        TJson ord = TJson::array();
        for (int d = 1; d <= 29; ++d)
            ord.push_back(giorno(d, {8}));
        dips.push_back(dipendente(std::to_string(i).c_str(), "X", 0, piano(29, {}),
                                  TJson::array({causale(1, 1, false, ord)})));
    }
    return {{"codice_azienda", 1}, {"dipendenti", dips}};
}

TEST(GrigliaPresenzeView, FixedRowsAndColumnsStayWhileScrolling) {
    TJson doc = documentoGrande(80);
    Griglia g;
    M& m = g.m;
    TGrigliaPresenzeView v;
    v.setModel(&m);
    g.mostra(doc, QDate(2024, 2, 1), 1);
    v.resize(500, 300);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));

    // Sizes of the fixed rows and columns, and of the others; widths are at least these.
    QTableView* angolo = v.vistaAngolo();
    QTableView* righe = v.vistaRigheFisse();
    QTableView* colonne = v.vistaColonneFisse();
    EXPECT_EQ(angolo->rowHeight(0), 15);
    EXPECT_EQ(angolo->rowHeight(1), 35);
    EXPECT_EQ(v.rowHeight(10), 17);
    const int larghezze[] = {40, 40, 24, 70, 70, 30};
    int fisse = 0;
    for (int c = 0; c < 6; ++c) {
        EXPECT_GE(angolo->columnWidth(c), larghezze[c]) << c;
        fisse += c < 5 ? angolo->columnWidth(c) : 0;
    }
    EXPECT_GE(v.columnWidth(col(20)), 30);
    EXPECT_EQ(angolo->geometry().size(), QSize(fisse, 50));

    // The same again after the model was reset by another month.
    g.mostra(doc, QDate(2024, 3, 1), 1);
    g.mostra(doc, QDate(2024, 2, 1), 1);
    EXPECT_TRUE(v.isRowHidden(0));
    EXPECT_TRUE(v.isColumnHidden(4));
    EXPECT_FALSE(v.isColumnHidden(5));
    EXPECT_EQ(angolo->rowHeight(1), 35);

    v.scrollTo(m.index(m.rowCount() - 1, m.columnCount() - 1));
    ASSERT_GT(v.verticalScrollBar()->value(), 0);
    ASSERT_GT(v.horizontalScrollBar()->value(), 0);
    const QModelIndex primo = v.indexAt(QPoint(1, 1));
    ASSERT_GT(primo.row(), 2);
    ASSERT_GT(primo.column(), 5);
    EXPECT_EQ(angolo->indexAt(QPoint(1, 1)), m.index(0, 0));
    EXPECT_EQ(righe->indexAt(QPoint(1, 20)), m.index(1, primo.column()));
    EXPECT_EQ(colonne->indexAt(QPoint(1, 1)), m.index(primo.row(), 0));
    // The fixed parts sit where the scrolling part is not.
    EXPECT_EQ(righe->geometry().bottom() + 1, v.viewport()->geometry().top());
    EXPECT_EQ(colonne->geometry().right() + 1, v.viewport()->geometry().left());

    // One selection for all the parts.
    EXPECT_EQ(righe->selectionModel(), v.selectionModel());
    EXPECT_EQ(colonne->selectionModel(), v.selectionModel());
}

// Width of column `c` in the view that shows it.
int larghezzaMostrata(const TGrigliaPresenzeView& v, int c) {
    return M::IsFixedCol(c) ? v.vistaColonneFisse()->columnWidth(c) : v.columnWidth(c);
}

// What is wrong with the columns of a shown grid, a line each (the first 20): a text that
// does not fit its cell as the delegate lays it out (the cell less the grid line and the
// text margins, the model's font, alignment and word wrap), a width below the least, views
// that disagree.
std::string difettiColonne(const TGrigliaPresenzeView& v) {
    const M& m = *v.griglia();
    QStringList out;
    const int margine = TGrigliaPresenzeDelegate::kMargineTesto;
    for (int c = 0; c < m.columnCount(); ++c) {
        const int w = larghezzaMostrata(v, c);
        if (w < geometriagriglie::percausale::larghezzaMinima(c))
            out << QStringLiteral("col %1 narrower than the least: %2").arg(c).arg(w);
        const int gemella = M::IsFixedCol(c) ? v.vistaAngolo()->columnWidth(c)
                                             : v.vistaRigheFisse()->columnWidth(c);
        if (gemella != w)
            out << QStringLiteral("col %1: views disagree, %2 and %3").arg(c).arg(w).arg(gemella);
        for (int r = 0; r < m.rowCount(); ++r) {
            const QModelIndex i = m.index(r, c);
            const QString testo = m.data(i).toString();
            if (testo.isEmpty())
                continue;
            const QRect cella(0, 0, w - 1, geometriagriglie::percausale::altezzaRiga(r) - 1);
            const QRect spazio = cella.adjusted(margine, 0, -margine, 0);
            const int flags = m.data(i, Qt::TextAlignmentRole).toInt() | Qt::TextWordWrap;
            const QRect usato = QFontMetrics(m.data(i, Qt::FontRole).value<QFont>())
                                    .boundingRect(spazio, flags, testo);
            if (!spazio.contains(usato))
                out << QStringLiteral("%1,%2 \"%3\" needs %4x%5, has %6x%7")
                           .arg(r)
                           .arg(c)
                           .arg(testo)
                           .arg(usato.width())
                           .arg(usato.height())
                           .arg(spazio.width())
                           .arg(spazio.height());
        }
    }
    constexpr qsizetype kMostrati = 20;
    if (out.size() > kMostrati)
        out = out.mid(0, kMostrati) << QStringLiteral("... %1 more").arg(out.size() - kMostrati);
    return out.join(QLatin1Char('\n')).toStdString();
}

// February 2024 with the largest figures of a big company: 1,300 employees with 6-digit
// codes and 8 hours on Thursday the 1st and Saturday the 3rd (day totals of 10,400 hours,
// bold on a working day, plain on Saturday); the first has hours every day (a total of
// 248 hours on 29 days) with 24 on the 2nd, and long names.
TJson documentoEstremo() {
    TJson dips = TJson::array();
    const TJson hlv = piano(29, {});
    for (int i = 0; i < 1300; ++i) {
        TJson gg = TJson::array({giorno(1, {8}), giorno(3, {8})});
        if (i == 0) {
            gg = TJson::array();
            for (int d = 1; d <= 29; ++d)
                gg.push_back(giorno(d, {d == 2 ? 24.0 : 8.0}));
        }
        dips.push_back(dipendente(std::to_string(100000 + i).c_str(), "Rossi", 0, hlv,
                                  TJson::array({causale(1, 1, false, gg)})));
    }
    dips[0]["cognome"] = "Dell'Acqua Bevilacqua";
    dips[0]["nome"] = "Maria Vittoria";
    return {
        {"codice_azienda", 1}, {"dal", "2024-02-01"}, {"al", "2024-02-29"}, {"dipendenti", dips}};
}

TEST(GrigliaPresenzeView, EveryTextFitsItsColumnWhateverTheFont) {
    const TJson doc = documentoEstremo();
    QFont largo(QStringLiteral("DejaVu Sans"));
    largo.setPixelSize(12);
    const std::pair<const char*, std::optional<QFont>> casi[] = {
        {"the grid's own font", std::nullopt},
        {"a wide font set on the shown grid", largo},
    };
    for (const auto& [caso, font] : casi) {
        SCOPED_TRACE(caso);
        Griglia g;
        M& m = g.m;
        TGrigliaPresenzeView v;
        v.setModel(&m);
        g.mostra(doc, QDate(2024, 2, 1), 1);
        v.resize(800, 400);
        v.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
        if (font)
            v.setFont(*font);
        // The cells are drawn in the model's font: the view's.
        EXPECT_EQ(QFontInfo(m.data(m.index(2, 3), Qt::FontRole).value<QFont>()).family(),
                  QFontInfo(v.font()).family());
        ASSERT_EQ(m.testoCella(2, 1), "248,00");
        ASSERT_EQ(m.testoCella(2, 2), "100000");
        ASSERT_EQ(m.testoCella(0, col(1)), "10400,00");
        ASSERT_EQ(m.testoCella(0, col(3)), "10400,00");
        EXPECT_EQ(difettiColonne(v), "") << QFontInfo(v.font()).family().toStdString();
        // The fixed views cover the margins the fixed columns leave.
        int fisse = 0;
        for (int c = 0; c < M::kColonneFisse; ++c)
            fisse += larghezzaMostrata(v, c);
        EXPECT_EQ(v.vistaAngolo()->width(), fisse);
        EXPECT_EQ(v.vistaColonneFisse()->geometry().right() + 1, v.viewport()->geometry().left());
        v.grab(); // paints every part
    }

    // Where Arial Narrow is missing the grid takes the narrow face of the same metrics.
    const QStringList famiglie = QFontDatabase::families();
    if (famiglie.contains(QStringLiteral("Liberation Sans Narrow")) &&
        !famiglie.contains(QStringLiteral("Arial Narrow"))) {
        TGrigliaPresenzeView v;
        EXPECT_EQ(QFontInfo(v.font()).family(), QStringLiteral("Liberation Sans Narrow"));
    }
}

TEST(GrigliaPresenzeView, EditsWidenColumnsARebuildMeasuresAnew) {
    const TJson doc = documentoFebbraio();
    Griglia g;
    M& m = g.m;
    TGrigliaPresenzeView v;
    v.setModel(&m);
    g.mostra(doc, QDate(2024, 2, 1), 1);
    v.resize(800, 300);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    auto larghezze = [&v, &m] {
        std::vector<int> w;
        for (int c = 0; c < m.columnCount(); ++c)
            w.push_back(larghezzaMostrata(v, c));
        return w;
    };
    const std::vector<int> prima = larghezze();

    // 99,950 hours on A's 12th: the cell, A's total and the day's total widen their columns.
    ASSERT_TRUE(scriviVisibile(m, 2, 12, 99950));
    ASSERT_EQ(m.testoCella(2, 1), "100094,00");
    ASSERT_EQ(m.testoCella(0, col(12)), "99958,00");
    std::vector<int> dopo = larghezze();
    EXPECT_GT(dopo[1], prima[1]);
    EXPECT_GT(dopo[std::size_t(col(12))], prima[std::size_t(col(12))]);
    EXPECT_EQ(difettiColonne(v), "");
    EXPECT_EQ(v.vistaColonneFisse()->geometry().right() + 1, v.viewport()->geometry().left());

    // Back to 8: an edit never narrows a column; a rebuild does.
    ASSERT_TRUE(scriviVisibile(m, 2, 12, 8));
    EXPECT_EQ(larghezze(), dopo);
    g.documento.sostituisci(doc);
    EXPECT_EQ(larghezze(), prima);
    EXPECT_EQ(difettiColonne(v), "");
}

// The window against the demo server.
class GrigliaFinestraTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ok()) << env.server.error().toStdString();
        window = env.apriFinestra();
        filtro = window->findChild<QComboBox*>("TipoCausale");
        ASSERT_TRUE(filtro);
    }
    void TearDown() override {
        window->setPresenzeModificate(false);
        window.reset();
    }

    void carica(int azienda, const QString& mese, int anno) {
        ASSERT_TRUE(apriMese(*window, azienda, mese, anno));
        ASSERT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
    }
    void scegli(const char* valore) { filtro->setCurrentIndex(filtro->findData(valore)); }

    TWindowEnv env;
    TTestUserInterface ui;
    std::unique_ptr<TFormPresenze> window;
    QComboBox* filtro = nullptr;
};

TEST_F(GrigliaFinestraTest, FilterZeroShowsOrdinaryHoursForEmployeeSelection) {
    scegli("2"); // no month yet: nothing happens
    EXPECT_EQ(window->Stato(), sfIniziale);
    scegli("0");
    carica(12, "Febbraio", 2024);
    M& m = window->grigliaModel();
    EXPECT_EQ(window->Stato(), sfSelezioneDipendente);
    EXPECT_EQ(window->TipoCausaleSel(), 1);
    EXPECT_FALSE(window->ModificaPossibile());
    EXPECT_EQ(m.columnCount(), 34);
    EXPECT_EQ(m.rowCount(), 7);
    EXPECT_EQ(window->griglia().currentIndex(), m.index(2, 5));
    // 1001 Rossi: the 6th is split 4 + 4 on two cost centres; the 2nd holds 0.
    EXPECT_EQ(m.testoCella(2, 3), "Rossi");
    EXPECT_EQ(m.testoCella(2, col(6)), "8,00");
    EXPECT_EQ(m.testoCella(2, col(2)), "");
    EXPECT_EQ(m.testoCella(2, 0), "20");
    EXPECT_EQ(m.testoCella(2, 1), "160,00");

    // A real type: editable, and its own hours.
    scegli("2");
    EXPECT_EQ(window->Stato(), sfSelezioneTipologia);
    EXPECT_EQ(window->TipoCausaleSel(), 2);
    EXPECT_TRUE(window->ModificaPossibile());
    EXPECT_EQ(m.testoCella(2, col(2)), "8,00");
    EXPECT_EQ(m.testoCella(2, col(6)), "");
    // 1004 Ferrari has no causale of type 2; 1002 Bianchi has one with no days.
    ASSERT_EQ(m.testoCella(5, 3), "Ferrari");
    EXPECT_EQ(m.causaleVisibile(5), nullptr);
    EXPECT_EQ(m.testoCella(5, 0), "");
    EXPECT_EQ(m.testoCella(5, 1), "");
    EXPECT_NE(m.causaleVisibile(3), nullptr);
    EXPECT_EQ(m.testoCella(3, 1), "");
    EXPECT_FALSE(window->grigliaModel().getODip(1));

    // Discarding the month empties the grid.
    EXPECT_TRUE(premi(*window, "btAnnullaModifiche"));
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.columnCount(), 0);
}

TEST_F(GrigliaFinestraTest, HolidaysAndLockedEmployeeOfTheDemo) {
    carica(20, "Aprile", 2024);
    M& m = window->grigliaModel();
    EXPECT_EQ(m.columnCount(), 35);
    // Easter Monday: a holiday of every employee, in the header too.
    EXPECT_TRUE(window->grigliaModel().IsFestivita(1, 0));
    EXPECT_EQ(m.grGetCellColor(1, col(1)).testo, QColor(Qt::blue));
    // 2001 Greco is locked: grey on the menu colour even on holidays and Sundays.
    ASSERT_EQ(m.testoCella(2, 3), "Greco");
    for (int d : {1, 7, 25})
        EXPECT_EQ(m.grGetCellColor(2, col(d)).testo, QColor(0x80, 0x80, 0x80)) << d;
    // Sara Romano on Easter Monday: holiday.
    EXPECT_EQ(m.grGetCellColor(3, col(1)).testo, QColor(Qt::blue));
}

TEST_F(GrigliaFinestraTest, FilterSteppingStopsAtBothEnds) {
    carica(12, "Febbraio", 2024);
    ASSERT_EQ(window->tipoCausaleText(), "0");
    EXPECT_TRUE(premi(*window, "btCauPrior"));
    EXPECT_EQ(window->tipoCausaleText(), "0");
    EXPECT_EQ(window->Stato(), sfSelezioneDipendente);

    const QStringList attesi = {"1", "2", "3", "4", "4"};
    for (const QString& atteso : attesi) {
        EXPECT_TRUE(premi(*window, "btCauNext"));
        EXPECT_EQ(window->tipoCausaleText(), atteso);
        EXPECT_EQ(window->TipoCausaleSel(), atteso.toInt());
        EXPECT_EQ(filtro->currentData().toString(), atteso);
    }
    EXPECT_EQ(window->Stato(), sfSelezioneTipologia);
    EXPECT_TRUE(premi(*window, "btCauPrior"));
    EXPECT_EQ(window->tipoCausaleText(), "3");
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(premi(*window, "btCauPrior"));
    EXPECT_EQ(window->tipoCausaleText(), "0");
    EXPECT_EQ(window->Stato(), sfSelezioneDipendente);
    EXPECT_EQ(window->TipoCausaleSel(), 1);
}

TEST_F(GrigliaFinestraTest, SteppingToATypeWithoutEntryShowsItsValue) {
    carica(12, "Febbraio", 2024);
    filtro->removeItem(filtro->findData("2"));
    scegli("1");
    EXPECT_TRUE(premi(*window, "btCauNext"));
    EXPECT_EQ(window->tipoCausaleText(), "2");
    EXPECT_EQ(filtro->currentIndex(), -1);
    EXPECT_EQ(filtro->placeholderText(), "2");
    EXPECT_EQ(window->TipoCausaleSel(), 2);
    EXPECT_EQ(window->grigliaModel().testoCella(2, col(2)), "8,00");
    EXPECT_TRUE(premi(*window, "btCauNext")); // 2 < 4 entries - 1
    EXPECT_EQ(window->tipoCausaleText(), "3");
    EXPECT_EQ(filtro->currentData().toString(), "3");
    EXPECT_TRUE(premi(*window, "btCauPrior"));
    EXPECT_EQ(window->tipoCausaleText(), "2");
    EXPECT_TRUE(premi(*window, "btCauPrior"));
    EXPECT_EQ(window->tipoCausaleText(), "1");
}

} // namespace

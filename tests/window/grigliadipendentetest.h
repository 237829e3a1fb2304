// The fixture of the per-employee grid's tests: a month of company 12 loaded in a window on the
// demo server, with the rows and columns it shows.

#pragma once

#include "azioni.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GrigliaDipendenteModel.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/model/ListaCircolareU.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/pannelli/CausalButton.h"
#include "presenze/pannelli/PannelloDipendente.h"
#include "presenze/pannelli/PannelloOre.h"
#include "testui.h"
#include "windowenv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using D = TGrigliaDipendenteModel;
using M = TGrigliaPresenzeModel;

inline int col(int giorno) {
    return D::colonnaGiorno(giorno);
}

// Employees of company 12 in document order, as rows of the per-causale grid.
enum Riga { Rossi = 2, Bianchi = 3, Esposito = 4, Ferrari = 5, Colombo = 6 };
// Rossi's causali as rows of the per-employee grid: ordinary hours, Ferie, overtime.
enum RigaDip { Ore = 1, Ordinarie = 2, Ferie = 3, Straordinario = 4 };

// The window against the demo server with a month of a company loaded; the per-employee
// grid shows the employee of the current row of the per-causale grid.
class GrigliaDipendenteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ok()) << env.server.error().toStdString();
        window = env.apriFinestra();
    }
    void TearDown() override {
        window->setPresenzeModificate(false);
        window.reset();
    }

    // Loads a month of a company (March 2024 by default: the 1st is a Friday) and shows
    // causale type `tipo`.
    void carica(int azienda, const char* tipo, const QString& mese = QStringLiteral("Marzo"),
                const QString& anno = QStringLiteral("2024")) {
        ASSERT_TRUE(apriMese(*window, azienda, mese, anno.toInt(), tipo));
        ASSERT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
    }
    // Makes `riga` the current row of the per-causale grid.
    void scegli(int riga) {
        window->griglia().setCurrentIndex(m().index(riga, M::colonnaGiorno(1)));
        ASSERT_EQ(d().dipendente(), riga - 2);
    }

    M& m() const { return window->grigliaModel(); }
    D& d() const { return window->pannelloDipendente().modello(); }
    TGrigliaPresenzeView& grDip() const { return window->pannelloDipendente().griglia(); }
    QString testo(int riga, int giorno) const { return d().testoCella(riga, col(giorno)); }
    QString campo(const char* nome) const { return window->findChild<QLineEdit*>(nome)->text(); }
    const TJson& dip(int riga) const {
        return window->documento().documento()["dipendenti"][std::size_t(riga - 2)];
    }
    // The splits of causale `cod` of the employee on `giorno` ("h" of each), in order.
    std::vector<double> split(int riga, int cod, int giorno) const {
        std::vector<double> out;
        for (const TJson& c : dip(riga)["cau"]) {
            if (c["cod"] != cod)
                continue;
            for (const TJson& g : c["gg"]) {
                if (g["g"] == giorno) {
                    for (const TJson& s : g["cdc"])
                        out.push_back(s["h"].get<double>());
                }
            }
        }
        return out;
    }
    double lavorabili(int riga, int giorno) const {
        return dip(riga)["hlv"][std::size_t(giorno - 1)]["h"].get<double>();
    }
    // Types a text into a cell the way the cell editor hands it over.
    void digita(int riga, int giorno, const QString& t) {
        ASSERT_TRUE(d().flags(d().index(riga, col(giorno))) & Qt::ItemIsEditable)
            << riga << " " << giorno;
        d().setData(d().index(riga, col(giorno)), t);
    }
    void premiOre(int cod) {
        window->PannelloOre().setOreAttive(true);
        window->PannelloOre().button(cod)->SetDown(true);
    }
    // A press on one cell and a release on another, through the grid's own views.
    void trascina(int riga1, int giorno1, int riga2, int giorno2) {
        const auto punto = [this](int r, int g) {
            QTableView* v = d().IsFixedRowDip(r) ? grDip().vistaRigheFisse()
                                                 : static_cast<QTableView*>(&grDip());
            return std::pair{v, v->visualRect(d().index(r, col(g))).center()};
        };
        const auto [v1, p1] = punto(riga1, giorno1);
        const auto [v2, p2] = punto(riga2, giorno2);
        QTest::mousePress(v1->viewport(), Qt::LeftButton, {}, p1);
        QTest::mouseRelease(v1->viewport(), Qt::LeftButton, {},
                            v1->viewport()->mapFromGlobal(v2->viewport()->mapToGlobal(p2)));
    }
    int statiUndo() const { return window->listaUndo()->count(); }

    TWindowEnv env;
    TTestUserInterface ui;
    std::unique_ptr<TFormPresenze> window;
};

// The fixture of the window tests that edit one loaded month of the demo server.

#pragma once

#include "azioni.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "testui.h"
#include "windowenv.h"
#include "JSON/memtable.h"

#include <QComboBox>
#include <QToolButton>
#include <gtest/gtest.h>

// A window on the demo server with company 12, March 2024, showing ordinary hours; edits go
// to the 7th of Rossi (row 2).
class MeseTest : public ::testing::Test {
protected:
    using M = TGrigliaPresenzeModel;

    void SetUp() override {
        ASSERT_TRUE(env.ok()) << env.server.error().toStdString();
        window = env.apriFinestra([this](const QString& s) { log << s; });
    }
    void TearDown() override {
        window->setPresenzeModificate(false);
        window.reset();
    }
    static void carica(TFormPresenze& w) {
        ASSERT_TRUE(apriMese(w, 12, QStringLiteral("Marzo"), 2024, "1"));
        w.gestiGriglia().mouseMove();
    }
    void carica() { carica(*window); }
    // Edit number k: k hours typed on the 7th of Rossi.
    void modifica(int k) {
        window->grigliaModel().setData(window->grigliaModel().index(2, M::colonnaGiorno(7)),
                                       QString::number(k));
    }
    QString cella() const { return window->grigliaModel().testoCella(2, M::colonnaGiorno(7)); }
    bool undoAttivo() const { return window->findChild<QToolButton*>("btUndo")->isEnabled(); }
    bool redoAttivo() const { return window->findChild<QToolButton*>("btRedo")->isEnabled(); }

    TWindowEnv env;
    TTestUserInterface ui;
    QStringList log;
    std::unique_ptr<TFormPresenze> window;
};

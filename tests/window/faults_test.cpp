// Faults of the network and of the server against every operation of the attendance window
// that talks to it: the program never crashes, shows one clear Italian message with the
// normal cursor, and keeps what the user typed. The contract server answers through a proxy
// that breaks replies.
#include "azioni.h"
#include "faulttable.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/model/ObjDipendenteU.h"
#include "testui.h"
#include "windowenv.h"
#include "JSON/cliServiceU.h"
#include "JSON/memtable.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using F = TFaultProxy::Fault;

enum class Op { BaseData, Load, Reread, Save, PrintLink, PrintFile };

const char* opName(Op op) {
    switch (op) {
    case Op::BaseData:
        return "base data";
    case Op::Load:
        return "month load";
    case Op::Reread:
        return "save (re-read)";
    case Op::Save:
        return "save";
    case Op::PrintLink:
        return "print (link)";
    case Op::PrintFile:
        return "print (file)";
    }
    return "?";
}

// Where each operation is broken: fragments of the request targets.
std::vector<std::pair<std::string, std::string>> targets(Op op) {
    switch (op) {
    case Op::BaseData:
        return {{"/aziende", "GET"},
                {"tipologie_causali_presenza", "GET"},
                {"ore_predefinite_presenze", "GET"}};
    case Op::Load:
    case Op::Reread:
        return {{"/presenze?", "GET"}};
    case Op::Save:
        return {{"/presenze?", "PUT"}};
    case Op::PrintLink:
        return {{"/presenze.pdf?", "GET"}};
    case Op::PrintFile:
        return {{"/files/", "GET"}};
    }
    return {};
}

// What the message must say: none when the operation succeeds despite the fault.
std::optional<QString> expected(Op op, std::optional<F> fault) {
    if (fault == F::CutJson && op == Op::Save)
        return std::nullopt; // 200 means stored: the body of the reply is not read
    if (op == Op::PrintFile && fault == F::CutJson)
        return QStringLiteral("è incompleto");
    if (op == Op::PrintFile && fault == F::Status401)
        return QStringLiteral("risposta 401 Unauthorized");
    return faultText(fault);
}

class FaultTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ok()) << env.server.error().toStdString();
        // A stalled server is given up after one second.
        qputenv("PRESENZE_TIMEOUT", "1");
    }
    void TearDown() override {
        if (window)
            window->setPresenzeModificate(false);
        window.reset();
        qunsetenv("PRESENZE_TIMEOUT");
    }

    TFormPresenze& open(int port) {
        conn = env.conn;
        conn.Port = port;
        window = std::make_unique<TFormPresenze>(conn, [](const QString&) {});
        window->resize(1200, 800);
        window->show();
        return *window;
    }
    void choose(int azienda, const QString& mese, int anno) {
        ASSERT_TRUE(scegliMese(*window, azienda, mese, anno));
    }

    // One cell of the table: the operation runs against a proxy breaking it with `fault`.
    void run(Op op, std::optional<F> fault);

    TLimitiPiccoli limiti;
    TWindowEnv env;
    TJSONServerConnection conn;
    TTestUserInterface ui;
    std::unique_ptr<TFormPresenze> window;
};

void FaultTable::run(Op op, std::optional<F> fault) {
    const std::string cell = std::string(opName(op)) + " / " + faultName(fault);
    SCOPED_TRACE(cell);
    TFaultProxy proxy(env.server.port());
    const auto breakIt = [&] {
        if (!fault) {
            proxy.refuse();
            return;
        }
        for (const auto& [fragment, method] : targets(op))
            proxy.inject(*fault, fragment, method);
    };
    ui.shown.clear();

    if (op == Op::BaseData) {
        breakIt();
        TFormPresenze& w = open(proxy.port());
        EXPECT_EQ(w.Stato(), sfIniziale);
        EXPECT_EQ(w.TBAziende().RecordCount(), 0);
    } else if (op == Op::Load) {
        TFormPresenze& w = open(proxy.port());
        choose(12, "Febbraio", 2024);
        breakIt();
        EXPECT_TRUE(caricaPresenze(w));
        EXPECT_EQ(w.Stato(), sfIniziale); // no month is open
        EXPECT_EQ(w.grigliaModel().rowCount(), 0);
        EXPECT_TRUE(w.findChild<QAction*>("btApri")->isEnabled());
    } else if (op == Op::Save || op == Op::Reread) {
        TFormPresenze& w = open(proxy.port());
        choose(12, "Febbraio", 2024);
        EXPECT_TRUE(caricaPresenze(w));
        ASSERT_EQ(w.Stato(), sfSelezioneDipendente);
        // An edit of the hours of the first employee that may be edited.
        int row = -1;
        int day = 0;
        for (int r = 0; r < w.grigliaModel().rowCount() && row < 0; ++r) {
            std::optional<TObjDipendente> dip = w.grigliaModel().getODip(r);
            const TJson* vis = w.grigliaModel().causaleVisibile(r);
            if (!dip || !vis || !dip->isModificabile())
                continue;
            for (int g = 1; g <= 29 && row < 0; ++g)
                if (dip->getOre(g) > 0 && dip->causale(*vis).setOreDelGiorno(g, 5.5)) {
                    row = r;
                    day = g;
                }
        }
        ASSERT_GE(row, 0);
        w.setPresenzeModificate(true);
        const TStatoForm stato = w.Stato();
        const int rows = w.grigliaModel().rowCount();
        breakIt();
        // A re-read that fails asks whether to send anyway: No keeps the month; a refused
        // connection is met by the re-read already, and Yes goes on to the PUT.
        if (op == Op::Reread)
            ui.queueAnswer(TUserInterface::No);
        else if (!fault)
            ui.queueAnswer(TUserInterface::Yes);
        EXPECT_TRUE(premi(w, "btSalva"));
        if (expected(op, fault)) {
            // Nothing typed is lost: the month stays open with its edit.
            EXPECT_TRUE(w.isDatiModificati());
            EXPECT_EQ(w.Stato(), stato);
            EXPECT_EQ(w.grigliaModel().rowCount(), rows);
            ASSERT_TRUE(w.grigliaModel().getODip(row));
            ASSERT_TRUE(w.grigliaModel().causaleVisibile(row));
            EXPECT_EQ(oreCausaleGiorno(*w.grigliaModel().causaleVisibile(row), day), 5.5);
        } else {
            EXPECT_FALSE(w.isDatiModificati());
            EXPECT_EQ(w.Stato(), sfAnnulla);
        }
    } else {
        TFormPresenze& w = open(proxy.port());
        choose(12, "Gennaio", 2024);
        const QString local = TcliService::DocumentsFolder() + "Presenze_12_2024-01.pdf";
        QFile::remove(local);
        breakIt();
        EXPECT_TRUE(premi(w, "btStampaPresenze"));
        EXPECT_TRUE(ui.opened.isEmpty());
        EXPECT_FALSE(QFile::exists(local)); // never a partial print-out
    }

    const std::optional<QString> text = expected(op, fault);
    if (!text) {
        EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join('|').toStdString();
    } else {
        const bool domanda = op == Op::Reread || (op == Op::Save && !fault);
        ASSERT_EQ(ui.shown.size(), op == Op::Save && !fault ? 2 : 1)
            << ui.texts().join('|').toStdString();
        if (domanda) {
            EXPECT_TRUE(ui.shown[0].text.startsWith("Impossibile rileggere le presenze dal server"))
                << ui.shown[0].text.toStdString();
        }
        EXPECT_TRUE(ui.shown.back().text.contains(*text)) << ui.shown.back().text.toStdString();
        for (const auto& box : ui.shown)
            EXPECT_EQ(box.waitDepth, 0); // the normal cursor is back before the box
    }
    EXPECT_EQ(ui.waitDepth, 0);
    if (qEnvironmentVariableIsSet("PRESENZE_FAULT_TABLE"))
        std::printf("| %s | %s |\n", cell.c_str(),
                    ui.shown.isEmpty()
                        ? "no message: done"
                        : ui.shown[0].text.replace("\r\r", " / ").toStdString().c_str());
}

TEST_F(FaultTable, BaseData) {
    for (const auto& fault : kFaults) {
        run(Op::BaseData, fault);
        window.reset();
    }
}

TEST_F(FaultTable, MonthLoad) {
    for (const auto& fault : kFaults) {
        run(Op::Load, fault);
        window.reset();
    }
}

TEST_F(FaultTable, Save) {
    for (const auto& fault : kFaults) {
        run(Op::Save, fault);
        if (window)
            window->setPresenzeModificate(false);
        window.reset();
    }
}

TEST_F(FaultTable, SaveReRead) {
    for (const auto& fault : kFaults) {
        run(Op::Reread, fault);
        if (window)
            window->setPresenzeModificate(false);
        window.reset();
    }
}

TEST_F(FaultTable, PrintOut) {
    for (const auto& fault : kFaults) {
        run(Op::PrintLink, fault);
        window.reset();
    }
    // Refused connections are met by the link request already.
    for (const auto& fault : kFaults) {
        if (fault) {
            run(Op::PrintFile, *fault);
            window.reset();
        }
    }
    run(Op::PrintFile, F::StallMidBody);
}

} // namespace

// "Annulla" on the transfers of the attendance window against the demo server: a load stopped
// before it starts or while the month arrives, a save stopped at its re-read or its PUT; each
// leaves the window as it was before the command.

#include "azioni.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/finestra/PuntiRipristino.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/model/documentopresenze.h"
#include "testui.h"
#include "windowenv.h"
#include "JSON/LocalOptionU.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

using M = TGrigliaPresenzeModel;

// A window on a demo server whose replies come at 16 KB/s, so that a month takes a while.
class AnnullaTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ASSERT_TRUE(env.ok()) << env.server.error().toStdString();
        window = env.apriFinestra([this](const QString& s) { log << s; });
    }
    void TearDown() override {
        window->setPresenzeModificate(false);
        window.reset();
    }
    // Awaited until `almeno`: the server logs a request after answering it.
    int richieste(const QString& metodo, int almeno = 0) const {
        return env.server.requests({metodo + QStringLiteral(" /cgi-bin/mlapi/v1/groups/studio/"
                                                            "aziende/12/presenze")},
                                   almeno);
    }

    TWindowEnv env{{"--bandwidth", "16"}};
    TTestUserInterface ui;
    QStringList log;
    std::unique_ptr<TFormPresenze> window;
};

TEST_F(AnnullaTest, ALoadCancelledLoadsNothingAndTheNextOneLoads) {
    const struct {
        const char* name;
        qint64 dopoByte; // the cancel: before the start (-1) or once so many bytes arrived
    } cases[] = {{"before it starts", -1}, {"while the month arrives", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.shown.clear();
        ui.trasferimenti.clear();
        log.clear();
        const TStatoForm prima = window->Stato();
        ui.queueAnnulla(c.dopoByte);
        ASSERT_TRUE(apriMese(*window, 12, QStringLiteral("Marzo"), 2024));
        EXPECT_EQ(ui.trasferimenti, QStringList{"Caricamento delle presenze"});
        EXPECT_FALSE(window->documento().isCaricato());
        EXPECT_EQ(window->grigliaModel().rowCount(), 0);
        EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join('|').toStdString();
        EXPECT_EQ(log.filter("< annullato").size(), 1) << log.join('|').toStdString();
        EXPECT_EQ(window->Stato(), prima);
    }
    // Nothing is left behind: the same command loads the month.
    ASSERT_TRUE(caricaPresenze(*window));
    EXPECT_TRUE(window->documento().isCaricato());
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join('|').toStdString();
}

TEST_F(AnnullaTest, ASaveCancelledSendsNothingAndKeepsTheMonthItsEditsAndItsStateFile) {
    ASSERT_TRUE(apriMese(*window, 12, QStringLiteral("Marzo"), 2024, "1"));
    ASSERT_TRUE(window->documento().isCaricato());
    window->grigliaModel().setData(window->grigliaModel().index(2, M::colonnaGiorno(7)),
                                   QStringLiteral("3"));
    ASSERT_TRUE(window->isDatiModificati());
    const QString cella = window->grigliaModel().testoCella(2, M::colonnaGiorno(7));
    window->puntiRipristino().salvaOra();
    window->puntiRipristino().attendiSalvataggi();
    const QString stato =
        QDir(TLocalOption::getInitialDir()).filePath(window->puntiRipristino().fileStato());
    ASSERT_TRUE(QFile::exists(stato));

    const struct {
        const char* name;
        bool rilettura; // the re-read cancelled, else the PUT before it starts
        const char* riga;
    } cases[] = {{"at the re-read", true, "< rilettura annullata"},
                 {"at the PUT", false, "> put annullato"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.shown.clear();
        ui.trasferimenti.clear();
        log.clear();
        if (!c.rilettura)
            ui.queueSenzaAnnullare();
        ui.queueAnnulla();
        EXPECT_TRUE(premi(*window, "btSalva"));
        EXPECT_EQ(ui.trasferimenti.first(), QStringLiteral("Rilettura delle presenze"));
        if (!c.rilettura) {
            EXPECT_EQ(ui.trasferimenti.value(1), QStringLiteral("Salvataggio delle presenze"));
        }
        EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join('|').toStdString();
        EXPECT_EQ(log.filter(c.riga).size(), 1) << log.join('|').toStdString();
        EXPECT_EQ(richieste(QStringLiteral("PUT")), 0);
        EXPECT_TRUE(window->isDatiModificati());
        EXPECT_TRUE(window->documento().isCaricato());
        EXPECT_EQ(window->grigliaModel().testoCella(2, M::colonnaGiorno(7)), cella);
        EXPECT_TRUE(QFile::exists(stato));
    }
    // The month still saves.
    EXPECT_TRUE(premi(*window, "btSalva"));
    EXPECT_EQ(richieste(QStringLiteral("PUT"), 1), 1);
    EXPECT_FALSE(window->isDatiModificati());
}

} // namespace

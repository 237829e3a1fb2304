// The attendance window writes what it does with a month into the register of the work done,
// against presenze-devserver; the register reads it back.
#include "mesetest.h"
#include "presenze/RegistroEventi.h"
#include "presenze/model/verificapresenze.h"
#include "registro/registrolavoro.h"

#include <QFileInfo>

namespace {

using RegistroEventiTest = MeseTest;

TEST_F(RegistroEventiTest, LoadSaveDiscardAndCloseOfWorkAreRecorded) {
    const QString host = QStringLiteral("%1:%2").arg(env.conn.Host).arg(env.conn.Port);
    const auto riepilogo = [&] {
        TRegistroLavoro r(TRegistroEventi::percorso());
        EXPECT_TRUE(r.avviso().isEmpty()) << r.avviso().toStdString();
        return r.riepilogo(env.conn.Group, host, QDate(2024, 3, 1));
    };

    carica();
    std::vector<TRiepilogoMese> righe = riepilogo();
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(righe[0].azienda, 12);
    ASSERT_TRUE(righe[0].ultimoCaricamento);
    EXPECT_EQ(righe[0].ultimoCaricamento->utente, env.conn.User);
    EXPECT_FALSE(righe[0].ultimoSalvataggio);

    // A save: one employee changed, and what the review counts as anomalies.
    modifica(5);
    window->verifica().aggiorna();
    int anomalie = 0;
    for (const auto& [dipendente, a] : window->verifica().anomalie())
        anomalie += int(a.size());
    EXPECT_TRUE(premi(*window, "btSalva"));
    righe = riepilogo();
    ASSERT_EQ(righe.size(), 1u);
    ASSERT_TRUE(righe[0].ultimoSalvataggio);
    EXPECT_EQ(righe[0].ultimoSalvataggio->modificati, 1);
    EXPECT_EQ(righe[0].ultimoSalvataggio->anomalie, anomalie);
    EXPECT_LE(righe[0].ultimoCaricamento->quando, righe[0].ultimoSalvataggio->quando);

    // Changes thrown away are a discard; a month put away unchanged is not.
    carica();
    EXPECT_TRUE(premi(*window, "btAnnullaModifiche"));
    EXPECT_FALSE(riepilogo()[0].ultimoScarto);
    carica();
    modifica(6);
    ui.queueAnswer(TUserInterface::No);
    EXPECT_TRUE(premi(*window, "btAnnullaModifiche"));
    EXPECT_TRUE(riepilogo()[0].ultimoScarto);

    // The close of work of the month chosen.
    EXPECT_TRUE(premi(*window, "btChiusuraLavori"));
    righe = riepilogo();
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_TRUE(righe[0].chiusuraLavori);
    EXPECT_TRUE(QFileInfo(TRegistroEventi::percorso()).absolutePath().startsWith(env.home.path()));
    // Only the window's own questions: the register had nothing to say.
    EXPECT_EQ(ui.texts(), (QStringList{"Presenze non salvate. Salvo le modifiche ? ",
                                       "Confermi chiusura lavori ? "}));
}

} // namespace

// A writer of state files killed at random moments, checked to leave a whole file each time.

#include "presenze/model/presenzedoc.h"
#include "JSON/LocalOptionU.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

// A program killed at any moment of an auto-save leaves the state file whole: the old one
// or the new one, the month as edited beside the month as loaded.
TEST(StatiInterrotti, AKillDuringTheAutoSaveLeavesAReadableFile) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("LOCALAPPDATA", home.path().toLocal8Bit());
    const QString stato = QDir(TLocalOption::getInitialDir()).filePath("K58Pres_1.~json");
    QRandomGenerator caso(20240305);
    int duranteLaScrittura = 0;
    for (int giro = 0; giro < 30; ++giro) {
        SCOPED_TRACE(giro);
        QProcess scrittore;
        scrittore.start(QStringLiteral(PRESENZE_SCRITTORE_STATI), {QStringLiteral("1500")});
        ASSERT_TRUE(scrittore.waitForStarted());
        // After the first whole write, a moment anywhere within the next writes.
        QByteArray uscita;
        while (!uscita.contains("scritto")) {
            ASSERT_TRUE(scrittore.waitForReadyRead(60000)) << scrittore.errorString().toStdString();
            uscita += scrittore.readAllStandardOutput();
        }
        QThread::msleep(caso.bounded(120));
        scrittore.kill();
        scrittore.waitForFinished();
        uscita += scrittore.readAllStandardOutput();
        const QList<QByteArray> righe = uscita.trimmed().split('\n');
        duranteLaScrittura += righe.last().startsWith("scrivo ") ? 1 : 0;

        QFile f(stato);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray testo = f.readAll();
        const TJson intero = TJson::parse(testo.cbegin(), testo.cend(), nullptr, false);
        ASSERT_FALSE(intero.is_discarded()) << testo.size() << " bytes";
        ASSERT_EQ(intero.size(), 2u);
        for (const char* membro : {"documento", "base"}) {
            SCOPED_TRACE(membro);
            ASSERT_TRUE(intero.contains(membro));
            const TJson& doc = intero[membro];
            EXPECT_EQ(verificaDocumentoPresenze(doc), "");
            EXPECT_EQ(doc["dipendenti"].size(), 1500u);
        }
    }
    // Most kills fell in the middle of a write (the writer spends its time writing).
    std::printf("killed while writing: %d of 30\n", duranteLaScrittura);
    EXPECT_GT(duranteLaScrittura, 0);
    qunsetenv("LOCALAPPDATA");
}

// tools/firmainstaller's keys and signature checked by the program's own verification.

#include "update/FirmaInstaller.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the signing tool; its exit code, -1 when it did not end normally.
int strumento(const QStringList& argomenti) {
    QProcess p;
    p.start(QStringLiteral(PRESENZE_FIRMAINSTALLER), argomenti);
    if (!p.waitForFinished(30000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool scrivi(const QString& nome, const QByteArray& dati) {
    QFile f(nome);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dati) == dati.size();
}

QByteArray leggi(const QString& nome) {
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The publisher's tool and the program's check agree on what is signed: a signature made by
// the tool holds for that file offered as that version, and for nothing else.
TEST(FirmaInstaller, TheToolSignsAFileForOneVersion) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString privata = dir.filePath("privata.pem");
    const QString pubblica = dir.filePath("pubblica.pem");
    const QString installer = dir.filePath("PresenzeSetup.exe");
    const QByteArray contenuto = QByteArray("MZ installer").repeated(1000);
    ASSERT_EQ(strumento({"chiavi", privata, pubblica}), 0);
    EXPECT_EQ(QFile::permissions(privata) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(scrivi(installer, contenuto));
    // Without a version nothing is signed.
    EXPECT_EQ(strumento({"firma", privata, installer}), 2);
    EXPECT_FALSE(QFile::exists(installer + ".sig"));
    ASSERT_EQ(strumento({"firma", privata, installer, "1.2.3.5"}), 0);
    const QByteArray firma = leggi(installer + ".sig");
    EXPECT_EQ(firma.size(), 64);

    QByteArray alterato = contenuto;
    alterato[5] = 'X';
    struct Caso {
        const char* nome;
        QByteArray file;
        QString versione;
        bool valida;
    };
    const Caso casi[] = {
        {"the version signed", contenuto, "1.2.3.5", true},
        {"an older version", contenuto, "1.2.3.4", false},
        {"a version that extends the signed one", contenuto, "1.2.3.50", false},
        {"no version", contenuto, "", false},
        {"another file", alterato, "1.2.3.5", false},
    };
    const QByteArray chiave = leggi(pubblica);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString file = dir.filePath("scaricato.exe");
        ASSERT_TRUE(scrivi(file, c.file));
        QString errore;
        EXPECT_EQ(firmainstaller::verifica(file, c.versione, firma, chiave, errore), c.valida)
            << errore.toStdString();
        EXPECT_EQ(errore.isEmpty(), c.valida) << errore.toStdString();
    }
}

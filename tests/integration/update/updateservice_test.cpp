// The software update against presenze-devserver and a real FTP server: the offer, the
// installer fetched, its signature checked, started or deleted, and the failures told.

#include "devserver.h"
#include "ftpserver.h"
#include "impostazione.h"
#include "testui.h"
#include "update/AEScrypt.h"
#include "update/FirmaInstaller.h"
#include "update/FtpClient.h"
#include "update/UpdateService.h"
#include "JSON/errors.h"
#include "JSON/trace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

constexpr const char* kPassphrase = "Kq7#vR2m!Lp9xZ4w";
constexpr const char* kUtente = "aggiornamenti";
constexpr const char* kPassword = "s3gr3ta parola";
const QByteArray kInstaller = QByteArray("#!/bin/sh\necho installato\n").repeated(2000);

QByteArray leggi(const QString& nome) {
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The demo server offering version 1.2.3.5 at `url`, an FTP server with the installer and a
// key pair of the publisher named by the installation; a temporary folder of the test's own.
class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cartella.isValid());
        ASSERT_TRUE(firmainstaller::generaChiavi(privata, pubblica));
        QFile k(cartella.filePath("editore.pem"));
        ASSERT_TRUE(k.open(QIODevice::WriteOnly));
        k.write(pubblica);
        k.close();
        TTrace::setFilePath(cartella.filePath("presenze.slog"));
    }
    void TearDown() override { TTrace::setFilePath(QString()); }

    // Starts the servers; the installer lies at `percorso` of the FTP account, signed for
    // the version offered.
    void avvia(const QString& percorso = "setup/PresenzeSetup.sh", bool passivo = true) {
        ftp = std::make_unique<TFtpServer>(kUtente, kPassword, passivo);
        ASSERT_TRUE(ftp->started()) << ftp->error().toStdString();
        ASSERT_TRUE(ftp->metti(percorso, kInstaller));
        ASSERT_TRUE(ftp->metti(percorso + ".sig", firma(kInstaller)));
        server = std::make_unique<TDevServer>(QStringList{
            "--update-offer", "1.2.3.5", "--update-url",
            QStringLiteral("ftp://127.0.0.1:9/") + percorso, "--update-username", kUtente,
            "--update-password", kPassword, "--update-passphrase", kPassphrase});
        ASSERT_TRUE(server->started()) << server->error().toStdString();
        conn = server->connection(QString());
        portaFtp(ftp->port());
    }
    // The FTP port the update service uses.
    void portaFtp(int numero) {
        porta.reset();
        porta = std::make_unique<TImpostazione>("PRESENZE_UPDATE_FTPPORT", QString::number(numero));
    }
    // The signature of an installer `dati` offered as `versione`, with `chiave` (the
    // publisher's when empty).
    QByteArray firma(const QByteArray& dati, const QString& versione = "1.2.3.5",
                     const QByteArray& chiave = {}) {
        QString errore;
        const QByteArray s = firmainstaller::firma(
            firmainstaller::messaggio(versione,
                                      QCryptographicHash::hash(dati, QCryptographicHash::Sha256)),
            chiave.isEmpty() ? privata : chiave, errore);
        EXPECT_FALSE(s.isEmpty()) << errore.toStdString();
        return s;
    }
    // Install with a temporary folder of the test's own as the user's (the servers keep
    // theirs elsewhere).
    bool installa(TUpdateService& svc) {
        const TImpostazione tmpdir("TMPDIR", temporanea.path());
        return svc.Install();
    }
    // What that temporary folder holds.
    QString temporanei() const {
        return QDir(temporanea.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            .join(QLatin1Char('|'));
    }

    QTemporaryDir cartella;
    QByteArray privata;
    QByteArray pubblica;
    TTestUserInterface ui;
    std::unique_ptr<TFtpServer> ftp;
    std::unique_ptr<TDevServer> server;
    TJSONServerConnection conn;
    std::unique_ptr<TImpostazione> porta;
    const TImpostazione passphrase{"PRESENZE_UPDATE_PASSPHRASE", kPassphrase};
    const TImpostazione chiave{"PRESENZE_UPDATE_PUBLICKEY", cartella.filePath("editore.pem")};
    QTemporaryDir temporanea;
};

TEST_F(UpdateTest, TheCheckAsksForTheRunningVersionAndReadsTheOffer) {
    avvia();
    TUpdateService svc("1.2.3.4");
    EXPECT_EQ(TUpdateService::APIUrl("1.2.3.4"), "apps/morlu/1.2.3.4");
    ASSERT_TRUE(svc.CheckUpdate(conn));
    // A single-tenant server: no group in the path.
    EXPECT_EQ(server->requests({"GET ", "/cgi-bin/mlapi/v1/apps/morlu/1.2.3.4"}, 1), 1)
        << server->output().toStdString();
    EXPECT_TRUE(svc.HasNewVersion());
    EXPECT_EQ(svc.GetNewVersion(), "1.2.3.5");
    EXPECT_EQ(svc.GetDownloadURL(), "ftp://127.0.0.1:9/setup/PresenzeSetup.sh");
    EXPECT_EQ(svc.GetUsername(), kUtente);
    EXPECT_EQ(svc.GetPassword(), kPassword);

    // The version offered, or a newer one, running: an empty reply and no offer.
    TUpdateService aggiornato("1.2.3.5");
    EXPECT_FALSE(aggiornato.CheckUpdate(conn));
    EXPECT_FALSE(aggiornato.HasNewVersion());
    EXPECT_EQ(aggiornato.GetNewVersion(), "");
    // A reply without the member is not decryptable; no reply at all reads as empty.
    EXPECT_THROW(aggiornato.GetCryptedField("username"), TError);
    EXPECT_EQ(TUpdateService("1.2.3.4").GetUsername(), "");
    EXPECT_TRUE(ui.shown.isEmpty());
}

TEST_F(UpdateTest, TheInstallerIsFetchedVerifiedAndStarted) {
    avvia();
    TUpdateService svc("1.2.3.4");
    ASSERT_TRUE(svc.CheckUpdate(conn));
    qint64 massimo = 0;
    svc.OnDownload = [&](qint64 fatti, qint64) {
        massimo = std::max(massimo, fatti);
        return true;
    };
    bool installato = false;
    svc.OnInstall = [&] { installato = true; };
    EXPECT_TRUE(installa(svc));
    ASSERT_EQ(ui.opened.size(), 1);
    const QFileInfo atteso(ui.opened[0]);
    EXPECT_EQ(atteso.fileName(), "PresenzeSetup.sh");
    EXPECT_TRUE(installato);
    EXPECT_EQ(leggi(atteso.filePath()), kInstaller);
    EXPECT_EQ(atteso.dir().entryList(QDir::Files),
              (QStringList{"PresenzeSetup.sh", "PresenzeSetup.sh.sig"}));
    EXPECT_EQ(massimo, kInstaller.size());
    // Into the folder named: changed to the URL's folder first.
    EXPECT_TRUE(ftp->comandi().contains("CWD setup")) << ftp->comandi().join("|").toStdString();

    // The FTP account's password, and the user name, never reach the trace.
    const QByteArray traccia = leggi(cartella.filePath("presenze.slog"));
    EXPECT_FALSE(traccia.contains(kPassword));
    EXPECT_FALSE(traccia.contains(kUtente));
}

TEST_F(UpdateTest, AnInstallerInTheStartFolderNeedsNoChangeOfDirectory) {
    avvia("PresenzeSetup.sh");
    TUpdateService svc("1.2.3.4");
    ASSERT_TRUE(svc.CheckUpdate(conn));
    // A file of the same name is replaced.
    QFile vecchio(cartella.filePath("PresenzeSetup.sh"));
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.write("vecchio");
    vecchio.close();
    const QString file = svc.Download(cartella.path());
    EXPECT_EQ(file, cartella.filePath("PresenzeSetup.sh"));
    EXPECT_EQ(leggi(file), kInstaller);
    for (const QString& c : ftp->comandi())
        EXPECT_FALSE(c.startsWith("CWD")) << c.toStdString();
}

TEST_F(UpdateTest, PassiveFirstThenActiveAfterAPause) {
    avvia("setup/PresenzeSetup.sh", false);
    TUpdateService svc("1.2.3.4");
    QList<int> pause;
    svc.Pausa = [&](int ms) { pause << ms; };
    ASSERT_TRUE(svc.CheckUpdate(conn));
    const QString file = svc.Download(cartella.path());
    EXPECT_EQ(leggi(file), kInstaller);
    // The installer, then its signature: each refused in passive mode, then fetched active.
    EXPECT_EQ(pause, (QList<int>{1000, 1000}));
    QStringList modi;
    for (const QString& c : ftp->comandi())
        if (c.startsWith("PASV") || c.startsWith("EPSV") || c.startsWith("PORT") ||
            c.startsWith("EPRT"))
            modi << c.left(4);
    ASSERT_GE(modi.size(), 2);
    EXPECT_TRUE(modi[0] == "EPSV" || modi[0] == "PASV") << modi.join("|").toStdString();
    EXPECT_TRUE(modi.contains("EPRT") || modi.contains("PORT")) << modi.join("|").toStdString();
}

TEST_F(UpdateTest, AnInstallerThatIsNotAuthenticIsNeverStartedAndIsDeleted) {
    avvia();
    QByteArray altraPrivata;
    QByteArray altraPubblica;
    ASSERT_TRUE(firmainstaller::generaChiavi(altraPrivata, altraPubblica));
    QString e;
    struct Caso {
        const char* nome;
        QByteArray installer;
        std::optional<QByteArray> firma; // none: no signature on the server
    };
    QByteArray alterato = kInstaller;
    alterato[100] = 'X';
    const Caso casi[] = {
        {"tampered", alterato, firma(kInstaller)},
        {"truncated", kInstaller.left(kInstaller.size() - 1), firma(kInstaller)},
        {"other key", kInstaller, firma(kInstaller, "1.2.3.5", altraPrivata)},
        {"unsigned", kInstaller, std::nullopt},
        {"empty signature", kInstaller, QByteArray()},
        // An older release served again as the version offered.
        {"signed for an older version", kInstaller, firma(kInstaller, "1.2.3.4")},
        {"signed for a version that extends the offered one", kInstaller,
         firma(kInstaller, "1.2.3.50")},
        {"signed for the file alone", kInstaller, firmainstaller::firma(kInstaller, privata, e)},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(ftp->metti("setup/PresenzeSetup.sh", c.installer));
        QFile::remove(QDir(ftp->root()).filePath("setup/PresenzeSetup.sh.sig"));
        if (c.firma) {
            ASSERT_TRUE(ftp->metti("setup/PresenzeSetup.sh.sig", *c.firma));
        }
        TUpdateService svc("1.2.3.4");
        svc.Pausa = [](int) {};
        bool installato = false;
        svc.OnInstall = [&] { installato = true; };
        ASSERT_TRUE(svc.CheckUpdate(conn));
        try {
            svc.Download(cartella.path());
            ADD_FAILURE() << "accepted";
        } catch (const TError& err) {
            EXPECT_TRUE(err.text().startsWith("L'aggiornamento scaricato non è autentico"))
                << err.text().toStdString();
        }
        EXPECT_FALSE(installato);
        EXPECT_TRUE(ui.opened.isEmpty());
        EXPECT_EQ(QDir(cartella.path()).entryList({"PresenzeSetup*"}), QStringList());
    }
}

// Install ends with the authentic installer started from a folder of its own, readable by the
// user only; on any other ending nothing of the download remains. A cancel is no failure:
// no other attempt, no message.
TEST_F(UpdateTest, InstallStartsTheInstallerOrLeavesNothingBehind) {
    enum class Esito { Avviato, Annullato, Errore };
    enum class Annulla { Mai, Installer, Firma };
    struct Caso {
        const char* nome;
        Esito esito;
        const char* messaggio = "";              // part of the error's text
        const char* versioneFirmata = "1.2.3.5"; // nullptr: no signature on the server
        Annulla annulla = Annulla::Mai;
        const char* passwordServer = kPassword; // the FTP account's password on the server
        bool installer = true;                  // the installer lies on the server
        bool inAscolto = true;                  // an FTP server listens on the port
        bool oltreIlLimite = false; // the installer is 2 MB and the installation allows 1
    };
    const Caso casi[] = {
        {.nome = "signed for the offered version", .esito = Esito::Avviato},
        {.nome = "signed for an older version",
         .esito = Esito::Errore,
         .messaggio = "non è autentico e non viene installato: la firma non corrisponde al "
                      "file della versione 1.2.3.5.",
         .versioneFirmata = "1.2.3.4"},
        {.nome = "not signed",
         .esito = Esito::Errore,
         .messaggio = "non è autentico e non viene installato: l'installazione non è firmata.",
         .versioneFirmata = nullptr},
        {.nome = "cancelled during the installer",
         .esito = Esito::Annullato,
         .annulla = Annulla::Installer},
        {.nome = "cancelled during the signature",
         .esito = Esito::Annullato,
         .annulla = Annulla::Firma},
        {.nome = "wrong FTP password",
         .esito = Esito::Errore,
         .messaggio = "Scaricamento dell'aggiornamento non riuscito (127.0.0.1): Accesso "
                      "rifiutato dal server: nome utente o password non validi.",
         .passwordServer = "un'altra"},
        {.nome = "installer missing on the server",
         .esito = Esito::Errore,
         .messaggio = "Scaricamento dell'aggiornamento non riuscito (127.0.0.1): File non "
                      "trovato sul server.",
         .installer = false},
        {.nome = "no FTP server",
         .esito = Esito::Errore,
         .messaggio = "Scaricamento dell'aggiornamento non riuscito (127.0.0.1): Connessione "
                      "rifiutata",
         .inAscolto = false},
        {.nome = "installer over its bound",
         .esito = Esito::Errore,
         .messaggio = "Scaricamento dell'aggiornamento non riuscito (127.0.0.1): Risposta del "
                      "server troppo grande: annunciati 2,0 MB, oltre il limite di 1 MB "
                      "(impostazione MaxAggiornamento dell'installazione).",
         .oltreIlLimite = true},
    };
    const QByteArray grande = kInstaller.leftJustified(2 * 1024 * 1024, '#');
    avvia();
    int portaChiusa = 0;
    {
        const TFtpServer finito(kUtente, kPassword);
        portaChiusa = finito.port();
    }
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TFtpServer server(kUtente, c.passwordServer);
        ASSERT_TRUE(server.started()) << server.error().toStdString();
        const QByteArray& installer = c.oltreIlLimite ? grande : kInstaller;
        if (c.installer) {
            ASSERT_TRUE(server.metti("setup/PresenzeSetup.sh", installer));
        }
        if (c.versioneFirmata) {
            ASSERT_TRUE(
                server.metti("setup/PresenzeSetup.sh.sig", firma(installer, c.versioneFirmata)));
        }
        std::optional<TImpostazione> limite;
        if (c.oltreIlLimite)
            limite.emplace("PRESENZE_MAXAGGIORNAMENTO", QStringLiteral("1"));
        portaFtp(c.inAscolto ? server.port() : portaChiusa);
        ui.opened.clear();
        ui.shown.clear();

        TUpdateService svc("1.2.3.4");
        QList<int> pause;
        svc.Pausa = [&](int ms) { pause << ms; };
        bool installato = false;
        svc.OnInstall = [&] { installato = true; };
        bool installerArrivato = false;
        svc.OnDownload = [&](qint64 fatti, qint64) {
            installerArrivato = installerArrivato || fatti == kInstaller.size();
            switch (c.annulla) {
            case Annulla::Mai:
                return true;
            case Annulla::Installer:
                return false;
            case Annulla::Firma:
                return !installerArrivato || fatti == kInstaller.size();
            }
            return true;
        };
        ASSERT_TRUE(svc.CheckUpdate(conn));
        std::optional<bool> avviato;
        QString errore;
        try {
            avviato = installa(svc);
        } catch (const TError& e) {
            errore = e.text();
        }

        switch (c.esito) {
        case Esito::Avviato: {
            EXPECT_EQ(avviato, true) << errore.toStdString();
            EXPECT_TRUE(installato);
            ASSERT_EQ(ui.opened.size(), 1);
            const QFileInfo file(ui.opened[0]);
            EXPECT_EQ(leggi(file.filePath()), kInstaller);
            // A new folder in the temporary folder, kept for the installer that runs from it.
            EXPECT_EQ(QFileInfo(file.path()).path(), temporanea.path());
            EXPECT_EQ(temporanei(), file.dir().dirName());
            const QFileDevice::Permissions permessi = QFile::permissions(file.path());
            EXPECT_TRUE(permessi.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner));
            EXPECT_FALSE(permessi &
                         (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther))
                << std::hex << int(permessi);
            QDir(file.path()).removeRecursively();
            break;
        }
        case Esito::Annullato:
            EXPECT_EQ(avviato, false) << errore.toStdString();
            // No attempt in the other mode, and nothing to tell.
            EXPECT_EQ(pause, QList<int>());
            EXPECT_TRUE(ui.shown.isEmpty()) << ui.texts().join("|").toStdString();
            break;
        case Esito::Errore:
            EXPECT_FALSE(avviato.has_value());
            EXPECT_TRUE(errore.contains(QString::fromUtf8(c.messaggio))) << errore.toStdString();
            break;
        }
        if (c.esito != Esito::Avviato) {
            EXPECT_FALSE(installato);
            EXPECT_TRUE(ui.opened.isEmpty());
            EXPECT_EQ(temporanei(), "");
        }
    }
}

TEST_F(UpdateTest, NoKeyOfThePublisherNoInstallation) {
    avvia();
    const TImpostazione senzaChiave("PRESENZE_UPDATE_PUBLICKEY", cartella.filePath("manca.pem"));
    TUpdateService svc("1.2.3.4");
    ASSERT_TRUE(svc.CheckUpdate(conn));
    EXPECT_THROW(installa(svc), TError);
    EXPECT_TRUE(ui.opened.isEmpty());
    EXPECT_EQ(temporanei(), "");
    // The key compiled into the program is the publisher's: the demo key's signature fails.
    qunsetenv("PRESENZE_UPDATE_PUBLICKEY");
    EXPECT_THROW(installa(svc), TError);
    EXPECT_TRUE(ui.opened.isEmpty());
}

TEST_F(UpdateTest, AnAddressThatIsNotAPlainFtpFileIsRefused) {
    avvia();
    for (const char* url : {"http://127.0.0.1/setup/x.sh", "ftp://127.0.0.1/setup/..",
                            "ftp://127.0.0.1/", "ftp:///x.sh"}) {
        SCOPED_TRACE(url);
        server = std::make_unique<TDevServer>(QStringList{
            "--update-offer", "1.2.3.5", "--update-url", url, "--update-username", kUtente,
            "--update-password", kPassword, "--update-passphrase", kPassphrase});
        ASSERT_TRUE(server->started());
        conn = server->connection(QString());
        TUpdateService svc("1.2.3.4");
        ASSERT_TRUE(svc.CheckUpdate(conn));
        EXPECT_THROW(svc.Download(cartella.path()), TError);
    }
}

TEST(FtpClient, WrongPasswordAndMissingFileAreToldWithoutTheCredentials) {
    TFtpServer ftp(kUtente, kPassword);
    ASSERT_TRUE(ftp.started()) << ftp.error().toStdString();
    ASSERT_TRUE(ftp.metti("a.bin", "abc"));
    QTemporaryDir dir;
    TFtpClient c;
    c.Host = "127.0.0.1";
    c.Port = ftp.port();
    c.Username = kUtente;
    c.Password = "sbagliata";
    try {
        c.Get("", "a.bin", dir.filePath("a.bin"), true, false);
        ADD_FAILURE();
    } catch (const TFtpErrore& e) {
        EXPECT_FALSE(e.text().contains("sbagliata"));
        EXPECT_FALSE(e.text().contains(kUtente));
        EXPECT_FALSE(e.fileMancante());
    }
    c.Password = kPassword;
    try {
        c.Get("", "manca.bin", dir.filePath("m.bin"), true, false);
        ADD_FAILURE();
    } catch (const TFtpErrore& e) {
        EXPECT_TRUE(e.fileMancante()) << e.text().toStdString();
    }
    c.Get("", "a.bin", dir.filePath("a.bin"), true, false);
    EXPECT_EQ(leggi(dir.filePath("a.bin")), "abc");
    // An existing file is not replaced unless allowed; cancelling stops the transfer.
    EXPECT_THROW(c.Get("", "a.bin", dir.filePath("a.bin"), false, false), TError);
    ASSERT_TRUE(ftp.metti("b.bin", QByteArray(4 << 20, 'b')));
    // A file past the bound is refused on its announced size, before any byte comes.
    c.Limite = 3 << 20;
    try {
        c.Get("", "b.bin", dir.filePath("b.bin"), true, false);
        ADD_FAILURE();
    } catch (const TFtpErrore& e) {
        EXPECT_TRUE(e.text().contains("Risposta del server troppo grande: annunciati 4,0 MB, "
                                      "oltre il limite di 3 MB (impostazione MaxAggiornamento"))
            << e.text().toStdString();
        EXPECT_EQ(QFileInfo(dir.filePath("b.bin")).size(), 0);
    }
    c.Limite = 4 << 20; // exactly the bound
    c.Get("", "b.bin", dir.filePath("b.bin"), true, false);
    EXPECT_EQ(QFileInfo(dir.filePath("b.bin")).size(), 4 << 20);
    c.OnProgress = [](qint64 fatti, qint64) { return fatti < 1024; };
    EXPECT_THROW(c.Get("", "b.bin", dir.filePath("b.bin"), true, false), TFtpAnnullato);
}

} // namespace

// The update reply read and its FTP account decrypted, the installer and its signature
// downloaded into a private folder, checked, and the installer started.

#include "update/UpdateService.h"

#include "update/AEScrypt.h"
#include "update/FirmaInstaller.h"
#include "update/FtpClient.h"
#include "JSON/cliServiceU.h"
#include "JSON/errors.h"
#include "JSON/installation.h"
#include "JSON/jsonhttp.h"
#include "JSON/userinterface.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

namespace {

// isConfigurato and GetCryptedField share this name, so the test that a passphrase exists and the
// decryption read the same setting.
const QString kChiavePassphrase = QStringLiteral("Update_Passphrase");

// A string member of the reply; empty when it is missing or not a string.
QString testoMembro(const TJsonReply& reply, const std::string& nome) {
    // The pointer is tested first, because before a check, or after one that brought no document,
    // there is nothing to dereference.
    if (!reply || !reply->is_object())
        return {};
    const auto it = reply->find(nome);
    // The type is tested before the conversion: get<std::string> throws on a number or a null,
    // which here count as a missing member.
    return it != reply->end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : QString();
}

// A setting that is missing, not a number or outside 1..65535 gives 21: "abc" leaves ok false,
// "70000" converts but fails the range.
int portaFtp() {
    // Tests only: a server of their own on another port.
    bool ok = false;
    const int porta = InstallationSetting(QStringLiteral("Update_FtpPort")).toInt(&ok);
    return ok && porta > 0 && porta < 65536 ? porta : 21;
}

// The result of each removal is ignored, so callers may name files that were never created.
void rimuovi(const QStringList& files) {
    for (const QString& f : files)
        QFile::remove(f);
}

} // namespace

// The default pause blocks the calling thread for the whole wait. Pausa is a public member, so it
// can be replaced before FTPGet runs.
TUpdateService::TUpdateService(QString versioneCorrente)
    : Pausa([](int ms) { QThread::msleep(ulong(ms)); }), FVersione(std::move(versioneCorrente)) {}

// Defined here and not in the header, where TcliService is only declared: the unique_ptr needs the
// complete class to delete it.
TUpdateService::~TUpdateService() = default;

QString TUpdateService::APIUrl(const QString& AVersion) {
    return QStringLiteral("apps/morlu/") + AVersion;
}

bool TUpdateService::isConfigurato() {
    return !InstallationSetting(kChiavePassphrase).isEmpty();
}

// Each check starts with a new service object, so the getters never mix an earlier offer with this
// one. They read whatever reply FSvc holds.
bool TUpdateService::CheckUpdate(TJSONServerConnection& AConnection) {
    FSvc = std::make_unique<TcliService>(AConnection);
    const bool ok = FSvc->Get(APIUrl(GetCurrentVersion()));
    return ok && HasNewVersion();
}

// An empty object is the server's way of offering nothing. The order of the tests matters:
// service, then reply, then its content.
bool TUpdateService::HasNewVersion() const {
    return FSvc && FSvc->Data() && FSvc->Data()->is_object() && !FSvc->Data()->empty();
}

QString TUpdateService::GetNewVersion() const {
    return FSvc ? testoMembro(FSvc->Data(), "versione") : QString();
}

QString TUpdateService::GetDownloadURL() const {
    return FSvc ? testoMembro(FSvc->Data(), "url") : QString();
}

// The key is built again for each call from the UTF-8 bytes of the setting, so a changed
// passphrase applies at the next read.
QString TUpdateService::GetCryptedField(const QString& AName) const {
    if (!FSvc || !FSvc->Data())
        return {};
    TAES aes(InstallationSetting(kChiavePassphrase).toUtf8());
    // A missing member comes out of testoMembro as an empty text and goes to the cipher like any
    // other, which then does the refusing.
    return aes.DecryptString(testoMembro(FSvc->Data(), AName.toStdString()));
}

// ATries counts the repetitions, not the attempts: with ATries 1 and ADelay 1000 there is a
// passive attempt, a pause of 1000 ms and an active one. A file missing on the server is retried
// like other failures.
void TUpdateService::FTPGet(TFtpClient& AFTP, const QString& ASourceFolder,
                            const QString& ASourceFile, const QString& ADestFile,
                            bool ACanOverwrite, bool AResume, quint16 ATries, quint16 ADelay) {
    for (int n = 0;; ++n) {
        // Overwrites the caller's choice and restarts from passive at each call, whatever mode
        // ended the previous one.
        AFTP.Passive = n % 2 == 0;
        // TFtpAnnullato derives from TError, so its handler has to come first; otherwise a cancel
        // would be repeated as a failure.
        try {
            AFTP.Get(ASourceFolder, ASourceFile, ADestFile, ACanOverwrite, AResume);
            return;
        } catch (const TFtpAnnullato&) {
            // The user's choice: no other attempt.
            throw;
        } catch (const TError&) {
            if (n + 1 > ATries)
                throw;
            Pausa(int(ADelay) * (n + 1));
        }
    }
}

// The steps run in a fixed order: address checked, both files fetched as ".part", signature
// verified, final names given. The returned name therefore exists only after the verification.
QString TUpdateService::Download(const QString& ADirectory) {
    const QUrl url(GetDownloadURL());
    // The server names the file; only a plain name under the given folder is written.
    const QString percorso = url.path(QUrl::FullyDecoded);
    // The split follows the decoding, so an encoded slash separates too.
    // "/setup/PresenzeSetup.exe" has its last slash at 6: the folder is "setup", the name the
    // rest. "/f.exe" gives 0 and an empty folder.
    const qsizetype barra = percorso.lastIndexOf(QLatin1Char('/'));
    const QString nome = percorso.mid(barra + 1);
    const QString cartella = barra > 0 ? percorso.mid(1, barra - 1) : QString();
    // A URL without a path has no slash and an empty name, so it is refused here. The backslash is
    // excluded because Windows takes it as a separator. The message leaves out user name and
    // password.
    if (!url.isValid() || url.scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty() || nome.isEmpty() || nome == QLatin1String(".") ||
        nome == QLatin1String("..") || nome.contains(QLatin1Char('\\')))
        throw TError(QStringLiteral("Indirizzo dell'aggiornamento non valido: %1")
                         .arg(url.toString(QUrl::RemoveUserInfo)));

    TFtpClient ftp;
    ftp.Host = url.host();
    // The URL's port is not used: the standard FTP port.
    ftp.Port = portaFtp();
    // Decryption may raise TError; at this point no file has been written, so there is nothing to
    // remove.
    ftp.Username = GetUsername();
    ftp.Password = GetPassword();
    ftp.OnProgress = OnDownload;
    if (const std::optional<int> timeout = InstallationTimeout())
        ftp.Timeout = *timeout;
    // The same client fetches the signature, so this limit holds for both files.
    ftp.Limite = InstallationLimit(kLimiteAggiornamento);

    QString dir = ADirectory;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString installer = dir + nome;
    const QString firma = installer + QStringLiteral(".sig");
    const QString parziale = installer + QStringLiteral(".part");
    const QString firmaParziale = firma + QStringLiteral(".part");
    QString errore;
    try {
        // Overwriting without resuming makes the second attempt start from the first byte, over
        // whatever the first one left.
        FTPGet(ftp, cartella, nome, parziale, true, false, 1, 1000);
        try {
            FTPGet(ftp, cartella, nome + QStringLiteral(".sig"), firmaParziale, true, false, 1,
                   1000);
        } catch (const TFtpErrore& e) {
            // No signature on the server: an installer that is not signed.
            if (!e.fileMancante())
                throw;
            // The failed transfer may have left an empty or partial file, which must not be read
            // below as a signature.
            rimuovi({firmaParziale});
        }
    } catch (const TError&) {
        // Failed or cancelled: nothing half-fetched stays behind.
        rimuovi({parziale, firmaParziale});
        // Rethrown as it was caught, so Install can still tell a cancel from a failure.
        throw;
    }

    const QByteArray chiave = firmainstaller::chiavePubblica(errore);
    QFile f(firmaParziale);
    // A signature that was not fetched reads as empty bytes; verifica decides what that means.
    const QByteArray sig = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    // Closed before the file is deleted or renamed, which Windows refuses while it is open.
    f.close();
    // Without a key verifica is not called, and errore keeps what chiavePubblica put there.
    if (chiave.isEmpty() ||
        !firmainstaller::verifica(parziale, GetNewVersion(), sig, chiave, errore)) {
        rimuovi({parziale, firmaParziale});
        throw TError(QStringLiteral("L'aggiornamento scaricato non è autentico e non viene "
                                    "installato: %1.")
                         .arg(errore));
    }
    // QFile::rename does not replace an existing file, so the final names are freed first.
    rimuovi({installer, firma});
    if (!QFile::rename(parziale, installer) || !QFile::rename(firmaParziale, firma)) {
        rimuovi({parziale, firmaParziale});
        throw TError(QStringLiteral("Impossibile scrivere il file %1.").arg(installer));
    }
    return installer;
}

// The folder object owns the download until the installer has started: leaving earlier, by return
// or exception, deletes the folder with its content.
bool TUpdateService::Install() {
    // A folder of this download alone, readable by the user only; removed on any failure.
    QTemporaryDir cartella(
        QDir(QDir::tempPath()).filePath(QStringLiteral("presenze-aggiornamento-XXXXXX")));
    if (!cartella.isValid() ||
        !QFile::setPermissions(cartella.path(),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw TError(QStringLiteral("Impossibile creare una cartella per scaricare "
                                    "l'aggiornamento in %1.")
                         .arg(QDir::toNativeSeparators(QDir::tempPath())));
    QString installer;
    try {
        installer = Download(cartella.path());
    } catch (const TFtpAnnullato&) {
        // Only the cancel is caught; other errors go on to the caller.
        return false;
    }
    QString errore;
    if (!TUserInterface::current().openWithSystem(installer, errore))
        throw TError(installer + QStringLiteral(":") + errore);
    // The installer runs from the folder after the program has ended.
    cartella.setAutoRemove(false);
    // Called last, once the folder is set to stay, because the callback may end the program.
    if (OnInstall)
        OnInstall();
    return true;
}

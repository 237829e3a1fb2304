// The software update of "Controlla Aggiornamenti": the offer asked of the web service, the
// installer downloaded, checked and started.

#pragma once

#include "JSON/jsonconst.h"

#include <QString>
#include <functional>
#include <memory>

class TcliService;
class TFtpClient;

// Asks the web service whether a newer version of the program is offered and installs it:
// the installer is fetched by FTP with the account the reply names (its user name and
// password encrypted with the installation's update passphrase), checked against the
// publisher's signature and started; then OnInstall ends the program.
class TUpdateService {
public:
    // `versioneCorrente`: the running program's four-part version.
    explicit TUpdateService(QString versioneCorrente);
    ~TUpdateService();
    TUpdateService(const TUpdateService&) = delete;
    TUpdateService& operator=(const TUpdateService&) = delete;

    // Asks the server; true when the request succeeded and a version is offered. A failed
    // request has told the user already.
    bool CheckUpdate(TJSONServerConnection& AConnection);
    // The last check holds a reply with at least one member.
    bool HasNewVersion() const;
    static QString APIUrl(const QString& AVersion);
    const QString& GetCurrentVersion() const { return FVersione; }
    QString GetNewVersion() const;
    QString GetDownloadURL() const;
    // A string member of the reply decrypted with the update passphrase; empty without a
    // reply. Raises the cipher's TError for a member that is missing or not decryptable.
    QString GetCryptedField(const QString& AName) const;
    QString GetUsername() const { return GetCryptedField(QStringLiteral("username")); }
    QString GetPassword() const { return GetCryptedField(QStringLiteral("password")); }
    // The installation has an update passphrase ("Update_Passphrase").
    static bool isConfigurato();

    // Fetches one file: attempt n (0 .. ATries) in passive mode when n is even, active when
    // odd; after a failed attempt a pause of ADelay × (n + 1) ms; the last failure raises.
    // A cancel (TFtpAnnullato) raises at once.
    void FTPGet(TFtpClient& AFTP, const QString& ASourceFolder, const QString& ASourceFile,
                const QString& ADestFile, bool ACanOverwrite, bool AResume, quint16 ATries,
                quint16 ADelay);
    // Downloads the installer and its signature into `ADirectory`; returns the installer's
    // full name. Both are written under temporary names and take their own only when the
    // installer is authentic for the offered version; otherwise both are deleted and TError
    // says why. A download cancelled through OnDownload leaves nothing and raises
    // TFtpAnnullato.
    QString Download(const QString& ADirectory);
    // Downloads into a new folder of the temporary folder, readable by the user only,
    // starts the installer, then calls OnInstall; the folder stays for the installer. False
    // when the user cancelled the download. On a cancel or an error the folder is removed.
    bool Install();
    // The release notes, relative to a folder of the program's files.
    static QString NoteFile() { return QStringLiteral("NoteOperative/Note.pdf"); }

    // Progress of the download (bytes so far, in all or 0); false cancels it.
    std::function<bool(qint64, qint64)> OnDownload;
    std::function<void()> OnInstall;
    // The pause between attempts (tests record it).
    std::function<void(int ms)> Pausa;

private:
    QString FVersione;
    std::unique_ptr<TcliService> FSvc;
};

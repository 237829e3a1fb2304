// The FTP download of an update's installer, and the errors it ends with.

#pragma once

#include "JSON/errors.h"
#include "JSON/installation.h"

#include <QString>
#include <functional>

// A transfer cancelled through OnProgress: the user's choice, not a failure.
class TFtpAnnullato : public TError {
public:
    using TError::TError;
};

// A transfer that failed; fileMancante() when the server has no such file.
class TFtpErrore : public TError {
public:
    TFtpErrore(const QString& text, bool fileMancante)
        : TError(text), FFileMancante(fileMancante) {}
    bool fileMancante() const { return FFileMancante; }

private:
    bool FFileMancante;
};

// One FTP download through libcurl: binary transfer, log-in with the account's user name and
// password, passive or active mode, a change of directory when a folder is given. Nothing of
// the exchange is traced; errors never carry the credentials.
class TFtpClient {
public:
    QString Host;
    int Port = 21;
    QString Username;
    QString Password;
    bool Passive = true;
    // Seconds a connection or a stalled transfer may wait.
    int Timeout = 90;
    // The most bytes the file may have, and the installation setting that gives it (named in
    // the message); a file announced or found larger is a failure, fetched no further.
    qint64 Limite = qint64(kLimiteAggiornamento.mbPredefiniti) * 1024 * 1024;
    QString LimiteChiave = QLatin1String(kLimiteAggiornamento.chiave);
    // Progress of a transfer: bytes so far and in all (0 while unknown); false cancels it.
    std::function<bool(qint64 fatti, qint64 totale)> OnProgress;

    // Downloads `file` of folder `cartella` (empty: the account's start folder) into
    // `destinazione`: replaced when `sovrascrivi`, continued when `riprendi`. Raises
    // TFtpAnnullato when OnProgress cancels it, TFtpErrore with an Italian message when the
    // transfer fails, TError when the file exists and may not be replaced. What was written
    // of a transfer that did not end stays in `destinazione`.
    void Get(const QString& cartella, const QString& file, const QString& destinazione,
             bool sovrascrivi, bool riprendi);
};

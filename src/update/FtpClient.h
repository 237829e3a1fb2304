#pragma once

#include <QString>
#include <functional>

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
    // Progress of a transfer: bytes so far and in all (0 while unknown); false cancels it.
    std::function<bool(qint64 fatti, qint64 totale)> OnProgress;

    // Downloads `file` of folder `cartella` (empty: the account's start folder) into
    // `destinazione`: replaced when `sovrascrivi`, continued when `riprendi`. Raises TError
    // with an Italian message when the transfer fails or is cancelled, or when the file
    // exists and may not be replaced.
    void Get(const QString& cartella, const QString& file, const QString& destinazione,
             bool sovrascrivi, bool riprendi);
};

// An FTP download through libcurl into a file within its bound, with progress and cancel, its
// failures told in Italian without the credentials.

#include "update/FtpClient.h"

#include "JSON/errors.h"
#include "JSON/jsonhttp.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <cerrno>
#include <memory>

namespace {

// Downloads one file by FTP with libcurl, optionally continuing a partial one. Get opens the
// destination, sets up the transfer and blocks in curl_easy_perform, during which libcurl calls
// the functions below to store data, read the server's replies and report progress. They share one
// TTrasferimento on Get's stack, where they leave the reason for a stop, because libcurl itself
// only sees that a callback refused. Get then turns the result code and those flags into
// exceptions.
struct TLiberaCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// The pointers are borrowed from Get and valid only while it runs.
struct TTrasferimento {
    QFile* file = nullptr;
    const std::function<bool(qint64, qint64)>* progresso = nullptr;
    qint64 iniziali = 0; // bytes already there when resuming
    qint64 limite = 0;
    qint64 ricevuti = 0;
    qint64 annunciati = 0; // the size the server gave in its reply to SIZE
    bool erroreScrittura = false;
    int numeroErrore = 0; // errno of the failed write
    bool troppoGrande = false;
};

// Returning fewer bytes than given makes libcurl end the transfer with a write error; the flag set
// before tells Get which reason applies. libcurl passes 1 as the second argument, so `n` is the
// byte count.
size_t scrivi(char* dati, size_t, size_t n, void* utente) {
    auto* t = static_cast<TTrasferimento*>(utente);
    // Past the bound the transfer stops at once.
    if (t->iniziali + t->ricevuti + qint64(n) > t->limite) {
        // With a bound of 1000, 600 bytes already there and 300 received, a block of 100 still
        // passes and one of 101 stops here.
        t->troppoGrande = true;
        return 0;
    }
    t->ricevuti += qint64(n);
    // Cleared so that an older error is not taken for the cause of this write.
    errno = 0;
    if (t->file->write(dati, qint64(n)) != qint64(n)) {
        t->erroreScrittura = true;
        t->numeroErrore = errno;
        return 0;
    }
    return n;
}

// The server's replies: "213 <bytes>" answers SIZE.
size_t risposta(char* dati, size_t, size_t n, void* utente) {
    // The data are not null-terminated, so the length is given. "213 5000" with its line end sets
    // `annunciati` to 5000; a reply that is no number gives 0.
    const QByteArray riga = QByteArray(dati, qsizetype(n)).trimmed();
    if (riga.startsWith("213 "))
        static_cast<TTrasferimento*>(utente)->annunciati = riga.mid(4).toLongLong();
    return n;
}

int progresso(void* utente, curl_off_t totale, curl_off_t fatti, curl_off_t, curl_off_t) {
    auto* t = static_cast<TTrasferimento*>(utente);
    if (t->progresso == nullptr || !*t->progresso)
        return 0;
    // The counts are taken as those of this transfer alone, so the bytes already on disk are
    // added: 600 there and 100 of 400 fetched are reported as 700 of 1000. An unknown size is
    // reported as 0.
    const qint64 tot = totale > 0 ? t->iniziali + qint64(totale) : 0;
    // The caller's function returns true to go on; 1 makes libcurl abort, which Get reports as
    // TFtpAnnullato.
    return (*t->progresso)(t->iniziali + qint64(fatti), tot) ? 0 : 1;
}

} // namespace

void TFtpClient::Get(const QString& cartella, const QString& file, const QString& destinazione,
                     bool sovrascrivi, bool riprendi) {
    // Tested before the file is opened, because opening may truncate it.
    if (QFileInfo::exists(destinazione) && !sovrascrivi && !riprendi)
        throw TError(QStringLiteral("Il file %1 esiste già.").arg(destinazione));
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(Host);
    url.setPort(Port);
    // An empty folder adds no slash of its own, so the path is "/file" and not "//file".
    url.setPath(QLatin1Char('/') + (cartella.isEmpty() ? QString() : cartella + QLatin1Char('/')) +
                file);
    const QByteArray indirizzo = url.toEncoded();
    // The credentials go through their own options and not into the address, so their special
    // characters need no escaping.
    const QByteArray utente = Username.toUtf8();
    const QByteArray password = Password.toUtf8();

    QFile out(destinazione);
    // Resuming takes precedence over overwriting. A missing or empty file counts as 0 and is
    // started afresh.
    const qint64 iniziali = riprendi && out.exists() ? out.size() : 0;
    errno = 0;
    if (!out.open(iniziali > 0 ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Saved at once, before building the message can change errno.
        const int numero = errno;
        throw TError(QStringLiteral("Impossibile scrivere il file %1: %2")
                         .arg(destinazione, causaErroreFile(out, numero)));
    }

    const std::unique_ptr<CURL, TLiberaCurl> curl(curl_easy_init());
    if (!curl)
        throw TError(QStringLiteral("Client FTP non disponibile."));
    TTrasferimento t{&out, &OnProgress, iniziali, Limite};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, indirizzo.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, utente.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    // Active mode: the server connects back to the address of this connection.
    curl_easy_setopt(c, CURLOPT_FTPPORT, Passive ? nullptr : "-");
    // Keeps libcurl from using signals for its timeouts, which is unsuitable with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(Timeout));
    // This option takes milliseconds, the neighbouring ones seconds: 30 becomes 30000.
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, long(Timeout) * 1000L);
    // Less than one byte per second over `Timeout` seconds ends the transfer; a slow but moving
    // download has no overall time limit.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(Timeout));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, scrivi);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, risposta);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    // A size announced past the bound is refused before the transfer.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Limite));
    // Without this 0 libcurl would not call the progress function, and cancelling would not work.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progresso);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // The offset equals the size of the file opened for appending, so the new bytes continue where
    // the old ones end.
    if (iniziali > 0)
        curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, curl_off_t(iniziali));
    const CURLcode rc = curl_easy_perform(c);
    out.close();
    if (rc == CURLE_OK)
        return;
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        throw TFtpAnnullato(QStringLiteral("Scaricamento dell'aggiornamento annullato."));
    // The bound is met either by the announced size or while writing. Only in the first case is
    // that size passed to the message, otherwise 0.
    if (rc == CURLE_FILESIZE_EXCEEDED || t.troppoGrande) {
        throw TFtpErrore(
            QStringLiteral("Scaricamento dell'aggiornamento non riuscito (%1): %2.")
                .arg(Host, TooLargeText(Limite, LimiteChiave,
                                        rc == CURLE_FILESIZE_EXCEEDED ? t.annunciati : 0)),
            false);
    }
    // Tested before the general case, which would describe a full disk as a transport failure.
    if (t.erroreScrittura)
        throw TFtpErrore(QStringLiteral("Impossibile scrivere il file %1: %2")
                             .arg(destinazione, causaErroreFile(out, t.numeroErrore)),
                         false);
    // libcurl's English text (it may quote the server's reply) is not shown.
    long osErrno = 0;
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &osErrno);
    // The last argument is true only when the server does not have the file, so the caller can
    // tell this case apart.
    throw TFtpErrore(QStringLiteral("Scaricamento dell'aggiornamento non riuscito (%1): %2.")
                         .arg(Host, TransportErrorText(int(rc), osErrno, Timeout)),
                     rc == CURLE_REMOTE_FILE_NOT_FOUND);
}

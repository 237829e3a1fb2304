// The client service's requests: the month read, re-read and sent (conditionally on its
// ETag), the server's errors told to the user, and print-outs kept and opened.

#include "JSON/cliServiceU.h"

#include "JSON/Avanzamento.h"
#include "JSON/SessioneServizio.h"
#include "JSON/errors.h"
#include "JSON/localpaths.h"
#include "JSON/userinterface.h"

#include <QDir>
#include <QSaveFile>
#include <QUrl>
#include <cerrno>

namespace {

void showMessage(const QString& text) {
    TUserInterface::current().messageBox(TUserInterface::Kind::Plain, text, TUserInterface::Ok);
}

// A string gives its bare text, without quotes; another kind gives its JSON text, so the number 5
// becomes "5".
QString memberText(const TJson& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
}

// The value of the first header `name` of `headers` ("Name: value"), blanks around it
// trimmed; empty when there is none.
QByteArray headerValue(const QList<QByteArray>& headers, const QByteArray& name) {
    for (const QByteArray& header : headers) {
        // The first colon splits the line, so a value may hold colons itself. A line without one,
        // such as "HTTP/1.1 200 OK", is passed over.
        const qsizetype colon = header.indexOf(':');
        if (colon >= 0 && header.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return header.mid(colon + 1).trimmed();
    }
    return {};
}

const QString kAnnullato = QStringLiteral("Operazione annullata.");

QString titoloOppure(const QString& titolo) {
    return titolo.isEmpty() ? QStringLiteral("Comunicazione con il server") : titolo;
}

// A name that stays inside the documents folder.
bool isPlainFileName(const QString& name) {
    // The name comes from a server reply and is appended to a folder path: ".." or a separator of
    // either kind would lead elsewhere.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

// `lsvcParms` is a reference, so the connection must outlive this object. `lHttp` is declared
// before it and so is built first, from the parameter.
TcliService::TcliService(TJSONServerConnection& svcParms)
    : lHttp(HttpCreate(svcParms.User, svcParms.Password)), lsvcParms(svcParms) {
    lHttp->setPool(svcParms.sessione().pool());
}

TcliService::~TcliService() = default;

// Built anew at each call from the connection, so a Host or Port changed by a redirect in `leggi`
// applies to the next request.
QString TcliService::mkUrl(const QString& req) const {
    return lsvcParms.serviceUrl(req);
}

void TcliService::startTiming() {
    FTime = 0;
    lStart = QDateTime::currentDateTime();
}

// Milliseconds become a fraction of a day: 43,200,000 ms give 0.5. `testoDurata` turns that back
// into hours and minutes.
void TcliService::stopTiming() {
    lStop = QDateTime::currentDateTime();
    FTime = double(lStart.msecsTo(lStop)) / 86400000.0;
}

void TcliService::comeTrasferimento(const QString& titolo, THTTPSend& http,
                                    const std::function<void()>& fn) {
    TUserInterface::current().trasferimento(titoloOppure(titolo), [&](TAvanzamento& avanzamento) {
        // The progress object belongs to this one transfer, while `lHttp` lives on. The destructor
        // detaches it however the lambda ends, an exception included, so no dangling pointer stays
        // behind.
        struct TSenzaAvanzamento {
            THTTPSend& h;
            ~TSenzaAvanzamento() { h.setAvanzamento(nullptr); }
        } fine{http};
        http.setAvanzamento(&avanzamento);
        fn();
    });
    // Copied from the client that ran, so callers test one flag whether it was `lHttp` or the
    // separate client of `_getPDF`.
    FAnnullato = http.Annullato;
}

bool TcliService::Get(const QString& request, bool testo, const QString& titolo) {
    QString motivo;
    if (leggi(request, testo, motivo, {}, titolo))
        return true;
    if (!FAnnullato)
        showMessage(motivo);
    return false;
}

bool TcliService::Rileggi(const QString& request, QString& motivo, const QString& titolo) {
    motivo.clear();
    if (leggi(request, true, motivo, {"Cache-Control: no-cache", "Pragma: no-cache"}, titolo))
        return true;
    // A reply that names no reason (a redirect that could not be followed, say).
    if (motivo.trimmed().isEmpty())
        motivo = QStringLiteral("Risposta del server non valida.");
    return false;
}

// The common read behind `Get` and `Rileggi`: it shows no message itself and leaves the reason in
// `motivo`. The results of the previous read are dropped first, so a failure never leaves an old
// ETag to be used in a save. After a failed status `lData` may hold the server's error reply, so
// callers must test the result before using `Data()`.
bool TcliService::leggi(const QString& request, bool testo, QString& motivo,
                        const QList<QByteArray>& intestazioni, const QString& titolo) {
    lData.reset();
    lCorpo.clear();
    lETag.clear();
    FTime = 0;
    FAnnullato = false;
    int code = 0;
    const QString url = mkUrl(request);
    {
        // The normal cursor is back before any message box.
        const TWaitCursor wait;
        startTiming();
        // `HttpGetJSON` gets this copy and may change it; comparing it with `url` afterwards shows
        // whether the request was redirected.
        QString current = url;
        comeTrasferimento(titolo, *lHttp,
                          [&] { code = HttpGetJSON(*lHttp, current, lData, testo, intestazioni); });
        if (current.compare(url, Qt::CaseInsensitive) != 0) {
            // Redirected: every URL built from now on goes to the new location.
            const QUrl moved(current);
            if (moved.isValid() && !moved.host().isEmpty()) {
                const int defaultPort =
                    moved.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                             : 80;
                // `Host` carries the scheme too. The connection is shared by reference, so whoever
                // else uses it moves to the new place as well.
                lsvcParms.Host = moved.scheme() + QStringLiteral("://") + moved.host();
                lsvcParms.Port = moved.port(defaultPort);
            }
        }
        stopTiming();
    }
    // Tested before the status code, so that a cancelled transfer is not reported as a server
    // error; what had arrived is thrown away.
    if (FAnnullato) {
        lData.reset();
        lHttp->Document.clear();
        motivo = kAnnullato;
        return false;
    }
    if (!IsSuccess(code)) {
        motivo = testoErrore(lData, code);
        return false;
    }
    if (lHttp->InvalidBody) {
        motivo = testoNonJSON(request);
        return false;
    }
    // Moves the bytes out of the client, leaving its document empty. Body and ETag are set only
    // after the checks above, so both stay empty when the read fails.
    lCorpo = std::exchange(lHttp->Document, {});
    lETag = headerValue(lHttp->RispostaIntestazioni, "ETag");
    return true;
}

// Used by `leggi` and by `MostraNonJSON`, so a caller that checks the bytes of `Corpo()` itself
// shows the same message.
QString TcliService::testoNonJSON(const QString& request) const {
    // A body cut short or of another kind is no document.
    return QStringLiteral("Errore\r\rRisposta del server non valida: il contenuto "
                          "ricevuto da %1 non è JSON.")
        .arg(mkUrl(request));
}

void TcliService::MostraNonJSON(const QString& request) const {
    showMessage(testoNonJSON(request));
}

bool TcliService::Put(const QString& request) {
    // After a read with `testo`, or before the first one, there is no document and the body sent
    // is the JSON text null.
    return Put(request, lData ? *lData : TJson());
}

bool TcliService::Put(const QString& request, const TJson& body) {
    // Compact output with accented letters left as UTF-8. With `replace`, a malformed byte
    // sequence becomes the replacement character instead of making `dump` throw.
    return Put(request, QByteArray::fromStdString(
                            body.dump(-1, ' ', false, TJson::error_handler_t::replace)));
}

bool TcliService::Put(const QString& request, const QByteArray& body) {
    TJsonReply reply;
    const int code = scrivi(request, body, {}, reply);
    const bool ok = IsSuccess(code);
    if (!ok && !FAnnullato)
        ShowJSONError(reply, code);
    return ok;
}

bool TcliService::Put(const QString& request, const QByteArray& body,
                      const QByteArray& seCorrisponde, bool& modificatoNelFrattempo,
                      const QString& titolo) {
    QList<QByteArray> intestazioni;
    // The ETag goes back as it was received, quotes included: "a1" in quotes is sent as If-Match:
    // "a1".
    if (!seCorrisponde.isEmpty())
        intestazioni.append("If-Match: " + seCorrisponde);
    TJsonReply reply;
    const int code = scrivi(request, body, intestazioni, reply, titolo);
    // 412 is Precondition Failed: the resource no longer matches the ETag. The flag is written on
    // every call, so the caller need not clear it.
    modificatoNelFrattempo = code == 412;
    if (IsSuccess(code))
        return true;
    if (!modificatoNelFrattempo && !FAnnullato)
        ShowJSONError(reply, code);
    return false;
}

// The reply goes to the caller's object, so `Data()`, `Corpo()` and `ETag()` still describe the
// last read after a write.
int TcliService::scrivi(const QString& request, const QByteArray& body,
                        const QList<QByteArray>& intestazioni, TJsonReply& reply,
                        const QString& titolo) {
    FTime = 0;
    FAnnullato = false;
    // Ends on return, so the normal cursor is back before the callers show an error.
    const TWaitCursor wait;
    startTiming();
    int code = 0;
    comeTrasferimento(titolo, *lHttp, [&] {
        code = HttpPutJSON(*lHttp, mkUrl(request), body, reply, intestazioni);
    });
    stopTiming();
    return code;
}

void TcliService::ShowJSONError(const TJsonReply& obj, int code) {
    showMessage(testoErrore(obj, code));
}

// Joins a heading chosen by the code and the server's own reason: 409 with {"msg": "Marzo"} gives
// "Lavori chiusi", two carriage returns and "Marzo". A code outside 400-599 has no heading, so
// without a reason the text is empty, the case `Rileggi` fills in.
QString TcliService::testoErrore(const TJsonReply& obj, int code) {
    QString text;
    // 404 and 409 must come before the 400-499 range, which would otherwise take them.
    if (code == 404)
        text = QStringLiteral("Dati non trovati");
    else if (code == 409)
        // The service refuses to change a month whose work is closed.
        text = QStringLiteral("Lavori chiusi");
    else if (code >= 500 && code <= 599)
        text = QStringLiteral("Errore");
    else if (code >= 400 && code <= 499)
        text = QStringLiteral("Connessione non riuscita");

    if (obj && obj->is_object()) {
        const TJson* later = nullptr;
        // The loop does not stop at the first match: when the reply has both members, the later
        // one in its order is used.
        for (auto it = obj->begin(); it != obj->end(); ++it) {
            if (it.key() == "msg" || it.key() == "error")
                later = &it.value();
        }
        if (later) {
            if (!text.isEmpty())
                text += QStringLiteral("\r\r");
            text += memberText(*later);
        }
    }
    return text;
}

QString TcliService::DocumentsFolder() {
    return localpaths::programOrUserSubfolder(QStringLiteral("Documenti"));
}

// Works in two requests: the first asks the service for the print-out and gets its URL, the
// second, in `_getPDF`, downloads it. The name and the folder are checked in between, so nothing
// is downloaded that could not be stored.
bool TcliService::ViewPDF(const QString& request) {
    if (!Get(request, false, QStringLiteral("Stampa delle presenze")))
        return false;
    QString url;
    // A missing member, one that is not a string and an empty string all end in the message below.
    if (lData && lData->is_object() && lData->contains("URL") && (*lData)["URL"].is_string())
        url = QString::fromStdString((*lData)["URL"].get<std::string>());
    if (url.isEmpty()) {
        showMessage(QStringLiteral("La risposta del server non indica il documento PDF da "
                                   "scaricare."));
        return false;
    }
    const QString name = ExtractUrlFileName(url);
    if (!isPlainFileName(name)) {
        showMessage(QStringLiteral("Nome del documento PDF non valido: \"%1\"").arg(name));
        return false;
    }
    const QString folder = DocumentsFolder();
    if (!localpaths::makePrivateFolder(folder)) {
        showMessage(QStringLiteral("Impossibile creare la cartella %1").arg(folder));
        return false;
    }
    // Plain joining: it relies on the folder's path ending with a separator.
    const QString local = folder + name;
    if (!_getPDF(url, local))
        return false;
    // Checked after the download, so without a viewer the print-out is still in the folder
    // although the result is false.
    if (!IsAcrobatInstalled()) {
        showMessage(QStringLiteral("Acrobat Reader non presente sul sistema !!\r\rApertura del "
                                   "file pdf non possibile "));
        return false;
    }
    QString error;
    if (!TUserInterface::current().openWithSystem(local, error)) {
        showMessage(error);
        return false;
    }
    return true;
}

bool TcliService::_getPDF(const QString& request, const QString& filePDF) {
    // A client of its own, made with empty user and password, so the login is not handed to the
    // address named in the reply. It has the print-out's size bound and still shares the session's
    // connections.
    const std::unique_ptr<THTTPSend> http = HttpCreate(QString(), QString(), false, kLimiteStampa);
    http->setPool(lsvcParms.sessione().pool());
    bool obtained = false;
    {
        const TWaitCursor wait;
        FAnnullato = false;
        comeTrasferimento(QStringLiteral("Scaricamento della stampa"), *http,
                          [&] { obtained = http->HTTPMethod("GET", EncodeURL(request)); });
    }
    if (FAnnullato)
        return false; // the user's choice: nothing kept, nothing to tell
    if (!obtained) {
        // Nothing is written: a transfer cut short never stands for the print-out.
        showMessage(QStringLiteral("Impossibile scaricare %1\r\r%2 (socket error: #%3)")
                        .arg(request, http->SockLastErrorDesc)
                        .arg(http->SockLastError));
        return false;
    }
    // The status code is not tested before this point: an error page, say a 404 in HTML, is
    // stopped here because it lacks the PDF signature, and the message therefore gives the code.
    if (!http->Document.startsWith("%PDF-")) {
        showMessage(QStringLiteral("Il documento scaricato da %1 non è un file PDF (risposta %2 "
                                   "%3).")
                        .arg(request)
                        .arg(http->ResultCode)
                        .arg(http->ResultString));
        return false;
    }
    // A PDF ends with its end-of-file marker within the last 1024 bytes.
    if (!http->Document.right(1024).contains("%%EOF")) {
        showMessage(QStringLiteral("Il documento scaricato da %1 è incompleto: manca la fine del "
                                   "file PDF.")
                        .arg(request));
        return false;
    }
    // `QSaveFile` writes to a temporary file and puts it in place only at `commit`, so a failure
    // leaves an earlier print-out of the same name as it was.
    QSaveFile file(filePDF);
    // Cleared so that a number left by some earlier call is not given as the cause.
    errno = 0;
    // The order matters: access is restricted before the first byte is written, and `commit` runs
    // only if the whole document was written.
    if (!file.open(QIODevice::WriteOnly) || !localpaths::setPrivate(file) ||
        file.write(http->Document) != http->Document.size() || !file.commit()) {
        // Copied at once, since building the message may change `errno`. Zero makes
        // `causaErroreFile` use what Qt found.
        const int numero = errno;
        showMessage(QStringLiteral("Impossibile salvare il documento %1: %2.")
                        .arg(QDir::toNativeSeparators(filePDF), causaErroreFile(file, numero)));
        return false;
    }
    return true;
}

bool IsAcrobatInstalled() {
    return TUserInterface::current().pdfViewerRegistered();
}

QString ExtractUrlFileName(const QString& url) {
    // With no slash `lastIndexOf` gives -1, so `mid` starts at 0 and returns the whole text.
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

QString testoDurata(double giorni) {
    // Rounded because a fraction of a day is rarely exact in binary. 3,723,004 ms give 1 hour, 2
    // minutes, 3 seconds and 4 ms, written "1:2:3.4" without leading zeros; hours are not wrapped
    // at 24.
    const qint64 total = qRound64(giorni * 86400000.0);
    const qint64 ms = total % 1000;
    const qint64 s = (total / 1000) % 60;
    const qint64 m = (total / 60000) % 60;
    const qint64 h = total / 3600000;
    // The Italian time separator, whatever the system's locale.
    return QStringLiteral("%1:%2:%3.%4").arg(h).arg(m).arg(s).arg(ms);
}

// The client service: whole documents of the web service read and written (the month's
// attendance, with its ETag for a conditional save) and print-outs fetched and opened.

#pragma once

#include "JSON/jsonconst.h"
#include "JSON/jsonhttp.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

// Requester for whole documents: reads one resource into lData, writes it back, and
// fetches PDF print-outs. Reports failures to the user itself.
class TcliService {
public:
    explicit TcliService(TJSONServerConnection& svcParms);
    ~TcliService();
    TcliService(const TcliService&) = delete;
    TcliService& operator=(const TcliService&) = delete;

    QString mkUrl(const QString& req) const;
    // With `testo`, the reply is kept as its bytes (Corpo()) and not parsed: Data() stays
    // empty and the caller checks that the bytes are a document. Every request runs as a
    // transfer of the user interface named `titolo` (a progress window with "Annulla" when it
    // lasts); one the user cancelled returns false without a message, Annullato() set.
    bool Get(const QString& request, bool testo = false, const QString& titolo = {});
    // Reads `request` as Get(request, true) does, without telling the user of a failure:
    // false with `motivo` holding what Get would have shown. Asks that no cache along the
    // way answers in the server's place.
    bool Rileggi(const QString& request, QString& motivo, const QString& titolo = {});
    // The last request was cancelled by the user: nothing was read, or nothing stored.
    bool Annullato() const { return FAnnullato; }
    // The ETag of the last successful Get or Rileggi, as received (quotes included); empty
    // when its reply had none or the request failed.
    QByteArray ETag() const { return lETag; }
    // Sends the document of the last Get; the other form sends `body`.
    bool Put(const QString& request);
    bool Put(const QString& request, const TJson& body);
    // Sends `body`, the bytes of a JSON document.
    bool Put(const QString& request, const QByteArray& body);
    // Sends `body` on condition that the resource still has the ETag `seCorrisponde` (no
    // condition when it is empty). A 412 is not told to the user: false with
    // `modificatoNelFrattempo` set. Any other failure is told as by the other forms.
    bool Put(const QString& request, const QByteArray& body, const QByteArray& seCorrisponde,
             bool& modificatoNelFrattempo, const QString& titolo = {});
    // Tells the user that the reply to `request` is not a JSON document.
    void MostraNonJSON(const QString& request) const;
    // A cancelled print-out keeps nothing and shows no message (false, Annullato()).
    bool ViewPDF(const QString& request);
    bool _getPDF(const QString& request, const QString& filePDF);
    void ShowJSONError(const TJsonReply& obj, int code);
    // The text ShowJSONError shows.
    static QString testoErrore(const TJsonReply& obj, int code);

    // The document of the last Get (none before it); callers may edit or replace it.
    TJsonReply& Data() { return lData; }
    const TJsonReply& Data() const { return lData; }
    // The bytes the last Get with `testo` received, as they came (empty otherwise).
    const QByteArray& Corpo() const { return lCorpo; }
    // Duration of the last request in days (0 while one runs).
    double lTime() const { return FTime; }
    // Where print-outs are stored: "Documenti/" beside the program when the user may write
    // there (a portable installation), otherwise in the per-user folder. ViewPDF makes it
    // when missing, for the user only.
    static QString DocumentsFolder();

private:
    std::unique_ptr<THTTPSend> lHttp;
    TJsonReply lData;
    QByteArray lCorpo;
    QByteArray lETag;
    TJSONServerConnection& lsvcParms;
    QDateTime lStart;
    QDateTime lStop;
    double FTime = 0;
    bool FAnnullato = false;

    bool leggi(const QString& request, bool testo, QString& motivo,
               const QList<QByteArray>& intestazioni = {}, const QString& titolo = {});
    // Sends `body` with `intestazioni`; the reply's code, the reply in `reply`.
    int scrivi(const QString& request, const QByteArray& body,
               const QList<QByteArray>& intestazioni, TJsonReply& reply,
               const QString& titolo = {});
    // Runs `fn` as a transfer named `titolo` with lHttp telling its progress.
    void comeTrasferimento(const QString& titolo, THTTPSend& http, const std::function<void()>& fn);
    QString testoNonJSON(const QString& request) const;
    void startTiming();
    void stopTiming();
};

// The duration of a request (days, as lTime gives it) as the log writes it: hours, minutes,
// seconds and milliseconds, the user's time separator between them.
QString testoDurata(double giorni);

// Whether a PDF viewer is registered with the desktop.
bool IsAcrobatInstalled();
// The text after the last "/" of `url` (all of it when there is none).
QString ExtractUrlFileName(const QString& url);

#pragma once

#include "JSON/jsonconst.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// A reply value: none when the body was empty or not JSON.
using TJsonReply = std::optional<TJson>;

// One HTTP client with its own (kept-alive) connection. Blocking; UI thread only.
class THTTPSend {
public:
    THTTPSend(const QString& userName, const QString& password, bool traced);
    ~THTTPSend();
    THTTPSend(const THTTPSend&) = delete;
    THTTPSend& operator=(const THTTPSend&) = delete;

    QString UserName;
    QString Password;
    // Request headers ("Name: value") before an exchange, the reply's headers after it.
    QList<QByteArray> Headers;
    // Request body before an exchange, reply body after it.
    QByteArray Document;
    QByteArray MimeType;
    int ResultCode = 0;
    QString ResultString;
    int SockLastError = 0;
    QString SockLastErrorDesc;

    // Sends one request to the already encoded `url`. True when a reply was read;
    // false on a transport failure (SockLastError / SockLastErrorDesc set).
    bool HTTPMethod(const QByteArray& method, const QByteArray& url);
    // Empties body, headers and content type.
    void Clear();

    // Seconds each network operation may wait (90 by default).
    void setTimeoutSeconds(int seconds) { FTimeout = seconds; }
    // An extra CA bundle (PEM) trusted besides the system's.
    void setExtraCaFile(const QString& path) { FExtraCa = path; }

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
    int FTimeout = 90;
    QString FExtraCa;
    bool FTraced;
};

// Status classes.
bool IsSuccess(int code);
bool IsRedirect(int code);
bool IsClientError(int code);
bool IsNotFound(int code);
bool IsServerError(int code);

// Percent-encodes control bytes, bytes above 0x7E, blank and "%<>[\]^`{|}.
QByteArray EncodeURL(const QString& url);

// A traced client with Basic credentials (none when userName is empty).
std::unique_ptr<THTTPSend> HttpCreate(const QString& userName, const QString& password);

// One exchange, following redirects (at most 10). `url` holds the URL that answered.
int DoHttpJSON(const QString& method, THTTPSend& http, QString& url, TJsonReply& response,
               const TJson* body);
int HttpGetJSON(THTTPSend& http, QString& url, TJsonReply& response);
int HttpPutJSON(THTTPSend& http, const QString& url, const TJson& body, TJsonReply& response);

// Parses a reply body: a leading UTF-8 byte-order mark is skipped; empty or invalid text
// gives no value.
TJsonReply ParseJSONBody(const QByteArray& body);

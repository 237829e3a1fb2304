// Every reply is read within its bound: JSON replies within "MaxRisposta", print-outs within
// "MaxStampa". A reply past it is stopped while it arrives, or refused on its announced
// length, with one Italian message; the test process's memory stays far below what the
// endless replies send.
#include "faultproxy.h"
#include "impostazione.h"
#include "testhttpserver.h"
#include "testui.h"
#include "JSON/cliServiceU.h"
#include "JSON/jsonhttp.h"
#include "JSON/trace.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

constexpr qint64 kMB = 1024 * 1024;
constexpr qint64 kRisposta = 4 * kMB;
constexpr qint64 kStampa = 6 * kMB; // above the replies' bound: a print-out has its own
// Under AddressSanitizer freed memory waits in quarantine and the shadow memory grows with
// every allocation: the peak resident memory says nothing about what a reply held.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kPiccoMisurabile = false;
#else
constexpr bool kPiccoMisurabile = true;
#endif

// A kilobyte-sized value of /proc/self/status ("VmRSS", "VmHWM") in bytes; -1 when unread.
qint64 statusBytes(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB$").arg(QLatin1String(key)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() * 1024 : -1;
}

// Sets the peak resident memory back to the current one.
bool resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// A body of `size` bytes that starts with `head`, ends with `tail` and is filled with 'x',
// made piece by piece so that the server never holds it; with a Content-Length or chunked.
void generated(httplib::Response& res, const char* type, std::string head, std::string tail,
               std::size_t size, bool chunked) {
    const auto piece = [=](std::size_t offset, std::size_t wanted, httplib::DataSink& sink) {
        std::string out;
        for (std::size_t i = offset; i < std::min(size, offset + wanted); ++i)
            out += i < head.size()           ? head[i]
                   : i >= size - tail.size() ? tail[i - (size - tail.size())]
                                             : 'x';
        return sink.write(out.data(), out.size());
    };
    if (chunked) {
        res.set_chunked_content_provider(type, [=](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= size) {
                sink.done();
                return true;
            }
            return piece(offset, 64 * 1024, sink);
        });
    } else {
        res.set_content_provider(
            size, type, [=](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return piece(offset, std::min<std::size_t>(length, 64 * 1024), sink);
            });
    }
}

class ReplyBound : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        TTrace::setFilePath(dir.filePath("presenze.slog"));
        // /json/<size>, /pdf/<size>, /chunked/json/<size>...: a body of that many bytes.
        srv.server().Get(R"(/(chunked/)?(json|pdf)/(\d+))", [](const httplib::Request& req,
                                                               httplib::Response& res) {
            const bool chunked = req.matches[1].length() > 0;
            const std::size_t size = std::stoull(req.matches[3]);
            // With a charset, cpp-httplib sends the body as it is: the peak measured is the
            // client's, not that of the server's encoder in this process.
            if (req.matches[2] == "json")
                generated(res, "application/json; charset=utf-8", "\"", "\"", size, chunked);
            else
                generated(res, "application/pdf", "%PDF-1.4\n", "\n%%EOF\n", size, chunked);
        });
        // /deflate/<size>: a JSON string of that many bytes, deflate-encoded (a few kB).
        srv.server().Get(
            R"(/deflate/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
                const QByteArray body =
                    '"' + QByteArray(qsizetype(std::stoll(req.matches[1])) - 2, 'x') + '"';
                // qCompress: a 4-byte length, then the zlib stream that "deflate" names.
                const QByteArray encoded = qCompress(body, 9).mid(4);
                res.set_header("Content-Encoding", "deflate");
                res.set_content(encoded.toStdString(), "application/json; charset=utf-8");
            });
        srv.server().Get("/small", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("[]", "application/json");
        });
        srv.start();
        proxy = std::make_unique<TFaultProxy>(srv.port());
    }
    void TearDown() override { TTrace::setFilePath(QString()); }

    QTemporaryDir dir;
    TTestUserInterface ui;
    TTestHttpServer srv;
    std::unique_ptr<TFaultProxy> proxy;
    const TImpostazione risposta{"PRESENZE_MAXRISPOSTA", QString::number(kRisposta / kMB)};
    const TImpostazione stampa{"PRESENZE_MAXSTAMPA", QString::number(kStampa / kMB)};
    const TImpostazione attesa{"PRESENZE_TIMEOUT", QStringLiteral("5")}; // never a hang
};

TEST_F(ReplyBound, EveryReplyStopsAtItsBound) {
    using F = TFaultProxy::Fault;
    enum class Kind { Json, Pdf };
    struct Case {
        const char* name;
        Kind kind;
        std::string path;
        std::optional<F> fault; // the proxy breaks the reply this way
        const char* message;    // how the message begins; nullptr: accepted
    };
    const std::string r = std::to_string(kRisposta);
    const std::string s = std::to_string(kStampa);
    const std::string over = "Risposta del server troppo grande: lettura interrotta oltre il "
                             "limite di ";
    const std::string jsonOver = over + "4 MB (impostazione MaxRisposta dell'installazione)";
    const std::string pdfOver = over + "6 MB (impostazione MaxStampa dell'installazione)";
    const Case cases[] = {
        {"endless body", Kind::Json, "/json/1000", F::EndlessBody, jsonOver.c_str()},
        {"endless headers", Kind::Json, "/json/1000", F::EndlessHeaders,
         "Risposta del server troppo grande: intestazioni oltre 256 KB"},
        {"announced 50 GB", Kind::Json, "/json/1000", F::HugeLength,
         "Risposta del server troppo grande: annunciati 50,0 GB, oltre il limite di 4 MB "
         "(impostazione MaxRisposta dell'installazione)"},
        {"announced one byte over", Kind::Json, "/json/" + std::to_string(kRisposta + 1),
         std::nullopt,
         "Risposta del server troppo grande: annunciati 4,0 MB, oltre il limite di 4 MB "
         "(impostazione MaxRisposta dell'installazione)"},
        {"chunked one byte over", Kind::Json, "/chunked/json/" + std::to_string(kRisposta + 1),
         std::nullopt, jsonOver.c_str()},
        {"exactly the bound", Kind::Json, "/json/" + r, std::nullopt, nullptr},
        {"chunked exactly the bound", Kind::Json, "/chunked/json/" + r, std::nullopt, nullptr},
        {"print-out: endless body", Kind::Pdf, "/pdf/1000", F::EndlessBody, pdfOver.c_str()},
        {"print-out: announced 50 GB", Kind::Pdf, "/pdf/1000", F::HugeLength,
         "Risposta del server troppo grande: annunciati 50,0 GB, oltre il limite di 6 MB "
         "(impostazione MaxStampa dell'installazione)"},
        {"print-out: chunked one byte over", Kind::Pdf,
         "/chunked/pdf/" + std::to_string(kStampa + 1), std::nullopt, pdfOver.c_str()},
        {"print-out: exactly its bound", Kind::Pdf, "/pdf/" + s, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proxy->clear();
        if (c.fault)
            proxy->inject(*c.fault, c.path);
        // The proxy holds a whole reply it passes on: only broken replies go through it.
        const QString url = QStringLiteral("http://127.0.0.1:%1%2")
                                .arg(c.fault ? proxy->port() : srv.port())
                                .arg(QString::fromStdString(c.path));
        const qint64 bound = c.kind == Kind::Json ? kRisposta : kStampa;
        ASSERT_TRUE(resetPeak());
        const qint64 before = statusBytes("VmRSS");
        QString message;
        bool accepted = false;
        if (c.kind == Kind::Json) {
            auto http = HttpCreate("", "");
            QString u = url;
            TJsonReply reply;
            const int code = HttpGetJSON(*http, u, reply);
            accepted = code == 200;
            if (accepted) {
                ASSERT_TRUE(reply && reply->is_string());
                EXPECT_EQ(qint64(reply->get<std::string>().size()), bound - 2);
            } else {
                EXPECT_EQ(code, 500);
                EXPECT_TRUE(http->Document.isEmpty()); // nothing of the partial body is kept
                ASSERT_TRUE(reply && reply->contains("error"));
                message = QString::fromStdString((*reply)["error"].get<std::string>());
            }
            // The client answers the next request as ever.
            u = srv.base() + "/small";
            EXPECT_EQ(HttpGetJSON(*http, u, reply), 200);
        } else {
            TJSONServerConnection conn;
            TcliService cli(conn);
            const QString local = dir.filePath("stampa.pdf");
            QFile::remove(local);
            ui.shown.clear();
            accepted = cli._getPDF(url, local);
            EXPECT_EQ(QFile(local).size(), accepted ? bound : 0);
            if (!accepted) {
                ASSERT_EQ(ui.shown.size(), 1) << ui.texts().join('|').toStdString();
                message = ui.shown[0].text;
                EXPECT_TRUE(message.startsWith("Impossibile scaricare " + url + "\r\r"))
                    << message.toStdString();
                message = message.section(QStringLiteral("\r\r"), 1);
            }
        }
        const qint64 growth = statusBytes("VmHWM") - before;
        if (c.message) {
            EXPECT_FALSE(accepted);
            EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(c.message) +
                                           R"( \(socket error: #\d+\)$)")
                            .match(message)
                            .hasMatch())
                << message.toStdString();
        } else {
            EXPECT_TRUE(accepted) << message.toStdString();
        }
        // A refused reply held no more than a few times its bound, far below the 64 MB an
        // endless reply sends before it gives up; an accepted one also its parsed value.
        EXPECT_GE(before, 0);
        if (kPiccoMisurabile) {
            EXPECT_LT(growth, (c.message ? 4 : 8) * bound) << growth / 1024 << " kB";
        }
    }
}

} // namespace

namespace {

TEST_F(ReplyBound, ACompressedReplyIsDecodedAndABombStopsAtTheBoundOfItsDecodedSize) {
    const struct {
        const char* name;
        qint64 size; // decoded
        bool accepted;
    } cases[] = {
        {"within the bound", kRisposta / 2, true},
        {"a few kB that decode past the bound", 4 * kRisposta, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        srv.clearReceived();
        auto http = HttpCreate("", "");
        QString u = srv.base() + QStringLiteral("/deflate/%1").arg(c.size);
        TJsonReply reply;
        const int code = HttpGetJSON(*http, u, reply);
        const auto received = srv.received();
        ASSERT_EQ(received.size(), 1u);
        // Every request offers the encodings libcurl decodes.
        const auto header = received[0].headers.find("Accept-Encoding");
        const std::string offered =
            header == received[0].headers.end() ? std::string() : header->second;
        EXPECT_NE(offered.find("gzip"), std::string::npos) << offered;
        EXPECT_NE(offered.find("deflate"), std::string::npos) << offered;
        if (c.accepted) {
            EXPECT_EQ(code, 200);
            ASSERT_TRUE(reply && reply->is_string());
            EXPECT_EQ(qint64(reply->get<std::string>().size()), c.size - 2);
            // The trace holds the body as it was decoded, not the encoded bytes.
            QFile trace(dir.filePath("presenze.slog"));
            ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
            const QByteArray traccia = trace.readAll();
            EXPECT_TRUE(traccia.contains("Corpo della risposta codificato (deflate): segue "
                                         "decodificato"));
            const QByteArray inizio = '"' + QByteArray(4096, 'x');
            EXPECT_TRUE(traccia.contains(inizio));
        } else {
            EXPECT_EQ(code, 500);
            EXPECT_TRUE(http->Document.isEmpty());
            ASSERT_TRUE(reply && reply->contains("error"));
            EXPECT_TRUE(QString::fromStdString((*reply)["error"].get<std::string>())
                            .startsWith("Risposta del server troppo grande: lettura interrotta "
                                        "oltre il limite di 4 MB (impostazione MaxRisposta "
                                        "dell'installazione) (socket error: #"))
                << (*reply)["error"].get<std::string>();
        }
    }
}

} // namespace

// The simulated link's waits and throttled writes, and the gzip encoding of replies.

#include "ReteSimulata.h"

#include <QByteArray>
#include <QList>
#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <thread>

void TReteSimulata::attendiRisposta() const {
    if (FLatenza > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(FLatenza));
}

void TReteSimulata::attendiTrasferimento(std::size_t bytes) const {
    // Multiplying before dividing keeps the fraction of a second: 125000 bytes at 1000000 bytes
    // per second wait 125000 microseconds.
    if (FBytePerSecondo > 0 && bytes > 0)
        std::this_thread::sleep_for(
            std::chrono::microseconds(qint64(bytes) * 1000000 / FBytePerSecondo));
}

bool TReteSimulata::scrivi(httplib::DataSink& sink, const char* data, std::size_t bytes) const {
    if (FBytePerSecondo <= 0)
        return sink.write(data, bytes);
    // Slices of 20 ms each, on a schedule from the first: the link's rate over the whole body.
    const std::size_t fetta = std::max<std::size_t>(1024, std::size_t(FBytePerSecondo / 50));
    // Every deadline counts from this one instant, so time spent inside write() is absorbed
    // instead of added. At 1000000 bytes per second a slice is 20000 bytes and the third ends 60
    // ms after the start. Below 51200 bytes per second the 1024-byte minimum applies and a slice
    // lasts longer than 20 ms.
    const auto inizio = std::chrono::steady_clock::now();
    std::size_t scritti = 0;
    while (scritti < bytes) {
        const std::size_t n = std::min(fetta, bytes - scritti);
        if (!sink.is_writable() || !sink.write(data + scritti, n))
            return false;
        scritti += n;
        std::this_thread::sleep_until(
            inizio + std::chrono::microseconds(qint64(scritti) * 1000000 / FBytePerSecondo));
    }
    return true;
}

std::shared_ptr<const std::string> comprimiGzip(const std::string& bytes) {
    z_stream z{};
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return nullptr;
    std::string out;
    // deflateBound gives room for the whole result in one Z_FINISH call, so any code other than
    // Z_STREAM_END is a failure.
    out.resize(deflateBound(&z, uLong(bytes.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // The length is read before deflateEnd releases the stream's state.
    const std::size_t size = z.total_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        return nullptr;
    out.resize(size);
    out.shrink_to_fit();
    return std::make_shared<const std::string>(std::move(out));
}

// The first "gzip" entry decides and later ones are not looked at. "br, gzip;q=0.5" is accepted
// and "gzip;q=0" refused; a q that is no number converts to 0 and refuses too. A lone "*" does not
// count as gzip.
bool accettaGzip(const std::string& acceptEncoding) {
    const QList<QByteArray> voci = QByteArray::fromStdString(acceptEncoding).split(',');
    for (const QByteArray& voce : voci) {
        const QList<QByteArray> parti = voce.split(';');
        if (parti.first().trimmed().toLower() != "gzip")
            continue;
        for (qsizetype i = 1; i < parti.size(); ++i) {
            const QByteArray p = parti[i].trimmed().toLower();
            if (p.startsWith("q=") && p.mid(2).toDouble() <= 0.0)
                return false;
        }
        return true;
    }
    return false;
}

// The attendance window over a simulated office link (presenze-devserver --latency,
// --bandwidth): opened on an office of 300 companies, a month of 5,000 employees loaded, and
// the connections and TLS handshakes of one window from opening to its first month.

#include "devserverprocess.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "JSON/memtable.h"
#include "JSON/trace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const QDate kMese(kAnnoSintetico, kMeseSintetico, 1);

// A private per-user folder and trace, the server and the connection settings to it.
struct TUfficio {
    QTemporaryDir home;
    std::unique_ptr<TDevServerProcess> server;
    TJSONServerConnection conn;

    explicit TUfficio(const QStringList& args, bool https = false) {
        qputenv("LOCALAPPDATA", home.path().toLocal8Bit());
        TTrace::setFilePath(home.filePath(QStringLiteral("presenze.slog")));
        QStringList extra = args;
        if (https) {
            QProcess openssl;
            openssl.setWorkingDirectory(home.path());
            openssl.start(QStringLiteral("openssl"),
                          {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                           "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "key.pem", "-out",
                           "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                           "subjectAltName=IP:127.0.0.1"});
            openssl.waitForFinished(60000);
            extra << "--tls-cert" << home.filePath(QStringLiteral("cert.pem")) << "--tls-key"
                  << home.filePath(QStringLiteral("key.pem"));
            qputenv("PRESENZE_CAFILE", home.filePath(QStringLiteral("cert.pem")).toLocal8Bit());
        }
        server = std::make_unique<TDevServerProcess>(extra);
        conn = server->connessione();
        if (https)
            conn.Host = QStringLiteral("https://127.0.0.1");
    }
    ~TUfficio() {
        TTrace::setFilePath(QString());
        qunsetenv("PRESENZE_CAFILE");
        qunsetenv("LOCALAPPDATA");
    }
    bool ok(benchmark::State& state) const {
        if (server->port() > 0)
            return true;
        state.SkipWithError(server->error().toStdString().c_str());
        return false;
    }
};

std::unique_ptr<TFormPresenze> apri(TJSONServerConnection& conn) {
    auto w = std::make_unique<TFormPresenze>(conn, TFormPresenze::TLogFn{});
    w->resize(1280, 800);
    w->show(); // the base data are read before show() returns
    return w;
}

// Opened until usable: the company tree filled from 300 companies, each asked its units.
void BM_ApriFinestraUfficio300(benchmark::State& state) {
    TUfficio u({"--latency", "20", "--synthetic-office", "300"});
    if (!u.ok(state))
        return;
    int righe = 0;
    for (auto _ : state) {
        auto w = apri(u.conn);
        righe = w->TBAziende().RecordCount();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["righe_albero"] = righe;
}

// "Carica presenze" of company 900 (5,000 employees), March 2024, to the grid, at 4 MB/s.
void BM_CaricaMese5000(benchmark::State& state) {
    TUfficio u({"--latency", "20", "--bandwidth", "4096", "--synthetic-company", "5000"});
    if (!u.ok(state))
        return;
    int righe = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = apri(u.conn);
        state.ResumeTiming();
        if (!w->apriMese(900, -1, kMese)) {
            state.SkipWithError("month not loaded");
            break;
        }
        QCoreApplication::processEvents();
        state.PauseTiming();
        righe = w->grigliaModel().rowCount();
        w->setPresenzeModificate(false);
        w.reset();
        state.ResumeTiming();
    }
    state.counters["righe_griglia"] = righe;
}

// Over HTTPS: connections and TLS handshakes (all, and full ones: not resuming a session)
// from the window's opening to its first month loaded (company 12, March 2024).
// `state.range(0)`: the companies of a synthetic office added to the demo data (0: none).
void BM_ConnessioniHttps(benchmark::State& state) {
    QStringList args{"--latency", "20"};
    if (state.range(0) > 0)
        args << "--synthetic-office" << QString::number(state.range(0));
    TUfficio u(args, true);
    if (!u.ok(state))
        return;
    for (auto _ : state) {
        auto w = apri(u.conn);
        if (!w->apriMese(12, -1, kMese)) {
            state.SkipWithError("month not loaded");
            break;
        }
        w->setPresenzeModificate(false);
        w.reset();
    }
    // The log of all the iterations: the last line's counters cover them all.
    QSet<QString> porte;
    int handshake = 0;
    int ripresi = 0;
    static const QRegularExpression riga(
        QStringLiteral("porta (\\d+).* handshake (\\d+) ripresi (\\d+)"));
    const QString testo = u.server->log();
    for (const QString& l : testo.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = riga.match(l);
        if (!m.hasMatch())
            continue;
        porte.insert(m.captured(1));
        handshake = m.captured(2).toInt();
        ripresi = m.captured(3).toInt();
    }
    const double n = double(state.iterations());
    state.counters["connessioni"] = double(porte.size()) / n;
    state.counters["handshake"] = double(handshake) / n;
    state.counters["handshake_completi"] = double(handshake - ripresi) / n;
}

} // namespace

BENCHMARK(BM_ApriFinestraUfficio300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CaricaMese5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ConnessioniHttps)
    ->Arg(0)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// presenze-devserver started on a free port over a copy of the seed and stopped with the
// object, the synthetic month downloaded, and the benchmarks registered.

#include "devserverprocess.h"

#include "presenze/model/presenzedoc.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <httplib.h>
#include <stdexcept>

namespace {

// Runs a server process for as long as its object lives, learns the port from the log the process
// writes, and turns the month it serves into raw bytes or a checked document. The constructor does
// the whole start and does not throw on failure itself, so callers test port() before using the
// object. The same server.log later feeds richieste() and log(). avviaAziendaSintetica() leaves
// the server running inside its out parameter, while documentoSintetico() builds on it and keeps
// just the bytes.
bool copiaSeme(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir src(from);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = src.relativeFilePath(file);
        // The path is relative to the seed's root, so only a top-level stato/ is left out; a file
        // such as a/stato/x is still copied.
        if (rel.startsWith(QLatin1String("stato/")))
            continue;
        const QString target = to + QLatin1Char('/') + rel;
        // QFile::copy neither creates folders nor overwrites a file, so the parent folder is made
        // first. The first failure ends the copy with the target half filled.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

} // namespace

TDevServerProcess::TDevServerProcess(const QStringList& extraArgs) {
    if (!FData.isValid() || !copiaSeme(QStringLiteral(PRESENZE_SEED_DIR), FData.path())) {
        FError = QStringLiteral("cannot copy the seed data");
        return;
    }
    // The request log goes to a file: nobody has to drain a pipe while the caller waits.
    const QString log = FData.filePath(QStringLiteral("server.log"));
    FProcess.setStandardOutputFile(log);
    // Append keeps the error stream from truncating the file it shares with standard output.
    FProcess.setStandardErrorFile(log, QIODevice::Append);
    const QString programma =
        qEnvironmentVariable("PRESENZE_BENCH_DEVSERVER", QStringLiteral(PRESENZE_DEVSERVER));
    FProcess.start(programma,
                   QStringList{"--bind", "127.0.0.1", "--port", "0", "--data", FData.path()} +
                       extraArgs);
    static const QRegularExpression listening(QStringLiteral("listening on [^\\s:]+:(\\d+)"));
    QByteArray out;
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && FProcess.state() != QProcess::NotRunning) {
        // This wait is also the polling interval. It returns early if the process exits, and the
        // log is then read once more, so the last output reaches the error text.
        FProcess.waitForFinished(100);
        QFile f(log);
        out = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        const QRegularExpressionMatch m = listening.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            FPort = m.captured(1).toInt();
            return;
        }
    }
    FError = QStringLiteral("presenze-devserver did not start: ") + QString::fromUtf8(out);
}

TJSONServerConnection TDevServerProcess::connessione() const {
    TJSONServerConnection c;
    c.Host = QStringLiteral("http://127.0.0.1");
    c.Port = FPort;
    c.Group = QStringLiteral("studio");
    c.User = QStringLiteral("demo");
    c.Password = QStringLiteral("demo");
    return c;
}

int TDevServerProcess::richieste(const QString& fragment) const {
    QFile f(FData.filePath(QStringLiteral("server.log")));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    // The log accumulates from the start, so a caller measuring one stretch subtracts an earlier
    // count. A line counts once even if it holds the fragment twice.
    for (const QByteArray& line : f.readAll().split('\n'))
        n += QString::fromUtf8(line).contains(fragment) ? 1 : 0;
    return n;
}

QString TDevServerProcess::log() const {
    QFile f(FData.filePath(QStringLiteral("server.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TDevServerProcess::~TDevServerProcess() {
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.terminate();
    // The process must be gone before the members are destroyed: FProcess goes first, then FData
    // removes the folder the server works in.
    if (!FProcess.waitForFinished(3000)) {
        FProcess.kill();
        FProcess.waitForFinished(3000);
    }
}

bool avviaAziendaSintetica(int employees, TAziendaSintetica& out, QString& error) {
    out.server = std::make_unique<TDevServerProcess>(
        QStringList{"--synthetic-company", QString::number(employees), "--seed", "1"});
    if (out.server->port() == 0) {
        error = out.server->error();
        return false;
    }
    httplib::Client cli("127.0.0.1", out.server->port());
    cli.set_basic_auth("demo", "demo");
    cli.set_read_timeout(90, 0);
    // These dates repeat kAnnoSintetico and kMeseSintetico as literals, so they have to change
    // together.
    const auto res = cli.Get("/cgi-bin/mlapi/v1/aziende/900/presenze?dal=2024-03-01&al=2024-03-31");
    if (!res || res->status != 200) {
        error = QStringLiteral("no document for %1 employees").arg(employees);
        return false;
    }
    out.bytes = res->body;
    return true;
}

bool documentoSintetico(int employees, TAziendaSintetica& out) {
    QString error;
    if (!avviaAziendaSintetica(employees, out, error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return false;
    }
    out.server.reset();
    return true;
}

benchmark::internal::Benchmark* registra(const char* name, void (*fn)(benchmark::State&, int),
                                         int n) {
    // Wall time matters because a server's work happens in another process, which this one's CPU
    // time would miss.
    return benchmark::RegisterBenchmark((std::string(name) + "/" + std::to_string(n)).c_str(), fn,
                                        n)
        ->UseRealTime();
}

TJson leggiDocumento(const std::string& bytes) {
    TJson doc = TJson::parse(bytes);
    const QString problema = verificaDocumentoPresenze(doc);
    // An empty text means the document was accepted.
    if (!problema.isEmpty())
        throw std::runtime_error(problema.toStdString());
    return doc;
}

void misuraParse(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        TJson doc = TJson::parse(bytes);
        benchmark::DoNotOptimize(doc);
        state.PauseTiming();
        // Emptying the tree while the clock is stopped leaves almost nothing for the destructor to
        // free in timed code.
        doc = TJson();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

// A client's workbook of 60,000 rows as LibreOffice Calc saves it (XLSX and ODS, made once by
// soffice from a CSV of the month, hours as times): read and mapped, and the memory the read
// takes at its peak, measured in a child process before any other read.

#include "presenze/model/importazione/foglio.h"
#include "presenze/model/importazione/importazione.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRighe = 60'000;
const QDate kMarzo(2024, 3, 1);
constexpr qint64 kLimite = qint64(64) << 20;

// The folder of the workbooks, kept between runs: soffice takes a while.
QString cartellaLavoro() {
    return QDir::temp().filePath(QStringLiteral("presenze-foglio-bench"));
}

// The workbook in `formato` ("xlsx", "ods"), saved by LibreOffice from the CSV of 60,000 rows
// (one per employee, day and causale; ISO dates, hours as 07:30); empty when soffice fails.
QString cartella(const QString& formato) {
    QDir dir(cartellaLavoro());
    dir.mkpath(QStringLiteral("."));
    const QString nome = dir.filePath(QStringLiteral("ore.") + formato);
    if (QFileInfo::exists(nome))
        return nome;
    const QString csv = dir.filePath(QStringLiteral("ore.csv"));
    if (!QFileInfo::exists(csv)) {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        QByteArray testo = "Dipendente;Data;Causale;Ore\n";
        for (int i = 0; i < kRighe; ++i) {
            const int giorno = i % 31 + 1;
            testo += QByteArray::number(1001 + i / 31) + ";2024-03-" +
                     QByteArray::number(giorno).rightJustified(2, '0') + ";1;" +
                     (i % 3 == 0   ? "07:30"
                      : i % 3 == 1 ? "08:00"
                                   : "06:15") +
                     "\n";
        }
        f.write(testo);
    }
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        return {};
    QProcess soffice;
    soffice.start(
        QStringLiteral("soffice"),
        {QStringLiteral("--headless"), QStringLiteral("--norestore"),
         QStringLiteral("-env:UserInstallation=file://") + dir.filePath("profilo"),
         QStringLiteral("--infilter=CSV:59,34,76,1"), QStringLiteral("--convert-to"),
         formato == u"xlsx" ? QStringLiteral("xlsx:Calc MS Excel 2007 XML") : QStringLiteral("ods"),
         QStringLiteral("--outdir"), dir.path(), csv});
    soffice.waitForFinished(600'000);
    return QFileInfo::exists(nome) ? nome : QString();
}

// Reads and maps the workbook; the rows of the sheet, -1 when it was refused or not mapped.
qint64 leggiEMappa(const QString& percorso) {
    QString errore;
    const std::optional<TFoglio> foglio = foglio::leggi(percorso, kLimite, errore);
    if (!foglio || !riconosciMappatura(*foglio, kMarzo))
        return -1;
    return qint64(foglio->righe.size());
}

// Kilobytes of a line of /proc/self/status ("VmRSS:", "VmHWM:").
long kbStato(const char* chiave) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return -1;
    char riga[256];
    long kb = -1;
    const std::size_t n = std::strlen(chiave);
    while (std::fgets(riga, sizeof riga, f) != nullptr) {
        if (std::strncmp(riga, chiave, n) == 0)
            kb = std::strtol(riga + n, nullptr, 10);
    }
    std::fclose(f);
    return kb;
}

// The growth of the resident memory at its peak while a child process reads and maps the
// workbook, in MB; -1 when not measured.
double piccoMB(const QString& percorso) {
    int tubo[2];
    if (pipe(tubo) != 0)
        return -1;
    const pid_t figlio = fork();
    if (figlio == 0) {
        close(tubo[0]);
        // The peak from now on.
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const long prima = kbStato("VmRSS:");
        const qint64 righe = leggiEMappa(percorso);
        const double mb = righe < 0 ? -1.0 : double(kbStato("VmHWM:") - prima) / 1024.0;
        (void)!write(tubo[1], &mb, sizeof mb);
        _exit(0);
    }
    close(tubo[1]);
    double mb = -1;
    if (read(tubo[0], &mb, sizeof mb) != sizeof mb)
        mb = -1;
    close(tubo[0]);
    waitpid(figlio, nullptr, 0);
    return mb;
}

// The peak of each format, measured before any read of the process: what the allocator
// keeps after a read would change a later child's figure.
std::map<QString, double>& picchi() {
    static std::map<QString, double> p;
    return p;
}

void BM_LeggiEMappa(benchmark::State& state, const QString& formato) {
    const QString percorso = cartella(formato);
    if (percorso.isEmpty()) {
        state.SkipWithError("no workbook: soffice (libreoffice-calc-nogui) is needed once");
        return;
    }
    qint64 righe = 0;
    for (auto _ : state)
        righe = leggiEMappa(percorso);
    if (righe < 0) {
        state.SkipWithError("the workbook was refused or not mapped");
        return;
    }
    state.counters["righe"] = double(righe);
    state.counters["MB_picco"] = picchi()[formato];
    state.counters["KB_file"] = double(QFileInfo(percorso).size()) / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (const char* formato : {"xlsx", "ods"}) {
        const QString f = QString::fromLatin1(formato);
        if (const QString percorso = cartella(f); !percorso.isEmpty())
            picchi()[f] = piccoMB(percorso);
    }
    for (const char* formato : {"xlsx", "ods"}) {
        benchmark::RegisterBenchmark((std::string("LeggiEMappa/") + formato).c_str(),
                                     BM_LeggiEMappa, QString::fromLatin1(formato))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

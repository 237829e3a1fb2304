// The "Registro del mese" window for 1,000 companies whose register holds a year of events,
// with 50 restore points of the month in the per-user folder: opened and painted (the company
// list from a local server, the register read, the rows shown), and another month chosen.
#include "presenze/finestra/RegistroEventi.h"
#include "presenze/registro/FormRegistroMese.h"
#include "registropieno.h"
#include "JSON/LocalOptionU.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <memory>
#include <thread>

namespace {

// Both benchmarks share one environment, built on first use: a server thread in this process, the
// connection settings that point to it, and a folder holding the register and restore points. One
// benchmark builds a new window in each iteration. The other keeps a single window and only
// changes its month, so construction stays out of its timing.
constexpr int kAziende = 1000;

// The companies' reply, served on 127.0.0.1, and the register and restore points in a
// temporary per-user folder.
struct TAmbiente {
    QTemporaryDir home;
    httplib::Server server;
    std::thread thread;
    TJSONServerConnection conn;
    QDate mese;

    TAmbiente() {
        // Set before the register's path and the options folder are asked for below, so that both
        // fall in the temporary folder.
        qputenv("LOCALAPPDATA", home.path().toLocal8Bit());
        TJson aziende = TJson::array();
        for (int a = 1; a <= kAziende; ++a)
            aziende.push_back({{"CODICE_AZIENDA", a},
                               {"RAGIONE_SOCIALE", "Azienda di prova " + std::to_string(a)},
                               {"UNITA_PRODUTTIVE", ""}});
        const std::string corpo = aziende.dump();
        // The pattern matches every GET path, so each such request gets the company list. The body
        // is captured by copy because the handler outlives this constructor.
        server.Get(".*", [corpo](const httplib::Request&, httplib::Response& res) {
            res.set_content(corpo, "application/json");
        });
        // Binding here makes the port known before the thread starts serving.
        const int porta = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        conn.Host = QStringLiteral("127.0.0.1");
        conn.Port = porta;
        conn.Group = QStringLiteral("studio");
        conn.User = QStringLiteral("demo");
        const QDate oggi = QDate::currentDate();
        mese = QDate(oggi.year(), oggi.month(), 1);
        TRegistroLavoro registro(TRegistroEventi::percorso());
        riempiRegistro(registro, conn.Group, QStringLiteral("127.0.0.1:%1").arg(porta), mese,
                       kAziende);
        const QDir cartella(TLocalOption::getInitialDir());
        const QString dal = mese.toString(QStringLiteral("yyyyMMdd"));
        const QString al = QDate(mese.year(), mese.month(), mese.daysInMonth())
                               .toString(QStringLiteral("yyyyMMdd"));
        // Companies 20, 40, up to 1000. For June 2024 the first name is
        // K58Pres_az20_up0_dal20240601_al20240630_20240601_090000.~json: `dal` fills both places
        // marked %2.
        for (int a = 1; a <= 50; ++a) {
            QFile f(cartella.filePath(QStringLiteral("K58Pres_az%1_up0_dal%2_al%3_%2_090000.~json")
                                          .arg(a * 20)
                                          .arg(dal, al)));
            if (f.open(QIODevice::WriteOnly))
                f.write("{}");
        }
    }
    ~TAmbiente() {
        // Stopping makes the listening call return; without it the join would wait forever, and
        // destroying a thread not yet joined would end the program.
        server.stop();
        thread.join();
        qunsetenv("LOCALAPPDATA");
    }
};

TAmbiente& ambiente() {
    static TAmbiente a;
    return a;
}

void BM_ApriRegistroMese(benchmark::State& state) {
    TAmbiente& a = ambiente();
    int righe = 0;
    for (auto _ : state) {
        TFormRegistroMese registro(a.conn, {}, {});
        registro.resize(1280, 800);
        registro.show();
        // Renders the window at once, so painting is timed without running the event loop.
        registro.grab();
        righe = registro.vista().model()->rowCount();
    }
    state.counters["righe"] = righe;
}

void BM_CambiaMese(benchmark::State& state) {
    TAmbiente& a = ambiente();
    TFormRegistroMese registro(a.conn, {}, {});
    registro.resize(1280, 800);
    registro.show();
    int i = 0;
    for (auto _ : state) {
        // Goes back 1, 2, up to 11 months, then 0, and starts again: consecutive iterations never
        // ask for the same month, and all stay within the 12 filled.
        registro.setMese(a.mese.addMonths(-(++i % 12)));
        registro.grab();
    }
}

} // namespace

// Wall-clock time also counts the waits for the server's thread.
BENCHMARK(BM_ApriRegistroMese)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CambiaMese)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

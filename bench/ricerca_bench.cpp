// The record search dialog over a list of 500, 2,000 and 10,000 causali: opened and
// closed, a typed letter (search and cursor move, then the repaint it causes), and a letter
// that matches nothing. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "presenze/ricerca/DBFindRecord.h"
#include "presenze/ricerca/FormDBFindRecord.h"
#include "JSON/memtable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QTableView>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

// Descriptions that begin with many different words, so that a search runs through the list.
const std::array<const char*, 26> kParole = {
    "Assenza",    "Banca ore",    "Congedo",    "Donazione", "Elezioni",       "Ferie",
    "Giorno",     "Handicap",     "Indennità",  "Lutto",     "Malattia",       "Notturno",
    "Ordinarie",  "Permesso",     "Quarantena", "Riposo",    "Straordinario",  "Trasferta",
    "Umanitario", "Volontariato", "Welfare",    "Extra",     "Yoga aziendale", "Zona rossa",
    "Ammanco",    "Borsa"};

// A contract's causali list as the server sends it, n rows in the order of their codes, or
// the dialog's table filled with them.
void riempiLista(TMemTable& lista, int n) {
    // The dialog's own table has its columns already.
    if (lista.FindField("ID") == nullptr) {
        lista.AddField("ID", TFieldType::Integer);
        lista.AddField("CODICE", TFieldType::Integer);
        lista.AddField("DESCRIZIONE", TFieldType::String);
    }
    lista.Open();
    lista.DisableControls();
    for (int i = 0; i < n; ++i) {
        lista.Append();
        lista.FieldByName("ID").SetAsInteger(101000 + i);
        lista.FieldByName("CODICE").SetAsInteger(i + 1);
        lista.FieldByName("DESCRIZIONE")
            .SetAsString(QStringLiteral("%1 %2")
                             .arg(QString::fromUtf8(kParole[i % kParole.size()]))
                             .arg(i / int(kParole.size()) + 1));
        lista.Post();
    }
    lista.EnableControls();
}

// Closes every search dialog as soon as it is shown.
class TChiudiSubito : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* f = qobject_cast<TFormDBFindRecord*>(watched))
                QTimer::singleShot(0, f, &QDialog::reject);
        return false;
    }
};

// FindRecord from the call to the dialog closed: the list copied and sorted, the dialog laid
// out, shown and painted.
void BM_Apertura(benchmark::State& state, int n) {
    TMemTable lista;
    riempiLista(lista, n);
    TDBFindRecord finder;
    finder.setDataSet(&lista);
    finder.setFieldCode(lista.FindField("Codice"));
    finder.setFieldDescription(lista.FindField("Descrizione"));
    TChiudiSubito chiudi;
    qApp->installEventFilter(&chiudi);
    for (auto _ : state)
        finder.FindRecord(101000 + n / 2);
    qApp->removeEventFilter(&chiudi);
}

void premi(QWidget& w, int key, const QString& testo) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, testo);
    QApplication::sendEvent(&w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, testo);
    QApplication::sendEvent(&w, &release);
}

// One letter typed with the list on its first row and no letters before it: the search
// through the sorted list, the cursor moved and scrolled to, and the paint that follows.
// `lettera` "Z" finds the last word of the order, "Q" one in the middle; "K" matches
// nothing (the whole list is read).
void BM_Lettera(benchmark::State& state, int n, const char* lettera) {
    TFormDBFindRecord form;
    riempiLista(form.Tabella(), n);
    form.show();
    QCoreApplication::processEvents();
    QTableView& grid = form.DBGrid();
    const QString testo = QString::fromLatin1(lettera);
    for (auto _ : state) {
        state.PauseTiming();
        form.posizionaSu(std::nullopt);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        premi(grid, testo.at(0).unicode(), testo);
        grid.viewport()->repaint();
    }
    state.counters["riga"] = grid.currentIndex().row();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int n : {500, 2000, 10000}) {
        const std::string s = std::to_string(n);
        benchmark::RegisterBenchmark(("Apertura/" + s).c_str(), BM_Apertura, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (const char* lettera : {"Z", "Q", "K"})
            benchmark::RegisterBenchmark(("Lettera" + std::string(lettera) + "/" + s).c_str(),
                                         BM_Lettera, n, lettera)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(200)
                ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

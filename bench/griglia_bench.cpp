// The per-causale grid with the synthetic companies of presenze-devserver (50, 1,000 and
// 5,000 employees): document bytes to grid shown, a change of causale type, a repaint
// and a scroll step. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "devserverprocess.h"
#include "presenze/FormPresenzeU.h"
#include "presenze/GrigliaPresenzeModel.h"
#include "presenze/GrigliaPresenzeView.h"
#include "presenze/model/presenzedoc.h"
#include "JSON/memtable.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLocale>
#include <QScrollBar>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

const QDate kMese(kAnnoSintetico, kMeseSintetico, 1);

std::map<int, TAziendaSintetica>& aziende() {
    static std::map<int, TAziendaSintetica> a;
    return a;
}

// A window paints only once the platform has exposed it.
void attendiEsposta(QWidget& w) {
    QDeadlineTimer limite(5000);
    while (!limite.hasExpired() && !(w.windowHandle() && w.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

// Counts the paints of a widget: the figures are of real paints.
class TContaPaint : public QObject {
public:
    int paint = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paint;
        return false;
    }
};

// The grid as the window shows it: a view of 1280 x 600 pixels.
struct TGriglia {
    TGrigliaPresenzeModel model;
    TGrigliaPresenzeView view;
    TContaPaint conta;

    TGriglia() {
        view.setModel(&model);
        view.resize(1280, 600);
        view.show();
        attendiEsposta(view);
        view.viewport()->installEventFilter(&conta);
    }
    // Paints the whole view now, with its fixed parts.
    void dipingi() {
        for (QAbstractScrollArea* v : {static_cast<QAbstractScrollArea*>(&view),
                                       static_cast<QAbstractScrollArea*>(view.vistaRigheFisse()),
                                       static_cast<QAbstractScrollArea*>(view.vistaColonneFisse()),
                                       static_cast<QAbstractScrollArea*>(view.vistaAngolo())})
            v->viewport()->repaint();
    }
};

void BM_SoloParse(benchmark::State& state, int n) {
    misuraParse(state, aziende()[n].bytes);
}

// Bytes of the document to the grid fully painted: parse, check, model, first paint.
void BM_DocumentoAGriglia(benchmark::State& state, int n) {
    const std::string& bytes = aziende()[n].bytes;
    TGriglia g;
    std::optional<TJson> doc;
    for (auto _ : state) {
        state.PauseTiming();
        g.model.clear();
        doc.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        doc = leggiDocumento(bytes);
        g.model.mostra(*doc, kMese, 1);
        g.view.setCurrentIndex(g.model.index(2, 5));
        g.dipingi();
    }
    state.counters["paint"] = double(g.conta.paint) / double(state.iterations());
}

// A change of the causale type on a shown grid: rebuild and paint (colours computed anew).
void BM_CambioTipo(benchmark::State& state, int n) {
    TJson doc = leggiDocumento(aziende()[n].bytes);
    TGriglia g;
    g.model.mostra(doc, kMese, 1);
    g.dipingi();
    int tipo = 1;
    for (auto _ : state) {
        tipo = tipo == 1 ? 3 : 1;
        g.model.mostra(doc, kMese, tipo);
        g.dipingi();
    }
}

// One full repaint of the shown grid with its colours.
void BM_Ridisegno(benchmark::State& state, int n) {
    TJson doc = leggiDocumento(aziende()[n].bytes);
    TGriglia g;
    g.model.mostra(doc, kMese, 1);
    g.dipingi();
    g.conta.paint = 0;
    for (auto _ : state)
        g.dipingi();
    state.counters["paint"] = double(g.conta.paint) / double(state.iterations());
}

// One wheel step down (three rows) and the paint it causes; back to the top at the end.
void BM_Scorrimento(benchmark::State& state, int n) {
    TJson doc = leggiDocumento(aziende()[n].bytes);
    TGriglia g;
    g.model.mostra(doc, kMese, 1);
    g.dipingi();
    QScrollBar* sb = g.view.verticalScrollBar();
    for (auto _ : state) {
        const int v = sb->value() + 3 * TGrigliaPresenzeView::kAltezzaRiga;
        sb->setValue(v > sb->maximum() ? 0 : v);
        QCoreApplication::processEvents();
    }
    state.counters["paint"] = double(g.conta.paint) / double(state.iterations());
}

// "Carica presenze" in the attendance window: request, parse, grid shown.
void BM_CaricaPresenze(benchmark::State& state, int n) {
    TJSONServerConnection conn;
    conn.Host = QStringLiteral("127.0.0.1");
    conn.Port = aziende()[n].server->port();
    conn.User = QStringLiteral("demo");
    conn.Password = QStringLiteral("demo");
    TFormPresenze w(conn, {});
    w.resize(1280, 800);
    w.show();
    attendiEsposta(w);
    w.findChild<QComboBox*>(QStringLiteral("cbMese"))->setCurrentText(QStringLiteral("Marzo"));
    w.findChild<QComboBox*>(QStringLiteral("cbAnno"))->setEditText(QStringLiteral("2024"));
    if (!w.TBAziende().Locate(QStringLiteral("CODICE_AZIENDA"), 900)) {
        state.SkipWithError("company 900 not listed");
        return;
    }
    w.impostaAziendaCorrente();
    for (auto _ : state) {
        w.btApriClick();
        w.repaint();
        state.PauseTiming();
        w.btAnnullaModificheClick();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    for (int n : {50, 1000, 5000}) {
        TAziendaSintetica& a = aziende()[n];
        QString error;
        if (!avviaAziendaSintetica(n, a, error)) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            return 1;
        }
        const std::string s = std::to_string(n);
        auto reg = [&](const char* name, void (*fn)(benchmark::State&, int)) {
            benchmark::RegisterBenchmark((std::string(name) + "/" + s).c_str(), fn, n)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        reg("SoloParse", BM_SoloParse);
        reg("DocumentoAGriglia", BM_DocumentoAGriglia);
        reg("CambioTipo", BM_CambioTipo);
        reg("Ridisegno", BM_Ridisegno);
        reg("Scorrimento", BM_Scorrimento);
        reg("CaricaPresenze", BM_CaricaPresenze);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    aziende().clear();
    return 0;
}

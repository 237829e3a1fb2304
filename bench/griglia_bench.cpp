// The per-causale grid with the synthetic companies of presenze-devserver (50, 1,000 and
// 5,000 employees): document bytes to grid shown, a change of causale type, a repaint
// and a scroll step. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "devserverprocess.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/griglie/GeometriaGriglie.h"
#include "presenze/griglie/GestiGriglia.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/importazione/ImportaFile.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/presenzedoc.h"
#include "presenze/model/verifica/verificapresenze.h"
#include "presenze/pannelli/CausalButton.h"
#include "presenze/pannelli/PannelloOre.h"
#include "presenze/pannelli/PannelloVerifica.h"
#include "JSON/memtable.h"
#include "JSON/userinterface.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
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

// The grid as the window shows it: a view of 1280 x 600 pixels over the document's owner.
struct TGriglia {
    TDocumentoPresenze documento;
    TGrigliaPresenzeModel model;
    TGrigliaPresenzeView view;
    TContaPaint conta;

    TGriglia() {
        model.setDocumento(&documento);
        view.setModel(&model);
        view.resize(1280, 600);
        view.show();
        attendiEsposta(view);
        view.viewport()->installEventFilter(&conta);
    }
    static TMesePresenze mese() { return {900, 0, kMese, kMese.addDays(kMese.daysInMonth() - 1)}; }
    void carica(TJson doc) { documento.carica(std::move(doc), mese()); }
    // As the window loads a month: employees kept as text until first needed.
    void carica(const QByteArray& ricevuto) {
        TMeseRicevuto letto = TMeseRicevuto::leggi(ricevuto);
        if (!letto.isJson() || !letto.problema().isEmpty())
            throw std::runtime_error("month refused");
        documento.carica(std::move(letto), mese());
    }
    // The month put away and its grid emptied; it is freed (on a worker) before the next
    // load, as while the clerk chooses the next month: a parse running beside that release
    // fights it for the allocator.
    void riponi() {
        model.clear();
        documento.chiudi();
        QCoreApplication::processEvents();
        documento.attendiRilascio();
    }
    // The loaded month shown with its first type, a current cell, everything painted.
    void mostraPrimoTipo() {
        model.mostra(1);
        view.setCurrentIndex(model.index(2, 5));
        dipingi();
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
    for (auto _ : state) {
        state.PauseTiming();
        g.riponi();
        state.ResumeTiming();
        g.carica(leggiDocumento(bytes));
        g.mostraPrimoTipo();
    }
    state.counters["paint"] = double(g.conta.paint) / double(state.iterations());
}

// Bytes the allocator has handed out and not got back (all arenas, mmap'd blocks included).
double heapInUso() {
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks) + double(mi.hblkhd);
}

// The received bytes to the grid painted as the window does it: the month read from its
// bytes (index, root, every employee's compact form, the check), the owner's copy of the
// month as loaded, the review of the month, model, first paint. `MB_sopra_bytes`: what the
// open month holds above its bytes, grid and review included.
void BM_RicevutoAGriglia(benchmark::State& state, int n) {
    const QByteArray ricevuto = QByteArray::fromStdString(aziende()[n].bytes);
    TGriglia g;
    TVerificaPresenze verifica(g.documento);
    // Memory once, before the timed rounds: giving memory back to the system before each
    // round would time the kernel mapping it again, which a clerk's next month does not pay.
    malloc_trim(0);
    const double prima = heapInUso();
    g.carica(ricevuto);
    g.mostraPrimoTipo();
    state.counters["MB_sopra_bytes"] = (heapInUso() - prima) / 1e6;
    for (auto _ : state) {
        state.PauseTiming();
        g.riponi();
        state.ResumeTiming();
        g.carica(ricevuto);
        g.mostraPrimoTipo();
    }
    state.counters["anomalie"] = double(verifica.anomalie().size());
}

// A change of the causale type on a shown grid: rebuild and paint (colours computed anew).
void BM_CambioTipo(benchmark::State& state, int n) {
    TGriglia g;
    g.carica(QByteArray::fromStdString(aziende()[n].bytes));
    g.model.mostra(1);
    g.dipingi();
    int tipo = 1;
    for (auto _ : state) {
        tipo = tipo == 1 ? 3 : 1;
        g.model.mostra(tipo);
        g.dipingi();
    }
}

// One full repaint of the shown grid with its colours.
void BM_Ridisegno(benchmark::State& state, int n) {
    TGriglia g;
    g.carica(QByteArray::fromStdString(aziende()[n].bytes));
    g.model.mostra(1);
    g.dipingi();
    g.conta.paint = 0;
    for (auto _ : state)
        g.dipingi();
    state.counters["paint"] = double(g.conta.paint) / double(state.iterations());
}

// One wheel step down (three rows) and the paint it causes; back to the top at the end.
void BM_Scorrimento(benchmark::State& state, int n) {
    TGriglia g;
    g.carica(QByteArray::fromStdString(aziende()[n].bytes));
    g.model.mostra(1);
    g.dipingi();
    QScrollBar* sb = g.view.verticalScrollBar();
    for (auto _ : state) {
        const int v = sb->value() + 3 * geometriagriglie::percausale::kAltezzaRiga;
        sb->setValue(v > sb->maximum() ? 0 : v);
        QCoreApplication::processEvents();
    }
    state.counters["paint"] = double(g.conta.paint) / double(state.iterations());
}

// The attendance window with the synthetic month loaded and causale type `tipo` shown.
struct TFinestra {
    TJSONServerConnection conn;
    std::unique_ptr<TFormPresenze> w;

    bool apri(int n, const char* tipo) {
        conn.Host = QStringLiteral("127.0.0.1");
        conn.Port = aziende()[n].server->port();
        conn.User = QStringLiteral("demo");
        conn.Password = QStringLiteral("demo");
        w = std::make_unique<TFormPresenze>(conn, TFormPresenze::TLogFn{});
        w->resize(1280, 800);
        w->show();
        attendiEsposta(*w);
        w->findChild<QComboBox*>(QStringLiteral("cbMese"))->setCurrentText(QStringLiteral("Marzo"));
        w->findChild<QComboBox*>(QStringLiteral("cbAnno"))->setEditText(QStringLiteral("2024"));
        if (!w->TBAziende().Locate(QStringLiteral("CODICE_AZIENDA"), 900))
            return false;
        w->impostaAziendaCorrente();
        w->findChild<QAction*>("btApri")->trigger();
        auto* filtro = w->findChild<QComboBox*>(QStringLiteral("TipoCausale"));
        filtro->setCurrentIndex(filtro->findData(QString::fromLatin1(tipo)));
        w->gestiGriglia().mouseMove(); // typing on
        QCoreApplication::processEvents();
        return w->documento().isCaricato();
    }
    TGrigliaPresenzeView& gr() const { return w->griglia(); }
    // Seven ordinary hours typed on the 5th of every tenth employee.
    void modificaUnoSuDieci() {
        TGrigliaPresenzeModel& m = w->grigliaModel();
        for (int r = TGrigliaPresenzeModel::kRigheFisse; r < m.rowCount(); r += 10)
            w->grigliaModel().grCellValidate(r, TGrigliaPresenzeModel::colonnaGiorno(5),
                                             QStringLiteral("7"));
    }
    // What the last change scheduled, as the event loop runs it.
    void dipingi() { QCoreApplication::processEvents(); }
    // The four views painted whole, now.
    void ridipingiTutto() {
        for (QAbstractScrollArea* v : {static_cast<QAbstractScrollArea*>(&gr()),
                                       static_cast<QAbstractScrollArea*>(gr().vistaRigheFisse()),
                                       static_cast<QAbstractScrollArea*>(gr().vistaColonneFisse()),
                                       static_cast<QAbstractScrollArea*>(gr().vistaAngolo())})
            v->viewport()->repaint();
    }
};

// A typed value committed in a day cell of the last employee, to the cell, the totals and
// the colours repainted (its causale is looked up once, before the timing).
void BM_DigitaCella(benchmark::State& state, int n, bool tutto) {
    TFinestra f;
    if (!f.apri(n, "1")) {
        state.SkipWithError("month not loaded");
        return;
    }
    TGrigliaPresenzeModel& m = f.w->grigliaModel();
    const int riga = m.rowCount() - 1;
    const QModelIndex cella = m.index(riga, TGrigliaPresenzeModel::colonnaGiorno(12));
    f.gr().scrollTo(cella);
    f.w->grigliaModel().grCellValidate(riga, cella.column(), QStringLiteral("8"));
    f.dipingi();
    int i = 0;
    for (auto _ : state) {
        m.setData(cella, (++i % 2) != 0 ? QStringLiteral("7,5") : QStringLiteral("8"));
        if (tutto)
            f.ridipingiTutto();
        else
            f.dipingi();
    }
}

void BM_DigitaCellaEventi(benchmark::State& state, int n) {
    BM_DigitaCella(state, n, false);
}

void BM_DigitaCellaRidisegno(benchmark::State& state, int n) {
    BM_DigitaCella(state, n, true);
}

// A double-click on a day header with "4,0" pressed: that day for every employee, with
// its lookups, and the repaint at the end.
void BM_RiempiGiorno(benchmark::State& state, int n) {
    TFinestra f;
    if (!f.apri(n, "3")) {
        state.SkipWithError("month not loaded");
        return;
    }
    const int prima = aziende()[n].server->richieste(QStringLiteral("/contratti/"));
    int giorno = 0;
    for (auto _ : state) {
        f.w->PannelloOre().button(8)->SetDown(true);
        f.w->gestiGriglia().dblClickCell(1,
                                         TGrigliaPresenzeModel::colonnaGiorno(1 + giorno++ % 28));
        f.ridipingiTutto();
    }
    state.counters["lookups"] =
        double(aziende()[n].server->richieste(QStringLiteral("/contratti/")) - prima);
}

// The same fill, each time the first one on a month just loaded (the load and the window
// closed after are not timed): every employee is still kept as his received text.
void BM_PrimoRiempiGiorno(benchmark::State& state, int n) {
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<TFinestra>();
        if (!f->apri(n, "3")) {
            state.SkipWithError("month not loaded");
            return;
        }
        state.ResumeTiming();
        f->w->PannelloOre().button(8)->SetDown(true);
        f->w->gestiGriglia().dblClickCell(1, TGrigliaPresenzeModel::colonnaGiorno(5));
        f->ridipingiTutto();
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
}

// A double-click on an employee's name with "8,0" pressed: his 31 days.
void BM_RiempiRiga(benchmark::State& state, int n) {
    TFinestra f;
    if (!f.apri(n, "1")) {
        state.SkipWithError("month not loaded");
        return;
    }
    const int righe = f.w->grigliaModel().rowCount();
    int riga = 2;
    for (auto _ : state) {
        f.w->PannelloOre().button(16)->SetDown(true);
        f.w->gestiGriglia().dblClickCell(riga, 3);
        f.ridipingiTutto();
        riga = riga + 1 < righe ? riga + 1 : 2;
    }
}

// A block of N × 31 hours pasted from the first employee's first day (type "Ore
// ordinarie"): parse, checks, the question for the cells that cannot be taken (answered by
// the silent interface), every cell through the write path, one undo step, the four views
// painted whole.
void BM_IncollaBlocco(benchmark::State& state, int n) {
    TFinestra f;
    if (!f.apri(n, "1")) {
        state.SkipWithError("month not loaded");
        return;
    }
    const int righe = f.w->grigliaModel().rowCount() - TGrigliaPresenzeModel::kRigheFisse;
    const int prima = aziende()[n].server->richieste(QStringLiteral("/contratti/"));
    int valore = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString cella = QStringLiteral("%1,5").arg(1 + valore++ % 7);
        QStringList riga;
        for (int d = 0; d < 31; ++d)
            riga << cella;
        const QString blocco =
            QString(riga.join(QLatin1Char('\t')) + QLatin1Char('\n')).repeated(righe);
        f.w->griglia().setCurrentIndex(
            f.w->grigliaModel().index(2, TGrigliaPresenzeModel::colonnaGiorno(1)));
        state.ResumeTiming();
        f.w->gestiGriglia().incollaTesto(blocco);
        // The turn that follows: the review catches up with every employee.
        f.dipingi();
        f.ridipingiTutto();
    }
    state.counters["lookups"] =
        double(aziende()[n].server->richieste(QStringLiteral("/contratti/")) - prima);
}

// Answers every question No (and records nothing): a paste stops at its preview.
class TRispondeNo final : public TUserInterface {
public:
    TRispondeNo() { TUserInterface::install(this); }
    ~TRispondeNo() override { TUserInterface::install(nullptr); }
    int messageBox(Kind, const QString&, int) override { return No; }
    void setWaitCursor(bool) override {}
    bool openWithSystem(const QString&, QString&) override { return false; }
    bool pdfViewerRegistered() override { return false; }
};

// The same block with one text that is not a number, answered No at the question: the
// parse, the check of every cell and the preview, nothing written.
void BM_AnteprimaIncolla(benchmark::State& state, int n) {
    TFinestra f;
    if (!f.apri(n, "1")) {
        state.SkipWithError("month not loaded");
        return;
    }
    const TRispondeNo no;
    const int righe = f.w->grigliaModel().rowCount() - TGrigliaPresenzeModel::kRigheFisse;
    QStringList riga;
    for (int d = 0; d < 31; ++d)
        riga << QStringLiteral("7,5");
    const QString blocco =
        QStringLiteral("x\n") +
        QString(riga.join(QLatin1Char('\t')) + QLatin1Char('\n')).repeated(righe - 1);
    f.w->griglia().setCurrentIndex(
        f.w->grigliaModel().index(2, TGrigliaPresenzeModel::colonnaGiorno(1)));
    const std::uint64_t generazione = f.w->documento().generazione();
    for (auto _ : state)
        f.w->gestiGriglia().incollaTesto(blocco);
    if (f.w->isDatiModificati() || f.w->documento().generazione() != generazione)
        state.SkipWithError("the preview wrote");
}

// Answers every question Yes: an import goes on past its preview.
class TRispondeSi final : public TUserInterface {
public:
    TRispondeSi() { TUserInterface::install(this); }
    ~TRispondeSi() override { TUserInterface::install(nullptr); }
    int messageBox(Kind, const QString&, int) override { return Yes; }
    void setWaitCursor(bool) override {}
    bool openWithSystem(const QString&, QString&) override { return false; }
    bool pdfViewerRegistered() override { return false; }
};

// A client's CSV of the whole month, one row per employee, day and causale (ordinary hours,
// `ore` on every day with a contract): 155,000 rows at 5,000 employees.
QString fileImporta(TFormPresenze& w, QTemporaryDir& dir, const QString& ore) {
    const QString percorso = dir.filePath(QStringLiteral("ore-%1.csv").arg(ore));
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray testo = "Dipendente;Data;Causale;Ore\r\n";
    TDocumentoPresenze& d = w.documento();
    for (int i = 0; i < d.numeroDipendenti(); ++i) {
        const QByteArray codice = d.compatto(i)->codice.toUtf8();
        for (int g = 1; g <= kMese.daysInMonth(); ++g)
            testo += codice + ';' + kMese.addDays(g - 1).toString("dd/MM/yyyy").toUtf8() + ";1;" +
                     ore.toUtf8() + "\r\n";
    }
    f.write(testo);
    return percorso;
}

// The file read, mapped (as proposed) and previewed, answered No: nothing written.
void BM_AnteprimaImporta(benchmark::State& state, int n) {
    TFinestra f;
    if (!f.apri(n, "1")) {
        state.SkipWithError("month not loaded");
        return;
    }
    QTemporaryDir dir;
    const QString percorso = fileImporta(*f.w, dir, QStringLiteral("7,5"));
    const TRispondeNo no;
    f.w->importaFile().setChiediMappatura(
        [](const TCartella&, const TMappaturaImport& p, const QString&) { return p; });
    const std::uint64_t generazione = f.w->documento().generazione();
    for (auto _ : state)
        f.w->importaFile().importa(percorso);
    if (f.w->isDatiModificati() || f.w->documento().generazione() != generazione)
        state.SkipWithError("the preview wrote");
}

// The same file imported: read, mapped, previewed, every cell through the write path, one
// undo step, the views painted whole (as BM_IncollaBlocco).
void BM_Importa(benchmark::State& state, int n) {
    TFinestra f;
    if (!f.apri(n, "1")) {
        state.SkipWithError("month not loaded");
        return;
    }
    QTemporaryDir dir;
    const QString file[] = {fileImporta(*f.w, dir, QStringLiteral("7,5")),
                            fileImporta(*f.w, dir, QStringLiteral("6"))};
    const TRispondeSi si;
    f.w->importaFile().setChiediMappatura(
        [](const TCartella&, const TMappaturaImport& p, const QString&) { return p; });
    int i = 0;
    int scritte = 0;
    for (auto _ : state) {
        scritte = f.w->importaFile().importa(file[i++ % 2]);
        f.dipingi();
        f.ridipingiTutto();
    }
    state.counters["celle"] = scritte;
}

// A time clock's CSV of the month: each employee's first 22 days with a contract, 08:00 in,
// 12:00 out, 13:00 in, `uscita` out (440,000 rows at 5,000 employees when each has 22).
QString fileTimbrature(TFormPresenze& w, QTemporaryDir& dir, const QByteArray& uscita) {
    const QString percorso = dir.filePath(QStringLiteral("timbrature-%1.csv").arg(uscita.left(2)));
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray testo = "Matricola;Data;Ora;Verso\r\n";
    TDocumentoPresenze& d = w.documento();
    for (int i = 0; i < d.numeroDipendenti(); ++i) {
        const TDipendenteCompatto* c = d.compatto(i);
        const QByteArray codice = c->codice.toUtf8();
        int giorni = 0;
        for (int g = 1; g <= kMese.daysInMonth() && giorni < 22; ++g) {
            if ((c->conContratto & (std::uint32_t(1) << g)) == 0)
                continue;
            ++giorni;
            const QByteArray data = kMese.addDays(g - 1).toString("dd/MM/yyyy").toUtf8();
            for (const QByteArray& t : {QByteArray("08:00;E"), QByteArray("12:00;U"),
                                        QByteArray("13:00;E"), QByteArray(uscita + ";U")})
                testo += codice + ';' + data + ';' + t + "\r\n";
        }
    }
    f.write(testo);
    return percorso;
}

// The punches read, mapped (as proposed), computed and previewed, answered No.
void BM_AnteprimaTimbrature(benchmark::State& state, int n) {
    TFinestra f;
    if (!f.apri(n, "1")) {
        state.SkipWithError("month not loaded");
        return;
    }
    QTemporaryDir dir;
    const QString percorso = fileTimbrature(*f.w, dir, "17:00");
    const TRispondeNo no;
    f.w->importaFile().setChiediMappatura(
        [](const TCartella&, const TMappaturaImport& p, const QString&) { return p; });
    const std::uint64_t generazione = f.w->documento().generazione();
    for (auto _ : state)
        f.w->importaFile().importa(percorso);
    if (f.w->isDatiModificati() || f.w->documento().generazione() != generazione)
        state.SkipWithError("the preview wrote");
}

// The punches imported (two files of different exits in turn): as BM_Importa.
void BM_ImportaTimbrature(benchmark::State& state, int n) {
    TFinestra f;
    if (!f.apri(n, "1")) {
        state.SkipWithError("month not loaded");
        return;
    }
    QTemporaryDir dir;
    const QString file[] = {fileTimbrature(*f.w, dir, "17:00"), fileTimbrature(*f.w, dir, "16:30")};
    const TRispondeSi si;
    f.w->importaFile().setChiediMappatura(
        [](const TCartella&, const TMappaturaImport& p, const QString&) { return p; });
    int i = 0;
    int scritte = 0;
    for (auto _ : state) {
        scritte = f.w->importaFile().importa(file[i++ % 2]);
        f.dipingi();
        f.ridipingiTutto();
    }
    state.counters["celle"] = scritte;
}

// One undo or redo step after two typed edits: document restored, grid rebuilt and painted.
void BM_AnnullaRipeti(benchmark::State& state, int n) {
    TFinestra f;
    if (!f.apri(n, "1")) {
        state.SkipWithError("month not loaded");
        return;
    }
    TGrigliaPresenzeModel& m = f.w->grigliaModel();
    m.setData(m.index(2, TGrigliaPresenzeModel::colonnaGiorno(5)), QStringLiteral("3"));
    m.setData(m.index(3, TGrigliaPresenzeModel::colonnaGiorno(6)), QStringLiteral("4"));
    bool indietro = true;
    for (auto _ : state) {
        auto* b = f.w->findChild<QToolButton*>(indietro ? "btUndo" : "btRedo");
        if (!b->isEnabled()) {
            state.SkipWithError("undo or redo is off");
            return;
        }
        b->click();
        indietro = !indietro;
        f.ridipingiTutto();
    }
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
        w.findChild<QAction*>("btApri")->trigger();
        w.repaint();
        state.PauseTiming();
        w.findChild<QAction*>("btAnnullaModifiche")->trigger();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// The review shown with a change on every tenth employee; then a typed value on the last
// employee, to the review recomputed, its panel updated and everything repainted. Compare
// with DigitaCella: the difference is the review's share.
void BM_VerificaDopoModifica(benchmark::State& state, int n) {
    TFinestra f;
    if (!f.apri(n, "1")) {
        state.SkipWithError("month not loaded");
        return;
    }
    TGrigliaPresenzeModel& m = f.w->grigliaModel();
    f.modificaUnoSuDieci();
    f.w->findChild<QAction*>(QStringLiteral("btVerifica"))->trigger();
    f.dipingi();
    const int riga = m.rowCount() - 1;
    const QModelIndex cella = m.index(riga, TGrigliaPresenzeModel::colonnaGiorno(12));
    f.gr().scrollTo(cella);
    f.w->grigliaModel().grCellValidate(riga, cella.column(), QStringLiteral("8"));
    f.dipingi();
    int i = 0;
    for (auto _ : state) {
        m.setData(cella, (++i % 2) != 0 ? QStringLiteral("7,5") : QStringLiteral("8"));
        f.dipingi();
    }
}

// The review's panel built over the whole review of a month with a change on every tenth
// employee (an entry per changed employee and per employee with anomalies) and shown.
void BM_VerificaPannello(benchmark::State& state, int n) {
    TFinestra f;
    if (!f.apri(n, "1")) {
        state.SkipWithError("month not loaded");
        return;
    }
    f.modificaUnoSuDieci();
    f.w->verifica().aggiorna();
    f.dipingi();
    state.counters["modificati"] = double(f.w->verifica().modifiche().size());
    state.counters["conAnomalie"] = double(f.w->verifica().anomalie().size());
    for (auto _ : state) {
        TPannelloVerifica p(f.w->verifica(), f.w->documento(), TNomiVerifica{});
        p.resize(350, 700);
        p.show();
        attendiEsposta(p);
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
        const auto reg = [n](const char* name, void (*fn)(benchmark::State&, int)) {
            return registra(name, fn, n)->Unit(benchmark::kMillisecond);
        };
        reg("SoloParse", BM_SoloParse);
        reg("DocumentoAGriglia", BM_DocumentoAGriglia);
        reg("RicevutoAGriglia", BM_RicevutoAGriglia);
        reg("CambioTipo", BM_CambioTipo);
        reg("Ridisegno", BM_Ridisegno);
        reg("Scorrimento", BM_Scorrimento);
        reg("CaricaPresenze", BM_CaricaPresenze);
        reg("DigitaCella", BM_DigitaCellaEventi);
        reg("DigitaCellaRidisegno", BM_DigitaCellaRidisegno);
        reg("RiempiGiorno", BM_RiempiGiorno);
        reg("PrimoRiempiGiorno", BM_PrimoRiempiGiorno)->Iterations(3);
        reg("RiempiRiga", BM_RiempiRiga);
        reg("AnnullaRipeti", BM_AnnullaRipeti);
        reg("VerificaDopoModifica", BM_VerificaDopoModifica);
        reg("VerificaPannello", BM_VerificaPannello)->Iterations(5);
        reg("AnteprimaIncolla", BM_AnteprimaIncolla)->Iterations(5);
        reg("IncollaBlocco", BM_IncollaBlocco)->Iterations(3);
        reg("AnteprimaImporta", BM_AnteprimaImporta)->Iterations(3);
        reg("Importa", BM_Importa)->Iterations(3);
        reg("AnteprimaTimbrature", BM_AnteprimaTimbrature)->Iterations(3);
        reg("ImportaTimbrature", BM_ImportaTimbrature)->Iterations(3);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    aziende().clear();
    return 0;
}

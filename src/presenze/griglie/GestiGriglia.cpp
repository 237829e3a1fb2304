// Fills by mouse and hour buttons, whole days and months, Delete, copy of a block and its
// paste with the refused cells listed, each as one gesture of the write operation.

#include "presenze/griglie/GestiGriglia.h"

#include "presenze/griglie/GrigliaModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/model/appunti.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/presenzedoc.h"
#include "JSON/conteggio.h"
#include "JSON/userinterface.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Refused cells listed by name before a paste (in the warning when none can go in, in the
// dialog's list otherwise); the others are counted.
constexpr int kScartiElencati = 15;
constexpr int kScartiNelDialogo = 1000;

struct TCellaIncollata {
    int riga;
    int colonna;
    double ore;
};

struct TScarto {
    int riga;
    int colonna;
    QString testo;
    QString motivo;
};

// The rows and columns (first, last) that hold `celle` and `da`.
struct TRettangolo {
    int r0, r1, c0, c1;
};
TRettangolo rettangolo(const QModelIndexList& celle, const QModelIndex& da) {
    TRettangolo t{da.row(), da.row(), da.column(), da.column()};
    for (const QModelIndex& i : celle) {
        t.r0 = std::min(t.r0, i.row());
        t.r1 = std::max(t.r1, i.row());
        t.c0 = std::min(t.c0, i.column());
        t.c1 = std::max(t.c1, i.column());
    }
    return t;
}

// The rectangle a fill covers: the selection with the current cell; none when neither.
std::optional<TRettangolo> rettangoloScelto(const QItemSelectionModel& selezione) {
    const QModelIndexList scelte = selezione.selectedIndexes();
    const QModelIndex corrente = selezione.currentIndex();
    if (scelte.isEmpty() && !corrente.isValid())
        return std::nullopt;
    return rettangolo(scelte, corrente.isValid() ? corrente : scelte.first());
}

// A pasted cell that already holds its hours (read when its turn comes: a cell before it
// may have changed it) is not written again: the write's recalculation would undo the hours
// pasted beside it (an empty absence next to typed ordinary hours puts back the day's).
bool stesseOre(double cella, double incollate) {
    return oreDaCella(cella) == oreDaCella(incollate);
}

// Places each text of `righe` from cell `da` and sorts it: refused by where it lands, as not
// a number, or by the editing rules; taken otherwise.
void smista(const TGrigliaModel& m, const QList<QStringList>& righe, const QModelIndex& da,
            std::vector<TCellaIncollata>& celle, std::vector<TScarto>& scarti) {
    for (qsizetype i = 0; i < righe.size(); ++i) {
        for (qsizetype j = 0; j < righe[i].size(); ++j) {
            const int r = da.row() + int(i);
            const int c = da.column() + int(j);
            const QString& t = righe[i][j];
            QString motivo = m.motivoFuori(r, c);
            const std::optional<double> ore = motivo.isEmpty() ? oreDaTesto(t) : std::nullopt;
            if (motivo.isEmpty() && !ore)
                motivo = QStringLiteral("non è un numero");
            else if (motivo.isEmpty() && !isOreAmmesse(*ore))
                motivo = QStringLiteral("più di %1 ore").arg(C_OreGiornoMassime);
            if (motivo.isEmpty())
                motivo = m.motivoRifiuto(r, c, *ore);
            if (motivo.isEmpty())
                celle.push_back({r, c, *ore});
            else
                scarti.push_back({r, c, t, motivo});
        }
    }
}

// "1 cella non può essere incollata", "3 celle non possono essere incollate".
QString scartate(std::size_t n) {
    return perNumero(qint64(n), QStringLiteral("1 cella non può essere incollata"),
                     QStringLiteral("%1 celle non possono essere incollate"));
}

// The cells that cannot be taken, each named with its text and why, then the question
// whether the others go in: a dialog with the whole list (at most kScartiNelDialogo
// lines), or a warning with the first kScartiElencati when none can go in. True: paste the
// `daIncollare` others.
bool confermaIncolla(const TGrigliaModel& m, const std::vector<TScarto>& scarti,
                     std::size_t daIncollare) {
    if (scarti.empty())
        return daIncollare > 0;
    const std::size_t elencati = std::min(
        scarti.size(), std::size_t(daIncollare == 0 ? kScartiElencati : kScartiNelDialogo));
    QStringList elenco;
    for (std::size_t k = 0; k < elencati; ++k)
        elenco << QStringLiteral("%1: \"%2\" (%3)")
                      .arg(m.nomeCella(scarti[k].riga, scarti[k].colonna), scarti[k].testo,
                           scarti[k].motivo);
    if (scarti.size() > elencati)
        elenco << perNumero(qint64(scarti.size() - elencati), QStringLiteral("… e un'altra"),
                            QStringLiteral("… e altre %1"));
    TUserInterface& ui = TUserInterface::current();
    if (daIncollare == 0) {
        ui.messageBox(TUserInterface::Kind::Warning,
                      scartate(scarti.size()) + QStringLiteral(":\n") +
                          elenco.join(QLatin1Char('\n')) +
                          QStringLiteral("\n\nNessuna cella da incollare."),
                      TUserInterface::Ok);
        return false;
    }
    return ui.domanda(scartate(scarti.size()) + QStringLiteral(". ") +
                          perNumero(qint64(daIncollare), QStringLiteral("Incollo l'altra cella?"),
                                    QStringLiteral("Incollo le altre %1 celle?")),
                      elenco.join(QLatin1Char('\n')), QStringLiteral("Incolla le altre"),
                      QStringLiteral("Non incollare")) == TUserInterface::Yes;
}

} // namespace

// One gesture of the user on the grid: the write operation makes it one undo step and
// tells a failed lookup once.
class TGestiGriglia::TGesto {
public:
    explicit TGesto(TGestiGriglia& g) {
        if (TScritturaOre* s = g.modello().scrittore())
            FGesto.emplace(*s);
    }

private:
    std::optional<TScritturaOre::TGesto> FGesto;
};

TGestiGriglia::TGestiGriglia(TGrigliaPresenzeView& vista, TOreScelte oreScelte, QObject* parent)
    : QObject(parent), FVista(vista), FOreScelte(std::move(oreScelte)) {
    // The fixed rows and columns are views of their own: every part reports its mouse.
    for (QTableView* v : {static_cast<QTableView*>(&vista), vista.vistaRigheFisse(),
                          vista.vistaColonneFisse(), vista.vistaAngolo()}) {
        v->viewport()->installEventFilter(this);
        v->viewport()->setMouseTracking(true);
    }
    connect(&vista, &TGrigliaPresenzeView::copiaRichiesta, this, &TGestiGriglia::copiaSelezione);
    connect(&vista, &TGrigliaPresenzeView::incollaRichiesta, this, &TGestiGriglia::incollaAppunti);
    connect(&vista, &TGrigliaPresenzeView::cancellaRichiesta, this,
            &TGestiGriglia::cancellaSelezione);
    vista.setRiempimento([this] { return riempiSelezione(); });
}

void TGestiGriglia::setRiempimentoPossibile(std::function<bool()> possibile) {
    FRiempimentoPossibile = std::move(possibile);
}

void TGestiGriglia::setModificaPossibile(std::function<bool()> possibile, QString motivo) {
    FModificaPossibile = std::move(possibile);
    FMotivoNonModificabile = std::move(motivo);
}

TGrigliaModel& TGestiGriglia::modello() const {
    return *FVista.modello();
}

double TGestiGriglia::OreSelezionate() const {
    return FOreScelte.ore ? FOreScelte.ore() : -1;
}

void TGestiGriglia::SetUpBtCausali() {
    if (FOreScelte.rilascia)
        FOreScelte.rilascia();
}

void TGestiGriglia::riempi(int r0, int r1, int c0, int c1, double ore) {
    TGrigliaModel& m = modello();
    const TGesto gesto(*this);
    m.preparaScrittura(r0, r1, c0, c1);
    // Cells that take no hours are passed over by the model.
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r)
            m.scriviOre(r, c, ore);
}

// --- The mouse ---------------------------------------------------------------------

bool TGestiGriglia::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        const QModelIndex i = FVista.cellaSotto(e->globalPosition().toPoint());
        StartCol = i.isValid() ? i.column() : -1;
        StartRow = i.isValid() ? i.row() : -1;
        if (i.isValid())
            mouseDown(i.column(), i.row());
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || StartRow < 0)
            break;
        // Released off the cells: the last cell the drag reached.
        QModelIndex i = FVista.cellaSotto(e->globalPosition().toPoint());
        if (!i.isValid())
            i = FVista.currentIndex();
        if (i.isValid())
            mouseUp(i.column(), i.row());
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || !FDoppioClic)
            break;
        const QModelIndex i = FVista.cellaSotto(e->globalPosition().toPoint());
        // With an hour button down the double-click is a fill: no cell editor opens.
        if (i.isValid() && dblClickCell(i.row(), i.column()))
            return true;
        break;
    }
    case QEvent::MouseMove:
        mouseMove();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TGestiGriglia::mouseDown(int ACol, int ARow) {
    StartCol = ACol;
    StartRow = ARow;
    Q_EMIT cellaPremuta(ARow, ACol);
}

void TGestiGriglia::mouseUp(int ACol, int ARow) {
    const double Ore = OreSelezionate();
    // Where the grid only chooses (employee selection), a button left down fills nothing.
    if (Ore < 0 || StartRow < 0 || StartCol < 0 ||
        (FRiempimentoPossibile && !FRiempimentoPossibile()))
        return;
    const int c1 = std::min(StartCol, ACol);
    const int c2 = std::max(StartCol, ACol);
    const int r1 = std::min(StartRow, ARow);
    const int r2 = std::max(StartRow, ARow);
    // A range is a one-shot fill; a single cell keeps the button down for the next click.
    if (c1 != c2 || r1 != r2)
        SetUpBtCausali();
    riempi(r1, r2, c1, c2, Ore);
}

bool TGestiGriglia::dblClickCell(int aRow, int aCol) {
    const double Ore = OreSelezionate();
    if (Ore < 0 || (FRiempimentoPossibile && !FRiempimentoPossibile()))
        return false;
    TGrigliaModel& m = modello();
    const int righe = m.rowCount();
    const int colonne = m.columnCount();
    if (aCol >= m.colonneFisse() && aRow < m.righeFisse())
        riempi(m.righeFisse(), righe - 1, aCol, aCol, Ore); // a day for every row
    else if (aCol < m.colonneFisse() && aRow >= m.righeFisse())
        riempi(aRow, aRow, m.colonneFisse(), colonne - 1, Ore); // the row's month
    return true;
}

void TGestiGriglia::mouseMove() {
    // Focus to the grid, unless it is there already (its cell editor keeps it).
    QWidget* f = QApplication::focusWidget();
    if (f != &FVista && !FVista.isAncestorOf(f))
        FVista.setFocus();
    Q_EMIT mossa();
}

// --- The clipboard and Delete -------------------------------------------------------

void TGestiGriglia::copiaSelezione() {
    const QItemSelectionModel& selezione = *FVista.selectionModel();
    const QModelIndexList scelte = selezione.selectedIndexes();
    if (scelte.isEmpty())
        return;
    const TGrigliaModel& m = modello();
    const auto [r0, r1, c0, c1] = rettangolo(scelte, scelte.first());
    QList<QStringList> righe;
    for (int r = r0; r <= r1; ++r) {
        QStringList riga;
        for (int c = c0; c <= c1; ++c)
            riga << (selezione.isSelected(m.index(r, c)) ? m.testoCella(r, c) : QString());
        righe << riga;
    }
    auto* dati = new QMimeData;
    dati->setText(appunti::scriviTsv(righe));
    dati->setHtml(appunti::scriviHtml(righe));
    QGuiApplication::clipboard()->setMimeData(dati);
    Q_EMIT messaggio(conteggio((r1 - r0 + 1) * (c1 - c0 + 1), QStringLiteral("cella copiata"),
                               QStringLiteral("celle copiate")));
}

void TGestiGriglia::incollaAppunti() {
    incollaTesto(QGuiApplication::clipboard()->text());
}

void TGestiGriglia::incollaTesto(const QString& testo) {
    TGrigliaModel& m = modello();
    const QModelIndex da = FVista.currentIndex();
    if (m.documento() == nullptr || !m.documento()->isCaricato() || !da.isValid())
        return;
    if (FModificaPossibile && !FModificaPossibile()) {
        if (!FMotivoNonModificabile.isEmpty())
            Q_EMIT messaggio(FMotivoNonModificabile);
        return;
    }
    std::vector<TCellaIncollata> celle;
    std::vector<TScarto> scarti;
    smista(m, appunti::leggiTsv(testo), da, celle, scarti);
    if (celle.empty() && scarti.empty())
        return;
    if (!confermaIncolla(m, scarti, celle.size()))
        return;
    {
        // One gesture: one undo step, a failed lookup told once.
        const TGesto gesto(*this);
        const auto [rMin, rMax] = std::minmax_element(
            celle.begin(), celle.end(),
            [](const TCellaIncollata& a, const TCellaIncollata& b) { return a.riga < b.riga; });
        const auto [cMin, cMax] = std::minmax_element(
            celle.begin(), celle.end(), [](const TCellaIncollata& a, const TCellaIncollata& b) {
                return a.colonna < b.colonna;
            });
        if (!celle.empty())
            m.preparaScrittura(rMin->riga, rMax->riga, cMin->colonna, cMax->colonna);
        for (const TCellaIncollata& c : celle) {
            if (stesseOre(m.oreCella(c.riga, c.colonna).value_or(0), c.ore))
                continue;
            m.scriviOre(c.riga, c.colonna, c.ore);
        }
    }
    Q_EMIT messaggio(
        conteggio(qint64(celle.size()), QStringLiteral("cella incollata"),
                  QStringLiteral("celle incollate")) +
        QStringLiteral(", ") +
        conteggio(qint64(scarti.size()), QStringLiteral("scartata"), QStringLiteral("scartate")));
}

void TGestiGriglia::cancellaSelezione() {
    TGrigliaModel& m = modello();
    if (m.documento() == nullptr || !m.documento()->isCaricato() ||
        (FModificaPossibile && !FModificaPossibile()))
        return;
    int svuotate = 0;
    {
        const TGesto gesto(*this);
        for (const QModelIndex& i : FVista.selectionModel()->selectedIndexes()) {
            // Only cells that hold hours and may lose them: an empty one is no edit.
            const int r = i.row();
            const int c = i.column();
            if (!m.indirizzo(r, c) || m.oreCella(r, c).value_or(0) == 0 ||
                !m.motivoRifiuto(r, c, 0).isEmpty())
                continue;
            m.scriviOre(r, c, 0);
            ++svuotate;
        }
    }
    if (svuotate > 0)
        Q_EMIT messaggio(conteggio(svuotate, QStringLiteral("cella svuotata"),
                                   QStringLiteral("celle svuotate")));
}

bool TGestiGriglia::riempiSelezione() {
    // With a button down the cells are not typed into: the mouse's rule applies.
    if (OreSelezionate() < 0 || (FRiempimentoPossibile && !FRiempimentoPossibile()))
        return false;
    const std::optional<TRettangolo> t = rettangoloScelto(*FVista.selectionModel());
    if (!t)
        return false;
    // The press on one corner, the release on the other: the mouse's path.
    mouseDown(t->c0, t->r0);
    mouseUp(t->c1, t->r1);
    return true;
}

// --- A cell copied over a row or a column -------------------------------------------

void TGestiGriglia::btCopiaClick() {
    const QModelIndex i = FVista.currentIndex();
    if (i.isValid() && !modello().isFissa(i.row(), i.column())) {
        SelCol = i.column();
        SelRow = i.row();
    }
}

void TGestiGriglia::dimenticaCopia() {
    SelRow = -1;
    SelCol = -1;
}

void TGestiGriglia::btIncollaRigaClick() {
    TGrigliaModel& m = modello();
    const QModelIndex corrente = FVista.currentIndex();
    // A source row that a rebuild took away pastes nothing (not a row of zeros).
    if (SelRow < m.righeFisse() || SelRow >= m.rowCount() || !corrente.isValid())
        return;
    {
        const TGesto gesto(*this);
        for (int c = m.colonneFisse(); c < m.columnCount(); ++c)
            m.scriviOre(corrente.row(), c, m.oreCella(SelRow, c).value_or(0));
    }
    if (corrente.row() < m.rowCount() - 1)
        FVista.setCurrentIndex(m.index(corrente.row() + 1, corrente.column()));
}

void TGestiGriglia::btIncollaColonnaClick() {
    TGrigliaModel& m = modello();
    const QModelIndex corrente = FVista.currentIndex();
    if (SelCol < m.colonneFisse() || SelCol >= m.columnCount() || !corrente.isValid())
        return;
    {
        const TGesto gesto(*this);
        for (int r = m.righeFisse(); r < m.rowCount(); ++r)
            m.scriviOre(r, corrente.column(), m.oreCella(r, SelCol).value_or(0));
    }
    if (corrente.column() < m.columnCount() - 1)
        FVista.setCurrentIndex(m.index(corrente.row(), corrente.column() + 1));
}

// Attendance window: blocks of hours exchanged with spreadsheets through the clipboard, on
// both grids. A paste goes cell by cell through the guarded write path, as one gesture and
// one undo step, after showing which cells cannot be taken.
#include "presenze/FormPresenzeU.h"
#include "presenze/GrigliaDipendenteModel.h"
#include "presenze/GrigliaPresenzeModel.h"
#include "presenze/GrigliaPresenzeView.h"
#include "presenze/StatusBar.h"
#include "presenze/model/appunti.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/presenzedoc.h"
#include "JSON/userinterface.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMimeData>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using M = TGrigliaPresenzeModel;
using D = TGrigliaDipendenteModel;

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

// Why a cell of a paste cannot be taken, by where it lands; empty when it can.
using TMotivo = std::function<QString(int riga, int colonna)>;
// The same by where it lands and the hours it would take.
using TRegole = std::function<QString(int riga, int colonna, double ore)>;

// Places each text of `righe` from cell `da` and sorts it: refused by `fuori` (where it
// lands), as not a number, or by `regole` (the editing rules); taken otherwise.
void smista(const QList<QStringList>& righe, const QModelIndex& da, const TMotivo& fuori,
            const TRegole& regole, std::vector<TCellaIncollata>& celle,
            std::vector<TScarto>& scarti) {
    for (qsizetype i = 0; i < righe.size(); ++i) {
        for (qsizetype j = 0; j < righe[i].size(); ++j) {
            const int r = da.row() + int(i);
            const int c = da.column() + int(j);
            const QString& t = righe[i][j];
            QString motivo = fuori(r, c);
            const std::optional<double> ore = motivo.isEmpty() ? oreDaTesto(t) : std::nullopt;
            if (motivo.isEmpty() && !ore)
                motivo = QStringLiteral("non è un numero");
            else if (motivo.isEmpty() && !isOreAmmesse(*ore))
                motivo = QStringLiteral("più di %1 ore").arg(C_OreGiornoMassime);
            if (motivo.isEmpty())
                motivo = regole(r, c, *ore);
            if (motivo.isEmpty())
                celle.push_back({r, c, *ore});
            else
                scarti.push_back({r, c, t, motivo});
        }
    }
}

// Where a refused cell's column lies, for the question before a paste.
QString posizioneGiorno(int colonna, int colonneFisse, int colonne) {
    if (colonna >= colonne)
        return QStringLiteral("oltre l'ultimo giorno");
    if (colonna >= colonneFisse)
        return QStringLiteral("giorno %1").arg(colonna - colonneFisse + 1);
    return QStringLiteral("colonna %1").arg(colonna + 1);
}

// The cells that cannot be taken, each named by `dove` with its text and why, then the
// question whether the others go in: a dialog with the whole list (at most
// kScartiNelDialogo lines), or a warning with the first kScartiElencati when none can go in.
// True: paste the `daIncollare` others.
bool confermaIncolla(const std::vector<TScarto>& scarti, std::size_t daIncollare,
                     const std::function<QString(int riga, int colonna)>& dove) {
    if (scarti.empty())
        return daIncollare > 0;
    const std::size_t elencati = std::min(
        scarti.size(), std::size_t(daIncollare == 0 ? kScartiElencati : kScartiNelDialogo));
    QStringList elenco;
    for (std::size_t k = 0; k < elencati; ++k)
        elenco << QStringLiteral("%1: \"%2\" (%3)")
                      .arg(dove(scarti[k].riga, scarti[k].colonna), scarti[k].testo,
                           scarti[k].motivo);
    if (scarti.size() > elencati)
        elenco << QStringLiteral("… e altre %1").arg(scarti.size() - elencati);
    TUserInterface& ui = TUserInterface::current();
    if (daIncollare == 0) {
        ui.messageBox(
            TUserInterface::Kind::Warning,
            QStringLiteral("%1 celle non possono essere incollate:\n").arg(scarti.size()) +
                elenco.join(QLatin1Char('\n')) + QStringLiteral("\n\nNessuna cella da incollare."),
            TUserInterface::Ok);
        return false;
    }
    return ui.domanda(QStringLiteral("%1 celle non possono essere incollate. Incollo le altre %2 "
                                     "celle?")
                          .arg(scarti.size())
                          .arg(daIncollare),
                      elenco.join(QLatin1Char('\n')), QStringLiteral("Incolla le altre"),
                      QStringLiteral("Non incollare")) == TUserInterface::Yes;
}

} // namespace

void TFormPresenze::copiaSelezione() {
    copiaCelle(*gr->selectionModel(), [this](int r, int c) { return FGrModel->testoCella(r, c); });
}

void TFormPresenze::copiaSelezioneDip() {
    copiaCelle(*grDip->selectionModel(),
               [this](int r, int c) { return FGrDipModel->testoCella(r, c); });
}

void TFormPresenze::copiaCelle(const QItemSelectionModel& selezione,
                               const std::function<QString(int, int)>& testo) {
    const QModelIndexList scelte = selezione.selectedIndexes();
    if (scelte.isEmpty())
        return;
    const auto [r0, r1, c0, c1] = rettangolo(scelte, scelte.first());
    QList<QStringList> righe;
    for (int r = r0; r <= r1; ++r) {
        QStringList riga;
        for (int c = c0; c <= c1; ++c)
            riga << (selezione.isSelected(selezione.model()->index(r, c)) ? testo(r, c)
                                                                          : QString());
        righe << riga;
    }
    auto* dati = new QMimeData;
    dati->setText(appunti::scriviTsv(righe));
    dati->setHtml(appunti::scriviHtml(righe));
    QGuiApplication::clipboard()->setMimeData(dati);
    FStatusBar->setPanelText(0,
                             QStringLiteral("%1 celle copiate").arg((r1 - r0 + 1) * (c1 - c0 + 1)));
}

QString
TFormPresenze::motivoNonIncollabile(const TObjDipendente& o, int giorno, double ore,
                                    const std::optional<TPeriodoModificabile>& periodo) const {
    if (!o.isModificabile())
        return QStringLiteral("dipendente non modificabile");
    const QDate data = FDocumento->mese().inizio.addDays(giorno - 1);
    if (!periodo || !o.isGiornoModificabile(data, *periodo) || !IsEditableDay(giorno))
        return QStringLiteral("giorno fuori dal periodo modificabile");
    // Hours on a day without contract are not stored: told here, not lost silently.
    if (ore > 0 && o.getCCNL(giorno) == 0)
        return QStringLiteral("giorno senza contratto");
    return {};
}

void TFormPresenze::incollaAppunti() {
    incollaTesto(QGuiApplication::clipboard()->text());
}

void TFormPresenze::incollaTesto(const QString& testo) {
    const QModelIndex corrente = gr->currentIndex();
    if (!FDocumento->isCaricato() || !corrente.isValid())
        return;
    if (!ModificaPossibile()) {
        FStatusBar->setPanelText(
            0, QStringLiteral("Scegliere una tipologia di causale per incollare le ore."));
        return;
    }
    const std::optional<TPeriodoModificabile> periodo = FDocumento->periodo();
    incollaBlocco(
        testo, corrente,
        [this](int r, int c) {
            return FGrModel->getODip(r) == nullptr || c < M::kColonneFisse ||
                           c >= FGrModel->columnCount()
                       ? QStringLiteral("fuori dalla griglia")
                       : QString();
        },
        [&](int r, int c, double ore) {
            return motivoNonIncollabile(*FGrModel->getODip(r), M::giornoColonna(c), ore, periodo);
        },
        [this](int r, int c) -> QString {
            const TObjDipendente* o = FGrModel->getODip(r);
            const QString chi = o != nullptr
                                    ? QString(FGrModel->testoCella(r, 3) + QLatin1Char(' ') +
                                              FGrModel->testoCella(r, 4))
                                          .trimmed()
                                    : QStringLiteral("oltre l'ultimo dipendente");
            return chi + QStringLiteral(", ") +
                   posizioneGiorno(c, M::kColonneFisse, FGrModel->columnCount());
        },
        [this](int r, int c) { return getOreFromCell(c, r); },
        // Buttons' rules (caps, recalculation).
        [this](int r, int c, double ore) { setOreToCell(c, r, 0, ore); });
}

void TFormPresenze::incollaBlocco(const QString& testo, const QModelIndex& da,
                                  const std::function<QString(int, int)>& fuori,
                                  const std::function<QString(int, int, double)>& regole,
                                  const std::function<QString(int, int)>& dove,
                                  const std::function<double(int, int)>& oreCella,
                                  const std::function<void(int, int, double)>& scrivi) {
    std::vector<TCellaIncollata> celle;
    std::vector<TScarto> scarti;
    smista(appunti::leggiTsv(testo), da, fuori, regole, celle, scarti);
    if (celle.empty() && scarti.empty())
        return;
    if (!confermaIncolla(scarti, celle.size(), dove))
        return;
    bool scritte = false;
    {
        // One gesture: a failed lookup is told once.
        const TGesto gesto(*this);
        for (const TCellaIncollata& c : celle) {
            if (stesseOre(oreCella(c.riga, c.colonna), c.ore))
                continue;
            scrivi(c.riga, c.colonna, c.ore);
            scritte = true;
        }
    }
    // A block that changed nothing is no step to undo.
    if (scritte)
        pushStato();
    FStatusBar->setPanelText(
        0, QStringLiteral("%1 celle incollate, %2 scartate").arg(celle.size()).arg(scarti.size()));
}

void TFormPresenze::cancellaSelezione() {
    if (!FDocumento->isCaricato() || !ModificaPossibile())
        return;
    svuotaCelle(
        *gr->selectionModel(),
        [this](int r, int c) {
            return FGrModel->getODip(r) != nullptr && c >= M::kColonneFisse &&
                   getOreFromCell(c, r) != 0;
        },
        [this](int r, int c) { setOreToCell(c, r, 0, 0); });
}

void TFormPresenze::svuotaCelle(const QItemSelectionModel& selezione,
                                const std::function<bool(int, int)>& conOre,
                                const std::function<void(int, int)>& svuota) {
    int svuotate = 0;
    {
        const TGesto gesto(*this);
        for (const QModelIndex& i : selezione.selectedIndexes()) {
            // Only cells that hold hours: an empty one is no edit.
            if (!conOre(i.row(), i.column()))
                continue;
            svuota(i.row(), i.column());
            ++svuotate;
        }
    }
    if (svuotate == 0)
        return;
    pushStato();
    FStatusBar->setPanelText(0, QStringLiteral("%1 celle svuotate").arg(svuotate));
}

bool TFormPresenze::riempiSelezione() {
    // With a button down the cells are not typed into (ModificaPossibile is off): the
    // mouse's rule applies, no fill in employee selection mode.
    if (OreSelezionate() < 0 || isSelezioneDipendente())
        return false;
    const std::optional<TRettangolo> t = rettangoloScelto(*gr->selectionModel());
    if (!t)
        return false;
    // The press on one corner, the release on the other: the mouse's path.
    grMouseDown(t->c0, t->r0);
    grMouseUp(t->c1, t->r1);
    return true;
}

// --- The per-employee grid ---------------------------------------------------------

void TFormPresenze::incollaAppuntiDip() {
    incollaTestoDip(QGuiApplication::clipboard()->text());
}

void TFormPresenze::incollaTestoDip(const QString& testo) {
    const QModelIndex corrente = grDip->currentIndex();
    TObjDipendente* o = FGrDipModel->getODip();
    if (!FDocumento->isCaricato() || o == nullptr || !corrente.isValid())
        return;
    const std::optional<TPeriodoModificabile> periodo = FDocumento->periodo();
    incollaBlocco(
        testo, corrente,
        [this](int r, int c) {
            if (r >= FGrDipModel->rowCount() || c < D::kColonneFisse ||
                c >= FGrDipModel->columnCount() || r < D::kRigaOreLavorabili)
                return QStringLiteral("fuori dalla griglia");
            if (FGrDipModel->IsFixedRowDip(r))
                return QStringLiteral("ore lavorabili non modificabili");
            return QString();
        },
        [&](int, int c, double ore) {
            return motivoNonIncollabile(*o, D::giornoColonna(c), ore, periodo);
        },
        [this](int r, int c) -> QString {
            const QString riga = r < FGrDipModel->rowCount()
                                     ? FGrDipModel->testoCella(r, 3).trimmed()
                                     : QStringLiteral("oltre l'ultima causale");
            return (riga.isEmpty() ? QStringLiteral("riga %1").arg(r + 1) : riga) +
                   QStringLiteral(", ") +
                   posizioneGiorno(c, D::kColonneFisse, FGrDipModel->columnCount());
        },
        [this](int r, int c) { return FGrDipModel->getOreFromCell(c, r); },
        [this](int r, int c, double ore) { setOreToCellDip(c, r, ore); });
}

void TFormPresenze::cancellaSelezioneDip() {
    if (!FDocumento->isCaricato() || FGrDipModel->getODip() == nullptr)
        return;
    svuotaCelle(
        *grDip->selectionModel(),
        [this](int r, int c) {
            return FGrDipModel->isCellaModificabile(r, c) && FGrDipModel->getOreFromCell(c, r) != 0;
        },
        [this](int r, int c) { setOreToCellDip(c, r, 0); });
}

bool TFormPresenze::riempiSelezioneDip() {
    if (OreSelezionate() < 0)
        return false;
    const std::optional<TRettangolo> t = rettangoloScelto(*grDip->selectionModel());
    if (!t)
        return false;
    grDipMouseDown(t->c0, t->r0);
    grDipMouseUp(t->c1, t->r1);
    return true;
}

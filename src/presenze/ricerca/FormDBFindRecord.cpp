// The search dialog's list and its own sorted table, the search by initials typed, the keys
// of the list and the confirmation of the current entry.

#include "presenze/ricerca/FormDBFindRecord.h"

#include "JSON/memtable.h"
#include "JSON/memtablemodel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Shows a table through a sorting proxy and lets the keyboard drive the list. The caller fills the
// table, calls posizionaSu and then exec(), and afterwards reads Risultato and idCorrente. Keys
// reach the grid's event filter first: letters build up FIniziali, which cerca matches against the
// sorted column, and Enter confirms. Rows have different numbers in the grid and in the table, so
// each passage between the two is mapped through the proxy and the model.
enum Colonna { ColDescrizione = 0, ColCodice = 1 };

const QString kStato = QStringLiteral(" Digitare le iniziali della parola da ricercare.");

} // namespace

TFormDBFindRecord::TFormDBFindRecord(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormDBFindRecord"));
    setWindowTitle(QStringLiteral("Ricerca"));
    setAccessibleName(QStringLiteral("Ricerca"));

    FTabella = new TMemTable(this);
    FTabella->setObjectName(QStringLiteral("Tabella"));
    // Hidden from the list, whose columns are therefore counted without it: ColDescrizione is 0
    // and ColCodice 1. The ID is read from the table itself, in idCorrente.
    FTabella->AddField(QStringLiteral("ID"), TFieldType::Integer).SetVisible(false);
    FTabella->AddField(QStringLiteral("Descrizione"), TFieldType::String, kLunghezzaDescrizione);
    FTabella->AddField(QStringLiteral("Codice"), TFieldType::Integer);
    FModello = new TMemTableModel(FTabella, this);
    FOrdine = new QSortFilterProxyModel(this);
    FOrdine->setSourceModel(FModello);
    // Descriptions in the user's alphabetical order, codes as numbers.
    FOrdine->setSortRole(Qt::EditRole);
    FOrdine->setSortCaseSensitivity(Qt::CaseInsensitive);
    FOrdine->setSortLocaleAware(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FGriglia = new QTableView(this);
    FGriglia->setObjectName(QStringLiteral("DBGrid"));
    FGriglia->setAccessibleName(QStringLiteral("Elenco"));
    FGriglia->setModel(FOrdine);
    FGriglia->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGriglia->setSelectionMode(QAbstractItemView::SingleSelection);
    FGriglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGriglia->setTabKeyNavigation(false);
    FGriglia->setFrameShape(QFrame::NoFrame);
    FGriglia->verticalHeader()->hide();
    FGriglia->verticalHeader()->setDefaultSectionSize(FGriglia->fontMetrics().height() + 4);
    FGriglia->horizontalHeader()->setHighlightSections(false);
    FGriglia->setSortingEnabled(true);
    FGriglia->sortByColumn(ColDescrizione, Qt::AscendingOrder);
    FGriglia->setColumnWidth(ColDescrizione, 236);
    FGriglia->setColumnWidth(ColCodice, 79);
    // The filter sees a key before the grid does, so the grid's own keyboard search does not
    // compete with FIniziali.
    FGriglia->installEventFilter(this);
    connect(FGriglia, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            conferma();
    });
    // Another order, or a click elsewhere, starts a new search.
    connect(FGriglia->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this] { FIniziali.clear(); });
    layout->addWidget(FGriglia, 1);

    auto* Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* pulsanti = new QHBoxLayout(Panel1);
    pulsanti->setContentsMargins(4, 4, 4, 4);
    pulsanti->addStretch(1);
    BtnConferma = new QPushButton(QStringLiteral("&Conferma"), Panel1);
    BtnConferma->setObjectName(QStringLiteral("BtnConferma"));
    BtnConferma->setAccessibleName(QStringLiteral("Conferma"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one
    // of them; here Enter belongs to the grid.
    BtnConferma->setAutoDefault(false);
    BtnAnnulla = new QPushButton(QStringLiteral("&Annulla"), Panel1);
    BtnAnnulla->setObjectName(QStringLiteral("BtnAnnulla"));
    BtnAnnulla->setAccessibleName(QStringLiteral("Annulla"));
    BtnAnnulla->setAutoDefault(false);
    pulsanti->addWidget(BtnConferma);
    pulsanti->addWidget(BtnAnnulla);
    connect(BtnConferma, &QPushButton::clicked, this, &TFormDBFindRecord::conferma);
    connect(BtnAnnulla, &QPushButton::clicked, this, &TFormDBFindRecord::annulla);
    layout->addWidget(Panel1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    FTestoStato = new QLabel(kStato, StatusBar1);
    FTestoStato->setAccessibleName(kStato.trimmed());
    StatusBar1->addWidget(FTestoStato, 1);
    layout->addWidget(StatusBar1);

    resize(kLarghezza, kAltezza);
}

TFormDBFindRecord::~TFormDBFindRecord() = default;

// --- Cursor ------------------------------------------------------------------------

std::optional<int> TFormDBFindRecord::idCorrente() const {
    const QModelIndex i = FGriglia->currentIndex();
    if (!i.isValid())
        return std::nullopt;
    // Two steps: the proxy turns the sorted row into the model's row, and the model turns that
    // into the table's stored row, which ValueAt needs.
    const int riga = FModello->storedRow(FOrdine->mapToSource(i).row());
    const TField* id = FTabella->FindField(QStringLiteral("ID"));
    if (riga < 0 || id == nullptr)
        return std::nullopt;
    return FTabella->ValueAt(riga, id->Index()).toInt();
}

// A row outside the list is ignored, so callers may pass one past either end, and an empty list is
// left without a cursor. The current column is kept; with no current cell it is -1, raised to 0.
void TFormDBFindRecord::vaiARiga(int riga) {
    if (riga < 0 || riga >= FOrdine->rowCount())
        return;
    const int colonna = std::max(0, FGriglia->currentIndex().column());
    const QModelIndex i = FOrdine->index(riga, colonna);
    FGriglia->setCurrentIndex(i);
    FGriglia->scrollTo(i);
}

void TFormDBFindRecord::posizionaSu(std::optional<int> id) {
    FIniziali.clear();
    int riga = 0;
    // The table is neither filtered nor sorted: its n-th visible row is stored row n.
    if (id && FTabella->Locate(QStringLiteral("ID"), *id))
        riga = FOrdine->mapFromSource(FModello->index(FTabella->CurrentRow(), 0)).row();
    vaiARiga(riga);
}

// Scans from the top and compares the displayed text, also for codes: with codes 2, 10, 12 in
// ascending order, "1" stops at 10. Empty initials would match the first row, so a caller that
// wants the cursor to stay must not pass them.
bool TFormDBFindRecord::cerca(const QString& iniziali) {
    const int colonna = FOrdine->sortColumn() >= 0 ? FOrdine->sortColumn() : ColDescrizione;
    const int righe = FOrdine->rowCount();
    for (int r = 0; r < righe; ++r) {
        if (FOrdine->index(r, colonna)
                .data()
                .toString()
                .startsWith(iniziali, Qt::CaseInsensitive)) {
            vaiARiga(r);
            return true;
        }
    }
    return false;
}

// --- Keys and buttons --------------------------------------------------------------

bool TFormDBFindRecord::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FGriglia &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        return tastoNellaGriglia(static_cast<QKeyEvent*>(event));
    if (watched == FGriglia && event->type() == QEvent::MouseButtonPress)
        FIniziali.clear();
    return QDialog::eventFilter(watched, event);
}

// Returns true for a key used up here; false lets it go on to the grid, as for the arrows and Esc.
bool TFormDBFindRecord::tastoNellaGriglia(QKeyEvent* event) {
    const int key = event->key();
    const bool invio = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (event->type() == QEvent::KeyRelease) {
        // Only an Enter pressed here: the release of the key that opened the dialog is not
        // a choice.
        if (invio && FInvioPremuto && !event->isAutoRepeat()) {
            FInvioPremuto = false;
            conferma();
            return true;
        }
        return false;
    }
    // The press only arms the confirmation, which comes with the release. While the key is held,
    // repeated releases are skipped above, so one long press confirms once.
    if (invio) {
        FInvioPremuto = true;
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        FIniziali.clear();
        // Tab on the last row and Backtab on the first ask for a row outside the list, which
        // vaiARiga ignores: the cursor stays and the focus does not leave the grid.
        vaiARiga(FGriglia->currentIndex().row() + (key == Qt::Key_Tab ? 1 : -1));
        return true;
    }
    if (key == Qt::Key_Backspace) {
        // The shorter initials are searched again from the top, so the cursor may move back up.
        // When none are left it stays where it is. The typing interval is not checked here:
        // Backspace still shortens initials typed long ago.
        FIniziali.chop(1);
        if (!FIniziali.isEmpty())
            cerca(FIniziali);
        FUltimoTasto.start();
        return true;
    }
    const QString testo = event->text();
    // A space is printable, so initials can run over several words. Combinations with Ctrl or Alt
    // are not taken as letters.
    const bool stampabile = !testo.isEmpty() && testo.at(0).isPrint() &&
                            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!stampabile) {
        // Moving the cursor starts a new search.
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt)
            FIniziali.clear();
        return false;
    }
    // A pause longer than the platform's typing interval starts a new search.
    if (!FUltimoTasto.isValid() || FUltimoTasto.elapsed() > QApplication::keyboardInputInterval())
        FIniziali.clear();
    // Restarted for a letter that matches nothing too, so the interval runs from the last key
    // typed. After "FE", an X with no match beeps and leaves "FE"; an R typed in time then
    // searches "FER".
    FUltimoTasto.start();
    // A letter that matches nothing is dropped: the letters before it still hold.
    if (cerca(FIniziali + testo))
        FIniziali += testo;
    else
        QApplication::beep();
    return true;
}

void TFormDBFindRecord::conferma() {
    // Set even when the list is empty; idCorrente then returns nullopt, and the caller must check
    // both. Esc goes through QDialog's own reject(), which leaves the initial false.
    FRisultato = true;
    accept();
}

void TFormDBFindRecord::annulla() {
    FRisultato = false;
    reject();
}

void TFormDBFindRecord::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* schermo = screen()) {
        // The frame is known only once the window is shown, hence the base call first. move()
        // places the frame's corner, so the frame's rectangle is the one centred, on the screen's
        // free area.
        QRect r = frameGeometry();
        r.moveCenter(schermo->availableGeometry().center());
        move(r.topLeft());
    }
    // Letters and Enter are handled only in the grid, so it must have the focus for typing to work
    // at once.
    FGriglia->setFocus();
}

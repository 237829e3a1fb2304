// The versions dialog's rows, the two versions side by side under their radio buttons, the
// keys that switch a row, and its size within the screen.

#include "app/DialogoVersioni.h"

#include "app/FormatKeyU.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Without wrapping, a line of the version stays one line of the pane, which is what dimensiona
// counts on when it measures lines split at '\n'.
QPlainTextEdit* riquadro(const QString& nome, QWidget* parent) {
    auto* testo = new QPlainTextEdit(parent);
    testo->setReadOnly(true);
    testo->setLineWrapMode(QPlainTextEdit::NoWrap);
    testo->setAccessibleName(nome);
    return testo;
}

} // namespace

// FScelte takes its size from FVoci, not from the moved-from `voci`, so FVoci has to stay declared
// before it in the class. All choices start as true, matching the FPrimo written in every row
// below.
TDialogoVersioni::TDialogoVersioni(const QString& text,
                                   std::vector<TUserInterface::TVoceScelta> voci,
                                   const QString& primo, const QString& secondo, QWidget* parent)
    : QDialog(parent), FVoci(std::move(voci)), FScelte(FVoci.size(), true), FPrimo(primo),
      FSecondo(secondo) {
    const QString titolo = MsgDlgCaption(TUserInterface::Kind::Confirmation);
    setWindowTitle(titolo);
    setAccessibleName(titolo);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);

    auto* domanda = new QLabel(text, this);
    domanda->setWordWrap(true);
    layout->addWidget(domanda);

    FTabella = new QTableWidget(int(FVoci.size()), 2, this);
    FTabella->setAccessibleName(text);
    FTabella->setHorizontalHeaderLabels(
        {QStringLiteral("Voce"), QStringLiteral("Versione da salvare")});
    FTabella->verticalHeader()->hide();
    FTabella->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    FTabella->horizontalHeader()->setStretchLastSection(true);
    FTabella->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTabella->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells are not edited by hand: the second column changes through scegli, which keeps it
    // equal to FScelte.
    FTabella->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control instead of walking through its cells.
    FTabella->setTabKeyNavigation(false);
    for (int riga = 0; riga < FTabella->rowCount(); ++riga) {
        for (int colonna = 0; colonna < 2; ++colonna) {
            auto* item = new QTableWidgetItem(colonna == 0 ? FVoci[size_t(riga)].titolo : FPrimo);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            FTabella->setItem(riga, colonna, item);
        }
    }
    // The filter sees the keys before the table does, so Space can switch a row.
    FTabella->installEventFilter(this);
    layout->addWidget(FTabella, 1);

    auto* aiuto = new QLabel(
        QStringLiteral("Spazio o doppio clic su una riga: cambia la versione da salvare."), this);
    aiuto->setWordWrap(true);
    layout->addWidget(aiuto);

    // The two versions of the current row, each under the radio button that chooses it.
    auto* versioni = new QGridLayout;
    FSceltaPrimo = new QRadioButton(FPrimo, this);
    FSceltaSecondo = new QRadioButton(FSecondo, this);
    FSceltaPrimo->setAccessibleName(FPrimo);
    FSceltaSecondo->setAccessibleName(FSecondo);
    FGruppo = new QButtonGroup(this);
    // The ids carry meaning: the idToggled handler below reads 0 as the first version.
    FGruppo->addButton(FSceltaPrimo, 0);
    FGruppo->addButton(FSceltaSecondo, 1);
    FTestoPrimo = riquadro(FPrimo, this);
    FTestoSecondo = riquadro(FSecondo, this);
    versioni->addWidget(FSceltaPrimo, 0, 0);
    versioni->addWidget(FSceltaSecondo, 0, 1);
    versioni->addWidget(FTestoPrimo, 1, 0);
    versioni->addWidget(FTestoSecondo, 1, 1);
    layout->addLayout(versioni, 1);

    // Either version for every item on the left, the answers on the right.
    auto* fondo = new QHBoxLayout;
    auto* tuttePrimo = new QPushButton(QStringLiteral("Tutte: ") + FPrimo, this);
    auto* tutteSecondo = new QPushButton(QStringLiteral("Tutte: ") + FSecondo, this);
    tuttePrimo->setAccessibleName(tuttePrimo->text());
    tutteSecondo->setAccessibleName(tutteSecondo->text());
    fondo->addWidget(tuttePrimo);
    fondo->addWidget(tutteSecondo);
    fondo->addStretch(1);
    auto* pulsanti = new QDialogButtonBox(this);
    QPushButton* salva = pulsanti->addButton(QStringLiteral("Salva"), QDialogButtonBox::AcceptRole);
    QPushButton* annulla =
        pulsanti->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    salva->setAccessibleName(salva->text());
    annulla->setAccessibleName(annulla->text());
    // Set explicitly because a button box without a default button gives that role to its first
    // accept button, here Salva.
    annulla->setDefault(true);
    fondo->addWidget(pulsanti);
    layout->addLayout(fondo);

    connect(tuttePrimo, &QPushButton::clicked, this, [this] { scegliTutte(true); });
    connect(tutteSecondo, &QPushButton::clicked, this, [this] { scegliTutte(false); });
    // Both answers leave FScelte as it stands, so the caller has to look at the dialog's result
    // before using scelte().
    connect(pulsanti, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pulsanti, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FTabella, &QTableWidget::currentCellChanged, this,
            [this](int riga) { mostraRiga(riga); });
    connect(FTabella, &QTableWidget::cellDoubleClicked, this,
            [this](int riga) { scegli(riga, !FScelte[size_t(riga)]); });
    // Going from the first version to the second emits two signals, (0, false) and (1, true);
    // `acceso` keeps the second, which becomes scegli(riga, false). FAllinea drops the signals
    // that mostraRiga causes itself.
    connect(FGruppo, &QButtonGroup::idToggled, this, [this](int id, bool acceso) {
        const int riga = FTabella->currentRow();
        if (acceso && !FAllinea && riga >= 0)
            scegli(riga, id == 0);
    });

    // Done after the connections, since currentCellChanged is what fills the panes for row 0. An
    // empty table emits nothing, hence the direct call that disables the radio buttons.
    if (FTabella->rowCount() > 0)
        FTabella->setCurrentCell(0, 0);
    else
        mostraRiga(-1);
    FTabella->setFocus();
    // Last, because the size hint it reads needs the complete layout.
    dimensiona(text);
}

// Table, radio buttons, "Tutte" buttons and keys all change a choice through here, so the flag and
// the cell text move together. A row out of range is ignored. The radio buttons are brought in
// line only when the row is the current one.
void TDialogoVersioni::scegli(int riga, bool primo) {
    if (riga < 0 || riga >= FTabella->rowCount())
        return;
    FScelte[size_t(riga)] = primo;
    FTabella->item(riga, 1)->setText(primo ? FPrimo : FSecondo);
    if (riga == FTabella->currentRow())
        mostraRiga(riga);
}

void TDialogoVersioni::scegliTutte(bool primo) {
    for (int riga = 0; riga < FTabella->rowCount(); ++riga)
        scegli(riga, primo);
}

bool TDialogoVersioni::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == FTabella && evento->type() == QEvent::KeyPress) {
        const auto* tasto = static_cast<QKeyEvent*>(evento);
        const int riga = FTabella->currentRow();
        if ((tasto->key() == Qt::Key_Space || tasto->key() == Qt::Key_Select) &&
            tasto->modifiers() == Qt::NoModifier && riga >= 0) {
            // FScelte is read before scegli can check its argument, so the test on `riga` above is
            // needed. Returning true keeps the key from the table's own handling.
            scegli(riga, !FScelte[size_t(riga)]);
            return true;
        }
    }
    return QDialog::eventFilter(oggetto, evento);
}

void TDialogoVersioni::mostraRiga(int riga) {
    const bool valida = riga >= 0 && riga < FTabella->rowCount();
    // setChecked emits idToggled at once, before it returns; without the flag the handler would
    // call scegli, which would come back into this method.
    FAllinea = true;
    FSceltaPrimo->setEnabled(valida);
    FSceltaSecondo->setEnabled(valida);
    // The group is exclusive, so checking one button releases the other. With no valid row both
    // keep their state, disabled.
    if (valida)
        (FScelte[size_t(riga)] ? FSceltaPrimo : FSceltaSecondo)->setChecked(true);
    FAllinea = false;
    FTestoPrimo->setPlainText(valida ? FVoci[size_t(riga)].primo : QString());
    FTestoSecondo->setPlainText(valida ? FVoci[size_t(riga)].secondo : QString());
}

// As large as the rows and the longest versions need, within bounds that leave the window
// behind in sight.
void TDialogoVersioni::dimensiona(const QString& text) {
    const QFontMetrics fm(FTestoPrimo->font());
    const QFontMetrics fmTabella(FTabella->font());
    int larghezzaTitoli = 0;
    int larghezzaVersione = 0;
    qsizetype righeVersione = 1;
    // Only the first 200 items are measured, which bounds the work on a long list; later ones may
    // need scrolling.
    for (size_t i = 0; i < std::min<size_t>(FVoci.size(), 200); ++i) {
        larghezzaTitoli = std::max(larghezzaTitoli, fmTabella.horizontalAdvance(FVoci[i].titolo));
        for (const QString* versione : {&FVoci[i].primo, &FVoci[i].secondo}) {
            const QStringList righe = versione->split(QLatin1Char('\n'));
            righeVersione = std::max(righeVersione, righe.size());
            // Widths are taken from the first 200 lines of a version, while the line count above
            // includes them all.
            for (qsizetype r = 0; r < std::min<qsizetype>(righe.size(), 200); ++r)
                larghezzaVersione = std::max(larghezzaVersione, fm.horizontalAdvance(righe[r]));
        }
    }
    const int larghezzaScelta =
        std::max(fmTabella.horizontalAdvance(FPrimo), fmTabella.horizontalAdvance(FSecondo));
    // The widest of three needs: two equal panes, a table row, and the question on about two
    // lines. With a longest line of 300, titles of 200, choices of 100 and a question of 900 these
    // are 740, 380 and 450, so 740 is taken.
    const int larghezza =
        std::max({2 * (larghezzaVersione + 50) + 40, larghezzaTitoli + larghezzaScelta + 80,
                  fm.horizontalAdvance(text) / 2});
    // At most 8 rows and 20 lines of the versions in sight; the rest scrolls.
    const int altezzaTabella =
        FTabella->horizontalHeader()->sizeHint().height() +
        int(std::min<size_t>(FVoci.size(), 8)) * FTabella->verticalHeader()->defaultSectionSize() +
        2 * FTabella->frameWidth() + 4;
    const int altezzaTesti = int(std::min<qsizetype>(righeVersione, 20)) * fm.lineSpacing() +
                             2 * FTestoPrimo->frameWidth() + 16;
    // The height of everything except the table and the panes: their own hints are taken out here
    // and replaced by the two heights computed above.
    const int resto =
        sizeHint().height() - FTabella->sizeHint().height() - FTestoPrimo->sizeHint().height();
    // The upper bound shrinks on a small screen: 1000 by 600 available gives 900 by 540.
    QSize massimo(1000, 700);
    if (const QScreen* schermo = QGuiApplication::primaryScreen())
        massimo = massimo.boundedTo(schermo->availableGeometry().size() * 9 / 10);
    // std::clamp requires its lower bound not to exceed the upper one, so the minimum is itself
    // cut to the maximum: with 500 available as the maximum width, both bounds become 500 instead
    // of 560 and 500.
    resize(std::clamp(larghezza, std::min(560, massimo.width()), massimo.width()),
           std::clamp(resto + altezzaTabella + altezzaTesti, std::min(360, massimo.height()),
                      massimo.height()));
}

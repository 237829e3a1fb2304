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

QPlainTextEdit* riquadro(const QString& nome, QWidget* parent) {
    auto* testo = new QPlainTextEdit(parent);
    testo->setReadOnly(true);
    testo->setLineWrapMode(QPlainTextEdit::NoWrap);
    testo->setAccessibleName(nome);
    return testo;
}

} // namespace

TDialogoVersioni::TDialogoVersioni(const QString& text,
                                   std::vector<TUserInterface::TVoceScelta> voci,
                                   const QString& primo, const QString& secondo, QWidget* parent)
    : QDialog(parent), voci_(std::move(voci)), scelte_(voci_.size(), true), primo_(primo),
      secondo_(secondo) {
    const QString titolo = MsgDlgCaption(TUserInterface::Kind::Confirmation);
    setWindowTitle(titolo);
    setAccessibleName(titolo);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);

    auto* domanda = new QLabel(text, this);
    domanda->setWordWrap(true);
    layout->addWidget(domanda);

    tabella_ = new QTableWidget(int(voci_.size()), 2, this);
    tabella_->setAccessibleName(text);
    tabella_->setHorizontalHeaderLabels(
        {QStringLiteral("Voce"), QStringLiteral("Versione da salvare")});
    tabella_->verticalHeader()->hide();
    tabella_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tabella_->horizontalHeader()->setStretchLastSection(true);
    tabella_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabella_->setSelectionMode(QAbstractItemView::SingleSelection);
    tabella_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabella_->setTabKeyNavigation(false);
    for (int riga = 0; riga < tabella_->rowCount(); ++riga) {
        for (int colonna = 0; colonna < 2; ++colonna) {
            auto* item = new QTableWidgetItem(colonna == 0 ? voci_[size_t(riga)].titolo : primo_);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            tabella_->setItem(riga, colonna, item);
        }
    }
    tabella_->installEventFilter(this);
    layout->addWidget(tabella_, 1);

    auto* aiuto = new QLabel(
        QStringLiteral("Spazio o doppio clic su una riga: cambia la versione da salvare."), this);
    aiuto->setWordWrap(true);
    layout->addWidget(aiuto);

    // The two versions of the current row, each under the radio button that chooses it.
    auto* versioni = new QGridLayout;
    sceltaPrimo_ = new QRadioButton(primo_, this);
    sceltaSecondo_ = new QRadioButton(secondo_, this);
    sceltaPrimo_->setAccessibleName(primo_);
    sceltaSecondo_->setAccessibleName(secondo_);
    gruppo_ = new QButtonGroup(this);
    gruppo_->addButton(sceltaPrimo_, 0);
    gruppo_->addButton(sceltaSecondo_, 1);
    testoPrimo_ = riquadro(primo_, this);
    testoSecondo_ = riquadro(secondo_, this);
    versioni->addWidget(sceltaPrimo_, 0, 0);
    versioni->addWidget(sceltaSecondo_, 0, 1);
    versioni->addWidget(testoPrimo_, 1, 0);
    versioni->addWidget(testoSecondo_, 1, 1);
    layout->addLayout(versioni, 1);

    // Either version for every item on the left, the answers on the right.
    auto* fondo = new QHBoxLayout;
    auto* tuttePrimo = new QPushButton(QStringLiteral("Tutte: ") + primo_, this);
    auto* tutteSecondo = new QPushButton(QStringLiteral("Tutte: ") + secondo_, this);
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
    annulla->setDefault(true);
    fondo->addWidget(pulsanti);
    layout->addLayout(fondo);

    connect(tuttePrimo, &QPushButton::clicked, this, [this] { scegliTutte(true); });
    connect(tutteSecondo, &QPushButton::clicked, this, [this] { scegliTutte(false); });
    connect(pulsanti, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pulsanti, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tabella_, &QTableWidget::currentCellChanged, this,
            [this](int riga) { mostraRiga(riga); });
    connect(tabella_, &QTableWidget::cellDoubleClicked, this,
            [this](int riga) { scegli(riga, !scelte_[size_t(riga)]); });
    connect(gruppo_, &QButtonGroup::idToggled, this, [this](int id, bool acceso) {
        const int riga = tabella_->currentRow();
        if (acceso && !allinea_ && riga >= 0)
            scegli(riga, id == 0);
    });

    if (tabella_->rowCount() > 0)
        tabella_->setCurrentCell(0, 0);
    else
        mostraRiga(-1);
    tabella_->setFocus();
    dimensiona(text);
}

void TDialogoVersioni::scegli(int riga, bool primo) {
    if (riga < 0 || riga >= tabella_->rowCount())
        return;
    scelte_[size_t(riga)] = primo;
    tabella_->item(riga, 1)->setText(primo ? primo_ : secondo_);
    if (riga == tabella_->currentRow())
        mostraRiga(riga);
}

void TDialogoVersioni::scegliTutte(bool primo) {
    for (int riga = 0; riga < tabella_->rowCount(); ++riga)
        scegli(riga, primo);
}

bool TDialogoVersioni::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == tabella_ && evento->type() == QEvent::KeyPress) {
        const auto* tasto = static_cast<QKeyEvent*>(evento);
        const int riga = tabella_->currentRow();
        if ((tasto->key() == Qt::Key_Space || tasto->key() == Qt::Key_Select) &&
            tasto->modifiers() == Qt::NoModifier && riga >= 0) {
            scegli(riga, !scelte_[size_t(riga)]);
            return true;
        }
    }
    return QDialog::eventFilter(oggetto, evento);
}

void TDialogoVersioni::mostraRiga(int riga) {
    const bool valida = riga >= 0 && riga < tabella_->rowCount();
    allinea_ = true;
    sceltaPrimo_->setEnabled(valida);
    sceltaSecondo_->setEnabled(valida);
    if (valida)
        (scelte_[size_t(riga)] ? sceltaPrimo_ : sceltaSecondo_)->setChecked(true);
    allinea_ = false;
    testoPrimo_->setPlainText(valida ? voci_[size_t(riga)].primo : QString());
    testoSecondo_->setPlainText(valida ? voci_[size_t(riga)].secondo : QString());
}

// As large as the rows and the longest versions need, within bounds that leave the window
// behind in sight.
void TDialogoVersioni::dimensiona(const QString& text) {
    const QFontMetrics fm(testoPrimo_->font());
    const QFontMetrics fmTabella(tabella_->font());
    int larghezzaTitoli = 0;
    int larghezzaVersione = 0;
    qsizetype righeVersione = 1;
    for (size_t i = 0; i < std::min<size_t>(voci_.size(), 200); ++i) {
        larghezzaTitoli = std::max(larghezzaTitoli, fmTabella.horizontalAdvance(voci_[i].titolo));
        for (const QString* versione : {&voci_[i].primo, &voci_[i].secondo}) {
            const QStringList righe = versione->split(QLatin1Char('\n'));
            righeVersione = std::max(righeVersione, righe.size());
            for (qsizetype r = 0; r < std::min<qsizetype>(righe.size(), 200); ++r)
                larghezzaVersione = std::max(larghezzaVersione, fm.horizontalAdvance(righe[r]));
        }
    }
    const int larghezzaScelta =
        std::max(fmTabella.horizontalAdvance(primo_), fmTabella.horizontalAdvance(secondo_));
    const int larghezza =
        std::max({2 * (larghezzaVersione + 50) + 40, larghezzaTitoli + larghezzaScelta + 80,
                  fm.horizontalAdvance(text) / 2});
    // At most 8 rows and 20 lines of the versions in sight; the rest scrolls.
    const int altezzaTabella =
        tabella_->horizontalHeader()->sizeHint().height() +
        int(std::min<size_t>(voci_.size(), 8)) * tabella_->verticalHeader()->defaultSectionSize() +
        2 * tabella_->frameWidth() + 4;
    const int altezzaTesti = int(std::min<qsizetype>(righeVersione, 20)) * fm.lineSpacing() +
                             2 * testoPrimo_->frameWidth() + 16;
    const int resto =
        sizeHint().height() - tabella_->sizeHint().height() - testoPrimo_->sizeHint().height();
    QSize massimo(1000, 700);
    if (const QScreen* schermo = QGuiApplication::primaryScreen())
        massimo = massimo.boundedTo(schermo->availableGeometry().size() * 9 / 10);
    resize(std::clamp(larghezza, std::min(560, massimo.width()), massimo.width()),
           std::clamp(resto + altezzaTabella + altezzaTesti, std::min(360, massimo.height()),
                      massimo.height()));
}

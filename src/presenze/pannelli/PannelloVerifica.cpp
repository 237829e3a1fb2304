// The review's lists filled on demand and refreshed per employee, their copies as text and
// CSV, the summary, and the review shown before a save.

#include "presenze/pannelli/PannelloVerifica.h"

#include "presenze/model/documentopresenze.h"
#include "presenze/model/verifica/verificapresenze.h"
#include "JSON/conteggio.h"
#include "JSON/userinterface.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Roles of an entry: the employee, the day and the causale it names; whether its lines are
// there yet.
constexpr int kDipendente = Qt::UserRole;
// A value of 0 under kGiorno or kCausale means that the entry names no day or causale, as on the
// employees' own entries.
constexpr int kGiorno = Qt::UserRole + 1;
constexpr int kCausale = Qt::UserRole + 2;
// Set on the employees' entries alone: aggiornaDipendente() puts it to false, riempi() to true.
// Single lines and the summary have no value here, which reads as false, so riempi() must tell
// them apart by other means.
constexpr int kRiempita = Qt::UserRole + 3;

// A line of the review cut by the dock's width shows whole as the hint under the pointer.
class TSuggerimentoRiga final : public QObject {
public:
    // The list is the parent, so it deletes the filter with itself. The filter sits on the
    // viewport because an item view gets its pointer and hint events there, not on the outer
    // widget.
    explicit TSuggerimentoRiga(QTreeWidget* lista) : QObject(lista), FLista(lista) {
        lista->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (evento->type() != QEvent::ToolTip || oggetto != FLista->viewport())
            return false;
        const QPoint punto = static_cast<QHelpEvent*>(evento)->pos();
        const QTreeWidgetItem* voce = FLista->itemAt(punto);
        // An empty area has no text to show, and an entry with a hint of its own is left to the
        // view's usual handling.
        if (voce == nullptr || !voce->toolTip(0).isEmpty())
            return false;
        const QRect riga = FLista->visualItemRect(voce);
        // The left edge of the row includes its indentation, so it counts as used width. A text of
        // 300 pixels starting at 20 needs 320: in a viewport 310 wide the hint appears, in one 330
        // wide it does not.
        if (FLista->fontMetrics().horizontalAdvance(voce->text(0)) + riga.left() <=
            FLista->viewport()->width())
            return false;
        // With the row's rectangle given, the hint goes away when the pointer leaves that row.
        QToolTip::showText(static_cast<QHelpEvent*>(evento)->globalPos(), voce->text(0),
                           FLista->viewport(), riga);
        // Handled here, so the view does not process the same hint event again.
        return true;
    }

private:
    QTreeWidget* FLista;
};

QTreeWidget* nuovaLista(QWidget* parent, const QString& nome) {
    auto* t = new QTreeWidget(parent);
    t->setObjectName(nome);
    t->setAccessibleName(nome);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    // The view may then measure one row and use its height for the others, so entries have to stay
    // one line high.
    t->setUniformRowHeights(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    // No pointer is kept: the list owns the filter through the parent link.
    new TSuggerimentoRiga(t);
    return t;
}

// The new entry belongs to no list yet; the caller must insert it or add it to a parent, which
// then owns it.
QTreeWidgetItem* nuovaVoce(const QString& testo, int dipendente, int giorno, int causale) {
    auto* v = new QTreeWidgetItem(QStringList{testo});
    v->setData(0, kDipendente, dipendente);
    v->setData(0, kGiorno, giorno);
    v->setData(0, kCausale, causale);
    return v;
}

} // namespace

// Both the review and the document are kept by reference, so they must outlive the panel. The
// names are moved in and belong to it.
TPannelloVerifica::TPannelloVerifica(TVerificaPresenze& verifica,
                                     const TDocumentoPresenze& documento, TNomiVerifica nomi,
                                     QWidget* parent)
    : QWidget(parent), FVerifica(verifica), FDocumento(documento), FNomi(std::move(nomi)) {
    setObjectName(QStringLiteral("PannelloVerifica"));
    setAccessibleName(QStringLiteral("Verifica"));
    auto* layout = new QVBoxLayout(this);
    FTitoloModifiche = new QLabel(this);
    FTitoloModifiche->setObjectName(QStringLiteral("lbModifiche"));
    FModifiche = nuovaLista(this, QStringLiteral("Modifiche dal caricamento"));
    FTitoloModifiche->setBuddy(FModifiche);
    FTitoloAnomalie = new QLabel(this);
    FTitoloAnomalie->setObjectName(QStringLiteral("lbAnomalie"));
    FAnomalie = nuovaLista(this, QStringLiteral("Anomalie"));
    FTitoloAnomalie->setBuddy(FAnomalie);
    layout->addWidget(FTitoloModifiche);
    layout->addWidget(FModifiche, 1);
    layout->addWidget(FTitoloAnomalie);
    layout->addWidget(FAnomalie, 1);

    auto* basso = new QHBoxLayout;
    auto* testo = new QPushButton(QStringLiteral("Copia testo"), this);
    testo->setObjectName(QStringLiteral("btCopiaTesto"));
    testo->setAccessibleName(testo->text());
    auto* csv = new QPushButton(QStringLiteral("Copia CSV"), this);
    csv->setObjectName(QStringLiteral("btCopiaCsv"));
    csv->setAccessibleName(csv->text());
    FRivedi = new QCheckBox(QStringLiteral("Rivedi prima di salvare"), this);
    FRivedi->setObjectName(QStringLiteral("cbRivediPrimaDiSalvare"));
    FRivedi->setAccessibleName(FRivedi->text());
    basso->addWidget(testo);
    basso->addWidget(csv);
    basso->addStretch(1);
    basso->addWidget(FRivedi);
    layout->addLayout(basso);

    connect(testo, &QPushButton::clicked, this, &TPannelloVerifica::copiaTesto);
    connect(csv, &QPushButton::clicked, this, &TPannelloVerifica::copiaCsv);
    // Both lists share the same two handlers; riempi() finds out which list it serves from the
    // entry itself.
    for (QTreeWidget* t : {FModifiche, FAnomalie}) {
        connect(t, &QTreeWidget::itemExpanded, this, &TPannelloVerifica::riempi);
        connect(t, &QTreeWidget::itemActivated, this, &TPannelloVerifica::attivata);
    }
    // A review redone as a whole rebuilds both lists, while a review of some employees touches
    // their entries alone and leaves the others open or closed as they were.
    connect(&FVerifica, &TVerificaPresenze::verificaRifatta, this, &TPannelloVerifica::rifai);
    connect(&FVerifica, &TVerificaPresenze::dipendentiVerificati, this,
            &TPannelloVerifica::aggiorna);
    // The review may already hold results that were signalled before these connections existed.
    rifai();
}

TPannelloVerifica::~TPannelloVerifica() = default;

void TPannelloVerifica::entra() {
    // The summary is a top-level entry too, so it counts here and can become the current one.
    QTreeWidget* lista = FModifiche->topLevelItemCount() > 0 ? FModifiche : FAnomalie;
    if (lista->currentItem() == nullptr && lista->topLevelItemCount() > 0)
        lista->setCurrentItem(lista->topLevelItem(0));
    lista->setFocus(Qt::ShortcutFocusReason);
}

// Worked out afresh from the review and not read from the lists, so the lines of entries nobody
// has opened are included in the copies and in the question before a save.
std::vector<TRigaVerifica> TPannelloVerifica::righe() const {
    return righeVerifica(FVerifica, FDocumento, FNomi);
}

void TPannelloVerifica::copiaTesto() {
    QGuiApplication::clipboard()->setText(testoVerifica(righe()));
}

void TPannelloVerifica::copiaCsv() {
    const std::vector<TRigaVerifica> r = righe();
    // The clipboard takes ownership of this object in setMimeData(), so it must not be deleted
    // here.
    auto* dati = new QMimeData;
    const QString csv = csvVerifica(r);
    dati->setText(csv);
    dati->setData(QStringLiteral("text/csv"), csv.toUtf8());
    QGuiApplication::clipboard()->setMimeData(dati);
}

// The lines of one employee for one list; empty when the document has no such employee or the
// review holds nothing for it.
std::vector<TRigaVerifica> TPannelloVerifica::righeDi(Lista lista, int dipendente) const {
    const TDipendenteCompatto* dip = FDocumento.compatto(dipendente);
    if (dip == nullptr)
        return {};
    if (lista == Modifiche) {
        const auto i = FVerifica.modifiche().find(dipendente);
        return i != FVerifica.modifiche().end() ? righeModifiche(dipendente, *dip, i->second, FNomi)
                                                : std::vector<TRigaVerifica>{};
    }
    const auto i = FVerifica.anomalie().find(dipendente);
    return i != FVerifica.anomalie().end() ? righeAnomalie(dipendente, *dip, i->second)
                                           : std::vector<TRigaVerifica>{};
}

// Rebuilds everything: first the lists and the pointers into them are emptied, then one entry per
// employee is made, and the summary comes last because its titles count those entries.
void TPannelloVerifica::rifai() {
    for (QTreeWidget* t : {FModifiche, FAnomalie})
        t->clear();
    // clear() has just deleted the summary and the employees' entries. The pointers to them must
    // go before aggiornaDipendente() looks an employee up, or it would reuse a deleted entry.
    FRiepilogo = nullptr;
    for (auto& voci : FVoci)
        voci.clear();
    for (const auto& [i, m] : FVerifica.modifiche())
        aggiornaDipendente(Modifiche, i);
    for (const auto& [i, a] : FVerifica.anomalie())
        aggiornaDipendente(Anomalie, i);
    aggiornaRiepilogo();
}

void TPannelloVerifica::aggiorna(const std::vector<int>& dipendenti) {
    // Both lists are looked at for each employee, since a new result can add an entry to one and
    // empty the other.
    for (const int i : dipendenti) {
        aggiornaDipendente(Modifiche, i);
        aggiornaDipendente(Anomalie, i);
    }
    // Once after the loop, as the totals cover the whole month and not single employees.
    aggiornaRiepilogo();
}

// Brings one employee's entry in line with the review: removed when nothing is left, reused when
// present, otherwise created in its place. The lines themselves are left to riempi().
void TPannelloVerifica::aggiornaDipendente(Lista lista, int dipendente) {
    QTreeWidget* t = lista == Modifiche ? FModifiche : FAnomalie;
    std::map<int, QTreeWidgetItem*>& voci = FVoci[lista];
    std::size_t quante = 0;
    if (lista == Modifiche) {
        const auto i = FVerifica.modifiche().find(dipendente);
        if (i != FVerifica.modifiche().end())
            quante = i->second.numero();
    } else {
        const auto i = FVerifica.anomalie().find(dipendente);
        if (i != FVerifica.anomalie().end())
            quante = i->second.size();
    }
    const auto trovata = voci.find(dipendente);
    if (quante == 0) {
        if (trovata != voci.end()) {
            // Deleting a top-level entry also takes it out of its list, along with its lines. The
            // map's pointer is dropped right after.
            delete trovata->second;
            voci.erase(trovata);
        }
        return;
    }
    QTreeWidgetItem* voce = nullptr;
    // The entry itself is kept, so it stays open or closed and holds its place; its old lines are
    // taken out and deleted.
    if (trovata != voci.end()) {
        voce = trovata->second;
        qDeleteAll(voce->takeChildren());
    } else {
        // Day 0 and causale 0: activating this entry names the employee alone.
        voce = nuovaVoce(QString(), dipendente, 0, 0);
        // The entry has no children until it is opened. Without a forced arrow it would look like
        // a leaf, could not be expanded, and riempi() would not be called.
        voce->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        // In document order (the summary stays on top of the changes).
        const auto dopo = voci.upper_bound(dipendente);
        // The place comes from the next higher employee's index in the list, which already counts
        // the summary. With the summary at 0 and employees 2 and 7 at 1 and 2, employee 5 goes in
        // at 2, before 7. With no higher employee it goes to the end.
        t->insertTopLevelItem(dopo != voci.end() ? t->indexOfTopLevelItem(dopo->second)
                                                 : t->topLevelItemCount(),
                              voce);
        voci.emplace(dipendente, voce);
    }
    const TDipendenteCompatto* dip = FDocumento.compatto(dipendente);
    const QString chi = dip != nullptr ? nomeDipendente(*dip) : QString();
    // The count comes from the review, so a closed entry shows it before its lines exist.
    voce->setText(0, chi + QStringLiteral(": ") +
                         (lista == Modifiche ? conteggio(qint64(quante), QStringLiteral("modifica"),
                                                         QStringLiteral("modifiche"))
                                             : conteggio(qint64(quante), QStringLiteral("anomalia"),
                                                         QStringLiteral("anomalie"))));
    // Must come before riempi(), which returns at once for an entry marked as filled.
    voce->setData(0, kRiempita, false);
    // An entry that is already open sends no new expansion signal, so its lines are made here.
    if (voce->isExpanded())
        riempi(voce);
}

// Makes the lines of an employee's entry the first time it is opened. An entry with a parent is a
// line, and the summary is filled by aggiornaRiepilogo(), so both are left alone.
void TPannelloVerifica::riempi(QTreeWidgetItem* voce) {
    if (voce == nullptr || voce->parent() != nullptr || voce == FRiepilogo ||
        voce->data(0, kRiempita).toBool())
        return;
    const Lista lista = voce->treeWidget() == FModifiche ? Modifiche : Anomalie;
    QList<QTreeWidgetItem*> figli;
    for (const TRigaVerifica& r : righeDi(lista, voce->data(0, kDipendente).toInt()))
        figli << nuovaVoce(r.testo, r.dipendente, r.giorno, r.causale);
    voce->addChildren(figli);
    voce->setData(0, kRiempita, true);
}

void TPannelloVerifica::aggiornaRiepilogo() {
    const std::vector<TRigaVerifica> righe = righeRiepilogo(FVerifica.riepilogo(), FNomi);
    if (righe.empty()) {
        // Deleting the entry removes it from the list; the pointer is reset so that the next
        // non-empty summary creates a new one.
        delete FRiepilogo;
        FRiepilogo = nullptr;
    } else {
        if (FRiepilogo == nullptr) {
            FRiepilogo =
                new QTreeWidgetItem(QStringList{QStringLiteral("Riepilogo per tipologia")});
            FModifiche->insertTopLevelItem(0, FRiepilogo);
            // Expansion needs the entry to be in a list already. It is done at creation only, so a
            // summary the user has closed stays closed through later refreshes.
            FRiepilogo->setExpanded(true);
        }
        qDeleteAll(FRiepilogo->takeChildren());
        for (const TRigaVerifica& r : righe)
            FRiepilogo->addChild(
                new QTreeWidgetItem(QStringList{r.chi + QStringLiteral(": ") + r.testo}));
    }
    // The two titles count different things: employees for the changes, single anomalies for the
    // others. Two employees with 3 and 1 anomalies give 4 in the second title. The first relies on
    // FVoci, so the entries must be up to date before this runs.
    const std::size_t modificati = FVoci[Modifiche].size();
    std::size_t anomalie = 0;
    for (const auto& [i, a] : FVerifica.anomalie())
        anomalie += a.size();
    FTitoloModifiche->setText(modificati == 0
                                  ? QStringLiteral("Modifiche dal caricamento: nessuna")
                                  : QStringLiteral("Modifiche dal caricamento: ") +
                                        conteggio(qint64(modificati), QStringLiteral("dipendente"),
                                                  QStringLiteral("dipendenti")));
    FTitoloAnomalie->setText(anomalie == 0 ? QStringLiteral("Anomalie: nessuna")
                                           : QStringLiteral("Anomalie: %1").arg(anomalie));
}

void TPannelloVerifica::attivata(QTreeWidgetItem* voce) {
    // The summary and its lines carry no employee, and their missing data would read as 0, the
    // position of a real employee.
    if (voce == nullptr || voce == FRiepilogo || voce->parent() == FRiepilogo)
        return;
    Q_EMIT rigaScelta(voce->data(0, kDipendente).toInt(), voce->data(0, kGiorno).toInt(),
                      voce->data(0, kCausale).toInt());
}

bool TPannelloVerifica::confermaSalvataggio() {
    if (!FRivedi->isChecked() || !FDocumento.isCaricato())
        return true;
    // Updated before righe() reads the review, as the question's text is built from what the
    // review holds at that moment.
    FVerifica.aggiorna();
    // Any answer other than Yes stops the save.
    return TUserInterface::current().domanda(
               QStringLiteral("Verifica delle presenze prima del salvataggio."),
               testoVerifica(righe()), QStringLiteral("Salva comunque"),
               QStringLiteral("Torna alle presenze")) == TUserInterface::Yes;
}

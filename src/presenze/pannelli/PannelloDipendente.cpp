// The employee panel's header fields and notes, its grid, the employee shown in both, and the
// height buttons of the splitter.

#include "presenze/pannelli/PannelloDipendente.h"

#include "presenze/griglie/GrigliaDipendenteModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/model/ObjDipendenteU.h"
#include "presenze/model/documentopresenze.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kAltezzaIntestazione = 73;

// The visible text doubles as the accessible name; the parent owns the label.
QLabel* didascalia(QWidget* parent, const QString& testo) {
    auto* l = new QLabel(testo, parent);
    l->setAccessibleName(testo);
    return l;
}

// A read-only field of the header: menu background, bold.
QLineEdit* campo(QWidget* parent, const QString& nome, const QString& accessibile) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setAccessibleName(accessibile);
    e->setReadOnly(true);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, QApplication::palette("QMenu").color(QPalette::Window));
    e->setPalette(p);
    QFont f = e->font();
    f.setBold(true);
    e->setFont(f);
    return e;
}

// The action belongs to the parent and is only created here. Its object name lets it be found, and
// its text serves as the hint too.
QAction* azione(QObject* parent, const QString& nome, const QString& testo) {
    auto* a = new QAction(testo, parent);
    a->setObjectName(nome);
    a->setToolTip(testo);
    return a;
}

// "assunzione" and "licenziamento" as dd/mm/yyyy; empty when missing or not a date.
QString testoData(const TJson& dip, std::string_view membro) {
    const TJson* v = jMember(dip, membro);
    if (v == nullptr || !v->is_string())
        return {};
    // Only the first ten characters count, so a time after the date does no harm:
    // "2024-03-05T00:00:00" is cut to "2024-03-05" and shown as "05/03/2024".
    const QDate d =
        QDate::fromString(QString::fromStdString(v->get<std::string>()).left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

TPannelloDipendente::TPannelloDipendente(TDocumentoPresenze& documento, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("PanGrDip"));
    setAccessibleName(QStringLiteral("Presenze del dipendente"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PnlAna = new QWidget(this);
    PnlAna->setObjectName(QStringLiteral("PnlAna"));
    PnlAna->setFixedHeight(kAltezzaIntestazione);
    auto* griglia = new QGridLayout(PnlAna);
    griglia->setContentsMargins(4, 2, 4, 2);
    griglia->setHorizontalSpacing(4);
    griglia->setVerticalSpacing(1);
    lbCOGNOME = campo(PnlAna, QStringLiteral("lbCOGNOME"), QStringLiteral("Cognome"));
    lbNOME = campo(PnlAna, QStringLiteral("lbNOME"), QStringLiteral("Nome"));
    lbCODICE = campo(PnlAna, QStringLiteral("lbCODICE"), QStringLiteral("Codice"));
    lbCF = campo(PnlAna, QStringLiteral("lbCF"), QStringLiteral("Codice fiscale"));
    lbDAL = campo(PnlAna, QStringLiteral("lbDAL"), QStringLiteral("In forza Dal"));
    lbAL = campo(PnlAna, QStringLiteral("lbAL"), QStringLiteral("Al"));
    lbINQUADRAMENTO =
        campo(PnlAna, QStringLiteral("lbINQUADRAMENTO"), QStringLiteral("Inquadramento"));
    lbCOMUNICAZIONI = new QPlainTextEdit(PnlAna);
    lbCOMUNICAZIONI->setObjectName(QStringLiteral("lbCOMUNICAZIONI"));
    lbCOMUNICAZIONI->setAccessibleName(QStringLiteral("Comunicazioni"));
    lbCOMUNICAZIONI->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next widget instead of entering a tab character, and the loss of focus
    // then stores the notes.
    lbCOMUNICAZIONI->setTabChangesFocus(true);
    // The text box has no signal for losing the focus, so eventFilter() watches for it.
    lbCOMUNICAZIONI->installEventFilter(this);
    lbCODICE->setFixedWidth(60);
    lbDAL->setFixedWidth(80);
    lbAL->setFixedWidth(80);
    // In a narrow window (the review beside it) the names keep enough room to be read; the
    // tax code and the grade give way first, and every field tells its whole text as hint.
    lbCF->setMinimumWidth(60);
    lbCF->setMaximumWidth(170);
    // The least width is measured in the panel's font, so it grows with the font size.
    for (QLineEdit* e : {lbCOGNOME, lbNOME})
        e->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Mmmmmm")));
    lbINQUADRAMENTO->setMinimumWidth(40);
    lbCOMUNICAZIONI->setMinimumWidth(60);
    griglia->addWidget(didascalia(PnlAna, QStringLiteral("Dipendente")), 0, 0, 1, 4);
    griglia->addWidget(didascalia(PnlAna, QStringLiteral("In forza Dal")), 0, 4);
    griglia->addWidget(didascalia(PnlAna, QStringLiteral("Al")), 0, 5);
    griglia->addWidget(didascalia(PnlAna, QStringLiteral("Inquadramento")), 0, 6);
    griglia->addWidget(didascalia(PnlAna, QStringLiteral("Comunicazioni")), 0, 7);
    // The fields fill columns 0 to 6 of row 1 in this order, under the captions of row 0:
    // "Dipendente" spans the first four, and the others have one each.
    int colonna = 0;
    for (QLineEdit* e : {lbCOGNOME, lbNOME, lbCODICE, lbCF, lbDAL, lbAL, lbINQUADRAMENTO})
        griglia->addWidget(e, 1, colonna++, Qt::AlignTop);
    griglia->addWidget(lbCOMUNICAZIONI, 1, 7, 2, 1);
    // Room left over goes mostly to the notes, some to the names, the tax code (up to its
    // whole length) and the grade; short of room they give way down to their least widths.
    for (const int c : {0, 1, 6})
        griglia->setColumnStretch(c, 1);
    // Weights share out the spare width: tax code and notes 4 each, surname, name and grade 1
    // each. The code and the two dates have fixed widths and take none.
    griglia->setColumnStretch(3, 4);
    griglia->setColumnStretch(7, 4);
    // Row 2 holds nothing but the lower part of the notes box, so the spare height goes there and
    // the fields stay up under their captions.
    griglia->setRowStretch(2, 1);
    layout->addWidget(PnlAna);

    grDip = new TGrigliaPresenzeView(this);
    grDip->setObjectName(QStringLiteral("grDip"));
    grDip->setAccessibleName(QStringLiteral("Causali del dipendente"));
    grDip->setNomiVisteFisse(QStringLiteral("Giorni e ore lavorabili"), QStringLiteral("Causali"),
                             QStringLiteral("Intestazione"));
    FGrDipModel = new TGrigliaDipendenteModel(this);
    FGrDipModel->setDocumento(&documento);
    grDip->setModel(FGrDipModel);
    // The editor is always there: typing, F2 or a double click open it.
    grDip->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    layout->addWidget(grDip, 1);
    // Where the grid is hidden, the header stays on top.
    layout->addStretch(0);

    btDip = azione(this, QStringLiteral("btDip"), QStringLiteral("Dipendente"));
    btDip->setCheckable(true);
    // Checked before the connections below are made, so that this first change does not run
    // btDipClick() and emit visibilitaCambiata during construction.
    btDip->setChecked(true);
    btGrDiv13 = azione(this, QStringLiteral("btGrDiv13"), QStringLiteral("1/3"));
    btGrDiv12 = azione(this, QStringLiteral("btGrDiv12"), QStringLiteral("1/2"));
    btGrDiv23 = azione(this, QStringLiteral("btGrDiv23"), QStringLiteral("2/3"));
    btGrDivAut = azione(this, QStringLiteral("btGrDivAut"), QStringLiteral("Aut"));
    btGrDivAut->setCheckable(true);
    // toggled also fires when code changes the check state, so the panel follows the action
    // however it is changed.
    connect(btDip, &QAction::toggled, this, &TPannelloDipendente::btDipClick);
    connect(btGrDiv13, &QAction::triggered, this, [this] { btGrDivClick(0.33); });
    connect(btGrDiv12, &QAction::triggered, this, [this] { btGrDivClick(0.5); });
    connect(btGrDiv23, &QAction::triggered, this, [this] { btGrDivClick(0.66); });
    // When triggered arrives the check state has already changed: switching "Aut" on asks for the
    // height at once, switching it off asks for nothing.
    connect(btGrDivAut, &QAction::triggered, this, &TPannelloDipendente::altezzaGrDipAut);
}

// btDip is left out on purpose of this list: btDipClick() hides these actions along with the
// panel, and the toggle must remain to bring it back.
QList<QAction*> TPannelloDipendente::azioniAltezza() const {
    return {btGrDiv13, btGrDiv12, btGrDiv23, btGrDivAut};
}

// --- Showing an employee -----------------------------------------------------------

bool TPannelloDipendente::isVisibleGrDip() const {
    // Tells the state of the toggle, not whether the grid itself is visible:
    // abilitaGrigliaDipendente() may have hidden the grid while this is still true.
    return btDip->isChecked();
}

bool TPannelloDipendente::isGrDipWithFocus() const {
    const QWidget* f = QApplication::focusWidget();
    // An open cell editor is a descendant of the grid and holds the focus in its place, so
    // descendants count as well.
    return f != nullptr && (f == grDip || grDip->isAncestorOf(f));
}

// Without an employee the members are looked up in an empty value, so the same code blanks each
// field, and the notes become read-only.
void TPannelloDipendente::mostraIntestazioneDipendente(const TObjDipendente* o) {
    const TJson empty;
    const TJson& dip = o != nullptr ? o->dipendente() : empty;
    const auto mostra = [](QLineEdit* e, const QString& testo) {
        e->setText(testo);
        e->setCursorPosition(0);
        e->setToolTip(testo);
    };
    mostra(lbCOGNOME, jText(jMember(dip, K_Cognome)));
    mostra(lbNOME, jText(jMember(dip, K_Nome)));
    mostra(lbCODICE, jText(jMember(dip, K_Codice)));
    mostra(lbCF, jText(jMember(dip, K_CodiceFiscale)));
    mostra(lbINQUADRAMENTO, jText(jMember(dip, K_Inquadramento)));
    mostra(lbDAL, testoData(dip, K_Assunzione));
    mostra(lbAL, testoData(dip, K_Licenziamento));
    // A text longer than its field shows from its beginning, not from its end.
    for (QLineEdit* e : {lbCOGNOME, lbNOME, lbCODICE, lbCF, lbDAL, lbAL, lbINQUADRAMENTO})
        e->setCursorPosition(0);
    // The text is read just as lbCOMUNICAZIONIExit() reads it for its comparison, so notes shown
    // and left alone are not taken for an edit.
    lbCOMUNICAZIONI->setPlainText(jText(jMember(dip, K_Comunicazioni)));
    // A locked employee's notes are shown, not written: the lock stays.
    lbCOMUNICAZIONI->setReadOnly(o == nullptr || jInt(jMember(dip, K_Stato)) == C_BustaEmessa);
}

// The header and the model must move to the same employee together, because the notes box writes
// to the one the model holds. The height comes last, since it counts the rows of the employee just
// loaded.
void TPannelloDipendente::mostraDipendente(const TObjDipendente& o) {
    mostraIntestazioneDipendente(&o);
    FGrDipModel->mostra(int(o.indice()));
    abilitaGrigliaDipendente(!FGrDipModel->isSoloAnnotazioni());
    altezzaGrDipAut();
}

void TPannelloDipendente::ClearGrigliaDipendente() {
    FGrDipModel->clear();
    mostraIntestazioneDipendente(nullptr);
}

// Hides the grid alone; the header with the notes stays in view.
void TPannelloDipendente::abilitaGrigliaDipendente(bool attiva) {
    grDip->setVisible(attiva);
}

// --- Height and visibility ---------------------------------------------------------

void TPannelloDipendente::altezzaGrDipAut() {
    if (!btGrDivAut->isChecked())
        return;
    // Fifteen pixels a row, 65 more and the header: ten rows ask for 150 + 65 + 73 = 288. This is
    // only a request, and the receiver of the signal does the resizing.
    Q_EMIT altezzaRichiesta(15 * FGrDipModel->rowCount() + 65 + PnlAna->height());
}

void TPannelloDipendente::btGrDivClick(double frazione) {
    // The fraction is of the parent's height, cut to whole pixels: half of 701 asks for 350.
    // Without a parent nothing is asked.
    if (const QWidget* area = parentWidget())
        Q_EMIT altezzaRichiesta(int(area->height() * frazione));
}

void TPannelloDipendente::btDipClick(bool giu) {
    // The panel and its actions change before the signal goes out, so a receiver finds them in
    // their new state.
    setVisible(giu);
    for (QAction* a : azioniAltezza())
        a->setVisible(giu);
    Q_EMIT visibilitaCambiata(giu);
}

// --- Notes -----------------------------------------------------------------------

void TPannelloDipendente::lbCOMUNICAZIONIExit() {
    // The notes go to the employee held by the model; with none, or with the box read-only,
    // nothing is written.
    TObjDipendente* o = FGrDipModel->getODip();
    if (o == nullptr || lbCOMUNICAZIONI->isReadOnly())
        return;
    const QString testo = lbCOMUNICAZIONI->toPlainText();
    // Leaving the box without a change is no edit.
    if (testo == jText(jMember(o->dipendente(), K_Comunicazioni)))
        return;
    o->setComunicazioni(testo);
    // Marked as modified before the signal, so that listeners already find the change recorded.
    o->segnaModificato();
    Q_EMIT comunicazioniModificate();
}

bool TPannelloDipendente::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbCOMUNICAZIONI) {
        // The focus is also lost when the window is deactivated, so the notes are stored then too.
        // The event is not consumed: the box still handles it itself.
        if (event->type() == QEvent::FocusOut)
            lbCOMUNICAZIONIExit();
    }
    return QWidget::eventFilter(watched, event);
}

// Attendance window: the panel of one employee under the per-causale grid — its header,
// the per-employee grid, its height and the mouse over it.
#include "presenze/FormPresenzeU.h"
#include "presenze/GrigliaDipendenteModel.h"
#include "presenze/GrigliaPresenzeModel.h"
#include "presenze/GrigliaPresenzeView.h"
#include "presenze/PannelloOre.h"
#include "presenze/model/documentopresenze.h"
#include "JSON/memtable.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using D = TGrigliaDipendenteModel;

constexpr int kAltezzaIntestazione = 73;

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

// "assunzione" and "licenziamento" as dd/mm/yyyy; empty when missing or not a date.
QString testoData(const TJson& dip, std::string_view membro) {
    const TJson* v = jMember(dip, membro);
    if (v == nullptr || !v->is_string())
        return {};
    const QDate d =
        QDate::fromString(QString::fromStdString(v->get<std::string>()).left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

QWidget* TFormPresenze::buildPannelloDipendente(QWidget* parent) {
    auto* pannello = new QWidget(parent);
    pannello->setObjectName(QStringLiteral("PanGrDip"));
    pannello->setAccessibleName(QStringLiteral("Presenze del dipendente"));
    auto* layout = new QVBoxLayout(pannello);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PnlAna = new QWidget(pannello);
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
    lbCOMUNICAZIONI->setTabChangesFocus(true);
    lbCOMUNICAZIONI->installEventFilter(this);
    lbCODICE->setFixedWidth(60);
    lbDAL->setFixedWidth(80);
    lbAL->setFixedWidth(80);
    lbCF->setFixedWidth(170);
    griglia->addWidget(didascalia(PnlAna, QStringLiteral("Dipendente")), 0, 0, 1, 4);
    griglia->addWidget(didascalia(PnlAna, QStringLiteral("In forza Dal")), 0, 4);
    griglia->addWidget(didascalia(PnlAna, QStringLiteral("Al")), 0, 5);
    griglia->addWidget(didascalia(PnlAna, QStringLiteral("Inquadramento")), 0, 6);
    griglia->addWidget(didascalia(PnlAna, QStringLiteral("Comunicazioni")), 0, 7);
    int colonna = 0;
    for (QLineEdit* e : {lbCOGNOME, lbNOME, lbCODICE, lbCF, lbDAL, lbAL, lbINQUADRAMENTO})
        griglia->addWidget(e, 1, colonna++, Qt::AlignTop);
    griglia->addWidget(lbCOMUNICAZIONI, 1, 7, 2, 1);
    griglia->setColumnStretch(7, 1);
    griglia->setRowStretch(2, 1);
    layout->addWidget(PnlAna);

    grDip = new TGrigliaPresenzeView(pannello);
    grDip->setObjectName(QStringLiteral("grDip"));
    grDip->setAccessibleName(QStringLiteral("Causali del dipendente"));
    grDip->setNomiVisteFisse(QStringLiteral("Giorni e ore lavorabili"), QStringLiteral("Causali"),
                             QStringLiteral("Intestazione"));
    FGrDipModel = new TGrigliaDipendenteModel(this);
    FGrDipModel->setDocumento(FDocumento);
    grDip->setModel(FGrDipModel);
    // The editor is always there: typing, F2 or a double click open it.
    grDip->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    FGrDipModel->setScrittura(
        [this](int ARow, int ACol, const QVariant& valore, TGrigliaModel::TModoScrittura modo) {
            if (modo == TGrigliaModel::TModoScrittura::Digitata)
                grDipCellValidate(ACol, ARow, valore.toString());
            else
                setOreToCellDip(ACol, ARow, valore.toDouble());
        });
    connect(grDip->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { setModificaPossibile(!isSelezioneDipendente()); });
    layout->addWidget(grDip, 1);
    // Where the grid is hidden, the header stays on top.
    layout->addStretch(0);
    return pannello;
}

// --- Showing an employee -----------------------------------------------------------

bool TFormPresenze::isVisibleGrDip() const {
    return btDip->isChecked();
}

bool TFormPresenze::isGrDipWithFocus() const {
    const QWidget* f = QApplication::focusWidget();
    return f != nullptr && (f == grDip || grDip->isAncestorOf(f));
}

void TFormPresenze::SelDipendente(int ARow) {
    if (!isVisibleGrDip() || FGrModel->getODip(ARow) == nullptr)
        return;
    mostraGrigliaDipendente(ARow);
    evidenziaDipendente(ARow);
}

void TFormPresenze::evidenziaDipendente(int ARow) {
    FGrModel->evidenziaDipendente(ARow);
}

void TFormPresenze::mostraIntestazioneDipendente(const TObjDipendente* o) {
    const TJson empty;
    const TJson& dip = o != nullptr ? o->dipendente() : empty;
    lbCOGNOME->setText(jText(jMember(dip, K_Cognome)));
    lbNOME->setText(jText(jMember(dip, K_Nome)));
    lbCODICE->setText(jText(jMember(dip, K_Codice)));
    lbCF->setText(jText(jMember(dip, K_CodiceFiscale)));
    lbINQUADRAMENTO->setText(jText(jMember(dip, K_Inquadramento)));
    lbDAL->setText(testoData(dip, K_Assunzione));
    lbAL->setText(testoData(dip, K_Licenziamento));
    // A text longer than its field shows from its beginning, not from its end.
    for (QLineEdit* e : {lbCOGNOME, lbNOME, lbCODICE, lbCF, lbDAL, lbAL, lbINQUADRAMENTO})
        e->setCursorPosition(0);
    lbCOMUNICAZIONI->setPlainText(jText(jMember(dip, K_Comunicazioni)));
    // A locked employee's notes are shown, not written: the lock stays.
    lbCOMUNICAZIONI->setReadOnly(o == nullptr || jInt(jMember(dip, K_Stato)) == C_BustaEmessa);
}

void TFormPresenze::mostraGrigliaDipendente(int Arow) {
    TObjDipendente* o = FGrModel->getODip(Arow);
    if (o == nullptr)
        return;
    mostraIntestazioneDipendente(o);
    if (tipoCausaleText() == QLatin1String("0")) {
        tipoCausaleSel = TC_OreOrdinarie;
        setToolBar(sfSelezioneDipendente);
    } else {
        tipoCausaleSel = tipoCausaleText().toInt();
        setToolBar(sfSelezioneTipologia);
    }
    FGrDipModel->mostra(int(o->indice()));
    abilitaGrigliaDipendente(!FGrDipModel->isSoloAnnotazioni());
    {
        // The descriptions of one employee are one gesture: a failed lookup is told once.
        const TGesto gesto(*this);
        for (int r = D::kPrimaRigaCausale; r < FGrDipModel->rowCount(); ++r)
            mostraCausaleGrigliaDipendente(r);
    }
    altezzaGrDipAut();
}

void TFormPresenze::mostraCausaleGrigliaDipendente(int Arow) {
    // The row itself follows the causali list of the document; its description is asked.
    const TGesto gesto(*this);
    setDescrizioneCausale(Arow);
    altezzaGrDipAut();
}

void TFormPresenze::setDescrizioneCausale(int ARow) {
    TObjDipendente* o = FGrDipModel->getODip();
    const TObjCausale* oc = FGrDipModel->getOCau(ARow);
    if (o == nullptr || oc == nullptr)
        return;
    const int ccnl = o->getCCNL(o->primoGiorno());
    const int cod = oc->getCodice();
    if (ccnl == 0 || FGrDipModel->hasDescrizione(cod))
        return;
    cercaCausale(QStringLiteral("contratti/%1/causali/%2").arg(ccnl).arg(cod),
                 QStringLiteral("CODICE_CONTRATTO;CODICE"), QVariantList{ccnl, cod},
                 TJSONApiArgs{cod}, &TFormPresenze::getDescrizioneCausaleSuccess);
    // A failed lookup (already told) is not asked again while the employee is shown.
    if (!FGrDipModel->hasDescrizione(cod))
        FGrDipModel->setDescrizioneCausale(cod, QString());
}

void TFormPresenze::getDescrizioneCausaleSuccess(const TJSONApiArgs& AArgs) {
    TMemTable& causali = *FJdCausali->GetDataset();
    const TField* descrizione = causali.FindField(QStringLiteral("DESCRIZIONE"));
    FGrDipModel->setDescrizioneCausale(
        AArgs.value(0).toInt(),
        !causali.Eof() && descrizione != nullptr ? descrizione->AsString() : QString());
}

void TFormPresenze::ClearGrigliaDipendente() {
    FGrDipModel->clear();
    mostraIntestazioneDipendente(nullptr);
}

void TFormPresenze::abilitaGrigliaDipendente(bool attiva) {
    grDip->setVisible(attiva);
}

int TFormPresenze::fixedRowDip() const {
    return FGrModel->getODip(gr->currentIndex().row()) != nullptr && FGrDipModel->dipendente() >= 0
               ? FGrDipModel->righeFisse()
               : 2;
}

// --- Height of the panel -----------------------------------------------------------

void TFormPresenze::setAltezzaPannelloDip(int altezza) {
    const QList<int> sizes = FSplitter->sizes();
    if (sizes.size() != 2 || sizes[1] == altezza)
        return;
    const int totale = sizes[0] + sizes[1];
    FSplitter->setSizes({std::max(0, totale - altezza), altezza});
}

void TFormPresenze::altezzaGrDipAut() {
    if (btGrDivAut == nullptr || !btGrDivAut->isChecked())
        return;
    setAltezzaPannelloDip(15 * FGrDipModel->rowCount() + 65 + PnlAna->height());
}

void TFormPresenze::btGrDivClick(double frazione) {
    setAltezzaPannelloDip(int(FSplitter->height() * frazione));
}

void TFormPresenze::btDipClick(bool giu) {
    FPanelDip->setVisible(giu);
    btInsCau->setVisible(giu);
    btDelCau->setVisible(giu);
    for (QAction* a : {btGrDiv13, btGrDiv12, btGrDiv23, btGrDivAut})
        a->setVisible(giu);
}

// --- Mouse and notes ---------------------------------------------------------------

bool TFormPresenze::eventoPannelloDipendente(QObject* watched, QEvent* event) {
    if (watched == lbCOMUNICAZIONI) {
        if (event->type() == QEvent::FocusOut)
            lbCOMUNICAZIONIExit();
        return false;
    }
    return false;
}

void TFormPresenze::lbCOMUNICAZIONIExit() {
    TObjDipendente* o = FGrDipModel != nullptr ? FGrDipModel->getODip() : nullptr;
    if (o == nullptr || lbCOMUNICAZIONI->isReadOnly())
        return;
    const QString testo = lbCOMUNICAZIONI->toPlainText();
    // Leaving the box without a change is no edit.
    if (testo == jText(jMember(o->dipendente(), K_Comunicazioni)))
        return;
    o->setComunicazioni(testo);
    o->segnaModificato();
    if (!isDatiModificati())
        setPresenzeModificate(true);
    setToolBar(sfModifica);
    pushStato();
}

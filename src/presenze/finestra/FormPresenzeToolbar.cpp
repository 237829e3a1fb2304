// Attendance window: toolbar rows, body layout and the state machine.
#include "presenze/aziende/CompanySelector.h"
#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/finestra/PuntiRipristino.h"
#include "presenze/griglie/GeometriaGriglie.h"
#include "presenze/griglie/GrigliaDipendenteModel.h"
#include "presenze/griglie/GrigliaPresenzeModel.h"
#include "presenze/griglie/GrigliaPresenzeView.h"
#include "presenze/importazione/ImportaFile.h"
#include "presenze/model/ListaCircolareU.h"
#include "presenze/model/statisalvati.h"
#include "presenze/model/verifica/verificapresenze.h"
#include "presenze/pannelli/CausalButton.h"
#include "presenze/pannelli/PannelloDipendente.h"
#include "presenze/pannelli/PannelloOre.h"
#include "presenze/pannelli/PannelloVerifica.h"
#include "presenze/pannelli/StatusBar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <QVBoxLayout>
#include <initializer_list>
#include <utility>

namespace {

QToolBar* newRow(QMainWindow* window, const QString& name, bool breakBefore) {
    if (breakBefore)
        window->addToolBarBreak();
    auto* bar = new QToolBar(name, window);
    bar->setObjectName(name);
    bar->setAccessibleName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->toggleViewAction()->setEnabled(false);
    // A compact font keeps every row on a 1280-pixel screen.
    QFont font = bar->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    bar->setFont(font);
    window->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

QLabel* newLabel(QToolBar* bar, const QString& text) {
    auto* label = new QLabel(text, bar);
    label->setAccessibleName(text.trimmed());
    bar->addWidget(label);
    return label;
}

// A read-only combo box: the text is shown as set, the list offers the entries.
QComboBox* newPickList(QToolBar* bar, const QString& name, const QString& accessible, int width) {
    auto* combo = new QComboBox(bar);
    combo->setObjectName(name);
    combo->setAccessibleName(accessible);
    combo->setEditable(true);
    combo->lineEdit()->setReadOnly(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setFixedWidth(width);
    bar->addWidget(combo);
    return combo;
}

// An action on a toolbar row, reached with Tab as well, in the order of the rows.
void placeAction(QToolBar* bar, QAction* action) {
    bar->addAction(action);
    if (QWidget* w = bar->widgetForAction(action)) {
        w->setObjectName(action->objectName());
        w->setAccessibleName(action->text());
        w->setFocusPolicy(Qt::TabFocus);
    }
}

QToolButton* newPanelButton(QWidget* panel, const QString& name, const QString& caption, int left) {
    auto* b = new QToolButton(panel);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(caption);
    b->setAccessibleName(caption);
    b->setAutoRaise(true);
    b->move(left, 3);
    return b;
}

} // namespace

QAction* TFormPresenze::addButton(QToolBar* bar, const QString& name, const QString& caption,
                                  bool separatorBefore) {
    if (separatorBefore)
        bar->addSeparator();
    auto* action = new QAction(caption, bar);
    action->setObjectName(name);
    action->setToolTip(caption);
    placeAction(bar, action);
    return action;
}

QStringList TFormPresenze::nomiMesi() {
    return {QStringLiteral("Gennaio"), QStringLiteral("Febbraio"), QStringLiteral("Marzo"),
            QStringLiteral("Aprile"),  QStringLiteral("Maggio"),   QStringLiteral("Giugno"),
            QStringLiteral("Luglio"),  QStringLiteral("Agosto"),   QStringLiteral("Settembre"),
            QStringLiteral("Ottobre"), QStringLiteral("Novembre"), QStringLiteral("Dicembre")};
}

void TFormPresenze::buildToolbar() {
    // Row 1: period.
    QToolBar* row1 = newRow(this, QStringLiteral("Periodo"), false);
    newLabel(row1, QStringLiteral(" Presenze : Mese "));
    cbMese = newPickList(row1, QStringLiteral("cbMese"), QStringLiteral("Presenze : Mese"), 114);
    cbMese->addItems(nomiMesi());
    newLabel(row1, QStringLiteral(" Anno "));
    cbAnno = newPickList(row1, QStringLiteral("cbAnno"), QStringLiteral("Anno"), 61);
    auto* spacer = new QWidget(row1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row1->addWidget(spacer);
    btEsci = addButton(row1, QStringLiteral("btEsci"), QStringLiteral("Esci"), false);
    connect(btEsci, &QAction::triggered, this, &QWidget::close);

    // Row 2: company.
    QToolBar* row2 = newRow(this, QStringLiteral("Azienda"), true);
    newLabel(row2, QStringLiteral(" Aziende "));
    SelAziende = new TCompanySelector(row2);
    row2->addWidget(SelAziende);
    btApri = addButton(row2, QStringLiteral("btApri"), QStringLiteral("Carica presenze"), true);
    btStampaPresenze = addButton(row2, QStringLiteral("btStampaPresenze"),
                                 QStringLiteral("Stampa presenze"), true);
    btChiusuraLavori = addButton(row2, QStringLiteral("btChiusuraLavori"),
                                 QStringLiteral("Chiusura Lavori"), true);
    btChiusuraLavori->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    if (auto* w = qobject_cast<QToolButton*>(row2->widgetForAction(btChiusuraLavori)))
        w->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btVerifica = addButton(row2, QStringLiteral("btVerifica"), QStringLiteral("Verifica"), true);
    btVerifica->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    btVerifica->setShortcutContext(Qt::WindowShortcut);
    btVerifica->setToolTip(QStringLiteral("Modifiche e anomalie del mese (%1)")
                               .arg(btVerifica->shortcut().toString(QKeySequence::NativeText)));
    connect(btVerifica, &QAction::triggered, this, &TFormPresenze::mostraVerifica);
    connect(btApri, &QAction::triggered, this, &TFormPresenze::btApriClick);
    connect(btStampaPresenze, &QAction::triggered, this, &TFormPresenze::StampaPresenze);
    connect(btChiusuraLavori, &QAction::triggered, this, &TFormPresenze::ChiusuraLavori);
    connect(SelAziende, &TCompanySelector::accepted, this, &TFormPresenze::impostaAziendaCorrente);

    // Row 3: causale type and the month's end.
    QToolBar* row3 = newRow(this, QStringLiteral("Contratto"), true);
    newLabel(row3, QStringLiteral("Filtro Tipologia Causale "));
    btCauPrior =
        addButton(row3, QStringLiteral("btCauPrior"), QStringLiteral("Causale Precedente"), false);
    TipoCausale = new QComboBox(row3);
    TipoCausale->setObjectName(QStringLiteral("TipoCausale"));
    TipoCausale->setAccessibleName(QStringLiteral("Filtro Tipologia Causale"));
    TipoCausale->setMinimumWidth(170);
    row3->addWidget(TipoCausale);
    btCauNext =
        addButton(row3, QStringLiteral("btCauNext"), QStringLiteral("Causale Successiva"), false);
    // The steps through the types as arrows beside the list (their names in the hint and for
    // screen readers): the row's commands fit a window of 1024 points.
    for (const auto& [a, icona] : {std::pair{btCauPrior, QStyle::SP_ArrowLeft},
                                   std::pair{btCauNext, QStyle::SP_ArrowRight}}) {
        a->setIcon(style()->standardIcon(icona));
        if (auto* w = qobject_cast<QToolButton*>(row3->widgetForAction(a))) {
            w->setToolButtonStyle(Qt::ToolButtonIconOnly);
            w->setAccessibleName(a->text());
        }
    }
    btMostraTipoCausale = addButton(row3, QStringLiteral("btMostraTipoCausale"),
                                    QStringLiteral("Mostra Orari Tipologia Causale"), true);
    btAnnullaModifiche =
        addButton(row3, QStringLiteral("btAnnullaModifiche"),
                  QStringLiteral("Annulla modifiche e scegli altra azienda"), true);
    btSalva = addButton(row3, QStringLiteral("btSalva"),
                        QStringLiteral("Salva le presenze e scegli altra azienda"), true);
    btSalvaStato =
        addButton(row3, QStringLiteral("btSalvaStato"), QStringLiteral("Salva Stato"), true);
    btSalvaStato->setVisible(false);
    connect(btCauPrior, &QAction::triggered, this, &TFormPresenze::btCauPriorClick);
    connect(btCauNext, &QAction::triggered, this, &TFormPresenze::btCauNextClick);
    connect(btMostraTipoCausale, &QAction::triggered, this, &TFormPresenze::mostraTipoCausale);
    connect(TipoCausale, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            FTipoCausaleSenzaVoce = -1;
        TipoCausaleChange();
    });
    connect(btAnnullaModifiche, &QAction::triggered, this, &TFormPresenze::btAnnullaModificheClick);
    connect(btSalva, &QAction::triggered, this, &TFormPresenze::btSalvaClick);

    // Row 4: grid tools.
    QToolBar* row4 = newRow(this, QStringLiteral("ToolsGriglia"), true);
    btCopia = addButton(row4, QStringLiteral("btCopia"), QStringLiteral("Copia"), false);
    btIncollaRiga =
        addButton(row4, QStringLiteral("btIncollaRiga"), QStringLiteral("Incolla riga"), false);
    btIncollaColonna = addButton(row4, QStringLiteral("btIncollaColonna"),
                                 QStringLiteral("Incolla colonna"), false);
    btImportaFile =
        addButton(row4, QStringLiteral("btImportaFile"), QStringLiteral("Importa da file…"), true);
    connect(btImportaFile, &QAction::triggered, FImporta, &TImportaFile::importaDaFile);
    // The per-employee panel's: "Dipendente" and its height.
    row4->addSeparator();
    placeAction(row4, FPanelDip->azioneDipendente());
    row4->addSeparator();
    for (QAction* a : FPanelDip->azioniAltezza())
        placeAction(row4, a);
    btRipristino =
        addButton(row4, QStringLiteral("btRipristino"), QStringLiteral("Ripristino"), true);
    btRipristino->setCheckable(true);
    lsOldJson = new QComboBox(row4);
    lsOldJson->setObjectName(QStringLiteral("lsOldJson"));
    lsOldJson->setAccessibleName(QStringLiteral("Punti di ripristino"));
    // As wide as the longest description; the file of the point chosen in the tooltip.
    lsOldJson->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lsOldJson->setMinimumWidth(220);
    connect(lsOldJson, &QComboBox::currentIndexChanged, this,
            [this] { lsOldJson->setToolTip(lsOldJson->currentData(Qt::ToolTipRole).toString()); });
    acOldJson = row4->addWidget(lsOldJson);
    btCaricaRipristino = addButton(row4, QStringLiteral("btCaricaRipristino"),
                                   QStringLiteral("Carica punto di ripristino"), false);
    auto mostraPunti = [this](bool giu) {
        acOldJson->setVisible(giu);
        btCaricaRipristino->setVisible(giu);
    };
    mostraPunti(false);
    connect(btRipristino, &QAction::toggled, this, mostraPunti);
}

void TFormPresenze::buildBody() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FSplitter = new QSplitter(Qt::Vertical, central);
    FSplitter->setObjectName(QStringLiteral("splitter"));
    FSplitter->setChildrenCollapsible(false);
    gr = new TGrigliaPresenzeView(FSplitter);
    gr->setObjectName(QStringLiteral("gr"));
    gr->setAccessibleName(QStringLiteral("Presenze per causale"));
    FGrModel = new TGrigliaPresenzeModel(this);
    FGrModel->setDocumento(FDocumento);
    gr->setModel(FGrModel);
    connect(gr->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                grRowChanging(previous.row(), current.row());
            });
    connect(gr, &TGrigliaPresenzeView::tastoRilasciato, this, &TFormPresenze::grKeyUp);
    // Typed hours as typed; filled ones by the rules of fills.
    FGrModel->setScrittore(FScrittura.get());
    FSplitter->addWidget(gr);
    // However small the window, the grid keeps its header rows and three employees in sight:
    // the panel below gives way first (its grid scrolls).
    {
        namespace g = geometriagriglie::percausale;
        const int righe = g::altezzaRiga(0) + g::altezzaRiga(1) + 3 * g::kAltezzaRiga;
        gr->setMinimumHeight(righe + 2 * gr->frameWidth() +
                             gr->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }
    // The panel, made before the toolbar that shows its buttons, is reached with Tab after
    // the upper grid: out of the window and back in, its controls join the end of the
    // window's focus chain.
    FPanelDip->setParent(nullptr);
    FSplitter->addWidget(FPanelDip);
    // Growing and shrinking goes to the upper grid; the lower keeps its height.
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
    layout->addWidget(FSplitter, 1);

    FPannelloOre = new TPannelloOre(central);
    FPannelloOre->setFixedHeight(30);
    connect(FPannelloOre, &TPannelloOre::btCausaliClick, this, &TFormPresenze::BtCausaliClick);
    btInsCau = newPanelButton(FPannelloOre, QStringLiteral("btInsCau"),
                              QStringLiteral("Aggiungi causale"), 2);
    btDelCau = newPanelButton(FPannelloOre, QStringLiteral("btDelCau"),
                              QStringLiteral("Elimina causale"), 40);
    btUndo = newPanelButton(FPannelloOre, QStringLiteral("btUndo"), QStringLiteral("Annulla"), 690);
    btRedo = newPanelButton(FPannelloOre, QStringLiteral("btRedo"), QStringLiteral("Ripeti"), 750);
    BtnHLvMc = newPanelButton(FPannelloOre, QStringLiteral("BtnHLvMc"), QStringLiteral("HLv"), 810);
    BtnHLvMc->setToolTip(QStringLiteral("Modifica ore lavorabili del mese"));
    BtnHLvMc->setCheckable(true);
    BtnHLvMc->hide();
    connect(BtnHLvMc, &QToolButton::toggled, this, [this](bool giu) {
        FGrDipModel->setOreLavorabiliModificabili(giu);
        SelDipendente(gr->currentIndex().row());
    });
    connect(btInsCau, &QToolButton::clicked, this, &TFormPresenze::addCausaleDip);
    connect(btDelCau, &QToolButton::clicked, this, &TFormPresenze::delCausaleDip);
    // Undo and redo are also actions of the window: their keys work anywhere in it but in a cell
    // being edited (the editor keeps its own), whether or not the hour panel around their
    // buttons is on (an undo puts the focus on the upper grid, which in employee selection
    // mode switches the panel off, and the redo must still follow).
    const auto azione = [this](const char* nome, const QString& testo, QList<QKeySequence> tasti,
                               QToolButton* pulsante, void (TFormPresenze::*f)()) {
        auto* a = new QAction(testo, this);
        a->setObjectName(QLatin1String(nome));
        a->setShortcuts(tasti);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(pulsante, &QToolButton::clicked, this, f);
        connect(a, &QAction::triggered, this, [this, f] {
            // The step gives the focus to the upper grid; keys pressed in the per-employee
            // grid keep working there.
            const bool inGrDip = grDip->hasFocus();
            (this->*f)();
            if (inGrDip && grDip->isVisible())
                grDip->setFocus();
        });
        return a;
    };
    acUndo =
        azione("acUndo", QStringLiteral("Annulla"), QKeySequence::keyBindings(QKeySequence::Undo),
               btUndo, &TFormPresenze::btUndoClick);
    // Ctrl+Y as well as the platform's redo (Ctrl+Shift+Z), once.
    QList<QKeySequence> ripeti = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!ripeti.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        ripeti << QKeySequence(Qt::CTRL | Qt::Key_Y);
    acRedo =
        azione("acRedo", QStringLiteral("Ripeti"), ripeti, btRedo, &TFormPresenze::btRedoClick);
    // The hour buttons from the keyboard: Alt+1 … Alt+9 the first nine, Alt+0 "0", Alt+M
    // "Max"; shown in their hints.
    const auto tastoOre = [this](TCausalButton* b, const QKeySequence& k) {
        if (b == nullptr)
            return;
        // Kept when the server's default hours rename the button.
        b->setProperty("scorciatoia", k.toString(QKeySequence::NativeText));
        b->setToolTip(b->toolTip() + QStringLiteral(" (") + k.toString(QKeySequence::NativeText) +
                      QLatin1Char(')'));
        auto* s = new QShortcut(k, this);
        connect(s, &QShortcut::activated, b, [this, b] {
            if (FPannelloOre->oreAttive())
                b->premi();
        });
    };
    for (int i = 0; i < 9 && i < FPannelloOre->buttons().size(); ++i)
        tastoOre(FPannelloOre->buttons()[i], QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + i)));
    tastoOre(FPannelloOre->button(0), QKeySequence(Qt::ALT | Qt::Key_0));
    tastoOre(FPannelloOre->button(99), QKeySequence(Qt::ALT | Qt::Key_M));
    installaGesti();
    btInsCau->setText(QStringLiteral("+"));
    btDelCau->setText(QStringLiteral("-"));
    layout->addWidget(FPannelloOre);
    setCentralWidget(central);

    FStatusBar = new TStatusBar({600, 50}, this);
    setStatusBar(FStatusBar);

    installaPuntiRipristino();
}

void TFormPresenze::setModificaPossibile(bool value) {
    FModificaPossibile = value;
    aggiornaAzioni();
}

void TFormPresenze::buildVerifica() {
    FVerifica = new TVerificaPresenze(*FDocumento, this);
    TNomiVerifica nomi{[this](int cod) { return FGrDipModel->descrizione(cod); },
                       [this](int tipo) {
                           const int i = TipoCausale->findData(QString::number(tipo));
                           return i >= 0 ? TipoCausale->itemText(i) : QString();
                       }};
    FPannelloVerifica = new TPannelloVerifica(*FVerifica, *FDocumento, std::move(nomi), this);
    dkVerifica = new QDockWidget(QStringLiteral("Verifica"), this);
    dkVerifica->setObjectName(QStringLiteral("dkVerifica"));
    dkVerifica->setAccessibleName(QStringLiteral("Verifica"));
    dkVerifica->setWidget(FPannelloVerifica);
    addDockWidget(Qt::RightDockWidgetArea, dkVerifica);
    dkVerifica->hide();
    connect(FPannelloVerifica, &TPannelloVerifica::rigaScelta, this, &TFormPresenze::vaiAllaCella);
}

void TFormPresenze::mostraVerifica() {
    if (!FDocumento->isCaricato())
        return;
    FVerifica->aggiorna();
    dkVerifica->show();
    dkVerifica->raise();
    // From the keyboard on: arrows through the lines, Enter to the cell of one.
    FPannelloVerifica->entra();
}

void TFormPresenze::installaPuntiRipristino() {
    FPunti = new TPuntiRipristino(
        *FDocumento, [this](const QString& s) { log(s); }, this);
    connect(FPunti, &TPuntiRipristino::letturaCambiata, this, &TFormPresenze::aggiornaAzioni);
    FPunti->setMettiAlPosto([this](const TJson& documento, const std::optional<QByteArray>& base) {
        return fondiPuntoRipristino(documento, base);
    });
    connect(FPunti, &TPuntiRipristino::ripristinato, this, [this] {
        mostraGrigliaPerCausale();
        // The restored month differs from the one loaded: it is saved or asked about like an
        // edit, and one undo step takes it back.
        setPresenzeModificate(true);
        pushStato();
    });
    connect(btCaricaRipristino, &QAction::triggered, this, [this] {
        if (lsOldJson->currentIndex() >= 0)
            FPunti->ripristina(lsOldJson->currentData().toString());
    });
    connect(btSalvaStato, &QAction::triggered, FPunti, &TPuntiRipristino::salvaDati);
}

void TFormPresenze::caricaPuntiDiRipristino() {
    lsOldJson->clear();
    // Each point by what it is; its file behind it and in its tooltip.
    for (const QString& punto : FPunti->punti()) {
        lsOldJson->addItem(statisalvati::descrizionePunto(punto), punto);
        lsOldJson->setItemData(lsOldJson->count() - 1, QDir::toNativeSeparators(punto),
                               Qt::ToolTipRole);
    }
    if (lsOldJson->count() > 0)
        lsOldJson->setCurrentIndex(0);
}

namespace {

// No month is open in these states.
bool isMeseChiuso(TStatoForm stato) {
    return stato == sfIniziale || stato == sfSalvaEdEsci || stato == sfAnnulla;
}

} // namespace

void TFormPresenze::setToolBar(TStatoForm stato) {
    FStato = stato;
    if (stato == sfIniziale) {
        const int total = FSplitter->height();
        const int lower = qRound(total * 0.3);
        FSplitter->setSizes({total - lower, lower});
    }
    const bool typeZero = tipoCausaleText() == QLatin1String("0");
    if (isMeseChiuso(stato)) {
        FPannelloOre->SetUpBtCausali();
        FModificaPossibile = false;
        FPunti->setAutoSalvataggio(false);
    } else if (stato == sfSalvato) {
        FPunti->setAutoSalvataggio(false);
    } else {
        // Typing goes to the grid unless it only chooses employees.
        FModificaPossibile = !typeZero;
    }
    if (typeZero)
        FPannelloOre->SetUpBtCausali();
    aggiornaAzioni();
    FPanelDip->altezzaGrDipAut();
}

void TFormPresenze::documentoModificato() {
    // Any edit of an open month is the editing state.
    if (isMeseChiuso(FStato) || FStato == sfModifica)
        return;
    FStato = sfModifica;
    aggiornaAzioni();
}

void TFormPresenze::aggiornaAzioni() {
    if (btSalva == nullptr || acUndo == nullptr)
        return; // still being built
    const bool aperto = !isMeseChiuso(FStato);
    // Typed values and pasted rows and columns go to the per-causale grid.
    const bool digitabile = aperto && FModificaPossibile;

    // Choosing a month, and what needs none open; what needs one.
    for (QWidget* w : std::initializer_list<QWidget*>{cbMese, cbAnno, SelAziende})
        w->setEnabled(!aperto);
    for (QAction* a : {btApri, btChiusuraLavori, btStampaPresenze})
        a->setEnabled(!aperto);
    for (QAction* a :
         {btMostraTipoCausale, btRipristino, btCauPrior, btCauNext, btAnnullaModifiche, btVerifica})
        a->setEnabled(aperto);
    TipoCausale->setEnabled(aperto);
    btSalva->setEnabled(aperto && FStato != sfSalvato);
    // The restore points are the open month's; one is not asked for again while one is read.
    lsOldJson->setEnabled(aperto);
    btCaricaRipristino->setEnabled(aperto && !FPunti->lettura());

    gr->setEditTriggers(digitabile
                            ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed
                            : QAbstractItemView::NoEditTriggers);
    FGrModel->setModificabile(digitabile);
    btIncollaRiga->setEnabled(digitabile);
    btIncollaColonna->setEnabled(digitabile);
    // Any causale of the month may be imported, whatever the grid shows.
    btImportaFile->setEnabled(aperto && !FPunti->lettura());
    // The hour buttons serve the per-employee grid whenever it has the focus; the other
    // controls of their strip (causali, undo and redo) are set by their own state.
    FPannelloOre->setOreAttive(FPanelDip->isGrDipWithFocus() || digitabile);
    // Both by state alone: the panel that holds them may be disabled meanwhile.
    const bool causali = FStato != sfSelezioneTipologia;
    btInsCau->setEnabled(causali);
    btDelCau->setEnabled(causali);
    // Undo and redo are on when the list has a step to take; with no month open both are off.
    acUndo->setEnabled(aperto && jListaUndo != nullptr && jListaUndo->puoIndietro());
    acRedo->setEnabled(aperto && jListaUndo != nullptr && jListaUndo->puoAvanti());
    btUndo->setEnabled(acUndo->isEnabled());
    btRedo->setEnabled(acRedo->isEnabled());
}

void TFormPresenze::setPresenzeModificate(bool isModificato) {
    FIsPresenzeModificate = isModificato;
    // Unsaved work is auto-saved whatever the user does meanwhile (moving between rows,
    // employees and types changes the state, not the work): the timer runs from the first
    // edit until the month is loaded, saved, discarded or closed.
    FPunti->setAutoSalvataggio(isModificato);
    log(isModificato ? QStringLiteral("Presenze modificate ...")
                     : QStringLiteral("Presenze non modificate ..."));
}

QString TFormPresenze::tipoCausaleText() const {
    if (TipoCausale->currentIndex() < 0 && FTipoCausaleSenzaVoce >= 0)
        return QString::number(FTipoCausaleSenzaVoce);
    const QVariant value = TipoCausale->currentData();
    return value.isValid() ? value.toString() : QStringLiteral("0");
}

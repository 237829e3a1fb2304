// The main window: construction, command bars and child windows.
#include "app/MDIFormU.h"

#include "app/Accessibilita.h"
#include "app/CalcolatriceU.h"
#include "app/CostantiPresenze.h"
#include "app/ErrorReport.h"
#include "app/FormLoginU.h"
#include "app/FormatKeyU.h"
#include "app/ImmagineScalata.h"
#include "app/VerInfo.h"
#include "update/UpdateService.h"
#include "JSON/formatoitaliano.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>

// Builds the main window and carries out its commands: the constructor makes the window area, then
// the actions and bars, then the background panel, and finally the update service and the
// calculator. Clicks bound in buildCommands go through runCommand to a handler. Attendance windows
// and the register come from the factories in FServices and become children of the window area,
// sharing svcParms and this window's log. CloseAllChildForm decides whether the window may close,
// and `exiting` tells whether there is a session. This pointer refers to the first window built
// and is null when that window is gone.
TMDIForm* MDIForm = nullptr;

namespace {

// SP_CustomBase, the default, stands for "no icon", so an action made without an icon argument
// shows only its caption.
QAction* command(QWidget* owner, const char* name, const QString& caption, const QString& hint,
                 QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    if (icon != QStyle::SP_CustomBase)
        action->setIcon(owner->style()->standardIcon(icon));
    return action;
}

QToolBar* commandBar(QMainWindow* owner, const QString& name) {
    auto* bar = new QToolBar(name, owner);
    bar->setObjectName(name);
    bar->setAccessibleName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The bar's own show/hide action is disabled, so the user cannot use it to hide a bar.
    bar->toggleViewAction()->setEnabled(false);
    return bar;
}

// A read-only field with its caption shown, for the command bar.
QWidget* captionedField(QWidget* parent, const QString& caption, QLineEdit*& field, int width) {
    auto* box = new QWidget(parent);
    // The fixed horizontal policy keeps the box at its natural width; the free space of the bar
    // goes to the expanding spacer instead.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 0, 4, 0);
    auto* label = new QLabel(caption, box);
    // `field` is a reference to the caller's pointer: the function returns the box for the
    // toolbar, and the caller keeps the inner field to set its text later.
    field = new QLineEdit(box);
    field->setReadOnly(true);
    field->setAccessibleName(caption);
    field->setToolTip(caption);
    field->setFixedWidth(width);
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);
    return box;
}

} // namespace

TMDIForm::TMDIForm(TShellServices services, QWidget* parent)
    : QMainWindow(parent), FServices(std::move(services)) {
    // Only the first window takes the global pointer; a second one alive at the same time leaves
    // it alone, and the destructor clears it only for the window that holds it.
    if (!MDIForm)
        MDIForm = this;
    // Login reads the dialog's result as soon as showLogin returns, so a replacement must also
    // return only when the dialog is finished.
    if (!FServices.showLogin)
        FServices.showLogin = [](TFormLogin& dialog) { dialog.exec(); };

    setObjectName(QStringLiteral("MDIForm"));
    setAccessibleName(QString::fromLatin1(Title));
    setWindowTitle(QString::fromLatin1(Title));
    resize(1202, 717);

    FMdiArea = new TAreaFinestre(this);
    FMdiArea->setObjectName(QStringLiteral("mdiArea"));
    FMdiArea->setAccessibleName(QStringLiteral("Finestre"));
    FMdiArea->setBackground(Qt::white);
    setCentralWidget(FMdiArea);

    // The order matters: setLog reads the check state of swLog, made by buildCommands, and shows
    // or hides pnlog, made by buildBackground. As swLog starts unchecked, the log starts hidden.
    buildCommands();
    buildBackground();
    setLog();
    // The update service is given the file version of the running executable, the same one appInfo
    // displays.
    FUpdate = std::make_unique<TUpdateService>(
        TVerInfoRes(QCoreApplication::applicationFilePath()).GetFileVersion());
    // An update ends the program once its installer runs.
    FUpdate->OnInstall = [this] { OnInstall(); };
    FormCalcolatrice = new TFormCalcolatrice(this);
    FormCalcolatrice->hide();
    pnInfo->setPlainText(appInfo());
    // Without a logo file the picture stays empty and its size hint is 0x0.
    QPixmap logo;
    if (loadFileLogo(logo))
        JvImage1->setPixmap(logo);
}

TMDIForm::~TMDIForm() {
    if (MDIForm == this)
        MDIForm = nullptr;
}

void TMDIForm::buildCommands() {
    btLogin = command(this, "btLogin", QStringLiteral("Login"), QStringLiteral("Login"));
    btLogout = command(this, "btLogout", QStringLiteral("Logout"), QStringLiteral("Logout"));
    btUscita = command(this, "btUscita", QStringLiteral("Uscita"), QStringLiteral("Uscita"),
                       QStyle::SP_DialogCloseButton);
    mnCalc = command(this, "mnCalc", QStringLiteral("Calcolatrice"), QStringLiteral("Calcolatrice"),
                     QStyle::SP_ComputerIcon);
    btPresenze = command(this, "btPresenze", QStringLiteral("Presenze"), QStringLiteral("Presenze"),
                         QStyle::SP_FileDialogDetailedView);
    btRegistro = command(this, "btRegistro", QStringLiteral("Registro del mese"),
                         QStringLiteral("Registro del mese"), QStyle::SP_FileDialogListView);
    swLog = command(this, "swLog", QStringLiteral("Finestra di Log"),
                    QStringLiteral("Finestra di Log"));
    swLog->setCheckable(true);
    btInformazioni = command(this, "btInformazioni", QStringLiteral("Informazioni su ..."),
                             QStringLiteral("Informazioni su "));
    btManuale = command(this, "btManuale", QStringLiteral("Manuale Utente"),
                        QStringLiteral("Manuale Utente"), QStyle::SP_DialogHelpButton);
    btNote = command(this, "btNote", QStringLiteral("Note di rilascio"),
                     QStringLiteral("Note di rilascio"), QStyle::SP_DialogHelpButton);
    btUpdate = command(this, "btUpdate", QStringLiteral("Controlla Aggiornamenti"),
                       QStringLiteral("Controlla Aggiornamenti"), QStyle::SP_BrowserReload);

    // Main menu bar: the menus, then the session items, then Uscita on the right.
    Principale = commandBar(this, QStringLiteral("Principale"));
    Principale->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* menus = new QMenuBar(Principale);
    menus->setObjectName(QStringLiteral("menus"));
    menus->setAccessibleName(QStringLiteral("Menu"));
    // Keeps the menus inside the toolbar on platforms that would otherwise move them to a global
    // menu bar.
    menus->setNativeMenuBar(false);
    menus->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    QMenu* mnFile = menus->addMenu(QStringLiteral("&File"));
    mnFile->setObjectName(QStringLiteral("mnFile"));
    mnFile->addAction(btUscita);
    QMenu* gestione = menus->addMenu(QStringLiteral("&Gestione"));
    gestione->setObjectName(QStringLiteral("dxBarSubItem1"));
    gestione->addAction(btPresenze);
    gestione->addAction(btRegistro);
    QMenu* mnHelp = menus->addMenu(QStringLiteral("&Help"));
    mnHelp->setObjectName(QStringLiteral("mnHelp"));
    mnHelp->addActions({mnCalc, swLog, btInformazioni});
    mnHelp->addSeparator();
    mnHelp->addAction(btManuale);
    mnHelp->addSeparator();
    mnHelp->addActions({btNote, btUpdate});
    Principale->addWidget(menus);
    Principale->addSeparator();
    Principale->addAction(btLogin);
    Principale->addSeparator();
    // addWidget returns the action that stands for the box in the toolbar. Showing or hiding must
    // go through that action, not the widget, which is why lbGroup and lbUser are actions while
    // lbGroupText and lbUserText are the fields.
    lbGroup = Principale->addWidget(
        captionedField(Principale, QStringLiteral("Group:"), lbGroupText, 91));
    lbGroup->setObjectName(QStringLiteral("lbGroup"));
    Principale->addSeparator();
    lbUser =
        Principale->addWidget(captionedField(Principale, QStringLiteral("User:"), lbUserText, 140));
    lbUser->setObjectName(QStringLiteral("lbUser"));
    Principale->addSeparator();
    Principale->addAction(btLogout);
    auto* spacer = new QWidget(Principale);
    // Takes up all the spare width, pushing Uscita to the right edge.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Principale->addWidget(spacer);
    // The same action is also in the File menu, so its one binding serves both places.
    Principale->addAction(btUscita);
    addToolBar(Qt::TopToolBarArea, Principale);
    // Starts a second row, so that SpeedBar lies below this bar and not beside it.
    addToolBarBreak(Qt::TopToolBarArea);

    SpeedBar = commandBar(this, QStringLiteral("SpeedBar"));
    SpeedBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedBar->addAction(mnCalc);
    SpeedBar->addSeparator();
    SpeedBar->addAction(btPresenze);
    SpeedBar->addAction(btRegistro);
    addToolBar(Qt::TopToolBarArea, SpeedBar);

    // Before the login step the session items are hidden.
    for (QAction* item : {btLogin, lbGroup, lbUser, btLogout})
        item->setVisible(false);
    btLogin->setEnabled(false);
    btLogout->setEnabled(false);

    // Connects an action to a member function, dropping the checked flag of the signal. The
    // handler runs inside runCommand, so a new command bound here gets the same treatment as the
    // others.
    const auto bind = [this](QAction* action, void (TMDIForm::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
    };
    bind(btLogin, &TMDIForm::btLoginClick);
    bind(btLogout, &TMDIForm::btLogoutClick);
    bind(btUscita, &TMDIForm::btUscitaClick);
    bind(mnCalc, &TMDIForm::mnCalcClick);
    bind(btPresenze, &TMDIForm::btPresenzeClick);
    bind(btRegistro, &TMDIForm::btRegistroClick);
    // Qt toggles a checkable action before it emits triggered, so the handler already sees the new
    // state.
    bind(swLog, &TMDIForm::swLogClick);
    bind(btManuale, &TMDIForm::btManualeClick);
    bind(btNote, &TMDIForm::btNoteClick);
    bind(btUpdate, &TMDIForm::btUpdateClick);
}

void TMDIForm::start() {
    // Login comes before show because the first showEvent reads `exiting` to decide on the update
    // check. In the opposite order the check would be skipped at start even after a good login.
    Login();
    show();
}

void TMDIForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored; they must not repeat the update check.
    if (!event->spontaneous())
        FormShow();
}

void TMDIForm::FormShow() {
    if (!exiting)
        SoftwareUpdate();
}

void TMDIForm::closeEvent(QCloseEvent* event) {
    // A window that keeps its unsaved work keeps the program open.
    if (CloseAllChildForm())
        event->accept();
    else
        event->ignore();
}

void TMDIForm::btUscitaClick() {
    // Goes through closeEvent, so a child window with unsaved work can still keep the program
    // open.
    close();
}

void TMDIForm::btPresenzeClick() {
    nuovaFinestraPresenze();
}

QWidget* TMDIForm::nuovaFinestraPresenze() {
    if (!FServices.newChild)
        return nullptr;
    // The child works on this window's own svcParms, by reference, and writes to its log through a
    // function that captures `this`.
    QWidget* child = FServices.newChild(svcParms, [this](const QString& s) { log(s); });
    if (child != nullptr)
        aggiungiFiglio(child);
    return child;
}

void TMDIForm::aggiungiFiglio(QWidget* child) {
    // The main window owns its children: they go when their window is closed.
    child->setAttribute(Qt::WA_DeleteOnClose);
    // addSubWindow wraps the child in a QMdiSubWindow, which becomes its parent; btRegistroClick
    // relies on this to find the register's window again.
    QMdiSubWindow* window = FMdiArea->addSubWindow(child);
    window->showMaximized();
}

void TMDIForm::btRegistroClick() {
    // One register: asked again, it comes to the front.
    if (FRegistroMese) {
        if (auto* window = qobject_cast<QMdiSubWindow*>(FRegistroMese->parentWidget()))
            FMdiArea->setActiveSubWindow(window);
        return;
    }
    if (!FServices.newRegistro)
        return;
    // The last function lets the register open attendance windows by the same route as the
    // Presenze command; it returns null when no window was made.
    FRegistroMese = FServices.newRegistro(
        svcParms, [this](const QString& s) { log(s); }, [this] { return nuovaFinestraPresenze(); });
    if (FRegistroMese)
        aggiungiFiglio(FRegistroMese);
}

bool TMDIForm::CloseAllChildForm() {
    // The list is a copy in order of creation, walked backwards, so windows that close meanwhile
    // do not disturb the loop. With A, B and C open, C closes first; if B refuses, the result is
    // false and A is never asked.
    const QList<QMdiSubWindow*> children = FMdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QMdiSubWindow* window = *it;
        // Closed already, waiting to be deleted.
        if (window->isHidden())
            continue;
        // The question about unsaved work is asked over the window it concerns.
        FMdiArea->setActiveSubWindow(window);
        // close() returns false when the window ignored its close event. Login, Logout and
        // closeEvent then give up what they had begun.
        if (!window->close())
            return false;
    }
    // Also reached with no child window at all, so an empty area never blocks a login, a logout or
    // the exit.
    return true;
}

void TMDIForm::mnCalcClick() {
    // The calculator is created once, hidden, by the constructor. If it is already open behind
    // other windows, show changes nothing, so raise and activateWindow bring it forward.
    FormCalcolatrice->show();
    FormCalcolatrice->raise();
    FormCalcolatrice->activateWindow();
}

void TMDIForm::btManualeClick() {
    apriFileProgramma(QString::fromLatin1(kManualeUtente),
                      QStringLiteral("Manuale utente non trovato."));
}

void TMDIForm::apriFileProgramma(const QString& relativo, const QString& nonTrovato) {
    // The folders are fetched once and used for both the search and the message, so a warning
    // lists exactly the paths that were tried.
    const QStringList cartelle = cartelleProgramma();
    const QString percorso = trovaFileProgramma(relativo, cartelle);
    if (percorso.isEmpty()) {
        QStringList cercati;
        for (const QString& c : cartelle)
            cercati << QDir(c).filePath(relativo);
        WarningMsgBox(nonTrovato + QStringLiteral(" Cercato in:\n") +
                      cercati.join(QLatin1Char('\n')));
        return;
    }
    WinOpen(percorso);
}

QString TMDIForm::appInfo() const {
    // Reads the version block of the running executable, so these details change with the program
    // file and not with this code.
    const TVerInfoRes info(QCoreApplication::applicationFilePath());
    const auto chiave = [&info](const char* k) {
        return info.GetUserDefKeyString(QString::fromLatin1(k));
    };
    // Twelve lines, counting the empty one that separates program from company. The information
    // panel has a fixed size chosen to show twelve without scrolling, so an added line calls for a
    // look at buildBackground.
    const QStringList righe = {
        chiave("ProductName"),
        chiave("LegalCopyright"),
        QStringLiteral("Versione: ") + info.GetFileVersion(),
        QStringLiteral("Sistema operativo: ") + testoSistemaOperativo(),
        QString(),
        chiave("CompanyName"),
        chiave("Indirizzo"),
        chiave("Comune"),
        chiave("Telefono"),
        chiave("Telefax"),
        QStringLiteral("Web site: ") + chiave("Web site"),
        chiave("E-Mail"),
    };
    return righe.join(QLatin1Char('\n'));
}

// The program's main window, and the services through which the program's start gives it
// the secret store, the child windows it opens and the login dialog.

#pragma once

#include "JSON/jsonconst.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class TImmagineScalata;
class QLineEdit;
class QMdiArea;
class QPlainTextEdit;
class QTextEdit;
class QToolBar;
class TFormCalcolatrice;
class TFormLogin;
class TUpdateService;
class TSecretStore;

// What the main window takes from the program (tests give their own).
struct TShellServices {
    // Holds the key of the saved passwords; not owned.
    TSecretStore* secrets = nullptr;
    // Creates the window that "Presenze" opens as a child, on the main window's connection
    // and log; none: "Presenze" opens nothing. The main window owns what it returns.
    std::function<QWidget*(TJSONServerConnection& svcParms,
                           std::function<void(const QString&)> log)>
        newChild;
    // Creates the "Registro del mese" window, shown as a child of the main window like the
    // above; `apriPresenze` opens an attendance window as "Presenze" does and returns it
    // (null when none). None: the register is not offered.
    std::function<QWidget*(TJSONServerConnection& svcParms, std::function<void(const QString&)> log,
                           std::function<QWidget*()> apriPresenze)>
        newRegistro;
    // Shows the login dialog modally; by default QDialog::exec.
    std::function<void(TFormLogin&)> showLogin;
};

// The main window: the session, the command bars, the log and the child windows.
class TMDIForm final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* Title = "KRV58 4100 Presenze";

    explicit TMDIForm(TShellServices services, QWidget* parent = nullptr);
    ~TMDIForm() override;

    // The login at start; the window is shown afterwards, whatever the outcome.
    void start();

    // The one connection record of the program.
    TJSONServerConnection svcParms;
    // True while no session is open.
    bool exiting = true;

    // Appends a time-stamped line to the log panel while "Finestra di Log" is down.
    void log(const QString& s);
    // Asks every child window to close, newest first, each shown while it is asked; stops at
    // the first that stays open (its work kept): false then, and the rest stay as they are.
    bool CloseAllChildForm();

    // True when no session is open afterwards. A window that stays open stops it before the
    // dialog: the session, if one is open, goes on.
    bool Login();
    // False when a window stayed open: the session goes on.
    bool Logout();

    QMdiArea* mdiArea() const { return FMdiArea; }
    QWidget* backgroundPanel() const { return Panel1; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; }

private:
    void buildCommands();
    void buildBackground();

    void setLoginStatus();
    void setLogoutStatus();
    void setLog();
    // The update check (MDIFormUpdate.cpp): `richiesto` when the user asked for it.
    void SoftwareUpdate(bool richiesto = false);
    bool CanInstall();
    void OnInstall();
    // Opens one of the program's own files; a missing one is told with where it was sought.
    void apriFileProgramma(const QString& relativo, const QString& nonTrovato);
    // The product information of the information strip, from the program's version block.
    QString appInfo() const;
    void FormShow();
    void FormResize();

    void btLoginClick();
    void btLogoutClick();
    void btUscitaClick();
    void btPresenzeClick();
    void btRegistroClick();
    // Shows `child` maximized in a window of its own, deleted when that window closes.
    void aggiungiFiglio(QWidget* child);
    // A new attendance window among the children; null when the program makes none.
    QWidget* nuovaFinestraPresenze();
    void btUpdateClick();
    void mnCalcClick();
    void btManualeClick();
    void btNoteClick();
    void swLogClick();

    TShellServices FServices;
    QMdiArea* FMdiArea = nullptr;
    bool FLoweringPanel = false;

    QToolBar* Principale = nullptr;
    QToolBar* SpeedBar = nullptr;
    QAction* btLogin = nullptr;
    QAction* lbGroup = nullptr;
    QAction* lbUser = nullptr;
    QAction* btLogout = nullptr;
    QAction* btUscita = nullptr;
    QAction* mnCalc = nullptr;
    QAction* btPresenze = nullptr;
    QAction* btRegistro = nullptr;
    QAction* swLog = nullptr;
    QAction* btInformazioni = nullptr;
    QAction* btManuale = nullptr;
    QAction* btNote = nullptr;
    QAction* btUpdate = nullptr;
    QLineEdit* lbGroupText = nullptr;
    QLineEdit* lbUserText = nullptr;

    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QTextEdit* pnInfo = nullptr;
    TImmagineScalata* JvImage1 = nullptr;
    QPlainTextEdit* pnlog = nullptr;
    TFormCalcolatrice* FormCalcolatrice = nullptr;
    // The one register window, while it is open.
    QPointer<QWidget> FRegistroMese;
    std::unique_ptr<TUpdateService> FUpdate;
};

// The main window of the program, reached by the child windows for svcParms and log.
extern TMDIForm* MDIForm;

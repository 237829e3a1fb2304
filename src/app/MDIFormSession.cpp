// The main window's session: login, logout and their looks.
#include "app/MDIFormU.h"

#include "app/ErrorReport.h"
#include "app/FormLoginU.h"
#include "app/FormatKeyU.h"

#include <QAction>
#include <QLineEdit>

bool TMDIForm::Login() {
    // A new session never inherits a window, and no window outlives its session.
    if (!CloseAllChildForm())
        return exiting;
    setLoginStatus();
    // What the ended session held opens nothing any more.
    svcParms.Password.clear();
    bool noSession = true;
    // A dialog that cannot be created (no per-user folder) counts as a login not done.
    runCommand([this, &noSession] {
        TFormLogin dialog(*FServices.secrets, this);
        dialog.setSvcParms(&svcParms);
        FServices.showLogin(dialog);
        noSession = dialog.exiting();
    });
    exiting = noSession;
    if (!exiting) {
        lbGroupText->setText(svcParms.Group);
        lbUserText->setText(svcParms.User);
        setLogoutStatus();
    }
    log(QStringLiteral("login user : ") + svcParms.User + QStringLiteral("  ->  host : ") +
        svcParms.Host + QStringLiteral(" ") +
        (exiting ? QStringLiteral("KO") : QStringLiteral("OK")));
    return exiting;
}

bool TMDIForm::Logout() {
    if (!CloseAllChildForm())
        return false;
    setLoginStatus();
    exiting = true;
    // A window opened without a session may not work with the ended one.
    svcParms.Password.clear();
    log(QStringLiteral("logout"));
    log(QString());
    return true;
}

void TMDIForm::btLoginClick() {
    if (!Login())
        SoftwareUpdate();
}

void TMDIForm::btLogoutClick() {
    Logout();
}

void TMDIForm::setLoginStatus() {
    btLogin->setVisible(true);
    btLogin->setEnabled(true);
    btLogout->setVisible(false);
    btLogout->setEnabled(false);
    lbGroup->setVisible(false);
    lbUser->setVisible(false);
    setWindowTitle(QString::fromLatin1(Title));
}

void TMDIForm::setLogoutStatus() {
    btLogin->setVisible(false);
    btLogin->setEnabled(false);
    btLogout->setVisible(true);
    btLogout->setEnabled(true);
    lbGroup->setVisible(svcParms.isMultiTenant());
    lbUser->setVisible(true);
    QString title = QString::fromLatin1(Title) + QStringLiteral(" - ");
    if (svcParms.isMultiTenant())
        title += svcParms.Group + QStringLiteral(" -> ");
    title += svcParms.Host;
    if (svcParms.Port != 0)
        title += QLatin1Char(':') + QString::number(svcParms.Port);
    setWindowTitle(title);
}

void TMDIForm::btUpdateClick() {
    if (exiting)
        WarningMsgBox(QStringLiteral("Effettua il login per controllare gli aggiornamenti !"));
    else
        SoftwareUpdate(true);
}

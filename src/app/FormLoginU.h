// The login dialog that opens the program's session against the web service.

#pragma once

#include "app/PasswordVault.h"
#include "app/SavedLogins.h"
#include "JSON/LocalOptionU.h"
#include "JSON/jsonconst.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class TImmagineScalata;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The login dialog: offers the saved logins, saves every attempt and proves it with a
// GET of "user". Raises TError("LocalOption : Accesso negato") at creation when the
// per-user folder cannot be created.
class TFormLogin final : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* AuthFileName = "krv584100Presenze-auth.json";

    TFormLogin(TSecretStore& secrets, QWidget* parent = nullptr);
    ~TFormLogin() override;

    void setSvcParms(TJSONServerConnection* svcParms) { lsvcParms = svcParms; }
    // False only when the server accepted the credentials in this dialog.
    bool exiting() const { return lexiting; }

    static bool chkGroup(const QString& s);
    static bool chkHost(const QString& s);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void FormCreate();

    void setComboGroups();
    void setComboUsers();
    void setUserPassword();
    void saveAuth();
    void Button1Click();
    bool edGroupValidate();
    bool edHostValidate();
    // Replaces the items of a combo box keeping its text.
    static void setItemsKeepingText(QComboBox* combo, const QStringList& items);

    QComboBox* edGroup = nullptr;
    QLineEdit* edHost = nullptr;
    QSpinBox* edPort = nullptr;
    QComboBox* edUser = nullptr;
    QLineEdit* edPassword = nullptr;
    QCheckBox* savePassword = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    TImmagineScalata* picLogo = nullptr;

    bool lexiting = true;
    TLocalOption lAuth;
    TSavedLogins lLogins;
    TPasswordVault lVault;
    TJSONServerConnection* lsvcParms = nullptr;
};

// A login dialog with its controls found by name, for the tests of the login.

#pragma once

#include "app/FormLoginU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <memory>

// The controls of a login dialog, found by name.
struct TLoginControls {
    // findChild returns null for a name it does not find, so these names must agree with the
    // object names set in the dialog. The pointers are borrowed and last as long as the dialog.
    explicit TLoginControls(TFormLogin& d)
        : group(d.findChild<QComboBox*>("edGroup")), host(d.findChild<QLineEdit*>("edHost")),
          port(d.findChild<QSpinBox*>("edPort")), user(d.findChild<QComboBox*>("edUser")),
          password(d.findChild<QLineEdit*>("edPassword")),
          save(d.findChild<QCheckBox*>("savePassword")),
          login(d.findChild<QPushButton*>("Button1")),
          cancel(d.findChild<QPushButton*>("Button2")) {}

    // Sets the fields without pressing a button. setEditText has an effect on editable combo boxes
    // only, and the port is held to the spin box's range.
    void fill(const QString& g, const QString& h, int p, const QString& u, const QString& pw,
              bool savePw) const {
        group->setEditText(g);
        host->setText(h);
        port->setValue(p);
        user->setEditText(u);
        password->setText(pw);
        save->setChecked(savePw);
    }
    static QStringList items(QComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out.append(combo->itemText(i));
        return out;
    }

    QComboBox* group;
    QLineEdit* host;
    QSpinBox* port;
    QComboBox* user;
    QLineEdit* password;
    QCheckBox* save;
    QPushButton* login;
    QPushButton* cancel;
};

// A base class and not a member: bases are built in the order they are listed, so the dialog
// exists before TLoginControls searches it.
struct TLoginDialogHolder {
    TLoginDialogHolder(TSecretStore& secrets, TJSONServerConnection& conn)
        : owned(std::make_unique<TFormLogin>(secrets)) {
        owned->setSvcParms(&conn);
    }
    std::unique_ptr<TFormLogin> owned;
};

// A login dialog of its own with its controls.
class LoginDriver : private TLoginDialogHolder, public TLoginControls {
public:
    LoginDriver(TSecretStore& secrets, TJSONServerConnection& conn)
        : TLoginDialogHolder(secrets, conn), TLoginControls(*owned), dialog(*owned) {}

    // Refers to the dialog owned by the private base, which tests could not reach otherwise.
    TFormLogin& dialog;
};

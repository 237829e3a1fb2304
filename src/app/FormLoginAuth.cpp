// The login dialog's saved logins, field checks and the login itself.
#include "app/FormLoginU.h"

#include "app/FormatKeyU.h"
#include "JSON/cliServiceU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

namespace {

// Ranges are compared by hand so that only ASCII letters and digits pass; an accented letter is
// refused unless `extra` holds it. An empty string passes.
bool onlyChars(const QString& s, QStringView extra) {
    for (const QChar c : s) {
        const bool ascii = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!ascii && !extra.contains(c))
            return false;
    }
    return true;
}

const QString GroupCharsMessage = QStringLiteral("Caratteri ammessi a-z 0-9 _ -");
const QString HostCharsMessage = QStringLiteral("Caratteri ammessi a-z 0-9 _ - . /");
const QString PasswordNotSavedMessage =
    QStringLiteral("La password non \u00e8 stata salvata: l'archivio delle credenziali del "
                   "sistema non \u00e8 disponibile.");

} // namespace

bool TFormLogin::chkGroup(const QString& s) {
    return onlyChars(s, u"_-");
}

bool TFormLogin::chkHost(const QString& s) {
    return onlyChars(s, u"_-./:");
}

// The signals are blocked because changing the list changes the text, and editTextChanged would
// start setComboUsers or setUserPassword. Adding items to an empty combo selects the first one, so
// the index goes back to -1 before the typed text is restored.
void TFormLogin::setItemsKeepingText(QComboBox* combo, const QStringList& items) {
    const QSignalBlocker block(combo);
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

// The selection is made after the blocker is gone, so a change of text here does run
// setComboUsers.
void TFormLogin::setComboGroups() {
    setItemsKeepingText(edGroup, lLogins.groupNames());
    if (edGroup->count() > 0)
        edGroup->setCurrentIndex(0);
}

// Runs at each change of the group's text. The user list is emptied first, so an unknown group
// offers no users of the previous one, while host, port and typed user stay. A known group brings
// its host, port and first user.
void TFormLogin::setComboUsers() {
    setItemsKeepingText(edUser, {});
    const int group = lLogins.findGroup(edGroup->currentText());
    if (group < 0)
        return;
    edHost->setText(lLogins.groupHost(group));
    edPort->setValue(lLogins.groupPort(group).toInt());
    setItemsKeepingText(edUser, lLogins.userNames(group));
    if (edUser->count() > 0) {
        edUser->setCurrentIndex(0);
        // Called directly because two groups may share the same first user name: the text then
        // does not change and no signal would load the password.
        setUserPassword();
    }
}

// A group or user that is not among the saved logins leaves the password field as it is, so a
// password being typed survives.
void TFormLogin::setUserPassword() {
    const int group = lLogins.findGroup(edGroup->currentText());
    const int user = group < 0 ? -1 : lLogins.findUser(group, edUser->currentText());
    if (user >= 0)
        edPassword->setText(lVault.reveal(lLogins.storedPassword(group, user)));
}

// The order matters: lLogins takes in the attempt, the lists are rebuilt from it, then lAuth
// writes the file. The warning comes last, when the rest of the login has been saved already.
void TFormLogin::saveAuth() {
    TSavedLogins::Attempt attempt;
    attempt.group = edGroup->currentText();
    attempt.host = edHost->text();
    attempt.port = QString::number(edPort->value());
    attempt.user = edUser->currentText();
    attempt.password = edPassword->text();
    attempt.savePassword = savePassword->isChecked();
    const auto outcome = lLogins.saveAuth(attempt, lVault);

    // The lists follow the file; the fields keep what was typed.
    setItemsKeepingText(edGroup, lLogins.groupNames());
    setItemsKeepingText(edUser, lLogins.userNames(lLogins.findGroup(attempt.group)));
    lAuth.Save();
    if (outcome == TSavedLogins::PasswordSave::StoreUnavailable)
        WarningMsgBox(PasswordNotSavedMessage);
}

void TFormLogin::Button1Click() {
    // Enter reaches Login without leaving the field, so the checks run here too.
    if (!edGroupValidate() || !edHostValidate())
        return;
    // Saved before the server is asked, so an attempt that is then refused is still proposed at
    // the next opening.
    saveAuth();
    if (!lsvcParms)
        return;
    lsvcParms->Group = edGroup->currentText();
    lsvcParms->Host = edHost->text();
    lsvcParms->Port = edPort->value();
    lsvcParms->User = edUser->currentText();
    lsvcParms->Password = edPassword->text();
    // Nothing of an earlier session (connections, base data received) serves this login.
    lsvcParms->nuovaSessione();
    // Created once the parameters are complete. Unless the request succeeds the dialog stays open
    // for another try; an error raised here ends in the runCommand around the click.
    TcliService service(*lsvcParms);
    if (service.Get(QStringLiteral("user"))) {
        // FormCreate set it to true, so it tells a completed login from a dialog closed in another
        // way.
        lexiting = false;
        accept();
    }
}

bool TFormLogin::edGroupValidate() {
    if (chkGroup(edGroup->currentText()))
        return true;
    QV_MessageBox(GroupCharsMessage, TUserInterface::Kind::Error, TUserInterface::Ok);
    // The focus returns once the current event is over: when the check comes from a focus change,
    // setting it at once would interfere with the move in progress. With edGroup as context the
    // call is dropped if the field is destroyed first.
    QTimer::singleShot(0, edGroup, [this] { edGroup->setFocus(); });
    return false;
}

bool TFormLogin::edHostValidate() {
    if (chkHost(edHost->text()))
        return true;
    QV_MessageBox(HostCharsMessage, TUserInterface::Kind::Error, TUserInterface::Ok);
    QTimer::singleShot(0, edHost, [this] { edHost->setFocus(); });
    return false;
}

// The results of the checks are not used: the event goes on as usual, and a failed check brings
// the focus back through its own timer.
bool TFormLogin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the field, not the window (a message box takes the focus too).
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == edGroup->lineEdit())
                edGroupValidate();
            else if (watched == edHost)
                edHostValidate();
        }
    }
    return QDialog::eventFilter(watched, event);
}

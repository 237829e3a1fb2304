// The login dialog's fields laid out with their labels and tab order, and filled from the
// saved logins when it opens.

#include "app/FormLoginU.h"

#include "app/Accessibilita.h"
#include "app/CostantiPresenze.h"
#include "app/ErrorReport.h"
#include "app/FormatKeyU.h"
#include "app/ImmagineScalata.h"
#include "JSON/errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Five panels take 5 * 73 = 365 of the dialog's 490 pixels; with 8 of margins, 117 remain for the
// buttons and the logo.
constexpr int FieldPanelHeight = 73;

// A field panel: the label above the input.
QWidget* fieldPanel(QWidget* parent, QWidget* labelRow, QWidget* input) {
    auto* panel = new QWidget(parent);
    panel->setFixedHeight(FieldPanelHeight);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(2);
    // Adding them to the layout makes the panel the parent of label row and input, whatever parent
    // they were created with.
    layout->addWidget(labelRow);
    layout->addWidget(input);
    return panel;
}

QLabel* fieldLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// lLogins starts without data and gets its real content in FormCreate, which must follow
// buildControls because it writes to the controls.
TFormLogin::TFormLogin(TSecretStore& secrets, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      lLogins(nullptr), lVault(secrets) {
    buildControls();
    FormCreate();
}

TFormLogin::~TFormLogin() = default;

void TFormLogin::buildControls() {
    setObjectName(QStringLiteral("FormLogin"));
    setWindowTitle(QStringLiteral("Login"));
    setAccessibleName(QStringLiteral("Login"));
    // The size is fixed, so a taller panel or a new field takes its room from the logo.
    setFixedSize(286, 490);
    move(29, 244);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    QFont inputFont = font();
    inputFont.setPixelSize(19);

    // Named by its label, whatever it holds.
    edGroup = new TComboEtichettata(QStringLiteral("Group"), this);
    edGroup->setObjectName(QStringLiteral("edGroup"));
    // Enter does not add the typed text to the list, which holds just the saved groups.
    edGroup->setInsertPolicy(QComboBox::NoInsert);

    edHost = new QLineEdit(this);
    edHost->setObjectName(QStringLiteral("edHost"));
    edHost->setAlignment(Qt::AlignCenter);
    edHost->setAccessibleName(QStringLiteral("Host"));

    edPort = new QSpinBox(this);
    edPort->setObjectName(QStringLiteral("edPort"));
    // The range also bounds what setValue accepts from the saved logins.
    edPort->setRange(0, 9999);
    edPort->setAlignment(Qt::AlignCenter);
    edPort->setAccessibleName(QStringLiteral("Port"));

    // Named by its label, whatever it holds.
    edUser = new TComboEtichettata(QStringLiteral("User"), this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edUser->setInsertPolicy(QComboBox::NoInsert);

    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    edPassword->setAlignment(Qt::AlignCenter);
    edPassword->setAccessibleName(QStringLiteral("Password"));

    savePassword = new QCheckBox(QStringLiteral("Salva Password"), this);
    savePassword->setObjectName(QStringLiteral("savePassword"));
    savePassword->setAccessibleName(QStringLiteral("Salva Password"));

    // The casts give the list a single element type; with different widget classes it could not be
    // deduced.
    for (QWidget* input : {static_cast<QWidget*>(edGroup), static_cast<QWidget*>(edHost),
                           static_cast<QWidget*>(edPort), static_cast<QWidget*>(edUser),
                           static_cast<QWidget*>(edPassword)}) {
        input->setFont(inputFont);
        input->setMinimumHeight(30);
    }

    Button2 = new QPushButton(QStringLiteral("Annulla"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAccessibleName(QStringLiteral("Annulla"));
    // A push button in a dialog becomes the default while it has the focus; turning that off here
    // keeps Enter with Login.
    Button2->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("Login"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(QStringLiteral("Login"));
    Button1->setDefault(true);

    // The logo fills the rest of the dialog, scaled down whole to the room left.
    picLogo = new TImmagineScalata(this);
    picLogo->setObjectName(QStringLiteral("picLogo"));
    picLogo->setAccessibleName(QStringLiteral("Logo"));
    // The picture's own size is ignored, so a large logo cannot push the fields; the stretch given
    // to it below hands it the room left over.
    picLogo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    // Label and check box share the row above the input, so the password panel has the same shape
    // as the others.
    auto* passwordRow = new QWidget(this);
    auto* passwordRowLayout = new QHBoxLayout(passwordRow);
    passwordRowLayout->setContentsMargins(0, 0, 0, 0);
    passwordRowLayout->addWidget(fieldLabel(QStringLiteral("Password"), edPassword, passwordRow));
    passwordRowLayout->addStretch();
    passwordRowLayout->addWidget(savePassword);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 6, 12, 6);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    layout->addWidget(
        fieldPanel(this, fieldLabel(QStringLiteral("Group"), edGroup, this), edGroup));
    layout->addWidget(fieldPanel(this, fieldLabel(QStringLiteral("Host"), edHost, this), edHost));
    layout->addWidget(fieldPanel(this, fieldLabel(QStringLiteral("Port"), edPort, this), edPort));
    layout->addWidget(fieldPanel(this, fieldLabel(QStringLiteral("User"), edUser, this), edUser));
    layout->addWidget(fieldPanel(this, passwordRow, edPassword));
    layout->addLayout(buttons);
    layout->addWidget(picLogo, 1);

    // Each call places its second widget right after the first, so the chain has to be built in
    // this order. It starts from the password, the field most likely left to fill, and goes
    // through the buttons to Group, Host, Port and User.
    setTabOrder(edPassword, savePassword);
    setTabOrder(savePassword, Button2);
    setTabOrder(Button2, Button1);
    setTabOrder(Button1, edGroup);
    setTabOrder(edGroup, edHost);
    setTabOrder(edHost, edPort);
    setTabOrder(edPort, edUser);
    edPassword->setFocus();

    edGroup->lineEdit()->installEventFilter(this);
    edHost->installEventFilter(this);

    // Emitted both while typing and on choosing from the list, so the fields follow each change.
    // These connections exist before FormCreate runs, so its own changes to the combos set them
    // off too.
    connect(edGroup, &QComboBox::editTextChanged, this, [this] { setComboUsers(); });
    connect(edUser, &QComboBox::editTextChanged, this, [this] { setUserPassword(); });
    // An error raised by the login is shown in a box and the dialog stays open.
    connect(Button1, &QPushButton::clicked, this,
            [this] { runCommand([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// The saved logins are loaded or replaced by defaults, the lists are filled, and the last login is
// then written over whatever the filling selected.
void TFormLogin::FormCreate() {
    QPixmap logo;
    if (loadFileLogo(logo))
        picLogo->setPixmap(logo);

    lAuth.setFileName(QString::fromLatin1(AuthFileName));
    // Stays false both when Load says so and when it throws, so the two cases share the defaults
    // below.
    bool loaded = false;
    try {
        loaded = lAuth.Load();
    } catch (const TError&) {
        // JSON that is not an object: start again from the defaults.
    }
    // Not read (a device, a pipe, too large): the defaults, and the file stays as it is.
    if (!lAuth.Rifiuto().isEmpty())
        WarningMsgBox(lAuth.Rifiuto());
    // Has to come before lLogins is built, since that takes the data lAuth holds at that moment.
    if (!loaded)
        lAuth.setData(std::make_shared<TJson>(TSavedLogins::defaults()));
    lLogins = TSavedLogins(lAuth.Data());

    // Selecting the first group usually runs setComboUsers by signal; the direct call after it
    // covers the case in which the text did not change.
    setComboGroups();
    setComboUsers();
    // Until Button1Click completes a login, the dialog counts as being left.
    lexiting = true;
    // The group goes first: a change of its text runs setComboUsers, which puts in the group's
    // saved host, port and first user. Set earlier, the last host, port and user would be
    // overwritten.
    edGroup->setEditText(lLogins.lastGroup());
    edHost->setText(lLogins.lastHost());
    edPort->setValue(lLogins.lastPort().toInt());
    edUser->setEditText(lLogins.lastUser());
    // Needed when the last user is the one already shown, since no signal then loads the password.
    setUserPassword();
    // Saving the password has to be asked for again at each opening.
    savePassword->setChecked(false);
}

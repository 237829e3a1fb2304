// Message boxes centred with Italian buttons, the question with details, the versions
// dialog, the file choosers and the wait cursor, the keyboard focus given back afterwards.

#include "app/WidgetsUserInterface.h"

#include "app/DialogoVersioni.h"
#include "app/FinestraAvanzamento.h"
#include "app/FormatKeyU.h"
#include "JSON/Avanzamento.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace {

// Shows the program's dialogs with Qt Widgets and runs long transfers away from the interface
// thread. The constructor installs the object as the current TUserInterface and the destructor
// removes it. The dialog methods first create a TFuocoRestituito, then run the dialog and turn its
// outcome into a plain value; being created first, the guard is destroyed last and returns the
// focus once the dialog is gone. trasferimento instead runs its job in a thread, waits in an event
// loop and passes the job's exception on to the caller.
QMessageBox::Icon iconFor(TUserInterface::Kind kind) {
    switch (kind) {
    case TUserInterface::Kind::Information:
        return QMessageBox::Information;
    case TUserInterface::Kind::Warning:
        return QMessageBox::Warning;
    case TUserInterface::Kind::Error:
        return QMessageBox::Critical;
    case TUserInterface::Kind::Confirmation:
        return QMessageBox::Question;
    case TUserInterface::Kind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonText {
    TUserInterface::Button code;
    QMessageBox::StandardButton button;
    const char* label;
};

// messageBox walks this table to choose the buttons, to label them and to turn the pressed one
// back into a code, so a new button needs a row here. The labels are UTF-8.
constexpr ButtonText Buttons[] = {
    {TUserInterface::Yes, QMessageBox::Yes, "&Sì"},
    {TUserInterface::No, QMessageBox::No, "&No"},
    {TUserInterface::Ok, QMessageBox::Ok, "OK"},
    {TUserInterface::Cancel, QMessageBox::Cancel, "Annulla"},
};

// A message box that centres itself on the screen once its size is final.
class TCentredMessageBox final : public QMessageBox {
public:
    TCentredMessageBox(Icon icon, const QString& title, const QString& text)
        : QMessageBox(icon, title, text) {}

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // The frame includes the title bar, and the available area leaves out panels, so the
            // whole window is centred in the usable space.
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
};

// The window and the control that had the keyboard before a dialog get it back when the
// dialog goes: the clerk's next key (Ctrl+Z, a digit) lands where he was, not nowhere.
class TFuocoRestituito {
public:
    // Records the focus at construction, so it must be created before the dialog takes the focus.
    TFuocoRestituito()
        : FFinestra(QApplication::activeWindow()), FControllo(QApplication::focusWidget()) {}
    ~TFuocoRestituito() {
        if (FFinestra) {
            FFinestra->activateWindow();
            FFinestra->raise();
        }
        // A control hidden or disabled while the dialog was open is left alone.
        if (FControllo && FControllo->isVisible() && FControllo->isEnabled())
            FControllo->setFocus(Qt::OtherFocusReason);
    }
    TFuocoRestituito(const TFuocoRestituito&) = delete;
    TFuocoRestituito& operator=(const TFuocoRestituito&) = delete;

private:
    // QPointer turns null if the widget is destroyed while the dialog is open, which the
    // destructor checks.
    QPointer<QWidget> FFinestra;
    QPointer<QWidget> FControllo;
};

} // namespace

TWidgetsUserInterface::TWidgetsUserInterface() {
    TUserInterface::install(this);
}

TWidgetsUserInterface::~TWidgetsUserInterface() {
    // Leaves no pointer to a destroyed object behind.
    TUserInterface::install(nullptr);
}

int TWidgetsUserInterface::messageBox(Kind kind, const QString& text, int buttons) {
    const TFuocoRestituito fuoco;
    TCentredMessageBox box(iconFor(kind), MsgDlgCaption(kind), text);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setAccessibleName(MsgDlgCaption(kind));
    QMessageBox::StandardButtons standard;
    for (const ButtonText& b : Buttons)
        if (buttons & b.code)
            standard |= b.button;
    // A mask without a known button still gets an OK.
    if (!standard)
        standard = QMessageBox::Ok;
    box.setStandardButtons(standard);
    for (const ButtonText& b : Buttons)
        if (QAbstractButton* button = box.button(b.button)) {
            button->setText(QString::fromUtf8(b.label));
            // The ampersand only marks the shortcut key; assistive tools get "Sì" rather than
            // "&Sì".
            button->setAccessibleName(QString(QString::fromUtf8(b.label)).remove(QLatin1Char('&')));
        }
    const auto pressed = QMessageBox::StandardButton(box.exec());
    for (const ButtonText& b : Buttons)
        if (pressed == b.button)
            return b.code;
    // Escape or the close box: the box's escape button, else Cancel/No.
    return (buttons & Cancel) ? Cancel : (buttons & No) ? No : Ok;
}

int TWidgetsUserInterface::domanda(const QString& text, const QString& dettagli, const QString& si,
                                   const QString& no) {
    const TFuocoRestituito fuoco;
    QDialog dialogo;
    dialogo.setWindowTitle(MsgDlgCaption(Kind::Confirmation));
    dialogo.setAccessibleName(MsgDlgCaption(Kind::Confirmation));
    dialogo.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(&dialogo);
    auto* domanda = new QLabel(text, &dialogo);
    domanda->setWordWrap(true);
    layout->addWidget(domanda);
    auto* testo = new QPlainTextEdit(dettagli, &dialogo);
    testo->setReadOnly(true);
    // Ctrl+A and Ctrl+C take the list for a spreadsheet or an e-mail.
    testo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    testo->setAccessibleName(text);
    testo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(testo, 1);
    auto* pulsanti = new QDialogButtonBox(&dialogo);
    QPushButton* bSi = pulsanti->addButton(si, QDialogButtonBox::AcceptRole);
    QPushButton* bNo = pulsanti->addButton(no, QDialogButtonBox::RejectRole);
    bSi->setAccessibleName(si);
    bNo->setAccessibleName(no);
    // The safe answer is the default one.
    bNo->setDefault(true);
    QObject::connect(pulsanti, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    // Escape and the close box reject the dialog as well, so everything but the accepting button
    // returns No.
    QObject::connect(pulsanti, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    layout->addWidget(pulsanti);
    // As large as the list needs, up to a size that leaves the window behind in sight.
    const QFontMetrics fm(testo->font());
    const QStringList righe = dettagli.split(QLatin1Char('\n'));
    int larghezza = fm.horizontalAdvance(text);
    // Only the first 200 lines are measured, which bounds the work on a long list.
    for (qsizetype i = 0; i < std::min<qsizetype>(righe.size(), 200); ++i)
        larghezza = std::max(larghezza, fm.horizontalAdvance(righe[i]));
    // The list's lines (at most 30 in sight) with the box's frame and margins, in place of
    // the box's own default height.
    const int altezzaTesto = int(std::min<qsizetype>(righe.size(), 30)) * fm.lineSpacing() +
                             2 * testo->frameWidth() + 16;
    // The height of everything except the list: the dialog's preferred height less the list's own.
    const int resto = dialogo.sizeHint().height() - testo->sizeHint().height();
    // With lines of 16 pixels, a frame of 1 and a rest of 90, ten lines need 160 + 2 + 16 + 90 =
    // 268 pixels; thirty need 588 and are held to 520. A width of 300 grows to 420 and one of 800
    // is cut to 720, where the unwrapped list scrolls.
    dialogo.resize(std::clamp(larghezza + 60, 420, 720),
                   std::clamp(resto + altezzaTesto, 200, 520));
    return dialogo.exec() == QDialog::Accepted ? Yes : No;
}

std::optional<std::vector<bool>>
TWidgetsUserInterface::sceltaVersioni(const QString& text, const std::vector<TVoceScelta>& voci,
                                      const QString& primo, const QString& secondo) {
    const TFuocoRestituito fuoco;
    TDialogoVersioni dialogo(text, voci, primo, secondo);
    // No value means the dialog was dismissed, which callers can tell from a choice with every
    // entry false.
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialogo.scelte();
}

// Qt stacks override cursors, so each call with true needs one with false.
void TWidgetsUserInterface::setWaitCursor(bool on) {
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void TWidgetsUserInterface::trasferimento(const QString& titolo,
                                          const std::function<void(TAvanzamento&)>& lavoro) {
    // The thread uses these locals by reference, so it must be joined before they go out of scope.
    TAvanzamento avanzamento;
    std::exception_ptr errore;
    std::atomic<bool> finito{false};
    QEventLoop attesa;
    std::thread filo([&] {
        // An exception leaving a thread function would terminate the program, so it is stored for
        // the caller.
        try {
            lavoro(avanzamento);
        } catch (...) {
            errore = std::current_exception();
        }
        // Set after errore and before the wake-up, so a loop that wakes finds the flag already
        // true.
        finito = true;
        // Queued, so quit runs in the thread that owns the loop. If the job ends just before exec
        // starts, the call is still pending and ends that wait.
        QMetaObject::invokeMethod(&attesa, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // A quick transfer ends without a window; meanwhile the windows repaint, and what the user
    // types or clicks waits for the command to end.
    QTimer soglia;
    soglia.setSingleShot(true);
    QObject::connect(&soglia, &QTimer::timeout, &attesa, &QEventLoop::quit);
    soglia.start(SogliaFinestra);
    // Ends at the threshold or with the job, whichever comes first; finito then tells which.
    if (!finito)
        attesa.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finito) {
        const TFuocoRestituito fuoco;
        TFinestraAvanzamento finestra(titolo, avanzamento, QApplication::activeWindow());
        finestra.setWindowModality(Qt::ApplicationModal);
        QTimer aggiorna;
        QObject::connect(&aggiorna, &QTimer::timeout, &finestra, &TFinestraAvanzamento::aggiorna);
        // The window is refreshed ten times a second from this thread, so the job never touches a
        // widget.
        aggiorna.start(100);
        // The pointer over the window is the usual one, whatever the command's wait cursor.
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        finestra.show();
        // Repeated because a quit can arrive for another reason than the end of the job; only
        // finito ends the wait. User input is handled here, so the window responds.
        while (!finito)
            attesa.exec();
        QGuiApplication::restoreOverrideCursor();
    }
    // After the join errore can be read without a race, and it is rethrown as if lavoro had been
    // called directly.
    filo.join();
    if (errore)
        std::rethrow_exception(errore);
}

bool TWidgetsUserInterface::openWithSystem(const QString& path, QString& error) {
    // Checked first so that a missing file and a missing program give different messages; error is
    // written only on failure.
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("File non trovato.");
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        error = QStringLiteral("Nessun programma associato al file.");
        return false;
    }
    return true;
}

bool TWidgetsUserInterface::pdfViewerRegistered() {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("application/pdf")});
    // False also when xdg-mime cannot be started or takes over 5 seconds. A successful query with
    // empty output means no default program for PDF.
    if (!query.waitForFinished(5000) || query.exitCode() != 0)
        return false;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

QString TWidgetsUserInterface::nomeFileDaSalvare(const QString& titolo, const QString& proposto,
                                                 const QString& filtri) {
    const TFuocoRestituito fuoco;
    // Cancelling gives an empty string, here and in the two choosers below.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), titolo, proposto, filtri);
}

QString TWidgetsUserInterface::nomeFileDaAprire(const QString& titolo, const QString& filtri) {
    const TFuocoRestituito fuoco;
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), titolo, QString(), filtri);
}

QString TWidgetsUserInterface::cartella(const QString& titolo) {
    const TFuocoRestituito fuoco;
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), titolo);
}

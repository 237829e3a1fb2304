// The calculator's arithmetic key by key, rounded to what it shows, and its tool window:
// the key grid, the keyboard and the copy of the shown value.

#include "app/CalcolatriceU.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

#include <cmath>

namespace {

// Runs a calculator from single-character keys and wraps it in a tool window fed by buttons and
// the keyboard. The shown text is itself the current operand: valore() parses it back, so a
// calculation continues with what is displayed. FOperazione holds the operator waiting for its
// right operand and FAccumulatore the left one, while FInDigitazione tells whether a digit extends
// the display or starts a new number. In the window, premi passes each key to tasto and then
// refreshes the display.
QLocale italiano() {
    QLocale l(QLocale::Italian, QLocale::Italy);
    // Without group separators the display stays plain text that tasto can edit character by
    // character.
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// A value as the calculator keeps it: 15 significant digits.
double arrotonda(double v) {
    // 0.1 + 0.2 gives 0.30000000000000004 in binary and comes back as 0.3. Both conversions use
    // the C locale, so the Italian comma plays no part.
    return QString::number(v, 'g', TCalcolatrice::kCifre).toDouble();
}

// Two overlapping sheets.
QIcon iconaCopia() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 9, 10);
    p.drawRect(5, 4, 9, 10);
    return QIcon(pm);
}

int cifre(const QString& s) {
    int n = 0;
    // The comma and the sign do not count: "-12,5" has three digits.
    for (const QChar c : s)
        n += c.isDigit() ? 1 : 0;
    return n;
}

} // namespace

// --- Arithmetic --------------------------------------------------------------------

void TCalcolatrice::tasti(const QString& ks) {
    for (const QChar k : ks)
        tasto(k);
}

double TCalcolatrice::valore() const {
    return italiano().toDouble(FDisplay);
}

void TCalcolatrice::mostra(double v) {
    // Catches overflow as well as division by zero. From here on tasto accepts only C, a digit or
    // the comma.
    if (!std::isfinite(v)) {
        FErrore = true;
        FDisplay = QStringLiteral("Errore");
        return;
    }
    v = arrotonda(v);
    if (v == 0)
        v = 0; // no "-0"
    FDisplay = italiano().toString(v, 'g', kCifre);
}

bool TCalcolatrice::calcola(double& a, QChar op, double b) {
    switch (op.unicode()) {
    case '+':
        a += b;
        break;
    case '-':
        a -= b;
        break;
    case '*':
        a *= b;
        break;
    case '/':
        if (b == 0) {
            mostra(NAN);
            return false;
        }
        a /= b;
        break;
    default:
        break;
    }
    // An overflow still returns true: the infinity stays in a, and the caller's mostra turns it
    // into the error.
    a = arrotonda(a);
    return true;
}

// Operators apply from left to right, without precedence. In 2 + 3 * 4 =, '*' finds '+' waiting
// and a typed 3, so it shows 5 and waits in turn; '=' then gives 20.
void TCalcolatrice::operazione(QChar op) {
    if (FOperazione.isNull() || !FInDigitazione) {
        // The first operand, or another operator in place of the last one.
        if (FOperazione.isNull())
            FAccumulatore = valore();
    } else {
        if (!calcola(FAccumulatore, FOperazione, valore()))
            return;
        mostra(FAccumulatore);
    }
    FOperazione = op;
    FInDigitazione = false;
}

// 5 + 3 = = shows 8 and then 11: the first '=' remembers '+' and 3, the second applies them to the
// shown 8. Typing 10 before the next '=' gives 13, since the shown value is the left operand.
void TCalcolatrice::uguale() {
    if (!FOperazione.isNull()) {
        // "5 + =" adds the shown value to itself.
        FUltimoOperando = valore();
        FUltimaOperazione = FOperazione;
        FOperazione = QChar();
    } else if (!FUltimaOperazione.isNull()) {
        // "=" again repeats the last operation on the result.
        FAccumulatore = valore();
    } else {
        // With no operation to repeat, '=' only ends the typing, so the next digit starts a new
        // number.
        FInDigitazione = false;
        return;
    }
    if (!calcola(FAccumulatore, FUltimaOperazione, FUltimoOperando))
        return;
    mostra(FAccumulatore);
    FInDigitazione = false;
}

void TCalcolatrice::tasto(QChar k) {
    // Tested before the error state, so it works there too. Assigning a new object also forgets
    // the operation that '=' would repeat.
    if (k == QLatin1Char('C')) {
        *this = TCalcolatrice();
        return;
    }
    // The key that ends the error is not lost: after the reset it goes on to the typing below, so
    // 7 on "Errore" shows 7.
    if (FErrore) {
        // Only a new number starts again.
        if (!k.isDigit() && k != QLatin1Char(','))
            return;
        *this = TCalcolatrice();
    }
    if (k.isDigit() || k == QLatin1Char(',')) {
        if (!FInDigitazione) {
            // Starting from "0" lets a comma pressed first give "0,".
            FDisplay = QStringLiteral("0");
            FInDigitazione = true;
        }
        if (k == QLatin1Char(',')) {
            if (!FDisplay.contains(QLatin1Char(',')))
                FDisplay += k;
        } else if (cifre(FDisplay) < kCifre) {
            // A lone zero is replaced, not extended: 7 turns "0" into "7". "-0" is what two
            // backspaces leave of "-0,5", and 7 turns it into "-7".
            if (FDisplay == QLatin1String("0"))
                FDisplay = k;
            else if (FDisplay == QLatin1String("-0"))
                FDisplay = QLatin1Char('-') + k;
            else
                FDisplay += k;
        }
        return;
    }
    switch (k.unicode()) {
    case '+':
    case '-':
    case '*':
    case '/':
        operazione(k);
        break;
    case '=':
        uguale();
        break;
    case '%': {
        const bool somma = FOperazione == QLatin1Char('+') || FOperazione == QLatin1Char('-');
        // After '+' or '-' the percentage is of the left operand: 200 + 10 % shows 20, and '='
        // gives 220. Otherwise it is a plain hundredth: 200 * 10 % shows 0,1, and '=' gives 20.
        mostra(somma ? FAccumulatore * valore() / 100 : valore() / 100);
        // Marks the percentage as an entered operand; otherwise a following operator would replace
        // the waiting one instead of calculating.
        FInDigitazione = true;
        break;
    }
    case 'E':
        // Only the operand is cleared, the waiting operation stays: 8 + 5 CE 3 = gives 11.
        FDisplay = QStringLiteral("0");
        FInDigitazione = true;
        break;
    case '<':
        // A finished result is left alone. Of "-5" only "-" would remain, which becomes "0".
        if (FInDigitazione) {
            FDisplay.chop(1);
            if (FDisplay.isEmpty() || FDisplay == QLatin1String("-"))
                FDisplay = QStringLiteral("0");
        }
        break;
    case 'S':
        // The sign is changed in the text, which keeps a number half typed: "1,50" becomes
        // "-1,50". A plain "0" stays unsigned.
        if (FDisplay.startsWith(QLatin1Char('-')))
            FDisplay.remove(0, 1);
        else if (FDisplay != QLatin1String("0"))
            FDisplay.prepend(QLatin1Char('-'));
        // A result with its sign changed is a value to go on with.
        FInDigitazione = true;
        break;
    default:
        break;
    }
}

// --- Window ------------------------------------------------------------------------

namespace {

// testo and nome are UTF-8 and must be read with fromUtf8; k is the ASCII code that tasto expects.
struct TTasto {
    const char* testo;
    char k;
    const char* nome; // accessible name
};

// Four rows of five keys.
constexpr TTasto kTasti[4][5] = {
    {{"7", '7', "7"}, {"8", '8', "8"}, {"9", '9', "9"}, {"÷", '/', "Diviso"}, {"C", 'C', "Azzera"}},
    {{"4", '4', "4"}, {"5", '5', "5"}, {"6", '6', "6"}, {"×", '*', "Per"}, {"CE", 'E', "Cancella"}},
    {{"1", '1', "1"}, {"2", '2', "2"}, {"3", '3', "3"}, {"−", '-', "Meno"}, {"%", '%', "Percento"}},
    {{"0", '0', "0"},
     {"±", 'S', "Cambia segno"},
     {",", ',', "Virgola"},
     {"+", '+', "Più"},
     {"=", '=', "Uguale"}}};

} // namespace

TFormCalcolatrice::TFormCalcolatrice(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormCalcolatrice"));
    setWindowTitle(QStringLiteral("Calcolatrice"));
    setAccessibleName(QStringLiteral("Calcolatrice"));
    setFixedSize(kLarghezza, kAltezza);

    FDisplay = new QLineEdit(QStringLiteral("0"), this);
    FDisplay->setObjectName(QStringLiteral("Display"));
    FDisplay->setAccessibleName(QStringLiteral("Valore"));
    FDisplay->setReadOnly(true);
    FDisplay->setFocusPolicy(Qt::NoFocus);
    FDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette p = FDisplay->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    FDisplay->setPalette(p);
    FDisplay->setGeometry(0, 0, 180, 21);

    BtnCopy = new QToolButton(this);
    BtnCopy->setObjectName(QStringLiteral("BtnCopy"));
    BtnCopy->setAccessibleName(QStringLiteral("Copia valore"));
    BtnCopy->setToolTip(QStringLiteral("Copia valore"));
    BtnCopy->setIcon(iconaCopia());
    BtnCopy->setAutoRaise(true);
    BtnCopy->setFocusPolicy(Qt::NoFocus);
    BtnCopy->setGeometry(kLarghezza - 21, 0, 21, 21);
    connect(BtnCopy, &QToolButton::clicked, this, &TFormCalcolatrice::BtnCopyClick);

    FTastiera = new QWidget(this);
    FTastiera->setObjectName(QStringLiteral("Tastiera"));
    FTastiera->setAccessibleName(QStringLiteral("Tastiera"));
    FTastiera->setGeometry(1, 24, 210, 139);
    // The key area is the one child that takes focus. The buttons refuse it, so Enter or Space
    // cannot press the button last clicked, and keys keep reaching the event filter.
    FTastiera->setFocusPolicy(Qt::StrongFocus);
    FTastiera->installEventFilter(this);
    auto* griglia = new QGridLayout(FTastiera);
    griglia->setContentsMargins(0, 0, 0, 0);
    griglia->setSpacing(1);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c) {
            const TTasto& t = kTasti[r][c];
            auto* b = new QToolButton(FTastiera);
            b->setText(QString::fromUtf8(t.testo));
            b->setAccessibleName(QString::fromUtf8(t.nome));
            b->setAutoRaise(true);
            b->setFocusPolicy(Qt::NoFocus);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            const QChar k = QLatin1Char(t.k);
            connect(b, &QToolButton::clicked, this, [this, k] { premi(k); });
            griglia->addWidget(b, r, c);
        }
    }
    // Focus given to the window goes on to the key area.
    setFocusProxy(FTastiera);
}

QString TFormCalcolatrice::valore() const {
    return FDisplay->text();
}

void TFormCalcolatrice::premi(QChar k) {
    FCalcolo.tasto(k);
    FDisplay->setText(FCalcolo.display());
}

void TFormCalcolatrice::BtnCopyClick() {
    QGuiApplication::clipboard()->setText(FDisplay->text());
}

bool TFormCalcolatrice::FormKeyPress(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        BtnCopyClick();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        premi(QLatin1Char('='));
        return true;
    case Qt::Key_Escape:
        premi(QLatin1Char('C'));
        return true;
    case Qt::Key_Delete:
        premi(QLatin1Char('E'));
        return true;
    case Qt::Key_Backspace:
        premi(QLatin1Char('<'));
        return true;
    default:
        break;
    }
    QString testo = event->text();
    // Keys without text, such as the arrows, are left to Qt.
    if (testo.size() != 1)
        return false;
    // The keypad's decimal point enters the decimal comma.
    if (testo == QLatin1String("."))
        testo = QStringLiteral(",");
    const QChar k = testo.at(0);
    // Letters are not accepted: the codes C, E and S come from buttons, and C and E also from
    // Escape and Delete.
    if (k.isDigit() || QStringLiteral(",+-*/=%").contains(k)) {
        premi(k);
        return true;
    }
    return false;
}

bool TFormCalcolatrice::eventFilter(QObject* watched, QEvent* event) {
    // The window sees every key before its controls.
    if (event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// A key the filter let through may arrive here from the key area and be tried again; it is refused
// again, since the test depends on the event alone.
void TFormCalcolatrice::keyPressEvent(QKeyEvent* event) {
    if (!FormKeyPress(event))
        QWidget::keyPressEvent(event);
}

void TFormCalcolatrice::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (const QScreen* schermo = screen()) {
        // The frame is centred, title bar included, within the area free of system panels. This
        // happens at each show event, so a window moved by the user and reopened is centred again.
        QRect r = frameGeometry();
        r.moveCenter(schermo->availableGeometry().center());
        move(r.topLeft());
    }
    FTastiera->setFocus();
}

// The calculator of the main window's tools: its pocket-calculator arithmetic and the tool
// window that shows it.

#pragma once

#include <QChar>
#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

// The arithmetic of a pocket calculator, executed as keyed (2 + 3 × 4 = gives 20). Values
// are kept as shown: 15 significant digits, so 0,1 + 0,2 gives 0,3. Keys: the digits, ","
// (decimal comma), "+", "-", "*", "/", "=", "%" (of the first operand for + and -, a
// hundredth otherwise), "C" (clear all), "E" (clear entry), "<" (last digit off) and "S"
// (change sign). A division by zero shows "Errore" until the next digit or "C".
class TCalcolatrice {
public:
    void tasto(QChar k);
    // Keys in sequence.
    void tasti(const QString& ks);
    const QString& display() const { return FDisplay; }
    bool errore() const { return FErrore; }

    static constexpr int kCifre = 15;

private:
    double valore() const;
    void mostra(double v);
    void operazione(QChar op);
    void uguale();
    bool calcola(double& a, QChar op, double b);

    QString FDisplay = QStringLiteral("0");
    bool FInDigitazione = false; // the display is an entry being typed
    double FAccumulatore = 0;
    QChar FOperazione;       // pending, null when none
    QChar FUltimaOperazione; // repeated by "="
    double FUltimoOperando = 0;
    bool FErrore = false;
};

// The calculator tool window: one instance, created hidden, shown again with its last value.
// A typed "." enters the decimal comma.
class TFormCalcolatrice : public QWidget {
    Q_OBJECT
public:
    explicit TFormCalcolatrice(QWidget* parent = nullptr);

    static constexpr int kLarghezza = 212;
    static constexpr int kAltezza = 165;

    QString valore() const;
    // Copies the shown value to the clipboard.
    void BtnCopyClick();
    // A key of the keypad, as the calculator reads it.
    void premi(QChar k);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool FormKeyPress(QKeyEvent* event);

    TCalcolatrice FCalcolo;
    QLineEdit* FDisplay = nullptr;
    QToolButton* BtnCopy = nullptr;
    QWidget* FTastiera = nullptr;
};

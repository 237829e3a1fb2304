// The small modal window of a long transfer with the server: what is being done, how far it
// has got, and "Annulla".

#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class TAvanzamento;

// Shows the progress of `avanzamento` under `titolo`; "Annulla" (or Esc) asks the transfer to
// stop and the window waits, disabled, until its owner closes it.
class TFinestraAvanzamento final : public QDialog {
    Q_OBJECT
public:
    TFinestraAvanzamento(const QString& titolo, TAvanzamento& avanzamento,
                         QWidget* parent = nullptr);

    // Reads the progress again.
    void aggiorna();
    // "Caricamento delle presenze: 3,2 di 14,0 MB" (bytes received, or sent while a body goes
    // out; without a total the bytes alone), or "12 di 300" for a batch of requests.
    static QString testo(const QString& titolo, const TAvanzamento& avanzamento);

    QPushButton* pulsanteAnnulla() const { return FAnnulla; }

protected:
    void reject() override;

private:
    QString FTitolo;
    TAvanzamento& FAvanzamento;
    QLabel* FTesto = nullptr;
    QProgressBar* FBarra = nullptr;
    QPushButton* FAnnulla = nullptr;
};

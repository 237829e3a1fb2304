// The dialog in which the clerk decides, item by item, between two versions of a value: his
// own and the server's, when a save meets values a colleague changed too.

#pragma once

#include "JSON/userinterface.h"

#include <QDialog>
#include <vector>

class QButtonGroup;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;

// Chooses, item by item, which of two versions to take. One row per item with the version
// chosen for it (the first by default); below, both versions of the current row side by
// side, each under the radio button that chooses it. Space or a double click on a row
// switches its version. Cancel is the default button, so Enter does not save by accident.
class TDialogoVersioni final : public QDialog {
    Q_OBJECT
public:
    TDialogoVersioni(const QString& text, std::vector<TUserInterface::TVoceScelta> voci,
                     const QString& primo, const QString& secondo, QWidget* parent = nullptr);

    // Per item, true for the first version.
    const std::vector<bool>& scelte() const { return FScelte; }
    void scegli(int riga, bool primo);
    void scegliTutte(bool primo);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void mostraRiga(int riga);
    void dimensiona(const QString& text);

    std::vector<TUserInterface::TVoceScelta> FVoci;
    std::vector<bool> FScelte;
    QString FPrimo;
    QString FSecondo;
    QTableWidget* FTabella = nullptr;
    QButtonGroup* FGruppo = nullptr;
    QRadioButton* FSceltaPrimo = nullptr;
    QRadioButton* FSceltaSecondo = nullptr;
    QPlainTextEdit* FTestoPrimo = nullptr;
    QPlainTextEdit* FTestoSecondo = nullptr;
    bool FAllinea = false; // the radio buttons are following the current row
};

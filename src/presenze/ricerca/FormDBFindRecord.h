// The record search dialog, in which the clerk finds a record by typing its first letters.

#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <optional>

class QLabel;
class QStatusBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class TMemTable;
class TMemTableModel;

// The record search dialog ("Ricerca"): a list of descriptions and codes, sorted on the
// description, over its own table `Tabella` (ID, Descrizione, Codice). Typing moves to the
// first entry, in the list's order, whose sorted column begins with the letters typed so
// far; Enter, a double click or "&Conferma" confirm, Esc or "&Annulla" cancel.
class TFormDBFindRecord : public QDialog {
    Q_OBJECT
public:
    explicit TFormDBFindRecord(QWidget* parent = nullptr);
    ~TFormDBFindRecord() override;

    static constexpr int kLarghezza = 335;
    static constexpr int kAltezza = 176;
    // Lengths of a description.
    static constexpr int kLunghezzaDescrizione = 50;

    TMemTable& Tabella() const { return *FTabella; }
    QTableView& DBGrid() const { return *FGriglia; }
    // The user confirmed.
    bool Risultato() const { return FRisultato; }

    // "ID" of the entry the cursor is on; nullopt when the list is empty.
    std::optional<int> idCorrente() const;
    // Puts the cursor on the entry with that "ID", or on the first entry when there is none.
    void posizionaSu(std::optional<int> id);
    // Moves to the first entry whose sorted column begins with `iniziali` (case ignored);
    // false, and the cursor left where it is, when none does.
    bool cerca(const QString& iniziali);
    // The letters typed so far.
    const QString& iniziali() const { return FIniziali; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void conferma();
    void annulla();
    bool tastoNellaGriglia(QKeyEvent* event);
    void vaiARiga(int riga);

    TMemTable* FTabella = nullptr;
    TMemTableModel* FModello = nullptr;
    QSortFilterProxyModel* FOrdine = nullptr;
    QTableView* FGriglia = nullptr;
    QPushButton* BtnConferma = nullptr;
    QPushButton* BtnAnnulla = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* FTestoStato = nullptr;
    QString FIniziali;
    QElapsedTimer FUltimoTasto;
    bool FInvioPremuto = false; // Enter was pressed in the grid, its release confirms
    bool FRisultato = false;
};

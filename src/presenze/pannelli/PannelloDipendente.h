// The employee panel of the attendance window, under the per-causale grid.

#pragma once

#include <QList>
#include <QWidget>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class TDocumentoPresenze;
class TGrigliaDipendenteModel;
class TGrigliaPresenzeView;
class TObjDipendente;

// The panel of one employee under the per-causale grid: a header with the employee's
// particulars and notes ("comunicazioni"), and the per-employee grid (view and model, over
// the month's document). It owns the toggle that shows it ("Dipendente") and the buttons
// that set its height; the window puts them on its toolbar, lays the panel out, and wires
// the grid to its write path and gestures.
class TPannelloDipendente : public QWidget {
    Q_OBJECT
public:
    explicit TPannelloDipendente(TDocumentoPresenze& documento, QWidget* parent = nullptr);

    TGrigliaPresenzeView& griglia() const { return *grDip; }
    TGrigliaDipendenteModel& modello() const { return *FGrDipModel; }

    // For the window's toolbar: "Dipendente" (checkable, down at first) shows or hides the
    // panel; "1/3", "1/2", "2/3" set its height, "Aut" (checkable) makes it follow the rows.
    QAction* azioneDipendente() const { return btDip; }
    QList<QAction*> azioniAltezza() const;

    // Shows employee `o`: the header and the grid; the grid hidden when only notes may be
    // written for him.
    void mostraDipendente(const TObjDipendente& o);
    // No employee: an empty grid and header.
    void ClearGrigliaDipendente();
    void abilitaGrigliaDipendente(bool attiva);
    // "Dipendente" is down.
    bool isVisibleGrDip() const;
    // The keyboard focus is in the grid.
    bool isGrDipWithFocus() const;

    // With "Aut" down, asks the height the grid's rows need.
    void altezzaGrDipAut();
    // Asks a fraction of the height of the area the panel lies in (its parent).
    void btGrDivClick(double frazione);
    // Shows or hides the panel and its height buttons.
    void btDipClick(bool giu);

    // The notes box lost the focus: its text becomes the employee's "comunicazioni" (unless
    // unchanged, or the employee is locked) and comunicazioniModificate is emitted.
    void lbCOMUNICAZIONIExit();

Q_SIGNALS:
    // The shown employee's notes were written into the document.
    void comunicazioniModificate();
    // The panel wants to be `altezza` pixels high.
    void altezzaRichiesta(int altezza);
    // "Dipendente" showed (true) or hid the panel.
    void visibilitaCambiata(bool visibile);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mostraIntestazioneDipendente(const TObjDipendente* o);

    QWidget* PnlAna = nullptr;
    QLineEdit* lbCOGNOME = nullptr;
    QLineEdit* lbNOME = nullptr;
    QLineEdit* lbCODICE = nullptr;
    QLineEdit* lbCF = nullptr;
    QLineEdit* lbDAL = nullptr;
    QLineEdit* lbAL = nullptr;
    QLineEdit* lbINQUADRAMENTO = nullptr;
    QPlainTextEdit* lbCOMUNICAZIONI = nullptr;
    TGrigliaPresenzeView* grDip = nullptr;
    TGrigliaDipendenteModel* FGrDipModel = nullptr;
    QAction* btDip = nullptr;
    QAction* btGrDiv13 = nullptr;
    QAction* btGrDiv12 = nullptr;
    QAction* btGrDiv23 = nullptr;
    QAction* btGrDivAut = nullptr;
};

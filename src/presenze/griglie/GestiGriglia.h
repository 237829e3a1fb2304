// The mouse, keyboard and clipboard gestures of an attendance grid, shared by the per-causale
// and the per-employee grid.

#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QEvent;
class QItemSelectionModel;
class TGrigliaModel;
class TGrigliaPresenzeView;

// The gestures of one attendance grid, written once for both: the mouse and the hour
// buttons (a drag or a click fills a range, a double-click on a header or a fixed column a
// day or an employee's month, Space or Enter the selection), the clipboard (copy, paste of
// a tab-separated block), Delete, and the toolbar's copy of a cell with its paste over a row
// or a column. Cells are reached only through the grid's model (TGrigliaModel): what a cell
// is, why it refuses hours, how it is read and written.
//
// A gesture is one gesture of the model's write operation: one undo step, a failed lookup
// told once.
class TGestiGriglia : public QObject {
    Q_OBJECT
public:
    // The hour buttons the fills take their hours from: the hours of the pressed one (-1 when
    // none is), and their release after a fill.
    struct TOreScelte {
        std::function<double()> ore;
        std::function<void()> rilascia;
    };

    TGestiGriglia(TGrigliaPresenzeView& vista, TOreScelte oreScelte, QObject* parent = nullptr);

    // Fills by mouse and keys are allowed now (default: always).
    void setRiempimentoPossibile(std::function<bool()> possibile);
    // Paste and Delete are allowed now; `motivo`, when not empty, is told when they are not
    // (default: always).
    void setModificaPossibile(std::function<bool()> possibile, QString motivo = {});
    // A double-click on a day's header fills the day for every row, on a row's fixed cells
    // the row's month (default: off).
    void setRiempimentoDoppioClic(bool attivo) { FDoppioClic = attivo; }

    TGrigliaModel& modello() const;
    TGrigliaPresenzeView& vista() const { return FVista; }

    // The mouse: pressed on a cell, released on a cell (with an hour button down, the range
    // between them filled), double-clicked, moved over the grid.
    void mouseDown(int ACol, int ARow);
    void mouseUp(int ACol, int ARow);
    // True when the double-click was a fill.
    bool dblClickCell(int aRow, int aCol);
    void mouseMove();

    // Ctrl+C: the selected cells as tab-separated text (decimal comma) and as an HTML table.
    void copiaSelezione();
    // Ctrl+V: a tab-separated block from the current cell; the cells that cannot be taken
    // listed first; every cell written as a fill; one undo step.
    void incollaAppunti();
    void incollaTesto(const QString& testo);
    // Delete over the selection: its hours emptied, one undo step.
    void cancellaSelezione();
    // Space or Enter with an hour button down: the selection filled as a drag would fill it.
    bool riempiSelezione();

    // "Copia": the current cell is the source of "Incolla riga" (its row into the current
    // row) and "Incolla colonna" (its column into the current column).
    void btCopiaClick();
    void btIncollaRigaClick();
    void btIncollaColonnaClick();
    int selRow() const { return SelRow; }
    int selCol() const { return SelCol; }
    // Forgets the copied cell.
    void dimenticaCopia();

Q_SIGNALS:
    // The left button went down on a cell.
    void cellaPremuta(int ARow, int ACol);
    // The mouse moved over the grid.
    void mossa();
    // A line for the status bar.
    void messaggio(const QString& testo);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TGesto;

    double OreSelezionate() const;
    void SetUpBtCausali();
    // Writes `ore` into every cell of the rectangle that takes hours, as one gesture.
    void riempi(int r0, int r1, int c0, int c1, double ore);

    TGrigliaPresenzeView& FVista;
    TOreScelte FOreScelte;
    std::function<bool()> FRiempimentoPossibile;
    std::function<bool()> FModificaPossibile;
    QString FMotivoNonModificabile;
    bool FDoppioClic = false;
    int StartCol = -1;
    int StartRow = -1;
    int SelRow = -1;
    int SelCol = -1;
};

// The view of both attendance grids: fixed rows and columns around a scrolling part, and
// column widths that fit their texts.

#pragma once

#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

class TGrigliaModel;
class TGrigliaPresenzeModel;

// An attendance grid (per causale or per employee): a table view whose first rows and
// columns (as many as its model, a TGrigliaModel, says) stay in place while the rest scrolls. The
// scrolling part is this view (the fixed rows and columns hidden, the viewport moved by margins);
// three views over the same model and selection show the fixed rows, the fixed columns and their
// corner in the margins.
//
// Row heights are fixed. A column is as wide as its widest text in the view's font (bold
// where the model says so), and never narrower than its fixed width: a rebuild of the
// model measures every column anew, a changed cell widens its column when it needs to.
class TGrigliaPresenzeView : public QTableView {
    Q_OBJECT
public:
    explicit TGrigliaPresenzeView(QWidget* parent = nullptr);
    ~TGrigliaPresenzeView() override;

    void setModel(QAbstractItemModel* model) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    TGrigliaModel* modello() const { return FModel; }
    // The per-causale model, when it is that one.
    TGrigliaPresenzeModel* griglia() const;

    // Space or Enter on a cell that is not being edited: `riempi` may take it (an hour button
    // is down) and returns true when it did.
    void setRiempimento(std::function<bool()> riempi) { FRiempi = std::move(riempi); }
    // The cell under a point of the screen, in whichever part of the grid shows it.
    QModelIndex cellaSotto(const QPoint& globalPos) const;

    // Accessible names of the views of the fixed rows, the fixed columns and their corner.
    void setNomiVisteFisse(const QString& righe, const QString& colonne, const QString& angolo);

    // The views of the fixed rows, the fixed columns and their corner.
    QTableView* vistaRigheFisse() const { return FRighe; }
    QTableView* vistaColonneFisse() const { return FColonne; }
    QTableView* vistaAngolo() const { return FAngolo; }

Q_SIGNALS:
    // A key was released in the grid (any of its views).
    void tastoRilasciato(int key);
    // The platform's copy and paste keys (Ctrl+C, Ctrl+V) in the grid.
    void copiaRichiesta();
    void incollaRichiesta();
    // Delete or Backspace over the selection (not while a cell is being edited).
    void cancellaRichiesta();

protected:
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    // Enter commits the cell and moves down, as in a spreadsheet (Tab moves right).
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class TMisuraTesti;

    void applicaGeometria();
    void impostaMargini();
    void allargaColonne(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                        const QList<int>& roles);
    int misuraColonna(int ACol, int ARow0, int ARow1);
    void posizionaViste();
    QTableView* creaVistaFissa(const QString& name, const QString& accessibleName);

    TGrigliaModel* FModel = nullptr;
    QTableView* FRighe = nullptr;
    QTableView* FColonne = nullptr;
    QTableView* FAngolo = nullptr;
    QMetaObject::Connection FReset;
    QMetaObject::Connection FCambi;
    QMetaObject::Connection FInserite;
    std::function<bool()> FRiempi;
    std::unique_ptr<TMisuraTesti> FMisura; // of the current font, made on first use
    std::vector<int> FLarghezze;           // per column
    int FRigheNascoste = 0;                // fixed rows hidden in this view
    int FColonneNascoste = 0;              // fixed columns hidden in this view
};

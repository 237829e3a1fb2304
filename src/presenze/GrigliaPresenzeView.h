#pragma once

#include <QTableView>

#include <memory>
#include <vector>

class TGrigliaPresenzeModel;

// The per-causale grid: a table view whose first rows and columns stay in place while the
// rest scrolls. The scrolling part is this view (the fixed rows and columns hidden, the
// viewport moved by margins); three views over the same model and selection show the
// fixed rows, the fixed columns and their corner in the margins.
//
// Row heights are fixed. A column is as wide as its widest text in the view's font (bold
// where the model says so), and never narrower than its fixed width: a rebuild of the
// model measures every column anew, a changed cell widens its column when it needs to.
class TGrigliaPresenzeView : public QTableView {
    Q_OBJECT
public:
    explicit TGrigliaPresenzeView(QWidget* parent = nullptr);
    ~TGrigliaPresenzeView() override;

    // Row heights, and the least widths of the columns.
    static constexpr int kAltezzaRiga = 17;
    static constexpr int kLarghezzaGiorno = 30;
    static constexpr int kAltezzaRighe[2] = {15, 35};
    static constexpr int kLarghezzaColonne[5] = {40, 40, 24, 70, 70};
    static int larghezzaMinima(int ACol);
    static int altezzaRiga(int ARow);

    void setModel(QAbstractItemModel* model) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    TGrigliaPresenzeModel* griglia() const { return FModel; }

    // The views of the fixed rows, the fixed columns and their corner.
    QTableView* vistaRigheFisse() const { return FRighe; }
    QTableView* vistaColonneFisse() const { return FColonne; }
    QTableView* vistaAngolo() const { return FAngolo; }

Q_SIGNALS:
    // A key was released in the grid (any of its views).
    void tastoRilasciato(int key);

protected:
    void updateGeometries() override;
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

    TGrigliaPresenzeModel* FModel = nullptr;
    QTableView* FRighe = nullptr;
    QTableView* FColonne = nullptr;
    QTableView* FAngolo = nullptr;
    QMetaObject::Connection FReset;
    QMetaObject::Connection FCambi;
    std::unique_ptr<TMisuraTesti> FMisura; // of the current font, made on first use
    std::vector<int> FLarghezze;           // per column
};

#pragma once

#include <QTableView>

class TGrigliaPresenzeModel;

// The per-causale grid: a table view whose first rows and columns stay in place while the
// rest scrolls. The scrolling part is this view (the fixed rows and columns hidden, the
// viewport moved by margins); three views over the same model and selection show the
// fixed rows, the fixed columns and their corner in the margins.
class TGrigliaPresenzeView : public QTableView {
    Q_OBJECT
public:
    explicit TGrigliaPresenzeView(QWidget* parent = nullptr);
    ~TGrigliaPresenzeView() override;

    // Fixed geometry of the grid.
    static constexpr int kAltezzaRiga = 17;
    static constexpr int kLarghezzaGiorno = 30;
    static constexpr int kAltezzaRighe[2] = {15, 35};
    static constexpr int kLarghezzaColonne[5] = {40, 40, 24, 70, 70};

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

private:
    void applicaGeometria();
    void posizionaViste();
    QTableView* creaVistaFissa(const QString& name, const QString& accessibleName);

    TGrigliaPresenzeModel* FModel = nullptr;
    QTableView* FRighe = nullptr;
    QTableView* FColonne = nullptr;
    QTableView* FAngolo = nullptr;
    QMetaObject::Connection FReset;
};

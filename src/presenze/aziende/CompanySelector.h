// The company selector of the attendance window's toolbar: the companies and their units as
// a drop-down tree over the companies table.

#pragma once

#include <QAbstractItemModel>
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <vector>

class QLineEdit;
class QToolButton;
class QTreeView;
class TMemTable;

// Tree over the companies table: rows with "ID_PARENT" -1 are roots, the others hang
// under the row whose "ID" they name. One column, "DESCRIZIONE".
class TAziendeTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TAziendeTreeModel(QObject* parent = nullptr);
    void setTable(TMemTable* table);
    // Rebuilds the tree from the table's rows.
    void reload();

    // The stored table row of an index, -1 for none; the index of a stored row.
    int tableRow(const QModelIndex& index) const;
    QModelIndex indexOfTableRow(int row) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Node {
        int tableRow = -1;
        int parent = -1;  // node number of the parent, -1 for roots
        int position = 0; // position among the parent's children
        std::vector<int> children;
    };
    std::vector<Node> FNodes;
    std::vector<int> FRoots;
    QPointer<TMemTable> FTable;
};

// The company selector: a read-only field showing the current row's description, with a
// drop-down tree. Moving the highlight moves the table's current row; a click accepts,
// Esc closes without updating the field.
class TCompanySelector : public QWidget {
    Q_OBJECT
public:
    explicit TCompanySelector(QWidget* parent = nullptr);

    void setTable(TMemTable* table);
    // Rebuilds the tree after the table was filled.
    void reload();
    QString text() const;
    void setText(const QString& text);
    void setPopupHeight(int height) { FPopupHeight = height; }
    int popupHeight() const { return FPopupHeight; }

    void showPopup();
    void hidePopup();
    bool popupVisible() const;
    QTreeView* tree() const { return FTree; }

Q_SIGNALS:
    // The popup closed accepting the highlighted row.
    void accepted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void highlightChanged(const QModelIndex& current);
    void accept();

    QLineEdit* FEdit = nullptr;
    QToolButton* FButton = nullptr;
    QFrame* FPopup = nullptr;
    QTreeView* FTree = nullptr;
    TAziendeTreeModel* FModel = nullptr;
    QPointer<TMemTable> FTable;
    int FPopupHeight = 300;
};

// The companies tree built from the table's parent links, and the selector's field, popup,
// keys and accessible interface.

#include "presenze/aziende/CompanySelector.h"

#include "JSON/memtable.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// Turns the flat table of companies into a tree and lets the user pick a row through a read-only
// field with a drop-down. The model keeps only the links between rows and reads descriptions from
// the table on demand, so it has to be reloaded whenever rows or their parents change. Opening the
// popup puts the tree on the table's current row; after that, moving the highlight moves the
// table's record, and accepting hides the popup and emits a signal. The selector never fills its
// own field: the text comes in through setText().
TAziendeTreeModel::TAziendeTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void TAziendeTreeModel::setTable(TMemTable* table) {
    FTable = table;
    reload();
}

// Two passes, so that a child may be stored before its parent: the first gives each stored row a
// node, the second links them. IDs 1, 2, 3 with parents -1, 1, 1 give one root, node 0, with nodes
// 1 and 2 as its children at positions 0 and 1. A closed table, or one without both columns, gives
// an empty tree.
void TAziendeTreeModel::reload() {
    // Indexes carry node numbers, so the nodes may change only inside a reset, which makes the
    // views drop the indexes they hold.
    beginResetModel();
    FNodes.clear();
    FRoots.clear();
    if (FTable && FTable->Active()) {
        const TField* id = FTable->FindField(QStringLiteral("ID"));
        const TField* parentId = FTable->FindField(QStringLiteral("ID_PARENT"));
        if (id && parentId) {
            const int rows = FTable->StoredRowCount();
            QHash<int, int> nodeOfId;
            FNodes.reserve(size_t(rows));
            for (int r = 0; r < rows; ++r) {
                Node node;
                node.tableRow = r;
                // The size before the push is the number of the node about to be added. A repeated
                // ID replaces the earlier entry, so children go under the last row that has it.
                nodeOfId.insert(FTable->ValueAt(r, id->Index()).toInt(), int(FNodes.size()));
                FNodes.push_back(node);
            }
            for (int n = 0; n < int(FNodes.size()); ++n) {
                const QVariant p = FTable->ValueAt(FNodes[size_t(n)].tableRow, parentId->Index());
                const int parentNode = p.isValid() ? nodeOfId.value(p.toInt(), -1) : -1;
                // A parent that is missing, or the row itself, makes a root.
                if (p.toInt() == -1 || parentNode < 0 || parentNode == n) {
                    FNodes[size_t(n)].position = int(FRoots.size());
                    FRoots.push_back(n);
                } else {
                    // The reference stays valid because FNodes does not grow in this pass.
                    Node& parentRef = FNodes[size_t(parentNode)];
                    FNodes[size_t(n)].parent = parentNode;
                    FNodes[size_t(n)].position = int(parentRef.children.size());
                    parentRef.children.push_back(n);
                }
            }
        }
    }
    endResetModel();
}

// The internal id is the node number stored by createIndex(), so an index from before the last
// reload must not be passed in.
int TAziendeTreeModel::tableRow(const QModelIndex& index) const {
    return index.isValid() ? FNodes[size_t(index.internalId())].tableRow : -1;
}

QModelIndex TAziendeTreeModel::indexOfTableRow(int row) const {
    for (int n = 0; n < int(FNodes.size()); ++n) {
        if (FNodes[size_t(n)].tableRow == row)
            return createIndex(FNodes[size_t(n)].position, 0, quintptr(n));
    }
    return {};
}

QModelIndex TAziendeTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    const std::vector<int>& list =
        parent.isValid() ? FNodes[size_t(parent.internalId())].children : FRoots;
    if (row >= int(list.size()))
        return {};
    // The row is the place among the siblings, the id is the node: a second root that is node 3
    // gets row 1 and id 3.
    return createIndex(row, 0, quintptr(list[size_t(row)]));
}

QModelIndex TAziendeTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    const int p = FNodes[size_t(child.internalId())].parent;
    if (p < 0)
        return {};
    // The stored position gives the parent's own row without searching its siblings.
    return createIndex(FNodes[size_t(p)].position, 0, quintptr(p));
}

int TAziendeTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    return parent.isValid() ? int(FNodes[size_t(parent.internalId())].children.size())
                            : int(FRoots.size());
}

int TAziendeTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TAziendeTreeModel::data(const QModelIndex& index, int role) const {
    // FTable becomes null when the table is destroyed, while the nodes stay until the next reload.
    if (!index.isValid() || !FTable)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const TField* d = FTable->FindField(QStringLiteral("DESCRIZIONE"));
        return d ? FTable->TextAt(tableRow(index), d->Index()) : QString();
    }
    if (role == Qt::ToolTipRole)
        return QStringLiteral("Click per selezionare l'azienda");
    return {};
}

namespace {

// What assistive technology sees of the selector: a combo box whose value is the company
// shown, opened by its press action.
class TCompanySelectorAccessibile final : public QAccessibleWidget {
public:
    explicit TCompanySelectorAccessibile(TCompanySelector* s)
        : QAccessibleWidget(s, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return selettore()->text();
        return QAccessibleWidget::text(t);
    }
    // A name added here must also be handled in doAction().
    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& azione) override {
        if (azione == showMenuAction())
            selettore()->showPopup();
        else
            QAccessibleWidget::doAction(azione);
    }

private:
    TCompanySelector* selettore() const { return static_cast<TCompanySelector*>(widget()); }
};

// Returning null leaves the object to the other accessibility factories.
QAccessibleInterface* interfacciaAccessibile(const QString& classe, QObject* o) {
    if (classe == QLatin1String("TCompanySelector") && o != nullptr && o->isWidgetType())
        return new TCompanySelectorAccessibile(static_cast<TCompanySelector*>(o));
    return nullptr;
}

} // namespace

TCompanySelector::TCompanySelector(QWidget* parent) : QWidget(parent) {
    // Registered once for every selector.
    static const bool registrata = (QAccessible::installFactory(&interfacciaAccessibile), true);
    Q_UNUSED(registrata);
    setObjectName(QStringLiteral("SelAziende"));
    setAccessibleName(QStringLiteral("Aziende"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FEdit = new QLineEdit(this);
    FEdit->setReadOnly(true);
    FEdit->setAccessibleName(QStringLiteral("Azienda selezionata"));
    FEdit->setMinimumWidth(320);
    FEdit->installEventFilter(this);
    FButton = new QToolButton(this);
    FButton->setArrowType(Qt::DownArrow);
    FButton->setAccessibleName(QStringLiteral("Scegli azienda"));
    FButton->setToolTip(QStringLiteral("Click per selezionare l'azienda"));
    layout->addWidget(FEdit);
    layout->addWidget(FButton);
    connect(FButton, &QToolButton::clicked, this, &TCompanySelector::showPopup);

    // As a Qt::Popup the frame is a window of its own that a click outside closes, yet it is still
    // deleted with the selector.
    FPopup = new QFrame(this, Qt::Popup);
    FPopup->setFrameShape(QFrame::Box);
    auto* popupLayout = new QVBoxLayout(FPopup);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    FTree = new QTreeView(FPopup);
    FTree->setObjectName(QStringLiteral("DBTreeListAziende"));
    FTree->setAccessibleName(QStringLiteral("Elenco aziende"));
    FTree->setToolTip(QStringLiteral("Click per selezionare l'azienda"));
    FTree->setHeaderHidden(true);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->installEventFilter(this);
    popupLayout->addWidget(FTree);
    FModel = new TAziendeTreeModel(this);
    FTree->setModel(FModel);
    // setModel() creates the selection model, so this connection must come after it.
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TCompanySelector::highlightChanged);
    // The mouse press has already moved the highlight, and with it the table, so accept() needs no
    // index.
    connect(FTree, &QTreeView::clicked, this, &TCompanySelector::accept);
}

void TCompanySelector::setTable(TMemTable* table) {
    FTable = table;
    FModel->setTable(table);
}

// The reset collapses the branches, so they are expanded again after it.
void TCompanySelector::reload() {
    FModel->reload();
    FTree->expandAll();
}

QString TCompanySelector::text() const {
    return FEdit->text();
}

void TCompanySelector::setText(const QString& text) {
    FEdit->setText(text);
}

void TCompanySelector::showPopup() {
    if (!isEnabled())
        return;
    // This goes through highlightChanged(), which finds the same record again. A row that is not
    // in the tree clears the highlight and leaves the table alone.
    if (FTable)
        FTree->setCurrentIndex(FModel->indexOfTableRow(FTable->CurrentRow()));
    FPopup->resize(qMax(width(), 360), FPopupHeight);
    FPopup->move(mapToGlobal(QPoint(0, height())));
    FPopup->show();
    // With the focus on the tree, Esc and Enter reach eventFilter().
    FTree->setFocus();
}

void TCompanySelector::hidePopup() {
    FPopup->hide();
}

bool TCompanySelector::popupVisible() const {
    return FPopup->isVisible();
}

// Translates the node's stored row into a record number, which counts from 1 in the table's view
// order: if the view shows stored rows 4, 0, 2, then stored row 2 is record 3. A row absent from
// the view leaves the record where it was.
void TCompanySelector::highlightChanged(const QModelIndex& current) {
    if (!FTable || !current.isValid())
        return;
    // The table follows the highlight; the field changes only when the popup accepts.
    const int row = FModel->tableRow(current);
    for (int pos = 1; pos <= FTable->RecordCount(); ++pos) {
        if (FTable->ViewRow(pos - 1) == row) {
            FTable->SetRecNo(pos);
            break;
        }
    }
}

void TCompanySelector::accept() {
    FPopup->hide();
    Q_EMIT accepted();
}

bool TCompanySelector::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Closing this way emits nothing, and the table stays on the last highlighted row.
        if (watched == FTree && key->key() == Qt::Key_Escape) {
            FPopup->hide();
            return true;
        }
        if (watched == FTree && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            accept();
            return true;
        }
        if (watched == FEdit && (key->key() == Qt::Key_Down || key->key() == Qt::Key_F4)) {
            showPopup();
            return true;
        }
    } else if (watched == FEdit && event->type() == QEvent::MouseButtonPress) {
        showPopup();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The popup is a separate window, so disabling the selector has to close it explicitly; nothing is
// accepted.
void TCompanySelector::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        FPopup->hide();
    QWidget::changeEvent(event);
}

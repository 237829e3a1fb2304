// The table model's rows and columns followed through the table's change notifications, and
// its cells and headers read from the table.

#include "JSON/memtablemodel.h"

// Turns a table's change notifications into Qt model resets: aboutToChange opens a reset, changed
// rebuilds the list of visible columns and closes it, and destroyed empties that list. Model
// columns index FColumns, which holds field numbers of the table, while model rows are translated
// by the table's ViewRow at each read. FResetting records that a reset is open, so that
// beginResetModel and endResetModel stay paired.
TMemTableModel::TMemTableModel(QObject* parent) : QAbstractTableModel(parent) {}

TMemTableModel::TMemTableModel(TMemTable* table, QObject* parent) : QAbstractTableModel(parent) {
    setTable(table);
}

void TMemTableModel::setTable(TMemTable* table) {
    if (table == FTable)
        return;
    // A reset opened by the old table's aboutToChange is taken over and closed at the end: once
    // the connections are cut, its changed can no longer close it.
    if (!FResetting)
        beginResetModel();
    FResetting = false;
    for (const auto& connection : FConnections)
        disconnect(connection);
    FConnections.clear();
    FTable = table;
    if (table) {
        FConnections.append(connect(table, &TMemTable::aboutToChange, this, [this] {
            if (!FResetting) {
                FResetting = true;
                beginResetModel();
            }
        }));
        // A change may have begun before this model was bound (the table binds it when
        // it opens): then the reset is made here whole.
        FConnections.append(connect(table, &TMemTable::changed, this, [this] {
            if (!FResetting)
                beginResetModel();
            FResetting = false;
            updateColumns();
            endResetModel();
        }));
        FConnections.append(connect(table, &QObject::destroyed, this, [this] {
            if (!FResetting)
                beginResetModel();
            FResetting = false;
            // The QPointer is already null when destroyed arrives, so no table method may be
            // called here; emptying the list brings the column count to 0.
            FColumns.clear();
            endResetModel();
        }));
    }
    updateColumns();
    endResetModel();
}

void TMemTableModel::updateColumns() {
    FColumns.clear();
    if (!FTable)
        return;
    // With fields 0, 1 and 2 and field 1 hidden, the list becomes {0, 2}, so model column 1 reads
    // field 2.
    for (int i = 0; i < FTable->FieldCount(); ++i)
        if (FTable->Fields(i).Visible())
            FColumns.push_back(i);
}

int TMemTableModel::storedRow(int modelRow) const {
    return FTable ? FTable->ViewRow(modelRow) : -1;
}

int TMemTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !FTable || FColumns.empty())
        return 0;
    return FTable->RecordCount();
}

int TMemTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TMemTableModel::data(const QModelIndex& index, int role) const {
    // checkIndex also refuses an index beyond the current counts, which keeps FColumns.at in
    // fieldIndex from throwing.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !FTable)
        return {};
    const int row = FTable->ViewRow(index.row());
    const int column = fieldIndex(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return FTable->TextAt(row, column);
    case Qt::EditRole:
        return FTable->ValueAt(row, column);
    default:
        return {};
    }
}

QVariant TMemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !FTable)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < int(FColumns.size()))
        return FTable->Fields(fieldIndex(section)).FieldName();
    if (orientation == Qt::Vertical)
        return section + 1;
    return {};
}

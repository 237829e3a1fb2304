// A read-only Qt model over an in-memory table, so that a view (the record search dialog's
// list) shows a reply table as it is.

#pragma once

#include "JSON/memtable.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

// Read-only Qt model over the visible rows and visible columns of a TMemTable, in the
// table's view order; the header shows the column names.
class TMemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TMemTableModel(QObject* parent = nullptr);
    explicit TMemTableModel(TMemTable* table, QObject* parent = nullptr);

    void setTable(TMemTable* table);
    TMemTable* table() const { return FTable; }

    // The table column shown in a model column, and the stored row of a model row.
    int fieldIndex(int modelColumn) const { return FColumns.at(size_t(modelColumn)); }
    int storedRow(int modelRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the value as text; EditRole: the typed value.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void updateColumns();

    QPointer<TMemTable> FTable;
    std::vector<int> FColumns;
    QList<QMetaObject::Connection> FConnections;
    // Between the table's aboutToChange and changed.
    bool FResetting = false;
};

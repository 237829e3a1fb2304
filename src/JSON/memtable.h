// The in-memory table behind every reply: typed columns, rows appended and edited through
// the active record, sorting, filters and key lookups, and its change notifications.

#pragma once

#include "JSON/jsonutils.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

// Column types of an in-memory table.
enum class TFieldType { String, Integer, Float, Boolean, Date, DateTime };

// One value of a row: null, or a value of its column's type (dates as day counts).
using TCell = std::variant<std::monostate, QString, qint32, double, bool>;

// Record states of a table.
enum class TDataSetState { Inactive, Browse, Insert, Edit };

// Default length of a string column.
inline constexpr int DefaultStringSize = 100;

class TMemTable;

// A column of a table. Reading and writing go to the table's active record: the row
// being appended or edited, otherwise the current row.
class TField {
public:
    TField(TMemTable& table, int index, QString name, TFieldType type, int size);

    // The table the column belongs to.
    TMemTable& DataSet() const { return FTable; }
    const QString& FieldName() const { return FName; }
    TFieldType DataType() const { return FType; }
    // Maximum length of a string column; 0 for the other types.
    int Size() const { return FSize; }
    int Index() const { return FIndex; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }

    bool IsNull() const;
    // Null reads as "", 0, false.
    QString AsString() const;
    qint32 AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    // Null: an invalid QVariant; dates: QDate / QDateTime; otherwise the typed value.
    QVariant Value() const;

    // Writers convert to the column's type; a value that does not convert raises
    // EConvertError naming the column. Strings longer than Size() are cut.
    void Clear();
    void SetAsString(const QString& value);
    void SetAsInteger(qint32 value);
    void SetAsFloat(double value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(TDateTime value);
    // An invalid or null QVariant clears the column.
    void SetValue(const QVariant& value);

private:
    friend class TMemTable;
    const TCell& cell() const;
    void store(TCell value);

    TMemTable& FTable;
    int FIndex;
    QString FName;
    TFieldType FType;
    int FSize;
    bool FVisible = true;
};

// A small in-memory table: typed, named columns (found without regard to case), rows,
// a current row, locate, a record filter and an optional sort order. Rows are kept in
// the order they were appended; what first/next/locate see is the view: the rows that
// pass the filter, in sort order. Equality lookups go through hash indexes built on
// first use and kept up to date while rows are appended.
class TMemTable : public QObject {
    Q_OBJECT
public:
    explicit TMemTable(QObject* parent = nullptr);
    ~TMemTable() override;

    // Columns.
    TField& AddField(const QString& name, TFieldType type, int size = DefaultStringSize);
    int FieldCount() const { return int(FFields.size()); }
    TField& Fields(int index) const { return *FFields.at(size_t(index)); }
    // nullptr when there is no such column.
    TField* FindField(const QString& name) const;
    // Raises TError "Campo 'name' non trovato" when there is no such column.
    TField& FieldByName(const QString& name) const;
    // The columns named in a ";"-separated list, in that order (unknown names raise).
    QList<TField*> FieldsByNames(const QString& names) const;
    // Makes an integer column a float column, keeping its values (a reply whose numbers
    // were whole in the first row and have a fraction later: 8, then 7.5).
    void WidenToFloat(TField& field);

    // Opening and closing. Closing discards every row and keeps the columns.
    void Open();
    void Close();
    bool Active() const { return FState != TDataSetState::Inactive; }
    TDataSetState State() const { return FState; }
    // Called just before the table opens.
    void SetBeforeOpen(std::function<void(TMemTable&)> handler) {
        FBeforeOpen = std::move(handler);
    }
    // Discards every row; the table stays open.
    void EmptyTable();

    // Cursor over the visible rows.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    // Number of visible rows.
    int RecordCount() const;
    // 1-based position of the current row among the visible rows; 0 when there is none.
    int RecNo() const;
    void SetRecNo(int recNo);

    // Editing: Append or Edit, set the columns, then Post (or Cancel).
    void Append();
    void Edit();
    void Post();
    void Cancel();
    // Removes the current row.
    void Delete();

    // Makes current the first visible row whose columns (";"-separated names) equal the
    // values (one value, or a QVariantList in key order): exact, case-sensitive.
    bool Locate(const QString& keyFields, const QVariant& keyValues);
    bool Locate(const QList<TField*>& fields, const QVariantList& values);

    // Filters. Installing or removing one re-evaluates every row and makes the first
    // visible row current.
    // Only rows whose columns equal the values (as for Locate); served by an index.
    void SetKeyFilter(const QList<TField*>& fields, const QVariantList& values);
    // Only rows that `accept` (given the table and a row number) accepts.
    void SetRecordFilter(std::function<bool(const TMemTable&, int)> accept);
    void ClearFilter();
    bool Filtered() const;

    // Keeps the visible rows sorted ascending by a column (texts in the locale's order,
    // nulls first, equal values in the order appended); an empty name removes the sort.
    // A column not made yet is sorted on from when it is added.
    void SetSortField(const QString& name);
    QString SortField() const;

    // Suspends change notifications; they resume, as one, when the calls balance.
    void DisableControls();
    void EnableControls();

    // The visible rows, the filter and the current row, to put back after a piece of
    // code that moved or filtered the table. Rows removed meanwhile are left out.
    struct TViewState;
    TViewState SaveView() const;
    void RestoreView(const TViewState& state);

    // Direct access to the stored rows (0-based, in the order appended).
    int StoredRowCount() const { return int(FRows.size()); }
    // The stored row of a visible position (0-based).
    int ViewRow(int position) const;
    // The stored row of the current record; -1 when there is none.
    int CurrentRow() const;
    // Row -1 reads the active record.
    const TCell& CellAt(int row, int column) const;
    QVariant ValueAt(int row, int column) const;
    QString TextAt(int row, int column) const;
    // Whether a stored row's columns equal the values (as for Locate).
    bool RowMatches(int row, const QList<TField*>& fields, const QVariantList& values) const;

Q_SIGNALS:
    // Around every change of columns, rows, filter or order (once for a batch).
    void aboutToChange();
    void changed();
    // The current row moved.
    void currentChanged();

private:
    friend class TField;
    struct TIndex;
    struct TFilter;

    // Brackets a change; notifications go out at the outermost level.
    class TChangeGuard {
    public:
        explicit TChangeGuard(TMemTable& table) : FTable(table) { table.beginChange(); }
        ~TChangeGuard() { FTable.endChange(); }
        TChangeGuard(const TChangeGuard&) = delete;
        TChangeGuard& operator=(const TChangeGuard&) = delete;

    private:
        TMemTable& FTable;
    };

    const TCell* activeRecord() const;
    TCell* editableRecord(const TField& field);
    void beginChange();
    void endChange();
    void notifyCurrent();
    void invalidateView();
    void ensureView() const;
    void rebuildView() const;
    bool identityView() const;
    int viewCount() const;
    void moveToPosition(int position);
    const std::vector<int>& lookup(const std::vector<int>& columns, const QString& key) const;
    bool keyOfValues(const std::vector<int>& columns, const QVariantList& values,
                     QString& key) const;
    QString keyOfRow(int row, const std::vector<int>& columns) const;
    void setFilter(std::shared_ptr<const TFilter> filter);

    std::vector<std::unique_ptr<TField>> FFields;
    QHash<QString, int> FFieldIndex;
    std::vector<std::vector<TCell>> FRows;
    std::vector<TCell> FBuffer;
    int FEditRow = -1;
    TDataSetState FState = TDataSetState::Inactive;
    std::function<void(TMemTable&)> FBeforeOpen;
    std::shared_ptr<const TFilter> FFilter;
    int FSortColumn = -1;
    QString FSortName;
    int FChangeDepth = 0;
    bool FCurrentMoved = false;

    // View: identity over all rows when there is neither filter nor sort.
    mutable std::vector<int> FView;
    mutable bool FViewDirty = false;
    mutable int FCurRow = -1;
    mutable int FCurPos = -1;
    mutable bool FEof = true;
    mutable bool FBof = true;
    mutable std::vector<std::unique_ptr<TIndex>> FIndexes;
};

struct TMemTable::TViewState {
    std::shared_ptr<const TFilter> filter;
    bool identity = true;
    std::vector<int> rows;
    int currentRow = -1;
    bool eof = true;
    bool bof = true;
    int sortColumn = -1;
    int storedRows = 0;
};

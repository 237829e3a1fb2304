// Reply tables: a JSON reply (an object or a list of objects) turned into rows of an
// in-memory table and written back, with locate and filter on key columns.

#pragma once

#include "JSON/jsonconst.h"
#include "JSON/memtable.h"

#include <QFlags>
#include <QString>
#include <QVariant>
#include <memory>

enum class TJSONDsOption { jsDsIgnoreNull = 0x1 };
Q_DECLARE_FLAGS(TJSONDsOptions, TJSONDsOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TJSONDsOptions)

// Turns a JSON object, or a list of objects, into rows of an in-memory table. Column
// types are guessed from the first object met while the table has no columns; later
// values are converted to the columns that exist.
class TJSONDataset {
public:
    // Takes ownership of `table`; a new one is made when none is given.
    explicit TJSONDataset(std::unique_ptr<TMemTable> table = nullptr);
    virtual ~TJSONDataset();
    TJSONDataset(const TJSONDataset&) = delete;
    TJSONDataset& operator=(const TJSONDataset&) = delete;

    TMemTable* Dataset() const { return FDataset.get(); }
    // The value to load; not owned (its owner keeps it alive while it is set).
    TJson* JSON() const { return FJSON; }
    void SetJSON(TJson* json) { FJSON = json; }
    TJSONDsOptions Options() const { return FOptions; }
    // Member of a nested object that carries its link.
    const QString& HATEOASField() const { return FHATEOASField; }

    // The table has at least one column.
    bool HasFieldDefs() const;
    // True when the table had no columns; then makes them from the value to load (an
    // object, or the first element of a non-empty list).
    bool CreateFields();
    // One column per member of `json`, in member order, by the type of its value.
    void CreateFields(const TJson& json);
    // Loads the value into the table: the rows go first unless `cached`; columns are
    // made when missing; the first row becomes current. A value that does not convert
    // stops the load with EConvertError; the rows posted before it stay.
    void Load(bool cached);
    // Appends one row for an object, one per element for a list.
    virtual void JSONToDataset();
    // Fills the row being appended from the members of `json` (names without regard to
    // case; unknown members are skipped).
    void JSONToFields(const TJson& json);
    // The current row as an object (visible columns; dates as "yyyy-mm-ddThh:nn:ss").
    void FieldsToJSON(TJson& json) const;
    // Writes the current row into the value when it is an object; appends every row
    // when it is a list.
    void DataSetToJSON();

    // Makes current the first row whose columns (";"-separated) equal the values (one
    // value, or a QVariantList in key order). False when the table has no columns.
    bool Locate(const QString& keys, const QVariant& values);
    // Shows only the rows whose columns equal the values; unknown columns raise TError.
    bool Filter(const QString& keys, const QVariant& values);
    void ResetFilter();
    // Whether a stored row passes the current filter.
    bool InternalFilter(int row) const;

private:
    void appendRow(const TJson& json);

    std::unique_ptr<TMemTable> FDataset;
    TJson* FJSON = nullptr;
    TJSONDsOptions FOptions;
    QString FHATEOASField;
    QList<TField*> FFilterFields;
    QVariantList FFilterValues;
};

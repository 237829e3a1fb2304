// Columns guessed from a reply's first object, its values converted into rows (or refused
// with EConvertError), rows written back as JSON, and locate and filter on key columns.

#include "JSON/jsondataset.h"

#include "JSON/jsonutils.h"

#include <cmath>
#include <limits>

namespace {

// A string is taken without the quotes dump would add; anything else becomes its JSON text, so 12
// gives "12".
QString textOf(const TJson& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
}

// The value must be an integer. Unsigned ones are compared as unsigned: 18446744073709551615 read
// as a signed 64-bit number would be -1 and seem to fit.
bool fitsInt32(const TJson& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint32>::max());
    const auto v = value.get<std::int64_t>();
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// A number an integer column holds: a whole number within 32 bits.
bool fitsIntegerColumn(const TJson& value) {
    if (!value.is_number_float())
        return fitsInt32(value);
    // 7.0 fits, while 7.5 and 3000000000.0 do not. Both limits are exact as doubles.
    const double d = value.get<double>();
    return std::isfinite(d) && std::trunc(d) == d &&
           d >= double(std::numeric_limits<qint32>::min()) &&
           d <= double(std::numeric_limits<qint32>::max());
}

QVariant variantOf(const TJson& value) {
    switch (value.type()) {
    case TJson::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case TJson::value_t::boolean:
        return value.get<bool>();
    case TJson::value_t::number_integer:
        return qint64(value.get<std::int64_t>());
    case TJson::value_t::number_unsigned:
        return quint64(value.get<std::uint64_t>());
    case TJson::value_t::number_float:
        return value.get<double>();
    // Null, lists and objects give an invalid QVariant, which JSONToFields turns into
    // EConvertError.
    default:
        return {};
    }
}

QVariantList valueList(const QVariant& values) {
    if (values.metaType().id() == QMetaType::QVariantList)
        return values.toList();
    return QVariantList{values};
}

} // namespace

TJSONDataset::TJSONDataset(std::unique_ptr<TMemTable> table)
    : FDataset(table ? std::move(table) : std::make_unique<TMemTable>()),
      FOptions(TJSONDsOption::jsDsIgnoreNull), FHATEOASField(QStringLiteral("URL")) {}

TJSONDataset::~TJSONDataset() = default;

bool TJSONDataset::HasFieldDefs() const {
    return FDataset && FDataset->FieldCount() > 0;
}

// False means that columns were already there. True does not promise any: a reply of [] returns
// true and creates none.
bool TJSONDataset::CreateFields() {
    if (HasFieldDefs())
        return false;
    if (FJSON && FDataset) {
        // For a list only the first element decides. From [{"a":1},{"a":2,"b":3}] comes the single
        // column a, and b is ignored when the second row is loaded.
        if (FJSON->is_object())
            CreateFields(*FJSON);
        else if (FJSON->is_array() && !FJSON->empty())
            CreateFields(FJSON->front());
    }
    return true;
}

void TJSONDataset::CreateFields(const TJson& json) {
    if (!FDataset || !json.is_object())
        return;
    const std::string link = FHATEOASField.toStdString();
    for (const auto& [key, value] : json.items()) {
        const QString name = QString::fromStdString(key);
        if (name.isEmpty() || FDataset->FindField(name))
            continue;
        switch (value.type()) {
        case TJson::value_t::number_integer:
        case TJson::value_t::number_unsigned:
            // The limit is 2147483647, so a first value of 3000000000 makes the column Float from
            // the start.
            FDataset->AddField(name, fitsInt32(value) ? TFieldType::Integer : TFieldType::Float);
            break;
        case TJson::value_t::number_float:
            FDataset->AddField(name, TFieldType::Float);
            break;
        case TJson::value_t::string: {
            const QString text = textOf(value);
            if (IsISODateTime(text))
                FDataset->AddField(name, TFieldType::DateTime);
            else if (IsISODate(text))
                FDataset->AddField(name, TFieldType::Date);
            else
                FDataset->AddField(name, TFieldType::String, DefaultStringSize);
            break;
        }
        case TJson::value_t::boolean:
            FDataset->AddField(name, TFieldType::Boolean);
            break;
        case TJson::value_t::object:
            // A nested object is reduced to its link: with the default field name,
            // {"x":{"URL":"c/5"}} gives a text column x that will hold "c/5". An object without
            // the link gets no column.
            if (value.contains(link))
                FDataset->AddField(name, TFieldType::String, DefaultStringSize);
            break;
        default:
            // null (ignored by jsDsIgnoreNull), lists and anything else: no column.
            break;
        }
    }
}

void TJSONDataset::Load(bool cached) {
    if (!FJSON || !FDataset)
        return;
    TMemTable& table = *FDataset;
    // Held off during the load, so that bound views do not follow every row. Both ways out must
    // enable them again.
    table.DisableControls();
    try {
        // A keyed load skips this and adds to the rows of earlier lookups.
        if (!cached)
            table.Close();
        CreateFields();
        table.Open();
        JSONToDataset();
    } catch (...) {
        // Drops the row appendRow left unfinished. Rows posted before it stay: if the third
        // element is refused, the first two are still in the table.
        table.Cancel();
        table.First();
        table.EnableControls();
        throw;
    }
    // The first row is made current before the controls wake, so views start from there.
    table.First();
    table.EnableControls();
}

void TJSONDataset::JSONToDataset() {
    if (!FJSON)
        return;
    // A single object is one row; a list gives one row for each element.
    if (FJSON->is_object()) {
        appendRow(*FJSON);
    } else if (FJSON->is_array()) {
        int position = 0;
        for (const TJson& element : *FJSON) {
            // Counted from 1 for the message: in [{"a":1},5] the error names element 2.
            ++position;
            if (!element.is_object())
                throw EConvertError(
                    QStringLiteral("Elemento %1 della risposta non è un oggetto JSON: %2")
                        .arg(position)
                        .arg(QString::fromStdString(element.dump()).left(100)));
            appendRow(element);
        }
    }
}

void TJSONDataset::appendRow(const TJson& json) {
    FDataset->Append();
    // If a value is refused here, Post is not reached and the row stays pending until Load cancels
    // it.
    JSONToFields(json);
    FDataset->Post();
}

void TJSONDataset::JSONToFields(const TJson& json) {
    if (!FDataset || !json.is_object())
        return;
    const std::string link = FHATEOASField.toStdString();
    for (const auto& [key, member] : json.items()) {
        TField* field = FDataset->FindField(QString::fromStdString(key));
        // Members without a column, or whose column is not visible, are skipped without an error.
        if (!field || !field->Visible())
            continue;
        // Cleared first, so that a null, or an object without the link, leaves the field null.
        field->Clear();
        const TJson* value = &member;
        if (value->is_object()) {
            const auto it = value->find(link);
            if (it == value->end())
                continue;
            value = &*it;
        }
        if (value->is_null())
            continue;
        switch (field->DataType()) {
        case TFieldType::Date:
        case TFieldType::DateTime:
            field->SetAsDateTime(ISODateToDateTime(textOf(*value)));
            break;
        case TFieldType::String:
            // Text longer than the column is cut to its size, not refused. A number in a text
            // column is stored as its JSON text.
            field->SetAsString(textOf(*value).left(field->Size()));
            break;
        default: {
            // Hours of 8 in the first row and 7.5 in a later one: the column becomes float.
            if (field->DataType() == TFieldType::Integer && value->is_number() &&
                !fitsIntegerColumn(*value))
                FDataset->WidenToFloat(*field);
            const QVariant converted = variantOf(*value);
            // Reached, for example, by a list [1,2] in a numeric column. The value is cut to 100
            // characters to keep the message short.
            if (!converted.isValid())
                throw EConvertError(QStringLiteral("Valore '%1' non valido per il campo %2")
                                        .arg(textOf(*value).left(100), field->FieldName()));
            field->SetValue(converted);
        }
        }
    }
}

// Writes the current row into json. Members that have no visible column stay as they are, while a
// json that is not an object is replaced by a new one.
void TJSONDataset::FieldsToJSON(TJson& json) const {
    if (!FDataset)
        return;
    if (!json.is_object())
        json = TJson::object();
    for (int i = 0; i < FDataset->FieldCount(); ++i) {
        const TField& field = FDataset->Fields(i);
        if (!field.Visible())
            continue;
        // An existing member is overwritten in its place and a missing one is added at the end, so
        // the order of the members is kept.
        TJson& member = json[field.FieldName().toStdString()];
        if (field.IsNull()) {
            member = nullptr;
            continue;
        }
        switch (field.DataType()) {
        case TFieldType::String:
            member = field.AsString().toStdString();
            break;
        case TFieldType::Integer:
            member = field.AsInteger();
            break;
        case TFieldType::Float:
            member = field.AsFloat();
            break;
        case TFieldType::Boolean:
            member = field.AsBoolean();
            break;
        case TFieldType::Date:
        case TFieldType::DateTime:
            member = DateTimeToISODate(field.AsDateTime()).toStdString();
            break;
        }
    }
}

// An object receives the current row, a list one new object for each row visited. This writes into
// the value given to SetJSON, not into a copy.
void TJSONDataset::DataSetToJSON() {
    if (!FJSON || !FDataset)
        return;
    if (FJSON->is_object()) {
        FieldsToJSON(*FJSON);
    } else if (FJSON->is_array()) {
        // The walk moves the current row, so the view is put back afterwards.
        const auto view = FDataset->SaveView();
        for (FDataset->First(); !FDataset->Eof(); FDataset->Next()) {
            TJson row = TJson::object();
            FieldsToJSON(row);
            FJSON->push_back(std::move(row));
        }
        FDataset->RestoreView(view);
    }
}

bool TJSONDataset::Locate(const QString& keys, const QVariant& values) {
    // Before the first reply there are no columns to search; GetByFields relies on this false to
    // go and fetch.
    if (!HasFieldDefs())
        return false;
    return FDataset->Locate(keys, values);
}

// With keys "a;b", the single value 5 becomes the list 5, 5. A QVariantList is passed on as given,
// even when it is shorter than the columns.
bool TJSONDataset::Filter(const QString& keys, const QVariant& values) {
    if (!FDataset)
        return false;
    const QList<TField*> fields = FDataset->FieldsByNames(keys);
    QVariantList list = valueList(values);
    // A single value is compared with every filter column.
    if (values.metaType().id() != QMetaType::QVariantList)
        while (list.size() < fields.size())
            list.append(values);
    FFilterFields = fields;
    FFilterValues = list;
    FDataset->SetKeyFilter(FFilterFields, FFilterValues);
    return true;
}

void TJSONDataset::ResetFilter() {
    if (FDataset)
        FDataset->ClearFilter();
    // Cleared together with the table's own filter, because InternalFilter reads these copies.
    FFilterFields.clear();
    FFilterValues.clear();
}

bool TJSONDataset::InternalFilter(int row) const {
    // With no filter columns every row passes, and the table is not consulted.
    return FFilterFields.isEmpty() || FDataset->RowMatches(row, FFilterFields, FFilterValues);
}

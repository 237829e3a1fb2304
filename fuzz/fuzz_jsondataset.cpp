// Replies into a reply table: two replies loaded in turn (the second appended, as keyed
// lookups do), every cell read, a locate and a filter on the first columns, and the rows
// written back as JSON. Conversion errors are the expected way to refuse a reply.
#include "JSON/errors.h"
#include "JSON/jsondataset.h"

#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

void readAll(TMemTable& table) {
    for (table.First(); !table.Eof(); table.Next()) {
        for (int i = 0; i < table.FieldCount(); ++i) {
            TField& field = table.Fields(i);
            (void)field.AsString();
            (void)field.Value();
            try {
                (void)field.AsInteger();
                (void)field.AsFloat();
                (void)field.AsBoolean();
                (void)field.AsDateTime();
            } catch (const EConvertError&) {
            }
        }
    }
}

void load(TJSONDataset& ds, TJson& json, bool cached) {
    ds.SetJSON(&json);
    try {
        ds.Load(cached);
    } catch (const EConvertError&) {
    } catch (const TError&) {
    }
    ds.SetJSON(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string first = input.ConsumeRandomLengthString(size);
    const std::string second = input.ConsumeRemainingBytesAsString();
    TJson a = TJson::parse(first, nullptr, false);
    TJson b = TJson::parse(second, nullptr, false);
    if (a.is_discarded())
        return 0;

    TJSONDataset ds;
    TMemTable& table = *ds.Dataset();
    load(ds, a, false);
    readAll(table);
    if (!b.is_discarded()) {
        load(ds, b, true);
        readAll(table);
    }

    if (table.FieldCount() > 0) {
        TField& field = table.Fields(0);
        table.First();
        const QVariant value = field.Value();
        if (!table.IsEmpty() && !value.isNull() && !table.Locate(QList{&field}, {value}))
            std::abort(); // the value of a row must be found again
        // Key lists are ";"-separated names without surrounding blanks: a reply's member
        // may not be nameable in one.
        if (!field.FieldName().contains(u';') && field.FieldName() == field.FieldName().trimmed()) {
            ds.Filter(field.FieldName(), value);
            readAll(table);
            ds.ResetFilter();
        }
        TJson rows = TJson::array();
        ds.SetJSON(&rows);
        ds.DataSetToJSON();
        ds.SetJSON(nullptr);
        if (rows.size() != std::size_t(table.RecordCount()))
            std::abort();
    }
    return 0;
}

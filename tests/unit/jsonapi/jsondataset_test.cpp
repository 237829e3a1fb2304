// Reply tables: column types guessed and widened, later replies loaded into them, bad values,
// filters, sorts and rows written back as JSON.

#include "JSON/jsondataset.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

TJson parse(const char* text) {
    return TJson::parse(text);
}

// Loads `json` into `ds` (the value must outlive the call only).
void load(TJSONDataset& ds, TJson json, bool cached = false) {
    // The dataset is handed the address of the by-value parameter, which ends with this call, so
    // the pointer is cleared once Load has returned.
    ds.SetJSON(&json);
    // With cached false the stored rows are replaced; with true the new rows are added after them.
    ds.Load(cached);
    ds.SetJSON(nullptr);
}

struct GuessCase {
    const char* member; // JSON text of the member's value
    // Empty when the member must not produce a column.
    std::optional<TFieldType> type;
};

// Each value is wrapped as the single member X and only CreateFields runs, so the guess is checked
// without loading a row. Whole numbers are Integer within the 32-bit range: 2147483647 still fits,
// 2147483648 becomes Float. A number written with a fraction or exponent is Float even when its
// value is whole, as 7.0 and 1e3 are.
TEST(JsonDataset, ColumnTypesAreGuessedFromTheFirstObject) {
    const GuessCase cases[] = {
        {"7", TFieldType::Integer},
        {"-2147483648", TFieldType::Integer},
        {"2147483647", TFieldType::Integer},
        {"2147483648", TFieldType::Float},
        {"-2147483649", TFieldType::Float},
        {"7.5", TFieldType::Float},
        {"7.0", TFieldType::Float},
        {"1e3", TFieldType::Float},
        {"\"2024-01-15\"", TFieldType::Date},
        {"\"2024-01-15T08:30:00\"", TFieldType::DateTime},
        {"\"2024-01-15T08:30\"", TFieldType::Date},
        {"\"2024/01/15\"", TFieldType::Date},
        {"\"15/01/2024\"", TFieldType::String},
        {"\"2024-02-30\"", TFieldType::String},
        {"\"Ferie\"", TFieldType::String},
        {"\"\"", TFieldType::String},
        {"true", TFieldType::Boolean},
        {"false", TFieldType::Boolean},
        {R"({"URL":"http://h/x"})", TFieldType::String},
        {R"({"url":"http://h/x"})", std::nullopt},
        {R"({"id":1})", std::nullopt},
        {"null", std::nullopt},
        {"[]", std::nullopt},
        {"[1,2]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        // A fresh dataset per case is needed, because columns made for one value would block the
        // guess for the next.
        TJSONDataset ds;
        TJson json = parse((std::string(R"({"X":)") + c.member + "}").c_str());
        ds.SetJSON(&json);
        // True is expected even for members that yield no column, such as null or an empty list.
        EXPECT_TRUE(ds.CreateFields());
        if (c.type) {
            // ASSERT rather than EXPECT, since Fields(0) below needs a column to exist.
            ASSERT_EQ(ds.Dataset()->FieldCount(), 1);
            EXPECT_EQ(ds.Dataset()->Fields(0).FieldName(), QStringLiteral("X"));
            EXPECT_EQ(ds.Dataset()->Fields(0).DataType(), *c.type);
        } else {
            EXPECT_EQ(ds.Dataset()->FieldCount(), 0);
        }
        // The second call tells whether columns are still missing. For 7 the first call made X, so
        // it returns false; for null nothing was made, so it returns true again.
        EXPECT_EQ(ds.CreateFields(), !c.type) << "columns are made once";
    }
}

// Five members give three columns, because the null NOTE and the empty list SEDI offer no type to
// guess.
TEST(JsonDataset, CompanyReplyGivesThreeColumnsAndTheLink) {
    TJSONDataset ds;
    load(ds, parse(R"([{"CODICE_AZIENDA":12,"RAGIONE_SOCIALE":"Rossi S.r.l.",
        "UNITA_PRODUTTIVE":{"URL":"http://h/aziende/12/unita"},"NOTE":null,"SEDI":[]}])"));
    TMemTable& t = *ds.Dataset();
    ASSERT_EQ(t.FieldCount(), 3);
    EXPECT_EQ(t.Fields(0).FieldName(), QStringLiteral("CODICE_AZIENDA"));
    EXPECT_EQ(t.Fields(0).DataType(), TFieldType::Integer);
    EXPECT_EQ(t.Fields(1).DataType(), TFieldType::String);
    EXPECT_EQ(t.Fields(2).FieldName(), QStringLiteral("UNITA_PRODUTTIVE"));
    ASSERT_EQ(t.RecordCount(), 1);
    // The nested object is stored flat: its URL text becomes the value of the column.
    EXPECT_EQ(t.FieldByName("UNITA_PRODUTTIVE").AsString(),
              QStringLiteral("http://h/aziende/12/unita"));
    EXPECT_EQ(t.FieldByName("CODICE_AZIENDA").AsInteger(), 12);
}

// The first reply fixes five columns as Integer, String, Date, Float and String. Later values are
// matched by name in any letter case and converted to the column's type, so "3" becomes 3, 42
// becomes "42" and "8" becomes 8.0.
TEST(JsonDataset, LaterRepliesFillExistingColumnsWithoutRegardToCase) {
    TJSONDataset ds;
    load(ds, parse(R"({"CODICE_AZIENDA":1,"DESCRIZIONE":"Prima","DAL":"2024-01-15",
                       "ORE":7.25,"LINK":{"URL":"u1"}})"));
    load(ds, parse(R"([{"codice_azienda":2,"Descrizione":"Seconda","nuovo":"ignorato",
                        "dal":"2024-02-01T10:00:00","ore":7.5,"link":{"altro":1}},
                       {"CODICE_AZIENDA":"3","DESCRIZIONE":42,"DAL":null,"ORE":"8"}])"),
         true);
    TMemTable& t = *ds.Dataset();
    EXPECT_EQ(t.FieldCount(), 5) << "new members make no columns";
    ASSERT_EQ(t.RecordCount(), 3);
    // Record numbers start at 1, and record 1 is the row kept from the first reply.
    t.SetRecNo(2);
    EXPECT_EQ(t.FieldByName("CODICE_AZIENDA").AsInteger(), 2);
    EXPECT_EQ(t.FieldByName("DESCRIZIONE").AsString(), QStringLiteral("Seconda"));
    EXPECT_EQ(t.FieldByName("DAL").AsDateTime(), ISODateToDateTime("2024-02-01"))
        << "a date column keeps the day only";
    EXPECT_TRUE(t.FieldByName("LINK").IsNull()) << "an object without URL leaves null";
    EXPECT_EQ(t.FieldByName("ORE").AsFloat(), 7.5);
    t.Next();
    EXPECT_EQ(t.FieldByName("CODICE_AZIENDA").AsInteger(), 3);
    EXPECT_EQ(t.FieldByName("DESCRIZIONE").AsString(), QStringLiteral("42"));
    EXPECT_TRUE(t.FieldByName("DAL").IsNull());
    EXPECT_EQ(t.FieldByName("ORE").AsFloat(), 8.0);
    // Not cached: the rows go first.
    load(ds, parse(R"([{"CODICE_AZIENDA":9}])"));
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("CODICE_AZIENDA").AsInteger(), 9);
}

struct BadCase {
    const char* reply;
    // Only a fragment is compared, so the rest of the message may change without breaking the
    // cases.
    const char* expectedText; // part of the error's text
};

// In each reply the first element is good and the second is bad. The two rows already loaded plus
// the good one give three, which shows that a failing load neither rolls back nor leaves part of
// the bad row behind.
TEST(JsonDataset, BadValuesStopTheLoadAndKeepEarlierRows) {
    // Dates fail in two ways: "2024-02-30" is long enough but names no real day, and the error
    // quotes it, while "2024" and the empty text are too short and give "Invalid Date". "Elemento
    // 2" counts elements from 1.
    const BadCase cases[] = {
        {R"([{"COD":3,"DAL":"2024-01-03","ORE":1.5},{"COD":"abc","DAL":"2024-01-04","ORE":1}])",
         "COD"},
        {R"([{"COD":3,"DAL":"2024-01-03","ORE":1.5},{"COD":4,"DAL":"2024-02-30","ORE":1}])",
         "2024-02-30"},
        {R"([{"COD":3,"DAL":"2024-01-03","ORE":1.5},{"COD":4,"DAL":"2024","ORE":1}])",
         "Invalid Date"},
        {R"([{"COD":3,"DAL":"2024-01-03","ORE":1.5},{"COD":4,"DAL":"","ORE":1}])", "Invalid Date"},
        {R"([{"COD":3,"DAL":"2024-01-03","ORE":1.5},{"COD":4,"ORE":[1]}])", "ORE"},
        {R"([{"COD":3,"DAL":"2024-01-03","ORE":1.5},{"COD":4,"ORE":"sette"}])", "ORE"},
        {R"([{"COD":3,"DAL":"2024-01-03","ORE":1.5},"testo"])", "Elemento 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        TJSONDataset ds;
        load(ds, parse(R"([{"COD":1,"DAL":"2024-01-01","ORE":7.5},
                           {"COD":2,"DAL":"2024-01-02","ORE":8.5}])"));
        TMemTable& t = *ds.Dataset();
        try {
            // Loading as cached keeps the first two rows; otherwise the count of three below could
            // not hold.
            load(ds, parse(c.reply), true);
            FAIL() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.expectedText)))
                << e.text().toStdString();
        }
        // The rows posted before the bad one are there and usable.
        EXPECT_EQ(t.State(), TDataSetState::Browse);
        ASSERT_EQ(t.RecordCount(), 3);
        EXPECT_EQ(t.RecNo(), 1);
        // Locate moves the cursor to the row it finds, so the ORE read next belongs to COD 3.
        EXPECT_TRUE(t.Locate("COD", 3));
        EXPECT_EQ(t.FieldByName("ORE").AsFloat(), 1.5);
        // A further load after the error still works and adds one row to the three.
        load(ds, parse(R"({"COD":5,"DAL":"2024-01-05","ORE":2})"), true);
        EXPECT_EQ(t.RecordCount(), 4);
    }
}

// Widening must keep what was there before it: the rows stored as integers, the active filter and
// the table reference held by the caller.
TEST(JsonDataset, IntegerColumnBecomesFloatForALaterFractionOrLargeNumber) {
    TJSONDataset ds;
    load(ds, parse(R"([{"COD":1,"ORE":8},{"COD":2,"ORE":8}])"));
    TMemTable& t = *ds.Dataset();
    ASSERT_EQ(t.FieldByName("ORE").DataType(), TFieldType::Integer);
    // A key filter set while the column was integer.
    ds.Filter("ORE", 8);
    // 7.5 has a fraction and 4294967296 is 2 to the power 32, beyond a 32-bit integer, so ORE can
    // no longer stay Integer.
    load(ds, parse(R"([{"COD":3,"ORE":7.5},{"COD":4,"ORE":8},{"COD":5,"ORE":4294967296}])"), true);
    EXPECT_EQ(t.FieldByName("ORE").DataType(), TFieldType::Float);
    QList<int> visible;
    for (t.First(); !t.Eof(); t.Next())
        visible << t.FieldByName("COD").AsInteger();
    // The filter value 8 was given as an integer, yet it still matches 8.0 in rows 1 and 2 and in
    // the new row 4; 7.5 and 4294967296 stay hidden.
    EXPECT_EQ(visible, (QList<int>{1, 2, 4}));
    ds.ResetFilter();
    ASSERT_EQ(t.RecordCount(), 5);
    EXPECT_TRUE(t.Locate("ORE", 7.5));
    EXPECT_EQ(t.FieldByName("COD").AsInteger(), 3);
    EXPECT_TRUE(t.Locate("ORE", 4294967296.0));
    EXPECT_EQ(t.FieldByName("COD").AsInteger(), 5);
    t.First();
    EXPECT_EQ(t.FieldByName("ORE").Value(), QVariant(8.0));
    // A whole number written with a fraction part stays in an integer column.
    TJSONDataset whole;
    // Only the first object decides the type, and 7.0 fits the Integer column without loss, unlike
    // the same text in a first reply, which is guessed as Float.
    load(whole, parse(R"([{"ORE":8},{"ORE":7.0}])"));
    EXPECT_EQ(whole.Dataset()->FieldByName("ORE").DataType(), TFieldType::Integer);
}

TEST(JsonDataset, EmptyFirstReplyMakesNothingButReportsColumnsToMake) {
    TJSONDataset ds;
    TJson empty = TJson::array();
    ds.SetJSON(&empty);
    // True means that columns are still to be made, so a later reply with objects can define them.
    EXPECT_TRUE(ds.CreateFields());
    ds.Load(false);
    EXPECT_FALSE(ds.HasFieldDefs());
    EXPECT_EQ(ds.Dataset()->RecordCount(), 0);
    // Searching a table without columns reports not found instead of raising an error.
    EXPECT_FALSE(ds.Locate("COD", 1));
    // Scalars load nothing.
    TJson scalar = 3;
    // A scalar as the whole reply is ignored, whereas a scalar inside a list of rows stops the
    // load with an error.
    ds.SetJSON(&scalar);
    ds.Load(false);
    EXPECT_EQ(ds.Dataset()->RecordCount(), 0);
}

TEST(JsonDataset, FilterOnTwoColumnsAndReset) {
    TJSONDataset ds;
    load(ds, parse(R"([{"CODICE_CONTRATTO":5,"CODICE":12,"DESCRIZIONE":"a"},
                       {"CODICE_CONTRATTO":5,"CODICE":13,"DESCRIZIONE":"b"},
                       {"CODICE_CONTRATTO":6,"CODICE":12,"DESCRIZIONE":"c"},
                       {"CODICE_CONTRATTO":5,"CODICE":12,"DESCRIZIONE":"d"}])"));
    TMemTable& t = *ds.Dataset();
    // Names separated by semicolons pair with the list by position, and a row must match in both:
    // 5 and 12 select "a" and "d".
    EXPECT_TRUE(ds.Filter("CODICE_CONTRATTO;CODICE", QVariantList{5, 12}));
    QStringList seen;
    for (t.First(); !t.Eof(); t.Next())
        seen << t.FieldByName("DESCRIZIONE").AsString();
    EXPECT_EQ(seen, (QStringList{"a", "d"}));
    // InternalFilter takes a stored row index counted from 0, not a record number, so "a" and "d"
    // are rows 0 and 3.
    for (int row = 0; row < t.StoredRowCount(); ++row)
        EXPECT_EQ(ds.InternalFilter(row), row == 0 || row == 3) << row;
    ds.ResetFilter();
    EXPECT_EQ(t.RecordCount(), 4);
    // A single value is compared with every filter column.
    ds.Filter("CODICE_CONTRATTO;CODICE", 12);
    EXPECT_EQ(t.RecordCount(), 0);
    // An unknown column name is an error, not a filter that matches nothing.
    EXPECT_THROW(ds.Filter("CODICE_CONTRATTO;NESSUNO", QVariantList{5, 1}), TError);
}

TEST(JsonDataset, RowsBackToJson) {
    TJSONDataset ds;
    load(ds, parse(R"([{"COD":1,"NOME":"a","ORE":7.5,"SI":true,"DAL":"2024-01-15",
                        "IL":"2024-01-15T08:30:00","LINK":{"URL":"u"}},
                       {"COD":2,"NOME":null,"ORE":1,"SI":false,"DAL":"2024-01-16",
                        "IL":"2024-01-16T00:00:00"}])"));
    // The kind of the target chooses the output: an array receives one object per row, an object
    // receives the current row.
    TJson rows = TJson::array();
    ds.SetJSON(&rows);
    ds.DataSetToJSON();
    // The result differs from the input on purpose: dates gain a midnight time, the link is its
    // bare URL text, and the LINK absent from the second row is written as null.
    EXPECT_EQ(rows, parse(R"([{"COD":1,"NOME":"a","ORE":7.5,"SI":true,
        "DAL":"2024-01-15T00:00:00","IL":"2024-01-15T08:30:00","LINK":"u"},
        {"COD":2,"NOME":null,"ORE":1.0,"SI":false,"DAL":"2024-01-16T00:00:00",
        "IL":"2024-01-16T00:00:00","LINK":null}])"));
    TJson one = TJson::object();
    ds.SetJSON(&one);
    // The cursor decides which row fills the object, so it is moved to COD 2 first.
    ds.Dataset()->Last();
    ds.DataSetToJSON();
    EXPECT_EQ(one["COD"], 2);
}

} // namespace

namespace {

TEST(JsonDataset, SortChosenBeforeTheColumnsExist) {
    // The causale-type list is sorted by "descrizione" before its first reply arrives.
    TJSONDataset ds;
    TMemTable& t = *ds.Dataset();
    // No column has this name yet, so the table must remember the name and apply it once the load
    // has made the columns.
    t.SetSortField("descrizione");
    load(ds, parse(R"([{"codice":1,"descrizione":"Ferie"},{"codice":2,"descrizione":"Assemblea"},
                       {"codice":3,"descrizione":"malattia"}])"));
    QList<int> order;
    for (t.First(); !t.Eof(); t.Next())
        order << t.FieldByName("codice").AsInteger();
    // Rows arrive as 1, 2, 3; by description they run Assemblea (2), Ferie (1), malattia (3).
    EXPECT_EQ(order, (QList<int>{2, 1, 3}));
}

} // namespace

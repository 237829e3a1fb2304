// The in-memory table: columns, cursor, conversions, locale texts, locate, filters, sorting, the
// view put back, and the table model that follows it.

#include "JSON/memtable.h"
#include "JSON/memtablemodel.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Pins the default locale for the lifetime of the object.
class TLocaleScope {
public:
    // Default-constructing a QLocale yields the current default, so FSaved captures the old one in
    // the initialiser list, before the body replaces it.
    explicit TLocaleScope(const QLocale& locale) : FSaved(QLocale()) {
        QLocale::setDefault(locale);
    }
    // Restoring in the destructor covers early exits too: an ASSERT that returns from the test, or
    // an exception, still puts the saved locale back.
    ~TLocaleScope() { QLocale::setDefault(FSaved); }

private:
    QLocale FSaved;
};

// One row in the order the columns are declared. The text members point at string literals, so
// nothing here owns or frees them.
struct Causale {
    int contratto;
    int codice;
    const char* descrizione;
    const char* sottrae;
};

// A table of causali with the columns the attendance window reads.
class MemTable : public ::testing::Test {
protected:
    // Columns are declared before Open, and their order matters: the model test reads DESCRIZIONE
    // as column 2, counting from 0. SOTTRAEOREORD is one character wide, so longer text is cut to
    // its first character.
    void SetUp() override {
        table.AddField("CODICE_CONTRATTO", TFieldType::Integer);
        table.AddField("CODICE", TFieldType::Integer);
        table.AddField("DESCRIZIONE", TFieldType::String);
        table.AddField("SOTTRAEOREORD", TFieldType::String, 1);
        table.Open();
    }

    // Follows the cycle the table demands: Append starts the row, the fields are written, Post
    // stores it. A field written outside Append or Edit throws.
    void add(const Causale& c) {
        table.Append();
        table.FieldByName("CODICE_CONTRATTO").SetAsInteger(c.contratto);
        table.FieldByName("CODICE").SetAsInteger(c.codice);
        table.FieldByName("DESCRIZIONE").SetAsString(QString::fromUtf8(c.descrizione));
        table.FieldByName("SOTTRAEOREORD").SetAsString(QString::fromLatin1(c.sottrae));
        table.Post();
    }

    // The rows are picked to collide: code 12 exists under contracts 5 and 7, and "Ferie" and
    // "ferie" differ only in case. The tests rely on this order for record numbers 1 to 4.
    void fill() {
        for (const Causale& c : {Causale{5, 12, "Ferie", "Y"}, Causale{5, 13, "Malattia", "Y"},
                                 Causale{7, 12, "ferie", "N"}, Causale{5, 14, "Ordinarie", "N"}})
            add(c);
    }

    // The column `name` of every visible row, in view order.
    QStringList column(const QString& name) {
        // Moves the table's own cursor and leaves it past the last row, so a test must reposition
        // before it reads a current record again.
        QStringList values;
        for (table.First(); !table.Eof(); table.Next())
            values << table.FieldByName(name).AsString();
        return values;
    }

    TMemTable table;
};

TEST_F(MemTable, ColumnsAreFoundWithoutRegardToCase) {
    fill();
    // Addresses are compared, not values: both spellings must reach the same field object.
    EXPECT_EQ(&table.FieldByName("codice_contratto"), &table.FieldByName("CODICE_CONTRATTO"));
    // FindField reports an unknown column with a null pointer, FieldByName by throwing, so only
    // the first suits a column that may be absent.
    EXPECT_EQ(table.FindField("NESSUNO"), nullptr);
    try {
        table.FieldByName("NESSUNO");
        FAIL() << "no error";
    } catch (const TError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Campo 'NESSUNO' non trovato"));
    }
    EXPECT_THROW(table.AddField("codice", TFieldType::String), TError);
}

TEST_F(MemTable, CursorWalksRowsInOrder) {
    EXPECT_TRUE(table.Eof());
    EXPECT_TRUE(table.IsEmpty());
    fill();
    EXPECT_EQ(column("CODICE"), (QStringList{"12", "13", "12", "14"}));
    EXPECT_TRUE(table.Eof());
    table.Last();
    // Record numbers count from 1, so the last of four rows is 4. Prior then lands on row 3, whose
    // code is 12.
    EXPECT_EQ(table.RecNo(), 4);
    table.Prior();
    EXPECT_EQ(table.FieldByName("CODICE").AsInteger(), 12);
    table.SetRecNo(2);
    EXPECT_EQ(table.FieldByName("DESCRIZIONE").AsString(), QStringLiteral("Malattia"));
}

TEST_F(MemTable, ValuesConvertOrRaiseNamingTheColumn) {
    table.Append();
    TField& codice = table.FieldByName("CODICE");
    // Surrounding blanks are ignored when text goes into an integer column.
    codice.SetAsString(" 42 ");
    EXPECT_EQ(codice.AsInteger(), 42);
    // A float is accepted when it is whole. The 7 stored here is also the value each refusal below
    // must leave untouched.
    codice.SetAsFloat(7.0);
    EXPECT_EQ(codice.AsInteger(), 7);
    // Three ways to fail: text that is no number, a fraction, and 2^40 = 1,099,511,627,776, which
    // is beyond the 32-bit maximum of 2,147,483,647.
    for (const QVariant& bad : {QVariant("abc"), QVariant(7.5), QVariant(qint64(1) << 40)}) {
        SCOPED_TRACE(bad.toString().toStdString());
        try {
            codice.SetValue(bad);
            FAIL() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.text().contains("CODICE")) << e.text().toStdString();
        }
        EXPECT_EQ(codice.AsInteger(), 7) << "a refused value leaves the column as it was";
    }
    // SetUp gave this column no size, yet 150 characters come back as 100: overlong text is cut
    // without an error.
    table.FieldByName("DESCRIZIONE").SetAsString(QString(150, u'x'));
    EXPECT_EQ(table.FieldByName("DESCRIZIONE").AsString().size(), 100);
    table.FieldByName("SOTTRAEOREORD").SetAsString("Yes");
    EXPECT_EQ(table.FieldByName("SOTTRAEOREORD").AsString(), QStringLiteral("Y"));
    table.Post();
    // The contract was not written before Post, so it is null, though AsInteger gives 0. Only
    // IsNull tells a missing number from a real zero.
    EXPECT_TRUE(table.FieldByName("CODICE_CONTRATTO").IsNull());
    EXPECT_EQ(table.FieldByName("CODICE_CONTRATTO").AsInteger(), 0);
    // Writing outside Append/Edit is refused.
    EXPECT_THROW(codice.SetAsInteger(1), TError);
}

TEST_F(MemTable, TextsAreItalianAndDataLocaleFreeWhateverTheLocale) {
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Italian, QLocale::Italy),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // Declared inside the loop, so each pass restores the previous default before the next
        // locale is set.
        const TLocaleScope scope(locale);
        TMemTable t;
        t.AddField("ore", TFieldType::Float);
        t.AddField("si", TFieldType::Boolean);
        t.AddField("dal", TFieldType::Date);
        t.AddField("testo", TFieldType::String);
        t.Open();
        t.Append();
        // Read back as "1234,5" under every locale: a decimal comma and no thousands separator.
        t.FieldByName("ore").SetAsFloat(1234.5);
        t.FieldByName("si").SetAsString("true");
        t.FieldByName("dal").SetAsDateTime(ISODateToDateTime("2024-01-15T08:30:00"));
        // A number into a string column keeps the server's decimal point.
        t.FieldByName("testo").SetValue(7.5);
        t.Post();
        EXPECT_EQ(t.FieldByName("ore").AsString(), QStringLiteral("1234,5"));
        EXPECT_EQ(t.FieldByName("si").AsString(), QStringLiteral("True"));
        // A date column keeps the day only.
        EXPECT_EQ(t.FieldByName("dal").AsDateTime(), ISODateToDateTime("2024-01-15"));
        EXPECT_EQ(t.FieldByName("dal").Value(), QVariant(QDate(2024, 1, 15)));
        EXPECT_EQ(t.FieldByName("dal").AsString(), QStringLiteral("15/01/2024"));
        EXPECT_EQ(t.FieldByName("testo").AsString(), QStringLiteral("7.5"));
        // Texts into a float column: the server's point first, then the user's comma.
        t.Edit();
        // Must give 1.234 and not 1234, which is what Italian digit grouping would make of the
        // same text.
        t.FieldByName("ore").SetAsString("1.234");
        EXPECT_DOUBLE_EQ(t.FieldByName("ore").AsFloat(), 1.234);
        t.FieldByName("ore").SetAsString("7,25");
        EXPECT_DOUBLE_EQ(t.FieldByName("ore").AsFloat(), 7.25);
        t.Post();
    }
}

TEST_F(MemTable, LocateIsExactAndCaseSensitive) {
    fill();
    // Names split at the semicolon pair with the values by position. Row 1 has code 12 but
    // contract 5, so the search goes on to row 3.
    EXPECT_TRUE(table.Locate("CODICE_CONTRATTO;CODICE", QVariantList{7, 12}));
    EXPECT_EQ(table.FieldByName("DESCRIZIONE").AsString(), QStringLiteral("ferie"));
    EXPECT_TRUE(table.Locate("DESCRIZIONE", "Ferie"));
    EXPECT_EQ(table.RecNo(), 1);
    // A miss leaves the cursor where it was.
    table.SetRecNo(3);
    // The three misses differ in cause: other case, a mere prefix, and text that cannot become an
    // integer. The last returns false instead of throwing, unlike the unknown column name further
    // down.
    EXPECT_FALSE(table.Locate("DESCRIZIONE", "FERIE"));
    EXPECT_FALSE(table.Locate("DESCRIZIONE", "Feri"));
    EXPECT_FALSE(table.Locate("CODICE", "abc"));
    EXPECT_EQ(table.RecNo(), 3);
    // Values of another type are compared after conversion to the column's type.
    EXPECT_TRUE(table.Locate("codice", "14"));
    EXPECT_EQ(table.RecNo(), 4);
    EXPECT_THROW(table.Locate("NESSUNO", 1), TError);
}

TEST_F(MemTable, KeyFilterOnTwoColumnsThenClear) {
    fill();
    // Row 4 is (5, 14, "N"), which the filter is about to hide, so the cursor cannot simply stay
    // where it is.
    table.SetRecNo(4);
    // Both columns must match: contract 5 alone would keep three rows, and "Y" narrows them to
    // codes 12 and 13.
    table.SetKeyFilter(table.FieldsByNames("CODICE_CONTRATTO;SOTTRAEOREORD"), {5, "Y"});
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.RecNo(), 1) << "the first visible row becomes current";
    EXPECT_EQ(column("CODICE"), (QStringList{"12", "13"}));
    // Rows appended while filtered show when they pass.
    add({5, 15, "Permesso", "Y"});
    add({5, 16, "Straordinario", "N"});
    EXPECT_EQ(column("CODICE"), (QStringList{"12", "13", "15"}));
    // Locate sees only visible rows.
    EXPECT_FALSE(table.Locate("CODICE", 16));
    table.ClearFilter();
    // The four original rows plus both appended ones: the row with code 16 was stored even while
    // the filter hid it.
    EXPECT_EQ(table.RecordCount(), 6);
    EXPECT_TRUE(table.Locate("CODICE", 16));
}

TEST_F(MemTable, RecordFilter) {
    fill();
    // The predicate reads the row it is handed through TextAt, without touching the cursor.
    table.SetRecordFilter([](const TMemTable& t, int row) {
        return t.TextAt(row, t.FieldByName("DESCRIZIONE").Index()).startsWith(u'M');
    });
    EXPECT_EQ(column("DESCRIZIONE"), QStringList{"Malattia"});
    EXPECT_TRUE(table.Filtered());
    table.ClearFilter();
    EXPECT_FALSE(table.Filtered());
    EXPECT_EQ(table.RecordCount(), 4);
}

TEST_F(MemTable, SortedRowsStayInOrder) {
    // Pinned so that the expected order does not hang on the default locale of the machine running
    // the test.
    const TLocaleScope italian(QLocale(QLocale::Italian, QLocale::Italy));
    fill();
    table.SetSortField("descrizione");
    EXPECT_EQ(column("CODICE"), (QStringList{"12", "12", "13", "14"}));
    // Appended while sorted, this row goes to the front and pushes the others down, which is why
    // the first code 12 is record 2 below.
    add({9, 1, "Assemblea", "N"});
    EXPECT_EQ(column("DESCRIZIONE").first(), QStringLiteral("Assemblea"));
    EXPECT_EQ(table.RecordCount(), 5);
    // Locate answers the first row in sorted order.
    EXPECT_TRUE(table.Locate("CODICE", 12));
    EXPECT_EQ(table.RecNo(), 2);
    // Without a sort field the rows return to the order they were added in, so the late code 1
    // comes last.
    table.SetSortField(QString());
    EXPECT_EQ(column("CODICE"), (QStringList{"12", "13", "12", "14", "1"}));
}

TEST_F(MemTable, CloseKeepsColumnsEditAndDeleteKeepLookupsRight) {
    fill();
    // An ASSERT because Edit and Delete act on the current row: after a miss, the rest would
    // change the wrong one.
    ASSERT_TRUE(table.Locate("CODICE_CONTRATTO;CODICE", QVariantList{5, 13}));
    table.Edit();
    table.FieldByName("CODICE").SetAsInteger(99);
    table.Post();
    // Changing a key column must drop the old key from lookups as well as add the new one.
    EXPECT_FALSE(table.Locate("CODICE_CONTRATTO;CODICE", QVariantList{5, 13}));
    EXPECT_TRUE(table.Locate("CODICE_CONTRATTO;CODICE", QVariantList{5, 99}));
    table.Delete();
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_FALSE(table.Locate("CODICE", 99));
    EXPECT_TRUE(table.Locate("CODICE", 14));
    // Code 14 was record 4 and moves up to 3 once the row before it is gone.
    EXPECT_EQ(table.RecNo(), 3);
    table.Close();
    EXPECT_EQ(table.FieldCount(), 4);
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_THROW(table.Append(), TError);
}

TEST_F(MemTable, RestoreViewPutsBackWhatWasRead) {
    fill();
    table.SetKeyFilter(table.FieldsByNames("CODICE_CONTRATTO"), {5});
    // The filter leaves codes 12, 13 and 14, and this step makes 13 the row to come back to.
    table.Next();
    const auto saved = table.SaveView();
    table.ClearFilter();
    add({5, 20, "Nuova", "N"});
    // Hides the saved current row, so the restore has to bring back both the visible rows and the
    // position.
    table.SetKeyFilter(table.FieldsByNames("CODICE"), {12});
    table.RestoreView(saved);
    EXPECT_EQ(table.FieldByName("CODICE").AsInteger(), 13);
    table.Next();
    EXPECT_EQ(table.FieldByName("CODICE").AsInteger(), 14);
    table.Next();
    EXPECT_TRUE(table.Eof()) << "a row appended meanwhile is not slipped into the walk";
}

TEST_F(MemTable, ModelFollowsTheView) {
    TMemTableModel model(&table);
    // Checks the model's consistency as its signals arrive, and in Fatal mode aborts the run on
    // the first violation.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    table.DisableControls();
    fill();
    table.EnableControls();
    EXPECT_EQ(resets.count(), 1) << "a batch resets the model once";
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("DESCRIZIONE"));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("Malattia"));
    // The edit role gives the typed integer, not its text.
    EXPECT_EQ(model.data(model.index(1, 1), Qt::EditRole), QVariant(13));
    table.SetKeyFilter(table.FieldsByNames("CODICE"), {12});
    EXPECT_EQ(model.rowCount(), 2);
    // Code 12 sits in stored rows 0 and 2, counting from 0, so the second visible row maps to
    // stored row 2.
    EXPECT_EQ(model.storedRow(1), 2);
    table.FieldByName("SOTTRAEOREORD").SetVisible(false);
    table.ClearFilter();
    EXPECT_EQ(model.columnCount(), 3);
}

} // namespace

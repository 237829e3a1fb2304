// The clipboard's tab-separated text read as rows of cells and written back.

#include "presenze/model/appunti.h"
#include "printers.h"

#include <gtest/gtest.h>

namespace {

using Righe = QList<QStringList>;

// One final newline closes the last row, while a further blank line counts as a row with one empty
// cell. Quotes wrap a cell only when they open it; inside, a doubled quote stands for one.
TEST(Appunti, SpreadsheetTextIsReadAsRowsOfCells) {
    struct Caso {
        const char* nome;
        QString testo;
        Righe righe;
    };
    const Caso casi[] = {
        {"empty", "", {}},
        {"one cell", "8", {{"8"}}},
        {"trailing newline", "8\t7,5\n", {{"8", "7,5"}}},
        {"CRLF", "8\t7,5\r\n4\t\r\n", {{"8", "7,5"}, {"4", ""}}},
        {"empty cells", "\t\t8\n\n", {{"", "", "8"}, {""}}},
        {"quoted cell", "\"7,5\"\t\"a\tb\"\t\"x\"\"y\"\n", {{"7,5", "a\tb", "x\"y"}}},
        {"line break in quotes", "\"due\nrighe\"\t3\n", {{"due\nrighe", "3"}}},
        {"quote inside a cell", "a\"b\t3", {{"a\"b", "3"}}},
        {"no final newline", "1\t2\n3\t4", {{"1", "2"}, {"3", "4"}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(appunti::leggiTsv(c.testo), c.righe);
    }
}

// The cells hold what the format itself uses: tab, quote and line break. Written text ends each
// row with a newline and leaves empty cells bare, and the HTML form escapes markup.
TEST(Appunti, WrittenTextReadsBackTheSame) {
    const Righe righe = {{"8,00", "", "7,50"}, {"a\tb", "x\"y", "due\nrighe"}, {""}};
    EXPECT_EQ(appunti::leggiTsv(appunti::scriviTsv(righe)), righe);
    EXPECT_EQ(appunti::scriviTsv({{"8,00", ""}, {"", "4,50"}}), "8,00\t\n\t4,50\n");
    EXPECT_EQ(appunti::scriviHtml({{"8,00", "<b>"}}),
              "<table><tr><td>8,00</td><td>&lt;b&gt;</td></tr></table>");
}

} // namespace

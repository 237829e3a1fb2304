// Dates as day counts: ISO texts read and written, JSON dates, and Qt's date types.

#include "JSON/jsonutils.h"

#include <gtest/gtest.h>

namespace {

// 1 January 2024 as a day count.
constexpr double kJan1st2024 = 45292;

struct IsoCase {
    const char* text;
    bool valid;
    // True only when a time was actually read from the text, not merely present in it.
    bool hasTime;
    // Days with the time as a fraction; not looked at when valid is false.
    double value;
};

// Day 0 is 30 December 1899. Half past eight adds 8.5 / 24, and milliseconds and the zone offset
// are dropped without shifting the time. Before day 0 the time is subtracted: 29 December at 06:00
// is -1 - 0.25 = -1.25, not -0.75.
TEST(JsonUtils, IsoTextsToDayCounts) {
    const IsoCase cases[] = {
        {"2024-01-15", true, false, kJan1st2024 + 14},
        {"2024-01-15T08:30:00", true, true, kJan1st2024 + 14 + 8.5 / 24},
        {"2024-01-15T08:30:00.123+01:00", true, true, kJan1st2024 + 14 + 8.5 / 24},
        // 16 characters: the time is not read.
        {"2024-01-15T08:30", true, false, kJan1st2024 + 14},
        // Separators are not examined.
        {"2024/01/15", true, false, kJan1st2024 + 14},
        {"2024-01-15 08:30:00", true, false, kJan1st2024 + 14},
        {"1899-12-30", true, false, 0},
        {"1899-12-29T06:00:00", true, true, -1.25},
        {"15/01/2024", false, false, 0},
        {"2024-02-30", false, false, 0},
        {"2023-02-29", false, false, 0},
        {"2024-01-15T25:00:00", false, false, 0},
        {"2024-01-15T08:61:00", false, false, 0},
        {"0000-01-01", false, false, 0},
        {"abcd-ef-gh", false, false, 0},
        {"2024-01", false, false, 0},
        {"", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(IsISODate(text), c.valid);
        EXPECT_EQ(IsISODateTime(text), c.valid && c.hasTime);
        // The tolerance of 1e-9 day is under a tenth of a millisecond, enough to absorb
        // floating-point rounding but not a wrong second.
        if (c.valid)
            EXPECT_NEAR(ISODateToDateTime(text), c.value, 1e-9);
        else
            EXPECT_THROW(ISODateToDateTime(text), EConvertError);
    }
}

TEST(JsonUtils, ShortTextIsInvalidDate) {
    try {
        // Without zero padding the text has 8 characters, fewer than the 10 of a full date.
        ISODateToDateTime(QStringLiteral("2024-1-5"));
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Invalid Date"));
    }
}

TEST(JsonUtils, DayCountsToIsoText) {
    EXPECT_EQ(DateTimeToISODate(kJan1st2024 + 14 + 8.5 / 24),
              QStringLiteral("2024-01-15T08:30:00"));
    // A date alone gives midnight.
    EXPECT_EQ(DateTimeToISODate(kJan1st2024 + 14), QStringLiteral("2024-01-15T00:00:00"));
    // A value a hair below midnight is rounded to it, not written as 23:59:59.
    EXPECT_EQ(DateTimeToISODate(kJan1st2024 + 1 - 1e-10), QStringLiteral("2024-01-02T00:00:00"));
    // Each text must survive the trip through a fractional day to the exact second. The first
    // falls in the hour skipped when summer time starts in much of Europe, so going through local
    // time could shift it.
    for (const char* text : {"2024-03-31T02:30:00", "1999-12-31T23:59:59", "2000-02-29T12:00:01"})
        EXPECT_EQ(DateTimeToISODate(ISODateToDateTime(QString::fromLatin1(text))),
                  QString::fromLatin1(text));
}

TEST(JsonUtils, JsonDates) {
    // Null is not an error. The value lies before year 1, so no accepted date text can be confused
    // with it.
    EXPECT_EQ(JSONDateToDateTime(TJson(nullptr)), -700000);
    EXPECT_EQ(JSONDateToDateTime(TJson("2024-01-01")), kJan1st2024);
    EXPECT_THROW(JSONDateToDateTime(TJson("2024-02-30")), EConvertError);
    // A number is refused, neither read as a day count nor as the digits of a date.
    EXPECT_THROW(JSONDateToDateTime(TJson(20240101)), EConvertError);
}

TEST(JsonUtils, QtDateConversions) {
    EXPECT_EQ(DateToDateTime(QDate(2024, 1, 1)), kJan1st2024);
    EXPECT_EQ(DateTimeToDate(kJan1st2024 + 0.75), QDate(2024, 1, 1));
    // The fraction 0.75 of a day is 18 hours; the date conversion above drops it.
    EXPECT_EQ(DateTimeToQDateTime(kJan1st2024 + 0.75).time(), QTime(18, 0));
    // The null day count and an invalid QDate stand for each other in both directions.
    EXPECT_FALSE(DateTimeToDate(NullDateTime).isValid());
    EXPECT_EQ(DateToDateTime(QDate()), NullDateTime);
}

} // namespace

// ISO dates and date-times read and written as day counts, and day counts converted to and
// from Qt's date types.

#include "JSON/jsonutils.h"

#include <QTime>
#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
// 1 January of year 1.
constexpr TDateTime kMinDateTime = -693593;

[[noreturn]] void invalidDate(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' non è una data valida").arg(text));
}

// A part of the text at 1-based position `from`, `count` characters, read as an integer.
int numberAt(const QString& text, int from, int count) {
    const QStringView part = QStringView(text).mid(from - 1, count);
    bool ok = false;
    const int value = part.toInt(&ok);
    if (!ok)
        invalidDate(text);
    return value;
}

bool hasTimePart(const QString& text) {
    return text.size() > 18 && text.at(10) == u'T';
}

// Day count of a date and a time of day; before the epoch the time counts away from it.
TDateTime compose(QDate date, QTime time) {
    const double days = double(kEpoch.daysTo(date));
    const double fraction = double(time.msecsSinceStartOfDay()) / double(kMsPerDay);
    return days < 0 ? days - fraction : days + fraction;
}

} // namespace

TDateTime ISODateToDateTime(const QString& isoDate) {
    if (isoDate.size() < 10)
        throw EConvertError(QStringLiteral("Invalid Date"));
    const int year = numberAt(isoDate, 1, 4);
    const int month = numberAt(isoDate, 6, 2);
    const int day = numberAt(isoDate, 9, 2);
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        invalidDate(isoDate);
    QTime time(0, 0);
    if (hasTimePart(isoDate)) {
        const int hour = numberAt(isoDate, 12, 2);
        const int minute = numberAt(isoDate, 15, 2);
        const int second = numberAt(isoDate, 18, 2);
        if (!QTime::isValid(hour, minute, second))
            invalidDate(isoDate);
        time = QTime(hour, minute, second);
    }
    return compose(QDate(year, month, day), time);
}

bool IsISODate(const QString& isoDate) {
    try {
        ISODateToDateTime(isoDate);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

bool IsISODateTime(const QString& isoDate) {
    return IsISODate(isoDate) && hasTimePart(isoDate);
}

QString DateTimeToISODate(TDateTime dateTime) {
    const QDateTime value = DateTimeToQDateTime(dateTime);
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) : QString();
}

TDateTime JSONDateToDateTime(const TJson& value) {
    if (value.is_null())
        return NullDateTime;
    if (value.is_string())
        return ISODateToDateTime(QString::fromStdString(value.get<std::string>()));
    return ISODateToDateTime(QString::fromStdString(value.dump()));
}

TDateTime DateToDateTime(QDate date) {
    return date.isValid() ? double(kEpoch.daysTo(date)) : NullDateTime;
}

TDateTime QDateTimeToDateTime(const QDateTime& dateTime) {
    return dateTime.isValid() ? compose(dateTime.date(), dateTime.time()) : NullDateTime;
}

QDate DateTimeToDate(TDateTime dateTime) {
    if (!std::isfinite(dateTime) || dateTime < kMinDateTime || dateTime >= 2958466)
        return {};
    return kEpoch.addDays(qint64(std::trunc(dateTime)));
}

QDateTime DateTimeToQDateTime(TDateTime dateTime) {
    const QDate date = DateTimeToDate(dateTime);
    if (!date.isValid())
        return {};
    qint64 ms = std::llround(std::fabs(dateTime - std::trunc(dateTime)) * double(kMsPerDay));
    QDate day = date;
    if (ms >= kMsPerDay) {
        // Rounded up to the next midnight.
        ms = 0;
        day = day.addDays(1);
    }
    // The wall-clock value as it is, so that no daylight-saving rule moves it.
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

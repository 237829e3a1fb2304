// Dates as day counts since 30 December 1899, as the reply tables and the documents' file
// names keep them, and their ISO text.

#pragma once

#include "JSON/errors.h"
#include "JSON/jsonconst.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// Dates and date-times as day counts: whole days since 30 December 1899, the time of day
// as the fraction.
using TDateTime = double;

// The day count that stands for a missing date.
inline constexpr TDateTime NullDateTime = -700000;

// A text that cannot be read as a value of the wanted type.
class EConvertError : public TError {
public:
    using TError::TError;
};

// Reads "yyyy?mm?dd" (the separators are not examined), with the time of day when the
// text is longer than 18 characters and has "T" at position 11 ("yyyy-mm-ddThh:nn:ss").
// Raises EConvertError: "Invalid Date" for a text shorter than 10 characters, and for a
// part that is not a number or a date or time that does not exist.
TDateTime ISODateToDateTime(const QString& isoDate);
// True when ISODateToDateTime succeeds.
bool IsISODate(const QString& isoDate);
// True when ISODateToDateTime succeeds and the text carries a time of day.
bool IsISODateTime(const QString& isoDate);
// "yyyy-mm-ddThh:nn:ss".
QString DateTimeToISODate(TDateTime dateTime);
// NullDateTime for a JSON null, otherwise ISODateToDateTime of the value's text.
TDateTime JSONDateToDateTime(const TJson& value);

// Conversions between day counts and Qt's date types. A day count before 1 January of
// year 1 (NullDateTime among them) gives an invalid QDate / QDateTime.
TDateTime DateToDateTime(QDate date);
TDateTime QDateTimeToDateTime(const QDateTime& dateTime);
QDate DateTimeToDate(TDateTime dateTime);
QDateTime DateTimeToQDateTime(TDateTime dateTime);

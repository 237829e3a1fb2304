// The month's attendance document as presenze-devserver builds it from its seed data, and the
// lines of its print-out.

#pragma once

#include "store.h"

#include <QDate>
#include <QStringList>

#include <string>

// National public holidays of Italy (with Easter Monday).
bool isItalianHoliday(const QDate& day);

// The attendance document of `company` (narrowed to productive unit `unita` when it is not
// 0) for the month of `dal`, built from the seed: one "hlv" entry per calendar day, the
// employees' causali with their hours. "dal" is the later of `dal` and the company's first
// editable day; "al" is `al`.
TJson buildMonth(const TSrvBaseData& base, const TSrvCompany& company, int unita, const QDate& dal,
                 const QDate& al);
// The same document as JSON text, byte for byte buildMonth(...).dump(), written one employee
// at a time so that the tree of the whole month is never held.
std::string buildMonthText(const TSrvBaseData& base, const TSrvCompany& company, int unita,
                           const QDate& dal, const QDate& al);

// Text lines of the month's print-out: one line per employee with its totals per causale.
QStringList monthPrintLines(const TJson& doc, const TSrvBaseData& base);

// Dates, times and numbers as the program writes them for the user, Italian whatever the
// system's locale, and the operating system's name. Data for the server and for files are
// written apart, independently of any locale.

#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

// Italian (Italy) without the thousands separator: the locale of every text the program
// formats for the user.
QLocale localeItaliano();

// "18/12/2026"; empty for an invalid date.
QString testoData(const QDate& data);
// "18/12/2026 10:02" in local time; empty for an invalid moment.
QString testoDataOra(const QDateTime& momento);
// "18/12/2026 10:02:33" in local time; empty for an invalid moment.
QString testoDataOraSecondi(const QDateTime& momento);
// `x` in fixed notation with `decimali` decimals and a decimal comma: 7,50.
QString testoDecimale(double x, int decimali);
// `x` with as many digits as it needs (up to 15 significant) and a decimal comma: 7,5; 12.
QString testoNumero(double x);
// The operating system the program runs on, as the system names itself: "Debian GNU/Linux 12
// (bookworm)".
QString testoSistemaOperativo();

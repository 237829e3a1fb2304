// Italian texts of dates, times and numbers, from one Italian locale without grouping, and the
// name of the operating system.

#include "JSON/formatoitaliano.h"

#include <QSysInfo>

QLocale localeItaliano() {
    QLocale italiano(QLocale::Italian, QLocale::Italy);
    // Without this option 1234.5 would be written "1.234,5" instead of "1234,5".
    italiano.setNumberOptions(QLocale::OmitGroupSeparator);
    return italiano;
}

QString testoData(const QDate& data) {
    return data.isValid() ? localeItaliano().toString(data, QStringLiteral("dd/MM/yyyy"))
                          : QString();
}

QString testoDataOra(const QDateTime& momento) {
    // The date can change with the conversion: 23:30 UTC on 18/12/2026 is 00:30 on 19/12/2026 in
    // Italy.
    return momento.isValid() ? localeItaliano().toString(momento.toLocalTime(),
                                                         QStringLiteral("dd/MM/yyyy HH:mm"))
                             : QString();
}

QString testoDataOraSecondi(const QDateTime& momento) {
    return momento.isValid() ? localeItaliano().toString(momento.toLocalTime(),
                                                         QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                             : QString();
}

QString testoDecimale(double x, int decimali) {
    return localeItaliano().toString(x, 'f', decimali);
}

QString testoNumero(double x) {
    // Fifteen significant digits hide the binary remainder of a sum: 0.1 + 0.2 gives "0,3". Very
    // large or very small values come out in exponent form.
    return localeItaliano().toString(x, 'g', 15);
}

QString testoSistemaOperativo() {
    return QSysInfo::prettyProductName();
}

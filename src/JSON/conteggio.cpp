// The Italian singular and plural of the counts in user texts.

#include "JSON/conteggio.h"

bool isSingolare(qint64 n) {
    return n == 1;
}

QString conteggio(qint64 n, const QString& singolare, const QString& plurale) {
    return QString::number(n) + QLatin1Char(' ') + (isSingolare(n) ? singolare : plurale);
}

QString perNumero(qint64 n, const QString& uno, const QString& altri) {
    return QString(isSingolare(n) ? uno : altri).replace(QStringLiteral("%1"), QString::number(n));
}

// Tab-separated text read and written with quoted cells, one cell quoted for a separator (and
// kept from being a formula), and a block as an HTML table.

#include "presenze/model/appunti.h"

namespace appunti {

// Goes through the text once, with `tra` and `inizio` as its state: a, a tab, then "b""c" and a
// line break give one row with the cells a and b"c. Inside quotes, tabs and line breaks belong to
// the cell; a quote never closed takes in the rest of the text.
QList<QStringList> leggiTsv(const QString& testo) {
    QList<QStringList> righe;
    QStringList riga;
    QString cella;
    bool tra = false;   // inside a quoted cell
    bool inizio = true; // at the start of a cell
    const qsizetype n = testo.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = testo.at(i);
        if (tra) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && testo.at(i + 1) == QLatin1Char('"')) {
                    cella += c;
                    ++i;
                } else {
                    // `inizio` stays false, so text after the closing quote joins the cell: "a"b
                    // reads as ab.
                    tra = false;
                }
            } else {
                cella += c;
            }
            continue;
        }
        // A quote further on in a cell is an ordinary character, so 5" stays as it is.
        if (c == QLatin1Char('"') && inizio) {
            tra = true;
            inizio = false;
        } else if (c == QLatin1Char('\t')) {
            riga << cella;
            cella.clear();
            inizio = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR followed by LF counts as one break, otherwise an empty row would follow each
            // line.
            if (c == QLatin1Char('\r') && i + 1 < n && testo.at(i + 1) == QLatin1Char('\n'))
                ++i;
            riga << cella;
            righe << riga;
            riga.clear();
            cella.clear();
            inizio = true;
        } else {
            cella += c;
            inizio = false;
        }
    }
    // A last row without its line break.
    if (!inizio || !riga.isEmpty() || !cella.isEmpty()) {
        // A final tab leaves an empty last cell, added here; text ending in a line break adds no
        // row.
        riga << cella;
        righe << riga;
    }
    return righe;
}

QString campo(const QString& cella, QChar separatore) {
    if (!cella.contains(separatore) && !cella.contains(QLatin1Char('\n')) &&
        !cella.contains(QLatin1Char('\r')) && !cella.contains(QLatin1Char('"')))
        return cella;
    return QLatin1Char('"') + QString(cella).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// The apostrophe goes in before the quoting, so it ends up inside the quotes. A text such as -5
// gets it too and becomes '-5.
QString campoTesto(const QString& cella, QChar separatore) {
    static constexpr QStringView kInizioFormula = u"=+-@\t\r";
    if (!cella.isEmpty() && kInizioFormula.contains(cella.front()))
        return campo(QLatin1Char('\'') + cella, separatore);
    return campo(cella, separatore);
}

// Every row ends with a line break, the last included. A row without cells becomes an empty line,
// which leggiTsv reads back as one empty cell.
QString scriviTsv(const QList<QStringList>& righe) {
    QString out;
    for (const QStringList& riga : righe) {
        QStringList celle;
        for (const QString& c : riga)
            celle << campo(c, QLatin1Char('\t'));
        out += celle.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return out;
}

QString scriviHtml(const QList<QStringList>& righe) {
    QString out = QStringLiteral("<table>");
    for (const QStringList& riga : righe) {
        out += QStringLiteral("<tr>");
        for (const QString& c : riga)
            out += QStringLiteral("<td>") + c.toHtmlEscaped() + QStringLiteral("</td>");
        out += QStringLiteral("</tr>");
    }
    return out + QStringLiteral("</table>");
}

} // namespace appunti

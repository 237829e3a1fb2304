// An ODS workbook read with Qt's XML stream reader: the automatic styles that hide sheets,
// then each visible table row by row, repeated rows and cells expanded only where they hold
// a value.

#include "presenze/model/importazione/lettoreods.h"

#include "presenze/model/importazione/costruttorefoglio.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

using TTipo = TCellaFoglio::TTipo;

// Names are matched by namespace URI and local name, since an XML file may bind any prefix to
// these URIs.
constexpr QLatin1String kOffice("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
constexpr QLatin1String kTable("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
constexpr QLatin1String kText("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
constexpr QLatin1String kStyle("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
// The percentage and currency formats are elements of this namespace, but the attribute that names
// them belongs to kStyle, so leggiStili needs both to record one format.
constexpr QLatin1String kNumber("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");

// The most characters a cell's text may take.
constexpr qsizetype kMaxTestoCella = qsizetype(1) << 20;

// QXmlStreamReader::atEnd() turns true on malformed or truncated XML as well as at the real end,
// so a reading loop just stops. This check, made after the loop, tells the two apart;
// testoParagrafi and leggiStili return without it and rely on their callers to make it.
void controlla(const QXmlStreamReader& x) {
    if (x.hasError())
        throw TFoglioDanneggiato(QStringLiteral("l'elemento content.xml dell'archivio zip non è "
                                                "XML valido (%1)")
                                     .arg(x.errorString()));
}

bool in(const QXmlStreamReader& x, QLatin1String ns, QStringView nome) {
    return x.name() == nome && x.namespaceUri() == ns;
}

// The value of a count attribute (repeated, spanned) `nome`: at least 1.
qint64 numeroAttributo(QStringView nome, QStringView v) {
    // toLongLong clears `ok` for text, for an empty value and for a number beyond 64 bits, so all
    // three are refused. Zero and negatives are refused too: leggiRiga divides by a sum of these
    // counts and subtracts 1 from the spans.
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok || n < 1)
        throw TFoglioDanneggiato(
            QStringLiteral("l'attributo %1 vale «%2»").arg(nome.toString(), v.left(20).toString()));
    return n;
}

// A count attribute of the table namespace: 1 when there is none.
qint64 conteggio(const QXmlStreamAttributes& a, const char* nome) {
    // An attribute that is present but empty reads like a missing one here.
    const QStringView v = a.value(kTable, QLatin1String(nome));
    return v.isEmpty() ? 1 : numeroAttributo(QString::fromLatin1(nome), v);
}

// The counts of a cell, in one pass over its attributes.
struct TConteggiCella {
    qint64 ripetute = 1;
    qint64 colonneUnite = 1;
    qint64 righeUnite = 1;
};

// Attributes that are absent leave their count at the default of 1, so an ordinary cell comes out
// as one copy spanning one column and one row.
TConteggiCella conteggiCella(const QXmlStreamAttributes& a) {
    TConteggiCella c;
    for (const QXmlStreamAttribute& at : a) {
        const QStringView n = at.name();
        if (!n.startsWith(u"number-") || at.namespaceUri() != kTable)
            continue;
        // Picks the field to fill. Null passes over the other table attributes that start with
        // "number-", such as number-matrix-columns-spanned.
        qint64* dove = n == u"number-columns-repeated"  ? &c.ripetute
                       : n == u"number-columns-spanned" ? &c.colonneUnite
                       : n == u"number-rows-spanned"    ? &c.righeUnite
                                                        : nullptr;
        if (dove != nullptr)
            *dove = numeroAttributo(n, at.value());
    }
    return c;
}

// The text of a cell: its paragraphs, one a line; its notes aside. Leaves the reader at the
// cell's end.
QString testoParagrafi(QXmlStreamReader& x) {
    // Works by depth: the cell's start tag is already read, so `profondita` begins at 1 and the
    // loop ends when the cell's own end tag brings it to 0. On an XML error it returns what it
    // has, and leggiRiga throws after its loop.
    QString out;
    int paragrafi = 0;
    int inParagrafo = 0;
    int profondita = 1;
    // Each addition passes through here, so the limit holds for the joined text, line breaks and
    // expanded spaces included, and is tested before the string grows.
    const auto aggiungi = [&](QStringView s) {
        if (out.size() + s.size() > kMaxTestoCella)
            throw TTroppeCelle();
        out += s;
    };
    while (profondita > 0 && !x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            if (x.name() == u"annotation") {
                // This consumes the note up to its end tag, which is why `profondita` is not
                // raised for it.
                x.skipCurrentElement();
                break;
            }
            // Counted before the namespace test: the matching end tag lowers the depth whatever
            // its namespace, and the two must balance.
            ++profondita;
            if (x.namespaceUri() != kText)
                break;
            if (x.name() == u"p" || x.name() == u"h") {
                // The break goes before each paragraph but the first, so two paragraphs "a" and
                // "b" give "a\nb" with nothing trailing, while an empty paragraph in between still
                // makes an empty line.
                if (paragrafi++ > 0)
                    aggiungi(u"\n");
                ++inParagrafo;
            } else if (x.name() == u"s") {
                // ODF collapses runs of blanks, so a run is written as an element with a count:
                // c="3" adds three spaces, no count adds one. A count that is not a number
                // converts to 0 and adds none.
                const QStringView c = x.attributes().value(kText, QLatin1String("c"));
                const qint64 n = c.isEmpty() ? 1 : c.toLongLong();
                // Tested before the string of blanks is built; otherwise a large count would
                // allocate its memory before `aggiungi` could refuse it.
                if (n < 0 || n > kMaxTestoCella)
                    throw TTroppeCelle();
                aggiungi(QString(qsizetype(n), u' '));
            } else if (x.name() == u"tab") {
                aggiungi(u"\t");
            } else if (x.name() == u"line-break") {
                aggiungi(u"\n");
            }
            break;
        case QXmlStreamReader::EndElement:
            --profondita;
            if (x.namespaceUri() == kText && (x.name() == u"p" || x.name() == u"h"))
                --inParagrafo;
            break;
        case QXmlStreamReader::Characters:
            // Characters between the elements of a cell, such as the indentation of a formatted
            // file, lie outside any paragraph and are dropped.
            if (inParagrafo > 0)
                aggiungi(x.text());
            break;
        default:
            break;
        }
    }
    return out;
}

// An empty string leaves the cell at its defaults instead of making a Testo cell without text;
// leggiRiga tells by the type which cells hold nothing.
TCellaFoglio testoCella(QString s) {
    TCellaFoglio c;
    if (!s.isEmpty()) {
        c.tipo = TTipo::Testo;
        c.testo = std::move(s);
    }
    return c;
}

// Compares against '0' to '9' because QChar::isDigit would also accept the digits of other
// scripts. An empty string is not a number, hence the first test.
bool soloCifre(const QString& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) {
        return c.unicode() >= u'0' && c.unicode() <= u'9';
    });
}

} // namespace

// Each turn of the loop reads one number with its unit letter and adds its hours. "P1DT06H" gives
// 1 × 24 + 6 = 30, "-PT1H30M" gives -(1 + 30/60) = -1.5. Anything out of grammar returns none,
// which `cella` answers by keeping the shown text.
std::optional<double> TLettoreOds::oreDellaDurata(QStringView d) {
    // [-]P[nD][T[nH][nM][n[.n]S]], at least one part, in that order.
    qsizetype i = 0;
    const bool meno = d.startsWith(u'-');
    if (meno)
        ++i;
    // The cap on the length also bounds the digits copied into `numero` further down, whose 64
    // places suffice only because of it.
    if (i >= d.size() || d[i] != u'P' || d.size() > 64)
        return std::nullopt;
    ++i;
    // ASCII digits only: isDigit alone accepts other scripts, whose characters would not survive
    // the cast to char below.
    const auto cifra = [&d](qsizetype k) {
        return k < d.size() && d[k].isDigit() && d[k] < u'\x80';
    };
    double ore = 0;
    bool tempo = false;
    int ultima = 0;
    while (i < d.size()) {
        if (d[i] == u'T') {
            // Refuses a second T and a T with nothing after it, so "PT" and "P1DT" are not
            // durations.
            if (tempo || i + 1 == d.size())
                return std::nullopt;
            tempo = true;
            ++i;
            continue;
        }
        qsizetype k = i;
        while (cifra(k))
            ++k;
        if (k == i)
            return std::nullopt;
        bool frazione = false;
        if (k < d.size() && (d[k] == u'.' || d[k] == u',')) {
            const qsizetype inizio = ++k;
            while (cifra(k))
                ++k;
            if (k == inizio)
                return std::nullopt;
            frazione = true;
        }
        // A number must be followed by its unit: "PT5" ends here.
        if (k >= d.size())
            return std::nullopt;
        const char16_t unita = d[k].unicode();
        int parte = 0;
        double fattore = 0;
        // The letter is read together with `tempo`: M counts as minutes only after the T. Before
        // it M would mean months, which like years have no fixed length in hours, so both are
        // refused.
        if (!tempo && unita == u'D') {
            parte = 1;
            fattore = 24;
        } else if (tempo && unita == u'H') {
            parte = 2;
            fattore = 1;
        } else if (tempo && unita == u'M') {
            parte = 3;
            fattore = 1.0 / 60;
        } else if (tempo && unita == u'S') {
            parte = 4;
            fattore = 1.0 / 3600;
        } else {
            return std::nullopt;
        }
        // `ultima` must rise strictly, which refuses both a wrong order ("PT30M1H") and a repeated
        // unit ("PT1H1H"). Only the seconds may carry a fraction.
        if (parte <= ultima || (frazione && parte != 4))
            return std::nullopt;
        ultima = parte;
        char numero[64];
        // from_chars ignores the locale and knows only the point as decimal sign, so a comma is
        // turned into one while copying.
        for (qsizetype c = i; c < k; ++c)
            numero[c - i] = d[c] == u',' ? '.' : char(d[c].unicode());
        double v = 0;
        if (std::from_chars(numero, numero + (k - i), v).ec != std::errc())
            return std::nullopt;
        ore += v * fattore;
        i = k + 1;
    }
    // `ultima` is still 0 for a bare "P", where the loop found no part at all.
    if (ultima == 0 || !std::isfinite(ore))
        return std::nullopt;
    return meno ? -ore : ore;
}

TCellaFoglio TLettoreOds::cella(QXmlStreamReader& x, const QXmlStreamAttributes& a) {
    // One pass over the attributes: a cell has many.
    QStringView tipo, valore, data, durata, logico, stringa, stileCella;
    // Separates string-value="" from no string-value: the first means an empty text and wins over
    // the paragraphs, the second leaves the paragraphs in charge.
    bool conStringa = false;
    for (const QXmlStreamAttribute& at : a) {
        const QStringView n = at.name();
        if (n == u"style-name" && at.namespaceUri() == kTable) {
            stileCella = at.value();
            continue;
        }
        // A cheap test on the name drops most other attributes before the longer namespace
        // comparison; the value attributes told apart below all pass it.
        if (!n.startsWith(u"value-type") && !n.endsWith(u"value"))
            continue;
        if (at.namespaceUri() != kOffice)
            continue;
        if (n == u"value-type")
            tipo = at.value();
        else if (n == u"value")
            valore = at.value();
        else if (n == u"date-value")
            data = at.value();
        else if (n == u"time-value")
            durata = at.value();
        else if (n == u"boolean-value")
            logico = at.value();
        else if (n == u"string-value") {
            stringa = at.value();
            conStringa = true;
        }
    }
    // Read for all types, even those that do not use the text, because this call is also what
    // moves the reader to the cell's end, where leggiRiga expects it.
    QString mostrato = testoParagrafi(x);

    const auto numero = [&](TTipo t) {
        bool ok = false;
        const double v = valore.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw TFoglioDanneggiato(
                QStringLiteral("una cella numerica contiene «%1»").arg(valore.left(40).toString()));
        TCellaFoglio c;
        c.tipo = t;
        c.numero = v;
        return c;
    };
    if (tipo.isEmpty())
        return testoCella(std::move(mostrato));
    if (tipo == u"float") {
        if (!stileCella.isEmpty()) {
            // Two steps lead from the cell to its kind: cell style to number format, then number
            // format to Percentuale or Valuta. A style missing from either table leaves the cell
            // an ordinary number.
            const auto f = FFormatiStile.constFind(stileCella.toString());
            if (f != FFormatiStile.constEnd()) {
                const auto n = FFormatiNumero.constFind(*f);
                if (n != FFormatiNumero.constEnd())
                    return numero(*n);
            }
        }
        // With value 7 shown as "007" all tests hold and the text "007" is kept. Shown as "7" it
        // stays a number, and so does 1234 shown in thousands as "1", because the digits must
        // parse back to the value. Below 1e15 a whole double converts to qint64 exactly.
        TCellaFoglio c = numero(TTipo::Numero);
        // A code format ("000" shows 7 as 007): the digits the sheet shows.
        if (c.numero >= 0 && c.numero < 1e15 && c.numero == std::floor(c.numero) &&
            soloCifre(mostrato) && mostrato != QString::number(qint64(c.numero)) &&
            mostrato.toLongLong() == qint64(c.numero))
            return testoCella(std::move(mostrato));
        return c;
    }
    // The stored fraction is kept unscaled: 25 % arrives as 0.25.
    if (tipo == u"percentage")
        return numero(TTipo::Percentuale);
    if (tipo == u"currency")
        return numero(TTipo::Valuta);
    if (tipo == u"date") {
        // The first ten characters are the date, with or without a time after it. One that does
        // not parse is no error: the cell keeps the text the sheet shows.
        const QDate d = QDate::fromString(data.left(10).toString(), Qt::ISODate);
        if (!d.isValid())
            return testoCella(std::move(mostrato));
        TCellaFoglio c;
        c.tipo = TTipo::Data;
        c.data = d;
        // "2024-03-06T08:00:00[.5]": the time of day, to the second.
        if (data.size() > 10 && data[10] == u'T')
            c.ora = QTime::fromString(data.mid(11, 8).toString(), Qt::ISODate);
        return c;
    }
    if (tipo == u"time") {
        // `numero` holds hours for this type, so "PT07H30M00S" gives 7.5.
        const std::optional<double> ore = oreDellaDurata(durata);
        if (!ore)
            return testoCella(std::move(mostrato));
        TCellaFoglio c;
        c.tipo = TTipo::Ora;
        c.numero = *ore;
        return c;
    }
    if (tipo == u"boolean")
        return testoCella(logico == u"true" ? QStringLiteral("VERO") : QStringLiteral("FALSO"));
    // Reached by strings and by value types not handled above, which therefore come through as
    // text.
    return testoCella(conStringa ? stringa.toString() : std::move(mostrato));
}

// Works in two phases: it collects the row's cells with their counts, then lays them out once per
// repetition of the row. It starts at the row's start tag, stops at its end tag, and moves `riga`
// on to the next row for leggiTabella.
void TLettoreOds::leggiRiga(QXmlStreamReader& x, TCostruttoreFoglio& costruttore, qint64& riga) {
    const QXmlStreamAttributes a = x.attributes();
    const qint64 ripetute = conteggio(a, "number-rows-repeated");
    const QStringView visibilita = a.value(kTable, QLatin1String("visibility"));
    const bool nascosta = visibilita == u"collapse" || visibilita == u"filter";
    struct TCellaRiga {
        qint64 colonna;
        qint64 ripetute;
        qint64 colonneUnite;
        qint64 righeUnite;
        TCellaFoglio cella;
    };
    std::vector<TCellaRiga> celle;
    qint64 colonna = 0;
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType t = x.readNext();
        // Each child is consumed whole, by `cella` or by a skip, so the first end tag met here is
        // the row's own.
        if (t == QXmlStreamReader::EndElement)
            break;
        if (t != QXmlStreamReader::StartElement)
            continue;
        const bool coperta = in(x, kTable, u"covered-table-cell");
        if (!coperta && !in(x, kTable, u"table-cell")) {
            x.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes ac = x.attributes();
        const TConteggiCella conta = conteggiCella(ac);
        const qint64 n = conta.ripetute;
        // A cell covered by a merge gives no content, but its count still moves `colonna`,
        // otherwise the cells to its right would shift left.
        if (coperta) {
            x.skipCurrentElement();
        } else {
            TCellaFoglio c = cella(x, ac);
            // An empty cell is kept only when it spans others, since its merge must still be made.
            // Plain empty cells, often one element repeated to the sheet's edge, take no entry and
            // only move `colonna`.
            if (c.tipo != TTipo::Vuota || conta.colonneUnite > 1 || conta.righeUnite > 1) {
                if (qint64(celle.size()) >= foglio::kMaxCelle)
                    throw TTroppeCelle();
                celle.push_back({colonna, n, conta.colonneUnite, conta.righeUnite, std::move(c)});
            }
        }
        // Past a sheet's columns only empty cells may lie; the sum stays far from overflow.
        colonna = std::min<qint64>(colonna + n, qint64(1) << 40);
    }
    controlla(x);
    // The limit is applied before the narrowing to int, because `riga` and `colonna` may grow to
    // 2^40. As a 0-based index, kRighe or kColonne is one past the last place.
    const auto dentro = [](qint64 v, qint64 limite) { return int(std::min(v, limite)); };
    // A row with nothing to place skips the layout entirely, so a blank filler row repeated a
    // million times costs no loop; it is not passed to `nascondi` either.
    if (!celle.empty()) {
        // Repeated cells are counted before they are laid out.
        qint64 n = 0;
        for (const TCellaRiga& c : celle)
            n = std::min(n + c.ripetute, foglio::kMaxCelle + 1);
        // Compares by division instead of forming the product of `ripetute` and `n`. For example,
        // 3 cells repeated 4 times give n = 12, and a row repeated 5 times would place 60.
        if (n > foglio::kMaxCelle || ripetute > foglio::kMaxCelle / n)
            throw TTroppeCelle();
        for (qint64 k = 0; k < ripetute; ++k) {
            const int r = dentro(riga + k, TCostruttoreFoglio::kRighe);
            if (nascosta)
                costruttore.nascondi(r);
            for (const TCellaRiga& c : celle) {
                for (qint64 j = 0; j < c.ripetute; ++j) {
                    const int col = dentro(c.colonna + j, TCostruttoreFoglio::kColonne);
                    costruttore.poni(r, col, c.cella);
                    // Each copy gets its own merge, given by its inclusive corners: a cell at row
                    // 4, column 1 spanning 3 rows and 2 columns ends at row 6, column 2.
                    if (c.colonneUnite > 1 || c.righeUnite > 1)
                        costruttore.unisci(
                            r, col, dentro(r + c.righeUnite - 1, TCostruttoreFoglio::kRighe),
                            dentro(col + c.colonneUnite - 1, TCostruttoreFoglio::kColonne));
                }
            }
        }
    }
    // Done for blank rows too: ten of them at row 3 put the next row at 13.
    riga = std::min<qint64>(riga + ripetute, qint64(1) << 40);
}

// Header rows, row blocks and row groups are entered, not skipped, and their end tags pass
// unnoticed, so rows at any nesting are numbered in one sequence through `riga`.
void TLettoreOds::leggiTabella(QXmlStreamReader& x, TCostruttoreFoglio& costruttore) {
    qint64 riga = 0;
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType t = x.readNext();
        if (t == QXmlStreamReader::EndElement && in(x, kTable, u"table"))
            return;
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (in(x, kTable, u"table-row")) {
            leggiRiga(x, costruttore, riga);
        } else if (!in(x, kTable, u"table-header-rows") && !in(x, kTable, u"table-rows") &&
                   !in(x, kTable, u"table-row-group")) {
            // Skips columns, shapes and the like whole, so that nothing inside them can be taken
            // for a row of this sheet.
            x.skipCurrentElement();
        }
    }
    // A complete table leaves by the return above; the loop ends here only when the XML broke off,
    // and this raises the error.
    controlla(x);
}

// Called at the start tag of a style section and returns after its end tag. It adds to the three
// tables that `leggi` and `cella` consult, so it must run before the sheets are read.
void TLettoreOds::leggiStili(QXmlStreamReader& x) {
    QString stile;
    int profondita = 1;
    while (profondita > 0 && !x.atEnd()) {
        const QXmlStreamReader::TokenType t = x.readNext();
        if (t == QXmlStreamReader::EndElement) {
            --profondita;
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        ++profondita;
        if (in(x, kStyle, u"style")) {
            const QXmlStreamAttributes a = x.attributes();
            const QStringView famiglia = a.value(kStyle, QLatin1String("family"));
            // Remembers the open style only if it belongs to a table. Any other style clears the
            // name, so a table-properties element is credited to the style that contains it.
            stile = famiglia == u"table" ? a.value(kStyle, QLatin1String("name")).toString()
                                         : QString();
            const QStringView formato = a.value(kStyle, QLatin1String("data-style-name"));
            if (famiglia == u"table-cell" && !formato.isEmpty()) {
                if (FFormatiStile.size() >= foglio::kMaxCelle)
                    throw TTroppeCelle();
                // A later entry of the same name replaces the earlier one: formats met in
                // content.xml prevail over those of styles.xml, which `leggi` reads first.
                FFormatiStile.insert(a.value(kStyle, QLatin1String("name")).toString(),
                                     formato.toString());
            }
        } else if (x.namespaceUri() == kNumber &&
                   (x.name() == u"percentage-style" || x.name() == u"currency-style")) {
            // A number shown as a percentage or an amount, whatever its value type says.
            if (FFormatiNumero.size() >= foglio::kMaxCelle)
                throw TTroppeCelle();
            // Only these two kinds are recorded; `cella` treats a format absent from the table as
            // an ordinary number.
            FFormatiNumero.insert(x.attributes().value(kStyle, QLatin1String("name")).toString(),
                                  x.name() == u"percentage-style" ? TTipo::Percentuale
                                                                  : TTipo::Valuta);
        } else if (in(x, kStyle, u"table-properties") && !stile.isEmpty() &&
                   x.attributes().value(kTable, QLatin1String("display")) == u"false") {
            if (FStiliNascosti.size() >= foglio::kMaxCelle)
                throw TTroppeCelle();
            FStiliNascosti.insert(stile);
        }
    }
}

TCartella TLettoreOds::leggi() {
    TCartella cartella;
    cartella.formato = QStringLiteral("ODS");
    // The common styles and their number formats (a percentage as a float of such a style).
    if (FStili != nullptr) {
        QXmlStreamReader x(*FStili);
        while (!x.atEnd()) {
            // Elements of no interest are passed through rather than skipped, so the style
            // sections are found below the root without naming it.
            if (x.readNext() == QXmlStreamReader::StartElement &&
                (in(x, kOffice, u"styles") || in(x, kOffice, u"automatic-styles")))
                leggiStili(x);
        }
        if (x.hasError())
            throw TFoglioDanneggiato(QStringLiteral("l'elemento styles.xml dell'archivio zip non "
                                                    "è XML valido (%1)")
                                         .arg(x.errorString()));
    }
    // Declared outside the loop because the builders of all visible sheets are given this same
    // object.
    TCostruttoreFoglio::TConteggio celle;
    // Through a device the reader decodes a block at a time, not the whole text at once.
    QBuffer dati;
    dati.setData(FContenuto);
    dati.open(QIODevice::ReadOnly);
    QXmlStreamReader x(&dati);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        // In content.xml the automatic styles come before the body, so hidden sheets and number
        // formats are known by the time the first table arrives.
        if (in(x, kOffice, u"automatic-styles")) {
            leggiStili(x);
        } else if (in(x, kTable, u"table")) {
            const QXmlStreamAttributes a = x.attributes();
            const QString nome = a.value(kTable, QLatin1String("name")).toString();
            // Decided before a builder exists: a hidden sheet is skipped unread, so its cells
            // neither count nor raise errors about their values.
            if (FStiliNascosti.contains(a.value(kTable, QLatin1String("style-name")).toString())) {
                x.skipCurrentElement();
                continue;
            }
            TCostruttoreFoglio costruttore(celle);
            leggiTabella(x, costruttore);
            cartella.fogli.push_back(costruttore.foglio(cartella.formato, nome));
        } else if (!in(x, kOffice, u"document-content") && !in(x, kOffice, u"body") &&
                   !in(x, kOffice, u"spreadsheet")) {
            // Only the wrappers leading to the tables are entered; scripts, fonts and other
            // sections are passed over whole.
            x.skipCurrentElement();
        }
    }
    controlla(x);
    return cartella;
}

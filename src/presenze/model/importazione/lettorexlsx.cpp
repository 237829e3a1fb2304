// An XLSX workbook read with Qt's XML stream reader: the workbook's sheets and their parts,
// the shared strings, the number formats of the cell formats, then each visible sheet.

#include "presenze/model/importazione/lettorexlsx.h"

#include "presenze/model/importazione/costruttorefoglio.h"

#include <QBuffer>
#include <QDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using TTipo = TCellaFoglio::TTipo;
using TGenere = TLettoreXlsx::TFormato::TGenere;

// No text gives the default cell, not a Testo cell with an empty string.
TCellaFoglio testoCella(QString s) {
    TCellaFoglio c;
    if (!s.isEmpty()) {
        c.tipo = TTipo::Testo;
        c.testo = std::move(s);
    }
    return c;
}

// The unit of `x` depends on the type: hours for Ora, the plain fraction for Percentuale, the
// value as stored for the others.
TCellaFoglio numeroCella(TTipo tipo, double x) {
    TCellaFoglio c;
    c.tipo = tipo;
    c.numero = x;
    return c;
}

// Belongs after each reading loop, as the reader's atEnd() is also true after an XML error. The
// part's name tells the user which entry of the archive is broken.
void controlla(const QXmlStreamReader& x, const QString& parte) {
    if (x.hasError())
        throw TFoglioDanneggiato(QStringLiteral("l'elemento %1 dell'archivio zip non è XML valido "
                                                "(%2)")
                                     .arg(parte, x.errorString()));
}

// XML booleans may be written either way. A missing attribute arrives as an empty view and so
// counts as false.
bool vero(QStringView s) {
    return s == u"1" || s == u"true";
}

// The text of the element the reader is at (a shared string, an inline string): its "t"
// elements, those of the phonetic guide ("rPh") aside. Leaves the reader at its end.
QString testoRicco(QXmlStreamReader& x) {
    // Rich text is split into runs, each with its own "t"; their contents are joined without
    // separators, so "Mar" and "io" give "Mario". The start tag is already read, so the depth
    // begins at 1 and reaches 0 at the element's own end tag.
    QString out;
    int profondita = 1;
    int inT = 0;
    int inFonetica = 0;
    while (profondita > 0 && !x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            ++profondita;
            if (x.name() == u"rPh")
                ++inFonetica;
            else if (x.name() == u"t")
                ++inT;
            break;
        case QXmlStreamReader::EndElement:
            --profondita;
            if (x.name() == u"rPh")
                --inFonetica;
            else if (x.name() == u"t")
                --inT;
            break;
        case QXmlStreamReader::Characters:
            // The phonetic guide has "t" elements of its own, so being inside a "t" is not enough;
            // characters between elements are dropped as well.
            if (inT > 0 && inFonetica == 0) {
                // The limit is on the whole joined text and is tested before appending.
                if (out.size() + x.text().size() > (1 << 20))
                    throw TTroppeCelle();
                out += x.text();
            }
            break;
        default:
            break;
        }
    }
    return out;
}

// A cell reference ("B12", "$B$12"): 0-based row and column; none when it is not one.
std::optional<std::pair<int, int>> riferimento(QStringView s) {
    // Accepts an optional "$" before the letters and another before the digits, and lower case
    // letters too.
    qsizetype i = 0;
    if (i < s.size() && s[i] == u'$')
        ++i;
    qint64 colonna = 0;
    const qsizetype lettere = i;
    for (; i < s.size() && s[i].isLetter() && s[i].unicode() < 128; ++i) {
        // Column letters count in base 26 from A = 1, with no zero: "AB" is 1 × 26 + 2 = 28, index
        // 27 once 1 is taken away.
        colonna = colonna * 26 + (s[i].toUpper().unicode() - u'A' + 1);
        // Tested at each letter, not after the loop, so a long run of letters is refused before
        // the sum can overflow. The row digits below are treated alike.
        if (colonna > TCostruttoreFoglio::kColonne)
            return std::nullopt;
    }
    if (i == lettere)
        return std::nullopt;
    if (i < s.size() && s[i] == u'$')
        ++i;
    qint64 riga = 0;
    const qsizetype cifre = i;
    for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i) {
        riga = riga * 10 + (s[i].unicode() - u'0');
        if (riga > TCostruttoreFoglio::kRighe)
            return std::nullopt;
    }
    // The whole text must be used up: "B12:C3" or "B12x" is refused, as are a column without row
    // and row 0, since rows count from 1.
    if (i == cifre || i != s.size() || riga == 0)
        return std::nullopt;
    // "B12" becomes row 11, column 1.
    return std::pair(int(riga - 1), int(colonna - 1));
}

} // namespace

// Serves the format ids that a workbook uses without declaring a code for them; leggiStili turns
// here only when styles.xml has no numFmt with that id. Ids outside these ranges get the default
// format.
TLettoreXlsx::TFormato TLettoreXlsx::formatoIncorporato(int id) {
    if (id == 22)
        return {TGenere::DataOra};
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return {TGenere::Data};
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return {TGenere::Ora};
    if (id == 9 || id == 10)
        return {TGenere::Percentuale};
    if ((id >= 5 && id <= 8) || id == 42 || id == 44)
        return {TGenere::Valuta};
    return {};
}

// Scans the code once, noting which kinds of symbol occur, and decides only at the end, because a
// symbol's meaning may depend on what follows. Literal text must be stepped over, or its letters
// would pass for date and time symbols.
TLettoreXlsx::TFormato TLettoreXlsx::formatoDelCodice(QStringView codice) {
    if (codice.startsWith(u"General", Qt::CaseInsensitive))
        return {};
    bool data = false, ora = false, mese = false, percentuale = false, valuta = false;
    bool altro = false;
    int zeri = 0;
    for (qsizetype i = 0; i < codice.size(); ++i) {
        const char16_t c = codice[i].unicode();
        switch (c) {
        case u';':
            // The sections after the first, for negative numbers, zero and text, do not count;
            // moving `i` to the end stops the loop.
            i = codice.size();
            break;
        case u'"': {
            // Jumps to the closing quote. Without one, the rest of the code is taken as literal
            // and the scan ends.
            const qsizetype fine = codice.indexOf(u'"', i + 1);
            i = fine < 0 ? codice.size() : fine;
            altro = true;
            break;
        }
        case u'\\':
        case u'_':
        case u'*':
            // These three symbols apply to the character after them (shown literally, used as
            // width, used as fill), so it is skipped and not read as a symbol.
            ++i;
            altro = true;
            break;
        case u'[': {
            const qsizetype fine = codice.indexOf(u']', i + 1);
            // The bracket's content without the brackets, or up to the end of the code if it is
            // not closed.
            const QStringView dentro = codice.mid(i + 1, (fine < 0 ? codice.size() : fine) - i - 1);
            i = fine < 0 ? codice.size() : fine;
            if (dentro.startsWith(u'$')) {
                // "[$€-410]" names a currency, "[$-410]" only a language.
                if (dentro.size() > 1 && dentro[1] != u'-')
                    valuta = true;
            } else if (!dentro.isEmpty() && std::all_of(dentro.begin(), dentro.end(), [](QChar ch) {
                           const char16_t l = ch.toLower().unicode();
                           return l == u'h' || l == u'm' || l == u's';
                       })) {
                // "[h]" or "[mm]" shows elapsed time. Colours and conditions such as "[Red]"
                // contain other characters and set no flag.
                ora = true;
            }
            break;
        }
        case u'd':
        case u'D':
        case u'y':
        case u'Y':
            data = true;
            break;
        case u'h':
        case u'H':
        case u's':
        case u'S':
            ora = true;
            break;
        case u'm':
        case u'M':
            // Month or minute cannot be told yet: the flag counts only if no hour or second turns
            // up anywhere in the section.
            mese = true;
            break;
        case u'%':
            percentuale = true;
            break;
        case u'$':
        case u'\u20AC':
        case u'\u00A3':
        case u'\u00A5':
            valuta = true;
            break;
        case u'0':
            // Counts the zeros for the Codice format, whose width they give.
            ++zeri;
            break;
        default:
            // Any other symbol, such as "#", a point or a comma, rules out a code format at the
            // end.
            altro = true;
            break;
        }
    }
    // The order of the tests settles mixed codes: "dd/mm/yyyy hh:mm" is DataOra, "hh:mm" is Ora
    // because its m means minutes, and "mmm" alone is Data.
    if (data)
        return {ora ? TGenere::DataOra : TGenere::Data};
    if (ora)
        return {TGenere::Ora};
    if (mese)
        return {TGenere::Data};
    if (percentuale)
        return {TGenere::Percentuale};
    if (valuta)
        return {TGenere::Valuta};
    // Only zeros, at least two: "00000" is a code of five digits. A single "0" is an ordinary
    // whole number, and "0.00" is excluded by its point.
    if (zeri >= 2 && !altro)
        return {TGenere::Codice, zeri};
    return {};
}

// For parts that must exist. Where a part may be absent, the callers ask FVoce first, which gives
// null for an entry the archive lacks.
const QByteArray& TLettoreXlsx::xml(const QString& parte) const {
    const QByteArray* dati = FVoce(parte.toStdString());
    if (dati == nullptr)
        throw TFoglioDanneggiato(
            QStringLiteral("manca l'elemento %1 dell'archivio zip").arg(parte));
    return *dati;
}

// Joins two parts: workbook.xml gives each sheet's name, state and relationship id, the
// relationships turn the id into a part. On the way it sets FOrigine for workbooks with the 1904
// date system and replaces `stringhe` and `stili` when the relationships name those parts.
std::vector<TLettoreXlsx::TFoglioElencato> TLettoreXlsx::elencoFogli(QString& stringhe,
                                                                     QString& stili) {
    const QString workbook = QStringLiteral("xl/workbook.xml");
    struct TVoceElenco {
        QString nome;
        QString id;
        bool nascosto;
    };
    std::vector<TVoceElenco> elenco;
    {
        QXmlStreamReader x(xml(workbook));
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (x.name() == u"workbookPr") {
                // Date serials of such a workbook count from this day, which is day 0. `cella`
                // adds to FOrigine, so this must be settled before any sheet is read.
                if (vero(x.attributes().value(QLatin1String("date1904"))))
                    FOrigine = QDate(1904, 1, 1);
            } else if (x.name() == u"sheet") {
                TVoceElenco v;
                // The relationship id is recognised by having a namespace, whichever it is,
                // because the strict and transitional forms of the format use different URIs for
                // it.
                for (const QXmlStreamAttribute& a : x.attributes()) {
                    if (a.name() == u"name")
                        v.nome = a.value().toString();
                    else if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                        v.id = a.value().toString();
                }
                const QStringView stato = x.attributes().value(QLatin1String("state"));
                v.nascosto = stato == u"hidden" || stato == u"veryHidden";
                if (qint64(elenco.size()) >= foglio::kMaxCelle)
                    throw TTroppeCelle();
                elenco.push_back(std::move(v));
            }
        }
        controlla(x, workbook);
    }

    // The parts by relationship: targets relative to xl/, or absolute.
    const QString relazioni = QStringLiteral("xl/_rels/workbook.xml.rels");
    QHash<QString, QString> parti;
    // Without the relationships no id leads to a part, so the first visible sheet raises the error
    // below.
    if (FVoce(relazioni.toStdString()) != nullptr) {
        QXmlStreamReader x(xml(relazioni));
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"Relationship")
                continue;
            const QXmlStreamAttributes a = x.attributes();
            const QString destinazione = a.value(QLatin1String("Target")).toString();
            // "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" both become
            // "xl/worksheets/sheet1.xml", the form the archive's entries are looked up by;
            // cleanPath also resolves "..".
            const QString parte = QDir::cleanPath(destinazione.startsWith(u'/')
                                                      ? destinazione.mid(1)
                                                      : QStringLiteral("xl/") + destinazione);
            // Compared by its ending, since the start of the type URI differs between the strict
            // and transitional forms.
            const QStringView tipo = a.value(QLatin1String("Type"));
            // Named by the workbook, they must be there: without them texts or formats would
            // read as other values.
            if (tipo.endsWith(u"/sharedStrings") || tipo.endsWith(u"/styles")) {
                if (FVoce(parte.toStdString()) == nullptr)
                    throw TFoglioDanneggiato(
                        QStringLiteral("manca l'elemento %1 dell'archivio zip").arg(parte));
                (tipo.endsWith(u"/styles") ? stili : stringhe) = parte;
            }
            parti.insert(a.value(QLatin1String("Id")).toString(), parte);
        }
        controlla(x, relazioni);
    }
    std::vector<TFoglioElencato> out;
    for (TVoceElenco& v : elenco) {
        const QString parte = parti.value(v.id);
        // A hidden sheet may lack its part, because `leggi` passes over it without opening it.
        if (!v.nascosto && parte.isEmpty())
            throw TFoglioDanneggiato(
                QStringLiteral("il foglio %1 non rimanda a una parte dell'archivio").arg(v.nome));
        out.push_back({std::move(v.nome), parte, v.nascosto});
    }
    return out;
}

// Cells of type "s" refer to these texts by position, so each "si" must add exactly one entry, an
// empty one included; leaving one out would shift all the texts after it.
void TLettoreXlsx::leggiStringhe(const QString& parte) {
    QXmlStreamReader x(xml(parte));
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"si")
            continue;
        if (qint64(FStringhe.size()) >= foglio::kMaxCelle)
            throw TTroppeCelle();
        FStringhe.push_back(testoRicco(x));
    }
    controlla(x, parte);
}

// Fills FFormatiCella in the order of the "xf" elements, as a cell's "s" attribute is an index
// into that list.
void TLettoreXlsx::leggiStili(const QString& parte) {
    QXmlStreamReader x(xml(parte));
    QHash<int, TFormato> codici;
    // "xf" elements also occur in cellStyleXfs, which cells do not index. Counting those would
    // shift the positions, so only the ones inside cellXfs are taken.
    bool inFormatiCella = false;
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType t = x.readNext();
        if (t == QXmlStreamReader::EndElement && x.name() == u"cellXfs")
            inFormatiCella = false;
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == u"numFmt") {
            const QXmlStreamAttributes a = x.attributes();
            bool ok = false;
            const int id = a.value(QLatin1String("numFmtId")).toInt(&ok);
            // The number formats precede cellXfs in the part, so `codici` is complete when the
            // first "xf" looks up its id.
            if (ok)
                codici.insert(id, formatoDelCodice(a.value(QLatin1String("formatCode"))));
        } else if (x.name() == u"cellXfs") {
            inFormatiCella = true;
        } else if (x.name() == u"xf" && inFormatiCella) {
            if (qint64(FFormatiCella.size()) >= foglio::kMaxCelle)
                throw TTroppeCelle();
            const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
            // A code declared in the workbook takes precedence over the built-in meaning of the
            // same id. An "xf" without an id reads as 0, which formatoIncorporato gives the
            // default format.
            FFormatiCella.push_back(codici.contains(id) ? codici.value(id)
                                                        : formatoIncorporato(id));
        }
    }
    controlla(x, parte);
}

// Tests the cell's declared type first and looks at its format only for plain numbers. Inline
// strings come before the test on `conValore`, because their text sits in "is" and they have no
// "v".
TCellaFoglio TLettoreXlsx::cella(QStringView tipo, int stile, const QString& valore,
                                 const QString& testo, bool conValore) const {
    if (tipo == u"inlineStr")
        return testoCella(testo);
    // A cell that has only a style, with no value, comes out empty.
    if (!conValore)
        return {};
    if (tipo == u"s") {
        bool ok = false;
        const qint64 i = valore.trimmed().toLongLong(&ok);
        // An index outside the list stops the import, since there is no text that could stand in
        // its place.
        if (!ok || i < 0 || i >= qint64(FStringhe.size()))
            throw TFoglioDanneggiato(QStringLiteral("una cella rimanda a un testo che non c'è"));
        return testoCella(FStringhe[std::size_t(i)]);
    }
    // The text result of a formula, or an error value, kept as the file writes it.
    if (tipo == u"str" || tipo == u"e")
        return testoCella(valore);
    if (tipo == u"b")
        return testoCella(vero(QStringView(valore).trimmed()) ? QStringLiteral("VERO")
                                                              : QStringLiteral("FALSO"));
    if (tipo == u"d") {
        const QString v = valore.trimmed();
        // Here the date is ISO text, not a serial, so neither FOrigine nor the style plays a part.
        // Text that is no date is kept as text.
        const QDate d = QDate::fromString(v.left(10), Qt::ISODate);
        if (!d.isValid())
            return testoCella(valore);
        TCellaFoglio c;
        c.tipo = TTipo::Data;
        c.data = d;
        if (v.size() > 10 && v[10] == u'T')
            c.ora = QTime::fromString(v.mid(11, 8), Qt::ISODate);
        return c;
    }
    if (valore.trimmed().isEmpty())
        return {};
    bool ok = false;
    const double x = valore.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(x))
        throw TFoglioDanneggiato(
            QStringLiteral("una cella numerica contiene «%1»").arg(valore.left(40)));
    // A style index outside the list falls back to the default format instead of failing.
    const TFormato f = stile >= 0 && std::size_t(stile) < FFormatiCella.size()
                           ? FFormatiCella[std::size_t(stile)]
                           : TFormato{};
    switch (f.genere) {
    case TGenere::Data:
    case TGenere::DataOra:
        // Up to 31/12/9999; the time to the second.
        if (x >= 0 && x < 2'958'466) {
            // The whole part is the day, the fraction the time: 45000.75 is day 45000 at 0.75 ×
            // 86400 = 64800 seconds, 18:00. A format of kind Data leaves the time unset even when
            // there is a fraction.
            qint64 giorni = qint64(std::floor(x));
            TCellaFoglio c;
            c.tipo = TTipo::Data;
            if (f.genere == TGenere::DataOra) {
                qint64 secondi = std::llround((x - double(giorni)) * 86400);
                // Rounding may reach a full day: 10.999999 gives 86399.9 seconds, rounded to
                // 86400. QTime::addSecs would wrap to midnight of the same date, so the day is
                // carried by hand and becomes 11.
                if (secondi >= 86400) {
                    ++giorni;
                    secondi = 0;
                }
                c.ora = QTime(0, 0).addSecs(int(secondi));
            }
            c.data = FOrigine.addDays(giorni);
            return c;
        }
        // A serial outside the range of dates is kept as an ordinary number.
        break;
    // Days become hours, the unit that the ODS reader uses too: 0.2708333 × 86400 rounds to 23400
    // seconds, over 3600 gives 6.5. Durations past a day are not wrapped, so 1.5 gives 36.
    case TGenere::Ora:
        // To the second: a day's fraction is rarely exact in binary (6:30 is 0.2708333…).
        if (std::abs(x) < 1e9)
            return numeroCella(TTipo::Ora, std::round(x * 86400) / 3600);
        return numeroCella(TTipo::Ora, x * 24);
    case TGenere::Percentuale:
        return numeroCella(TTipo::Percentuale, x);
    case TGenere::Valuta:
        return numeroCella(TTipo::Valuta, x);
    case TGenere::Codice:
        // Value 7 with five digits becomes the text "00007"; a number longer than the width is not
        // cut. Negative or fractional values, and those from 1e15 up, stay numbers.
        if (x >= 0 && x < 1e15 && x == std::floor(x))
            return testoCella(QString::number(qint64(x)).rightJustified(f.cifre, u'0'));
        break;
    case TGenere::Numero:
        break;
    }
    return numeroCella(TTipo::Numero, x);
}

// One loop goes down through worksheet, sheetData, rows and merges by simply not skipping them.
// `riga` and `colonna` carry the position from element to element, because rows and cells may omit
// their reference.
void TLettoreXlsx::leggiFoglio(const QString& parte, TCostruttoreFoglio& costruttore) {
    // Through a device the reader decodes a block at a time, not the whole text at once.
    QBuffer dati;
    dati.setData(xml(parte));
    dati.open(QIODevice::ReadOnly);
    QXmlStreamReader x(&dati);
    // One before the first place, so that a first row or cell without reference lands on 0.
    int riga = -1;
    int colonna = -1;
    // Kept outside the loop and cleared for each cell, so that no text is carried over from the
    // cell before.
    QString valore;
    QString testo;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView nome = x.name();
        if (nome == u"row") {
            const QXmlStreamAttributes a = x.attributes();
            bool ok = false;
            const int r = a.value(QLatin1String("r")).toInt(&ok);
            // A stated number is 1-based. Without one the row follows the previous row, and its
            // cells start again from the left.
            riga = ok ? r - 1 : riga + 1;
            colonna = -1;
            if (vero(a.value(QLatin1String("hidden"))))
                costruttore.nascondi(riga);
        } else if (nome == u"c") {
            const QXmlStreamAttributes a = x.attributes();
            const QStringView r = a.value(QLatin1String("r"));
            if (r.isEmpty()) {
                // No reference: the cell lies just right of the previous one, or in column 0 at
                // the start of a row.
                ++colonna;
            } else if (const auto rc = riferimento(r)) {
                // The cell's own reference prevails over the row element, and later cells without
                // reference continue from it.
                riga = rc->first;
                colonna = rc->second;
            } else {
                throw TFoglioDanneggiato(
                    QStringLiteral("una cella ha il riferimento «%1»").arg(r.left(20)));
            }
            const QString tipo = a.value(QLatin1String("t")).toString();
            const int stile = a.value(QLatin1String("s")).toInt();
            valore.clear();
            testo.clear();
            bool conValore = false;
            while (!x.atEnd()) {
                const QXmlStreamReader::TokenType t = x.readNext();
                // Each child is read or skipped to its own end tag, so the first end tag seen here
                // closes the cell.
                if (t == QXmlStreamReader::EndElement)
                    break;
                if (t != QXmlStreamReader::StartElement)
                    continue;
                if (x.name() == u"v") {
                    valore = x.readElementText();
                    conValore = true;
                } else if (x.name() == u"is") {
                    testo = testoRicco(x);
                } else {
                    // Skips the formula, among others: only the result saved in "v" is used,
                    // nothing is recalculated.
                    x.skipCurrentElement();
                }
            }
            // Checked before the cell is placed: after an XML error `valore` may be incomplete,
            // and `cella` could take it for another value or blame the number instead of the
            // broken file.
            controlla(x, parte);
            costruttore.poni(riga, colonna, cella(tipo, stile, valore, testo, conValore));
        } else if (nome == u"mergeCell") {
            const QStringView ref = x.attributes().value(QLatin1String("ref"));
            const qsizetype duepunti = ref.indexOf(u':');
            // "A1:C2" gives the inclusive corners (0, 0) and (1, 2). A reference without a colon
            // stands for both corners, a merge of one cell.
            const auto da = riferimento(ref.left(duepunti < 0 ? ref.size() : duepunti));
            const auto a = duepunti < 0 ? da : riferimento(ref.mid(duepunti + 1));
            if (!da || !a)
                throw TFoglioDanneggiato(
                    QStringLiteral("un'unione di celle ha il riferimento «%1»").arg(ref.left(40)));
            costruttore.unisci(da->first, da->second, a->first, a->second);
        } else if (nome != u"worksheet" && nome != u"sheetData" && nome != u"mergeCells") {
            // Elements not named above are skipped whole, so nothing inside them can be mistaken
            // for a row, a cell or a merge.
            x.skipCurrentElement();
        }
    }
    controlla(x, parte);
}

// The order matters: elencoFogli settles the part names and the date origin, then the shared
// strings and formats are loaded, and only then the sheets, whose cells refer to both by index.
TCartella TLettoreXlsx::leggi() {
    QString stringhe = QStringLiteral("xl/sharedStrings.xml");
    QString stili = QStringLiteral("xl/styles.xml");
    const std::vector<TFoglioElencato> elenco = elencoFogli(stringhe, stili);
    // Both parts are optional: a workbook without shared texts or styles may lack them. If the
    // relationships name one that is missing, elencoFogli has already thrown.
    if (FVoce(stringhe.toStdString()) != nullptr)
        leggiStringhe(stringhe);
    if (FVoce(stili.toStdString()) != nullptr)
        leggiStili(stili);
    TCartella cartella;
    cartella.formato = QStringLiteral("XLSX");
    // The same object goes to the builder of each visible sheet, hence its place outside the loop.
    TCostruttoreFoglio::TConteggio celle;
    for (const TFoglioElencato& f : elenco) {
        // Hidden sheets are left unopened, so errors in their parts do not stop the import.
        if (f.nascosto)
            continue;
        TCostruttoreFoglio costruttore(celle);
        leggiFoglio(f.parte, costruttore);
        cartella.fogli.push_back(costruttore.foglio(cartella.formato, f.nome));
    }
    return cartella;
}

// The in-memory table's columns (values converted to their types or refused), its rows,
// views, sorts, filters and key lookups.

#include "JSON/memtable.h"

#include "JSON/formatoitaliano.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Readers return cells by reference, so a read with no current row needs a null cell that outlives
// the call.
const TCell kNullCell;

QString typeName(TFieldType type) {
    switch (type) {
    case TFieldType::String:
        return QStringLiteral("testo");
    case TFieldType::Integer:
        return QStringLiteral("intero");
    case TFieldType::Float:
        return QStringLiteral("numero");
    case TFieldType::Boolean:
        return QStringLiteral("sì/no");
    case TFieldType::Date:
        return QStringLiteral("data");
    case TFieldType::DateTime:
        return QStringLiteral("data e ora");
    }
    return {};
}

// Numbers as the user reads them: Italian decimal comma, no group separator.
QString floatText(double value) {
    // The 'f' format keeps large and small values out of exponent notation: 1234.5 reads "1234,5".
    return localeItaliano().toString(value, 'f', QLocale::FloatingPointShortest);
}

// A number kept as text (a number into a string column): a decimal point, as the server
// writes it, whatever the locale.
QString floatData(double value) {
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

QString boolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// NaN and the infinities fail the first test and 2.5 the second. Both 32-bit limits are exact in a
// double, so the comparisons do not round.
bool fitsInt32(double value) {
    return std::isfinite(value) && std::trunc(value) == value &&
           value >= double(std::numeric_limits<qint32>::min()) &&
           value <= double(std::numeric_limits<qint32>::max());
}

bool textToInt(const QString& text, qint32& out) {
    bool ok = false;
    out = text.trimmed().toInt(&ok);
    return ok;
}

bool textToDouble(const QString& text, double& out) {
    bool ok = false;
    // A decimal point as the server writes it; failing that, a decimal comma as the user
    // writes it. Neither depends on the system's locale.
    out = QLocale::c().toDouble(text.trimmed(), &ok);
    // The order settles ambiguous texts: "1.234" succeeds in the C reading and stays 1.234, and
    // the Italian reading is not tried. "1,5" fails there and is read here as one and a half.
    if (!ok)
        out = localeItaliano().toDouble(text.trimmed(), &ok);
    // Texts that parse as infinity or NaN are refused. `out` may have been overwritten even when
    // the result is false.
    return ok && std::isfinite(out);
}

// Accepts true and false in any case, and 1 and 0, with blanks around them. Other texts, the empty
// one and "2" included, are refused and leave `out` alone.
bool textToBool(const QString& text, bool& out) {
    const QString t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1") {
        out = true;
        return true;
    }
    if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"0") {
        out = false;
        return true;
    }
    return false;
}

TDateTime dateOnly(TDateTime value) {
    // Truncated, not floored: before the epoch the time counts away from it, so -2.25 is 06:00 of
    // day -2. Truncating gives -2, while flooring would give the day before.
    return std::trunc(value);
}

QString cellText(const TCell& cell, TFieldType type) {
    if (const auto* s = std::get_if<QString>(&cell))
        return *s;
    if (const auto* i = std::get_if<qint32>(&cell))
        return QString::number(*i);
    if (const auto* b = std::get_if<bool>(&cell))
        return boolText(*b);
    if (const auto* d = std::get_if<double>(&cell)) {
        // Dates and plain numbers are both stored as double, so only the column's type tells which
        // text to make.
        if (type == TFieldType::Date || type == TFieldType::DateTime) {
            const QDateTime value = DateTimeToQDateTime(*d);
            if (!value.isValid())
                return {};
            // A time of exactly midnight is left out, so a DateTime cell without a time reads as a
            // plain date.
            QString text = testoData(value.date());
            if (type == TFieldType::DateTime && value.time() != QTime(0, 0))
                text += u' ' + value.time().toString(QStringLiteral("HH:mm:ss"));
            return text;
        }
        return floatText(*d);
    }
    return {};
}

// What a value holds, for its conversion to a column's type.
struct TValueKind {
    // The flags exclude one another: QVariant can also convert texts and booleans to double, so
    // isNumber has to rule out the other kinds before it asks.
    explicit TValueKind(const QVariant& value)
        : id(value.metaType().id()),
          isText(id == QMetaType::QString || id == QMetaType::QByteArray),
          isBool(id == QMetaType::Bool),
          isDate(id == QMetaType::QDate || id == QMetaType::QDateTime),
          isNumber(!isText && !isBool && !isDate && value.canConvert<double>()) {}

    // Members are initialised in the order declared here: `id` must come first and isNumber last,
    // because each later one reads those above it.
    const int id;
    const bool isText;
    const bool isBool;
    const bool isDate;
    const bool isNumber;
};

// A value for a String column: at most `size` characters when `size` is positive.
bool toText(const QVariant& value, const TValueKind& kind, int size, TCell& out) {
    QString text;
    if (kind.isBool)
        text = boolText(value.toBool());
    else if (kind.id == QMetaType::Double || kind.id == QMetaType::Float)
        text = floatData(value.toDouble());
    else if (kind.id == QMetaType::QDate)
        text = value.toDate().toString(Qt::ISODate);
    else if (kind.id == QMetaType::QDateTime)
        text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    else if (value.canConvert<QString>())
        text = value.toString();
    else
        return false;
    // A text that is too long is cut, not refused: "abcdef" with size 3 is stored as "abc". A size
    // of zero or less means no limit.
    out = size > 0 ? text.left(size) : text;
    return true;
}

// Never rounds: 3.0 gives 3 and 2.5 is refused. A text must itself be an integer, so "3.0" is
// refused although the number 3.0 is accepted.
bool toInteger(const QVariant& value, const TValueKind& kind, TCell& out) {
    qint32 v = 0;
    if (kind.isText) {
        if (!textToInt(value.toString(), v))
            return false;
    } else if (kind.isNumber) {
        const double d = value.toDouble();
        if (!fitsInt32(d))
            return false;
        v = qint32(d);
    } else {
        // Booleans and dates end here, even though QVariant could turn a boolean into 0 or 1.
        return false;
    }
    out = v;
    return true;
}

bool toFloat(const QVariant& value, const TValueKind& kind, TCell& out) {
    double d = 0;
    if (kind.isText) {
        if (!textToDouble(value.toString(), d))
            return false;
    } else if (kind.isNumber) {
        d = value.toDouble();
        if (!std::isfinite(d))
            return false;
    } else {
        return false;
    }
    out = d;
    return true;
}

// Numbers are looser than texts here: the number 2 is true because it is not zero, while the text
// "2" is refused by textToBool.
bool toBoolean(const QVariant& value, const TValueKind& kind, TCell& out) {
    bool b = false;
    if (kind.isBool)
        b = value.toBool();
    else if (kind.isText) {
        if (!textToBool(value.toString(), b))
            return false;
    } else if (kind.isNumber)
        b = value.toDouble() != 0;
    else
        return false;
    out = b;
    return true;
}

// A value for a Date column (`onlyDate`: its time of day dropped) or a DateTime one.
bool toDateTime(const QVariant& value, const TValueKind& kind, bool onlyDate, TCell& out) {
    TDateTime d = 0;
    if (kind.id == QMetaType::QDate) {
        if (!value.toDate().isValid())
            return false;
        d = DateToDateTime(value.toDate());
    } else if (kind.id == QMetaType::QDateTime) {
        if (!value.toDateTime().isValid())
            return false;
        d = QDateTimeToDateTime(value.toDateTime());
    } else if (kind.isText) {
        try {
            // The date reader raises on a bad text; catching it here keeps the promise that toCell
            // reports failure by its result alone.
            d = ISODateToDateTime(value.toString());
        } catch (const EConvertError&) {
            return false;
        }
    } else if (kind.isNumber) {
        // A number is taken as a day count already made, so only its finiteness is checked, not
        // whether it falls on a representable date.
        d = value.toDouble();
        if (!std::isfinite(d))
            return false;
    } else {
        return false;
    }
    out = onlyDate ? dateOnly(d) : d;
    return true;
}

// Converts a value to a column's type without raising; false when it does not convert.
bool toCell(const QVariant& value, TFieldType type, int size, TCell& out) {
    // Null is accepted by each column type, so this comes before the value's kind is looked at;
    // none of the converters has to deal with it.
    if (!value.isValid() || value.isNull()) {
        out = std::monostate{};
        return true;
    }
    const TValueKind kind(value);
    switch (type) {
    case TFieldType::String:
        return toText(value, kind, size, out);
    case TFieldType::Integer:
        return toInteger(value, kind, out);
    case TFieldType::Float:
        return toFloat(value, kind, out);
    case TFieldType::Boolean:
        return toBoolean(value, kind, out);
    case TFieldType::Date:
    case TFieldType::DateTime:
        return toDateTime(value, kind, type == TFieldType::Date, out);
    }
    return false;
}

// Key text of one value; values of one column compare equal exactly when their keys do.
void appendKey(QString& key, const TCell& cell) {
    // The separator starts each part, and the letter after it marks the stored type, so the
    // integer 1, the text "1" and true give different keys.
    key += u'\x1f';
    if (const auto* s = std::get_if<QString>(&cell)) {
        // The length before the text keeps keys of several columns apart: "a" and "b" give s1:a
        // and s1:b, and a text that contains the separator cannot pass for two cells.
        key += u's' + QString::number(s->size()) + u':' + *s;
    } else if (const auto* i = std::get_if<qint32>(&cell)) {
        key += u'i' + QString::number(*i);
    } else if (const auto* d = std::get_if<double>(&cell)) {
        // Negative zero compares equal to zero but prints differently, so both are written as 0.
        // Seventeen digits are enough to tell any two doubles apart.
        key += u'd' + QString::number(*d == 0 ? 0.0 : *d, 'g', 17);
    } else if (const auto* b = std::get_if<bool>(&cell)) {
        key += *b ? QStringLiteral("b1") : QStringLiteral("b0");
    } else {
        key += u'n';
    }
}

int compareCells(const TCell& a, const TCell& b, const QCollator& collator) {
    // Non-null cells of one column share one type, so this case is a null against a value: nulls
    // gather at one end of a sort.
    if (a.index() != b.index())
        return a.index() < b.index() ? -1 : 1;
    if (const auto* s = std::get_if<QString>(&a))
        return collator.compare(*s, std::get<QString>(b));
    if (const auto* i = std::get_if<qint32>(&a))
        return *i < std::get<qint32>(b) ? -1 : (*i > std::get<qint32>(b) ? 1 : 0);
    // NaN would break the strict ordering that stable_sort needs; the conversions and
    // SetAsDateTime refuse it before it can be stored.
    if (const auto* d = std::get_if<double>(&a))
        return *d < std::get<double>(b) ? -1 : (*d > std::get<double>(b) ? 1 : 0);
    if (const auto* v = std::get_if<bool>(&a))
        return int(*v) - int(std::get<bool>(b));
    return 0;
}

// A list gives one value for each key field; a single value is wrapped so that it serves a
// one-field key.
QVariantList valueList(const QVariant& values) {
    if (values.metaType().id() == QMetaType::QVariantList)
        return values.toList();
    return QVariantList{values};
}

} // namespace

// ---------------------------------------------------------------------------------------
// Field

TField::TField(TMemTable& table, int index, QString name, TFieldType type, int size)
    : FTable(table), FIndex(index), FName(std::move(name)), FType(type),
      FSize(type == TFieldType::String ? size : 0) {}

// Reads the edit buffer while a record is being inserted or edited, otherwise the current row.
// With no current row the field reads as null instead of failing.
const TCell& TField::cell() const {
    const TCell* record = FTable.activeRecord();
    return record ? record[FIndex] : kNullCell;
}

// editableRecord raises outside Insert and Edit, so a field writes to the buffer only. Stored
// rows, indexes and the view stay as they are until Post.
void TField::store(TCell value) {
    FTable.editableRecord(*this)[FIndex] = std::move(value);
}

bool TField::IsNull() const {
    return std::holds_alternative<std::monostate>(cell());
}

QString TField::AsString() const {
    return cellText(cell(), FType);
}

qint32 TField::AsInteger() const {
    const TCell& c = cell();
    if (const auto* i = std::get_if<qint32>(&c))
        return *i;
    if (const auto* b = std::get_if<bool>(&c))
        return *b ? 1 : 0;
    if (const auto* d = std::get_if<double>(&c)) {
        // A Float cell is rounded, halves away from zero, so 2.5 gives 3. A date gives its whole
        // day, so 45000.75 gives 45000.
        const double v = (FType == TFieldType::Float) ? std::round(*d) : std::trunc(*d);
        // A value beyond 32 bits is not clamped: it falls through the remaining tests to the
        // exception at the end.
        if (fitsInt32(v))
            return qint32(v);
    }
    if (const auto* s = std::get_if<QString>(&c)) {
        qint32 v = 0;
        if (textToInt(*s, v))
            return v;
    }
    if (std::holds_alternative<std::monostate>(c))
        return 0;
    throw EConvertError(
        QStringLiteral("'%1' non è un valore intero valido (campo %2)").arg(AsString(), FName));
}

double TField::AsFloat() const {
    const TCell& c = cell();
    if (const auto* d = std::get_if<double>(&c))
        return *d;
    if (const auto* i = std::get_if<qint32>(&c))
        return *i;
    if (const auto* b = std::get_if<bool>(&c))
        return *b ? 1 : 0;
    if (const auto* s = std::get_if<QString>(&c)) {
        double v = 0;
        if (textToDouble(*s, v))
            return v;
        throw EConvertError(
            QStringLiteral("'%1' non è un numero valido (campo %2)").arg(*s, FName));
    }
    // Only null gets here. A caller that must tell it from a stored zero has to ask IsNull.
    return 0;
}

bool TField::AsBoolean() const {
    const TCell& c = cell();
    if (const auto* b = std::get_if<bool>(&c))
        return *b;
    if (const auto* i = std::get_if<qint32>(&c))
        return *i != 0;
    if (const auto* d = std::get_if<double>(&c))
        return *d != 0;
    if (const auto* s = std::get_if<QString>(&c)) {
        bool v = false;
        if (textToBool(*s, v))
            return v;
        throw EConvertError(
            QStringLiteral("'%1' non è un valore sì/no valido (campo %2)").arg(*s, FName));
    }
    return false;
}

TDateTime TField::AsDateTime() const {
    const TCell& c = cell();
    if (const auto* d = std::get_if<double>(&c))
        return *d;
    if (const auto* i = std::get_if<qint32>(&c))
        return *i;
    // The date reader's own EConvertError passes through, so this message does not name the field,
    // unlike the one for booleans.
    if (const auto* s = std::get_if<QString>(&c))
        return ISODateToDateTime(*s);
    if (std::holds_alternative<bool>(c))
        throw EConvertError(
            QStringLiteral("'%1' non è una data valida (campo %2)").arg(AsString(), FName));
    // Null gives 0, which as a day count is 30 December 1899 and not NullDateTime; ask IsNull
    // where a missing date matters.
    return 0;
}

QVariant TField::Value() const {
    // Row -1 stands for the active record, so a value not yet posted is returned while the table
    // is in Insert or Edit.
    return FTable.ValueAt(-1, FIndex);
}

void TField::Clear() {
    store(std::monostate{});
}

void TField::SetValue(const QVariant& value) {
    TCell converted;
    // The conversion ends before anything is stored, so a refused value leaves the field with its
    // earlier content. A good value can still raise in store when the table is not being modified.
    if (!toCell(value, FType, FSize, converted))
        throw EConvertError(QStringLiteral("Valore '%1' non valido per il campo %2 (%3)")
                                .arg(value.toString(), FName, typeName(FType)));
    store(std::move(converted));
}

void TField::SetAsString(const QString& value) {
    SetValue(QVariant(value));
}

void TField::SetAsInteger(qint32 value) {
    SetValue(QVariant(value));
}

void TField::SetAsFloat(double value) {
    SetValue(QVariant(value));
}

void TField::SetAsBoolean(bool value) {
    SetValue(QVariant(value));
}

void TField::SetAsDateTime(TDateTime value) {
    // A date column takes the day count as it is, so here only finiteness needs checking. Other
    // columns treat it as a plain number: an Integer column refuses 45000.5.
    if (FType == TFieldType::Date || FType == TFieldType::DateTime) {
        if (!std::isfinite(value))
            throw EConvertError(QStringLiteral("Data non valida per il campo %1").arg(FName));
        store(FType == TFieldType::Date ? dateOnly(value) : value);
        return;
    }
    SetValue(QVariant(value));
}

// ---------------------------------------------------------------------------------------
// Table

struct TMemTable::TIndex {
    // The order of the columns is part of the index's identity, because keys are written in that
    // order.
    std::vector<int> columns;
    // Row numbers under a key are ascending, since rows are entered in stored order. Locate's
    // binary search relies on it.
    QHash<QString, std::vector<int>> rows;
    // How many stored rows have been entered so far. Appended rows are added at the next lookup,
    // so Post need not drop the indexes after an insert.
    int indexed = 0;
};

struct TMemTable::TFilter {
    // Key filter: rows whose `columns` have the key `key` (none when !possible), made
    // from `values`.
    std::vector<int> columns;
    // Kept beside the key so that WidenToFloat can make the key again when a column changes type.
    QVariantList values;
    QString key;
    // False when a value cannot be converted to its column's type: the filter then shows no rows,
    // and `key` must not be used.
    bool possible = true;
    // Record filter.
    std::function<bool(const TMemTable&, int)> accept;
};

TMemTable::TMemTable(QObject* parent) : QObject(parent) {}

TMemTable::~TMemTable() = default;

TField& TMemTable::AddField(const QString& name, TFieldType type, int size) {
    // Names are unique without regard to case: after "Ore", adding "ORE" raises.
    const QString key = name.toLower();
    if (name.isEmpty() || FFieldIndex.contains(key))
        throw TError(QStringLiteral("Campo '%1' già presente o senza nome").arg(name));
    const TChangeGuard guard(*this);
    const int index = int(FFields.size());
    FFields.push_back(std::make_unique<TField>(*this, index, name, type, size));
    FFieldIndex.insert(key, index);
    // SetSortField may have named this column before it existed. The name was kept, and the sort
    // takes effect now.
    if (FSortColumn < 0 && !FSortName.isEmpty() &&
        FSortName.compare(name, Qt::CaseInsensitive) == 0) {
        FSortColumn = index;
        invalidateView();
    }
    // Each stored row gains a null cell, and so does an open buffer below. Fields index records
    // without a check, so a record must have a cell for each column.
    for (auto& row : FRows)
        row.emplace_back();
    if (FState == TDataSetState::Insert || FState == TDataSetState::Edit)
        FBuffer.emplace_back();
    return *FFields.back();
}

void TMemTable::WidenToFloat(TField& field) {
    if (field.FType != TFieldType::Integer)
        return;
    const TChangeGuard guard(*this);
    const auto column = size_t(field.Index());
    const auto widen = [column](std::vector<TCell>& record) {
        // The buffer is empty outside Insert and Edit, hence the size check. Null cells hold no
        // integer and stay null.
        if (column < record.size())
            if (const auto* i = std::get_if<qint32>(&record[column]))
                record[column] = double(*i);
    };
    for (auto& row : FRows)
        widen(row);
    widen(FBuffer);
    // The type must change before the filter's key is remade, since keyOfValues converts to the
    // column's current type.
    field.FType = TFieldType::Float;
    // Keys of this column change form: indexes and a key filter are made again.
    FIndexes.clear();
    if (FFilter && !FFilter->accept &&
        std::find(FFilter->columns.begin(), FFilter->columns.end(), field.Index()) !=
            FFilter->columns.end()) {
        // The filter object may be shared with a saved view, so a changed copy replaces it instead
        // of an edit in place.
        auto filter = std::make_shared<TFilter>(*FFilter);
        // For the value 5 the key part goes from i5 to d5, matching what keyOfRow now writes for
        // the widened rows.
        filter->possible = keyOfValues(filter->columns, filter->values, filter->key);
        FFilter = std::move(filter);
        FViewDirty = true;
    }
    invalidateView();
}

TField* TMemTable::FindField(const QString& name) const {
    // Names are usually written as the column was made: no case folding needed then.
    for (const auto& field : FFields)
        if (field->FieldName() == name)
            return field.get();
    // Only a name written in another case, or an unknown one, gets as far as the lower-case index.
    const auto it = FFieldIndex.constFind(name.toLower());
    return it == FFieldIndex.cend() ? nullptr : FFields.at(size_t(*it)).get();
}

TField& TMemTable::FieldByName(const QString& name) const {
    TField* field = FindField(name);
    if (!field)
        throw TError(QStringLiteral("Campo '%1' non trovato").arg(name));
    return *field;
}

QList<TField*> TMemTable::FieldsByNames(const QString& names) const {
    QList<TField*> fields;
    // Empty parts are skipped, so "a; b;" gives two fields. An unknown name raises in FieldByName,
    // and no partial list is returned.
    for (const QString& name : names.split(u';')) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            fields.append(&FieldByName(trimmed));
    }
    return fields;
}

void TMemTable::Open() {
    if (Active())
        return;
    // Called while the table is still closed, so the handler sees it inactive and can prepare it
    // before the first view is made.
    if (FBeforeOpen)
        FBeforeOpen(*this);
    {
        const TChangeGuard guard(*this);
        FState = TDataSetState::Browse;
        // A filter or sort set earlier applies from the start; without either there is no view
        // list to build.
        FViewDirty = !identityView();
    }
    First();
}

void TMemTable::Close() {
    if (!Active())
        return;
    const TChangeGuard guard(*this);
    // Only the rows and what derives from them go, a record not yet posted included. Columns,
    // filter and sort stay and apply again at the next Open.
    FRows.clear();
    FBuffer.clear();
    FIndexes.clear();
    FView.clear();
    FViewDirty = false;
    FCurRow = FCurPos = -1;
    FEof = FBof = true;
    FState = TDataSetState::Inactive;
    notifyCurrent();
}

void TMemTable::EmptyTable() {
    // Remembered first, because Close makes the table inactive. A table that was open runs its
    // before-open handler again; a closed one stays closed.
    const bool wasActive = Active();
    Close();
    if (wasActive)
        Open();
}

void TMemTable::beginChange() {
    // Changes nest: only the outermost one announces itself, so a group of changes gives one pair
    // of signals.
    if (FChangeDepth++ == 0)
        Q_EMIT aboutToChange();
}

void TMemTable::endChange() {
    if (--FChangeDepth > 0)
        return;
    // The table's change is told before the move of the current row, so whoever follows the
    // current row finds the table already settled.
    Q_EMIT changed();
    if (FCurrentMoved) {
        // Cleared before the signal, so that a slot which starts another change does not find the
        // old move still pending.
        FCurrentMoved = false;
        Q_EMIT currentChanged();
    }
}

void TMemTable::notifyCurrent() {
    // During a change the move is only noted; several moves end in a single currentChanged when
    // the outermost change closes.
    if (FChangeDepth > 0)
        FCurrentMoved = true;
    else
        Q_EMIT currentChanged();
}

void TMemTable::DisableControls() {
    beginChange();
}

void TMemTable::EnableControls() {
    // A call without its DisableControls does nothing, instead of taking the depth below zero.
    if (FChangeDepth > 0)
        endChange();
}

// With no filter and no sort the stored order is the view: a position is a row number, and FView
// is left unused.
bool TMemTable::identityView() const {
    return !FFilter && FSortColumn < 0;
}

void TMemTable::invalidateView() {
    if (!identityView())
        FViewDirty = true;
}

void TMemTable::ensureView() const {
    if (FViewDirty)
        rebuildView();
}

void TMemTable::rebuildView() const {
    // Cleared before the work: a record filter that reads the table comes back through ensureView,
    // which would otherwise start the rebuild again without end.
    FViewDirty = false;
    const int stored = int(FRows.size());
    if (identityView()) {
        FView.clear();
        // The current row is kept when it still exists; otherwise the first row takes its place,
        // or none when the table is empty.
        if (FCurRow < 0 || FCurRow >= stored) {
            FCurRow = FCurPos = stored > 0 ? 0 : -1;
            FBof = true;
            FEof = stored == 0;
        } else {
            FCurPos = FCurRow;
        }
        return;
    }
    std::vector<int> rows;
    if (FFilter && FFilter->accept) {
        for (int r = 0; r < stored; ++r)
            if (FFilter->accept(*this, r))
                rows.push_back(r);
    } else if (FFilter) {
        // An impossible key leaves the list empty, which hides all rows. Otherwise the matches are
        // copied, so that sorting them cannot disturb the index.
        if (FFilter->possible)
            rows = lookup(FFilter->columns, FFilter->key);
    } else {
        rows.resize(size_t(stored));
        for (int r = 0; r < stored; ++r)
            rows[size_t(r)] = r;
    }
    if (FSortColumn >= 0) {
        const int column = FSortColumn;
        // Italian order, whatever the system's locale.
        const QCollator collator{localeItaliano()};
        // A stable sort leaves rows with equal values in stored order, so the view is the same
        // after each rebuild.
        std::stable_sort(rows.begin(), rows.end(), [this, column, &collator](int a, int b) {
            return compareCells(FRows[size_t(a)][size_t(column)], FRows[size_t(b)][size_t(column)],
                                collator) < 0;
        });
    }
    FView = std::move(rows);
    // The current row is followed to its new position. If the filter now hides it, the first
    // visible row becomes current.
    const auto it = FCurRow >= 0 ? std::find(FView.begin(), FView.end(), FCurRow) : FView.end();
    if (it != FView.end()) {
        FCurPos = int(it - FView.begin());
    } else {
        FCurPos = FView.empty() ? -1 : 0;
        FCurRow = FView.empty() ? -1 : FView.front();
        FBof = true;
        FEof = FView.empty();
    }
}

int TMemTable::viewCount() const {
    ensureView();
    return identityView() ? int(FRows.size()) : int(FView.size());
}

// Turns a view position into a stored row number. With FView [4, 1, 3], position 0 is row 4.
// Without a filter or sort the position comes back unchecked.
int TMemTable::ViewRow(int position) const {
    ensureView();
    return identityView() ? position : FView.at(size_t(position));
}

int TMemTable::RecordCount() const {
    return viewCount();
}

int TMemTable::CurrentRow() const {
    // This is the number of the stored row, not its place in the view; RecNo gives the latter.
    ensureView();
    return FCurRow;
}

// A position out of range is clamped: 9 among three rows lands on 2. FBof and FEof are left to the
// callers, which set them after the move.
void TMemTable::moveToPosition(int position) {
    const int count = viewCount();
    if (count == 0) {
        FCurPos = FCurRow = -1;
    } else {
        FCurPos = std::clamp(position, 0, count - 1);
        FCurRow = ViewRow(FCurPos);
    }
    notifyCurrent();
}

void TMemTable::First() {
    moveToPosition(0);
    FBof = true;
    // The position is negative only when the view is empty; then both ends are reached at once and
    // a loop on Eof does not start.
    FEof = FCurPos < 0;
}

void TMemTable::Last() {
    moveToPosition(viewCount() - 1);
    FBof = FCurPos < 0;
    FEof = true;
}

void TMemTable::Next() {
    const int count = viewCount();
    if (FCurPos + 1 < count) {
        moveToPosition(FCurPos + 1);
        FBof = false;
        FEof = false;
    } else {
        // The last row stays current and only the flag changes. With two rows, the first Next
        // moves to the second and the next one sets Eof, so a loop handles both rows.
        FEof = true;
    }
}

void TMemTable::Prior() {
    if (viewCount() > 0 && FCurPos > 0) {
        moveToPosition(FCurPos - 1);
        FBof = false;
        FEof = false;
    } else {
        // As in Next, trying to go past the end keeps the row and only raises the flag.
        FBof = true;
    }
}

bool TMemTable::Eof() const {
    return viewCount() == 0 || FEof;
}

bool TMemTable::Bof() const {
    return viewCount() == 0 || FBof;
}

int TMemTable::RecNo() const {
    ensureView();
    // Counted from 1 in view order; 0 when there is no current row.
    return FCurPos + 1;
}

void TMemTable::SetRecNo(int recNo) {
    // A number out of range goes to the nearest end: 0 gives the first row, and a number too large
    // the last.
    moveToPosition(recNo - 1);
    FBof = FCurPos <= 0;
    FEof = FCurPos < 0;
}

const TCell* TMemTable::activeRecord() const {
    // Fields read the buffer during a change, so they show values not yet posted. The pointer
    // holds only until the buffer or the rows change.
    if (FState == TDataSetState::Insert || FState == TDataSetState::Edit)
        return FBuffer.data();
    ensureView();
    return FCurRow >= 0 ? FRows[size_t(FCurRow)].data() : nullptr;
}

TCell* TMemTable::editableRecord(const TField& field) {
    if (FState != TDataSetState::Insert && FState != TDataSetState::Edit)
        throw TError(
            QStringLiteral("Il campo %1 non si può modificare: la tabella non è in modifica")
                .arg(field.FieldName()));
    return FBuffer.data();
}

void TMemTable::Append() {
    if (!Active())
        throw TError(QStringLiteral("La tabella non è aperta"));
    // A pending record is saved, not dropped, before the new one starts.
    if (FState != TDataSetState::Browse)
        Post();
    // The new record starts with a null in each column. The current row does not move until Post.
    FBuffer.assign(FFields.size(), TCell{});
    FState = TDataSetState::Insert;
}

void TMemTable::Edit() {
    if (FState == TDataSetState::Insert || FState == TDataSetState::Edit)
        return;
    const int row = CurrentRow();
    if (!Active() || row < 0)
        throw TError(QStringLiteral("Nessuna riga da modificare"));
    // Work goes on in a copy, so Cancel only has to drop it.
    FBuffer = FRows[size_t(row)];
    // Moving through the table does not end an edit, so the row is remembered: Post writes back
    // where the edit began, even if another row is current by then.
    FEditRow = row;
    FState = TDataSetState::Edit;
}

void TMemTable::Post() {
    if (FState == TDataSetState::Insert) {
        const TChangeGuard guard(*this);
        // New rows go to the end, so no stored row changes its number and the indexes stay valid;
        // lookup enters the new row when next asked.
        FRows.push_back(std::move(FBuffer));
        FBuffer.clear();
        FState = TDataSetState::Browse;
        FCurRow = int(FRows.size()) - 1;
        if (identityView())
            FCurPos = FCurRow;
        // With a filter or sort the new row's place is found by the rebuild. If the filter hides
        // it, the first visible row becomes current instead.
        FViewDirty = !identityView();
        FEof = FBof = false;
        notifyCurrent();
    } else if (FState == TDataSetState::Edit) {
        const TChangeGuard guard(*this);
        FRows[size_t(FEditRow)] = std::move(FBuffer);
        FBuffer.clear();
        FState = TDataSetState::Browse;
        // The edited cells may belong to a key, and an index has no means to move a single row, so
        // the indexes are dropped and made again on demand.
        FIndexes.clear();
        invalidateView();
    }
}

void TMemTable::Cancel() {
    if (FState == TDataSetState::Insert || FState == TDataSetState::Edit) {
        FBuffer.clear();
        FState = TDataSetState::Browse;
    }
}

void TMemTable::Delete() {
    // A pending change is dropped first, since the erase below would leave FEditRow pointing at
    // another row.
    Cancel();
    const int row = CurrentRow();
    if (row < 0)
        return;
    const TChangeGuard guard(*this);
    FRows.erase(FRows.begin() + row);
    // Rows after the deleted one move down by one, which would make their numbers in the indexes
    // wrong.
    FIndexes.clear();
    if (identityView()) {
        // The row that moved up becomes current. Deleting the last of five gives min(4, 3) = 3,
        // and deleting the only row gives -1.
        FCurPos = FCurRow = std::min(row, int(FRows.size()) - 1);
    } else {
        // The view is patched, not rebuilt, so the order on screen holds. With [4, 1, 3], deleting
        // row 1 leaves [4, 3], and the loop lowers these to [3, 2].
        FView.erase(FView.begin() + FCurPos);
        for (int& r : FView)
            if (r > row)
                --r;
        FCurPos = std::min(FCurPos, int(FView.size()) - 1);
        FCurRow = FCurPos >= 0 ? FView[size_t(FCurPos)] : -1;
    }
    FEof = FBof = FCurRow < 0;
    notifyCurrent();
}

const std::vector<int>& TMemTable::lookup(const std::vector<int>& columns,
                                          const QString& key) const {
    // Lets a missing key return a reference like the other cases do.
    static const std::vector<int> none;
    auto it = std::find_if(FIndexes.begin(), FIndexes.end(),
                           [&](const auto& index) { return index->columns == columns; });
    if (it == FIndexes.end()) {
        auto index = std::make_unique<TIndex>();
        index->columns = columns;
        FIndexes.push_back(std::move(index));
        it = FIndexes.end() - 1;
    }
    TIndex& index = **it;
    // Enters only the rows added since the last call: with 3 indexed and 5 stored, rows 3 and 4. A
    // fresh index starts at 0 and takes them all.
    for (; index.indexed < int(FRows.size()); ++index.indexed)
        index.rows[keyOfRow(index.indexed, columns)].push_back(index.indexed);
    const auto found = index.rows.constFind(key);
    return found == index.rows.cend() ? none : *found;
}

bool TMemTable::keyOfValues(const std::vector<int>& columns, const QVariantList& values,
                            QString& key) const {
    key.clear();
    // Each value is converted to its column's type before it is written, so the text "5" and the
    // number 5 both give i5 for an Integer column. A missing value counts as null, and extra ones
    // are ignored.
    for (size_t i = 0; i < columns.size(); ++i) {
        const TField& field = *FFields[size_t(columns[i])];
        const QVariant value = qsizetype(i) < values.size() ? values[qsizetype(i)] : QVariant();
        TCell cell;
        // A text longer than the column can hold matches nothing stored.
        if (!toCell(value, field.DataType(), 0, cell))
            return false;
        appendKey(key, cell);
    }
    return true;
}

QString TMemTable::keyOfRow(int row, const std::vector<int>& columns) const {
    QString key;
    for (const int column : columns)
        appendKey(key, FRows[size_t(row)][size_t(column)]);
    return key;
}

namespace {

std::vector<int> columnsOf(const QList<TField*>& fields) {
    std::vector<int> columns;
    columns.reserve(size_t(fields.size()));
    for (const TField* field : fields)
        columns.push_back(field->Index());
    return columns;
}

} // namespace

bool TMemTable::Locate(const QString& keyFields, const QVariant& keyValues) {
    if (FFields.empty())
        return false;
    return Locate(FieldsByNames(keyFields), valueList(keyValues));
}

bool TMemTable::Locate(const QList<TField*>& fields, const QVariantList& values) {
    if (!Active() || fields.isEmpty())
        return false;
    const std::vector<int> columns = columnsOf(fields);
    QString key;
    // A value that the column's type cannot hold cannot be in the table either, so the search ends
    // without an error.
    if (!keyOfValues(columns, values, key))
        return false;
    const std::vector<int>& candidates = lookup(columns, key);
    if (candidates.empty())
        return false;
    // `candidates` stays valid if the rebuild adds an index of its own: only the pointers to the
    // indexes move, not the indexes.
    ensureView();
    int position = -1;
    if (identityView()) {
        position = candidates.front();
    } else {
        // Candidates are in stored order; the first visible one in view order wins.
        for (size_t p = 0; p < FView.size() && position < 0; ++p)
            if (std::binary_search(candidates.begin(), candidates.end(), FView[p]))
                position = int(p);
    }
    if (position < 0)
        return false;
    // Done only once a match is sure: a search that fails leaves the pending edit and the current
    // row untouched.
    Cancel();
    moveToPosition(position);
    FEof = FBof = false;
    return true;
}

// Compares the same key text that Locate uses, so both agree on what matches. `row` must be the
// number of a stored row; it is not checked, and -1 does not mean the active record here.
bool TMemTable::RowMatches(int row, const QList<TField*>& fields,
                           const QVariantList& values) const {
    const std::vector<int> columns = columnsOf(fields);
    QString key;
    return keyOfValues(columns, values, key) && keyOfRow(row, columns) == key;
}

void TMemTable::setFilter(std::shared_ptr<const TFilter> filter) {
    {
        const TChangeGuard guard(*this);
        // A change in progress is lost, not posted, when a filter is set or cleared.
        Cancel();
        FFilter = std::move(filter);
        FView.clear();
        FViewDirty = !identityView();
    }
    First();
}

void TMemTable::SetKeyFilter(const QList<TField*>& fields, const QVariantList& values) {
    auto filter = std::make_shared<TFilter>();
    filter->columns = columnsOf(fields);
    filter->values = values;
    // The key is made once, now. Rows are compared with it when the view is next needed.
    filter->possible = keyOfValues(filter->columns, values, filter->key);
    setFilter(std::move(filter));
}

void TMemTable::SetRecordFilter(std::function<bool(const TMemTable&, int)> accept) {
    auto filter = std::make_shared<TFilter>();
    // The function gets the table and a stored row number. It runs only when the view is rebuilt,
    // so a change in something it captured has no effect until then.
    filter->accept = std::move(accept);
    setFilter(std::move(filter));
}

void TMemTable::ClearFilter() {
    setFilter(nullptr);
}

bool TMemTable::Filtered() const {
    return FFilter != nullptr;
}

void TMemTable::SetSortField(const QString& name) {
    FSortName = name;
    const TField* field = name.isEmpty() ? nullptr : FindField(name);
    // An unknown name gives no sort for now, but it stays in FSortName, and AddField applies it
    // when that column appears.
    const int column = field ? field->Index() : -1;
    {
        const TChangeGuard guard(*this);
        FSortColumn = column;
        FView.clear();
        FViewDirty = !identityView();
    }
    // Sorting, unlike filtering, does not cancel an edit: the buffer and FEditRow do not depend on
    // the view's order.
    First();
}

QString TMemTable::SortField() const {
    return FSortName;
}

TMemTable::TViewState TMemTable::SaveView() const {
    ensureView();
    TViewState state;
    state.filter = FFilter;
    state.identity = identityView();
    // Without a filter or sort the row list would only repeat the stored order, so it is not
    // copied.
    if (!state.identity)
        state.rows = FView;
    state.currentRow = FCurRow;
    state.eof = FEof;
    state.bof = FBof;
    state.sortColumn = FSortColumn;
    // Lets RestoreView notice that rows have gone since, which would make the saved row numbers
    // wrong.
    state.storedRows = int(FRows.size());
    return state;
}

void TMemTable::RestoreView(const TViewState& state) {
    const TChangeGuard guard(*this);
    Cancel();
    FFilter = state.filter;
    FSortColumn = state.sortColumn < int(FFields.size()) ? state.sortColumn : -1;
    FView.clear();
    const int stored = int(FRows.size());
    if (stored < state.storedRows) {
        // Rows went away meanwhile: what was read cannot be put back; start again.
        FViewDirty = !identityView();
        FCurRow = -1;
        ensureView();
    } else {
        // The saved list is put back without running the filter or the sort again, so rows
        // appended meanwhile join it only at the next rebuild.
        if (!identityView())
            FView = state.rows;
        FViewDirty = false;
        FCurRow = state.currentRow;
        FEof = state.eof;
        FBof = state.bof;
        if (identityView()) {
            FCurRow = std::min(FCurRow, stored - 1);
            FCurPos = FCurRow;
        } else {
            // The position is worked out again from the row number; when that row is not in the
            // list, the first visible row becomes current.
            const auto it = std::find(FView.begin(), FView.end(), FCurRow);
            FCurPos = it != FView.end() ? int(it - FView.begin()) : (FView.empty() ? -1 : 0);
            FCurRow = FCurPos >= 0 ? FView[size_t(FCurPos)] : -1;
        }
    }
    notifyCurrent();
}

const TCell& TMemTable::CellAt(int row, int column) const {
    // A negative row means the active record, the edit buffer included. Other row numbers are
    // stored ones, not view positions, and at() raises when they are out of range.
    if (row < 0) {
        const TCell* record = activeRecord();
        return record ? record[column] : kNullCell;
    }
    return FRows.at(size_t(row)).at(size_t(column));
}

QVariant TMemTable::ValueAt(int row, int column) const {
    const TCell& cell = CellAt(row, column);
    const TFieldType type = FFields.at(size_t(column))->DataType();
    if (const auto* d = std::get_if<double>(&cell)) {
        // The stored day count leaves as a Qt date, a form that SetValue accepts back for the same
        // column.
        if (type == TFieldType::Date)
            return DateTimeToDate(*d);
        if (type == TFieldType::DateTime)
            return DateTimeToQDateTime(*d);
        return *d;
    }
    if (const auto* s = std::get_if<QString>(&cell))
        return *s;
    if (const auto* i = std::get_if<qint32>(&cell))
        return *i;
    if (const auto* b = std::get_if<bool>(&cell))
        return *b;
    // A null cell gives an invalid QVariant, which toCell turns into null again, so nulls survive
    // being copied through Value and SetValue.
    return {};
}

QString TMemTable::TextAt(int row, int column) const {
    return cellText(CellAt(row, column), FFields.at(size_t(column))->DataType());
}

// The file's columns recognised and kept as JSON, cells read as employees, causali, days and
// hours, the preview of changes and refusals, and the import written as one gesture.

#include "presenze/model/importazione/importazione.h"

#include "presenze/model/appunti.h"
#include "presenze/model/dipendentecompatto.h"
#include "presenze/model/documentopresenze.h"
#include "presenze/model/importazione/Timbrature.h"
#include "presenze/model/scritturaore.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace {

using TDisposizione = TMappaturaImport::TDisposizione;

// How many rows from the top may hold the names of the columns.
constexpr int kRigheIntestazione = 10;
// Days across are recognised from this many day columns.
constexpr int kMinColonneGiorni = 7;

// One shared empty cell, so that cella() can return a reference for a position the row does not
// hold. It is never written, and it lives as long as the program.
const TCellaFoglio kVuota;

// Rows come with their trailing empty cells dropped, so a column past the end is an ordinary empty
// cell and not an error. A negative column, which is how a mapping says it has none, reads as
// empty too. The reference points into `riga` and lasts no longer than that row.
const TCellaFoglio& cella(const TRigaFoglio& riga, int colonna) {
    return colonna >= 0 && std::size_t(colonna) < riga.size() ? riga[std::size_t(colonna)] : kVuota;
}

std::optional<long long> intero(double x) {
    // The checks come before the cast because casting a double outside the range of long long is
    // undefined. Up to 1e15 a double still holds each whole number exactly. So 7.0 gives 7, while
    // 7.5 and NaN give none.
    if (!std::isfinite(x) || x != std::floor(x) || std::abs(x) > 1e15)
        return std::nullopt;
    return static_cast<long long>(x);
}

// A cell as the clerk reads it in the file.
QString testo(const TCellaFoglio& c) {
    // Text is trimmed and the other types go through testoMostrato(), so a code typed as the
    // number 123 and one typed as the text " 123 " give the same key.
    if (c.tipo == TCellaFoglio::TTipo::Testo)
        return c.testo.trimmed();
    return foglio::testoMostrato(c);
}

// A cell that names an employee, a causale or a day: one covered by a merged cell reads as
// the merged value, as the sheet shows it.
TCellaFoglio cellaChiave(const TCellaFoglio& c) {
    // The result is a Testo cell because interoCella(), giornoCella() and testo() then treat the
    // merged value like typed text. Cells of hours must not pass through here: oreCella() has to
    // see Coperta in order to refuse them.
    if (c.tipo != TCellaFoglio::TTipo::Coperta)
        return c;
    TCellaFoglio t;
    t.tipo = TCellaFoglio::TTipo::Testo;
    t.testo = c.testo;
    return t;
}

// A whole number, or a text that is one: "0012" gives 12. The other types give none even though
// some carry a value in `numero`, so a percentage or a time is never taken for a code or a day.
std::optional<long long> interoCella(const TCellaFoglio& c) {
    if (c.tipo == TCellaFoglio::TTipo::Numero)
        return intero(c.numero);
    if (c.tipo != TCellaFoglio::TTipo::Testo)
        return std::nullopt;
    bool ok = false;
    const long long n = c.testo.trimmed().toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

// Digits and separators read one after the other.
class TCifre {
public:
    // Only a view is kept, so the text must outlive the reader. Each read moves the position
    // forward and nothing moves it back, so after a failed read the callers give up on the text.
    explicit TCifre(QStringView t) : FT(t) {}
    // From `minime` to `massime` digits; none when fewer or more.
    std::optional<int> numero(int minime, int massime) {
        int n = 0;
        FLette = 0;
        while (FI < FT.size() && FT[FI] >= u'0' && FT[FI] <= u'9') {
            // The run of digits is cut off as soon as it is longer than `massime`, so "12345" read
            // with a maximum of 4 gives none instead of 1234. The short maximums the callers pass
            // also keep `n` far from overflowing.
            if (++FLette > massime)
                return std::nullopt;
            n = n * 10 + (FT[FI++].unicode() - u'0');
        }
        return FLette >= minime ? std::optional(n) : std::nullopt;
    }
    // The next character (taken), or a null one at the end.
    QChar carattere() {
        // The null character returned at the end equals no separator, so callers can compare the
        // result without testing fine() first. FUltimo keeps it for a caller that compares one
        // character with several separators.
        FUltimo = FI < FT.size() ? FT[FI++] : QChar();
        return FUltimo;
    }
    QChar ultimo() const { return FUltimo; }
    // Digits counted by the last numero(), leading zeros included: this is how dataTesto() tells a
    // year of four digits from a day.
    int cifreLette() const { return FLette; }
    bool fine() const { return FI == FT.size(); }

private:
    QStringView FT;
    qsizetype FI = 0;
    int FLette = 0;
    QChar FUltimo;
};

// Hours written as text: a decimal number with a comma or a point ("7,5", ".5", "8"), or a
// time ("7:30", "07:30:00"). None for anything else.
std::optional<double> oreTesto(QStringView t) {
    // A colon decides which form is read. "7:30" gives 7 + 30/60 = 7.5 and "07:30:36" gives 7.51.
    // Two digits of hours are accepted up to 99 here; the limit on a day's hours is applied later,
    // by TLetturaRighe::ore().
    if (t.contains(u':')) {
        TCifre c(t);
        const std::optional<int> h = c.numero(1, 2);
        // carattere() consumes what it returns, so it must run only once the hour has been read,
        // and exactly once. The order of the conditions does that; swapping them would shift
        // everything read afterwards.
        const std::optional<int> m = h && c.carattere() == u':' ? c.numero(2, 2) : std::nullopt;
        if (!m || *m > 59)
            return std::nullopt;
        if (c.fine())
            return *h + *m / 60.0;
        const std::optional<int> sec = c.carattere() == u':' ? c.numero(2, 2) : std::nullopt;
        if (!sec || *sec > 59 || !c.fine())
            return std::nullopt;
        return *h + *m / 60.0 + *sec / 3600.0;
    }
    // [+-]? (digits ([.,] digits?)? | [.,] digits), at most 40 characters.
    if (t.isEmpty() || t.size() > 40)
        return std::nullopt;
    // The text is copied as plain ASCII with a point, because std::from_chars knows no decimal
    // comma and takes no QChar. "7,5" becomes "7.5" whatever the locale of the machine.
    char testo[48];
    qsizetype n = 0;
    qsizetype i = 0;
    if (t[0] == u'+' || t[0] == u'-')
        testo[n++] = char(t[i++].unicode());
    int cifre = 0;
    // Only one separator is accepted. With "1.234,5" the comma finds `punto` already set and the
    // text is refused, so a thousands separator can't silently change the amount.
    bool punto = false;
    for (; i < t.size(); ++i) {
        const char16_t ch = t[i].unicode();
        if (ch >= u'0' && ch <= u'9') {
            testo[n++] = char(ch);
            ++cifre;
        } else if ((ch == u'.' || ch == u',') && !punto) {
            testo[n++] = '.';
            punto = true;
        } else {
            return std::nullopt;
        }
    }
    // A sign or a separator alone, such as "-" or "+,", gets through the loop and is stopped here.
    if (cifre == 0)
        return std::nullopt;
    double x = 0;
    // std::from_chars accepts a leading minus but not a plus, so the plus is skipped. A negative
    // number is read as such and refused later with its own reason.
    const char* inizio = testo[0] == '+' ? testo + 1 : testo;
    const auto [fine, errore] = std::from_chars(inizio, testo + n, x);
    if (errore != std::errc() || fine != testo + n)
        return std::nullopt;
    return x;
}

// Hours: a number, a time, or a text with a decimal comma or point ("7,5") or a time
// ("7:30", "07:30:00"). None with `motivo` set when the cell holds none.
std::optional<double> oreCella(const TCellaFoglio& c, QString& motivo) {
    using TTipo = TCellaFoglio::TTipo;
    // This comes before the type is looked at, because the first cell of a merge is otherwise a
    // normal number. Its value spans several cells, so it can't be assigned to one day.
    if (c.unita || c.tipo == TTipo::Coperta) {
        motivo = QStringLiteral("Celle unite: lo stesso valore copre più celle.");
        return std::nullopt;
    }
    switch (c.tipo) {
    case TTipo::Numero:
    case TTipo::Ora:
        return c.numero;
    case TTipo::Percentuale:
        motivo = QStringLiteral("La cella ha il formato percentuale, non ore.");
        return std::nullopt;
    case TTipo::Valuta:
        motivo = QStringLiteral("La cella ha il formato valuta, non ore.");
        return std::nullopt;
    case TTipo::Data:
        motivo = QStringLiteral("La cella è una data, non ore.");
        return std::nullopt;
    default:
        break;
    }
    // Set in advance for both an empty cell and a text oreTesto() can't read. It stays set when
    // the text is read well, so callers must test the result and not `motivo`.
    motivo = QStringLiteral("Non è un numero.");
    if (c.tipo != TTipo::Testo)
        return std::nullopt;
    return oreTesto(QStringView(c.testo).trimmed());
}

// A date written as text: dd/mm/yyyy (also with "-" or "."), yyyy-mm-dd.
QDate dataTesto(QStringView t) {
    TCifre c(t);
    // The number of digits in the first field chooses the order: four mean year first, one or two
    // mean day first. "2024-03-05" and "5/3/2024" both give 5 March 2024. A number alone, like
    // "15", is no date, which leaves it to giornoCella() to read as a day.
    const std::optional<int> a = c.numero(1, 4);
    if (!a || c.fine())
        return {};
    const QChar sep = c.carattere();
    if (c.cifreLette() == 4) {
        // yyyy-mm-dd
        const std::optional<int> m = sep == u'-' ? c.numero(1, 2) : std::nullopt;
        const std::optional<int> g = m && c.carattere() == u'-' ? c.numero(1, 2) : std::nullopt;
        // The fields are checked only for their digits. QDate itself turns an impossible date,
        // such as 2024-02-31, into an invalid one, so callers must test isValid().
        return g && c.fine() ? QDate(*a, *m, *g) : QDate();
    }
    if (c.cifreLette() > 2 || (sep != u'/' && sep != u'.' && sep != u'-'))
        return {};
    const std::optional<int> m = c.numero(1, 2);
    // carattere() takes the second separator once and ultimo() looks at the same one again, so the
    // call to carattere() must stay first. The second separator may differ from the first. The
    // year needs four digits: "05/03/24" gives no date.
    const std::optional<int> y =
        m && (c.carattere() == u'/' || c.ultimo() == u'.' || c.ultimo() == u'-') ? c.numero(4, 4)
                                                                                 : std::nullopt;
    return y && c.fine() ? QDate(*y, *m, *a) : QDate();
}

// The day of the month `mese` a cell names: a date of that month, or a day number. None with
// `motivo` set when it names none.
std::optional<int> giornoCella(const TCellaFoglio& c, const QDate& mese, QString* motivo) {
    QDate data;
    if (c.tipo == TCellaFoglio::TTipo::Data)
        data = c.data;
    else if (c.tipo == TCellaFoglio::TTipo::Testo)
        data = dataTesto(QStringView(c.testo).trimmed());
    // Without a full date the cell may still be a bare day number. In April "30" gives 30, while
    // "31" is a number out of range and gets a different reason from a text that is no number at
    // all.
    if (!data.isValid()) {
        const std::optional<long long> n = interoCella(c);
        if (n && *n >= 1 && *n <= mese.daysInMonth())
            return int(*n);
        if (motivo != nullptr)
            *motivo =
                n ? QStringLiteral("Giorno fuori dal mese.") : QStringLiteral("Data non valida.");
        return std::nullopt;
    }
    // A full date must match both year and month: the same month of another year is refused, not
    // reduced to its day number.
    if (data.year() != mese.year() || data.month() != mese.month()) {
        if (motivo != nullptr)
            *motivo = QStringLiteral("Data fuori dal mese.");
        return std::nullopt;
    }
    return data.day();
}

// A header as compared: lower case, separators as spaces.
QString nome(const TCellaFoglio& c) {
    if (c.tipo != TCellaFoglio::TTipo::Testo)
        return {};
    // "Cod._Fiscale" becomes "cod fiscale": the separators turn into spaces and simplified() joins
    // the repeated ones. Slashes stay. The names compared below must be written in this normal
    // form or they will never match.
    QString t = c.testo.toLower();
    for (QChar& ch : t) {
        if (ch == QLatin1Char('.') || ch == QLatin1Char('_') || ch == QLatin1Char('-'))
            ch = QLatin1Char(' ');
    }
    return t.simplified();
}

bool unoDi(const QString& t, std::initializer_list<const char*> nomi) {
    // The whole name must be equal, so a header like "data assunzione" is not mistaken for the
    // date column.
    return std::any_of(nomi.begin(), nomi.end(),
                       [&t](const char* n) { return t == QLatin1String(n); });
}

bool eCausale(const QString& t) {
    // "causale" matches anywhere in the header, the other names only as a whole. When several
    // columns match, riconosciMappatura() keeps the leftmost.
    return t.contains(QLatin1String("causale")) || unoDi(t, {"voce", "cod voce", "codice voce"});
}

bool eDipendente(const QString& t) {
    return t.contains(QLatin1String("dipendente")) ||
           unoDi(t, {"codice", "matricola", "codice fiscale", "cf", "cod fiscale", "employee",
                     "badge", "id utente", "user id"});
}

bool eDataOra(const QString& t) {
    // The forms with a slash are listed apart because nome() leaves slashes in place, while
    // "Data-Ora" and "data_ora" both arrive here as "data ora".
    return unoDi(t, {"data e ora", "data ora", "data/ora", "dataora", "date time", "datetime",
                     "timestamp", "timbratura", "data timbratura", "data e ora timbratura"});
}

bool eOra(const QString& t) {
    return unoDi(t, {"ora", "orario", "time", "ora timbratura"});
}

bool eVerso(const QString& t) {
    return unoDi(
        t, {"verso", "entrata/uscita", "entrata uscita", "e/u", "i/u", "in/out", "direzione"});
}

bool eData(const QString& t) {
    return unoDi(t, {"data", "giorno", "date", "day", "gg"});
}

bool eOre(const QString& t) {
    return unoDi(t, {"ore", "hours", "quantità", "quantita", "n ore", "numero ore"});
}

// A time of day as text, "h:mm" or "hh:mm:ss": its minute, the seconds dropped.
std::optional<int> minutoTesto(QStringView t) {
    // Unlike oreTesto(), this is a time of day, so 23:59 is the last one and "24:00" is refused.
    // "07:30:45" gives 7 * 60 + 30 = 450.
    TCifre c(t);
    const std::optional<int> h = c.numero(1, 2);
    const std::optional<int> m = h && c.carattere() == u':' ? c.numero(2, 2) : std::nullopt;
    if (!m || *h > 23 || *m > 59)
        return std::nullopt;
    if (c.fine())
        return *h * 60 + *m;
    const std::optional<int> sec = c.carattere() == u':' ? c.numero(2, 2) : std::nullopt;
    if (!sec || *sec > 59 || !c.fine())
        return std::nullopt;
    return *h * 60 + *m;
}

// A date and a time as text (dataTesto, minutoTesto), between them spaces or a "T".
std::optional<std::pair<QDate, int>> dataOraTesto(QStringView t) {
    t = t.trimmed();
    // The first space splits the date from the time. A "T" counts only at index 10, right after a
    // date of ten characters: "2024-03-05T07:30" gives 5 March 2024 and minute 450.
    qsizetype i = t.indexOf(u' ');
    if (i < 0 && t.size() > 10 && t[10] == u'T')
        i = 10;
    if (i < 0)
        return std::nullopt;
    const QDate d = dataTesto(t.left(i));
    const std::optional<int> m = minutoTesto(t.mid(i + 1).trimmed());
    if (!d.isValid() || !m)
        return std::nullopt;
    return std::pair(d, *m);
}

// The minute of a time cell (a time, or a text "hh:mm[:ss]"); none with `motivo` set.
std::optional<int> minutoCella(const TCellaFoglio& c, QString& motivo) {
    // Set before the checks and left set on success too, so the caller must look at the result.
    motivo = QStringLiteral("Orario non valido.");
    if (c.tipo == TCellaFoglio::TTipo::Ora) {
        // Hours held as a fraction may fall just short of the minute. 7:35 can come as 27299.9999
        // seconds, which plain truncation would turn into 7:34; rounded to 27300 it gives minute
        // 455.
        const double secondi = std::round(c.numero * 3600);
        // A cell of type Ora may also hold a duration, so 24:00 and 30:00 are refused as times of
        // day. The test on finite values must come before the cast to int.
        if (!std::isfinite(secondi) || secondi < 0 || secondi >= 86400)
            return std::nullopt;
        return int(secondi) / 60;
    }
    if (c.tipo != TCellaFoglio::TTipo::Testo)
        return std::nullopt;
    return minutoTesto(QStringView(c.testo).trimmed());
}

// The date of a cell: a date, or a text dataTesto reads; invalid when none.
QDate dataCella(const TCellaFoglio& c) {
    // Unlike giornoCella(), the date may belong to another month and a bare day number is not
    // accepted.
    if (c.tipo == TCellaFoglio::TTipo::Data)
        return c.data;
    if (c.tipo == TCellaFoglio::TTipo::Testo)
        return dataTesto(QStringView(c.testo).trimmed());
    return {};
}

bool stesseOre(double a, double b) {
    // Hours are compared in whole hundredths, so 7.333 and 7.33 are both 733 and count as the
    // same. Both values must be finite for llround.
    return std::llround(a * 100) == std::llround(b * 100);
}

} // namespace

bool TMappaturaImport::isCompleta() const {
    // Punches need only the employee and the date. A negative colonnaOra means that the date's
    // cell holds the time too, and a negative colonnaVerso that the file gives no direction; both
    // pass the comparisons because colonnaData is at least 0. The causale comes from the rules, so
    // it is not required here.
    if (disposizione == TDisposizione::Timbrature)
        return colonnaDipendente >= 0 && colonnaData >= 0 && colonnaOra != colonnaData &&
               colonnaVerso != colonnaData && colonnaDipendente != colonnaData;
    if (colonnaDipendente < 0 || colonnaCausale < 0)
        return false;
    // One row per day needs a date and an hours column; days across need at least one day column
    // instead.
    return disposizione == TDisposizione::PerGiorno ? colonnaData >= 0 && colonnaOre >= 0
                                                    : !colonneGiorni.empty();
}

namespace {

// These words are stored in the kept mapping and compared literally by daJson(). Changing one
// makes the mappings already kept unreadable.
const char* nomeDisposizione(TDisposizione d) {
    switch (d) {
    case TDisposizione::PerGiorno:
        return "per giorno";
    case TDisposizione::GiorniInColonna:
        return "giorni in colonna";
    case TDisposizione::Timbrature:
        break;
    }
    return "timbrature";
}

} // namespace

TJson TMappaturaImport::comeJson() const {
    TJson j{{"disposizione", nomeDisposizione(disposizione)},
            {"intestazione", rigaIntestazione},
            {"dipendente", colonnaDipendente},
            {"causale", colonnaCausale},
            {"data", colonnaData},
            {"ore", colonnaOre},
            {"ora", colonnaOra},
            {"verso", colonnaVerso},
            {"foglio", foglio.toStdString()},
            {"regole", regole.comeJson()}};
    // Pairs in an array, because the keys of a JSON object can only be strings. [[3,1],[4,2]] says
    // that column 3 is day 1 and column 4 is day 2.
    TJson giorni = TJson::array();
    for (const auto& [colonna, giorno] : colonneGiorni)
        giorni.push_back(TJson::array({colonna, giorno}));
    j["giorni"] = std::move(giorni);
    return j;
}

std::optional<TMappaturaImport> TMappaturaImport::daJson(const TJson& j) {
    // Reads back what comeJson() writes. A field with a bad type or range refuses the whole
    // mapping instead of being replaced by a default, since a wrong column would send hours to the
    // wrong place.
    if (!j.is_object())
        return std::nullopt;
    // -1 is a valid value, meaning no such column. The range is tested on the long long, before
    // the cast to int could cut it.
    const auto numero = [&j](const char* k) -> std::optional<int> {
        const auto it = j.find(k);
        if (it == j.end() || !it->is_number_integer())
            return std::nullopt;
        const long long n = it->get<long long>();
        return n >= -1 && n < 100000 ? std::optional(int(n)) : std::nullopt;
    };
    TMappaturaImport m;
    const auto d = j.find("disposizione");
    if (d == j.end() || !d->is_string())
        return std::nullopt;
    if (*d == "per giorno")
        m.disposizione = TDisposizione::PerGiorno;
    else if (*d == "giorni in colonna")
        m.disposizione = TDisposizione::GiorniInColonna;
    else if (*d == "timbrature")
        m.disposizione = TDisposizione::Timbrature;
    else
        return std::nullopt;
    const auto intestazione = numero("intestazione");
    const auto dipendente = numero("dipendente");
    const auto causale = numero("causale");
    const auto data = numero("data");
    const auto ore = numero("ore");
    // All five keys must be there in each layout; the columns a layout does not use are written as
    // -1.
    if (!intestazione || !dipendente || !causale || !data || !ore)
        return std::nullopt;
    m.rigaIntestazione = *intestazione;
    m.colonnaDipendente = *dipendente;
    m.colonnaCausale = *causale;
    m.colonnaData = *data;
    m.colonnaOre = *ore;
    // Kept before punches were read: absent.
    for (const auto& [k, colonna] : {std::pair("ora", &m.colonnaOra), {"verso", &m.colonnaVerso}}) {
        // A missing key leaves the field at its default, while a key present with a bad value
        // refuses the mapping. The rules and the sheet's name below follow the same rule.
        if (j.contains(k)) {
            const std::optional<int> n = numero(k);
            if (!n)
                return std::nullopt;
            *colonna = *n;
        }
    }
    if (const auto r = j.find("regole"); r != j.end()) {
        std::optional<TRegoleTimbrature> regole = TRegoleTimbrature::daJson(*r);
        if (!regole)
            return std::nullopt;
        m.regole = std::move(*regole);
    }
    if (const auto f = j.find("foglio"); f != j.end()) {
        if (!f->is_string())
            return std::nullopt;
        m.foglio = QString::fromStdString(f->get<std::string>());
    }
    if (const auto g = j.find("giorni"); g != j.end() && g->is_array()) {
        for (const TJson& e : *g) {
            if (!e.is_array() || e.size() != 2 || !e[0].is_number_integer() ||
                !e[1].is_number_integer())
                return std::nullopt;
            const long long c = e[0].get<long long>();
            const long long giorno = e[1].get<long long>();
            // Days up to 31 are accepted without looking at a month, because none is known here.
            // TLetturaRighe::leggi() checks each day against the month being imported.
            if (c < 0 || c >= 100000 || giorno < 1 || giorno > 31)
                return std::nullopt;
            m.colonneGiorni[int(c)] = int(giorno);
        }
    }
    // Fields that are valid one by one may still not make a usable mapping, for example days
    // across without a day column, so the whole is checked last.
    return m.isCompleta() ? std::optional(m) : std::nullopt;
}

std::map<int, int> colonneGiorni(const TFoglio& foglio, int riga, const QDate& mese) {
    std::map<int, int> out;
    // A row outside the sheet, -1 for no header included, gives no columns rather than an error.
    if (riga < 0 || riga >= int(foglio.righe.size()))
        return out;
    const TRigaFoglio& r = foglio.righe[std::size_t(riga)];
    for (int c = 0; c < int(r.size()); ++c) {
        // Most headers may name no day, so no reason is asked for. A bare number from 1 to the
        // month's last day counts as a day whatever it meant in the file.
        if (const std::optional<int> g = giornoCella(r[std::size_t(c)], mese, nullptr))
            out.emplace(c, *g);
    }
    return out;
}

QString nomeColonna(int colonna) {
    QString nome;
    // Letters count in base 26 without a zero, hence the n - 1 at both steps. Column 27 starts
    // with n = 28: 27 % 26 = 1 gives B, then n = 27 / 26 = 1 gives A, so "AB". Column 25 is "Z"
    // and 26 is "AA"; -1 gives an empty name.
    for (int n = colonna + 1; n > 0; n = (n - 1) / 26)
        nome.prepend(QChar(u'A' + (n - 1) % 26));
    return nome;
}

std::optional<TMappaturaImport> riconosciMappatura(const TFoglio& foglio, const QDate& mese) {
    const int righe = std::min<int>(int(foglio.righe.size()), kRigheIntestazione);
    for (int r = 0; r < righe; ++r) {
        const TRigaFoglio& riga = foglio.righe[std::size_t(r)];
        // Each row starts from a new mapping, so names found on two different rows are never
        // combined. The first row that gives a complete mapping wins.
        TMappaturaImport m;
        m.rigaIntestazione = r;
        int dataOra = -1;
        int ora = -1;
        int verso = -1;
        for (int c = 0; c < int(riga.size()); ++c) {
            const TCellaFoglio& x = riga[std::size_t(c)];
            // Each column gets at most one role and the tests run in a fixed order, names before
            // days. A text like "1" or "01/03/2024" matches no name and so reaches giornoCella()
            // at the end, as typed dates and numbers do.
            const QString t = nome(x);
            // The causale's code first: "codice causale" names no employee.
            if (!t.isEmpty() && eCausale(t)) {
                // Here and in the branches below, the leftmost column with a role keeps it; later
                // ones are ignored.
                if (m.colonnaCausale < 0)
                    m.colonnaCausale = c;
            } else if (!t.isEmpty() && eDipendente(t)) {
                if (m.colonnaDipendente < 0)
                    m.colonnaDipendente = c;
            } else if (!t.isEmpty() && eData(t)) {
                if (m.colonnaData < 0)
                    m.colonnaData = c;
            } else if (!t.isEmpty() && eOre(t)) {
                if (m.colonnaOre < 0)
                    m.colonnaOre = c;
            } else if (!t.isEmpty() && eOra(t)) {
                if (ora < 0)
                    ora = c;
            } else if (!t.isEmpty() && eDataOra(t)) {
                if (dataOra < 0)
                    dataOra = c;
            } else if (!t.isEmpty() && eVerso(t)) {
                if (verso < 0)
                    verso = c;
            } else if (const std::optional<int> g = giornoCella(x, mese, nullptr)) {
                m.colonneGiorni.emplace(c, *g);
            }
        }
        // An employee and a moment but no hours: the rows are punches. A column of hours rules
        // this out, so a sheet with date, time and hours is not read as a clock's file.
        if (m.colonnaDipendente >= 0 && m.colonnaOre < 0 &&
            (dataOra >= 0 || (m.colonnaData >= 0 && ora >= 0))) {
            m.disposizione = TDisposizione::Timbrature;
            m.colonneGiorni.clear();
            m.colonnaCausale = -1;
            // A column with date and time together is preferred to a separate date.
            // leggiTimbrature() takes the time from the date's cell when colonnaOra is negative,
            // so colonnaOra is set only in the other case.
            if (dataOra >= 0)
                m.colonnaData = dataOra;
            else
                m.colonnaOra = ora;
            m.colonnaVerso = verso;
            return m;
        }
        // With both a date and an hours column the row is judged as one day per row only. Numbers
        // elsewhere in the header that looked like days are dropped. If the employee or the
        // causale is missing, the search goes on with the next row.
        if (m.colonnaData >= 0 && m.colonnaOre >= 0) {
            m.colonneGiorni.clear();
            if (m.isCompleta())
                return m;
        } else if (int(m.colonneGiorni.size()) >= kMinColonneGiorni) {
            m.disposizione = TDisposizione::GiorniInColonna;
            if (m.isCompleta())
                return m;
        }
    }
    // A time clock's log: the first line that is not empty is a code, then a date and time.
    for (int r = 0; r < righe; ++r) {
        const TRigaFoglio& riga = foglio.righe[std::size_t(r)];
        if (riga.empty())
            continue;
        // Only the first row with cells decides: the loop either breaks or returns on it. Without
        // column names the positions are fixed, the code in column 0 and date with time in column
        // 1.
        const TCellaFoglio& data = cella(riga, 1);
        if (testo(cella(riga, 0)).isEmpty() || data.tipo != TCellaFoglio::TTipo::Testo ||
            !dataOraTesto(data.testo))
            break;
        TMappaturaImport m;
        m.disposizione = TDisposizione::Timbrature;
        m.colonnaDipendente = 0;
        m.colonnaData = 1;
        return m;
    }
    return std::nullopt;
}

int foglioDaProporre(const TCartella& cartella, const QDate& mese, const QString& nome) {
    for (int i = 0; i < int(cartella.fogli.size()); ++i) {
        // The name test skips an empty `nome`, because the sheet of a CSV has an empty name as
        // well and would match it.
        if (!nome.isEmpty() && cartella.fogli[std::size_t(i)].nome == nome)
            return i;
    }
    for (int i = 0; i < int(cartella.fogli.size()); ++i) {
        if (riconosciMappatura(cartella.fogli[std::size_t(i)], mese))
            return i;
    }
    // When no sheet is recognised the first one is proposed all the same; -1 means there is no
    // sheet.
    return cartella.fogli.empty() ? -1 : 0;
}

QString TAnteprimaImport::rifiutiComeTesto() const {
    QList<QStringList> righe{{QStringLiteral("Riga"), QStringLiteral("Colonna"),
                              QStringLiteral("Contenuto"), QStringLiteral("Motivo")}};
    // A refusal of a whole row carries column 0, shown here as an empty field. Rows and columns in
    // a refusal count from 1.
    for (const TRifiutoImport& r : rifiuti)
        righe.append({QString::number(r.rigaFile),
                      r.colonnaFile > 0 ? QString::number(r.colonnaFile) : QString(), r.testo,
                      r.motivo});
    return appunti::scriviTsv(righe);
}

namespace {

// A cell of hours of the file, for a cell of the month.
struct TVoceImport {
    // 0-based, like `colonna`. Refusals and changes carry file rows counted from 1, so 1 is added
    // wherever an entry becomes one of them.
    int riga;
    int colonna; // 0-based, of the hours
    int dipendente;
    int giorno;
    int causale;
    double ore;
    // The cell as shown in the file, kept so that a refusal decided later can quote it without
    // going back to the sheet.
    QString testoOre;
};

// The month's employees by code and by codice fiscale, from their compact forms.
class TIndiceDipendenti {
public:
    explicit TIndiceDipendenti(const TDocumentoPresenze& documento) {
        // From the last, so that the first of two with the same code wins.
        for (int i = documento.numeroDipendenti() - 1; i >= 0; --i) {
            if (const TDipendenteCompatto* c = documento.compatto(i)) {
                // Blank codes are left out, otherwise a cell without a code could find an employee
                // who has none. The values are indexes into the document, good only while its
                // employees stay as they are.
                if (!c->codice.trimmed().isEmpty())
                    FPerCodice.insert(c->codice.trimmed(), i);
                if (!c->codiceFiscale.trimmed().isEmpty())
                    FPerCodiceFiscale.insert(c->codiceFiscale.trimmed().toUpper(), i);
            }
        }
    }

    // The employee a cell names by his code, else by his codice fiscale; -1 when none.
    int trova(const QString& chiave) const {
        // The code must match exactly, while the codice fiscale is compared in upper case on both
        // sides. A key that is one employee's code and another's codice fiscale goes to the first.
        const int i = FPerCodice.value(chiave, -1);
        return i >= 0 ? i : FPerCodiceFiscale.value(chiave.toUpper(), -1);
    }

private:
    QHash<QString, int> FPerCodice;
    QHash<QString, int> FPerCodiceFiscale;
};

bool rigaVuota(const TRigaFoglio& riga) {
    // Blank text counts as empty, but a covered cell does not: a row lying under a merge still
    // holds something and is read. A row without cells is empty too.
    return std::all_of(riga.begin(), riga.end(), [](const TCellaFoglio& c) {
        return c.tipo == TCellaFoglio::TTipo::Vuota ||
               (c.tipo == TCellaFoglio::TTipo::Testo && c.testo.trimmed().isEmpty());
    });
}

// The rows of the file read into cells of hours by the mapping; what cannot be taken is
// refused, with the reason.
class TLetturaRighe {
public:
    TLetturaRighe(const TMappaturaImport& m, const QDate& mese, const TIndiceDipendenti& indice,
                  std::vector<TRifiutoImport>& rifiuti)
        : FM(m), FMese(mese), FIndice(indice), FRifiuti(rifiuti) {}

    // The row `r` of the file, `riga`; `nascosta` when the file hides it.
    void leggi(int r, const TRigaFoglio& riga, bool nascosta) {
        // Blank rows go first, so a hidden row without content causes no refusal.
        if (rigaVuota(riga))
            return;
        if (nascosta) {
            const TCellaFoglio cd = cellaChiave(cella(riga, FM.colonnaDipendente));
            // Column 0 because the refusal concerns the row and not one of its cells. The employee
            // is quoted to help find the row.
            FRifiuti.push_back({r + 1, 0, testo(cd), QStringLiteral("Riga nascosta nel file.")});
            return;
        }
        const TCellaFoglio cd = cellaChiave(cella(riga, FM.colonnaDipendente));
        const QString chiave = testo(cd);
        const int dipendente = FIndice.trova(chiave);
        if (dipendente < 0) {
            rifiuta(r, FM.colonnaDipendente, &cd,
                    chiave.isEmpty() ? QStringLiteral("Dipendente mancante.")
                                     : QStringLiteral("Dipendente sconosciuto."));
            return;
        }
        const TCellaFoglio cc = cellaChiave(cella(riga, FM.colonnaCausale));
        const std::optional<long long> causale = interoCella(cc);
        // Beyond refusing nonsense, this range makes the later casts to int exact and keeps the
        // causale within the bits ripetute() gives it.
        if (!causale || *causale < 1 || *causale > 999999) {
            rifiuta(r, FM.colonnaCausale, &cc, QStringLiteral("Codice causale non valido."));
            return;
        }
        if (FM.disposizione == TDisposizione::PerGiorno) {
            const TCellaFoglio cg = cellaChiave(cella(riga, FM.colonnaData));
            QString motivo;
            const std::optional<int> giorno = giornoDi(cg, motivo);
            if (!giorno) {
                rifiuta(r, FM.colonnaData, &cg, motivo);
                return;
            }
            // Taken as it is, without cellaChiave(), so that a merged value is refused instead of
            // being counted once for each row it covers. In this layout an empty hours cell is
            // refused as well.
            const TCellaFoglio& co = cella(riga, FM.colonnaOre);
            if (const std::optional<double> x = ore(r, FM.colonnaOre, co))
                FVoci.push_back(
                    {r, FM.colonnaOre, dipendente, *giorno, int(*causale), *x, testo(co)});
            return;
        }
        // One row gives an entry for each filled day. A refused cell does not stop the others,
        // unlike a bad employee or causale, which drops the row.
        for (const auto& [colonna, giorno] : FM.colonneGiorni) {
            const TCellaFoglio& co = cella(riga, colonna);
            if (testo(co).isEmpty())
                continue; // nothing for that day
            // Tested after the empty cells, so a mapping with a column for day 31 can be used in
            // April: the column is refused only where it holds something.
            if (giorno > FMese.daysInMonth()) {
                rifiuta(r, colonna, &co, QStringLiteral("Giorno fuori dal mese."));
                continue;
            }
            if (const std::optional<double> x = ore(r, colonna, co))
                FVoci.push_back({r, colonna, dipendente, giorno, int(*causale), *x, testo(co)});
        }
    }

    // The cells of hours read, in the file's order.
    const std::vector<TVoceImport>& voci() const { return FVoci; }

private:
    // giornoCella(), the day of each text read once: a file repeats the month's dates.
    std::optional<int> giornoDi(const TCellaFoglio& c, QString& motivo) {
        if (c.tipo != TCellaFoglio::TTipo::Testo)
            return giornoCella(c, FMese, &motivo);
        // The reason is remembered with the result, so a bad date repeated on many rows gets the
        // same message each time. The key is the raw text, before trimming.
        if (const auto it = FGiorni.constFind(c.testo); it != FGiorni.constEnd()) {
            motivo = it->second;
            return it->first;
        }
        const std::optional<int> giorno = giornoCella(c, FMese, &motivo);
        // Past the limit new texts are simply read each time. The result is the same and the
        // memory stays bounded on a file where each text is different.
        if (FGiorni.size() < kGiorniRicordati)
            FGiorni.insert(c.testo, {giorno, motivo});
        return giorno;
    }

    void rifiuta(int riga, int colonna, const TCellaFoglio* c, QString motivo) {
        // The one place in this class that turns the 0-based row and column of a cell into those
        // of a refusal, which count from 1.
        FRifiuti.push_back({riga + 1, colonna + 1, c ? testo(*c) : QString(), std::move(motivo)});
    }

    // The hours of a cell: none, refused, when they cannot be taken.
    std::optional<double> ore(int riga, int colonna, const TCellaFoglio& c) {
        QString motivo;
        const std::optional<double> x = oreCella(c, motivo);
        // NaN would pass both comparisons below, so it must be stopped here. A number cell returns
        // from oreCella() without setting `motivo`, which is why a value that is not finite gets
        // its reason here.
        if (!x || !std::isfinite(*x)) {
            rifiuta(riga, colonna, &c, x ? QStringLiteral("Non è un numero.") : motivo);
            return std::nullopt;
        }
        if (*x < 0) {
            rifiuta(riga, colonna, &c, QStringLiteral("Ore negative."));
            return std::nullopt;
        }
        // Exactly the maximum is accepted. The limit is on one cell, not on the sum of a day's
        // causali.
        if (*x > C_OreGiornoMassime) {
            rifiuta(riga, colonna, &c, QStringLiteral("Più di 24 ore."));
            return std::nullopt;
        }
        return *x;
    }

    const TMappaturaImport& FM;
    const QDate FMese;
    const TIndiceDipendenti& FIndice;
    std::vector<TRifiutoImport>& FRifiuti;
    std::vector<TVoceImport> FVoci;
    // Texts of dates read, at most kGiorniRicordati of them.
    static constexpr qsizetype kGiorniRicordati = 1024;
    QHash<QString, std::pair<std::optional<int>, QString>> FGiorni;
};

// For each cell of hours, why it is refused when another one is for the same cell of the
// month (neither is taken); empty for the others.
std::vector<QString> ripetute(const std::vector<TVoceImport>& voci) {
    // dipendente, giorno, causale → the first row, how many times.
    const auto chiave = [](const TVoceImport& v) {
        // The employee takes the upper 32 bits, the causale the bits from the fifth up, and the
        // day the lowest five, enough for 1 to 31. Causale 10 on day 3 gives 10 * 32 + 3 = 323 in
        // the lower half. A causale must stay below 2^27 or it would run into the employee's bits.
        return (std::uint64_t(std::uint32_t(v.dipendente)) << 32) |
               (std::uint64_t(std::uint32_t(v.causale)) << 5) | std::uint64_t(v.giorno & 31);
    };
    std::unordered_map<std::uint64_t, std::pair<int, int>> celle;
    celle.reserve(voci.size());
    for (const TVoceImport& v : voci) {
        // try_emplace leaves an existing entry alone, so the first row stays and only the count
        // grows. Counting needs its own pass: the first entry can't know yet that another one
        // follows.
        const auto [it, nuova] = celle.try_emplace(chiave(v), v.riga, 0);
        ++it->second.second;
    }
    std::vector<QString> motivi(voci.size());
    for (std::size_t i = 0; i < voci.size(); ++i) {
        const TVoceImport& v = voci[i];
        const auto& [prima, volte] = celle.at(chiave(v));
        if (volte <= 1)
            continue;
        // With the same cell at file rows 5 and 9, row 9 points to row 5 and row 5 says that the
        // other comes later. The hours are not compared, so two equal values are refused too.
        motivi[i] = prima != v.riga
                        ? QStringLiteral("La stessa cella è anche alla riga %1.").arg(prima + 1)
                        : QStringLiteral("La stessa cella è anche più avanti nel file.");
    }
    return motivi;
}

// What a cell of hours would change in the month for the employee `c`; none, with `motivo`
// set, when the cell cannot be written or the causale is not his. `contratti` keeps the
// contract of each employee's first day, once looked up.
std::optional<TModificaImport> modifica(const TVoceImport& v, const TDipendenteCompatto& c,
                                        TDocumentoPresenze& documento, TScritturaOre& scrittura,
                                        std::uint32_t giorni, std::map<int, int>& contratti,
                                        QString& motivo) {
    motivo = scrittura.motivoRifiuto(c, v.giorno, giorni);
    if (!motivo.isEmpty())
        return std::nullopt;
    // Bit n stands for day n, so day 3 is tested with 8. The shift is made on an unsigned value
    // because day 31 uses the top bit.
    if ((c.conContratto & (std::uint32_t(1) << v.giorno)) == 0) {
        motivo = QStringLiteral("Giorno senza contratto.");
        return std::nullopt;
    }
    // `prima` starts at 0 and stays so when the employee does not have the causale yet. Zero hours
    // for such a causale therefore end as unchanged and add nothing.
    TModificaImport mod{v.riga + 1, v.dipendente, v.giorno, v.causale, 0, v.ore, false, false};
    const auto trovata =
        std::find_if(c.causali.begin(), c.causali.end(),
                     [&v](const TDipendenteCompatto::TCausale& x) { return x.cod == v.causale; });
    if (trovata != c.causali.end()) {
        mod.prima = trovata->ore[std::size_t(v.giorno)];
        // This flag decides the writing order in importa().
        mod.ordinaria = trovata->tipo == TC_OreOrdinarie && !trovata->decOrd;
        return mod;
    }
    auto it = contratti.find(v.dipendente);
    if (it == contratti.end()) {
        // The full employee is fetched only when the causale is not among his own, and once per
        // employee thanks to `contratti`. If he can't be had, the contract is noted as 0.
        const std::optional<TObjDipendente> o = documento.dipendente(v.dipendente);
        it = contratti.emplace(v.dipendente, o ? o->getCCNL(o->primoGiorno()) : 0).first;
    }
    const std::optional<TRegoleCausale> regole =
        scrittura.catalogo().causale(it->second, v.causale);
    // No rules means that the causale could not be checked, so the catalogue's error is reported.
    // A causale that is known but not in the contract is a different refusal, just below.
    if (!regole) {
        motivo = QStringLiteral("Causale %1 non verificata: %2")
                     .arg(v.causale)
                     .arg(scrittura.catalogo().primoErrore());
        return std::nullopt;
    }
    if (!regole->delContratto) {
        motivo =
            QStringLiteral("Causale %1 non prevista dal contratto del dipendente.").arg(v.causale);
        return std::nullopt;
    }
    mod.causaleAggiunta = true;
    mod.ordinaria = regole->tipo == TC_OreOrdinarie;
    return mod;
}

// The punches of the file's rows by the mapping; a row that cannot be read is refused.
std::vector<TTimbratura> leggiTimbrature(const TFoglio& foglio, const TMappaturaImport& m,
                                         std::vector<TRifiutoImport>& rifiuti) {
    std::vector<TTimbratura> out;
    out.reserve(foglio.righe.size());
    const auto rifiuta = [&rifiuti](int r, int colonna, const TCellaFoglio& c, QString motivo) {
        rifiuti.push_back({r + 1, colonna + 1, testo(c), std::move(motivo)});
    };
    // A rigaIntestazione of -1 makes the reading start from the first row, as a file without
    // column names needs.
    for (int r = m.rigaIntestazione + 1; r < int(foglio.righe.size()); ++r) {
        const TRigaFoglio& riga = foglio.righe[std::size_t(r)];
        if (rigaVuota(riga))
            continue;
        const TCellaFoglio cd = cellaChiave(cella(riga, m.colonnaDipendente));
        const QString chiave = testo(cd);
        if (foglio.isNascosta(r)) {
            rifiuti.push_back({r + 1, 0, chiave, QStringLiteral("Riga nascosta nel file.")});
            continue;
        }
        // Only a missing key is refused here. One that matches no employee still becomes a punch
        // under the key as written, since this function does not know the employees.
        if (chiave.isEmpty()) {
            rifiuta(r, m.colonnaDipendente, cd, QStringLiteral("Dipendente mancante."));
            continue;
        }
        TTimbratura t{chiave, {}, 0, TVerso::Nessuno, r + 1};
        const TCellaFoglio& cdata = cella(riga, m.colonnaData);
        // Without a column for the time, one cell must give both: a text dataOraTesto() reads, or
        // a date cell with a valid time of day. Seconds are dropped, so 07:30:45 is minute 450. A
        // date cell without a time gets its own message, because changing the format of the column
        // cures it.
        if (m.colonnaOra < 0) {
            const bool data = cdata.tipo == TCellaFoglio::TTipo::Data;
            const std::optional<std::pair<QDate, int>> d =
                cdata.tipo == TCellaFoglio::TTipo::Testo ? dataOraTesto(cdata.testo)
                : data && cdata.ora.isValid()
                    ? std::optional(
                          std::pair(cdata.data, cdata.ora.msecsSinceStartOfDay() / 60'000))
                    : std::nullopt;
            if (!d) {
                rifiuta(r, m.colonnaData, cdata,
                        data ? QStringLiteral(
                                   "La cella ha la data senza l'orario: formattare la colonna come "
                                   "data e ora (gg/mm/aaaa hh:mm) o usare una colonna per la data "
                                   "e una per l'ora.")
                             : QStringLiteral("Data e ora non valide."));
                continue;
            }
            std::tie(t.data, t.minuto) = *d;
        } else {
            t.data = dataCella(cdata);
            // Only validity is tested: a date outside the month is kept and goes on to the
            // calculation.
            if (!t.data.isValid()) {
                rifiuta(r, m.colonnaData, cdata, QStringLiteral("Data non valida."));
                continue;
            }
            QString motivo;
            const TCellaFoglio& cora = cella(riga, m.colonnaOra);
            const std::optional<int> minuto = minutoCella(cora, motivo);
            if (!minuto) {
                rifiuta(r, m.colonnaOra, cora, motivo);
                continue;
            }
            t.minuto = *minuto;
        }
        if (m.colonnaVerso >= 0) {
            const TCellaFoglio& cv = cella(riga, m.colonnaVerso);
            // The rules translate the cell as shown, so 0 and 1 typed as numbers arrive as "0" and
            // "1". Without this column the punch keeps TVerso::Nessuno.
            const std::optional<TVerso> verso = m.regole.verso(testo(cv));
            if (!verso) {
                rifiuta(r, m.colonnaVerso, cv,
                        QStringLiteral("Verso non riconosciuto: non è E/U, I/U, IN/OUT, "
                                       "Entrata/Uscita, 0/1 né un codice delle regole."));
                continue;
            }
            t.verso = *verso;
        }
        out.push_back(std::move(t));
    }
    return out;
}

// The punches of the file computed for the month (into `out`: the days, the refusals, the
// employees by key), and the cells of hours of the days to write.
std::vector<TVoceImport> vociTimbrature(const TFoglio& foglio, const TMappaturaImport& m,
                                        TDocumentoPresenze& documento, TScritturaOre& scrittura,
                                        const TIndiceDipendenti& indice, TAnteprimaImport& out) {
    // The steps depend on each other: the punches are read, the context is filled for the
    // employees they name, the calculation runs on both, and its days become entries like those of
    // the other layouts.
    const std::vector<TTimbratura> timbrature = leggiTimbrature(foglio, m, out.rifiuti);
    TContestoTimbrature contesto;
    contesto.inizioMese = documento.mese().inizio;
    // For a month of 30 days this adds 29 to the first day, which gives the last one.
    contesto.fineMese = contesto.inizioMese.addDays(contesto.inizioMese.daysInMonth() - 1);
    if (const std::optional<TPeriodoModificabile> periodo = documento.periodo()) {
        contesto.dal = periodo->dal;
        contesto.al = periodo->al;
    }
    for (const QString& chiave : TTimbrature::chiavi(timbrature)) {
        const int i = indice.trova(chiave);
        const TDipendenteCompatto* c = i >= 0 ? documento.compatto(i) : nullptr;
        // A key without an employee is left out of the context and of dipendentiTimbrature, so no
        // hours can be produced for it further down.
        if (c == nullptr)
            continue;
        // Two keys may lead to the same employee, his code on some rows and his codice fiscale on
        // others. If both give hours for the same day and causale, ripetute() refuses both
        // entries.
        out.dipendentiTimbrature.insert(chiave, i);
        TDipendenteTimbrature d;
        d.modificabile = c->modificabile;
        if (!c->modificabile)
            d.motivo = scrittura.motivoRifiuto(*c, 1);
        d.conContratto = c->conContratto;
        d.oreLavorabili = c->lavorabili;
        contesto.dipendenti.insert(chiave, std::move(d));
    }
    // Shared and const because the preview keeps the calculation after this function has returned.
    auto calcolo = std::make_shared<const TTimbrature>(timbrature, m.regole, contesto);
    out.rifiuti.insert(out.rifiuti.end(), calcolo->rifiuti().begin(), calcolo->rifiuti().end());
    std::vector<TVoceImport> voci;
    voci.reserve(calcolo->giorni().size() * (m.regole.causaleEccedenza != 0 ? 2 : 1));
    for (const TGiornoTimbrature& g : calcolo->giorni()) {
        // Later the day is used as an index into the hours and as a bit position, so a day below 1
        // must not go on.
        if (!g.daScrivere() || g.giorno < 1)
            continue;
        const int i = out.dipendentiTimbrature.value(g.dipendente, -1);
        const TDipendenteCompatto* c = i >= 0 ? documento.compatto(i) : nullptr;
        if (c == nullptr)
            continue;
        // A computed day has no cell of its own in the file, so its entries point to the row of
        // its first punch. rigaFile counts from 1 and is brought back to 0-based; a day without
        // punches points to the first row.
        const int riga = g.timbrature.empty() ? 0 : g.timbrature.front().rigaFile - 1;
        int causale = m.regole.causale;
        // A causale of 0 in the rules means the employee's own: the first of type ordinary hours
        // in his list. If he has none, or it has no code, the day is refused.
        if (causale == 0) {
            const int k = c->primaDelTipo(TC_OreOrdinarie);
            if (k < 0 || !c->causali[std::size_t(k)].cod) {
                out.rifiuti.push_back(
                    {riga + 1, m.colonnaDipendente + 1, g.dipendente,
                     QStringLiteral("Il dipendente non ha una causale di ore ordinarie: "
                                    "indicare la causale nelle regole delle timbrature.")});
                continue;
            }
            causale = int(*c->causali[std::size_t(k)].cod);
        }
        voci.push_back({riga, m.colonnaData, i, g.giorno, causale, g.oreOrdinarie(),
                        oreTimbrature(g.minutiOrdinari)});
        // The excess is entered even when it is 0, so that hours already in the month under that
        // causale become a change to 0 instead of staying there.
        if (m.regole.causaleEccedenza != 0)
            voci.push_back({riga, m.colonnaData, i, g.giorno, m.regole.causaleEccedenza,
                            g.oreEccedenti(), oreTimbrature(g.minutiEccedenti)});
    }
    // Moved only now, because the loop above still reads the days through `calcolo`.
    out.timbrature = std::move(calcolo);
    return voci;
}

} // namespace

TAnteprimaImport anteprimaImport(const TFoglio& foglio, const TMappaturaImport& m,
                                 TDocumentoPresenze& documento, TScritturaOre& scrittura) {
    TAnteprimaImport out;
    // An incomplete mapping or a document not loaded gives an empty preview without a refusal, so
    // the caller can't tell this case from a file with nothing in it.
    if (!m.isCompleta() || !documento.isCaricato())
        return out;

    const TIndiceDipendenti indice(documento);
    TLetturaRighe lettura(m, documento.mese().inizio, indice, out.rifiuti);
    std::vector<TVoceImport> dalleTimbrature;
    if (m.disposizione == TDisposizione::Timbrature) {
        dalleTimbrature = vociTimbrature(foglio, m, documento, scrittura, indice, out);
    } else {
        for (int r = m.rigaIntestazione + 1; r < int(foglio.righe.size()); ++r)
            lettura.leggi(r, foglio.righe[std::size_t(r)], foglio.isNascosta(r));
    }

    // From here the three layouts follow the same path. This is a reference into one of the two
    // locals above, not a copy.
    const std::vector<TVoceImport>& voci =
        m.disposizione == TDisposizione::Timbrature ? dalleTimbrature : lettura.voci();
    // Repetitions are looked for among all the entries before any is judged, so none of a repeated
    // group is taken even if the others would have been refused for another reason.
    const std::vector<QString> motiviRipetute = ripetute(voci);
    std::map<int, int> contratti; // employee → the contract of his first day
    // Asked once for the whole file, then passed along for each cell.
    const std::uint32_t giorni = scrittura.giorniModificabili();
    for (std::size_t i = 0; i < voci.size(); ++i) {
        const TVoceImport& v = voci[i];
        if (!motiviRipetute[i].isEmpty()) {
            out.rifiuti.push_back({v.riga + 1, v.colonna + 1, v.testoOre, motiviRipetute[i]});
            continue;
        }
        const TDipendenteCompatto* c = documento.compatto(v.dipendente);
        if (c == nullptr)
            continue;
        QString motivo;
        const std::optional<TModificaImport> mod =
            modifica(v, *c, documento, scrittura, giorni, contratti, motivo);
        if (!mod) {
            out.rifiuti.push_back({v.riga + 1, v.colonna + 1, v.testoOre, motivo});
            continue;
        }
        // Tested after modifica(), so a cell that can't be written is refused even when its hours
        // equal those of the month.
        if (stesseOre(mod->prima, mod->dopo)) {
            ++out.invariate;
            continue;
        }
        out.modifiche.push_back(*mod);
    }
    // Refusals come from the reading, the punch calculation and the checks above, each in its own
    // order. Sorting puts them in the file's order, the whole-row ones with column 0 first; being
    // stable, it keeps the order of several on the same cell.
    std::stable_sort(out.rifiuti.begin(), out.rifiuti.end(),
                     [](const TRifiutoImport& a, const TRifiutoImport& b) {
                         return std::tie(a.rigaFile, a.colonnaFile) <
                                std::tie(b.rigaFile, b.colonnaFile);
                     });
    return out;
}

int importa(const TAnteprimaImport& anteprima, TScritturaOre& scrittura) {
    // The ordinary hours after the others: a filled absence recalculates the day's.
    std::vector<const TModificaImport*> ordine;
    // The pointers lead into the preview's own list, which must not change until the writing is
    // over.
    ordine.reserve(anteprima.modifiche.size());
    for (const TModificaImport& m : anteprima.modifiche)
        ordine.push_back(&m);
    // Ordinary hours for day 3, an absence on day 3 and ordinary hours for day 4 become absence 3,
    // ordinary 3, ordinary 4. The file's ordinary hours thus have the last word over the
    // recalculated ones, and within each group the file's order stays.
    std::stable_partition(ordine.begin(), ordine.end(),
                          [](const TModificaImport* m) { return !m->ordinaria; });
    int scritte = 0;
    // It must have a name and come before the writes: the gesture lasts as long as this object,
    // and a temporary would end on this line and leave the writes outside it.
    const TScritturaOre::TGesto gesto(scrittura);
    std::vector<int> dipendenti;
    dipendenti.reserve(ordine.size());
    // One element per change, so an employee with several changes appears several times.
    for (const TModificaImport* m : ordine)
        dipendenti.push_back(m->dipendente);
    scrittura.preparaScrittura(dipendenti);
    for (const TModificaImport* m : ordine) {
        // A change that is not written does not stop the others and is not counted, so the result
        // may be lower than the number of changes in the preview.
        if (scrittura.scrivi(TCellaOre::causaleDelContratto(m->dipendente, m->giorno, m->causale),
                             m->dopo,
                             TRegoleGriglia::PerCausaleRiempite) == TEsitoScrittura::Scritta)
            ++scritte;
    }
    return scritte;
}

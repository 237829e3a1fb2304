// Italy's holidays, and the month built from the seed as a tree or written straight as its JSON
// text, day by day for every employee; the print-out's lines of totals.

#include "month.h"

#include <QLocale>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <future>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Builds a company's monthly attendance document as JSON text and turns such documents into
// printable totals. buildMonthText works out the calendar once, dumps the document's head, opens
// its empty employee array and fills it with what writeEmployee writes, on several threads when
// there are enough employees. writeEmployee plans the days first, then sets the events against
// that plan, and writes only when both are done. The threads share the base data, the seeds and
// the calendar, which they only read. buildMonth parses the same text, so both forms come from one
// generator. monthPrintLines needs just a finished document and the base data.
QDate easterSunday(int year) {
    // Anonymous Gregorian algorithm.
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    // For 2024, h is 4, l is 5 and m is 0: 123 / 31 gives month 3 and 123 % 31 + 1 gives day 31,
    // so Easter falls on 31 March.
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = ((h + l - 7 * m + 114) % 31) + 1;
    return QDate(year, month, day);
}

std::string iso(const QDate& d) {
    return d.toString("yyyy-MM-dd").toStdString();
}

// A seed date: "yyyy-mm-dd", "MESE-dd" (that day of the requested month) or null.
QDate seedDate(const TJson& v, const QDate& month) {
    // Null and other non-strings give an invalid date, which writeEmployee takes as no limit on
    // that side of the employment.
    if (!v.is_string())
        return {};
    const QString s = QString::fromStdString(v.get<std::string>());
    if (s.startsWith(QLatin1String("MESE-"))) {
        // Text that is not a number becomes 0 and then day 1; "MESE-31" in a 30-day month becomes
        // day 30.
        const int day = std::clamp(s.mid(5).toInt(), 1, month.daysInMonth());
        return QDate(month.year(), month.month(), day);
    }
    return QDate::fromString(s, "yyyy-MM-dd");
}

// The seed's member `name`, or `fallback` when it has none; read in place.
const TJson& member(const TJson& seed, const char* name, const TJson& fallback) {
    // The result refers into the seed or to the fallback itself, so the fallback must outlive it:
    // pass a named object, not a temporary.
    const auto it = seed.find(name);
    return it != seed.end() ? *it : fallback;
}

// An invalid date has to become null here, because iso() would give an empty string for it.
TJson dateValue(const QDate& d) {
    return d.isValid() ? TJson(iso(d)) : TJson(nullptr);
}

// Seed members that drive the generation and do not appear in the document.
const std::set<std::string> kGenerationMembers = {"unita",  "ccnl",    "cdc",
                                                  "orario", "causali", "eventi"};

// A day outside the employment, or without a contract, keeps ccnl and cdc at 0; the later steps
// test ccnl for this.
struct TDayPlan {
    double h = 0;
    bool holiday = false;
    int ccnl = 0;
    int cdc = 0;
};

// An event's own "cdc" array is used as it is. Otherwise all its hours go to the given cdc:
// {"h":4} with cdc 3 becomes [{"cod":3,"h":4.0}].
TJson splits(const TJson& event, int cdc) {
    if (event.contains("cdc") && event["cdc"].is_array())
        return event["cdc"];
    return TJson::array({{{"cod", cdc}, {"h", event.value("h", 0.0)}}});
}

double splitHours(const TJson& cdc) {
    double sum = 0;
    for (const TJson& s : cdc)
        sum += s.value("h", 0.0);
    return sum;
}

// Appends JSON text exactly as TJson::dump() writes it (compact), without building the
// values first.
class TJsonText {
public:
    // Holds a reference, so the string must outlive the writer. Reserving room in the string
    // meanwhile does no harm, since no pointer into its buffer is kept.
    explicit TJsonText(std::string& out) : FOut(out) {}

    void put(char c) { FOut += c; }
    void put(std::string_view text) { FOut += text; }
    // `"name":`
    void key(std::string_view name) {
        // Plain printable ASCII needs no escaping and is copied. Quotes, backslashes, control
        // characters and non-ASCII bytes take the slower way through dump().
        if (std::all_of(name.begin(), name.end(),
                        [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; })) {
            FOut += '"';
            FOut += name;
            FOut += "\":";
        } else {
            FOut += TJson(std::string(name)).dump();
            FOut += ':';
        }
    }
    void value(const TJson& v) { FOut += v.dump(); }
    // A string literal given to value() would land here, as a pointer converts to bool before it
    // converts to TJson; raw text belongs in put().
    void value(bool v) { FOut += v ? "true" : "false"; }
    void value(int v) {
        // The longest 32-bit int, -2147483648, takes 11 characters, so the conversion cannot run
        // out of room and its error code is not looked at.
        char text[16];
        FOut.append(text, std::to_chars(text, text + sizeof text, v).ptr);
    }
    // Hours take few distinct values: each is formatted once.
    void value(double v) {
        // The bit pattern is the key because 0.0 and -0.0 compare equal yet are written
        // differently, and a NaN would break the map's ordering.
        const auto bits = std::bit_cast<std::uint64_t>(v);
        auto it = FDoubles.find(bits);
        if (it == FDoubles.end())
            it = FDoubles.emplace(bits, TJson(v).dump()).first;
        FOut += it->second;
    }

private:
    std::string& FOut;
    // Belongs to one writer, and each employeesText call has its own, so the threads need no lock
    // for it.
    std::map<std::uint64_t, std::string> FDoubles;
};

// [{"cod":cdc,"h":h}]
void writeSplit(TJsonText& out, int cdc, double h) {
    // Gives the same shape and member order as a dumped result of splits(), without building a
    // tree for each ordinary day.
    out.put("[{\"cod\":");
    out.value(cdc);
    out.put(",\"h\":");
    out.value(h);
    out.put("}]");
}

// A day of the month being built; the same for all its employees.
struct TCalendarDay {
    QDate date;
    bool holiday = false;
    std::size_t weekday = 0; // 0 is Monday
};

std::vector<TCalendarDay> calendar(const QDate& first) {
    std::vector<TCalendarDay> days;
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        const QDate date(first.year(), first.month(), d);
        // Qt numbers the weekdays from 1 for Monday to 7 for Sunday; taking one off makes the
        // number an index into the seed's "orario".
        days.push_back(
            {date, isItalianHoliday(date), static_cast<std::size_t>(date.dayOfWeek() - 1)});
    }
    return days;
}

// Writes the month of the employee of `seed` as a JSON object.
void writeEmployee(TJsonText& out, const TSrvBaseData& base, const TJson& seed,
                   const std::vector<TCalendarDay>& month) {
    // The calendar must not be empty. That holds for any valid first day, which gives 28 to 31
    // entries.
    const QDate& first = month.front().date;
    const int days = static_cast<int>(month.size());
    const QDate hired = seedDate(seed.value("assunzione", TJson()), first);
    const QDate left = seedDate(seed.value("licenziamento", TJson()), first);

    TJson e = TJson::object();
    // A default of type TJson lets the seed's value through whatever its type. Where the default
    // is a string or a number, value() throws if the member is there with an incompatible type.
    e["codice"] = seed.value("codice", TJson(0));
    e["cognome"] = seed.value("cognome", "");
    e["nome"] = seed.value("nome", "");
    e["assunzione"] = dateValue(hired);
    e["licenziamento"] = dateValue(left);
    e["codice_fiscale"] = seed.value("codice_fiscale", "");
    e["inquadramento"] = seed.value("inquadramento", "");
    e["comunicazioni"] = seed.value("comunicazioni", "");
    e["stato"] = seed.value("stato", 0);
    e["operazione"] = seed.value("operazione", TJson("0"));
    e["tipo_gestione_presenze"] = seed.value("tipo_gestione_presenze", 1);
    // Extra seed members are passed on unchanged. Names already in `e` are skipped, so the
    // resolved dates are not overwritten by raw text such as "MESE-10".
    for (const auto& [name, value] : seed.items())
        if (!e.contains(name) && !kGenerationMembers.count(name))
            e[name] = value;

    const int ccnl = seed.value("ccnl", 0);
    const int cdc = seed.value("cdc", 0);
    // Null for an unknown contract: each day then stays at zero hours and "cau" comes out empty.
    const TSrvContract* contract = base.contract(ccnl);
    // Static because member() hands out references to them; the threads share them and only read.
    static const TJson kWeek = TJson::array({8, 8, 8, 8, 8, 0, 0});
    static const TJson kNone = TJson::array();
    const TJson& orario = member(seed, "orario", kWeek);

    std::vector<TDayPlan> plan(static_cast<size_t>(days));
    for (int d = 1; d <= days; ++d) {
        const TCalendarDay& day = month[static_cast<size_t>(d - 1)];
        TDayPlan& p = plan[static_cast<size_t>(d - 1)];
        // Both ends count: someone hired on the 10th and leaving on the 20th is in force on both
        // days, and days 1 to 9 and from 21 on stay at zero.
        const bool inForce = contract && (!hired.isValid() || hired <= day.date) &&
                             (!left.isValid() || day.date <= left);
        p.holiday = day.holiday;
        p.ccnl = inForce ? ccnl : 0;
        p.cdc = inForce ? cdc : 0;
        const size_t wd = day.weekday;
        // A holiday beats the timetable: 1 May 2024 is a Wednesday, yet gets 0 hours instead of 8.
        // An "orario" shorter than seven entries leaves the missing weekdays at 0.
        p.h = inForce && !p.holiday && wd < orario.size() ? orario[wd].get<double>() : 0.0;
    }

    // The employee's causali: those of the seed plus any that an event uses.
    std::vector<int> codes;
    // The order found here is the order of "cau" in the document; repeated codes and values that
    // are not integers are left out.
    for (const TJson& c : member(seed, "causali", kNone))
        if (c.is_number_integer() &&
            std::find(codes.begin(), codes.end(), c.get<int>()) == codes.end())
            codes.push_back(c.get<int>());
    const TJson& events = member(seed, "eventi", kNone);
    for (const TJson& ev : events) {
        const int c = ev.value("cod", 0);
        if (std::find(codes.begin(), codes.end(), c) == codes.end())
            codes.push_back(c);
    }

    // Day -> events, and the absence hours of each day.
    std::map<int, std::map<int, TJson>> byCausale; // causale -> day -> splits
    // Index d - 1 holds the hours that absences have taken from day d so far, so the order of the
    // events in the seed decides which one gets the room.
    std::vector<double> absence(static_cast<size_t>(days), 0.0);
    // Taken from the finished plan, so holidays and days outside the employment are not counted.
    // In May 2024 with the default week, the first is day 2 and the third is day 6.
    std::vector<int> workdays;
    for (int d = 1; d <= days; ++d)
        if (plan[static_cast<size_t>(d - 1)].h > 0)
            workdays.push_back(d);
    for (const TJson& ev : events) {
        // "giorno": day of the month; "lavorativo": n-th working day of the employee.
        int d = ev.value("giorno", 0);
        const int nth = ev.value("lavorativo", 0);
        // "lavorativo" wins over "giorno" when both are given. A number past the last working day
        // gives 0, which the range test below discards.
        if (nth > 0)
            d = nth <= static_cast<int>(workdays.size()) ? workdays[static_cast<size_t>(nth - 1)]
                                                         : 0;
        const int c = ev.value("cod", 0);
        const TSrvCausale* k = contract ? contract->causale(c) : nullptr;
        if (!k || d < 1 || d > days)
            continue;
        const TDayPlan& p = plan[static_cast<size_t>(d - 1)];
        // Causali that are neither of type 1 nor taken from the ordinary hours may fall on a day
        // with no planned hours, such as a Sunday; the others may not.
        const bool overtime = k->tipo != 1 && !k->sottraeOreOrd;
        if (p.ccnl == 0 || (!overtime && p.h <= 0))
            continue;
        TJson cdcSplits = splits(ev, p.cdc);
        if (k->sottraeOreOrd) {
            // An absence never exceeds what the day leaves free.
            const double room = std::max(0.0, p.h - absence[static_cast<size_t>(d - 1)]);
            if (room <= 0)
                continue;
            // On an 8-hour day with 6 hours already absent, an event of 4 hours is cut to 2. The
            // cut drops the event's own splits and puts the rest on the employee's cdc.
            if (splitHours(cdcSplits) > room)
                cdcSplits = TJson::array({{{"cod", p.cdc}, {"h", room}}});
            absence[static_cast<size_t>(d - 1)] += splitHours(cdcSplits);
        }
        byCausale[c][d] = std::move(cdcSplits);
    }

    // Both lambdas read the plan by reference and run only from the member loop at the end, once
    // the events have been applied.
    const auto writeHlv = [&] {
        out.put('[');
        for (std::size_t i = 0; i < plan.size(); ++i) {
            const TDayPlan& p = plan[i];
            out.put(i == 0 ? "{\"h\":" : ",{\"h\":");
            out.value(p.h);
            out.put(",\"fs\":");
            // Passes an int on purpose: the bool overload would write true or false where "fs"
            // holds 1 or 0.
            out.value(p.holiday ? 1 : 0);
            out.put(",\"ccnl\":");
            out.value(p.ccnl);
            out.put(",\"cdc\":");
            out.value(p.cdc);
            out.put('}');
        }
        out.put(']');
    };
    const auto writeCau = [&] {
        out.put('[');
        // A flag and not the loop index, because codes unknown to the contract are skipped and
        // must not leave a comma behind.
        bool firstCausale = true;
        for (int c : codes) {
            const TSrvCausale* k = contract ? contract->causale(c) : nullptr;
            if (!k)
                continue;
            out.put(firstCausale ? "{\"cod\":" : ",{\"cod\":");
            firstCausale = false;
            out.value(k->codice);
            out.put(",\"iTp\":");
            out.value(k->tipo);
            out.put(",\"incOrd\":");
            out.value(k->generaOreOrd);
            out.put(",\"decOrd\":");
            out.value(k->sottraeOreOrd);
            out.put(",\"gg\":[");
            const std::map<int, TJson>& given = byCausale[c];
            bool firstDay = true;
            for (int d = 1; d <= days; ++d) {
                const TDayPlan& p = plan[static_cast<size_t>(d - 1)];
                const auto event = given.find(d);
                // A causale of type 1 fills each day that has planned hours, with or without an
                // event; the other types appear only on days with an event.
                const bool ordinary = k->tipo == 1 && p.ccnl != 0 && p.h > 0;
                if (event == given.end() && !ordinary)
                    continue;
                out.put(firstDay ? "{\"g\":" : ",{\"g\":");
                firstDay = false;
                out.value(d);
                out.put(",\"cdc\":");
                // An event's splits replace the computed hours. Without one the day gets what the
                // absences leave: 8 planned and 2 absent write 6.0, and a full absence still
                // writes an entry with 0.0.
                if (event != given.end())
                    out.value(event->second);
                else
                    writeSplit(out, p.cdc,
                               std::max(0.0, p.h - absence[static_cast<size_t>(d - 1)]));
                out.put('}');
            }
            out.put("]}");
        }
        out.put(']');
    };

    // The seed's own members keep their place; "hlv" and "cau" replace any of the seed's.
    e["hlv"] = nullptr;
    e["cau"] = nullptr;
    out.put('{');
    bool firstMember = true;
    // The two nulls only hold a place in the member order; their names are caught here and the
    // real arrays written instead.
    for (const auto& [name, value] : e.items()) {
        if (!firstMember)
            out.put(',');
        firstMember = false;
        out.key(name);
        if (name == "hlv")
            writeHlv();
        else if (name == "cau")
            writeCau();
        else
            out.value(value);
    }
    out.put('}');
}

} // namespace

bool isItalianHoliday(const QDate& day) {
    // The pairs are month first, then day: {4, 25} is 25 April.
    static const std::set<std::pair<int, int>> fixed = {
        {1, 1}, {1, 6}, {4, 25}, {5, 1}, {6, 2}, {8, 15}, {11, 1}, {12, 8}, {12, 25}, {12, 26}};
    if (fixed.count({day.month(), day.day()}))
        return true;
    // addDays carries over the month's end: Easter on 31 March 2024 makes 1 April the holiday.
    // Easter Sunday itself is not tested for.
    return day == easterSunday(day.year()).addDays(1);
}

namespace {

// The document's members before the employees; "dipendenti" is the last one, empty.
TJson monthHead(const TSrvCompany& company, int unita, const QDate& dal, const QDate& al) {
    const QDate first(dal.year(), dal.month(), 1);
    // The clamp keeps the date valid: 0 becomes day 1, and 31 becomes day 30 in a 30-day month.
    const QDate firstEditable(first.year(), first.month(),
                              std::clamp(company.primoGiornoModificabile, 1, first.daysInMonth()));
    TJson doc = TJson::object();
    doc["codice_azienda"] = company.codice;
    doc["codice_unita_produttiva"] = unita;
    // Only this member moves with the first editable day; the employees' entries still cover the
    // month from day 1.
    doc["dal"] = iso(std::max(dal, firstEditable));
    doc["al"] = iso(al);
    doc["ragione_sociale"] = company.ragioneSociale.toStdString();
    doc["mese"] = first.toString("yyyy-MM").toStdString();
    // Must stay the last member and empty, as buildMonthText cuts exactly two characters off the
    // dumped head.
    doc["dipendenti"] = TJson::array();
    return doc;
}

// Employees below which the text is written on one thread.
constexpr std::size_t kEmployeesPerPart = 500;

// A seed without "unita" counts as unit 0, so it shows up only in the document of the whole
// company.
bool inUnit(const TJson& seed, int unita) {
    return unita == 0 || seed.value("unita", 0) == unita;
}

// The employees of `seeds` as JSON objects separated by commas.
std::string employeesText(const TSrvBaseData& base, std::span<const TJson* const> seeds,
                          const std::vector<TCalendarDay>& month) {
    // After 32 employees, room is reserved for all at their average size plus 5 percent: 320,000
    // bytes so far out of 1,000 employees reserve 10,500,000.
    std::string text;
    TJsonText out(text);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        if (i > 0)
            out.put(',');
        writeEmployee(out, base, *seeds[i], month);
        // The first employees size the whole text: growing a large string copies it.
        if (i + 1 == 32 && seeds.size() > 32)
            text.reserve(text.size() * seeds.size() / 32 * 21 / 20);
    }
    return text;
}

} // namespace

TJson buildMonth(const TSrvBaseData& base, const TSrvCompany& company, int unita, const QDate& dal,
                 const QDate& al) {
    return TJson::parse(buildMonthText(base, company, unita, dal, al));
}

std::string buildMonthText(const TSrvBaseData& base, const TSrvCompany& company, int unita,
                           const QDate& dal, const QDate& al) {
    const std::vector<TCalendarDay> month = calendar(QDate(dal.year(), dal.month(), 1));
    std::string head = monthHead(company, unita, dal, al).dump();
    // The head ends with "dipendenti":[]} and the employees go between the brackets.
    head.resize(head.size() - 2);
    // Pointers into the company's own list, so that list must not change until all parts are
    // written.
    std::vector<const TJson*> seeds;
    for (const TJson& seed : company.dipendenti)
        if (inUnit(seed, unita))
            seeds.push_back(&seed);
    // A large company is written in parts on as many threads as the machine has cores: the
    // employees are independent, and the parts are joined in order.
    const std::size_t parts =
        std::clamp<std::size_t>(std::min<std::size_t>(std::thread::hardware_concurrency(), 4), 1,
                                std::max<std::size_t>(seeds.size() / kEmployeesPerPart, 1));
    // Holds the parts after the first. There are at most four in all, each of 500 employees or
    // more: 1,600 employees on 8 cores give 3 parts. An unknown core count of 0 gives one.
    std::vector<std::future<std::string>> written;
    const std::span<const TJson* const> all(seeds);
    for (std::size_t k = 1; k < parts; ++k) {
        // Neighbouring parts use the same formula for their common border, so none overlap or
        // leave a gap: 1,600 in 3 parts split at 533 and 1066.
        const std::size_t from = seeds.size() * k / parts;
        const std::size_t to = seeds.size() * (k + 1) / parts;
        // The references stay valid even if an exception leaves this function: a future from
        // std::async waits for its thread when destroyed, and `written` is destroyed before
        // `seeds` and `month`.
        written.push_back(
            std::async(std::launch::async, [&base, &month, part = all.subspan(from, to - from)] {
                return employeesText(base, part, month);
            }));
    }
    // Run after the others have started, so this thread works alongside them.
    std::string first = employeesText(base, all.first(seeds.size() / parts), month);
    std::vector<std::string> rest;
    std::size_t size = head.size() + first.size() + 2;
    for (auto& f : written) {
        // Waits for the part and rethrows here any exception it ended with.
        rest.push_back(f.get());
        size += rest.back().size() + 1;
    }
    std::string text;
    // Sized exactly: the text is kept for later replies.
    text.reserve(size);
    text += head;
    text += first;
    for (const std::string& r : rest) {
        // `first` needs no such test: a second part exists only from 1,000 employees on, and then
        // the first is not empty.
        if (!r.empty())
            text += ',';
        text += r;
    }
    text += "]}";
    return text;
}

namespace {

// Any member as text; the document may hold anything after a PUT.
QString text(const TJson& obj, const char* member) {
    if (!obj.is_object() || !obj.contains(member))
        return {};
    const TJson& v = obj[member];
    // Strings go without quotes, anything else as JSON: a "codice" of 12 prints as 12.
    return v.is_string() ? QString::fromStdString(v.get<std::string>())
                         : QString::fromStdString(v.dump());
}

// A number sent as a string, such as "8", counts as 0.
double number(const TJson& obj, const char* member) {
    return obj.is_object() && obj.contains(member) && obj[member].is_number()
               ? obj[member].get<double>()
               : 0.0;
}

// Returns a reference into `obj` or to the shared empty array, so loops over it need no check but
// `obj` must stay alive.
const TJson& list(const TJson& obj, const char* member) {
    static const TJson empty = TJson::array();
    return obj.is_object() && obj.contains(member) && obj[member].is_array() ? obj[member] : empty;
}

} // namespace

QStringList monthPrintLines(const TJson& doc, const TSrvBaseData& base) {
    const QLocale it(QLocale::Italian, QLocale::Italy);
    QStringList lines;
    for (const TJson& e : list(doc, "dipendenti")) {
        // The three values go in with one arg() call, so a "%1" inside a name is not taken for a
        // placeholder.
        lines << QStringLiteral("%1  %2 %3")
                     .arg(text(e, "codice"), text(e, "cognome"), text(e, "nome"));
        for (const TJson& c : list(e, "cau")) {
            double total = 0;
            for (const TJson& g : list(c, "gg"))
                for (const TJson& s : list(g, "cdc"))
                    total += number(s, "h");
            const int tipo = static_cast<int>(number(c, "iTp"));
            // The bare number stays when no tipologia has this code; if several have it, the last
            // one gives the text.
            QString tipoText = QString::number(tipo);
            for (const TJson& t : base.tipologie)
                if (number(t, "codice") == tipo)
                    tipoText = text(t, "descrizione");
            lines << QStringLiteral("      causale %1 (%2): ore %3")
                         .arg(text(c, "cod"), tipoText, it.toString(total, 'f', 2));
        }
    }
    return lines;
}

// Time-clock punches into hours: a table of punch sequences with the pairs, hours and
// anomalies each gives, the month's checks, the rules' stored form and the clock's log.
#include "presenze/model/importazione/RegistroTimbrature.h"
#include "presenze/model/importazione/RegoleTimbrature.h"
#include "presenze/model/importazione/Timbrature.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using A = TTipoAnomalia;
using TArrotondamento = TRegoleTimbrature::TArrotondamento;
// Day 1 of the month under test; the helpers count from it, so "04" is kMarzo plus 3 days.
const QDate kMarzo(2024, 3, 1);

// "04 08:00" is the 4th of March 2024 at 08:00, "04 08:00 E" an entry, "04 17:00 U" an exit;
// the day 0 is the 29th of February. Rows are numbered from 1 in the order given.
std::vector<TTimbratura> timbrature(std::initializer_list<const char*> testi,
                                    const char* dipendente = "7") {
    // Rows are given here, at building time, so a test that later reorders the punches keeps the
    // row each one had.
    std::vector<TTimbratura> out;
    int riga = 0;
    for (const char* t : testi) {
        const QStringList p = QString::fromLatin1(t).split(QLatin1Char(' '));
        const int g = p[0].toInt();
        const QDate data = g == 0 ? QDate(2024, 2, 29) : kMarzo.addDays(g - 1);
        const QTime ora = QTime::fromString(p[1], QStringLiteral("hh:mm"));
        TVerso v = TVerso::Nessuno;
        // Any third word other than "E" becomes an exit, so a typing slip in a table row would
        // silently read as "U".
        if (p.size() > 2)
            v = p[2] == QLatin1String("E") ? TVerso::Entrata : TVerso::Uscita;
        out.push_back(
            TTimbratura::da(QString::fromLatin1(dipendente), QDateTime(data, ora), v, ++riga));
    }
    return out;
}

// The month's side of the calculation: its bounds and the employees it knows. A default entry puts
// no obstacle to writing the day, so a test changes just the member it wants to see refused.
TContestoTimbrature contesto(std::initializer_list<const char*> dipendenti = {"7"}) {
    TContestoTimbrature c;
    c.inizioMese = kMarzo;
    c.fineMese = QDate(2024, 3, 31);
    for (const char* d : dipendenti)
        c.dipendenti.insert(QString::fromLatin1(d), {});
    return c;
}

// The pairs of a day as "08:00-12:00 13:00-17:00".
QString coppie(const TGiornoTimbrature& g) {
    // A time after midnight is printed with its day offset, as in "22:00-05:30 (+1)", since a
    // shift stays on the day it began.
    QStringList out;
    for (const TCoppiaTimbrature& c : g.coppie)
        out << orarioTimbratura(c.entrata) + QLatin1Char('-') + orarioTimbratura(c.uscita);
    return out.join(QLatin1Char(' '));
}

// Sorted so that the comparison does not hang on the order in which anomalies are found. Repeats
// are kept: two doubles on a day must be expected as two entries.
std::vector<A> tipi(const TGiornoTimbrature& g) {
    std::vector<A> out;
    for (const TAnomaliaTimbrature& a : g.anomalie)
        out.push_back(a.tipo);
    std::sort(out.begin(), out.end());
    return out;
}

// What one day must give. The hours are text with a decimal comma, two digits after it; an empty
// text for the pairs means that no pair was formed.
struct TGiornoAtteso {
    int giorno;
    const char* coppie;
    const char* ore;
    std::vector<A> anomalie;
};

// Interval and grace are in minutes; the other rules keep their defaults.
TRegoleTimbrature arrotondate(TArrotondamento modo, int intervallo, int tolleranza) {
    TRegoleTimbrature r;
    r.arrotondamento = modo;
    r.intervallo = intervallo;
    r.tolleranza = tolleranza;
    return r;
}

// Both values are minutes: conPausa(6 * 60, 30) takes half an hour off a shift longer than 6 hours
// that shows no sufficient break.
TRegoleTimbrature conPausa(int dopo, int minuti) {
    TRegoleTimbrature r;
    r.pausaDopo = dopo;
    r.pausaMinuti = minuti;
    return r;
}

// One row of the table. The days are matched by position, so they must be listed in date order.
struct TCaso {
    const char* nome;
    std::vector<TTimbratura> timbrature;
    TRegoleTimbrature regole;
    std::vector<TGiornoAtteso> giorni;
};

// The defaults: doubles within 2 minutes, a new shift after 240 minutes of rest, shifts of at most
// 960 minutes, no rounding and no automatic break. The expected values of most rows follow from
// these.
const TRegoleTimbrature kNormali;
// Entries go up and exits down to the interval, unless within the grace. With 15 and 5, 08:05 goes
// back to 08:00 but 13:06 up to 13:15; 16:55 goes forward to 17:00 but 16:49 down to 16:45.
constexpr auto kSuGiu = TArrotondamento::EntrateSuUsciteGiu;
// Nearest point, with the half-way case settled in favour of more hours: at 10 minutes an entry at
// 08:05 becomes 08:00 and an exit at 17:05 becomes 17:10.
constexpr auto kVicino = TArrotondamento::AlPiuVicino;

// Without directions, punches pair up by position, so a double has to be dropped before pairing or
// every later pair shifts. Which one stays depends on its role: of 08:00 and 08:01 as entries the
// first, of 17:00 and 17:02 as exits the last, giving 240 + 242 = 482 minutes, "8,03".
std::vector<TCaso> casi() {
    // The shift limit of 16 hours works in two ways. Two undirected punches 20 hours apart are not
    // paired and leave a lone punch on each day; an entry and an exit with directions are paired
    // and flagged as too long. A rest of 4 hours splits shifts, so 00:00-13:00 and 17:00-05:00
    // each pass the limit, but their 780 + 720 = 1500 minutes exceed a day.
    return {
        {"two pairs with a lunch break",
         timbrature({"04 08:00", "04 12:00", "04 13:00", "04 17:00"}),
         kNormali,
         {{4, "08:00-12:00 13:00-17:00", "8,00", {}}}},
        {"the same with directions",
         timbrature({"04 08:00 E", "04 12:00 U", "04 13:00 E", "04 17:00 U"}),
         kNormali,
         {{4, "08:00-12:00 13:00-17:00", "8,00", {}}}},
        {"a double entry a minute apart without direction: the first kept, nothing shifts",
         timbrature({"04 08:00", "04 08:01", "04 12:00", "04 13:00", "04 17:00"}),
         kNormali,
         {{4, "08:00-12:00 13:00-17:00", "8,00", {A::Doppia}}}},
        {"a double exit without direction: the last kept",
         timbrature({"04 08:00", "04 12:00", "04 13:00", "04 16:59", "04 17:00"}),
         kNormali,
         {{4, "08:00-12:00 13:00-17:00", "8,00", {A::Doppia}}}},
        {"doubles with direction: the first entry, the last exit",
         timbrature(
             {"04 08:00 E", "04 08:01 E", "04 12:00 U", "04 13:00 E", "04 17:00 U", "04 17:02 U"}),
         kNormali,
         {{4, "08:00-12:00 13:00-17:02", "8,03", {A::Doppia, A::Doppia}}}},
        {"an entry and an exit a minute apart are no double",
         timbrature({"04 08:00 E", "04 08:01 U", "04 09:00 E", "04 17:00 U"}),
         kNormali,
         {{4, "08:00-08:01 09:00-17:00", "8,02", {}}}},
        {"an exit and the next entry in the same minute: the exit first",
         timbrature({"04 08:00 E", "04 12:00 E", "04 12:00 U", "04 17:00 U"}),
         kNormali,
         {{4, "08:00-12:00 12:00-17:00", "9,00", {}}}},
        {"the same minute twice is one punch even with no double window",
         timbrature({"04 08:00", "04 08:00", "04 17:00"}),
         [] {
             TRegoleTimbrature r;
             // Closes the double window altogether: the repeated 08:00 is still merged, which
             // shows that equal minutes do not depend on it.
             r.minutiDoppia = 0;
             return r;
         }(),
         {{4, "08:00-17:00", "9,00", {A::Doppia}}}},
        {"three minutes apart with a window of 2 are two punches",
         timbrature({"04 08:00", "04 08:03", "04 17:00"}),
         kNormali,
         {{4, "08:00-08:03", "0,05", {A::Dispari}}}},
        {"a night shift counted on the day it began",
         timbrature({"04 22:00", "05 05:30"}),
         kNormali,
         {{4, "22:00-05:30 (+1)", "7,50", {}}}},
        {"a night shift with directions and a break after midnight",
         timbrature({"04 22:00 E", "05 02:00 U", "05 02:30 E", "05 06:00 U"}),
         kNormali,
         {{4, "22:00-02:00 (+1) 02:30 (+1)-06:00 (+1)", "7,50", {}}}},
        {"a forgotten exit, then the next morning's day without direction",
         timbrature({"04 08:00", "05 08:00", "05 12:00", "05 13:00", "05 17:00"}),
         kNormali,
         {{4, "", "0,00", {A::Dispari}}, {5, "08:00-12:00 13:00-17:00", "8,00", {}}}},
        {"a forgotten exit, then the next morning's day with directions",
         timbrature({"04 08:00 E", "05 08:00 E", "05 12:00 U", "05 13:00 E", "05 17:00 U"}),
         kNormali,
         {{4, "", "0,00", {A::SenzaUscita}}, {5, "08:00-12:00 13:00-17:00", "8,00", {}}}},
        {"two entries in a row within a shift: the first lacks its exit",
         timbrature({"04 08:00 E", "04 10:00 E", "04 17:00 U"}),
         kNormali,
         {{4, "10:00-17:00", "7,00", {A::SenzaUscita}}}},
        {"an exit without its entry",
         timbrature({"04 12:00 U", "04 13:00 E", "04 17:00 U"}),
         kNormali,
         {{4, "13:00-17:00", "4,00", {A::SenzaEntrata}}}},
        {"three punches",
         timbrature({"04 08:00", "04 12:00", "04 13:00"}),
         kNormali,
         {{4, "08:00-12:00", "4,00", {A::Dispari}}}},
        {"a rest of four hours starts a new shift of the same day",
         timbrature({"04 08:00", "04 12:00", "04 16:00", "04 20:00"}),
         kNormali,
         {{4, "08:00-12:00 16:00-20:00", "8,00", {}}}},
        {"a shift of 20 hours with directions",
         timbrature({"04 06:00 E", "05 02:00 U"}),
         kNormali,
         {{4, "06:00-02:00 (+1)", "20,00", {A::TurnoTroppoLungo}}}},
        {"a shift of 20 hours in two pairs without direction",
         timbrature({"04 06:00", "04 12:00", "04 12:30", "05 02:00"}),
         kNormali,
         {{4, "06:00-12:00 12:30-02:00 (+1)", "19,50", {A::TurnoTroppoLungo}}}},
        {"20 hours between two punches without direction are no pair",
         timbrature({"04 06:00", "05 02:00"}),
         kNormali,
         {{4, "", "0,00", {A::Dispari}}, {5, "", "0,00", {A::Dispari}}}},
        {"more than 24 hours begun on one day",
         timbrature({"04 00:00", "04 13:00", "04 17:00", "05 05:00"}),
         kNormali,
         {{4, "00:00-13:00 17:00-05:00 (+1)", "25,00", {A::OltreVentiquattroOre}}}},
        {"rounding to 15 with a grace of 5: within the grace back to the point, past it up; "
         "exits down unless within the grace before the point; a round punch stays",
         timbrature({"04 08:05", "04 12:00", "04 13:06", "04 16:55", "05 08:06", "05 16:49"}),
         arrotondate(kSuGiu, 15, 5),
         {{4, "08:00-12:00 13:15-17:00", "7,75", {}}, {5, "08:15-16:45", "8,50", {}}}},
        {"rounding to 15 without grace: entries up, exits down, round ones untouched",
         timbrature({"04 08:00", "04 12:07", "04 13:01", "04 17:00"}),
         arrotondate(kSuGiu, 15, 0),
         {{4, "08:00-12:00 13:15-17:00", "7,75", {}}}},
        {"rounding to the nearest 10: half way an entry goes back and an exit forward",
         timbrature({"04 08:05", "04 12:04", "04 13:06", "04 17:05"}),
         arrotondate(kVicino, 10, 0),
         {{4, "08:00-12:00 13:10-17:10", "8,00", {}}}},
        {"rounding with no interval given rounds nothing",
         timbrature({"04 08:05", "04 16:55"}),
         arrotondate(kSuGiu, 0, 0),
         {{4, "08:05-16:55", "8,83", {}}}},
        {"rounding that crosses an entry and its exit gives no negative minutes",
         timbrature({"04 08:05", "04 08:10"}),
         arrotondate(kSuGiu, 15, 0),
         {{4, "08:15-08:00", "0,00", {}}}},
        {"an automatic break after 6 hours without a break",
         timbrature({"04 08:00", "04 15:00"}),
         conPausa(6 * 60, 30),
         {{4, "08:00-15:00", "6,50", {}}}},
        {"no automatic break when the punches show one long enough",
         timbrature({"04 08:00", "04 12:00", "04 12:30", "04 15:30"}),
         conPausa(6 * 60, 30),
         {{4, "08:00-12:00 12:30-15:30", "7,00", {}}}},
        {"a break shorter than the rule's: the rule's minutes deducted",
         timbrature({"04 08:00", "04 12:00", "04 12:15", "04 15:00"}),
         conPausa(6 * 60, 30),
         {{4, "08:00-12:00 12:15-15:00", "6,25", {}}}},
        {"exactly 6 hours: no automatic break",
         timbrature({"04 08:00", "04 14:00"}),
         conPausa(6 * 60, 30),
         {{4, "08:00-14:00", "6,00", {}}}},
        {"minutes exact: 101 minutes are 1,68 hours",
         timbrature({"04 08:00", "04 09:41"}),
         kNormali,
         {{4, "08:00-09:41", "1,68", {}}}},
    };
}

// Every case, with its punches in the file's order, reversed and rotated.
TEST(Timbrature, EachSequenceGivesItsPairsHoursAndAnomaliesInAnyOrder) {
    // A default locale with a decimal point, so the expected "8,00" shows that the hours' comma
    // does not come from the locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const TCaso& caso : casi()) {
        std::vector<std::vector<TTimbratura>> ordini;
        ordini.push_back(caso.timbrature);
        ordini.emplace_back(caso.timbrature.rbegin(), caso.timbrature.rend());
        std::vector<TTimbratura> ruotate = caso.timbrature;
        // Starts from the middle: five punches are read as 3, 4, 5, 1, 2, so a day's exits can
        // come before its entries.
        std::rotate(ruotate.begin(), ruotate.begin() + std::ptrdiff_t(ruotate.size() / 2),
                    ruotate.end());
        ordini.push_back(ruotate);
        // Holds the days of the first order; the two other orders are compared with it.
        std::optional<std::vector<TGiornoTimbrature>> primo;
        for (const std::vector<TTimbratura>& t : ordini) {
            const TTimbrature calcolo(t, caso.regole, contesto());
            const std::vector<TGiornoTimbrature>& giorni = calcolo.giorni();
            // Stops the test on a mismatch because the loop below indexes the expected days with
            // the same i.
            ASSERT_EQ(giorni.size(), caso.giorni.size()) << caso.nome;
            for (std::size_t i = 0; i < giorni.size(); ++i) {
                const TGiornoTimbrature& g = giorni[i];
                const TGiornoAtteso& atteso = caso.giorni[i];
                EXPECT_EQ(g.giorno, atteso.giorno) << caso.nome;
                EXPECT_EQ(coppie(g), QString::fromUtf8(atteso.coppie)) << caso.nome;
                EXPECT_EQ(oreTimbrature(g.minuti), QString::fromUtf8(atteso.ore)) << caso.nome;
                EXPECT_EQ(tipi(g), atteso.anomalie) << caso.nome;
                // Doubles are reported but do not block a day. With no anomalies all_of is true,
                // so a clean day is to be written too; one anomaly of another type is enough to
                // make it false.
                const bool soloDoppie = std::all_of(atteso.anomalie.begin(), atteso.anomalie.end(),
                                                    [](A a) { return a == A::Doppia; });
                EXPECT_EQ(g.daScrivere(), soloDoppie) << caso.nome;
                // The anomaly list is shown to the user as text, so none may come without a
                // reason.
                for (const TAnomaliaTimbrature& a : g.anomalie)
                    EXPECT_FALSE(a.motivo.isEmpty()) << caso.nome;
            }
            // The same days whatever the order, punches as read included.
            if (!primo) {
                // The first order is the reference and has nothing to be compared with yet.
                primo = giorni;
                continue;
            }
            for (std::size_t i = 0; i < giorni.size(); ++i) {
                EXPECT_EQ(giorni[i].timbrature, (*primo)[i].timbrature) << caso.nome;
                EXPECT_EQ(giorni[i].coppie, (*primo)[i].coppie) << caso.nome;
            }
        }
    }
    QLocale::setDefault(QLocale::c());
}

TEST(Timbrature, HoursAreMinutesOverSixtyRoundedOnlyAtTheEnd) {
    // The seconds of a punch are dropped, not rounded.
    const TTimbratura t =
        TTimbratura::da(QStringLiteral(" 7 "), QDateTime(kMarzo, QTime(8, 0, 59)), TVerso::Uscita);
    // The key loses its surrounding spaces, 08:00:59 becomes minute 480 of the day, and a punch
    // made without a row has row 0.
    EXPECT_EQ(t, (TTimbratura{QStringLiteral("7"), kMarzo, 8 * 60, TVerso::Uscita, 0}));

    struct Caso {
        int minuti;
        double ore;
        const char* testo;
    };
    // 505 minutes are 8.4167 hours, so 8.42; 1441 are 24.0167, so 24.02, which also shows that a
    // total over a day is not wrapped. The number and its text must agree.
    for (const Caso& c :
         {Caso{0, 0, "0,00"}, Caso{1, 0.02, "0,02"}, Caso{101, 1.68, "1,68"},
          Caso{450, 7.5, "7,50"}, Caso{505, 8.42, "8,42"}, Caso{1441, 24.02, "24,02"}}) {
        TGiornoTimbrature g;
        g.minuti = c.minuti;
        // Set together with the total, so the whole day is ordinary hours and nothing is left over
        // as excess.
        g.minutiOrdinari = c.minuti;
        EXPECT_DOUBLE_EQ(g.ore(), c.ore) << c.minuti;
        EXPECT_EQ(oreTimbrature(c.minuti), QString::fromLatin1(c.testo));
    }
}

TEST(Timbrature, ThePunchesAsReadAndTheDoubleAreListedWithTheirRows) {
    const TTimbrature calcolo(
        timbrature({"04 14:00", "04 14:01", "04 18:00", "04 19:00", "05 01:00"}), kNormali,
        contesto());
    ASSERT_EQ(calcolo.giorni().size(), 1u);
    const TGiornoTimbrature& g = calcolo.giorni()[0];
    // All five punches are listed although four are counted: the dropped 14:01 stays visible among
    // those read.
    ASSERT_EQ(g.timbrature.size(), 5u);
    // The punch keeps its own date, the 5th, even though its shift belongs to the 4th.
    EXPECT_EQ(g.timbrature[4].data, QDate(2024, 3, 5));
    EXPECT_EQ(coppie(g), QStringLiteral("14:00-18:00 19:00-01:00 (+1)"));
    ASSERT_EQ(g.anomalie.size(), 1u);
    // The anomaly names the row of the punch left out, 14:01, and not the row of the one kept.
    EXPECT_EQ(g.anomalie[0].rigaFile, 2);
    EXPECT_EQ(g.anomalie[0].motivo,
              QStringLiteral("Timbratura doppia alle 14:01, a 1 minuto da quella delle 14:00: "
                             "contata una volta come entrata."));
    // A day whose anomaly is a double still counts among those to write.
    EXPECT_EQ(calcolo.giorniDaScrivere(), 1);
    // One header and one line per anomaly, separated by tabs and each ended by a newline.
    EXPECT_EQ(calcolo.anomalieComeTesto(),
              QStringLiteral("Dipendente\tGiorno\tRiga\tMotivo\n7\t04/03/2024\t2\tTimbratura "
                             "doppia alle 14:01, a 1 minuto da quella delle 14:00: contata una "
                             "volta come entrata.\n"));
}

// What the month says of the employee and the day.
TEST(Timbrature, TheMonthRefusesDaysOfUnknownOrLockedEmployeesOutsideItsBounds) {
    // Returns the days by value, as auto deduces, so they outlive the local calculation.
    const auto giorno = [](const std::vector<TTimbratura>& t, const TContestoTimbrature& c) {
        const TTimbrature calcolo(t, kNormali, c);
        return calcolo.giorni();
    };
    const std::vector<TTimbratura> giornata = timbrature({"20 08:00", "20 16:00"});
    {
        // The same punches under a key that contesto() does not hold: the day is still listed, so
        // that the reason can be shown, but not written.
        const auto g = giorno(timbrature({"20 08:00", "20 16:00"}, "99"), contesto());
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(tipi(g[0]), std::vector<A>{A::DipendenteSconosciuto});
        EXPECT_EQ(g[0].anomalie[0].motivo, QStringLiteral("Dipendente sconosciuto: 99."));
        EXPECT_FALSE(g[0].daScrivere());
    }
    {
        TContestoTimbrature c = contesto();
        c.dipendenti[QStringLiteral("7")].modificabile = false;
        // The month's own reason is passed on word for word as the anomaly's text.
        c.dipendenti[QStringLiteral("7")].motivo = QStringLiteral("Dipendente cessato.");
        const auto g = giorno(giornata, c);
        EXPECT_EQ(tipi(g[0]), std::vector<A>{A::DipendenteBloccato});
        EXPECT_EQ(g[0].anomalie[0].motivo, QStringLiteral("Dipendente cessato."));
    }
    {
        TContestoTimbrature c = contesto();
        // Narrows the editable period within the month: the 20th is in March but after the 15th,
        // which is a different anomaly from being outside the month.
        c.dal = kMarzo;
        c.al = QDate(2024, 3, 15);
        const auto g = giorno(giornata, c);
        EXPECT_EQ(tipi(g[0]), std::vector<A>{A::FuoriPeriodo});
        EXPECT_EQ(g[0].anomalie[0].motivo,
                  QStringLiteral("Giorno fuori dal periodo modificabile (dal 01/03/2024 al "
                                 "15/03/2024)."));
    }
    {
        TContestoTimbrature c = contesto();
        // Bit n stands for day n, with no shift by one: clearing bit 20 takes the contract away
        // from the 20th alone.
        c.dipendenti[QStringLiteral("7")].conContratto = ~(std::uint32_t(1) << 20);
        const auto g = giorno(giornata, c);
        EXPECT_EQ(tipi(g[0]), std::vector<A>{A::FuoriContratto});
    }
    {
        // The shift begun on the last day of February is not the month's; its exit on the
        // 1st is no lone punch of March.
        const auto g =
            giorno(timbrature({"00 22:00", "01 06:00", "01 22:00", "02 06:00"}), contesto());
        ASSERT_EQ(g.size(), 2u);
        // A day before the month is numbered 0. Its shift takes the exit of the 1st at 06:00 with
        // it, so March starts at the punch of 22:00 and runs 8 hours.
        EXPECT_EQ(g[0].giorno, 0);
        EXPECT_EQ(tipi(g[0]), std::vector<A>{A::FuoriMese});
        EXPECT_EQ(g[1].giorno, 1);
        EXPECT_TRUE(g[1].daScrivere());
        EXPECT_EQ(oreTimbrature(g[1].minuti), QStringLiteral("8,00"));
    }
}

// The day's minutes are split at the workable hours: 505 minutes against 7.5 hours (450) leave 55,
// which is 0.92, and 7.50 + 0.92 gives the day's 8.42. The split needs both a causale for the
// excess and known workable hours; lacking either, everything stays ordinary.
TEST(Timbrature, MinutesAboveTheWorkableHoursGoToTheirCausale) {
    struct Caso {
        const char* nome;
        int causaleEccedenza;
        // Absent is not the same as 0: with 0 the whole day is excess, with no value none of it
        // is.
        std::optional<double> hlv;
        const char* ordinarie;
        const char* eccedenti;
    };
    const std::vector<TTimbratura> t = timbrature({"04 08:00", "04 16:25"}); // 505 minutes
    for (const Caso& c : {Caso{"above 7.5", 20, 7.5, "7,50", "0,92"},
                          Caso{"below the workable hours", 20, 9, "8,42", "0,00"},
                          Caso{"a day of none", 20, 0, "0,00", "8,42"},
                          Caso{"without a causale for them", 0, 7.5, "8,42", "0,00"},
                          Caso{"workable hours not given", 20, std::nullopt, "8,42", "0,00"}}) {
        TRegoleTimbrature r;
        r.causaleEccedenza = c.causaleEccedenza;
        TContestoTimbrature ctx = contesto();
        if (c.hlv) {
            // Indexed by day of the month, hence 32 places: the 4th is at 4 and place 0 belongs to
            // no day.
            std::array<double, 32> hlv{};
            hlv[4] = *c.hlv;
            ctx.dipendenti[QStringLiteral("7")].oreLavorabili = hlv;
        }
        const TTimbrature calcolo(t, r, ctx);
        const TGiornoTimbrature& g = calcolo.giorni().at(0);
        EXPECT_EQ(oreTimbrature(g.minutiOrdinari), QString::fromLatin1(c.ordinarie)) << c.nome;
        // QString::number writes a decimal point; it is turned into a comma to match the table.
        EXPECT_EQ(QString::number(g.oreEccedenti(), 'f', 2).replace('.', ','),
                  QString::fromLatin1(c.eccedenti))
            << c.nome;
        // The two parts must add up to the day's hours after rounding as well, or the written
        // values would not match the total shown.
        EXPECT_DOUBLE_EQ(g.oreOrdinarie() + g.oreEccedenti(), g.ore()) << c.nome;
    }
}

TEST(Timbrature, EmployeesAreSortedByKeyAndPunchesWithoutATimeRefused) {
    std::vector<TTimbratura> t = timbrature({"04 08:00", "04 12:00"}, "B");
    const std::vector<TTimbratura> a = timbrature({"05 08:00", "05 12:00"}, " A ");
    // A's punches go between the two of B, so grouping by employee cannot rely on the file keeping
    // each one's punches together.
    t.insert(t.begin() + 1, a.begin(), a.end());
    // Two punches without a usable time: an invalid date, and minute 1440, one past the last of a
    // day (1439). Both are built directly, since a QDateTime could not carry the second.
    t.push_back({QStringLiteral("A"), QDate(), 0, TVerso::Nessuno, 9});
    t.push_back({QStringLiteral("A"), kMarzo, 24 * 60, TVerso::Nessuno, 10});
    // Each key once, trimmed and sorted: " A " and "A" are the same employee.
    EXPECT_EQ(TTimbrature::chiavi(t),
              (std::vector<QString>{QStringLiteral("A"), QStringLiteral("B")}));
    const TTimbrature calcolo(t, kNormali, contesto({"A", "B"}));
    ASSERT_EQ(calcolo.giorni().size(), 2u);
    EXPECT_EQ(calcolo.giorni()[0].dipendente, QStringLiteral("A"));
    EXPECT_EQ(calcolo.giorni()[1].dipendente, QStringLiteral("B"));
    // Refused punches are kept apart with their rows and leave no trace in the days: A still has
    // the single day of the 5th.
    ASSERT_EQ(calcolo.rifiuti().size(), 2u);
    EXPECT_EQ(calcolo.rifiuti()[0].rigaFile, 9);
    EXPECT_EQ(calcolo.rifiuti()[1].rigaFile, 10);
}

TEST(RegoleTimbrature, DirectionsAreReadFromTheCommonWordsAndTheClocksCodes) {
    TRegoleTimbrature r;
    // A code that the common words do not cover; unlisted codes such as "2" stay unknown.
    r.codiciVerso[QStringLiteral("4")] = TVerso::Entrata;
    r.codiciVerso[QStringLiteral("1")] = TVerso::Entrata; // the clock's code wins
    struct Caso {
        const char* testo;
        std::optional<TVerso> verso;
    };
    // Three outcomes are kept distinct: a direction, a blank field (Nessuno, an ordinary
    // undirected punch) and an unknown text (no value), which the reader of the log turns into a
    // refusal. Upper and lower case count the same.
    for (const Caso& c :
         {Caso{"", TVerso::Nessuno}, Caso{" ", TVerso::Nessuno}, Caso{"E", TVerso::Entrata},
          Caso{"i", TVerso::Entrata}, Caso{"In", TVerso::Entrata}, Caso{"Entrata", TVerso::Entrata},
          Caso{"0", TVerso::Entrata}, Caso{"4", TVerso::Entrata}, Caso{"1", TVerso::Entrata},
          Caso{"U", TVerso::Uscita}, Caso{"OUT", TVerso::Uscita}, Caso{"uscita", TVerso::Uscita},
          Caso{"2", std::nullopt}, Caso{"E/U", std::nullopt}}) {
        EXPECT_EQ(r.verso(QString::fromLatin1(c.testo)), c.verso) << c.testo;
    }
}

TEST(RegoleTimbrature, TheStoredFormReadsBackAndRefusesWhatIsOutOfRange) {
    // Every member is given a value other than its default, so one lost on writing or reading
    // makes the comparison fail.
    TRegoleTimbrature r;
    r.minutiDoppia = 3;
    r.minutiRiposo = 300;
    r.minutiTurnoMassimo = 600;
    r.arrotondamento = TArrotondamento::EntrateSuUsciteGiu;
    r.intervallo = 10;
    r.tolleranza = 4;
    r.pausaDopo = 420;
    r.pausaMinuti = 45;
    r.causale = 1;
    r.causaleEccedenza = 20;
    r.codiciVerso[QStringLiteral("4")] = TVerso::Uscita;
    EXPECT_EQ(TRegoleTimbrature::daJson(r.comeJson()), r);
    // The form kept with the columns: its members are read back by later versions.
    EXPECT_EQ(TRegoleTimbrature().comeJson().dump(),
              R"({"doppia":2,"riposo":240,"turno_massimo":960,"arrotondamento":"nessuno",)"
              R"("intervallo":15,"tolleranza":0,"pausa_dopo":360,"pausa":0,"causale":0,)"
              R"("causale_eccedenza":0,"codici_verso":{}})");
    EXPECT_EQ(r.comeJson()["arrotondamento"], "entrate su, uscite giù");
    EXPECT_EQ(r.comeJson()["codici_verso"], TJson::parse(R"({"4":"U"})"));
    EXPECT_EQ(TRegoleTimbrature::daJson(TRegoleTimbrature().comeJson()), TRegoleTimbrature());
    // Missing members take their defaults, so an empty object is valid and {"doppia":5} changes
    // one rule alone.
    EXPECT_EQ(TRegoleTimbrature::daJson(TJson::object()), TRegoleTimbrature());
    EXPECT_EQ(TRegoleTimbrature::daJson(TJson::parse(R"({"doppia":5})"))->minutiDoppia, 5);

    // One wrong member refuses the whole object instead of falling back to its default. Besides
    // wrong types and ranges, the grace must be smaller than the interval (10 with 10 is refused),
    // and a clock code must be non-empty text mapped to a known direction letter.
    for (const char* sbagliato :
         {R"([])", R"({"doppia":"2"})", R"({"doppia":-1})", R"({"doppia":2.5})", R"({"riposo":0})",
          R"({"turno_massimo":5000})", R"({"intervallo":7})",
          R"({"intervallo":10,"tolleranza":10})", R"({"arrotondamento":"sempre"})",
          R"({"arrotondamento":1})", R"({"pausa":-5})", R"({"causale":1e9})",
          R"({"codici_verso":[]})", R"({"codici_verso":{"4":"X"}})", R"({"codici_verso":{"":"E"}})",
          R"({"codici_verso":{"4":1}})"}) {
        EXPECT_FALSE(TRegoleTimbrature::daJson(TJson::parse(sbagliato))) << sbagliato;
    }
}

TEST(RegistroTimbrature, TheClocksLogIsReadIntoPunchesAndBadLinesRefused) {
    TRegoleTimbrature r;
    r.codiciVerso[QStringLiteral("4")] = TVerso::Entrata;
    // Covers what a clock's export may hold: a byte order mark before the first key, padded keys,
    // CRLF and LF mixed, a blank line, times without seconds or with a T, and a last line without
    // a newline. Fields are separated by tabs.
    const QByteArray log = "\xEF\xBB\xBF"
                           "     7\t2024-03-04 08:00:59\t1\t0\t0\t0\r\n"
                           "\r\n"
                           "     7\t2024-03-04 12:00:00\t1\t1\t0\t0\r\n"
                           "    12\t2024-03-04 13:05\t1\t4\r\n"
                           "    12\t2024-02-30 13:05:00\t1\t0\r\n"
                           "    12\t2024-03-04 25:00:00\t1\t0\r\n"
                           "    12\t2024-03-04 17:00:00\t1\t9\r\n"
                           "    12\t2024-03-04 17:00:00\r\n"
                           "\t2024-03-04 17:00:00\t1\t0\r\n"
                           "solo testo\n"
                           "    12\t2024-03-04T17:10:00\t1\t1";
    QString errore;
    const std::optional<TRegistroTimbrature> letto =
        TRegistroTimbrature::leggiDati(log, QStringLiteral("att.dat"), 3, r, errore);
    ASSERT_TRUE(letto) << errore.toStdString();
    // Rows are the file's own: the blank second line counts, so the next punch is row 3. Code "4"
    // is an entry by the rule set above, "1" an exit by the common words.
    const std::vector<TTimbratura> attese{
        {QStringLiteral("7"), QDate(2024, 3, 4), 8 * 60, TVerso::Entrata, 1},
        {QStringLiteral("7"), QDate(2024, 3, 4), 12 * 60, TVerso::Uscita, 3},
        {QStringLiteral("12"), QDate(2024, 3, 4), 13 * 60 + 5, TVerso::Entrata, 4},
        {QStringLiteral("12"), QDate(2024, 3, 4), 17 * 60 + 10, TVerso::Uscita, 11},
    };
    EXPECT_EQ(letto->timbrature(), attese);
    std::vector<std::pair<int, int>> rifiuti;
    for (const TRifiutoImport& x : letto->rifiuti()) {
        rifiuti.emplace_back(x.rigaFile, x.colonnaFile);
        EXPECT_FALSE(x.motivo.isEmpty());
    }
    // Row and column, both from 1: the impossible date and hour point at column 2, the unknown and
    // the missing direction at 4, the blank key at 1. Column 0 is for a line refused as a whole.
    EXPECT_EQ(rifiuti,
              (std::vector<std::pair<int, int>>{{5, 2}, {6, 2}, {7, 4}, {8, 4}, {9, 1}, {10, 0}}));
    EXPECT_EQ(letto->rifiuti()[2].testo, QStringLiteral("9"));
    EXPECT_EQ(letto->rifiuti()[2].motivo, QStringLiteral("Verso non riconosciuto."));

    EXPECT_EQ(letto->rifiuti()[3].motivo, QStringLiteral("Verso mancante."));

    // Without a direction column the state fields are not read.
    const auto senzaVerso =
        TRegistroTimbrature::leggiDati(log, QStringLiteral("att.dat"), -1, r, errore);
    ASSERT_TRUE(senzaVerso);
    EXPECT_EQ(senzaVerso->timbrature().size(), 6u);
    EXPECT_EQ(senzaVerso->timbrature()[0].verso, TVerso::Nessuno);

    // Recognises the clock's form from the content alone, so a semicolon CSV with the same kind of
    // data is not taken for a log.
    EXPECT_TRUE(TRegistroTimbrature::eRegistro(log));
    EXPECT_FALSE(TRegistroTimbrature::eRegistro("Dipendente;Data;Ora\n7;04/03/2024;08:00\n"));
    EXPECT_FALSE(TRegistroTimbrature::eRegistro(""));
}

TEST(RegistroTimbrature, WhatIsNoLogOrPastTheBoundsIsRefusedNamingTheFile) {
    const TRegoleTimbrature r;
    struct Caso {
        const char* nome;
        QByteArray dati;
        const char* errore;
    };
    // A line good in every field but over 2000 characters long: it is passed over, leaving nothing
    // readable.
    const QByteArray lunga = "7\t2024-03-04 08:00:00\t" + QByteArray(2000, '1') + "\n";
    // The binary case gives its length, 23, because a QByteArray made from the text alone would
    // stop at the zero byte. The two cases on the bound show that it is inclusive and counts empty
    // lines: exactly kMaxTimbrature lines fail for having no punches, one more fails for their
    // number.
    for (const Caso& c : {Caso{"empty", "", "non contiene timbrature leggibili"},
                          Caso{"a spreadsheet's CSV", "Dipendente;Data\n7;04/03/2024\n",
                               "non contiene timbrature leggibili"},
                          Caso{"binary", QByteArray("7\t2024-03-04 08:00:00\0\1", 23),
                               "non è un registro di timbrature"},
                          Caso{"only a line too long", lunga, "non contiene timbrature leggibili"},
                          Caso{"as many lines as the bound, all empty",
                               QByteArray(TRegistroTimbrature::kMaxTimbrature, '\n'),
                               "non contiene timbrature leggibili"},
                          Caso{"one line more than the bound",
                               QByteArray(TRegistroTimbrature::kMaxTimbrature, '\n') + "7",
                               "più di 2.000.000 righe"}}) {
        QString errore;
        EXPECT_FALSE(
            TRegistroTimbrature::leggiDati(c.dati, QStringLiteral("/x/att.dat"), -1, r, errore))
            << c.nome;
        EXPECT_TRUE(errore.contains(QString::fromUtf8(c.errore)))
            << c.nome << ": " << errore.toStdString();
        // The message quotes the bare file name, without the "/x/" of the path.
        EXPECT_TRUE(errore.contains(QStringLiteral("\"att.dat\""))) << c.nome;
    }

    QString errore;
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString percorso = cartella.filePath(QStringLiteral("att.dat"));
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("7\t2024-03-04 08:00:00\t1\t0\n7\t2024-03-04 17:00:00\t1\t1\n");
    // Closing writes out the buffered data, so the reads below find the whole file.
    f.close();
    // The second argument bounds the file's size: the two lines take 52 bytes, so 1000 lets them
    // through and the 10 used below does not.
    const auto letto = TRegistroTimbrature::leggi(percorso, 1000, 3, r, errore);
    ASSERT_TRUE(letto) << errore.toStdString();
    EXPECT_EQ(letto->timbrature().size(), 2u);
    EXPECT_FALSE(TRegistroTimbrature::leggi(percorso, 10, 3, r, errore));
    EXPECT_TRUE(errore.startsWith(QStringLiteral("Impossibile leggere il file \"att.dat\"")));
    // A folder's path exists but is no readable file; it too must be refused and not read as an
    // empty log.
    EXPECT_FALSE(TRegistroTimbrature::leggi(cartella.path(), 1000, 3, r, errore));
}

} // namespace

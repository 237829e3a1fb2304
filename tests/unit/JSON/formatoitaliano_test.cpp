// The texts the program formats for the user (dates, times, hours, numbers, the operating
// system) are Italian under the C, the Italian and the American locale alike.

#include "JSON/formatoitaliano.h"

#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Pins the default locale for the lifetime of the object.
class TLocaleScope {
public:
    // QLocale() is a copy of the current default, so FSaved has to be taken in the initializer,
    // before setDefault changes it for the whole process. Without the restore, the tests that run
    // later would start from whichever locale came last in kLocali.
    explicit TLocaleScope(const QLocale& locale) : FSaved(QLocale()) {
        QLocale::setDefault(locale);
    }
    ~TLocaleScope() { QLocale::setDefault(FSaved); }

private:
    QLocale FSaved;
};

const QLocale kLocali[] = {QLocale::c(), QLocale(QLocale::Italian, QLocale::Italy),
                           QLocale(QLocale::English, QLocale::UnitedStates)};

// The text is held as a function and not as a finished string because kCasi is built once, before
// any locale is pinned. Calling it inside the loop is what makes the formatting run under the
// locale being tried.
struct TCaso {
    const char* nome;
    std::function<QString()> testo;
    const char* atteso;
};

// Built without a time zone, so these fields are local time; the checks against 10:02 hold on any
// machine for that reason.
const QDateTime kMomento(QDate(2026, 12, 18), QTime(10, 2, 33));

const TCaso kCasi[] = {
    {"data", [] { return testoData(QDate(2026, 12, 18)); }, "18/12/2026"},
    {"data di un giorno e mese a una cifra", [] { return testoData(QDate(2024, 1, 5)); },
     "05/01/2024"},
    {"data non valida", [] { return testoData(QDate()); }, ""},
    {"data e ora", [] { return testoDataOra(kMomento); }, "18/12/2026 10:02"},
    {"data e ora con i secondi", [] { return testoDataOraSecondi(kMomento); },
     "18/12/2026 10:02:33"},
    {"momento non valido", [] { return testoDataOra(QDateTime()); }, ""},
    {"momento non valido con i secondi", [] { return testoDataOraSecondi(QDateTime()); }, ""},
    {"ore di un bottone", [] { return testoDecimale(0.5, 2); }, "0,50"},
    {"ore di una griglia", [] { return testoDecimale(7.5, 2); }, "7,50"},
    {"ore con un decimale", [] { return testoDecimale(6.5, 1); }, "6,5"},
    {"migliaia senza separatore", [] { return testoDecimale(1234.5, 2); }, "1234,50"},
    {"ore negative", [] { return testoDecimale(-2.25, 2); }, "-2,25"},
    {"numero con decimali", [] { return testoNumero(7.25); }, "7,25"},
    {"numero intero", [] { return testoNumero(12); }, "12"},
    {"numero grande", [] { return testoNumero(155000); }, "155000"},
};

TEST(FormatoItaliano, TextsAreItalianWhateverTheLocale) {
    for (const QLocale& locale : kLocali) {
        const TLocaleScope scope(locale);
        for (const TCaso& caso : kCasi) {
            SCOPED_TRACE(locale.name().toStdString() + ": " + caso.nome);
            // An invalid date must give an empty text. After toStdString a null QString and an
            // empty one compare alike, so either passes.
            EXPECT_EQ(caso.testo().toStdString(), caso.atteso);
        }
    }
}

TEST(FormatoItaliano, AMomentIsShownInLocalTime) {
    // The same instant with its fields moved to UTC: in a zone one hour ahead it carries 09:02,
    // and the formatter has to turn it back into 10:02.
    const QDateTime utc = kMomento.toUTC();
    EXPECT_EQ(testoDataOra(utc), QStringLiteral("18/12/2026 10:02"));
    EXPECT_EQ(testoDataOraSecondi(utc), QStringLiteral("18/12/2026 10:02:33"));
}

// PRETTY_NAME of an os-release file, unquoted; empty when there is none.
QString nomeDaOsRelease(const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // MultilineOption lets ^ and $ match at each line, since the key may stand anywhere in the
    // file. The quotes are optional and stay outside the group: PRETTY_NAME="Some Linux 1" yields
    // Some Linux 1.
    const QRegularExpression riga(QStringLiteral("^PRETTY_NAME=\"?([^\"]*)\"?$"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = riga.match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? m.captured(1) : QString();
}

TEST(FormatoItaliano, TheOperatingSystemIsNamedAsItNamesItself) {
    const QString nome = testoSistemaOperativo();
    EXPECT_FALSE(nome.isEmpty());
    EXPECT_NE(nome, QStringLiteral("Unknown"));
    for (const QLocale& locale : kLocali) {
        const TLocaleScope scope(locale);
        EXPECT_EQ(testoSistemaOperativo(), nome) << locale.name().toStdString();
    }
#ifdef Q_OS_LINUX
    // The second path is tried when the first file is absent or has no such key. When neither
    // gives a name there is nothing to compare with, and the non-empty check above is all that
    // applies.
    QString atteso = nomeDaOsRelease(QStringLiteral("/etc/os-release"));
    if (atteso.isEmpty())
        atteso = nomeDaOsRelease(QStringLiteral("/usr/lib/os-release"));
    if (!atteso.isEmpty()) {
        EXPECT_EQ(nome, atteso);
    }
#endif
}

} // namespace

// Employee codes in one spelling, and the employees of two copies paired by code, tax code
// or name, only where the pairing is certain.

#include "presenze/model/fusione/Abbinamento.h"

#include <QStringView>
#include <cmath>
#include <unordered_map>

namespace {

// True for an empty view as well, so a caller that needs at least one digit must check for
// emptiness itself. Only ASCII digits pass, not those of other scripts.
bool cifre(QStringView s) {
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Positions of the employees of `lista` (those not paired yet) by a text of theirs.
template <class F>
std::unordered_map<QString, std::vector<std::size_t>>
perChiave(const std::vector<std::size_t>& lista, const F& chiave) {
    std::unordered_map<QString, std::vector<std::size_t>> out;
    for (const std::size_t i : lista) {
        const QString k = chiave(i);
        // Employees without this text are left out, so two missing tax codes never count as a
        // match.
        if (!k.isEmpty())
            out[k].push_back(i);
    }
    return out;
}

} // namespace

// Compares codes as decimal text, with no rounding however long they are: " +007.50 " becomes
// "7.5", ".5" becomes "0.5" and "12." becomes "12". Text that is not a number comes back only
// trimmed.
QString codiceCanonico(const QString& codice) {
    const QString t = codice.trimmed();
    QStringView v(t);
    QString segno;
    if (v.startsWith(QLatin1Char('+')) || v.startsWith(QLatin1Char('-'))) {
        if (v.front() == QLatin1Char('-'))
            segno = QStringLiteral("-");
        v = v.mid(1);
    }
    const qsizetype punto = v.indexOf(QLatin1Char('.'));
    QStringView intera = punto < 0 ? v : v.left(punto);
    QStringView frazione = punto < 0 ? QStringView() : v.mid(punto + 1);
    // One side of the point may be empty, but not both: "", "-" and "." come here, and so does
    // "1.2.3", whose fraction holds a second point.
    if (!cifre(intera) || !cifre(frazione) || (intera.isEmpty() && frazione.isEmpty())) {
        // A number written with an exponent (as a writer may spell 1e3): by its value when
        // it is whole and exact.
        bool ok = false;
        const double d = t.toDouble(&ok);
        // Below 9e15 a double holds every whole number exactly, so "1.5e3" safely becomes "1500";
        // "1e-3" is not whole and stays as written.
        if (ok && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e15 &&
            t.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            return QString::number(qint64(d));
        return t;
    }
    // The last digit is kept even when it is zero, so "000" becomes "0" and not an empty text.
    while (intera.size() > 1 && intera.front() == QLatin1Char('0'))
        intera = intera.mid(1);
    while (!frazione.isEmpty() && frazione.back() == QLatin1Char('0'))
        frazione.chop(1);
    QString out = intera.isEmpty() ? QStringLiteral("0") : intera.toString();
    if (!frazione.isEmpty())
        out += QLatin1Char('.') + frazione.toString();
    // Zero loses its sign, so "-0.0" and "0" give the same code.
    if (out == QLatin1String("0"))
        return out;
    return segno + out;
}

// Case and runs of blanks don't count in the name. When surname and name are both empty the result
// is empty, which perChiave skips.
TIdentitaDipendente identitaDipendente(const TDipendenteCompatto& d) {
    return {codiceCanonico(d.codice), d.codiceFiscale.trimmed().toUpper(),
            QString(d.cognome + QLatin1Char(' ') + d.nome).simplified().toUpper()};
}

// Pairs given in `coppie` come first, then the remaining employees are matched within each code.
// An employee left without a partner keeps nullopt.
TAbbinamento abbina(const std::vector<TIdentitaDipendente>& primo,
                    const std::vector<TIdentitaDipendente>& secondo, bool inOrdine,
                    const std::vector<std::pair<std::size_t, std::size_t>>& coppie) {
    TAbbinamento a;
    a.primo.assign(primo.size(), std::nullopt);
    a.secondo.assign(secondo.size(), std::nullopt);
    a.incertoPrimo.assign(primo.size(), false);
    a.incertoSecondo.assign(secondo.size(), false);
    // Writes both directions together, so that primo[i] == j exactly when secondo[j] == i. Callers
    // must pass two employees still unpaired.
    const auto unisci = [&](std::size_t i, std::size_t j) {
        a.primo[i] = j;
        a.secondo[j] = i;
    };
    for (const auto& [i, j] : coppie) {
        // A pair out of range, or naming an employee already taken, is ignored: the earlier pair
        // wins.
        if (i < primo.size() && j < secondo.size() && !a.primo[i] && !a.secondo[j])
            unisci(i, j);
    }
    // Each code with the employees of both copies not paired yet.
    std::unordered_map<QString, std::pair<std::vector<std::size_t>, std::vector<std::size_t>>>
        perCodice;
    std::vector<QString> ordineCodici;
    const auto raccogli = [&](const std::vector<TIdentitaDipendente>& lista,
                              const std::vector<std::optional<std::size_t>>& abbinati, bool primi) {
        for (std::size_t i = 0; i < lista.size(); ++i) {
            if (abbinati[i])
                continue;
            auto [it, nuovo] = perCodice.try_emplace(lista[i].codice);
            if (nuovo)
                ordineCodici.push_back(lista[i].codice);
            (primi ? it->second.first : it->second.second).push_back(i);
        }
    };
    raccogli(primo, a.primo, true);
    raccogli(secondo, a.secondo, false);

    for (const QString& codice : ordineCodici) {
        // Named, not bound: lambdas below take them.
        std::vector<std::size_t>& p = perCodice[codice].first;
        std::vector<std::size_t>& s = perCodice[codice].second;
        // A code found in one copy only leaves its employees unpaired but not uncertain.
        if (p.empty() || s.empty())
            continue;
        // A code held once on each side is enough, even if tax code or name differ.
        if (p.size() == 1 && s.size() == 1) {
            unisci(p[0], s[0]);
            continue;
        }
        // With equal counts the k-th goes with the k-th: positions {2, 5} and {1, 4} give 2-1 and
        // 5-4.
        if (inOrdine && p.size() == s.size()) {
            for (std::size_t k = 0; k < p.size(); ++k)
                unisci(p[k], s[k]);
            continue;
        }
        // A repeated code: by tax code, then by name, each where it is unique on both sides.
        const auto perUnico = [&](auto chiave) {
            std::vector<std::size_t> restoP;
            std::vector<std::size_t> restoS;
            for (const std::size_t i : p) {
                if (!a.primo[i])
                    restoP.push_back(i);
            }
            for (const std::size_t j : s) {
                if (!a.secondo[j])
                    restoS.push_back(j);
            }
            const auto daP = perChiave(restoP, [&](std::size_t i) { return chiave(primo[i]); });
            const auto daS = perChiave(restoS, [&](std::size_t j) { return chiave(secondo[j]); });
            // The maps were built before this loop, so pairs made here don't change what counts as
            // unique.
            for (const std::size_t i : restoP) {
                const QString k = chiave(primo[i]);
                const auto ip = daP.find(k);
                const auto is = daS.find(k);
                if (ip != daP.end() && is != daS.end() && ip->second.size() == 1 &&
                    is->second.size() == 1)
                    unisci(i, is->second[0]);
            }
        };
        perUnico([](const TIdentitaDipendente& d) { return d.codiceFiscale; });
        perUnico([](const TIdentitaDipendente& d) { return d.nomi; });
        // Uncertain only where both copies still have employees with the code left over.
        bool restaP = false;
        bool restaS = false;
        for (const std::size_t i : p)
            restaP = restaP || !a.primo[i];
        for (const std::size_t j : s)
            restaS = restaS || !a.secondo[j];
        // With two employees against one, pairing one leaves the other certain to have no partner;
        // if neither pairs, all three are marked.
        for (const std::size_t i : p)
            a.incertoPrimo[i] = restaS && !a.primo[i];
        for (const std::size_t j : s)
            a.incertoSecondo[j] = restaP && !a.secondo[j];
    }
    return a;
}

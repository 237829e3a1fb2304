// Employees and causali named for the review, its lines made from the changes, anomalies and
// summary, and the review written as text and CSV (texts never read as formulas).

#include "presenze/model/verifica/testoverifica.h"

#include "presenze/model/appunti.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

using S = TRigaVerifica::Sezione;

// The lookup may be unset, and a blank name counts as none: type 3 then reads "Tipologia 3".
QString nomeTipo(const TNomiVerifica& nomi, int tipo) {
    const QString d = nomi.tipo ? nomi.tipo(tipo).trimmed() : QString();
    return d.isEmpty() ? QStringLiteral("Tipologia %1").arg(tipo) : d;
}

} // namespace

QString nomeCausale(const TNomiVerifica& nomi, int cod, int tipo) {
    const QString d = nomi.causale ? nomi.causale(cod).trimmed() : QString();
    // The code is filled in before the description. Digits cannot contain a place marker, so a
    // description with "%1" in it is left as written.
    if (!d.isEmpty())
        return QStringLiteral("%1 %2").arg(cod).arg(d);
    // The type only helps to recognise a code that has no description: code 12 of type 3 becomes
    // "12 (Tipologia 3)", or "12" alone when the type is 0.
    if (tipo > 0)
        return QStringLiteral("%1 (%2)").arg(cod).arg(nomeTipo(nomi, tipo));
    return QString::number(cod);
}

// Trimming removes the joining blank when the surname or the name is missing. The two texts go
// into one arg call, which fills both markers in a single pass, so a "%2" inside a name is not
// replaced.
QString nomeDipendente(const TDipendenteCompatto& dip) {
    const QString nome = QString(dip.cognome + QLatin1Char(' ') + dip.nome).trimmed();
    return dip.codice.isEmpty() ? nome : QStringLiteral("%1 (%2)").arg(nome, dip.codice);
}

// Gives one line per change, in a fixed order: causali added, causali removed, hours, then notes.
// Day 0 marks a line that belongs to no single day, and csvVerifica leaves its day cell empty.
std::vector<TRigaVerifica> righeModifiche(int dipendente, const TDipendenteCompatto& dip,
                                          const TModificheDipendente& m,
                                          const TNomiVerifica& nomi) {
    std::vector<TRigaVerifica> righe;
    const QString chi = nomeDipendente(dip);
    for (const int cod : m.causaliAggiunte) {
        const QString cosa = nomeCausale(nomi, cod);
        righe.push_back({S::Modifica, dipendente, 0, cod, chi, cosa, QString(), QString(),
                         QStringLiteral("causale aggiunta: %1").arg(cosa)});
    }
    for (const int cod : m.causaliRimosse) {
        const QString cosa = nomeCausale(nomi, cod);
        righe.push_back({S::Modifica, dipendente, 0, cod, chi, cosa, QString(), QString(),
                         QStringLiteral("causale eliminata: %1").arg(cosa)});
    }
    for (const TModificaOre& o : m.ore) {
        // Causale 0 stands for the workable hours of the day and has no name to look up.
        const QString cosa = o.causale == 0 ? QStringLiteral("ore lavorabili")
                                            : nomeCausale(nomi, o.causale, o.tipo);
        const QString prima = oreVerifica(o.prima);
        const QString dopo = oreVerifica(o.dopo);
        // The day fills %1 first, then one call fills the other three together. Day 5 of causale
        // "12" going from "0,00" to "8,00" reads "giorno 5, 12: 0,00 → 8,00".
        righe.push_back(
            {S::Modifica, dipendente, o.giorno, o.causale, chi, cosa, prima, dopo,
             QStringLiteral("giorno %1, %2: %3 → %4").arg(o.giorno).arg(cosa, prima, dopo)});
    }
    if (m.comunicazioni) {
        const auto& [prima, dopo] = *m.comunicazioni;
        // Both notes are passed in one call because they are free text: with chained calls, a "%2"
        // inside the first note would be replaced by the second.
        righe.push_back({S::Modifica, dipendente, 0, 0, chi, QStringLiteral("comunicazioni"), prima,
                         dopo, QStringLiteral("comunicazioni: \"%1\" → \"%2\"").arg(prima, dopo)});
    }
    return righe;
}

std::vector<TRigaVerifica> righeAnomalie(int dipendente, const TDipendenteCompatto& dip,
                                         const std::vector<TAnomalia>& a) {
    std::vector<TRigaVerifica> righe;
    const QString chi = nomeDipendente(dip);
    for (const TAnomalia& x : a) {
        const QString d = descriviAnomalia(x);
        // An anomaly has no item and no values before and after, so those three fields stay empty.
        // One with day 0 gets its description without the "giorno" prefix.
        righe.push_back({S::Anomalia, dipendente, x.giorno, 0, chi, QString(), QString(), QString(),
                         x.giorno > 0 ? QStringLiteral("giorno %1: %2").arg(x.giorno).arg(d) : d});
    }
    return righe;
}

std::vector<TRigaVerifica> righeRiepilogo(const std::vector<TRiepilogoTipo>& r,
                                          const TNomiVerifica& nomi) {
    std::vector<TRigaVerifica> righe;
    for (const TRiepilogoTipo& t : r) {
        const QString tipo = nomeTipo(nomi, t.tipo);
        const QString piu = oreVerifica(t.aggiunte);
        const QString meno = oreVerifica(t.tolte);
        // These lines use the shared fields differently: there is no employee (-1), the type's
        // name takes the employee's place, and the hours added and removed sit where other lines
        // have the values before and after. In the CSV they therefore fall under Prima and Dopo.
        righe.push_back({S::Riepilogo, -1, 0, 0, tipo, QString(), piu, meno,
                         QStringLiteral("ore aggiunte %1, ore tolte %2").arg(piu, meno)});
    }
    return righe;
}

// The positions in `verifica` are looked up in `documento`, so the two must describe the same list
// of employees. The lines come out as changes, summary, anomalies; csvVerifica keeps this order,
// while testoVerifica picks out each section itself.
std::vector<TRigaVerifica> righeVerifica(const TVerificaPresenze& verifica,
                                         const TDocumentoPresenze& documento,
                                         const TNomiVerifica& nomi) {
    std::vector<TRigaVerifica> righe;
    const auto dip = [&](int i) -> const TDipendenteCompatto& {
        static const TDipendenteCompatto nessuno;
        const TDipendenteCompatto* d = documento.compatto(i);
        // An employee the document cannot give is replaced by a blank one, so his lines are kept,
        // though without his details. The blank one is static because the lambda returns a
        // reference, which must outlive the call.
        return d != nullptr ? *d : nessuno;
    };
    for (const auto& [i, m] : verifica.modifiche()) {
        std::vector<TRigaVerifica> r = righeModifiche(i, dip(i), m, nomi);
        righe.insert(righe.end(), r.begin(), r.end());
    }
    for (TRigaVerifica& r : righeRiepilogo(verifica.riepilogo(), nomi))
        righe.push_back(std::move(r));
    for (const auto& [i, a] : verifica.anomalie()) {
        std::vector<TRigaVerifica> r = righeAnomalie(i, dip(i), a);
        righe.insert(righe.end(), r.begin(), r.end());
    }
    return righe;
}

QString testoVerifica(const std::vector<TRigaVerifica>& righe) {
    QStringList out;
    // Each call goes through all of `righe` and takes the lines of one section, so the sections
    // may be mixed in the input. The title is written even when the section has no lines, followed
    // by `vuota`.
    const auto sezione = [&](S s, const QString& titolo, const QString& vuota) {
        out << titolo;
        QString ultimo;
        bool nessuna = true;
        for (const TRigaVerifica& r : righe) {
            if (r.sezione != s)
                continue;
            nessuna = false;
            // A summary line fits on one row with its type, as in "  Tipologia 3: ore aggiunte
            // 8,00, ore tolte 0,00", and needs no heading above it.
            if (s == S::Riepilogo) {
                out << QStringLiteral("  %1: %2").arg(r.chi, r.testo);
                continue;
            }
            // The heading is written when the name changes from the line before, so an employee's
            // lines must be adjacent within a section to appear under a single heading. Lines
            // without an employee repeat it each time.
            if (r.chi != ultimo || r.dipendente < 0) {
                out << QStringLiteral("  ") + r.chi;
                ultimo = r.chi;
            }
            out << QStringLiteral("    ") + r.testo;
        }
        if (nessuna)
            out << QStringLiteral("  ") + vuota;
    };
    sezione(S::Modifica, QStringLiteral("Modifiche dal caricamento"),
            QStringLiteral("Nessuna modifica."));
    sezione(S::Riepilogo, QStringLiteral("Riepilogo per tipologia"),
            QStringLiteral("Nessuna ora cambiata."));
    sezione(S::Anomalia, QStringLiteral("Anomalie"), QStringLiteral("Nessuna anomalia."));
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString csvVerifica(const std::vector<TRigaVerifica>& righe) {
    // The separator is a semicolon because hours are written unquoted with a decimal comma: with
    // commas, "1,50" would split into two cells. The cells built below must keep the order of
    // these seven titles.
    QStringList out{QStringLiteral("Sezione;Dipendente;Giorno;Voce;Prima;Dopo;Descrizione")};
    for (const TRigaVerifica& r : righe) {
        const QString sezione = r.sezione == S::Modifica    ? QStringLiteral("Modifica")
                                : r.sezione == S::Riepilogo ? QStringLiteral("Riepilogo")
                                                            : QStringLiteral("Anomalia");
        // Hours as oreVerifica writes them are numbers; every other text is kept from being
        // taken for a formula (a note may begin with "=" or "+").
        const auto valore = [](const QString& v) {
            // The whole value has to match: "-1,50" is written bare despite its leading minus,
            // while "8,5", "=1+1" and an empty value go through campoTesto.
            static const QRegularExpression ore(QStringLiteral("^-?[0-9]+,[0-9]{2}$"));
            return ore.match(v).hasMatch() ? v : appunti::campoTesto(v, QLatin1Char(';'));
        };
        const QStringList campi{appunti::campoTesto(sezione, QLatin1Char(';')),
                                appunti::campoTesto(r.chi, QLatin1Char(';')),
                                r.giorno > 0 ? QString::number(r.giorno) : QString(),
                                appunti::campoTesto(r.cosa, QLatin1Char(';')),
                                valore(r.prima),
                                valore(r.dopo),
                                appunti::campoTesto(r.testo, QLatin1Char(';'))};
        out << campi.join(QLatin1Char(';'));
    }
    // Rows end with CR LF, the last one included; an empty review still gives the row of titles.
    return out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

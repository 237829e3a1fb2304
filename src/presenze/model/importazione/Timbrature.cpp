// Punches sorted per employee, doubles collapsed, shifts split by the rest, pairs made and
// rounded, the break deducted, and the days with their minutes, hours and anomalies.

#include "presenze/model/importazione/Timbrature.h"

#include "presenze/model/appunti.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

namespace {

// Works out the days of each employee from loose punches. The constructor near the end sets aside
// impossible dates and times, sorts the others by employee and time, and gives one employee's run
// at a time to TCalcoloDipendente; completa then checks each resulting day against the month and
// the employee's data and splits its minutes. Times lie on one continuous line, Julian day * 1440
// + minute, so a shift across midnight is plain subtraction. Each stage stores indexes into the
// vectors of the one before, which must not change in between. Sums stay in whole minutes and
// become hours only when asked for.
constexpr int kMinutiGiorno = 24 * 60;

using TArrotondamento = TRegoleTimbrature::TArrotondamento;

// Minutes to hundredths of an hour, rounded half up.
long long centesimi(long long minuti) {
    // Adding 30 before dividing by 60 rounds to the nearest: 20 minutes give 2030 / 60 = 33 and 50
    // give 5030 / 60 = 83.
    return (minuti * 100 + 30) / 60;
}

QString dataTesto(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QString minutiTesto(long long minuti) {
    return minuti == 1 ? QStringLiteral("1 minuto") : QStringLiteral("%1 minuti").arg(minuti);
}

// A punch as the computation sees it: minutes since an epoch, its index among the input.
struct TPunto {
    long long assoluto;
    TVerso verso;
    int indice;
};

// Punches of the same direction within the double window, counted as one.
struct TGruppo {
    // Both ends are included; for a punch without doubles they are equal.
    std::size_t primo; // into the employee's sorted punches
    std::size_t ultimo;
    TVerso verso;
};

// The part a group plays once placed. Unlike TVerso it has no undecided value: dividiTurni gives a
// role to punches without direction too.
enum class TRuolo { Entrata, Uscita };

// A group as placed in a shift.
struct TPosto {
    TRuolo ruolo;
    long long assoluto; // the first of the group as an entry, the last as an exit
};

// The first two vectors run in parallel: index k is the same group in both, so an index in
// `senzaCompagno` serves for either.
struct TTurno {
    std::vector<std::size_t> gruppi;
    std::vector<TPosto> posti;
    // Entries and exits that found no partner: the index into `posti`.
    std::vector<std::size_t> senzaCompagno;
};

// The minutes a punch moves by the rounding.
int arrotonda(long long assoluto, TRuolo ruolo, const TRegoleTimbrature& r) {
    // The test on the interval also keeps the modulo below from dividing by zero.
    if (r.arrotondamento == TArrotondamento::Nessuno || r.intervallo <= 0)
        return 0;
    const int resto = int(assoluto % r.intervallo);
    if (resto == 0)
        return 0;
    const bool entrata = ruolo == TRuolo::Entrata;
    if (r.arrotondamento == TArrotondamento::AlPiuVicino) {
        // With 15 minutes, 08:07 has remainder 7 and goes back to 08:00, while 08:08 goes on to
        // 08:15. An exact half exists only for an even interval: with 10, an entry at 08:05
        // becomes 08:00 and an exit 08:10.
        if (resto * 2 != r.intervallo)
            return resto * 2 < r.intervallo ? -resto : r.intervallo - resto;
        return entrata ? -resto : r.intervallo - resto;
    }
    // With interval 15 and tolerance 5, an entry at 08:04 goes back to 08:00, and one at 08:07
    // moves 8 minutes on to 08:15.
    if (entrata)
        return resto <= r.tolleranza ? -resto : r.intervallo - resto;
    // The mirror case: with the same values an exit at 17:11 is 4 minutes short of 17:15 and
    // reaches it, while one at 17:07 falls back to 17:00.
    return r.intervallo - resto <= r.tolleranza ? r.intervallo - resto : -resto;
}

// The computation of one employee's sorted punches into his days.
class TCalcoloDipendente {
public:
    // Keeps references only, so the vectors and the rules must outlive the object. `punti` must be
    // one employee's punches in time order, with indexes into `tutte`.
    TCalcoloDipendente(const std::vector<TTimbratura>& tutte, const std::vector<TPunto>& punti,
                       const TRegoleTimbrature& regole)
        : FTutte(tutte), FPunti(punti), FR(regole) {}

    // Days by Julian day.
    std::map<long long, TGiornoTimbrature> giorni() {
        // Both steps append to member vectors, so giorni() is meant to be called once per object.
        raggruppa();
        dividiTurni();
        std::map<long long, TGiornoTimbrature> out;
        for (const TTurno& t : FTurni)
            aggiungi(t, out);
        return out;
    }

private:
    const TTimbratura& timbratura(std::size_t p) const {
        return FTutte[std::size_t(FPunti[p].indice)];
    }

    void raggruppa() {
        for (std::size_t i = 0; i < FPunti.size();) {
            std::size_t j = i;
            // The window is measured from the first punch of the group, not from the previous one,
            // so a chain cannot stretch it: with 2 minutes, 08:00, 08:02 and 08:03 give two
            // groups, the last one alone. A window of 0 still joins punches of the same minute.
            while (j + 1 < FPunti.size() && FPunti[j + 1].verso == FPunti[i].verso &&
                   FPunti[j + 1].assoluto - FPunti[i].assoluto <= FR.minutiDoppia)
                ++j;
            FGruppi.push_back({i, j, FPunti[i].verso});
            i = j + 1;
        }
    }

    // A single pass gives each group a role and a shift. The open entry, if there is one, is
    // always in the last shift.
    void dividiTurni() {
        constexpr std::size_t kNessuna = std::size_t(-1);
        std::size_t aperta = kNessuna; // the open entry, into the shift's `posti`
        // The time of the last group placed, from which the rest before the next one is measured.
        long long ultimo = 0;
        for (std::size_t g = 0; g < FGruppi.size(); ++g) {
            const TGruppo& gr = FGruppi[g];
            const long long primo = FPunti[gr.primo].assoluto;
            const long long dopo = FPunti[gr.ultimo].assoluto;
            const bool aperto = aperta != kNessuna;
            const long long entrataAperta = aperto ? FTurni.back().posti[aperta].assoluto : 0;
            TRuolo ruolo = gr.verso == TVerso::Uscita ? TRuolo::Uscita : TRuolo::Entrata;
            // Without direction the role follows from the state: 08:00, 12:00, 13:00, 17:00 become
            // entry, exit, entry, exit. If the open entry is further back than the longest shift,
            // the punch stays an entry instead of closing it.
            if (gr.verso == TVerso::Nessuno && aperto &&
                dopo - entrataAperta <= FR.minutiTurnoMassimo)
                ruolo = TRuolo::Uscita;
            const long long quando = ruolo == TRuolo::Entrata ? primo : dopo;
            bool nuovo = FTurni.empty();
            // An exit that closes an open entry stays in its shift however long the gap, otherwise
            // a night from 22:00 to 06:00 would be cut by a rest of 4 hours.
            if (!nuovo && !(aperto && ruolo == TRuolo::Uscita)) {
                const long long pausa = primo - ultimo;
                // With a rest of 240 minutes, an exit at 13:00 followed by an entry at 17:00
                // starts a new shift, and one at 16:59 does not. The second condition matters when
                // the rest is set longer than the longest shift.
                nuovo = pausa >= FR.minutiRiposo || (aperto && pausa > FR.minutiTurnoMassimo);
            }
            if (nuovo) {
                // Must be recorded before the new shift is added: afterwards back() is another
                // shift and the index would point into the wrong `posti`.
                if (aperto)
                    FTurni.back().senzaCompagno.push_back(aperta);
                aperta = kNessuna;
                FTurni.emplace_back();
            }
            // Taken only now, because adding a shift may move the vector's elements.
            TTurno& turno = FTurni.back();
            turno.gruppi.push_back(g);
            turno.posti.push_back({ruolo, quando});
            const std::size_t posto = turno.posti.size() - 1;
            if (ruolo == TRuolo::Entrata) {
                // Two entries in a row: the earlier one is left without a partner and the later
                // one becomes the open one.
                if (aperta != kNessuna)
                    turno.senzaCompagno.push_back(aperta);
                aperta = posto;
            } else if (aperta != kNessuna) {
                // The pair is not stored here; aggiungi finds it again as an entry directly
                // followed by an exit.
                aperta = kNessuna;
            } else {
                turno.senzaCompagno.push_back(posto);
            }
            ultimo = quando;
        }
        // An entry still open after the last group has no later punch to close it.
        if (aperta != kNessuna)
            FTurni.back().senzaCompagno.push_back(aperta);
    }

    // Adds one shift to the day of its first punch, even when it ends on the next. Several shifts
    // may begin on one day, so lists are appended to and minutes summed, never overwritten.
    void aggiungi(const TTurno& t, std::map<long long, TGiornoTimbrature>& out) {
        const TTimbratura& prima = timbratura(FGruppi[t.gruppi.front()].primo);
        const long long giorno = prima.data.toJulianDay();
        TGiornoTimbrature& g = out[giorno];
        g.data = prima.data;
        // Offsets from this midnight may pass 1440: an exit at 06:00 of the next day is 1800.
        const long long mezzanotte = giorno * kMinutiGiorno;

        for (std::size_t k = 0; k < t.gruppi.size(); ++k) {
            const TGruppo& gr = FGruppi[t.gruppi[k]];
            // Doubles remain in the day's list of punches although only one of them counts.
            for (std::size_t p = gr.primo; p <= gr.ultimo; ++p)
                g.timbrature.push_back(timbratura(p));
            if (gr.primo == gr.ultimo)
                continue;
            // The first entry, the last exit.
            const bool entrata = t.posti[k].ruolo == TRuolo::Entrata;
            const std::size_t tenuta = entrata ? gr.primo : gr.ultimo;
            for (std::size_t p = gr.primo; p <= gr.ultimo; ++p) {
                if (p == tenuta)
                    continue;
                const TTimbratura& x = timbratura(p);
                const TTimbratura& y = timbratura(tenuta);
                // The punch kept may come before or after this one, hence the absolute value.
                const long long distanza = std::abs(FPunti[p].assoluto - FPunti[tenuta].assoluto);
                g.anomalie.push_back(
                    {TTipoAnomalia::Doppia, x.rigaFile,
                     QStringLiteral("Timbratura doppia alle %1, a %2 da quella delle %3: "
                                    "contata una volta come %4.")
                         .arg(orarioTimbratura(x.minuto), minutiTesto(distanza),
                              orarioTimbratura(y.minuto),
                              entrata ? QStringLiteral("entrata") : QStringLiteral("uscita"))});
            }
        }

        for (const std::size_t s : t.senzaCompagno) {
            const TGruppo& gr = FGruppi[t.gruppi[s]];
            const TTimbratura& x =
                timbratura(t.posti[s].ruolo == TRuolo::Entrata ? gr.primo : gr.ultimo);
            const QString ora = orarioTimbratura(int(t.posti[s].assoluto - mezzanotte));
            // The group's own direction is tested, not the role given to it: without a direction
            // it cannot be said which of the two punches is missing.
            if (gr.verso == TVerso::Nessuno)
                g.anomalie.push_back(
                    {TTipoAnomalia::Dispari, x.rigaFile,
                     QStringLiteral("Numero dispari di timbrature nel turno: manca un'entrata o "
                                    "un'uscita (timbratura delle %1 senza compagna).")
                         .arg(ora)});
            else if (gr.verso == TVerso::Entrata)
                g.anomalie.push_back({TTipoAnomalia::SenzaUscita, x.rigaFile,
                                      QStringLiteral("Entrata delle %1 senza uscita.").arg(ora)});
            else
                g.anomalie.push_back({TTipoAnomalia::SenzaEntrata, x.rigaFile,
                                      QStringLiteral("Uscita delle %1 senza entrata.").arg(ora)});
        }

        // The span uses the punches as read, before rounding, and includes the gaps between pairs.
        // Exactly the maximum is still accepted.
        const long long inizio = FPunti[FGruppi[t.gruppi.front()].primo].assoluto;
        const long long fine = FPunti[FGruppi[t.gruppi.back()].ultimo].assoluto;
        if (fine - inizio > FR.minutiTurnoMassimo)
            g.anomalie.push_back(
                {TTipoAnomalia::TurnoTroppoLungo, prima.rigaFile,
                 QStringLiteral("Turno troppo lungo: dalle %1 alle %2, più di %3 ore.")
                     .arg(orarioTimbratura(int(inizio - mezzanotte)),
                          orarioTimbratura(int(fine - mezzanotte)),
                          oreTimbrature(FR.minutiTurnoMassimo))});

        // Pairs: an entry and the exit right after it.
        std::vector<TCoppiaTimbrature> coppie;
        // A pair consumes two places, hence the extra step at the end of the body. In entry,
        // entry, exit the first is passed over and the other two pair. Writing k + 1 < size also
        // covers a shift with a single place.
        for (std::size_t k = 0; k + 1 < t.posti.size(); ++k) {
            const TPosto& e = t.posti[k];
            const TPosto& u = t.posti[k + 1];
            if (e.ruolo != TRuolo::Entrata || u.ruolo != TRuolo::Uscita)
                continue;
            TCoppiaTimbrature c;
            c.entrataLetta = int(e.assoluto - mezzanotte);
            c.uscitaLetta = int(u.assoluto - mezzanotte);
            // The time read and the rounded one are both kept; what follows works on the rounded
            // ones.
            c.entrata = c.entrataLetta + arrotonda(e.assoluto, e.ruolo, FR);
            c.uscita = c.uscitaLetta + arrotonda(u.assoluto, u.ruolo, FR);
            coppie.push_back(c);
            ++k;
        }
        int lavorati = 0;
        int pausaMassima = 0;
        for (std::size_t k = 0; k < coppie.size(); ++k) {
            lavorati += coppie[k].minuti();
            // The longest single gap counts, not their sum: two gaps of 15 minutes do not make a
            // break of 30.
            if (k > 0)
                pausaMassima = std::max(pausaMassima, coppie[k].entrata - coppie[k - 1].uscita);
        }
        int pausa = 0;
        // With a break of 30 after 360 minutes, 08:00 to 16:00 gives 480 - 30 = 450. Exactly 360
        // minutes lose nothing, nor does a shift that already has a gap of 30. The minimum keeps a
        // very short shift from going below zero.
        if (FR.pausaMinuti > 0 && lavorati > FR.pausaDopo && pausaMassima < FR.pausaMinuti)
            pausa = std::min(FR.pausaMinuti, lavorati);
        g.coppie.insert(g.coppie.end(), coppie.begin(), coppie.end());
        // The break is decided shift by shift, so two long shifts begun on one day can each lose
        // it.
        g.minutiPausa += pausa;
        g.minuti += lavorati - pausa;
    }

    const std::vector<TTimbratura>& FTutte;
    const std::vector<TPunto>& FPunti;
    const TRegoleTimbrature& FR;
    std::vector<TGruppo> FGruppi;
    std::vector<TTurno> FTurni;
};

// The anomalies of the month and of the employee, and the split of the minutes.
void completa(TGiornoTimbrature& g, const TRegoleTimbrature& regole,
              const TContestoTimbrature& contesto, const TDipendenteTimbrature* dip) {
    // Both ends belong to the month. If either is not a valid date, every day counts as outside
    // it.
    const bool nelMese = contesto.inizioMese.isValid() && contesto.fineMese.isValid() &&
                         g.data >= contesto.inizioMese && g.data <= contesto.fineMese;
    // Days are numbered from 1: for a month starting on the 1st, the 5th is 4 days later and gives
    // 5. 0 marks a day outside the month.
    g.giorno = nelMese ? int(contesto.inizioMese.daysTo(g.data)) + 1 : 0;
    if (g.minuti > kMinutiGiorno)
        g.anomalie.push_back(
            {TTipoAnomalia::OltreVentiquattroOre, 0,
             QStringLiteral("Più di 24 ore nel giorno (%1).").arg(oreTimbrature(g.minuti))});
    // front() relies on aggiungi having put at least one punch in every day. A day outside the
    // month is not also reported as outside the period, and the period counts only if both its
    // ends are valid.
    if (!nelMese)
        g.anomalie.push_back(
            {TTipoAnomalia::FuoriMese, g.timbrature.front().rigaFile,
             QStringLiteral("Turno del %1, fuori dal mese.").arg(dataTesto(g.data))});
    else if (contesto.dal.isValid() && contesto.al.isValid() &&
             (g.data < contesto.dal || g.data > contesto.al))
        g.anomalie.push_back({TTipoAnomalia::FuoriPeriodo, g.timbrature.front().rigaFile,
                              QStringLiteral("Giorno fuori dal periodo modificabile (dal %1 al "
                                             "%2).")
                                  .arg(dataTesto(contesto.dal), dataTesto(contesto.al))});
    if (dip == nullptr) {
        g.anomalie.push_back(
            {TTipoAnomalia::DipendenteSconosciuto, 0,
             g.dipendente.isEmpty()
                 ? QStringLiteral("Dipendente mancante.")
                 : QStringLiteral("Dipendente sconosciuto: %1.").arg(g.dipendente)});
    } else {
        if (!dip->modificabile)
            g.anomalie.push_back({TTipoAnomalia::DipendenteBloccato, 0,
                                  dip->motivo.isEmpty()
                                      ? QStringLiteral("Dipendente non modificabile.")
                                      : dip->motivo});
        // Bit n stands for day n, so day 5 tests the value 32. The limit of 31 keeps the shift
        // inside the 32 bits.
        if (nelMese && g.giorno <= 31 && (dip->conContratto & (std::uint32_t(1) << g.giorno)) == 0)
            g.anomalie.push_back(
                {TTipoAnomalia::FuoriContratto, 0, QStringLiteral("Giorno senza contratto.")});
    }
    // Everything is ordinary unless the split below applies, which needs a causale for the excess,
    // a known employee with his workable hours, and a day of the month.
    g.minutiOrdinari = g.minuti;
    if (regole.causaleEccedenza != 0 && dip != nullptr && dip->oreLavorabili && nelMese &&
        g.giorno <= 31) {
        const double hlv = (*dip->oreLavorabili)[std::size_t(g.giorno)];
        // Rounded because a product such as 7.6 * 60 may not be exact in binary. With 7.6 hours
        // the limit is 456, so 480 minutes split into 456 and 24; with 0 hours all the minutes are
        // excess.
        const int lavorabili = hlv > 0 ? int(std::llround(std::min(hlv, 24.0) * 60)) : 0;
        g.minutiOrdinari = std::min(g.minuti, lavorabili);
    }
    g.minutiEccedenti = g.minuti - g.minutiOrdinari;
    // Blocking anomalies come first; the stable sort keeps the order of discovery within each
    // half.
    std::stable_sort(g.anomalie.begin(), g.anomalie.end(),
                     [](const TAnomaliaTimbrature& a, const TAnomaliaTimbrature& b) {
                         return a.bloccante() && !b.bloccante();
                     });
}

} // namespace

// An invalid time becomes minute -1, which the TTimbrature constructor refuses. Seconds are
// dropped.
TTimbratura TTimbratura::da(const QString& dipendente, const QDateTime& quando, TVerso verso,
                            int rigaFile) {
    const QTime ora = quando.time();
    return {dipendente.trimmed(), quando.date(),
            ora.isValid() ? ora.hour() * 60 + ora.minute() : -1, verso, rigaFile};
}

// A day with no anomalies passes, and so does one whose anomalies are all non-blocking.
bool TGiornoTimbrature::daScrivere() const {
    return std::none_of(anomalie.begin(), anomalie.end(),
                        [](const TAnomaliaTimbrature& a) { return a.bloccante(); });
}

double TGiornoTimbrature::ore() const {
    return double(centesimi(minuti)) / 100;
}

double TGiornoTimbrature::oreOrdinarie() const {
    return double(centesimi(minutiOrdinari)) / 100;
}

double TGiornoTimbrature::oreEccedenti() const {
    return double(centesimi(minuti) - centesimi(minutiOrdinari)) / 100;
}

TTimbrature::TTimbrature(const std::vector<TTimbratura>& timbrature,
                         const TRegoleTimbrature& regole, const TContestoTimbrature& contesto) {
    // Employees ranked by key, so that the order of the file does not matter.
    struct TChiave {
        // First the number in order of appearance, then replaced by the alphabetical rank before
        // sorting.
        int rango;
        long long assoluto;
        int verso; // in one minute an exit before an entry (a pair closes before one opens)
        int riga;  // last, so that two punches of one minute and direction list alike
        // Not compared; it only leads back to the punch in the input.
        int indice;
        bool operator<(const TChiave& b) const {
            return std::tie(rango, assoluto, verso, riga) <
                   std::tie(b.rango, b.assoluto, b.verso, b.riga);
        }
    };
    QHash<QString, int> numeri; // by key, in the order of first sight
    std::vector<QString> ordine;
    std::vector<TChiave> punti;
    punti.reserve(timbrature.size());
    for (std::size_t i = 0; i < timbrature.size(); ++i) {
        const TTimbratura& t = timbrature[i];
        // Such a punch is set aside with its reason and the others go on. Accepted minutes run
        // from 0 to 1439.
        if (!t.data.isValid() || t.minuto < 0 || t.minuto >= kMinutiGiorno) {
            FRifiuti.push_back({t.rigaFile, 0, t.dipendente,
                                QStringLiteral("Data o ora della timbratura non valida.")});
            continue;
        }
        const QString chiave = t.dipendente.trimmed();
        auto it = numeri.constFind(chiave);
        if (it == numeri.constEnd()) {
            // The number is the position the key is about to take in `ordine`, so it must be read
            // before the push.
            it = numeri.insert(chiave, int(ordine.size()));
            ordine.push_back(chiave);
        }
        // If one pair ends at 14:00 and another begins at 14:00, the exit must sort first, or the
        // second entry would find the first still open.
        const int verso = t.verso == TVerso::Uscita ? 0 : t.verso == TVerso::Nessuno ? 1 : 2;
        punti.push_back(
            {*it, t.data.toJulianDay() * kMinutiGiorno + t.minuto, verso, t.rigaFile, int(i)});
    }
    std::vector<int> rango(ordine.size());
    {
        std::vector<int> perChiave(ordine.size());
        for (std::size_t k = 0; k < perChiave.size(); ++k)
            perChiave[k] = int(k);
        std::sort(perChiave.begin(), perChiave.end(), [&ordine](int a, int b) {
            return ordine[std::size_t(a)] < ordine[std::size_t(b)];
        });
        // Inverts the sorted list into a table from old number to rank. Keys seen as C, A, B give
        // perChiave 1, 2, 0 and rango 2, 0, 1.
        for (std::size_t r = 0; r < perChiave.size(); ++r)
            rango[std::size_t(perChiave[r])] = int(r);
        std::vector<QString> ordinate;
        ordinate.reserve(ordine.size());
        for (const int k : perChiave)
            ordinate.push_back(ordine[std::size_t(k)]);
        // From here `ordine` is indexed by rank, so the numbers in the punches must be translated
        // too before they are used with it.
        ordine = std::move(ordinate);
    }
    for (TChiave& p : punti)
        p.rango = rango[std::size_t(p.rango)];
    std::sort(punti.begin(), punti.end());

    std::vector<TPunto> dipendente;
    for (std::size_t i = 0; i < punti.size();) {
        std::size_t j = i;
        dipendente.clear();
        // After the sort an employee's punches are contiguous, so one run of equal rank is all of
        // his.
        while (j < punti.size() && punti[j].rango == punti[i].rango) {
            const TChiave& p = punti[j++];
            dipendente.push_back({p.assoluto, timbrature[std::size_t(p.indice)].verso, p.indice});
        }
        const QString& chiave = ordine[std::size_t(punti[i].rango)];
        const auto it = contesto.dipendenti.constFind(chiave);
        // An empty key counts as unknown even if the context had an entry for it.
        const TDipendenteTimbrature* dati =
            it != contesto.dipendenti.constEnd() && !chiave.isEmpty() ? &*it : nullptr;
        // The map yields the days by date, so the final list runs by employee key and then by day.
        // The key is set before completa, which quotes it in its messages.
        for (auto& [giulio, giorno] : TCalcoloDipendente(timbrature, dipendente, regole).giorni()) {
            giorno.dipendente = chiave;
            completa(giorno, regole, contesto, dati);
            FGiorni.push_back(std::move(giorno));
        }
        i = j;
    }
}

int TTimbrature::giorniDaScrivere() const {
    return int(std::count_if(FGiorni.begin(), FGiorni.end(),
                             [](const TGiornoTimbrature& g) { return g.daScrivere(); }));
}

// Trims the keys as the constructor does, so they match those of the days. Dates are not checked
// here: a punch the constructor refuses still contributes its key.
std::vector<QString> TTimbrature::chiavi(const std::vector<TTimbratura>& timbrature) {
    QSet<QString> viste;
    std::vector<QString> out;
    for (const TTimbratura& t : timbrature) {
        const QString k = t.dipendente.trimmed();
        if (!viste.contains(k)) {
            viste.insert(k);
            out.push_back(k);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

QString TTimbrature::anomalieComeTesto() const {
    QList<QStringList> righe{{QStringLiteral("Dipendente"), QStringLiteral("Giorno"),
                              QStringLiteral("Riga"), QStringLiteral("Motivo")}};
    for (const TGiornoTimbrature& g : FGiorni) {
        for (const TAnomaliaTimbrature& a : g.anomalie)
            righe.append({g.dipendente, dataTesto(g.data),
                          a.rigaFile > 0 ? QString::number(a.rigaFile) : QString(), a.motivo});
    }
    return appunti::scriviTsv(righe);
}

QString orarioTimbratura(int minuti) {
    // Division rounded down for negative minutes too: -15 gives day -1 and minute 1425, shown as
    // "23:45 (-1)", and 1800 gives "06:00 (+1)". Plain integer division would leave -15 on day 0
    // with a negative time.
    const int giorni = minuti >= 0 ? minuti / kMinutiGiorno : -1 + (minuti + 1) / kMinutiGiorno;
    const int m = minuti - giorni * kMinutiGiorno;
    QString t = QStringLiteral("%1:%2")
                    .arg(m / 60, 2, 10, QLatin1Char('0'))
                    .arg(m % 60, 2, 10, QLatin1Char('0'));
    if (giorni != 0)
        t +=
            QStringLiteral(" (%1%2)").arg(giorni > 0 ? QStringLiteral("+") : QString()).arg(giorni);
    return t;
}

// The hundredths are padded to two digits: 450 minutes give "7,50" and 5 minutes give "0,08", not
// "0,8".
QString oreTimbrature(int minuti) {
    const long long c = centesimi(minuti);
    return QStringLiteral("%1,%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
}

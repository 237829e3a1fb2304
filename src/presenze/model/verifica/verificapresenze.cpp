// An employee compared with himself as loaded, his anomalies found day by day, their Italian
// texts, and the review kept up to date from the owner's announcements.

#include "presenze/model/verifica/verificapresenze.h"
#include "presenze/model/lavoroparallelo.h"

#include <QTimer>
#include <algorithm>
#include <array>
#include <tuple>

namespace {

// Reduces each employee to two results, the differences from the month as loaded and the
// anomalies, and keeps the non-empty ones by position. A change announced for one employee puts
// his position in a pending set, which a zero timer empties through aggiorna(); a replaced
// document drops everything and is recomputed at once by rifaiTutto(). Both paths end in the same
// free functions, which keep no state of their own. Hours are rounded with arrotondaOre before
// they are compared, so the binary residue of a sum never counts as a difference.
constexpr int kGiorni = TDipendenteCompatto::kGiorni;
using TOreMese = TDipendenteCompatto::TOreMese;

// One employee's causali by code: the hours of each day, its type, and whether it is in
// "cau" at all. Causali with the same code are summed (the type is the first one's);
// elements without a code are left out.
struct TCausaleLetta {
    int cod = 0;
    int tipo = 0;
    // Indexed by the day itself, 1 to kGiorni; slot 0 is not read here.
    TOreMese ore{};
};

// The result has unique codes in ascending order, which the side-by-side walk in
// confrontaDipendente relies on. Codes 20, 1, 20 with 4 hours on the first 20 and 2 on the second,
// same day, give 1 and then 20 with 6 hours.
std::vector<TCausaleLetta> leggiCausali(const TDipendenteCompatto& dip) {
    std::vector<TCausaleLetta> lette;
    lette.reserve(dip.causali.size());
    for (const TDipendenteCompatto::TCausale& c : dip.causali) {
        if (!c.cod)
            continue;
        const int codice = static_cast<int>(*c.cod);
        auto it = std::find_if(lette.begin(), lette.end(),
                               [codice](const TCausaleLetta& l) { return l.cod == codice; });
        if (it == lette.end()) {
            lette.push_back({codice, static_cast<int>(c.tipo), c.ore});
        } else {
            for (int g = 1; g <= kGiorni; ++g)
                it->ore[std::size_t(g)] += c.ore[std::size_t(g)];
        }
    }
    // Sorted only after the merging, so that "first" for the type still means first in the
    // employee's own list.
    std::sort(lette.begin(), lette.end(),
              [](const TCausaleLetta& a, const TCausaleLetta& b) { return a.cod < b.cod; });
    return lette;
}

} // namespace

// Decodes both sides and hands over to the compact overload, so the two cannot disagree.
TModificheDipendente confrontaDipendente(const TJson& prima, const TJson& dopo) {
    return confrontaDipendente(TDipendenteCompatto::da(prima), TDipendenteCompatto::da(dopo));
}

TModificheDipendente confrontaDipendente(const TDipendenteCompatto& prima,
                                         const TDipendenteCompatto& dopo) {
    TModificheDipendente m;

    for (int g = 1; g <= kGiorni; ++g) {
        // Unrounded, 0.1 + 0.2 against 0.3 would be listed as a change from 0,30 to 0,30.
        const double p = arrotondaOre(prima.lavorabili[std::size_t(g)]);
        const double d = arrotondaOre(dopo.lavorabili[std::size_t(g)]);
        if (p != d)
            m.ore.push_back({g, 0, 0, p, d});
    }

    // Both lists are sorted by code: walk them side by side.
    const std::vector<TCausaleLetta> a = leggiCausali(prima);
    const std::vector<TCausaleLetta> b = leggiCausali(dopo);
    // Stands for a causale missing on one side: its hours are then listed as going to or coming
    // from 0. One that had no hours appears only among the codes added or removed.
    const TOreMese nessuna{};
    auto confronta = [&m](int cod, int tipo, const TOreMese& p, const TOreMese& d) {
        for (int g = 1; g <= kGiorni; ++g) {
            const double hp = arrotondaOre(p[std::size_t(g)]);
            const double hd = arrotondaOre(d[std::size_t(g)]);
            if (hp != hd)
                m.ore.push_back({g, cod, tipo, hp, hd});
        }
    };
    std::size_t i = 0;
    std::size_t j = 0;
    // With codes 1, 20 before and 1, 30 now, the walk compares 1 with 1, reports 20 as removed,
    // then 30 as added.
    while (i < a.size() || j < b.size()) {
        // The end tests come first because b[j] may not be read once j is at the end. The loop
        // condition then guarantees that the other list still has an element.
        if (j == b.size() || (i < a.size() && a[i].cod < b[j].cod)) {
            m.causaliRimosse.push_back(a[i].cod);
            confronta(a[i].cod, a[i].tipo, a[i].ore, nessuna);
            ++i;
        } else if (i == a.size() || b[j].cod < a[i].cod) {
            m.causaliAggiunte.push_back(b[j].cod);
            confronta(b[j].cod, b[j].tipo, nessuna, b[j].ore);
            ++j;
        } else {
            // Found on both sides: the line carries the type it has now, and a different type with
            // equal hours gives no line.
            confronta(b[j].cod, b[j].tipo, a[i].ore, b[j].ore);
            ++i;
            ++j;
        }
    }
    // By day, then by code with the workable hours (code 0) first.
    std::stable_sort(m.ore.begin(), m.ore.end(), [](const TModificaOre& x, const TModificaOre& y) {
        // The walk leaves the lines grouped by causale. The middle key is false for code 0, and
        // false sorts before true, so the workable hours lead their day whatever the other codes
        // are.
        return std::make_tuple(x.giorno, x.causale != 0, x.causale) <
               std::make_tuple(y.giorno, y.causale != 0, y.causale);
    });

    if (prima.comunicazioni != dopo.comunicazioni)
        m.comunicazioni.emplace(prima.comunicazioni, dopo.comunicazioni);
    return m;
}

std::vector<TAnomalia> anomalieDipendente(const TJson& dip, const QDate& inizio) {
    return anomalieDipendente(TDipendenteCompatto::da(dip), inizio);
}

// Works in two passes: hours are first summed per day over the causali, then each day of the month
// is judged on those sums.
std::vector<TAnomalia> anomalieDipendente(const TDipendenteCompatto& dip, const QDate& inizio) {
    std::vector<TAnomalia> out;
    if (!inizio.isValid() || !dip.modificabile)
        return out;
    // Bounds the day loop below, so every date built there exists.
    const int giorni = std::min(inizio.daysInMonth(), kGiorni);

    // Per day: the hours booked in all, on absences and on each ordinary causale. Absences
    // are added and ordinary hours subtracted causale by causale in the order of "cau", as
    // getOreAssenzaAltriCodici and getOreOrdinarieRicalcolate do, so that the balance is the
    // grid's to the last bit.
    const TOreMese& lavorabili = dip.lavorabili;
    TOreMese totale{};
    TOreMese assenze{};
    TOreMese ordinarie{};
    // Points into dip.causali, which outlives the call. The causali are kept apart because
    // subtracting them one by one can differ in the last bit from subtracting their sum.
    std::vector<const TOreMese*> perOrdinaria;
    bool conOre = false;
    for (const TDipendenteCompatto::TCausale& c : dip.causali) {
        const bool ordinaria = c.tipo == TC_OreOrdinarie;
        for (int g = 1; g <= kGiorni; ++g) {
            const double h = c.ore[std::size_t(g)];
            totale[std::size_t(g)] += h;
            if (c.decOrd)
                assenze[std::size_t(g)] += h;
            if (ordinaria)
                ordinarie[std::size_t(g)] += h;
        }
        if (ordinaria)
            perOrdinaria.push_back(&c.ore);
    }
    // Must be complete before the day loop, where it decides whether days are checked for balance.
    for (int g = 1; g <= kGiorni; ++g)
        conOre = conOre || arrotondaOre(totale[std::size_t(g)]) != 0.0;

    const QDate& assunzione = dip.assunzione;
    const QDate& licenziamento = dip.licenziamento;
    bool inForza = false;
    for (int g = 1; g <= giorni; ++g) {
        const std::size_t k = std::size_t(g);
        const QDate data(inizio.year(), inizio.month(), g);
        // An invalid date sets no limit on its side. The comparisons are strict: hired on the
        // 10th, the 9th is outside and the 10th already counts as employed.
        const bool prima = assunzione.isValid() && data < assunzione;
        const bool dopo = licenziamento.isValid() && data > licenziamento;
        // Bit g of the mask is day g, so days 1 to 31 fit in 32 bits; the unsigned type keeps the
        // shift to bit 31 well defined.
        const bool fuori = prima || dopo || (dip.conContratto & (std::uint32_t(1) << g)) == 0;
        inForza = inForza || !fuori;

        const double tot = arrotondaOre(totale[k]);
        const double lav = arrotondaOre(lavorabili[k]);
        if (fuori && tot != 0.0) {
            const TTipoAnomalia tipo = prima  ? TTipoAnomalia::PrimaDellAssunzione
                                       : dopo ? TTipoAnomalia::DopoIlLicenziamento
                                              : TTipoAnomalia::SenzaContratto;
            out.push_back({tipo, g, tot, lav});
        }
        const double ass = arrotondaOre(assenze[k]);
        // Also checked on days outside the employment, so one day can give two anomalies.
        if (ass > lav)
            out.push_back({TTipoAnomalia::AssenzeOltreLavorabili, g, ass, lav});
        // The balance of getOreOrdinarieRicalcolate; a day outside the employment or
        // without contract is not expected to balance. A month without any hours is one
        // anomaly, NessunaOra, not one per day as well.
        if (!fuori && conOre) {
            // Workable 8 and absences 2 leave 6 due; ordinary causali of 4 and 1 bring the balance
            // to 1, reported as 5 booked against 6 due. Absences above the workable hours make 0
            // due, and any ordinary hours then fail the balance.
            const double dovute = std::max(0.0, arrotondaOre(lavorabili[k] - assenze[k]));
            double saldo = dovute;
            for (const TOreMese* o : perOrdinaria)
                saldo -= (*o)[k];
            if (arrotondaOre(saldo) != 0.0)
                out.push_back(
                    {TTipoAnomalia::OreNonQuadrate, g, arrotondaOre(ordinarie[k]), dovute});
        }
    }
    // Goes to the front because its day is 0 and the list is by day. An employee with no day both
    // employed and under contract does not get it.
    if (inForza && !conOre)
        out.insert(out.begin(), {TTipoAnomalia::NessunaOra, 0, 0.0, 0.0});
    return out;
}

// QString::number ignores the locale and writes a point, hence the replacement: 7.5 becomes
// "7,50".
QString oreVerifica(double ore) {
    return QString::number(arrotondaOre(ore), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString descriviAnomalia(const TAnomalia& a) {
    switch (a.tipo) {
    case TTipoAnomalia::OreNonQuadrate:
        // Here the second figure is the ordinary hours due, not the day's workable hours.
        return QStringLiteral("ore ordinarie %1 invece di %2")
            .arg(oreVerifica(a.ore), oreVerifica(a.lavorabili));
    case TTipoAnomalia::PrimaDellAssunzione:
        return QStringLiteral("ore prima dell'assunzione (%1)").arg(oreVerifica(a.ore));
    case TTipoAnomalia::DopoIlLicenziamento:
        return QStringLiteral("ore dopo il licenziamento (%1)").arg(oreVerifica(a.ore));
    case TTipoAnomalia::SenzaContratto:
        return QStringLiteral("ore in un giorno senza contratto (%1)").arg(oreVerifica(a.ore));
    case TTipoAnomalia::AssenzeOltreLavorabili:
        return QStringLiteral("assenze %1 oltre le ore lavorabili %2")
            .arg(oreVerifica(a.ore), oreVerifica(a.lavorabili));
    case TTipoAnomalia::NessunaOra:
        return QStringLiteral("nessuna ora nel mese");
    }
    return {};
}

// --- TVerificaPresenze -------------------------------------------------------------

TVerificaPresenze::TVerificaPresenze(TDocumentoPresenze& documento, QObject* parent)
    : QObject(parent), FDocumento(documento) {
    connect(&FDocumento, &TDocumentoPresenze::documentoSostituito, this,
            &TVerificaPresenze::rifaiTutto);
    // The day is dropped: an employee is always recomputed whole.
    connect(&FDocumento, &TDocumentoPresenze::oreGiornoModificate, this,
            [this](int dipendente, int) { segna(dipendente); });
    connect(&FDocumento, &TDocumentoPresenze::causaliDipendenteModificate, this,
            &TVerificaPresenze::segna);
    connect(&FDocumento, &TDocumentoPresenze::datiDipendenteModificati, this,
            &TVerificaPresenze::segna);
    // An owner gone before the turn it asked for: nothing left to read.
    connect(&FDocumento, &QObject::destroyed, this, [this] { FDaVerificare.clear(); });
    // A month loaded before this object existed was announced to nobody here, so it is computed
    // now.
    if (FDocumento.isCaricato())
        rifaiTutto();
}

TVerificaPresenze::~TVerificaPresenze() = default;

// Reads the changes already computed; announcements still pending count only after aggiorna().
// Each line is added on its own side without netting: 4 to 6 on one day and 8 to 5 on another give
// 2 added and 3 removed.
std::vector<TRiepilogoTipo> TVerificaPresenze::riepilogo() const {
    std::map<int, TRiepilogoTipo> perTipo;
    for (const auto& [i, m] : FModifiche) {
        for (const TModificaOre& o : m.ore) {
            if (o.causale == 0)
                continue;
            const double diff = arrotondaOre(o.dopo - o.prima);
            TRiepilogoTipo& r = perTipo[o.tipo];
            r.tipo = o.tipo;
            if (diff > 0)
                r.aggiunte += diff;
            else
                r.tolte -= diff;
        }
    }
    std::vector<TRiepilogoTipo> out;
    out.reserve(perTipo.size());
    for (auto& [tipo, r] : perTipo) {
        r.aggiunte = arrotondaOre(r.aggiunte);
        r.tolte = arrotondaOre(r.tolte);
        out.push_back(r);
    }
    return out;
}

void TVerificaPresenze::aggiorna() {
    // Reset before the early return, otherwise segna() would never ask for a timer again.
    FAggiornamentoChiesto = false;
    if (FDaVerificare.empty())
        return;
    // Copied and cleared before the work, so that a position announced by a slot during the signal
    // waits for the next round instead of being lost. The set makes 5, 2, 5 into 2, 5.
    const std::vector<int> dipendenti(FDaVerificare.begin(), FDaVerificare.end());
    FDaVerificare.clear();
    for (const int i : dipendenti)
        verificaDipendente(i);
    Q_EMIT dipendentiVerificati(dipendenti);
}

void TVerificaPresenze::rifaiTutto() {
    FModifiche.clear();
    FAnomalie.clear();
    // The whole document is recomputed below, so pending positions have nothing left to add. A
    // timer already asked for finds the set empty and emits nothing.
    FDaVerificare.clear();
    if (FDocumento.isCaricato()) {
        // A fresh load is its own baseline: nothing to compare. Otherwise a copy of the
        // document (after a restore it reuses every encoding; it is the base of the next
        // undo copy anyway) tells the employees still encoded as loaded, which need no
        // decoding.
        const bool appenaCaricato = FDocumento.generazione() == FDocumento.generazioneCaricata();
        TStatoPresenze attuale;
        if (!appenaCaricato)
            attuale = FDocumento.scattaStato();
        const TStatoPresenze& caricato = FDocumento.statoCaricato();
        const QDate inizio = inizioMese();
        const int n = FDocumento.numeroDipendenti();
        // The employees as loaded are scanned on every core, the others compared after.
        std::vector<const TDipendenteCompatto*> comeCaricati(std::size_t(n), nullptr);
        std::vector<int> cambiati;
        for (int i = 0; i < n; ++i) {
            // An employee encoded as loaded has no changes by definition, so only his anomalies
            // are needed. The pointers are collected here, before the parallel part, which then
            // only reads through them.
            if (appenaCaricato || caricato.stessoDipendente(attuale, std::size_t(i)))
                comeCaricati[std::size_t(i)] = FDocumento.compatto(i);
            else
                cambiati.push_back(i);
        }
        // One slot per employee: each worker writes only the slots of its own range, so no lock is
        // needed and FAnomalie is filled afterwards on this thread.
        std::vector<std::vector<TAnomalia>> anomalie(comeCaricati.size());
        TLavoroParallelo::esegui(comeCaricati.size(), 0, [&](std::size_t da, std::size_t a) {
            for (std::size_t i = da; i < a; ++i) {
                if (comeCaricati[i] != nullptr)
                    anomalie[i] = anomalieDipendente(*comeCaricati[i], inizio);
            }
            return true;
        });
        for (std::size_t i = 0; i < anomalie.size(); ++i) {
            if (!anomalie[i].empty())
                FAnomalie.emplace(int(i), std::move(anomalie[i]));
        }
        // Kept out of the parallel part because verificaDipendente writes the shared maps,
        // FCaricati included.
        for (const int i : cambiati)
            verificaDipendente(i);
    }
    Q_EMIT verificaRifatta();
}

void TVerificaPresenze::verificaDipendente(int i) {
    const TDipendenteCompatto* dip = FDocumento.compatto(i);
    // No employee at this position any more: entries left from before must go.
    if (dip == nullptr) {
        FModifiche.erase(i);
        FAnomalie.erase(i);
        return;
    }
    const TDipendenteCompatto& ora = *dip;
    TModificheDipendente m = confrontaDipendente(caricato(i), ora);
    // Erasing on an empty result keeps the rule that the maps hold only employees with something
    // to show.
    if (m.isEmpty())
        FModifiche.erase(i);
    else
        FModifiche.insert_or_assign(i, std::move(m));
    std::vector<TAnomalia> a = anomalieDipendente(ora, inizioMese());
    if (a.empty())
        FAnomalie.erase(i);
    else
        FAnomalie.insert_or_assign(i, std::move(a));
}

const TDipendenteCompatto& TVerificaPresenze::caricato(int i) {
    // Checked before the lookup, since the same position in another load may be another employee.
    if (FGenerazioneCaricati != FDocumento.generazioneCaricata()) {
        FCaricati.clear();
        FGenerazioneCaricati = FDocumento.generazioneCaricata();
    }
    // Decodes on first use only. References into a std::map survive later insertions, so the
    // result stays valid until a new load clears the map.
    auto [it, nuovo] = FCaricati.try_emplace(i);
    if (nuovo)
        it->second = FDocumento.statoCaricato().compatto(std::size_t(i));
    return it->second;
}

// However many announcements come in one turn, the flag lets only the first start a timer.
void TVerificaPresenze::segna(int i) {
    FDaVerificare.insert(i);
    if (!FAggiornamentoChiesto) {
        FAggiornamentoChiesto = true;
        QTimer::singleShot(0, this, [this] { aggiorna(); });
    }
}

// When neither source gives a month the date is invalid, and anomalieDipendente then returns no
// anomalies.
QDate TVerificaPresenze::inizioMese() const {
    const QDate inizio = FDocumento.mese().inizio;
    if (inizio.isValid())
        return QDate(inizio.year(), inizio.month(), 1);
    if (const std::optional<TPeriodoModificabile> p = FDocumento.periodo())
        return QDate(p->dal.year(), p->dal.month(), 1);
    return {};
}

#include "presenze/model/verificapresenze.h"

#include <QTimer>
#include <algorithm>
#include <array>
#include <tuple>

namespace {

// Days are indexed 1..31; index 0 is unused.
constexpr int kGiorni = 31;
using TOreMese = std::array<double, kGiorni + 1>;

int intOrZero(const TJson* v) {
    const std::optional<long long> n = jInt(v);
    return n ? static_cast<int>(*n) : 0;
}

bool isDecOrd(const TJson& cau) {
    const TJson* v = jMember(cau, K_DecOrd);
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

// Hours of causale `cau` on each day, read in one pass over its "gg". The splits are summed
// in the order oreCausaleGiorno sums them, so the totals are the same to the last bit.
// Days outside 1..31 are left out.
void oreCausale(const TJson& cau, TOreMese& ore) {
    ore.fill(0.0);
    const TJson* gg = jArray(cau, K_Gg);
    if (gg == nullptr)
        return;
    for (const TJson& g : *gg) {
        const std::optional<long long> giorno = jInt(jMember(g, K_G));
        if (!giorno || *giorno < 1 || *giorno > kGiorni)
            continue;
        const TJson* splits = jArray(g, K_CdC);
        if (splits == nullptr)
            continue;
        double& h = ore[static_cast<std::size_t>(*giorno)];
        for (const TJson& s : *splits)
            h += jDouble(jMember(s, K_H));
    }
}

// Workable hours of each day from the plan ("hlv"); a missing entry reads as 0.
void oreLavorabili(const TJson& dip, TOreMese& ore) {
    ore.fill(0.0);
    const TJson* hlv = jArray(dip, K_Hlv);
    if (hlv == nullptr)
        return;
    const std::size_t n = std::min<std::size_t>(hlv->size(), kGiorni);
    for (std::size_t i = 0; i < n; ++i) {
        const TJson& e = (*hlv)[i];
        if (e.is_object())
            ore[i + 1] = jDouble(jMember(e, K_H));
    }
}

// One employee's causali by code: the hours of each day, its type, and whether it is in
// "cau" at all. Causali with the same code are summed (the type is the first one's);
// elements without a code are left out.
struct TCausaleLetta {
    int cod = 0;
    int tipo = 0;
    TOreMese ore{};
};

std::vector<TCausaleLetta> leggiCausali(const TJson& dip) {
    std::vector<TCausaleLetta> lette;
    const TJson* cau = jArray(dip, K_Cau);
    if (cau == nullptr)
        return lette;
    lette.reserve(cau->size());
    TOreMese ore;
    for (const TJson& c : *cau) {
        const std::optional<long long> cod = jInt(jMember(c, K_Cod));
        if (!cod)
            continue;
        oreCausale(c, ore);
        const int codice = static_cast<int>(*cod);
        auto it = std::find_if(lette.begin(), lette.end(),
                               [codice](const TCausaleLetta& l) { return l.cod == codice; });
        if (it == lette.end()) {
            lette.push_back({codice, intOrZero(jMember(c, K_ITp)), ore});
        } else {
            for (int g = 1; g <= kGiorni; ++g)
                it->ore[std::size_t(g)] += ore[std::size_t(g)];
        }
    }
    std::sort(lette.begin(), lette.end(),
              [](const TCausaleLetta& a, const TCausaleLetta& b) { return a.cod < b.cod; });
    return lette;
}

} // namespace

TModificheDipendente confrontaDipendente(const TJson& prima, const TJson& dopo) {
    TModificheDipendente m;

    TOreMese lavPrima;
    TOreMese lavDopo;
    oreLavorabili(prima, lavPrima);
    oreLavorabili(dopo, lavDopo);
    for (int g = 1; g <= kGiorni; ++g) {
        const double p = arrotondaOre(lavPrima[std::size_t(g)]);
        const double d = arrotondaOre(lavDopo[std::size_t(g)]);
        if (p != d)
            m.ore.push_back({g, 0, 0, p, d});
    }

    // Both lists are sorted by code: walk them side by side.
    const std::vector<TCausaleLetta> a = leggiCausali(prima);
    const std::vector<TCausaleLetta> b = leggiCausali(dopo);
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
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && a[i].cod < b[j].cod)) {
            m.causaliRimosse.push_back(a[i].cod);
            confronta(a[i].cod, a[i].tipo, a[i].ore, nessuna);
            ++i;
        } else if (i == a.size() || b[j].cod < a[i].cod) {
            m.causaliAggiunte.push_back(b[j].cod);
            confronta(b[j].cod, b[j].tipo, nessuna, b[j].ore);
            ++j;
        } else {
            confronta(b[j].cod, b[j].tipo, a[i].ore, b[j].ore);
            ++i;
            ++j;
        }
    }
    // By day, then by code with the workable hours (code 0) first.
    std::stable_sort(m.ore.begin(), m.ore.end(), [](const TModificaOre& x, const TModificaOre& y) {
        return std::make_tuple(x.giorno, x.causale != 0, x.causale) <
               std::make_tuple(y.giorno, y.causale != 0, y.causale);
    });

    const QString notePrima = jText(jMember(prima, K_Comunicazioni));
    const QString noteDopo = jText(jMember(dopo, K_Comunicazioni));
    if (notePrima != noteDopo)
        m.comunicazioni.emplace(notePrima, noteDopo);
    return m;
}

std::vector<TAnomalia> anomalieDipendente(const TJson& dip, const QDate& inizio) {
    std::vector<TAnomalia> out;
    if (!inizio.isValid() || !isDipendenteModificabile(dip))
        return out;
    const int giorni = std::min(inizio.daysInMonth(), kGiorni);

    // Per day: workable hours, contract, and the hours booked in all, on absences and on
    // each ordinary causale. Absences are added and ordinary hours subtracted causale by
    // causale in the order of "cau", as getOreAssenzaAltriCodici and
    // getOreOrdinarieRicalcolate do, so that the balance is the grid's to the last bit.
    TOreMese lavorabili;
    oreLavorabili(dip, lavorabili);
    std::array<bool, kGiorni + 1> conContratto{};
    if (const TJson* hlv = jArray(dip, K_Hlv)) {
        const std::size_t n = std::min<std::size_t>(hlv->size(), kGiorni);
        for (std::size_t i = 0; i < n; ++i)
            conContratto[i + 1] = jInt(jMember((*hlv)[i], K_Ccnl)).value_or(0) != 0;
    }
    TOreMese totale{};
    TOreMese assenze{};
    TOreMese ordinarie{};
    std::vector<TOreMese> perOrdinaria;
    bool conOre = false;
    if (const TJson* cau = jArray(dip, K_Cau)) {
        TOreMese ore;
        for (const TJson& c : *cau) {
            oreCausale(c, ore);
            const bool assenza = isDecOrd(c);
            const bool ordinaria = jInt(jMember(c, K_ITp)) == TC_OreOrdinarie;
            for (int g = 1; g <= kGiorni; ++g) {
                const double h = ore[std::size_t(g)];
                totale[std::size_t(g)] += h;
                if (assenza)
                    assenze[std::size_t(g)] += h;
                if (ordinaria)
                    ordinarie[std::size_t(g)] += h;
            }
            if (ordinaria)
                perOrdinaria.push_back(ore);
        }
        for (int g = 1; g <= kGiorni; ++g)
            conOre = conOre || arrotondaOre(totale[std::size_t(g)]) != 0.0;
    }

    const QDate assunzione = jDate(jMember(dip, K_Assunzione));
    const QDate licenziamento = jDate(jMember(dip, K_Licenziamento));
    bool inForza = false;
    for (int g = 1; g <= giorni; ++g) {
        const std::size_t k = std::size_t(g);
        const QDate data(inizio.year(), inizio.month(), g);
        const bool prima = assunzione.isValid() && data < assunzione;
        const bool dopo = licenziamento.isValid() && data > licenziamento;
        const bool fuori = prima || dopo || !conContratto[k];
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
        if (ass > lav)
            out.push_back({TTipoAnomalia::AssenzeOltreLavorabili, g, ass, lav});
        // The balance of getOreOrdinarieRicalcolate; a day outside the employment or
        // without contract is not expected to balance. A month without any hours is one
        // anomaly, NessunaOra, not one per day as well.
        if (!fuori && conOre) {
            const double dovute = std::max(0.0, arrotondaOre(lavorabili[k] - assenze[k]));
            double saldo = dovute;
            for (const TOreMese& o : perOrdinaria)
                saldo -= o[k];
            if (arrotondaOre(saldo) != 0.0)
                out.push_back(
                    {TTipoAnomalia::OreNonQuadrate, g, arrotondaOre(ordinarie[k]), dovute});
        }
    }
    if (inForza && !conOre)
        out.insert(out.begin(), {TTipoAnomalia::NessunaOra, 0, 0.0, 0.0});
    return out;
}

QString oreVerifica(double ore) {
    return QString::number(arrotondaOre(ore), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString descriviAnomalia(const TAnomalia& a) {
    switch (a.tipo) {
    case TTipoAnomalia::OreNonQuadrate:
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
    connect(&FDocumento, &TDocumentoPresenze::oreGiornoModificate, this,
            [this](int dipendente, int) { segna(dipendente); });
    connect(&FDocumento, &TDocumentoPresenze::causaliDipendenteModificate, this,
            &TVerificaPresenze::segna);
    connect(&FDocumento, &TDocumentoPresenze::datiDipendenteModificati, this,
            &TVerificaPresenze::segna);
    // An owner gone before the turn it asked for: nothing left to read.
    connect(&FDocumento, &QObject::destroyed, this, [this] { FDaVerificare.clear(); });
    if (FDocumento.isCaricato())
        rifaiTutto();
}

TVerificaPresenze::~TVerificaPresenze() = default;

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
    FAggiornamentoChiesto = false;
    if (FDaVerificare.empty())
        return;
    const std::vector<int> dipendenti(FDaVerificare.begin(), FDaVerificare.end());
    FDaVerificare.clear();
    for (const int i : dipendenti)
        verificaDipendente(i);
    Q_EMIT dipendentiVerificati(dipendenti);
}

void TVerificaPresenze::rifaiTutto() {
    FModifiche.clear();
    FAnomalie.clear();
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
        for (int i = 0; i < n; ++i) {
            if (appenaCaricato || caricato.stessoDipendente(attuale, std::size_t(i))) {
                if (const TJson* dip = FDocumento.jsonDipendente(i)) {
                    std::vector<TAnomalia> a = anomalieDipendente(*dip, inizio);
                    if (!a.empty())
                        FAnomalie.emplace(i, std::move(a));
                }
            } else {
                verificaDipendente(i);
            }
        }
    }
    Q_EMIT verificaRifatta();
}

void TVerificaPresenze::verificaDipendente(int i) {
    const TJson* dip = FDocumento.jsonDipendente(i);
    if (dip == nullptr) {
        FModifiche.erase(i);
        FAnomalie.erase(i);
        return;
    }
    TModificheDipendente m =
        confrontaDipendente(FDocumento.statoCaricato().dipendente(std::size_t(i)), *dip);
    if (m.isEmpty())
        FModifiche.erase(i);
    else
        FModifiche.insert_or_assign(i, std::move(m));
    std::vector<TAnomalia> a = anomalieDipendente(*dip, inizioMese());
    if (a.empty())
        FAnomalie.erase(i);
    else
        FAnomalie.insert_or_assign(i, std::move(a));
}

void TVerificaPresenze::segna(int i) {
    FDaVerificare.insert(i);
    if (!FAggiornamentoChiesto) {
        FAggiornamentoChiesto = true;
        QTimer::singleShot(0, this, [this] { aggiorna(); });
    }
}

QDate TVerificaPresenze::inizioMese() const {
    const QDate inizio = FDocumento.mese().inizio;
    if (inizio.isValid())
        return QDate(inizio.year(), inizio.month(), 1);
    if (const std::optional<TPeriodoModificabile> p = FDocumento.periodo())
        return QDate(p->dal.year(), p->dal.month(), 1);
    return {};
}

// A cell's hours written by the grid's rules (absences capped, ordinary hours recalculated),
// the reasons a cell is refused, and the gestures that tell a failed lookup once.

#include "presenze/model/scritturaore.h"

#include "presenze/model/dipendentecompatto.h"

#include "presenze/model/documentopresenze.h"

#include <utility>

TScritturaOre::TGesto::TGesto(TScritturaOre& scrittura) : FScrittura(scrittura) {
    FScrittura.iniziaGesto();
}

TScritturaOre::TGesto::~TGesto() {
    FScrittura.finisciGesto();
}

TScritturaOre::TScritturaOre(TDocumentoPresenze& documento, TCatalogoCausali catalogo,
                             TCdcCoDatore coDatore, QObject* parent)
    : QObject(parent), FDocumento(documento), FCatalogo(std::move(catalogo)),
      FCoDatore(std::move(coDatore)) {
    // Answers hold for one document: another may be of another month or company.
    connect(&FDocumento, &TDocumentoPresenze::documentoSostituito, this, [this] {
        FCatalogo.svuota();
        FGiorniInGesto.reset();
    });
}

TScritturaOre::~TScritturaOre() = default;

void TScritturaOre::iniziaGesto() {
    if (FGesti++ == 0) {
        FCatalogo.dimenticaErrori();
        FAccettata = false;
        FGiorniInGesto.reset();
        Q_EMIT gestoIniziato();
    }
}

void TScritturaOre::finisciGesto() {
    if (--FGesti > 0)
        return;
    Q_EMIT gestoInChiusura();
    // The failed lookups stay unasked until the next gesture starts.
    const QString testo = FCatalogo.prendiPrimoErrore();
    if (!testo.isEmpty())
        Q_EMIT erroreGesto(testo);
    Q_EMIT gestoConcluso(std::exchange(FAccettata, false));
}

void TScritturaOre::preparaScrittura(const std::vector<int>& dipendenti) {
    FDocumento.preparaScrittura(dipendenti);
}

std::uint32_t TScritturaOre::giorniModificabili() const {
    if (FGesti > 0 && FGiorniInGesto)
        return *FGiorniInGesto;
    std::uint32_t giorni = 0;
    const QDate inizio = FDocumento.mese().inizio;
    const std::optional<TPeriodoModificabile> periodo =
        FDocumento.isCaricato() && inizio.isValid() ? FDocumento.periodo() : std::nullopt;
    for (int g = 1; periodo && g <= inizio.daysInMonth() && g < 32; ++g) {
        if (periodo->contiene(inizio.addDays(g - 1)))
            giorni |= std::uint32_t(1) << g;
    }
    if (FGesti > 0)
        FGiorniInGesto = giorni;
    return giorni;
}

bool TScritturaOre::isGiornoModificabile(int giorno) const {
    return giorno >= 1 && giorno < 32 && ((giorniModificabili() >> giorno) & 1u) != 0;
}

namespace {

QString motivo(bool modificabile, std::optional<long long> stato, bool giornoModificabile) {
    if (!modificabile)
        return stato == C_BustaEmessa
                   ? QStringLiteral("Dipendente bloccato: busta paga già emessa.")
                   : QStringLiteral("Dipendente non modificabile.");
    if (!giornoModificabile)
        return QStringLiteral("Giorno fuori dal periodo modificabile.");
    return {};
}

} // namespace

QString TScritturaOre::motivoRifiuto(int dipendente, int giorno) const {
    const TJson* dip = FDocumento.jsonDipendente(dipendente);
    if (dip == nullptr)
        return motivo(false, std::nullopt, true);
    return motivo(isDipendenteModificabile(*dip), jInt(jMember(*dip, K_Stato)),
                  isGiornoModificabile(giorno));
}

QString TScritturaOre::motivoRifiuto(const TDipendenteCompatto& dipendente, int giorno) const {
    return motivo(dipendente.modificabile, dipendente.stato, isGiornoModificabile(giorno));
}

QString TScritturaOre::motivoRifiuto(const TDipendenteCompatto& dipendente, int giorno,
                                     std::uint32_t giorni) const {
    const bool modificabile = giorno >= 1 && giorno < 32 && ((giorni >> giorno) & 1u) != 0;
    return motivo(dipendente.modificabile, dipendente.stato, modificabile);
}

TEsitoScrittura TScritturaOre::scrivi(const TCellaOre& cella, double ore, TRegoleGriglia regole) {
    const QString motivo = motivoRifiuto(cella.dipendente, cella.giorno);
    std::optional<TObjDipendente> o = FDocumento.dipendente(cella.dipendente);
    if (!motivo.isEmpty() || !o) {
        Q_EMIT cellaRifiutata(motivo);
        return TEsitoScrittura::Rifiutata;
    }
    const TGesto gesto(*this);
    o->segnaModificato();
    FAccettata = true;
    Q_EMIT cellaAccettata(cella.dipendente);
    bool scritta = false;
    switch (cella.voce) {
    case TCellaOre::TVoce::Causale:
        scritta = scriviCausale(*o, cella.giorno, cella.codice, ore, regole);
        break;
    case TCellaOre::TVoce::PrimaDelTipo:
        scritta = aggiungiEScrivi(*o, cella.giorno, cella.codice, ore, regole);
        break;
    case TCellaOre::TVoce::CausaleDelContratto:
        scritta = scriviDelContratto(*o, cella.giorno, cella.codice, ore, regole);
        break;
    case TCellaOre::TVoce::OreLavorabili:
        scritta = scriviOreLavorabili(*o, cella.giorno, ore);
        break;
    }
    return scritta ? TEsitoScrittura::Scritta : TEsitoScrittura::Accettata;
}

bool TScritturaOre::scriviCausale(TObjDipendente& o, int giorno, int codice, double ore,
                                  TRegoleGriglia regole) {
    TJson* cau = o.getjCauByCodiceCausale(codice);
    if (cau == nullptr)
        return false;
    TObjCausale oc = o.causale(*cau);
    const auto scriviGiorno = [&](double valore) {
        // Stored as a cell shows it: two decimals, 0 for nothing.
        oc.setOreDelGiorno(giorno, valore, FCoDatore);
        Q_EMIT oreScritte(int(o.indice()), giorno);
    };
    // The ordinary hours are the clerk's own when he writes them: never recalculated over.
    const bool ordinaria = oc.getTipoCausale() == TC_OreOrdinarie;
    if (regole != TRegoleGriglia::PerDipendente && ore <= 0) {
        // Emptied without asking the catalogue: whatever it held, the day is balanced again.
        scriviGiorno(0);
        if (!ordinaria)
            o.ricalcolaOreOrdinarie(giorno);
        return true;
    }
    const int contratto = o.getCCNL(giorno);
    if (contratto == 0 || codice == 0)
        return false; // no contract that day, or a causale without a code
    const std::optional<TRegoleCausale> r = FCatalogo.causale(contratto, codice);
    if (!r)
        return false;
    if (ore == C_OreMax)
        ore = o.getOre(giorno);
    // Whether it is an absence is the contract's word; the employee's causale carries it as
    // "decOrd", which the recalculation reads, whatever it was given when it was added.
    if (r->delContratto)
        oc.setDecOrd(r->sottraeOreOrdinarie);
    // An absence takes no more than what the other absences of the day leave free, and the
    // day's ordinary hours make room for it, from every grid and gesture.
    const bool assenza = r->sottraeOreOrdinarie;
    scriviGiorno(assenza ? o.limitaOreAssenza(giorno, codice, ore) : ore);
    const bool ricalcola = !ordinaria && (assenza || regole == TRegoleGriglia::PerCausaleRiempite);
    if (ricalcola)
        o.ricalcolaOreOrdinarie(giorno);
    return true;
}

bool TScritturaOre::aggiungiEScrivi(TObjDipendente& o, int giorno, int tipo, double ore,
                                    TRegoleGriglia regole) {
    const int contratto = o.getCCNL(o.primoGiorno());
    const std::optional<TRegoleCausale> r = FCatalogo.primaDelTipo(contratto, tipo);
    if (!r)
        return false; // the contract has no causale of this type, or it could not be asked
    if (o.aggiungiCausale(r->codice, tipo, r->generaOreOrdinarie, r->sottraeOreOrdinarie) ==
        nullptr)
        return false;
    return scriviCausale(o, giorno, r->codice, ore, regole);
}

bool TScritturaOre::scriviDelContratto(TObjDipendente& o, int giorno, int codice, double ore,
                                       TRegoleGriglia regole) {
    if (o.getjCauByCodiceCausale(codice) == nullptr) {
        // Added as "Aggiungi causale" adds it: with the contract's own rules.
        const std::optional<TRegoleCausale> r =
            FCatalogo.causale(o.getCCNL(o.primoGiorno()), codice);
        if (!r || !r->delContratto ||
            o.aggiungiCausale(codice, r->tipo, r->generaOreOrdinarie, r->sottraeOreOrdinarie) ==
                nullptr)
            return false;
    }
    return scriviCausale(o, giorno, codice, ore, regole);
}

bool TScritturaOre::scriviOreLavorabili(TObjDipendente& o, int giorno, double ore) {
    // No contract that day; or "Max", which means the workable hours themselves.
    if (o.getCCNL(giorno) == 0 || ore == C_OreMax)
        return false;
    // Two decimals, never below 0.
    o.setOreLavorabili(giorno, ore);
    // The first causale gets a day entry when it has none, so that the recalculation has a
    // split to set; the splits of an existing one keep their hours.
    if (TJson* lista = jArray(o.JSONDipendente(), K_Cau);
        lista != nullptr && !lista->empty() && !o.isSoloAnnotazioni())
        o.causale(lista->front()).aggiungiGiorno(giorno, FCoDatore);
    Q_EMIT oreScritte(int(o.indice()), giorno);
    o.ricalcolaOreOrdinarie(giorno);
    return true;
}

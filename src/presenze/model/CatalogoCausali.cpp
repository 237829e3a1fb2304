// The causali of a contract asked once and kept: a record's rules read from its columns, the
// web service's keyed lookups as their source, and the text told when a lookup fails.

#include "presenze/model/CatalogoCausali.h"

#include "presenze/model/presenzedoc.h"
#include "JSON/jsonapi.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// A record's value of column `campo`, the name compared without case as the tables do.
QVariant valore(const QVariantMap& record, const QString& campo) {
    // The exact name is tried first because it is a direct map lookup; only a miss walks the whole
    // record. When keys differ only by case, the first in key order wins. An absent column gives
    // an invalid QVariant.
    if (const auto it = record.constFind(campo); it != record.cend())
        return *it;
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        if (it.key().compare(campo, Qt::CaseInsensitive) == 0)
            return *it;
    }
    return {};
}

// The guard on an empty name keeps a type without a column from matching a record. The comparison
// is exact: "y" or a null value counts as no.
bool isSi(const QVariantMap& record, const QString& campo) {
    return !campo.isEmpty() && valore(record, campo).toString() == QLatin1String("Y");
}

// None for a missing or null code, so that callers can tell it from a real 0; causale() then falls
// back on the code asked, primaDelTipo() gives no causale.
std::optional<int> codiceDel(const QVariantMap& record) {
    const QVariant codice = valore(record, QStringLiteral("CODICE"));
    if (!codice.isValid() || codice.isNull())
        return std::nullopt;
    return codice.toInt();
}

} // namespace

TCatalogoCausali::TCatalogoCausali(TSorgente sorgente, TTipi tipi)
    : FSorgente(std::move(sorgente)), FTipi(std::move(tipi)) {}

// Both outcomes of a completed lookup are kept, the record found and the record missing. A failure
// is returned before the emplace, so it never becomes a lasting answer.
std::optional<TRegoleCausale> TCatalogoCausali::causale(int contratto, int codice) {
    const std::pair chiave{contratto, codice};
    if (const auto it = FCausali.find(chiave); it != FCausali.end())
        return it->second;
    const TRichiesta richiesta{QStringLiteral("contratti/%1/causali/%2").arg(contratto).arg(codice),
                               QStringLiteral("CODICE_CONTRATTO;CODICE"),
                               QVariantList{contratto, codice}};
    bool fallita = false;
    const std::optional<QVariantMap> record = chiedi(richiesta, fallita);
    if (fallita)
        return std::nullopt;
    TRegoleCausale regole{codice};
    // Without a record the rules keep type 0 and both flags false, and only delContratto tells
    // this from a plain causale of the contract.
    regole.delContratto = record.has_value();
    if (record) {
        regole.codice = codiceDel(*record).value_or(codice);
        // The type is decided with the types known now and kept with the answer: types that arrive
        // later do not change it until svuota().
        regole.tipo = tipoDelRecord(*record, FTipi ? FTipi() : std::vector<TTipoCausale>());
        regole.sottraeOreOrdinarie = isSi(*record, QStringLiteral("SOTTRAEOREORD"));
        regole.generaOreOrdinarie = isSi(*record, QStringLiteral("GENERAOREORD"));
    }
    FCausali.emplace(chiave, regole);
    return regole;
}

// The key has the same shape as in causale() but its second number is a type, hence the separate
// map: {5, 2} is type 2 here and causale 2 there.
std::optional<TRegoleCausale> TCatalogoCausali::primaDelTipo(int contratto, int tipo) {
    const std::pair chiave{contratto, tipo};
    if (const auto it = FPrimeDelTipo.find(chiave); it != FPrimeDelTipo.end())
        return it->second;
    // Without the type's column there is nothing to ask (nor to keep: the types may come).
    const std::vector<TTipoCausale> tipi = FTipi ? FTipi() : std::vector<TTipoCausale>();
    const auto t = std::find_if(tipi.begin(), tipi.end(),
                                [tipo](const TTipoCausale& x) { return x.codice == tipo; });
    if (t == tipi.end() || t->nomecampo.isEmpty())
        return std::nullopt;
    // For contract 5 and type 2 with column "X": path "contratti/5/causali?tipo_causale=2",
    // columns "CODICE_CONTRATTO;X", values 5 and "Y".
    const TRichiesta richiesta{
        QStringLiteral("contratti/%1/causali?tipo_causale=%2").arg(contratto).arg(tipo),
        QStringLiteral("CODICE_CONTRATTO;") + t->nomecampo,
        QVariantList{contratto, QStringLiteral("Y")}};
    bool fallita = false;
    const std::optional<QVariantMap> record = chiedi(richiesta, fallita);
    if (fallita)
        return std::nullopt;
    // Stays empty when there is no record or no code, and is kept even so: "no such causale" is an
    // answer too. The type set is the one asked for, even if the record also holds "Y" in an
    // earlier type's column.
    std::optional<TRegoleCausale> regole;
    if (record) {
        if (const std::optional<int> codice = codiceDel(*record))
            regole = TRegoleCausale{*codice, tipo, isSi(*record, QStringLiteral("SOTTRAEOREORD")),
                                    isSi(*record, QStringLiteral("GENERAOREORD"))};
    }
    FPrimeDelTipo.emplace(chiave, regole);
    return regole;
}

// None with `fallita` false means that the reply has no record; callers must test `fallita` before
// they keep anything.
std::optional<QVariantMap> TCatalogoCausali::chiedi(const TRichiesta& richiesta, bool& fallita) {
    fallita = isFallita(richiesta.percorso);
    if (fallita)
        return std::nullopt;
    // A missing source counts as a failed lookup, with the standard sentence as its text.
    TRisposta risposta = FSorgente ? FSorgente(richiesta)
                                   : TRisposta{{}, testoErroreCausale(nullptr, richiesta.percorso)};
    if (!risposta.errore.isEmpty()) {
        segnaFallita(richiesta.percorso, risposta.errore);
        fallita = true;
        return std::nullopt;
    }
    return std::move(risposta.record);
}

// The order of `tipi` matters: with "Y" in the columns of two types, the one listed first is
// returned.
int TCatalogoCausali::tipoDelRecord(const QVariantMap& record,
                                    const std::vector<TTipoCausale>& tipi) const {
    for (const TTipoCausale& t : tipi) {
        if (isSi(record, t.nomecampo))
            return t.codice;
    }
    return 0;
}

// A later failure adds its path but not its text, unless the first text has been taken meanwhile.
void TCatalogoCausali::segnaFallita(const QString& percorso, const QString& errore) {
    FFallite.insert(percorso);
    if (FPrimoErrore.isEmpty())
        FPrimoErrore = errore;
}

// Only the text is emptied; the failed paths stay blocked until dimenticaErrori().
QString TCatalogoCausali::prendiPrimoErrore() {
    return std::exchange(FPrimoErrore, QString());
}

void TCatalogoCausali::dimenticaErrori() {
    FFallite.clear();
    FPrimoErrore.clear();
}

void TCatalogoCausali::svuota() {
    FCausali.clear();
    FPrimeDelTipo.clear();
}

QString testoErroreCausale(const TJson* risposta, const QString& percorso) {
    if (risposta != nullptr) {
        // "msg" goes before "error"; an empty text passes on to the next key, then to the sentence
        // below.
        for (std::string_view k : {"msg", "error"}) {
            const QString t = jText(jMember(*risposta, k));
            if (!t.isEmpty())
                return t;
        }
    }
    return QStringLiteral("Causale non disponibile dal server (%1).").arg(percorso);
}

// `api` is held by reference, so it must outlive the returned source.
TCatalogoCausali::TSorgente sorgenteCausaliServizio(TJSONApi& api,
                                                    std::function<QString(const QString&)> url) {
    return [&api, url = std::move(url)](const TCatalogoCausali::TRichiesta& richiesta) {
        // Shared with the handlers, which stay installed after the lookup.
        const auto risposta = std::make_shared<TCatalogoCausali::TRisposta>();
        // Set by either handler, so that an empty reply can be told from no handler having run.
        const auto risposto = std::make_shared<bool>(false);
        api.SetOnSuccess([risposta, risposto](TJSONApi& sender, const TJson*, const TJSONApiArgs&) {
            *risposto = true;
            const TMemTable& t = *sender.GetDataset();
            // No row is a valid answer, not an error: `record` stays empty and the causale is
            // taken as not of the contract.
            if (t.Eof())
                return;
            QVariantMap record;
            for (int i = 0; i < t.FieldCount(); ++i)
                record.insert(t.Fields(i).FieldName(), t.Fields(i).Value());
            risposta->record = std::move(record);
        });
        // The path is copied, since the handler can outlive `richiesta`.
        api.SetOnError([risposta, risposto, percorso = richiesta.percorso](
                           TJSONApi&, const TJson* reply, const TJSONApiArgs&) {
            *risposto = true;
            risposta->errore = testoErroreCausale(reply, percorso);
        });
        // The flag is read right after this call, so the handlers must have run before it returns.
        api.GetByFields(url(richiesta.percorso), richiesta.campi, richiesta.valori);
        // A reply that is neither success nor error (a redirect that went nowhere).
        if (!*risposto)
            risposta->errore = testoErroreCausale(nullptr, richiesta.percorso);
        return *risposta;
    };
}

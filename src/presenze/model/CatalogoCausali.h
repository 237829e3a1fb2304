// What the contracts' causali are for the writing of hours, asked of the web service once per
// causale and kept, so that the grids' gestures do not ask the server again for each cell.

#pragma once

#include "JSON/jsonconst.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class TJSONApi;

// What writing hours needs to know of a causale of a contract.
struct TRegoleCausale {
    int codice = 0;
    int tipo = 0;                     // 0: none of the known types
    bool sottraeOreOrdinarie = false; // "SOTTRAEOREORD" = "Y": an absence
    bool generaOreOrdinarie = false;  // "GENERAOREORD" = "Y"
    bool delContratto = true;         // the contract's causali hold it

    bool operator==(const TRegoleCausale&) const = default;
};

// A type of causale: its code and the column of a contract's causali that holds "Y" for the
// causali of that type.
struct TTipoCausale {
    int codice = 0;
    QString nomecampo;
};

// The causali of the contracts as the server describes them. An answer is kept until
// svuota(); a lookup that failed is not asked again until dimenticaErrori() (the end of the
// user's gesture), and the first failure's text is kept for telling.
class TCatalogoCausali {
public:
    // One lookup: the resource path (relative to the service) and the columns (";"-separated)
    // and values that locate the record in the reply.
    struct TRichiesta {
        QString percorso;
        QString campi;
        QVariantList valori;
    };
    // The first record of the reply, column name to value (a null value invalid), none when
    // the reply has none; `errore` is not empty when the lookup failed.
    struct TRisposta {
        std::optional<QVariantMap> record;
        QString errore;
    };
    using TSorgente = std::function<TRisposta(const TRichiesta&)>;
    // The known types, in the order in which a record's type is decided.
    using TTipi = std::function<std::vector<TTipoCausale>()>;

    TCatalogoCausali(TSorgente sorgente, TTipi tipi);

    // Causale `codice` of contract `contratto`: "contratti/<contratto>/causali/<codice>".
    // A causale the reply does not hold is not of the contract, and neither subtracts nor
    // generates. None when the lookup failed.
    std::optional<TRegoleCausale> causale(int contratto, int codice);
    // The first causale of type `tipo` of the contract:
    // "contratti/<contratto>/causali?tipo_causale=<tipo>", located by the type's column. None
    // when the type is unknown or has no column, when the contract has no such causale (or
    // its record no code), or when the lookup failed.
    std::optional<TRegoleCausale> primaDelTipo(int contratto, int tipo);

    // Lookups that failed since dimenticaErrori(), by path; other lookups of the same
    // resources (the descriptions) share them.
    bool isFallita(const QString& percorso) const { return FFallite.contains(percorso); }
    void segnaFallita(const QString& percorso, const QString& errore);
    // The text of the first of them (empty when none failed); taken, it is not handed again.
    const QString& primoErrore() const { return FPrimoErrore; }
    QString prendiPrimoErrore();
    void dimenticaErrori();
    // Every answer forgotten; the failures stay with their gesture.
    void svuota();

private:
    // The source's record for `richiesta`: none with `fallita` set when the lookup failed.
    std::optional<QVariantMap> chiedi(const TRichiesta& richiesta, bool& fallita);
    // The type of a record: the first known type whose column holds "Y"; 0 when none does.
    int tipoDelRecord(const QVariantMap& record, const std::vector<TTipoCausale>& tipi) const;

    TSorgente FSorgente;
    TTipi FTipi;
    std::map<std::pair<int, int>, TRegoleCausale> FCausali;
    std::map<std::pair<int, int>, std::optional<TRegoleCausale>> FPrimeDelTipo;
    std::set<QString> FFallite;
    QString FPrimoErrore;
};

// The text told for a failed causale lookup of `percorso`: the reply's "msg" or "error",
// otherwise a sentence naming the path.
QString testoErroreCausale(const TJson* risposta, const QString& percorso);

// The web service as the catalogue's source: keyed lookups on `api` (whose table answers
// the keys it already holds without a request), `url` making a service URL of a path. The
// handlers of `api` are replaced by each lookup.
TCatalogoCausali::TSorgente sorgenteCausaliServizio(TJSONApi& api,
                                                    std::function<QString(const QString&)> url);

// The companies of the group and their units as one table, read from the base data for the
// company selector and the register window.

#pragma once

#include "JSON/jsonapi.h"
#include "JSON/jsonconst.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TErroriRichieste;
class TJSONApi;
class TMemTable;

// The companies of the group and their productive units, from the base data: one request for
// the companies, then the units of every company that has them, asked side by side. The table holds
// one row per company (CODICE_UNITA_PRODUT -1) followed by its units: ID, CODICE_AZIENDA,
// CODICE_UNITA_PRODUT, ID_ORIGINE, DESCRIZIONE ("12 - Name", "12/3 - Unit"), ID_PARENT (the
// company's ID for a unit, -1 for a company), TABELLA_ORIGINE.
class TElencoAziende : public QObject {
    Q_OBJECT
public:
    // Failures are reported to `errori` (which outlives this) and written to `log`.
    TElencoAziende(TJSONServerConnection& connessione, TErroriRichieste& errori,
                   std::function<void(const QString&)> log, QObject* parent = nullptr);
    ~TElencoAziende() override;

    // Asks the companies at `url`, then their units; `caricato` follows a reply. The units a
    // requester of the session already received are taken from the session, unless
    // `rinnova`: then they are all asked anew and the session keeps the new replies.
    void carica(const QString& url, bool rinnova = false);

    TMemTable& tabella() const { return *FTabella; }
    // The companies as the server sent them, with their other columns.
    TMemTable& aziende() const;

Q_SIGNALS:
    // The table was filled again from the server's reply.
    void caricato();

private:
    void aziendeRicevute();
    // The units of the company at `args[0]` (its index in FAziende), after the rows of the
    // companies up to it.
    void unitaRicevute(const TJSONApiArgs& args);
    // Appends the rows of the companies received before index `fino` not yet in the table.
    void aggiungiAziende(std::size_t fino);

    struct TAzienda {
        int codice = 0;
        QString descrizione;
    };

    std::unique_ptr<TJSONApi> FJdAziende;
    std::unique_ptr<TJSONApi> FJdAziendeUP;
    TMemTable* FTabella = nullptr;
    std::vector<TAzienda> FAziende;
    std::size_t FAggiunte = 0;
    int FID = 1;
    int FUltimaAzienda = -1;
};

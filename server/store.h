// presenze-devserver's data: the seed of groups, users, companies, contracts and causali read
// from its folder, and the months, closed months and print-outs it writes.

#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using TJson = nlohmann::ordered_json;

// A user of a group; the password is kept as SHA-256(salt + password).
struct TSrvUser {
    QString user;
    QString nome;
    QByteArray salt;
    QByteArray sha256; // raw digest
};

struct TSrvUnit {
    int codice = 0;
    QString descrizione;
};

struct TSrvCompany {
    int codice = 0;
    QString ragioneSociale;
    TJson extra = TJson::object(); // further members of the "aziende" reply
    std::vector<TSrvUnit> unita;
    TJson coDatori = TJson::array(); // rows "CAUSALE", "CODICE_CENTRO_COSTO"
    int primoGiornoModificabile = 1; // days before it are closed in every month
    // Set for generated companies: keeps the state of one generation apart from another's.
    QString stateTag;
    // Employee seeds; their month is built on request. Dates are "yyyy-mm-dd" or
    // "MESE-dd" (that day of whatever month is requested).
    std::vector<TJson> dipendenti;

    const TSrvUnit* unit(int code) const;
};

struct TSrvCausale {
    int codice = 0;
    QString descrizione;
    int tipo = 0;
    bool generaOreOrd = false;
    bool sottraeOreOrd = false;
};

struct TSrvContract {
    int codice = 0;
    QString descrizione;
    std::vector<TSrvCausale> causali;

    const TSrvCausale* causale(int code) const;
};

// Base data a group shares with the others unless its folder overrides it.
struct TSrvBaseData {
    TJson tipologie = TJson::array(); // "codice", "descrizione", "nomecampo"
    TJson orePredefinite = TJson::array();
    std::map<int, TSrvContract> contratti;

    const TSrvContract* contract(int code) const;
    // The "nomecampo" of causale type `tipo` (empty when unknown).
    QString nomeCampo(int tipo) const;
};

struct TSrvGroup {
    QString name;
    std::vector<TSrvUser> users;
    std::vector<TSrvCompany> aziende;
    TSrvBaseData base;

    const TSrvCompany* company(int code) const;
    const TSrvUser* authenticate(const QString& user, const QString& password) const;
};

// Identifies one month's document.
struct TMonthKey {
    QString group;
    int azienda = 0;
    int unita = 0;
    QDate month; // first day
    QString tag; // the company's stateTag

    QString fileName() const; // "<azienda>_<unita>_<yyyy-mm>[_<tag>].json"
};

// Seed data (read-only after load) and the state the server writes: stored months,
// closed months and print-outs. State lives under <data>/stato and survives restarts.
class TDataStore {
public:
    // Loads every seed file under `dataDir`; throws std::runtime_error with a clear text.
    explicit TDataStore(const QString& dataDir);

    const TSrvGroup* group(const QString& name) const;
    // The group served by the route without "/groups/".
    const TSrvGroup* defaultGroup() const;
    TSrvGroup* mutableGroup(const QString& name);

    std::optional<TJson> storedMonth(const TMonthKey& key) const;
    // Writes `json`, the month's document, atomically; false with `error` set on failure.
    bool storeMonth(const TMonthKey& key, const std::string& json, QString& error);
    bool isClosed(const TMonthKey& key) const;
    bool closeMonth(const TMonthKey& key, const QString& user, QString& error);

    // Stores a print-out under an unguessable token; returns "<token>/<fileName>".
    std::optional<QString> storeFile(const QString& fileName, const QByteArray& content,
                                     QString& error);
    // The content of "<token>/<fileName>", when it exists.
    std::optional<QByteArray> file(const QString& token, const QString& fileName) const;

    static QByteArray hashPassword(const QByteArray& salt, const QByteArray& password);

private:
    QString FDataDir;
    QString FDefaultGroup;
    std::map<QString, TSrvGroup> FGroups;
    mutable std::mutex FMutex;

    QString monthPath(const TMonthKey& key) const;
    QString closedPath(const TMonthKey& key) const;
    QString filesDir() const;
};

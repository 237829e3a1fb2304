// The JSON value type of the whole program and the connection settings every requester
// shares.

#pragma once

#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

// Every JSON value of the system: objects keep their members in the order read.
using TJson = nlohmann::ordered_json;

class TSessioneServizio;

// Connection settings shared by every requester of the program.
class TJSONServerConnection {
public:
    QString Group;
    QString Host;
    int Port = 80;
    QString User;
    QString Password;
    QString PartitaIVA;
    int VersioneDatabase = 0;

    bool isMultiTenant() const { return !Group.isEmpty(); }

    // The service URL of resource path `req`:
    // Host[:Port]/cgi-bin/mlapi/v1[/groups/<group>][/<req>].
    QString serviceUrl(const QString& req) const;

    // What the requesters of this session share (connections, base data received); made at
    // the first use. Copies of these settings made afterwards share it.
    TSessioneServizio& sessione() const;
    const std::shared_ptr<TSessioneServizio>& sessioneCondivisa() const;
    // A new session (a login or a logout): nothing of the previous one is reused.
    void nuovaSessione();

private:
    mutable std::shared_ptr<TSessioneServizio> FSessione;
};

#pragma once

// The JSON value type of the whole program and the connection settings every requester
// shares.

#include <QString>
#include <nlohmann/json.hpp>

// Every JSON value of the system: objects keep their members in the order read.
using TJson = nlohmann::ordered_json;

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
};

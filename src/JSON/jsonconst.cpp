// The service URL of a resource path, from the connection settings, and the session they
// carry.

#include "JSON/jsonconst.h"

#include "JSON/SessioneServizio.h"

// Builds service URLs from the settings and creates the shared session object at its first use.
// Port 0 leaves the port out, and a blank group or resource path adds no segment.
QString TJSONServerConnection::serviceUrl(const QString& req) const {
    QString url = Host;
    if (Port != 0)
        url += QLatin1Char(':') + QString::number(Port);
    url += QStringLiteral("/cgi-bin/mlapi/v1");
    const QString group = Group.trimmed();
    if (!group.isEmpty())
        url += QStringLiteral("/groups/") + group;
    if (!req.trimmed().isEmpty())
        url += QLatin1Char('/') + req;
    return url;
}

const std::shared_ptr<TSessioneServizio>& TJSONServerConnection::sessioneCondivisa() const {
    if (!FSessione)
        FSessione = std::make_shared<TSessioneServizio>();
    return FSessione;
}

TSessioneServizio& TJSONServerConnection::sessione() const {
    return *sessioneCondivisa();
}

// Only this object lets go of the session: copies of the settings that share it keep the old one.
void TJSONServerConnection::nuovaSessione() {
    FSessione.reset();
}

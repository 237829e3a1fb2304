// The faults the fault tests run every operation against, with their names and the texts the
// user must be shown.

#pragma once

#include "faultproxy.h"
#include "impostazione.h"

#include <QString>
#include <optional>

// The faults every operation that talks to the server is run against; none stands for a
// connection refused.
inline const std::optional<TFaultProxy::Fault> kFaults[] = {
    std::nullopt,
    TFaultProxy::Fault::Stall,
    TFaultProxy::Fault::CutBody,
    TFaultProxy::Fault::Reset,
    TFaultProxy::Fault::CutJson,
    TFaultProxy::Fault::Status401,
    TFaultProxy::Fault::Html404,
    TFaultProxy::Fault::Status500,
    TFaultProxy::Fault::EndlessBody,
    TFaultProxy::Fault::EndlessHeaders,
    TFaultProxy::Fault::HugeLength,
};

inline const char* faultName(std::optional<TFaultProxy::Fault> fault) {
    return fault ? TFaultProxy::name(*fault) : "refused";
}

// Bounds of 2 MB for replies and print-outs while the object lives, so that the endless
// replies of the table are stopped within a few MB.
struct TLimitiPiccoli {
    TImpostazione risposta{"PRESENZE_MAXRISPOSTA", QStringLiteral("2")};
    TImpostazione stampa{"PRESENZE_MAXSTAMPA", QStringLiteral("2")};
};

// What the message about a request whose JSON reply met `fault` must say.
inline QString faultText(std::optional<TFaultProxy::Fault> fault) {
    using F = TFaultProxy::Fault;
    if (!fault)
        return QStringLiteral("Connessione rifiutata");
    switch (*fault) {
    case F::Stall:
    case F::StallMidBody:
        return QStringLiteral("Tempo scaduto");
    case F::CutBody:
        return QStringLiteral("Trasferimento interrotto");
    case F::Reset:
        return QStringLiteral("Connessione interrotta");
    case F::CutJson:
        return QStringLiteral("non è JSON");
    case F::Status401:
        return QStringLiteral("Utente o password non validi");
    case F::Html404:
        return QStringLiteral("404 Not Found");
    case F::Status500:
        return QStringLiteral("500 Internal Server Error");
    case F::EndlessBody:
    case F::EndlessHeaders:
    case F::HugeLength:
        return QStringLiteral("Risposta del server troppo grande");
    case F::Body200:
        break; // a well-formed reply, not a fault of the transfer
    }
    return {};
}

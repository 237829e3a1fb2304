#pragma once

#include "presenze/model/documentopresenze.h"
#include "presenze/model/testoverifica.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// A save against the month the server holds now: the month open here, the month as it was
// loaded and the server's month are compared employee by employee (by "codice"); what only
// the server changed is taken from it, what only this side changed is kept, and an employee
// both changed differently is a conflict that the user decides.

// The two texts are JSON and the same value: numbers by value, strings by their characters,
// object members in any order.
bool stessoValoreJson(std::string_view a, std::string_view b);

// An employee taken from the server after a colleague changed, added or removed him.
struct TAggiornatoDalServer {
    enum class Come { Modificato, Aggiunto, Rimosso };
    QString chi; // "Rossi Mario (1001)"
    Come come = Come::Modificato;
};

// An employee changed both here and on the server, differently.
struct TConflitto {
    QString chi;
    // Positions in the month as loaded, in the month open here and in the server's month;
    // none where he is not.
    std::optional<std::size_t> caricato, mio, server;
    // The version to send: this side's (the default) or the server's.
    bool tieniMio = true;
};

class TFusioneMese {
public:
    enum class Esito {
        Invariato, // the server's month is the month as loaded: send the month as it is
        NonValido, // the server's bytes are not a month's document: problema() says why
        DaFondere  // others changed something: merge (after the conflicts are decided)
    };

    // Compares the month open in `documento` with `server`, the bytes the server sends now for
    // the same month.
    static TFusioneMese confronta(const TDocumentoPresenze& documento, const QByteArray& server);

    Esito esito() const { return FEsito; }
    const QString& problema() const { return FProblema; }
    // The employees the merge takes from the server, in the server's order (removed ones
    // last); and those both sides changed.
    const std::vector<TAggiornatoDalServer>& aggiornati() const { return FAggiornati; }
    std::vector<TConflitto>& conflitti() { return FConflitti; }
    const std::vector<TConflitto>& conflitti() const { return FConflitti; }

    // The merged month's employees in order (the server's order, then employees kept from
    // this side that the server does not have), each from its side, after the conflicts'
    // choices.
    std::vector<TOrigineDipendente> elenco() const;
    // The server's month as read: the merge installs it (TDocumentoPresenze::fondi).
    TMeseRicevuto& server() { return FServer; }
    const TMeseRicevuto& server() const { return FServer; }

    // "3 dipendenti aggiornati da un altro utente: Rossi Mario (1001), …", naming at most
    // `nomi` of them; empty when there are none.
    QString testoAggiornati(int nomi) const;

private:
    // What is sent for one employee: this side's version, the server's, or a conflict's
    // choice; `mio` and `server` are his positions on each side.
    struct TDecisione {
        enum class Da { Mio, Server, Conflitto } da = Da::Server;
        std::optional<std::size_t> mio;
        std::optional<std::size_t> server;
        std::size_t conflitto = 0;
    };
    std::optional<TOrigineDipendente> origine(const TDecisione& d) const;

    Esito FEsito = Esito::Invariato;
    QString FProblema;
    bool FRadiceAggiornata = false;
    TMeseRicevuto FServer;
    std::vector<TAggiornatoDalServer> FAggiornati;
    std::vector<TConflitto> FConflitti;
    // One per employee of the server's month, in its order; then the employees of this side
    // the server does not have, in this side's order.
    std::vector<TDecisione> FDelServer;
    std::vector<TDecisione> FSoloMiei;
};

// What each side changed on one conflicting employee, as lines of the review ("giorno 5,
// 20 Ferie: 0,00 → 8,00"), one text per side.
struct TDescrizioneConflitto {
    QString mio;
    QString server;
};
TDescrizioneConflitto descriviConflitto(const TFusioneMese& fusione, const TConflitto& c,
                                        const TDocumentoPresenze& documento,
                                        const TNomiVerifica& nomi);

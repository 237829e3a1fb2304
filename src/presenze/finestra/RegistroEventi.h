// The attendance window's side of the register of the work done: what it does with a month
// (load, save, discard, close of work, print-out) recorded without ever stopping it.

#pragma once

#include "presenze/model/documentopresenze.h"
#include "registro/registrolavoro.h"
#include "JSON/jsonconst.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What the attendance window did with a month, written to the register of the work done in
// the per-user folder (opened at the first event). A register that cannot be written never
// stops the window's work: the failure goes to the log, and what the register has to say
// about its file is shown once.
class TRegistroEventi {
public:
    using TLogFn = std::function<void(const QString&)>;

    TRegistroEventi(const TJSONServerConnection& connessione, TLogFn log);
    ~TRegistroEventi();

    // A save's counts: the month's employees, those changed, the anomalies left.
    struct TConteggi {
        int dipendenti = 0;
        int modificati = 0;
        int anomalie = 0;
    };

    void registra(TTipoEvento tipo, const TMesePresenze& mese,
                  const std::optional<TConteggi>& conteggi = std::nullopt);

    // The register's file in the per-user folder.
    static QString percorso();
    // How the register names the server of `connessione`: "Host:Port".
    static QString host(const TJSONServerConnection& connessione);

private:
    const TJSONServerConnection& FConnessione;
    TLogFn FLog;
    std::unique_ptr<TRegistroLavoro> FRegistro;
};

// How the attendance window and the register window tell the failures of their request
// components to the user and the log.

#pragma once

#include "JSON/jsonconst.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TJSONApi;

// The failures of the attendance window's request components, shown to the user: one
// error box per failure, saying what was not received and why. Within a batch (the base
// data, read in one go) a cause already shown is not shown again.
class TErroriRichieste {
public:
    // A request component named `nome` on `connessione` whose failures are reported here,
    // saying `cosa`, and written to `log` ("< Ko <name> <cause>").
    std::unique_ptr<TJSONApi> componente(TJSONServerConnection& connessione, const char* nome,
                                         const QString& cosa,
                                         std::function<void(const QString&)> log);
    // Error handler of a component; `cosa` says what it was reading.
    void segnala(const TJSONApi& sender, const QString& cosa, const TJson* response);
    // Failures reported so far.
    int numero() const { return FNumero; }
    // The last failure left no reply at all (server unreachable, time-out, transfer cut).
    bool senzaRisposta() const { return FSenzaRisposta; }

    class TLotto {
    public:
        explicit TLotto(TErroriRichieste& errori) : FErrori(errori) { ++FErrori.FLotti; }
        ~TLotto() {
            if (--FErrori.FLotti == 0)
                FErrori.FMostrate.clear();
        }
        TLotto(const TLotto&) = delete;
        TLotto& operator=(const TLotto&) = delete;

    private:
        TErroriRichieste& FErrori;
    };

    // The cause of a failed request: the later of "msg" and "error" of its reply.
    static QString causa(const TJson* response);

private:
    int FNumero = 0;
    int FLotti = 0;
    bool FSenzaRisposta = false;
    QStringList FMostrate;
};

// The merge of a whole month with the server's copy before a save, and its conflicts as the
// clerk is asked about them.

#pragma once

#include "presenze/model/documentopresenze.h"
#include "presenze/model/fusione/Abbinamento.h"
#include "presenze/model/fusione/FusioneDipendente.h"
#include "presenze/model/verifica/testoverifica.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

// A month merged from three copies: the base (the month as this clerk loaded it, or as last
// merged with the server), this clerk's month and the server's month now. Employees are
// paired by identity (Abbinamento.h) and merged value by value (FusioneDipendente.h): what
// only the server changed is taken from it, what only this clerk changed is kept, and a value
// both changed differently is a conflict that the clerk decides.

// The two texts are JSON and the same value: numbers by value, strings by their characters,
// object members in any order.
bool stessoValoreJson(std::string_view a, std::string_view b);

// One copy of a month as the merge reads it.
class TCopiaMese {
public:
    virtual ~TCopiaMese() = default;
    virtual std::size_t numeroDipendenti() const = 0;
    virtual TDipendenteCompatto compatto(std::size_t i) const = 0;
    // Employee `i`'s text (a view of the copy's bytes, or written into `appoggio`).
    virtual std::string_view testoDipendente(std::size_t i, std::string& appoggio) const = 0;
    virtual TJson dipendente(std::size_t i) const = 0;
    // The root's members; "dipendenti" is left out or empty.
    virtual const TJson& radice() const = 0;
    // What identifies employee `i`'s encoding, shared by the copies that hold him unchanged
    // (undo copies); null where the copy cannot tell.
    virtual const void* identitaCodifica(std::size_t) const { return nullptr; }
};

// The copies the merge reads: an undo copy, a document as a JSON tree, a month read from bytes,
// the month open in the owner.
std::unique_ptr<TCopiaMese> copiaDi(const TStatoPresenze& stato);
std::unique_ptr<TCopiaMese> copiaDi(const TJson& documento);
std::unique_ptr<TCopiaMese> copiaDi(const TMeseRicevuto& mese);
std::unique_ptr<TCopiaMese> copiaDi(const TDocumentoPresenze& documento);

// An employee taken from the server after a colleague changed, added or removed him.
struct TAggiornatoDalServer {
    enum class Come { Modificato, Aggiunto, Rimosso };
    QString chi; // "Rossi Mario (1001)"
    Come come = Come::Modificato;
};

// A value both sides changed differently, or an employee one side removed and the other
// changed (or who cannot be paired for certain).
struct TConflitto {
    QString chi; // "Rossi Mario (1001)"
    // The version to send: this side's (the default) or the server's.
    bool tieniMio = true;

    // Which employee of the merge, and which of his values (none: the employee whole).
    std::size_t terna = 0;
    std::optional<std::size_t> valore;
};

// What a conflict is about and what each side holds, for the clerk.
struct TDescrizioneConflitto {
    QString cosa;   // "giorno 14, 100 Ore ordinarie"
    QString mio;    // "6,00"
    QString server; // "7,00"
};

class TFusioneMese {
public:
    enum class Esito {
        Invariato, // the server's month is the base: send the month as it is
        NonValido, // the server's bytes are not a month's document: problema() says why
        AltroMese, // the server's month is of another company, unit or period: problema()
        DaFondere  // others changed something: merge (after the conflicts are decided)
    };

    // A save: the month open in `documento` against `server`, the bytes the server sends now
    // for the same month; the base is the month as loaded or last merged.
    static TFusioneMese confronta(const TDocumentoPresenze& documento, const QByteArray& server);
    // Month `mio`, edited against `base` (null: unknown, every value that differs is a
    // conflict), against `server`. `mio` is read only during the call.
    static TFusioneMese confronta(std::shared_ptr<const TCopiaMese> base, const TCopiaMese& mio,
                                  TMeseRicevuto server);

    Esito esito() const { return FEsito; }
    const QString& problema() const { return FProblema; }
    // The employees taken, wholly or in part, from the server (after the conflicts' choices).
    std::vector<TAggiornatoDalServer> aggiornati() const;
    std::vector<TConflitto>& conflitti() { return FConflitti; }
    const std::vector<TConflitto>& conflitti() const { return FConflitti; }
    TDescrizioneConflitto descrivi(const TConflitto& c, const TNomiVerifica& nomi) const;
    // The value a conflict is about; none when it is about the employee whole.
    std::optional<TChiaveValore> chiave(const TConflitto& c) const;

    // The merged month's employees in order (the server's order, then employees kept from
    // this side that the server does not have), after the conflicts' choices. This side's
    // employees are named by their position, or given whole as read from `mio` (the copy
    // confronta read as this side) when it is given: when this side is not the owner's month.
    std::vector<TDipendenteFuso> risultato(const TCopiaMese* mio = nullptr) const;
    // Another copy of this side's month taken against the same base (an undo copy) brought
    // onto the server's month the same way, each conflict as decided here (this side's value
    // where it is one this merge did not ask about): what TStatoPresenze::componi makes into
    // a copy against the server's month. Only before the merge is installed: the base of a
    // save's merge is the owner's month as loaded.
    std::vector<TDipendenteFuso> riporta(const TStatoPresenze& copia) const;

    // The server's month as read: the merge installs it (TDocumentoPresenze::fondi).
    TMeseRicevuto& server() { return *FServer; }
    const TMeseRicevuto& server() const { return *FServer; }

    // "3 dipendenti aggiornati da un altro utente: Rossi Mario (1001), …", naming at most
    // `nomi` of them; empty when there are none.
    QString testoAggiornati(int nomi) const;

private:
    // One employee of the merge: his positions in the base, this side and the server.
    struct TTerna {
        std::optional<std::size_t> base, mio, server;
        // Not told apart for certain from the server's employees with his code.
        bool incerto = false;
        enum class Da { Server, Mio, Fuso, Intero, Nessuno } da = Da::Server;
        std::shared_ptr<const TFusioneDipendente> fusione; // Fuso
        std::size_t conflitto = 0; // Intero: his conflict; Fuso: the first of his values'
    };
    struct TContesto;
    // This side's employee `m` is, for certain, the base's `b` unchanged.
    using TComeBase = std::function<std::optional<std::size_t>(std::size_t m)>;

    struct TLavoro;
    struct TRicordo;

    bool leggibile(const TMeseRicevuto& server);
    // With `decisioni`, its base and server, and its choices instead of asking.
    void esegui(std::shared_ptr<const TCopiaMese> base, const TCopiaMese& mio,
                std::shared_ptr<TMeseRicevuto> server, const TComeBase& comeBase,
                const TFusioneMese* decisioni);
    // The base and the server's month, their employees' identities and pairing, and which of
    // them the server changed: shared with the merges of other copies of this side.
    static std::shared_ptr<const TContesto> creaContesto(std::shared_ptr<const TCopiaMese> base,
                                                         std::shared_ptr<TMeseRicevuto> server,
                                                         TLavoro& l);
    // Each employee of the merge with his positions in the three copies.
    void abbinaTerne(const TLavoro& l);
    // Where each comes from, the conflicts, the employees taken from the server.
    void decidiTerne(TLavoro& l);
    // An employee in this side's month and the server's.
    void decidiEntrambi(TLavoro& l, TTerna& t, bool qui, bool suServer, TRicordo* r);
    void conflittoIntero(const TLavoro& l, TTerna& t);
    void aggiornato(const TLavoro& l, const TTerna& t, TAggiornatoDalServer::Come come,
                    bool fuso = false);
    QString chiDi(const TLavoro& l, const TTerna& t) const;
    // The choice made here for the employee of `t` (by his base, else his server position) on
    // value `chiave` (null: the employee whole); none when it was not asked here.
    std::optional<bool> decisione(const TTerna& t, const TChiaveValore* chiave) const;

    Esito FEsito = Esito::Invariato;
    QString FProblema;
    bool FRadiceAggiornata = false;
    std::shared_ptr<const TContesto> FContesto;
    std::shared_ptr<TMeseRicevuto> FServer;
    // What merging one employee's encoding of an undo copy came to, for the other copies that
    // share it: by the encoding and his base and server positions.
    struct TRicordo {
        std::optional<bool> cambiato;
        std::optional<bool> comeServer;
        std::shared_ptr<const TFusioneDipendente> fusione;
    };
    mutable std::map<std::tuple<const void*, std::size_t, std::size_t>, TRicordo> FRicordi;
    std::vector<TTerna> FTerne;
    // With the merged employee they are about: told only when he takes something from the
    // server.
    struct TAggiornamento {
        TAggiornatoDalServer aggiornato;
        std::optional<std::size_t> fuso;
    };
    std::vector<TAggiornamento> FAggiornati;
    std::vector<TConflitto> FConflitti;
    // Read along with the server's month, for the comparison with the base (TLavoro).
    std::vector<signed char> FStessiAllaBase;
};

// Asks the clerk, through TUserInterface, which version to take of each conflict of `fusione`
// (`testo` above them, `mio` and `server` naming the sides) and sets their choices; false when
// he cancelled.
bool chiediConflitti(TFusioneMese& fusione, const TNomiVerifica& nomi, const QString& testo,
                     const QString& mio, const QString& server);

// A restore point read from disk put in place of the document's month: what it changed
// against its own base (`base`, its bytes; none or unreadable: every value that differs from
// the month loaded is asked) merged with the month as loaded, which stays the base of the
// save. False, nothing changed, when the clerk cancelled or the point is of another month.
bool fondiPuntoRipristino(TDocumentoPresenze& documento, const TJson& punto,
                          const std::optional<QByteArray>& base, const TNomiVerifica& nomi,
                          const std::function<void(const QString&)>& log);

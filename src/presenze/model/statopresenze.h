// The undo copies of the month and what takes them.

#pragma once

#include "presenze/model/ObjDipendenteU.h"
#include "presenze/model/dipendentecompatto.h"
#include "JSON/jsonconst.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Cheap, immutable copies of the attendance document for the undo list. Each employee is
// kept in a compact binary encoding, or as his text in the document's received bytes while
// nobody has changed him; a new copy re-encodes only the employees edited since the
// previous one and shares the encodings of all the others.

// The employees edited since the last copy, by position in "dipendenti". Accessors given the
// register as their observer mark every employee they change; code that edits the document
// in another way marks it itself.
class TRegistroModifiche : public TOsservatoreDipendente {
public:
    void segna(std::size_t dipendente) { FToccati.push_back(dipendente); }
    // Something changed that is not tied to one employee: the next copy encodes everything.
    void segnaTutto() { FTutto = true; }
    void azzera() {
        FToccati.clear();
        FTutto = false;
    }

    void giornoModificato(std::size_t dipendente, int) override { segna(dipendente); }
    void causaliModificate(std::size_t dipendente) override { segna(dipendente); }
    void datiModificati(std::size_t dipendente) override { segna(dipendente); }

private:
    friend class TArchivioStati;
    std::vector<std::size_t> FToccati;
    bool FTutto = false;
};

// One employee of a merged month: the server's employee at `posizione`, this side's employee
// at `posizione` as he is, or `albero`, made of both.
struct TDipendenteFuso {
    enum class Da { Server, Mio, Albero };
    Da da = Da::Server;
    std::size_t posizione = 0;
    TJson albero;
};

// One copy of the document. Copies of a TStatoPresenze share everything.
class TStatoPresenze {
public:
    bool isEmpty() const { return FRadice == nullptr; }
    // The document as it was when the copy was taken.
    TJson documento() const;
    // Bytes of encoded data this copy refers to (shared data counted in full).
    std::size_t dimensione() const;
    // The document's root members, "dipendenti" an empty list (null for an empty copy).
    TJson radice() const;
    // Employees in the copy, and employee `i` decoded alone (null outside the list).
    std::size_t numeroDipendenti() const { return FDipendenti.size(); }
    TJson dipendente(std::size_t i) const;
    // What the passes over the month read of employee `i` (TDipendenteCompatto::da of
    // dipendente(i)), read straight from his received text when the copy keeps him so.
    TDipendenteCompatto compatto(std::size_t i) const;
    // Employee `i`'s text: a view of his received text (valid while this copy lives), or his
    // encoding written out as JSON into `appoggio`; empty outside the list.
    std::string_view testoDipendente(std::size_t i, std::string& appoggio) const;
    // What identifies employee `i`'s encoding: the same for every copy that shares it.
    const void* identitaCodifica(std::size_t i) const {
        return i < FDipendenti.size() ? FDipendenti[i].get() : nullptr;
    }
    // Employee `i` is in both copies with the same encoding (shared or equal bytes): the
    // same value without decoding either.
    bool stessoDipendente(const TStatoPresenze& altro, std::size_t i) const;
    // Employee `i` is kept as the range `intervallo` of `bytes` (the same buffer, not equal
    // bytes elsewhere): he is as received.
    bool isTestoRicevuto(std::size_t i, const QByteArray& bytes,
                         std::pair<qsizetype, qsizetype> intervallo) const;

    // A copy made of two others: the root of `server` (a copy of the server's month), then the
    // employees of `elenco`: the server's from `server`, this side's from `mia`, the others
    // encoded from their trees. Nothing shared is copied.
    static TStatoPresenze componi(const TStatoPresenze& server, const TStatoPresenze& mia,
                                  const std::vector<TDipendenteFuso>& elenco);

    // One employee's encoding: CBOR, or a range of the received bytes (shared, not copied).
    struct TCodifica {
        std::vector<std::uint8_t> cbor;
        QByteArray testo;
        qsizetype inizio = 0;
        qsizetype lunghezza = 0;

        TJson decodifica() const;
        std::size_t dimensione() const;
        bool operator==(const TCodifica& altro) const;
    };

private:
    friend class TArchivioStati;
    using Codifica = std::shared_ptr<const TCodifica>;
    Codifica FRadice; // the root with an empty "dipendenti"
    bool FConDipendenti = false;
    std::vector<Codifica> FDipendenti;
};

// Where the employees nobody changed since the load lie in the received bytes: `bytes`, and
// for employee `i` the range `intervallo(i)` (start, length); none for a changed one.
struct TTestiRicevuti {
    QByteArray bytes;
    std::function<std::optional<std::pair<qsizetype, qsizetype>>(std::size_t)> intervallo;
};

// Takes copies of one live document, remembering the encodings of the last copy. The
// document's owner numbers each document it holds (its generation): copies of the same
// generation reuse the encodings of employees the register did not mark.
class TArchivioStati {
public:
    // A copy of `doc`, of generation `generazione`. When the last copy (or restore) was of
    // the same generation, employees not marked in `registro` since then reuse its
    // encoding; `registro` is then emptied. Employees encoded anew take their text in
    // `ricevuti` when it has one for them.
    TStatoPresenze scatta(const TJson& doc, std::uint64_t generazione, TRegistroModifiche& registro,
                          const TTestiRicevuti* ricevuti = nullptr);
    // The document of `stato`, which the caller installs as generation `generazione`; it
    // becomes the base of the next copy.
    TJson ripristina(const TStatoPresenze& stato, std::uint64_t generazione,
                     TRegistroModifiche& registro);
    // The same in place: `doc` (the live document, of generation `attuale`) becomes the
    // document of `stato`. When the last copy was of `doc`, employees whose encoding `stato`
    // shares with it and that `registro` did not mark are kept as they are; only the others
    // are decoded.
    void ripristina(const TStatoPresenze& stato, TJson& doc, std::uint64_t attuale,
                    std::uint64_t generazione, TRegistroModifiche& registro);
    // The same without replacing anything: when `doc` (of generation `generazione`) has the
    // root and the number of employees of `stato` and the last copy was of `doc`, the
    // employees that differ are decoded into their places and returned, by position; the
    // others and the root are not touched. None, and nothing done, otherwise.
    std::optional<std::vector<std::size_t>> ripristinaSulPosto(const TStatoPresenze& stato,
                                                               TJson& doc,
                                                               std::uint64_t generazione,
                                                               TRegistroModifiche& registro);
    // Forgets the last copy (a new document was loaded).
    void azzera();

private:
    TStatoPresenze FUltimo;
    std::optional<std::uint64_t> FGenerazione;
};

#pragma once

#include "JSON/jsonconst.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Cheap, immutable copies of the attendance document for the undo list. Each employee is
// kept in a compact binary encoding; a new copy re-encodes only the employees edited since
// the previous one and shares the encodings of all the others.

// The employees edited since the last copy. The accessors mark every employee they change
// (when given a register); code that edits the document in another way marks it itself.
class TRegistroModifiche {
public:
    void segna(const TJson& dipendente) { FToccati.push_back(&dipendente); }
    // Something changed that is not tied to one employee: the next copy encodes everything.
    void segnaTutto() { FTutto = true; }
    void azzera() {
        FToccati.clear();
        FTutto = false;
    }

private:
    friend class TArchivioStati;
    std::vector<const TJson*> FToccati;
    bool FTutto = false;
};

// One copy of the document. Copies of a TStatoPresenze share everything.
class TStatoPresenze {
public:
    bool isEmpty() const { return FRadice == nullptr; }
    // The document as it was when the copy was taken.
    TJson documento() const;
    // Bytes of encoded data this copy refers to (shared data counted in full).
    std::size_t dimensione() const;

private:
    friend class TArchivioStati;
    using Blob = std::vector<std::uint8_t>;
    std::shared_ptr<const Blob> FRadice; // the root with an empty "dipendenti"
    bool FConDipendenti = false;
    std::vector<std::shared_ptr<const Blob>> FDipendenti;
};

// Takes copies of one live document, remembering the encodings of the last copy.
class TArchivioStati {
public:
    // A copy of `doc`. Employees not marked in `registro` since the last copy (or restore)
    // reuse that copy's encoding; `registro` is then emptied.
    TStatoPresenze scatta(const TJson& doc, TRegistroModifiche& registro);
    // Replaces `doc` with the document of `stato`, which becomes the base of the next copy.
    void ripristina(const TStatoPresenze& stato, TJson& doc, TRegistroModifiche& registro);
    // Forgets the last copy (a new document was loaded).
    void azzera();

private:
    TStatoPresenze FUltimo;
    const TJson* FBase = nullptr; // first employee of the document the last copy was taken of
    std::size_t FNumero = 0;
};

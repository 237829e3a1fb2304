// The month's document kept as the bytes the server sent, so that a save changes on the wire
// only the employees the clerk changed.

#pragma once

#include "presenze/model/dipendentecompatto.h"
#include "presenze/model/nucleoscansione.h"

#include <QByteArray>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An employee's compact form read from his text exactly as TDipendenteCompatto::da reads
// his tree; none when the text is not JSON.
std::optional<TDipendenteCompatto> compattoDalTesto(std::string_view testo);

// The month's document as the server sent it: its bytes and where each employee's object
// lies in them, so that a save sends every employee nobody changed byte for byte as
// received (member order, number forms and escapes kept).
class TDocumentoRicevuto {
public:
    TDocumentoRicevuto() = default;
    // Indexes `bytes` (a leading UTF-8 byte-order mark dropped). Empty, nothing to splice
    // into, unless they are one JSON object with one "dipendenti" member, an array of
    // objects (`dipendenti` of them, when given). `nucleo` finds where each employee ends.
    static TDocumentoRicevuto indicizza(const QByteArray& bytes,
                                        std::optional<std::size_t> dipendenti = std::nullopt,
                                        TNucleoScansione nucleo = TNucleoScansione::migliore());

    bool isEmpty() const { return FBytes.isEmpty(); }
    const QByteArray& bytes() const { return FBytes; }
    std::size_t numeroDipendenti() const { return FIntervalli.size(); }
    // Where employee `i`'s object lies in bytes(): start and length.
    std::pair<qsizetype, qsizetype> intervallo(std::size_t i) const {
        return {FIntervalli[i].inizio, FIntervalli[i].lunghezza};
    }

    // The text of the document without its employees: "dipendenti" is an empty list.
    QByteArray testoRadice() const;
    // Employee `i` parsed from his text; discarded when it is not JSON.
    TJson albero(std::size_t i) const;

    // The compact form of every employee read from the bytes, each exactly as
    // TDipendenteCompatto::da reads his tree (an employee whose text cannot be told exactly,
    // a number no 64-bit type holds say, is read from his tree); none when there are no bytes
    // or an employee's text is not JSON. They are read on `fili` threads
    // (TLavoroParallelo::fili), each taking chunks of employees; the result is the same
    // whatever their number.
    std::optional<std::vector<TDipendenteCompatto>> compatti(int fili = 0) const;
    // The same, taking the compact form `noto(i, text)` gives for employee `i` (one known for
    // an employee of exactly that text) instead of reading it. `noto` is called on the
    // reading threads, at once for different employees.
    using TCompattoNoto = std::function<const TDipendenteCompatto*(std::size_t, std::string_view)>;
    std::optional<std::vector<TDipendenteCompatto>> compatti(const TCompattoNoto& noto,
                                                             int fili = 0) const;

    // The received bytes with the object of each employee `i` for which `cambiato(i)` holds
    // replaced by `testo(i)`.
    QByteArray giunta(const std::function<bool(std::size_t)>& cambiato,
                      const std::function<std::string(std::size_t)>& testo) const;

private:
    struct TIntervallo {
        qsizetype inizio = 0;
        qsizetype lunghezza = 0;
    };
    QByteArray FBytes;
    std::vector<TIntervallo> FIntervalli;
};

// The pairing of the employees of two copies of a month, for the merge with the server's copy.

#pragma once

#include "presenze/model/dipendentecompatto.h"

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

// Which employee of one copy of a month is which employee of another: by "codice" compared by
// value (7, 7.0 and "7" are one code); where a code repeats in either copy, by
// "codice_fiscale", then by surname and name. An employee who cannot be told apart from the
// others with his code for certain is paired with nobody: he is never guessed.

struct TIdentitaDipendente {
    QString codice;        // codiceCanonico of "codice"
    QString codiceFiscale; // blanks around it dropped, upper case
    QString nomi;          // surname and name, blanks simplified, upper case
    bool operator==(const TIdentitaDipendente&) const = default;
};

// A code as text in one spelling: a plain decimal number (as a number or as text) without
// leading zeros, trailing fraction zeros or a plus sign; any other text with the blanks around
// it dropped.
QString codiceCanonico(const QString& codice);
TIdentitaDipendente identitaDipendente(const TDipendenteCompatto& d);

struct TAbbinamento {
    // Per employee of the first copy, his partner in the second; and the other way round.
    std::vector<std::optional<std::size_t>> primo;
    std::vector<std::optional<std::size_t>> secondo;
    // Left unpaired although the other copy has employees with his code.
    std::vector<bool> incertoPrimo;
    std::vector<bool> incertoSecondo;
};

// Pairs the employees of two copies. `inOrdine`: both are copies of one list kept in the same
// order (this clerk's copies of the month), so that employees alike in everything are paired
// by their order among those with their code. `coppie` are pairs already known (first,
// second), kept as they are.
TAbbinamento abbina(const std::vector<TIdentitaDipendente>& primo,
                    const std::vector<TIdentitaDipendente>& secondo, bool inOrdine,
                    const std::vector<std::pair<std::size_t, std::size_t>>& coppie = {});

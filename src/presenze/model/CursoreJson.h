// A cursor over a JSON text that steps over its layout without building anything: blanks,
// one character, a string, a word or number, a list or object to its end.

#pragma once

#include "presenze/model/nucleoscansione.h"

#include <cstddef>
#include <string_view>

// Steps over the text's layout only; every byte it passes is checked as JSON by whoever
// parses the pieces it finds.
class TCursoreJson {
public:
    explicit TCursoreJson(std::string_view testo,
                          TNucleoScansione nucleo = TNucleoScansione::migliore())
        : FT(testo), FNucleo(nucleo) {}

    std::string_view testo() const { return FT; }
    std::size_t posizione() const { return FP; }
    // The text from `inizio` to the cursor.
    std::string_view da(std::size_t inizio) const { return FT.substr(inizio, FP - inizio); }
    // The character under the cursor; 0 at the end.
    char corrente() const { return FP < FT.size() ? FT[FP] : '\0'; }
    char precedente() const { return FP > 0 ? FT[FP - 1] : '\0'; }

    // Past blanks (space, tab, CR, LF).
    void spazi();
    // Past `c` when it is under the cursor.
    bool prendi(char c);
    // Past the blanks; true at the end of the text.
    bool fine();
    // A string from its opening quote to past its closing one.
    bool stringa();
    // Any value: a string, a list or object to its matching end (with the kernel: text in
    // strings skipped, a backslash escaping the byte after it), or a word or number (not
    // empty, up to a blank or a character of the layout).
    bool valore();

private:
    std::string_view FT;
    TNucleoScansione FNucleo;
    std::size_t FP = 0;
};

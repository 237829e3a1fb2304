// Steps of the cursor over a JSON text's layout.

#include "presenze/model/CursoreJson.h"

#include <optional>

namespace {

bool isSpazio(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

void TCursoreJson::spazi() {
    while (FP < FT.size() && isSpazio(FT[FP]))
        ++FP;
}

bool TCursoreJson::prendi(char c) {
    if (FP < FT.size() && FT[FP] == c) {
        ++FP;
        return true;
    }
    return false;
}

bool TCursoreJson::fine() {
    spazi();
    return FP == FT.size();
}

// Without an opening quote the cursor does not move; an unclosed string has moved it when false is
// returned.
bool TCursoreJson::stringa() {
    if (!prendi('"'))
        return false;
    while (FP < FT.size()) {
        const char c = FT[FP];
        // A backslash takes the next byte with it, so in "a\"b" the inner quote does not close the
        // string.
        FP += c == '\\' ? 2 : 1;
        if (c == '"')
            return true;
    }
    return false;
}

bool TCursoreJson::valore() {
    if (FP >= FT.size())
        return false;
    const char c = FT[FP];
    if (c == '"')
        return stringa();
    if (c != '{' && c != '[') {
        const std::size_t inizio = FP;
        // From -12.5,7 the cursor stops on the comma; starting on a comma or a closing bracket
        // gives an empty word, hence false.
        while (FP < FT.size() && !isSpazio(FT[FP]) &&
               std::string_view(",:{}[]\"").find(FT[FP]) == std::string_view::npos)
            ++FP;
        return FP > inizio;
    }
    // The cursor moves only when the matching end is found.
    const std::optional<std::size_t> fine = FNucleo.fine(FT, FP);
    if (!fine)
        return false;
    FP = *fine;
    return true;
}

// The kernel that finds where a JSON list or object ends in a document's bytes: one per
// instruction set, the best the CPU runs chosen at run time, the portable one for any CPU.

#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

class TNucleoScansione {
public:
    enum class TTipo {
        Generico, // byte by byte, any CPU
        Sse2,     // 64 bytes a step with SSE2, every x86-64 CPU
        Avx2,     // 64 bytes a step with AVX2
    };

    // The best kernel this CPU runs; the portable one when SIMDJSON_FORCE_IMPLEMENTATION is
    // "fallback", the switch that also makes simdjson use its portable kernel.
    static TNucleoScansione migliore();
    // The kernel of `tipo`; the best one below it when the CPU does not run it.
    explicit TNucleoScansione(TTipo tipo);

    TTipo tipo() const { return FTipo; }
    // Whether this CPU runs the kernel of `tipo`.
    static bool eseguibile(TTipo tipo);

    // The position just past the list or object that opens at testo[da] ('{' or '['): text
    // in strings skipped (a backslash escapes the byte after it), brackets of either kind
    // counted alike; none when the text ends first.
    std::optional<std::size_t> fine(std::string_view testo, std::size_t da) const;

private:
    TTipo FTipo = TTipo::Generico;
};

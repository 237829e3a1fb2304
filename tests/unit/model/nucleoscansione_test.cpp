// The kernels that find where a list or object ends: each one this CPU runs gives what the
// portable one gives, on JSON and on text that is none.

#include "presenze/model/nucleoscansione.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using TTipo = TNucleoScansione::TTipo;

std::vector<TNucleoScansione> nuclei() {
    std::vector<TNucleoScansione> out;
    for (const TTipo t : {TTipo::Generico, TTipo::Sse2, TTipo::Avx2}) {
        if (TNucleoScansione::eseguibile(t))
            out.emplace_back(t);
    }
    return out;
}

TEST(NucleoScansione, EveryKernelFindsTheEndOfTheValue) {
    const std::string lungo(70, 'x');
    // Text, where the value opens, where it ends (none: the text ends first).
    const struct {
        const char* nome;
        std::string testo;
        std::size_t da;
        std::optional<std::size_t> fine;
    } casi[] = {
        {"empty object", "{}", 0, 2},
        {"nested", "[{\"a\": [1, {\"b\": []}]}, 2] ", 0, 26},
        {"from inside", "[{\"a\": [1]}, 2]", 1, 11},
        {"brackets in a string", "{\"x\": \"}]{[\"}", 0, 13},
        {"escaped quote", "{\"x\": \"a\\\"}\"}", 0, 13},
        {"two backslashes end the string", "{\"x\": \"a\\\\\"}", 0, 12},
        {"three backslashes escape the quote", "{\"x\": \"\\\\\\\"}\"}", 0, 14},
        {"a long string", "{\"" + lungo + "\": \"" + lungo + "\"}", 0, 148},
        {"escapes across 64 bytes", "{\"" + std::string(60, 'a') + "\\\\\\\\\\\"}\"}", 0, 71},
        {"a string across 64 bytes", "{\"" + std::string(62, 'a') + "}\"}", 0, 67},
        {"crossed brackets counted alike", "{\"x\": [}]", 0, 9},
        {"a backslash outside a string", "{\\\"}", 0, 4},
        {"unclosed", "{\"a\": [1, 2}", 0, std::nullopt},
        {"unterminated string", "{\"a}", 0, std::nullopt},
        {"a backslash last", "{\"a\\", 0, std::nullopt},
        {"deep", std::string(100, '[') + std::string(100, ']'), 0, 200},
        {"deep, unclosed", std::string(100, '[') + std::string(99, ']'), 0, std::nullopt},
    };
    for (const auto& c : casi) {
        for (const TNucleoScansione& n : nuclei()) {
            SCOPED_TRACE(std::string(c.nome) + ", kernel " + std::to_string(int(n.tipo())));
            EXPECT_EQ(n.fine(c.testo, c.da), c.fine);
        }
    }
}

// Random text of the characters that matter, of every length around the block's size.
TEST(NucleoScansione, KernelsAgreeOnRandomText) {
    const std::string alfabeto = "{}[]\"\\\\a ";
    std::uint32_t seme = 77;
    const auto caso = [&seme](std::uint32_t n) {
        seme = seme * 1103515245u + 12345u;
        return (seme >> 16) % n;
    };
    const TNucleoScansione generico(TTipo::Generico);
    for (int giro = 0; giro < 20000; ++giro) {
        std::string t = "{";
        const std::size_t lunghezza = caso(300);
        for (std::size_t i = 0; i < lunghezza; ++i)
            t += alfabeto[caso(std::uint32_t(alfabeto.size()))];
        const std::optional<std::size_t> atteso = generico.fine(t, 0);
        for (const TNucleoScansione& n : nuclei())
            ASSERT_EQ(n.fine(t, 0), atteso) << "kernel " << int(n.tipo()) << ": " << t;
    }
}

TEST(NucleoScansione, TheBestIsOneTheCpuRuns) {
    const TNucleoScansione m = TNucleoScansione::migliore();
    EXPECT_TRUE(TNucleoScansione::eseguibile(m.tipo()));
    // Asked for a kernel the CPU does not run, the one below it.
    for (const TTipo t : {TTipo::Generico, TTipo::Sse2, TTipo::Avx2})
        EXPECT_TRUE(TNucleoScansione::eseguibile(TNucleoScansione(t).tipo()));
}

} // namespace

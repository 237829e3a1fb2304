// The kernels that find the end of a JSON list or object: 64 bytes a step, each step's quotes,
// backslashes and brackets as bit masks (SSE2 or AVX2), or byte by byte on any CPU.

#include "presenze/model/nucleoscansione.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t kBlocco = 64;

// What a step carries to the next one.
struct TStato {
    std::uint64_t escapeRiportato = 0; // 1: the next block's first byte is escaped
    std::uint64_t inStringa = 0;       // all ones: the next block begins inside a string
    std::size_t livello = 0;
};

// One block's bytes as masks, bit i for byte i.
struct TMaschere {
    std::uint64_t virgolette = 0;
    std::uint64_t barre = 0;
    std::uint64_t aperte = 0; // '{' and '['
    std::uint64_t chiuse = 0; // '}' and ']'
};

// Bit i: an odd number of bits at or below i are set.
[[gnu::always_inline]] inline std::uint64_t prefissoXor(std::uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// The bytes escaped by a backslash: in a run of backslashes every other one escapes the byte
// after it. Runs starting on odd bits are told from those on even bits by one addition.
[[gnu::always_inline]] inline std::uint64_t escapati(std::uint64_t barre,
                                                     std::uint64_t& riportato) {
    constexpr std::uint64_t pari = 0x5555555555555555ULL;
    barre &= ~riportato;
    const std::uint64_t dopoBarra = barre << 1 | riportato;
    const std::uint64_t inizioDispari = barre & ~pari & ~dopoBarra;
    std::uint64_t sequenzePari = 0;
    riportato = __builtin_add_overflow(inizioDispari, barre, &sequenzePari) ? 1 : 0;
    return (pari ^ (sequenzePari << 1)) & dopoBarra;
}

// One block: the position just past the end within it, or -1 when the end is further on.
[[gnu::always_inline]] inline int passo(const TMaschere& m, TStato& s) {
    const std::uint64_t escapato = escapati(m.barre, s.escapeRiportato);
    const std::uint64_t dentro = prefissoXor(m.virgolette & ~escapato) ^ s.inStringa;
    s.inStringa = std::uint64_t(std::int64_t(dentro) >> 63);
    const std::uint64_t fuori = ~dentro & ~escapato;
    const std::uint64_t aperte = m.aperte & fuori;
    const std::uint64_t chiuse = m.chiuse & fuori;
    const auto nChiuse = std::size_t(std::popcount(chiuse));
    if (nChiuse < s.livello) {
        s.livello += std::size_t(std::popcount(aperte)) - nChiuse;
        return -1;
    }
    for (std::uint64_t e = aperte | chiuse; e != 0; e &= e - 1) {
        const std::uint64_t bit = e & (~e + 1);
        if ((aperte & bit) != 0)
            ++s.livello;
        else if (--s.livello == 0)
            return std::countr_zero(e) + 1;
    }
    return -1;
}

// Runs `maschere` over the blocks from testo[da]; the last, short one read from a copy
// padded with blanks.
template <class M>
[[gnu::always_inline]] inline std::optional<std::size_t> blocchi(std::string_view testo,
                                                                 std::size_t da, M&& maschere) {
    TStato s;
    std::size_t p = da;
    for (; p + kBlocco <= testo.size(); p += kBlocco) {
        const int f = passo(maschere(testo.data() + p), s);
        if (f >= 0)
            return p + std::size_t(f);
    }
    if (p < testo.size()) {
        std::array<char, kBlocco> coda;
        coda.fill(' ');
        std::memcpy(coda.data(), testo.data() + p, testo.size() - p);
        const int f = passo(maschere(coda.data()), s);
        if (f >= 0)
            return p + std::size_t(f);
    }
    return std::nullopt;
}

std::optional<std::size_t> fineGenerica(std::string_view t, std::size_t da) {
    std::size_t livello = 0;
    bool stringa = false;
    for (std::size_t p = da; p < t.size(); ++p) {
        const char c = t[p];
        if (c == '\\') {
            ++p;
            continue;
        }
        if (stringa) {
            stringa = c != '"';
            continue;
        }
        switch (c) {
        case '"':
            stringa = true;
            break;
        case '{':
        case '[':
            ++livello;
            break;
        case '}':
        case ']':
            if (--livello == 0)
                return p + 1;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

#if defined(__x86_64__)

// '[' and '{', ']' and '}' differ only in bit 0x20.
struct TMaschereSse2 {
    TMaschere operator()(const char* p) const {
        TMaschere m;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            const __m128i w = _mm_or_si128(v, _mm_set1_epi8(0x20));
            const int s = 16 * k;
            m.virgolette |= maschera(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), s);
            m.barre |= maschera(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), s);
            m.aperte |= maschera(_mm_cmpeq_epi8(w, _mm_set1_epi8('{')), s);
            m.chiuse |= maschera(_mm_cmpeq_epi8(w, _mm_set1_epi8('}')), s);
        }
        return m;
    }
    static std::uint64_t maschera(__m128i x, int s) {
        return std::uint64_t(std::uint32_t(_mm_movemask_epi8(x))) << s;
    }
};

struct TMaschereAvx2 {
    [[gnu::target("avx2")]] TMaschere operator()(const char* p) const {
        TMaschere m;
        for (int k = 0; k < 2; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
            const __m256i w = _mm256_or_si256(v, _mm256_set1_epi8(0x20));
            const int s = 32 * k;
            m.virgolette |= maschera(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('"')), s);
            m.barre |= maschera(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\\')), s);
            m.aperte |= maschera(_mm256_cmpeq_epi8(w, _mm256_set1_epi8('{')), s);
            m.chiuse |= maschera(_mm256_cmpeq_epi8(w, _mm256_set1_epi8('}')), s);
        }
        return m;
    }
    [[gnu::target("avx2")]] static std::uint64_t maschera(__m256i x, int s) {
        return std::uint64_t(std::uint32_t(_mm256_movemask_epi8(x))) << s;
    }
};

std::optional<std::size_t> fineSse2(std::string_view testo, std::size_t da) {
    return blocchi(testo, da, TMaschereSse2{});
}

[[gnu::target("avx2")]] std::optional<std::size_t> fineAvx2(std::string_view testo,
                                                            std::size_t da) {
    return blocchi(testo, da, TMaschereAvx2{});
}

#endif

} // namespace

bool TNucleoScansione::eseguibile(TTipo tipo) {
    switch (tipo) {
    case TTipo::Generico:
        return true;
#if defined(__x86_64__)
    case TTipo::Sse2:
        return true;
    case TTipo::Avx2:
        return __builtin_cpu_supports("avx2");
#else
    case TTipo::Sse2:
    case TTipo::Avx2:
        return false;
#endif
    }
    return false;
}

TNucleoScansione::TNucleoScansione(TTipo tipo) {
    for (const TTipo t : {TTipo::Avx2, TTipo::Sse2, TTipo::Generico}) {
        if (t <= tipo && eseguibile(t)) {
            FTipo = t;
            return;
        }
    }
}

TNucleoScansione TNucleoScansione::migliore() {
    const char* forzato = std::getenv("SIMDJSON_FORCE_IMPLEMENTATION");
    if (forzato != nullptr && std::string_view(forzato) == "fallback")
        return TNucleoScansione(TTipo::Generico);
    return TNucleoScansione(TTipo::Avx2);
}

std::optional<std::size_t> TNucleoScansione::fine(std::string_view testo, std::size_t da) const {
    switch (FTipo) {
#if defined(__x86_64__)
    case TTipo::Avx2:
        return fineAvx2(testo, da);
    case TTipo::Sse2:
        return fineSse2(testo, da);
#endif
    default:
        return fineGenerica(testo, da);
    }
}

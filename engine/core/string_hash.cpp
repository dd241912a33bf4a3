#include "engine/core/string_hash.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

constexpr uint32_t kGolden = 0x9e3779b9u;
constexpr uint32_t kInitialValue = 2053u;

inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c)
{
    a -= b;
    a -= c;
    a ^= (c >> 13);
    b -= c;
    b -= a;
    b ^= (a << 8);
    c -= a;
    c -= b;
    c ^= (b >> 13);
    a -= b;
    a -= c;
    a ^= (c >> 12);
    b -= c;
    b -= a;
    b ^= (a << 16);
    c -= a;
    c -= b;
    c ^= (b >> 5);
    a -= b;
    a -= c;
    a ^= (c >> 3);
    b -= c;
    b -= a;
    b ^= (a << 10);
    c -= a;
    c -= b;
    c ^= (b >> 15);
}

// Four bytes at once, byte k at shift 8k whatever the machine's byte order.
inline uint32_t LoadWord(const unsigned char* p)
{
    uint32_t word;
    std::memcpy(&word, p, 4);
    if constexpr (std::endian::native == std::endian::big)
    {
        word = __builtin_bswap32(word);
    }
    return word;
}

// Replaces every 0x5C byte of the word by 0x2F. The test is exact per byte (no carries between lanes),
// so 0xDC, which shares the low seven bits, is left alone.
inline uint32_t BackslashesToSlashes(uint32_t word)
{
    const uint32_t diff = word ^ 0x5c5c5c5cu;
    const uint32_t nonZero = ((diff & 0x7f7f7f7fu) + 0x7f7f7f7fu) | diff;
    const uint32_t isBackslash = (~nonZero & 0x80808080u) >> 7;
    return word ^ (isBackslash * (0x5cu ^ 0x2fu));
}

// Folds 'A'-'Z' in each byte; bytes with the top bit set are never letters.
inline uint32_t FoldWord(uint32_t word)
{
    const uint32_t low = word & 0x7f7f7f7fu;
    const uint32_t aboveZ = low + 0x25252525u;   // top bit set when the byte is above 'Z'
    const uint32_t atLeastA = low + 0x3f3f3f3fu; // top bit set when the byte is 'A' or above
    const uint32_t isUpper = atLeastA & ~aboveZ & ~word & 0x80808080u;
    return word | (isUpper >> 2);
}

// The word as lookup2 sees it when every byte is sign-extended before it is shifted into place: each
// byte with its top bit set adds all-ones above itself, which is the same as subtracting the next
// lane's unit (the top lane's overflow falls off the 32 bits).
inline uint32_t SignExtendedWord(uint32_t word)
{
    return word - ((word & 0x80808080u) << 1);
}

// One tail byte, folded and sign-extended; branch-free because names mix cases unpredictably.
template <bool kFilePath>
inline uint32_t TailByte(unsigned char byte)
{
    if constexpr (kFilePath)
    {
        byte = static_cast<unsigned char>(byte ^ ((byte == '\\') ? ('\\' ^ '/') : 0));
    }
    const uint32_t upper = static_cast<uint32_t>(static_cast<unsigned char>(byte - 'A') < 26u);
    const uint32_t folded = byte | (upper << 5);
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(folded)));
}

#if defined(__SSE2__)
// Sixteen bytes folded (and for paths with '\' made '/') and sign-extended into four words at once;
// byte compares are signed, so bytes from 0x80 up never count as letters.
template <bool kFilePath>
inline void PrepareWords(const unsigned char* bytes, uint32_t* words)
{
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    if constexpr (kFilePath)
    {
        const __m128i isBackslash = _mm_cmpeq_epi8(x, _mm_set1_epi8('\\'));
        x = _mm_xor_si128(x, _mm_and_si128(isBackslash, _mm_set1_epi8('\\' ^ '/')));
    }
    const __m128i upper =
        _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(x, _mm_set1_epi8('Z' + 1)));
    x = _mm_or_si128(x, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
    const __m128i signBits = _mm_and_si128(x, _mm_set1_epi32(static_cast<int>(0x80808080u)));
    x = _mm_sub_epi32(x, _mm_slli_epi32(signBits, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), x);
}
#endif

template <bool kFilePath>
uint32_t Lookup2(const unsigned char* bytes, int length)
{
    uint32_t a = kGolden;
    uint32_t b = kGolden;
    uint32_t c = kInitialValue;
    int remaining = length;

    auto word = [](const unsigned char* p)
    {
        uint32_t w = LoadWord(p);
        if constexpr (kFilePath)
        {
            w = BackslashesToSlashes(w);
        }
        return SignExtendedWord(FoldWord(w));
    };

#if defined(__SSE2__)
    // Four blocks at a time: the byte preparation runs wide and ahead, leaving the mixes as the only
    // serial work.
    while (remaining >= 48)
    {
        uint32_t words[12];
        PrepareWords<kFilePath>(bytes, words);
        PrepareWords<kFilePath>(bytes + 16, words + 4);
        PrepareWords<kFilePath>(bytes + 32, words + 8);
        for (int block = 0; block < 4; ++block)
        {
            a += words[3 * block];
            b += words[3 * block + 1];
            c += words[3 * block + 2];
            Mix(a, b, c);
        }
        bytes += 48;
        remaining -= 48;
    }
#endif
    while (remaining >= 12)
    {
        a += word(bytes);
        b += word(bytes + 4);
        c += word(bytes + 8);
        Mix(a, b, c);
        bytes += 12;
        remaining -= 12;
    }

    c += static_cast<uint32_t>(length);
    // The low byte of c already carries the length, so the last bytes 8-10 start at shift 8.
    switch (remaining)
    {
    case 11:
        c += TailByte<kFilePath>(bytes[10]) << 24;
        [[fallthrough]];
    case 10:
        c += TailByte<kFilePath>(bytes[9]) << 16;
        [[fallthrough]];
    case 9:
        c += TailByte<kFilePath>(bytes[8]) << 8;
        [[fallthrough]];
    case 8:
        b += TailByte<kFilePath>(bytes[7]) << 24;
        [[fallthrough]];
    case 7:
        b += TailByte<kFilePath>(bytes[6]) << 16;
        [[fallthrough]];
    case 6:
        b += TailByte<kFilePath>(bytes[5]) << 8;
        [[fallthrough]];
    case 5:
        b += TailByte<kFilePath>(bytes[4]);
        [[fallthrough]];
    case 4:
        a += TailByte<kFilePath>(bytes[3]) << 24;
        [[fallthrough]];
    case 3:
        a += TailByte<kFilePath>(bytes[2]) << 16;
        [[fallthrough]];
    case 2:
        a += TailByte<kFilePath>(bytes[1]) << 8;
        [[fallthrough]];
    case 1:
        a += TailByte<kFilePath>(bytes[0]);
        break;
    default:
        break;
    }
    Mix(a, b, c);
    return c;
}

} // namespace

unsigned int StringHash(const char* text, int length)
{
    if (text == nullptr || text[0] == '\0')
    {
        return 0;
    }
    return Lookup2<false>(reinterpret_cast<const unsigned char*>(text), length);
}

unsigned int FileStringHash(const char* path)
{
    return Lookup2<true>(reinterpret_cast<const unsigned char*>(path), static_cast<int>(std::strlen(path)));
}

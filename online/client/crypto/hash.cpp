/*
 * Computes a 32-bit lookup2 hash over a byte range, optionally folding each byte first. The three
 * public functions differ just in the transform they hand to the Lookup2 template, which applies
 * it to bytes as they are read, so the caller's buffer is not changed and no folded copy is made.
 * Whole 12-byte blocks are mixed first, then the length and the tail go through one last Mix.
 */
#include "online/client/crypto/hash.h"

#include <cstring>

namespace Aerie
{

namespace
{

constexpr uint32_t kInitialValue = 2053;
constexpr uint32_t kGoldenRatio = 0x9e3779b9;

// clang-format off
inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c)
{
    // The subtractions rely on unsigned wrap-around, and the order of steps and the shift counts
    // are part of the hash: altering one changes the stored values.
    a -= b; a -= c; a ^= (c >> 13);
    b -= c; b -= a; b ^= (a << 8);
    c -= a; c -= b; c ^= (b >> 13);
    a -= b; a -= c; a ^= (c >> 12);
    b -= c; b -= a; b ^= (a << 16);
    c -= a; c -= b; c ^= (b >> 5);
    a -= b; a -= c; a ^= (c >> 3);
    b -= c; b -= a; b ^= (a << 10);
    c -= a; c -= b; c ^= (b >> 15);
}
// clang-format on

struct Plain
{
    uint8_t operator()(uint8_t c) const { return c; }
};

struct FoldCase
{
    // Folding is plain ASCII arithmetic, 'A' 65 + 32 = 'a' 97, so it does not depend on the locale
    // and bytes above 127 pass unchanged.
    uint8_t operator()(uint8_t c) const { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }
};

struct FoldPath
{
    uint8_t operator()(uint8_t c) const
    {
        if (c >= 'A' && c <= 'Z')
            return static_cast<uint8_t>(c + 32);
        return c == '\\' ? static_cast<uint8_t>('/') : c;
    }
};

// The 12-byte blocks are read little-endian whatever the host, as lookup2's portable form does.
template <typename Transform>
uint32_t Lookup2(const uint8_t* k, uint32_t length, Transform transform)
{
    uint32_t a = kGoldenRatio;
    uint32_t b = kGoldenRatio;
    uint32_t c = kInitialValue;
    uint32_t remaining = length;

    // Reads "abcd" as 0x64636261; going byte by byte also avoids unaligned loads.
    auto word = [&](const uint8_t* p)
    {
        return static_cast<uint32_t>(transform(p[0])) | (static_cast<uint32_t>(transform(p[1])) << 8) |
               (static_cast<uint32_t>(transform(p[2])) << 16) |
               (static_cast<uint32_t>(transform(p[3])) << 24);
    };

    while (remaining >= 12)
    {
        a += word(k);
        b += word(k + 4);
        c += word(k + 8);
        Mix(a, b, c);
        k += 12;
        remaining -= 12;
    }

    // Uses the full length, not the tail's. It is added even when no tail is left, so a 12-byte
    // key still gets a second Mix.
    c += length;
    // The lowest byte of c is reserved for the length.
    switch (remaining)
    {
    // Each case falls through to the lower ones. A 13-byte key leaves 1 byte here, so just k[0] is
    // added to a; a 6-byte key adds k[5] and k[4] to b, then four bytes to a.
    case 11:
        c += static_cast<uint32_t>(transform(k[10])) << 24;
        [[fallthrough]];
    case 10:
        c += static_cast<uint32_t>(transform(k[9])) << 16;
        [[fallthrough]];
    case 9:
        c += static_cast<uint32_t>(transform(k[8])) << 8;
        [[fallthrough]];
    case 8:
        b += static_cast<uint32_t>(transform(k[7])) << 24;
        [[fallthrough]];
    case 7:
        b += static_cast<uint32_t>(transform(k[6])) << 16;
        [[fallthrough]];
    case 6:
        b += static_cast<uint32_t>(transform(k[5])) << 8;
        [[fallthrough]];
    case 5:
        b += transform(k[4]);
        [[fallthrough]];
    case 4:
        a += static_cast<uint32_t>(transform(k[3])) << 24;
        [[fallthrough]];
    case 3:
        a += static_cast<uint32_t>(transform(k[2])) << 16;
        [[fallthrough]];
    case 2:
        a += static_cast<uint32_t>(transform(k[1])) << 8;
        [[fallthrough]];
    case 1:
        a += transform(k[0]);
        break;
    default:
        break;
    }
    Mix(a, b, c);
    return c;
}

} // namespace

uint32_t Hash(const void* bytes, uint32_t length)
{
    return Lookup2(static_cast<const uint8_t*>(bytes), length, Plain{});
}

uint32_t HashNoCase(const void* bytes, uint32_t length)
{
    return Lookup2(static_cast<const uint8_t*>(bytes), length, FoldCase{});
}

uint32_t HashPathNoCase(const char* path)
{
    // The path must be non-null and terminated; the terminator is not hashed.
    return Lookup2(reinterpret_cast<const uint8_t*>(path), static_cast<uint32_t>(std::strlen(path)),
                   FoldPath{});
}

} // namespace Aerie

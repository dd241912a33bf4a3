#include "engine/core/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace Plinth
{

namespace
{

constexpr char c_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char c_padding = '=';

// The 6-bit value of an alphabet symbol, -1 for padding, -2 for anything to skip.
int SymbolValue(char symbol)
{
    if (symbol >= 'A' && symbol <= 'Z')
    {
        return symbol - 'A';
    }
    if (symbol >= 'a' && symbol <= 'z')
    {
        return symbol - 'a' + 26;
    }
    if (symbol >= '0' && symbol <= '9')
    {
        return symbol - '0' + 52;
    }
    if (symbol == '+')
    {
        return 62;
    }
    if (symbol == '/')
    {
        return 63;
    }
    return symbol == c_padding ? -1 : -2;
}

// Each symbol's 6 bits already shifted to its place in a group of four; padding, foreign
// characters and the terminator set the top bit instead, so one test of the four or-ed together
// tells a plain group.
constexpr uint32_t c_notASymbol = 0x80000000u;

constexpr std::array<uint32_t, 256> MakeSymbolTable(unsigned shift)
{
    std::array<uint32_t, 256> table{};
    for (uint32_t& value : table)
        value = c_notASymbol;
    for (uint32_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(c_alphabet[i])] = i << shift;
    return table;
}

constexpr std::array<uint32_t, 256> c_symbols18 = MakeSymbolTable(18);
constexpr std::array<uint32_t, 256> c_symbols12 = MakeSymbolTable(12);
constexpr std::array<uint32_t, 256> c_symbols6 = MakeSymbolTable(6);
constexpr std::array<uint32_t, 256> c_symbols0 = MakeSymbolTable(0);

inline uint32_t GroupBits(const char* text)
{
    return c_symbols18[static_cast<unsigned char>(text[0])] | c_symbols12[static_cast<unsigned char>(text[1])] |
           c_symbols6[static_cast<unsigned char>(text[2])] | c_symbols0[static_cast<unsigned char>(text[3])];
}

} // namespace

bool Base64::Encode(const unsigned char* data, unsigned long length, char* out, unsigned long outSize)
{
    if (!out || outSize < GetRequiredEncodeBufferSize(length) || (length > 0 && !data))
    {
        return false;
    }
    unsigned long i = 0;
    for (; i + 3 <= length; i += 3)
    {
        const unsigned long bits = (static_cast<unsigned long>(data[i]) << 16) |
                                   (static_cast<unsigned long>(data[i + 1]) << 8) | data[i + 2];
        *out++ = c_alphabet[(bits >> 18) & 63];
        *out++ = c_alphabet[(bits >> 12) & 63];
        *out++ = c_alphabet[(bits >> 6) & 63];
        *out++ = c_alphabet[bits & 63];
    }
    const unsigned long left = length - i;
    if (left > 0)
    {
        unsigned long bits = static_cast<unsigned long>(data[i]) << 16;
        if (left == 2)
        {
            bits |= static_cast<unsigned long>(data[i + 1]) << 8;
        }
        *out++ = c_alphabet[(bits >> 18) & 63];
        *out++ = c_alphabet[(bits >> 12) & 63];
        *out++ = left == 2 ? c_alphabet[(bits >> 6) & 63] : c_padding;
        *out++ = c_padding;
    }
    *out = 0;
    return true;
}

long Base64::Decode(const char* text, unsigned char* out, unsigned long outSize)
{
    if (!text)
    {
        text = "";
    }
    // The text is read as if four '=' followed it, so a last group missing its padding is still
    // completed and decoding always meets a short group.
    const char* const end = text + std::strlen(text);
    unsigned long written = 0;
    for (;;)
    {
        // Runs of four plain symbols decode by table; anything else in a group (foreign characters,
        // padding, the end, a full output) takes the general step below, one group at a time.
        while (end - text >= 4 && outSize - written >= 3)
        {
            const uint32_t bits = GroupBits(text);
            if (bits & c_notASymbol)
                break;
            out[written] = static_cast<unsigned char>(bits >> 16);
            out[written + 1] = static_cast<unsigned char>(bits >> 8);
            out[written + 2] = static_cast<unsigned char>(bits);
            written += 3;
            text += 4;
        }
        unsigned long bits = 0;
        int symbols = 0;
        int paddings = 0;
        bool broken = false;
        while (symbols < 4)
        {
            int value;
            if (*text)
            {
                value = SymbolValue(*text++);
                if (value == -2)
                {
                    continue;
                }
            }
            else
            {
                value = -1;
            }
            if (value == -1)
            {
                ++paddings;
                value = 0;
            }
            else if (paddings > 0)
            {
                // Data after padding inside one group: the group is unusable.
                broken = true;
            }
            bits = (bits << 6) | static_cast<unsigned long>(value);
            ++symbols;
        }
        const unsigned long produced = broken || paddings >= 3 ? 0 : 3 - paddings;
        if (produced > outSize - written)
        {
            return -1;
        }
        for (unsigned long k = 0; k < produced; ++k)
        {
            out[written++] = static_cast<unsigned char>(bits >> (16 - 8 * k));
        }
        if (produced < 3)
        {
            return static_cast<long>(written);
        }
    }
}

} // namespace Plinth

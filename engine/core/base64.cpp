#include "engine/core/base64.h"

namespace Plinth
{

namespace
{

const char c_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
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
    unsigned long written = 0;
    for (;;)
    {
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

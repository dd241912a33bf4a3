/*
 * Turns hexadecimal text into bytes by reading it in pairs and giving each character a digit
 * value, with -1 marking a character that stops the conversion.
 */
#include "engine/core/hex_text.h"

#include <cstring>

namespace Plinth
{
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool HexToBytes(const char* text, std::vector<unsigned char>& out)
{
    out.clear();
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length % 2 != 0)
        return false;
    out.reserve(length / 2);
    for (size_t i = 0; i < length; i += 2)
    {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
        {
            out.clear();
            return false;
        }
        // The first digit of a pair is the high one: "7A" gives 7 * 16 + 10 = 122.
        out.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}
} // namespace Plinth

/*
 * Escapes text for a URL query byte by byte and turns it back, each way building the result in the
 * caller's string, whose characters the returned pointer shows until that string changes.
 */
#include "engine/platform/http_url.h"

namespace Plinth
{
namespace
{
bool IsKept(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}
} // namespace

const char* Url::Encode(const char* text, std::string& out, bool /*encodeSeparators*/, bool spaceAsPlus)
{
    static const char kHex[] = "0123456789ABCDEF";
    // Cleared before text is read, so text must not point into out.
    out.clear();
    if (text == nullptr)
        return out.c_str();
    for (const char* p = text; *p != '\0'; ++p)
    {
        // Unsigned, so that a byte such as 0xE9 gives the table indexes 14 and 9 rather than
        // negative ones.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (IsKept(c))
            out.push_back(static_cast<char>(c));
        else if (c == ' ' && spaceAsPlus)
            out.push_back('+');
        else
        {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out.c_str();
}

const char* Url::Decode(const char* text, std::string& out)
{
    out.clear();
    if (text == nullptr)
        return out.c_str();
    for (const char* p = text; *p != '\0'; ++p)
    {
        if (*p == '+')
            out.push_back(' ');
        else if (*p == '%')
        {
            // p[1] is tested first, so nothing behind the terminator is read; "ab%4" gives "ab".
            if (p[1] == '\0' || p[2] == '\0')
                break;
            // "%2B" gives 2 * 16 + 11 = 43, a plus sign.
            out.push_back(static_cast<char>(HexValue(p[1]) * 16 + HexValue(p[2])));
            p += 2;
        }
        else
            out.push_back(*p);
    }
    return out.c_str();
}

} // namespace Plinth

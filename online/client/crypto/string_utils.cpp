/*
 * Implements the C-string helpers: formatting, length and copying pass to the C library, while
 * both comparisons share the CompareWith loop and differ only in the fold applied to each byte
 * before it is compared.
 */
#include "online/client/crypto/string_utils.h"

#include <cstdio>
#include <cstring>

namespace Aerie
{

namespace
{

signed char FoldAscii(signed char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<signed char>(c - 'A' + 'a') : c;
}

template <typename Fold>
int CompareWith(const char* a, const char* b, Fold fold)
{
    for (;; ++a, ++b)
    {
        const signed char ca = fold(static_cast<signed char>(*a));
        const signed char cb = fold(static_cast<signed char>(*b));
        if (ca != cb)
            return ca > cb ? 1 : -1;
        // Both bytes are equal here, so one zero means both strings end. A shorter string is
        // settled above: "abc" against "ab" compares 'c' with 0 and gives 1.
        if (cb == 0)
            return 0;
    }
}

} // namespace

int StringFormatV(char* buffer, uint32_t size, const char* format, va_list arguments)
{
    // The result is the length of the full text, so "truncated" in 4 bytes returns 9.
    return std::vsnprintf(buffer, size, format, arguments);
}

int StringFormat(char* buffer, uint32_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = StringFormatV(buffer, size, format, arguments);
    va_end(arguments);
    return written;
}

uint32_t StringLength(const char* text)
{
    return static_cast<uint32_t>(std::strlen(text));
}

char* StringCopy(char* destination, const char* source)
{
    return std::strcpy(destination, source);
}

int StringCompare(const char* a, const char* b)
{
    return CompareWith(a, b, [](signed char c) { return c; });
}

int StringCompareNoCase(const char* a, const char* b)
{
    return CompareWith(a, b, FoldAscii);
}

} // namespace Aerie

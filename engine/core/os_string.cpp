/*
 * Thin wrappers pass length, copy and formatting straight to the C library, while comparison and
 * path joining are done here by hand. Both comparison functions share one template, whose flag
 * decides at compile time whether letters are folded first. The path join walks both inputs in a
 * single pass and keeps no state between calls.
 */
#include "engine/core/os_string.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{

inline signed char FoldSigned(char c)
{
    return static_cast<signed char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
}

template <bool kFoldCase>
int CompareSigned(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Signed bytes put 0x80 to 0xFF below the terminator, so "\x80" (-128) sorts before even
        // the empty string (0).
        const signed char x = kFoldCase ? FoldSigned(*a) : static_cast<signed char>(*a);
        const signed char y = kFoldCase ? FoldSigned(*b) : static_cast<signed char>(*b);
        if (x != y)
        {
            return x < y ? -1 : 1;
        }
        // Both bytes are equal here, so a zero means the two strings ended together.
        if (x == 0)
        {
            return 0;
        }
    }
}

inline bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

unsigned long OS_strlen(const char* text)
{
    return std::strlen(text);
}

char* OS_strcpy(char* to, const char* from)
{
    return std::strcpy(to, from);
}

int OS_strcmp(const char* a, const char* b)
{
    return CompareSigned<false>(a, b);
}

int OS_stricmp(const char* a, const char* b)
{
    return CompareSigned<true>(a, b);
}

int OS_SPrintf(char* buffer, unsigned long size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The result is the length the whole text needs, not what was stored, so a value of `size` or
    // more means truncation.
    const int written = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return written;
}

void OS_PutString(const char*) {}

void CombineFilePathsSized(const char* first, const char* second, char* out, unsigned long size)
{
    // With no bytes at all, not even the terminator may be written.
    if (size == 0)
    {
        return;
    }
    unsigned long position = 0;
    const char* paths[2] = {first, second};
    for (const char* path : paths)
    {
        const char* p = path;
        while (*p != '\0')
        {
            while (IsSeparator(*p))
            {
                ++p;
            }
            const char* component = p;
            while (*p != '\0' && !IsSeparator(*p))
            {
                ++p;
            }
            const unsigned long length = static_cast<unsigned long>(p - component);
            if (length == 0)
            {
                // Trailing separators end at the terminator with an empty component; the loop
                // condition then stops the walk.
                continue;
            }
            // Every component is checked with room for a separator, the first one included.
            if (position + 1 + length >= size)
            {
                // Components copied earlier are discarded too, so a caller never sees a partial
                // path.
                out[0] = '\0';
                return;
            }
            if (position != 0)
            {
                out[position++] = '/';
            }
            std::memcpy(out + position, component, length);
            position += length;
        }
    }
    // The check above kept `position` below `size`, so the terminator fits; without components
    // this writes an empty string.
    out[position] = '\0';
}

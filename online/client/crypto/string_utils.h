#pragma once

#include <cstdarg>
#include <cstdint>

namespace Aerie
{

// The library's own C-string helpers: comparisons return exactly -1, 0 or 1 and case folding touches
// only the ASCII capitals, whatever the C library or the locale would do.

// Formats like snprintf, writing at most size bytes including the terminating zero.
int StringFormat(char* buffer, uint32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int StringFormatV(char* buffer, uint32_t size, const char* format, va_list arguments);

uint32_t StringLength(const char* text);
// Copies including the terminating zero; returns destination.
char* StringCopy(char* destination, const char* source);

// Walks both strings to the first differing byte or the end of b. Bytes compare as signed 8-bit
// values, so bytes of 0x80 and above order before ASCII.
int StringCompare(const char* a, const char* b);
// As StringCompare with "A"-"Z" folded to "a"-"z" on both sides; used for content types and file
// extensions.
int StringCompareNoCase(const char* a, const char* b);

} // namespace Aerie

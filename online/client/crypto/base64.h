#pragma once

#include <cstdint>

namespace Aerie
{

// Standard alphabet, "=" padding. Characters outside the alphabet (line breaks among them) are
// skipped; decoding stops after the first group that yields fewer than three bytes, and a group with
// a pad character before a valid one yields none. The decoded byte count, or -1 when the output
// would pass the capacity.
int32_t Base64Decode(const char* text, uint8_t* output, uint32_t capacity);

// URL-safe alphabet with "." as the pad character, so the text can stand in a query without
// escaping. False when the capacity is below 4 * ceil(length / 3) + 1; otherwise a NUL-terminated
// text.
bool Base64UrlEncode(const void* bytes, uint32_t length, char* output, uint32_t capacity);

} // namespace Aerie

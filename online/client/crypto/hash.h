#pragma once

#include <cstdint>

namespace Aerie
{

// Bob Jenkins' lookup2 hash with the library's initial value 2053. The values key the JSON value's
// cached hash and the over-the-air package and archive tables, so they must never change.
uint32_t Hash(const void* bytes, uint32_t length);
// "A"-"Z" hash as "a"-"z"; used for over-the-air package names.
uint32_t HashNoCase(const void* bytes, uint32_t length);
// "A"-"Z" hash as "a"-"z" and "\" as "/"; finds entries of over-the-air zip archives whatever the
// spelling of their paths.
uint32_t HashPathNoCase(const char* path);

} // namespace Aerie

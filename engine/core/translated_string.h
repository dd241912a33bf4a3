#pragma once

#include "engine/core/string_table.h"

#include <cstdint>
#include <string>

namespace Plinth
{
// A handle to one key of a table. It holds the key rather than the text, so it follows the table through
// language switches; the entry's index is remembered to skip the search on the next look-up.
class TranslatedString
{
public:
    TranslatedString() = default;
    TranslatedString(StringTable* table, const char* key) : m_table(table), m_key(key ? key : "") {}

    // Null without a table or when the table does not list the key.
    const StringTableData::HeaderLookup* GetInfo() const;
    // The current language's text record, or null.
    const StringTableData::StringEntry* GetValue() const;

    StringTable* GetTable() const { return m_table; }
    const std::string& GetKey() const { return m_key; }

private:
    StringTable* m_table = nullptr;
    std::string m_key;
    mutable uint32_t m_cachedIndex = 0;
};
} // namespace Plinth

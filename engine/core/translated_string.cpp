/*
 * Resolves a key in two steps: GetInfo finds the key's header entry, trying the remembered index
 * before searching the table, and GetValue follows that entry's translation index to the text.
 */
#include "engine/core/translated_string.h"

#include <cstring>

namespace Plinth
{
const StringTableData::HeaderLookup* TranslatedString::GetInfo() const
{
    if (m_table == nullptr)
        return nullptr;
    const std::vector<StringTableData::HeaderLookup>& entries = m_table->GetHeaderData().entries;
    if (m_cachedIndex < entries.size())
    {
        const StringTableData::HeaderLookup& cached = entries[m_cachedIndex];
        // The remembered index starts at 0 and may name another key's entry, so length and bytes
        // must both match before it is used.
        if (cached.keyBytes == m_key.size() && std::memcmp(cached.key, m_key.data(), m_key.size()) == 0)
            return &cached;
    }
    const StringTableData::HeaderLookup* found = m_table->GetInfo(m_key.c_str());
    // The subtraction needs found to point into this same entries vector.
    if (found != nullptr)
        m_cachedIndex = static_cast<uint32_t>(found - entries.data());
    return found;
}

const StringTableData::StringEntry* TranslatedString::GetValue() const
{
    const StringTableData::HeaderLookup* info = GetInfo();
    if (info == nullptr)
        return nullptr;
    const std::vector<StringTableData::StringEntry>& strings = m_table->GetTranslationData().entries;
    if (info->translationIndex >= strings.size())
        return nullptr;
    return &strings[info->translationIndex];
}
} // namespace Plinth

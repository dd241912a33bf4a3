// What a text shows: its "text" looked up in a string table when it is a key, then written as a
// number with thousands separators when it is one.
#include "engine/ui/widgets/component_text.h"

#include "engine/core/string_table.h"
#include "engine/core/translated_string.h"
#include "engine/ui/core/user_interface_manager.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Plinth
{
namespace
{
// A leading "-" kept and a "+" dropped, the integer part in groups of three, then the fraction:
// exactly `decimals` characters (padded with "0", cut, never rounded) when above 0, the rest of the
// text from the "." unchanged when below 0, nothing for 0.
std::string CommaSeparated(const std::string& number, int decimals)
{
    std::string out;
    size_t at = 0;
    if (at < number.size() && (number[at] == '-' || number[at] == '+'))
    {
        if (number[at] == '-')
            out += '-';
        ++at;
    }
    const size_t dot = number.find('.', at);
    const std::string integer = number.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    if (integer.empty())
        out += '0';
    for (size_t i = 0; i < integer.size(); ++i)
    {
        if (i > 0 && (integer.size() - i) % 3 == 0)
            out += ',';
        out += integer[i];
    }
    const std::string fraction = dot == std::string::npos ? std::string() : number.substr(dot + 1);
    if (decimals > 0)
    {
        out += '.';
        for (int i = 0; i < decimals; ++i)
            out += size_t(i) < fraction.size() ? fraction[size_t(i)] : '0';
    }
    else if (decimals < 0 && dot != std::string::npos)
        out += number.substr(dot);
    return out;
}

// Whole numbers in 64 bits, held at the limits rather than wrapping; 0 for a text that does not
// start with a number.
long long ParseInteger(const char* text)
{
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text)
        return 0;
    return value;
}

double ParseDecimal(const char* text)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end == text ? 0.0 : value;
}
} // namespace

AsciiString ComponentText::GetDisplayedString()
{
    return GetString();
}

AsciiString ComponentText::GetString()
{
    const AsciiString translated = TranslateString(m_text.GetValue(), m_localiseText.GetValue());
    const AsciiString& kind = m_valueType.GetValue();
    if (kind.IsEmpty() || kind.Equals(AsciiString("Standard")))
        return translated;
    if (kind.Equals(AsciiString("Integer")))
    {
        const std::string printed = std::to_string(ParseInteger(translated._GetPtr()));
        const std::string out = CommaSeparated(printed, 0);
        return AsciiString(out.c_str(), unsigned(out.size()));
    }
    if (kind.Equals(AsciiString("Decimal")))
    {
        char printed[400];
        std::snprintf(printed, sizeof(printed), "%f", ParseDecimal(translated._GetPtr()));
        const std::string out = CommaSeparated(printed, m_decimalPlaces.GetValue());
        return AsciiString(out.c_str(), unsigned(out.size()));
    }
    return translated;
}

bool ComponentText::IsDisplayedStringEmpty()
{
    // A number's kind always prints at least a digit.
    const AsciiString& kind = m_valueType.GetValue();
    if (kind.Equals(AsciiString("Integer")) || kind.Equals(AsciiString("Decimal")))
        return false;
    // TranslateString's cases: only the text itself or a table's entry can come out empty.
    const AsciiString& text = m_text.GetValue();
    if (!m_localiseText.GetValue() || text.IsEmpty())
        return text.IsEmpty();
    StringTable* table = GetStringTable();
    if (table == nullptr)
        return false;
    if (const StringTableData::StringEntry* entry = table->GetString(text._GetPtr()).GetValue())
        return entry->bytes == 0;
    return false;
}

AsciiString ComponentText::TranslateString(const AsciiString& text, bool localise) const
{
    if (!localise || text.IsEmpty())
        return text;
    StringTable* table = GetStringTable();
    if (table == nullptr)
        return text;
    if (const StringTableData::StringEntry* entry = table->GetString(text._GetPtr()).GetValue())
        return AsciiString(entry->text, entry->bytes);
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    StringTable* fallback = manager != nullptr ? manager->GetDefaultStringTable() : nullptr;
    if (fallback != nullptr && fallback != table && fallback->GetString(text._GetPtr()).GetValue() != nullptr)
        return AsciiString("!! WRONG TABLE !!");
    AsciiString missing("*");
    missing.Append(text);
    return missing;
}

StringTable* ComponentText::GetStringTable() const
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return nullptr;
    if (m_stringTable.GetValue().EqualsI(s_tableNameUseDefault))
        return manager->GetDefaultStringTable();
    const AsciiString name = GetResolvedStringTableName(this, m_stringTable.GetValue());
    if (name.IsEmpty())
        return nullptr;
    return manager->GetStringTable(name);
}

AsciiString ComponentText::GetResolvedStringTableName(const Component* component, const AsciiString& name)
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    const AsciiString projectDefault = manager != nullptr ? manager->GetConfiguration().m_defaultStringTable : AsciiString();
    AsciiString resolved = name;
    if (resolved.IsEmpty() || resolved.EqualsI(s_tableNameUseParent))
    {
        const Component* screen = component != nullptr ? component->GetParentScreen() : nullptr;
        if (screen == nullptr)
            return resolved;
        const UIPropertyMapEntry<AsciiString>* table =
            const_cast<Component*>(screen)->GetPropertyMap().GetProperty<AsciiString>(AsciiString("stringtable"));
        resolved = table != nullptr ? table->GetValue() : AsciiString();
        // A screen that names no table of its own (its default) leaves the choice to the project.
        if (resolved.IsEmpty() || resolved.EqualsI(s_tableNameUseParent))
            return projectDefault;
    }
    if (resolved.EqualsI(s_tableNameUseDefault))
        return projectDefault;
    return resolved;
}

AsciiString ComponentText::GetResolvedStringTableName() const
{
    if (!m_localiseText.GetValue())
        return AsciiString();
    return GetResolvedStringTableName(this, m_stringTable.GetValue());
}

void ComponentText::DisplayLanguageChanged()
{
    if (!m_localiseText.GetValue() || m_text.GetValue().IsEmpty())
        return;
    m_renderTarget.SetDirty();
    m_textDirty = 1;
}
} // namespace Plinth

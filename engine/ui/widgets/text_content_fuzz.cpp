// A text's content comes from screen authors, data bindings and string tables: arbitrary bytes as
// its text, number kind, decimal count and alignment words, and as a format with three parameters,
// through the string it shows, its alignment and the format's translation.

#include "engine/ui/core/entity_system.h"
#include "engine/ui/widgets/component_text.h"
#include "engine/ui/widgets/component_text_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

template <typename T>
void Set(Component& component, const char* name, const T& value)
{
    if (UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name)))
        entry->SetValue(value);
}

// The input's fields, separated by newlines; missing ones are empty.
std::vector<std::string> Fields(const uint8_t* data, size_t size, size_t count)
{
    std::vector<std::string> fields(count);
    size_t field = 0;
    for (size_t i = 0; i < size && field < count; ++i)
    {
        if (data[i] == '\n')
            ++field;
        else if (data[i] != 0)
            fields[field] += char(data[i]);
    }
    return fields;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ComponentText* s_text = GameCore::CreateEntity<ComponentText>();
    static ComponentTextFormat* s_format = GameCore::CreateEntity<ComponentTextFormat>();
    const std::vector<std::string> f = Fields(data, size, 8);
    // A leading digit picks one of the number kinds, so each is reached often; anything else is
    // taken as the kind's name.
    static const char* const c_kinds[] = {"", "Standard", "Integer", "Decimal", "integer"};
    const std::string kind = !f[1].empty() && f[1][0] >= '0' && f[1][0] <= '4' ? c_kinds[f[1][0] - '0'] : f[1];
    Set(*s_text, "text", AsciiString(f[0].c_str()));
    Set(*s_text, "valueType", AsciiString(kind.c_str()));
    Set(*s_text, "decimalPlaces", std::atoi(f[2].c_str()) % 400);
    Set(*s_text, "alignment", AsciiString(f[3].c_str()));
    Set(*s_text, "autoSizeWidthToText", !f[3].empty() && (f[3][0] & 1) != 0);
    const AsciiString shown = s_text->GetString();
    s_text->UpdateAlignment();
    if ((s_text->GetAlignmentFlags() & ~0x2F) != 0)
        std::abort();
    (void)shown;

    Set(*s_format, "param0text", AsciiString(f[5].c_str()));
    Set(*s_format, "param1text", AsciiString(f[6].c_str()));
    Set(*s_format, "param2text", AsciiString(f[7].c_str()));
    const AsciiString formatted = s_format->TranslateString(AsciiString(f[4].c_str()), false);
    (void)formatted;
    return 0;
}

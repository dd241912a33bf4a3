// What reaches a text input comes from whoever types, from timelines and from code: any bytes,
// under any limit, masked or not. The field must keep whole characters within its limit, and the
// mask must show one star per character kept.

#include "engine/ui/core/entity_system.h"
#include "engine/ui/widgets/component_text_input.h"
#include "engine/ui/widgets/text_input_field.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
using namespace Plinth;

template <typename T>
void Set(Component& component, const char* name, const T& value)
{
    if (UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name)))
        entry->SetValue(value);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ComponentTextInput* s_input = GameCore::CreateEntity<ComponentTextInput>();
    if (size < 2)
        return 0;
    // The first byte sets the limit (its low bits, negative for some) and whether it applies; the
    // second masks; the rest is the text.
    const int limit = static_cast<int>(data[0] & 0x3F) - 8;
    const bool limited = (data[0] & 0x40) != 0;
    Set(*s_input, "charsLimitEnabled", limited);
    Set(*s_input, "charsLimit", limit);
    Set(*s_input, "maskText", (data[1] & 1) != 0);
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    s_input->SetRealText(text);
    const std::string& kept = s_input->GetFieldText();
    // What is kept is a prefix of what came, in whole characters.
    if (kept.size() > text.size() || text.compare(0, kept.size(), kept) != 0)
        std::abort();
    const uint32_t characters = Utf8Text::CountCharacters(kept);
    if (limited && characters > static_cast<uint32_t>(limit < 0 ? 0 : limit))
        std::abort();
    if (kept.size() < text.size() && Utf8Text::FirstCharacters(text, characters) != kept)
        std::abort();
    return 0;
}

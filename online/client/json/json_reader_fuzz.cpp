// Feeds arbitrary bytes to the JSON reader: it must never crash, and whatever it accepts must be
// written as text that reads back. Writing settles after one round (a Double -0 is written as -0,
// which reads back as the Int 0), so the second writing must read back to itself. A refused text must
// leave an existing tree as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/json/json_value.h"

namespace
{

std::string Text(const Aerie::IValue& value)
{
    Aerie::StrongPtr<Aerie::IString> text = Aerie::StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return std::string(text->GetString(), text->GetLength());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes NUL-terminated text.
    const std::string input(reinterpret_cast<const char*>(data), size);

    Aerie::JsonValue fresh;
    if (fresh.Parse(input.c_str()))
    {
        Aerie::JsonValue again;
        if (!again.Parse(Text(fresh).c_str()))
            std::abort();
        const std::string settled = Text(again);
        Aerie::JsonValue third;
        if (!third.Parse(settled.c_str()) || Text(third) != settled)
            std::abort();
    }
    else if (!fresh.IsNull())
    {
        std::abort();
    }

    Aerie::JsonValue existing;
    existing.Parse("{\"a\":[1,2,{\"b\":\"c\"}],\"d\":{\"e\":null},\"f\":1.5}");
    const std::string before = Text(existing);
    if (!existing.Parse(input.c_str()) && Text(existing) != before)
        std::abort();
    return 0;
}

// Runs a fuzzed program over fuzzed data and meta (three texts split at zero bytes). Whatever the
// program, the run ends, and the trees it leaves still write as text that reads back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"
#include "online/client/state/update_program.h"

namespace
{

std::string Text(const Aerie::IValue& value)
{
    Aerie::StrongPtr<Aerie::IString> text = Aerie::StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return std::string(text->GetString(), text->GetLength());
}

std::string Piece(const std::string& input, size_t& start)
{
    if (start > input.size())
        return std::string();
    const size_t end = input.find('\0', start);
    std::string piece = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? input.size() + 1 : end + 1;
    return piece;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    Aerie::JsonValue program;
    Aerie::JsonValue tree;
    Aerie::JsonValue meta;
    program.Parse(Piece(input, start).c_str());
    tree.Parse(Piece(input, start).c_str());
    meta.Parse(Piece(input, start).c_str());

    Aerie::StrongPtr<Aerie::UpdateProgram> run = new Aerie::UpdateProgram();
    run->Run(1000, &program, &tree, &meta);
    for (const Aerie::JsonValue* value : {&tree, &meta})
    {
        Aerie::JsonValue again;
        if (!again.Parse(Text(*value).c_str()))
            std::abort();
    }
    return 0;
}

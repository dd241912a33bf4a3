// Feeds two texts (split at the first zero byte) as a value and the value assigned over it, once
// copied whole and once overwritten in place, both as the whole tree and as a member of it: the two
// must give the same text and the same hash, with no stale hash left above, and the source must be
// left as it was.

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

void Check(Aerie::JsonValue& copied, Aerie::JsonValue& overwritten, const Aerie::JsonValue& source)
{
    // Hashes computed beforehand are the cached ones the overwrite must not leave stale.
    copied.GetHash();
    overwritten.GetHash();
    copied.Assign(source);
    overwritten.AssignInPlace(source);
    if (Text(overwritten) != Text(copied) || overwritten.GetHash() != copied.GetHash())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string first = input.substr(0, split);
    const std::string second = split == std::string::npos ? std::string() : input.substr(split + 1);

    Aerie::JsonValue source;
    if (!source.Parse(second.c_str()))
        return 0;
    const std::string sourceText = Text(source);

    Aerie::JsonValue copied;
    Aerie::JsonValue overwritten;
    if (!copied.Parse(first.c_str()) || !overwritten.Parse(first.c_str()))
        return 0;
    Check(copied, overwritten, source);

    Aerie::JsonValue copiedRoot;
    Aerie::JsonValue overwrittenRoot;
    copiedRoot.Parse(R"({"side":[1,2],"inner":null})");
    overwrittenRoot.Parse(R"({"side":[1,2],"inner":null})");
    copiedRoot.GetMember("inner")->Parse(first.c_str());
    overwrittenRoot.GetMember("inner")->Parse(first.c_str());
    Check(static_cast<Aerie::JsonValue&>(*copiedRoot.GetMember("inner")),
          static_cast<Aerie::JsonValue&>(*overwrittenRoot.GetMember("inner")), source);
    if (Text(overwrittenRoot) != Text(copiedRoot) || overwrittenRoot.GetHash() != copiedRoot.GetHash())
        std::abort();
    if (Text(source) != sourceText)
        std::abort();
    return 0;
}

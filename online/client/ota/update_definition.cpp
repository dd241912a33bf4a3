/*
 * Turns the content server's JSON into a list of sources and a list of paths to remove, or into an
 * error the caller owns. Results collect in local lists that replace the caller's only after the
 * last check, so a failure leaves both arguments as they were. Each source name passes
 * IsSafeSourceFile before it is kept, and one refused name rejects the whole definition.
 */
#include "online/client/ota/update_definition.h"

#include <cstdio>
#include <cstring>

#include "online/client/json/json_value.h"
#include "online/client/state/error.h"

namespace Aerie
{

namespace
{

// A member without adding it: GetMember adds a missing one.
IValue* Find(IValue* object, const char* name)
{
    return object != nullptr && object->IsObject() && object->HasMember(name) ? object->GetMember(name) : nullptr;
}

Error* NewError(const char* message)
{
    Error* error = new Error(2009, message);
    error->AddRef();
    return error;
}

bool IsSchemeCharacter(char c, bool first)
{
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return first ? letter : letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

} // namespace

bool IsSafeSourceFile(const char* file, uint32_t length)
{
    if (file == nullptr || length == 0 || file[0] == '/')
        return false;
    // A name with a NUL inside would look shorter to code that takes it as a C string than it does
    // to these length-based checks.
    if (std::memchr(file, '\0', length) != nullptr || std::memchr(file, '\\', length) != nullptr)
        return false;
    // A scheme: letters first, then letters, digits, "+", "-" or ".", up to a colon.
    uint32_t i = 0;
    while (i < length && IsSchemeCharacter(file[i], i == 0))
        ++i;
    if (i > 0 && i < length && file[i] == ':')
        return false;
    // No ".." part anywhere.
    uint32_t start = 0;
    // Running to j == length closes the last part too: in "a/.." the slash sets start to 2, and j
    // = 4 finds a part of two dots. "..x" is three characters long and passes.
    for (uint32_t j = 0; j <= length; ++j)
    {
        if (j == length || file[j] == '/')
        {
            if (j - start == 2 && file[start] == '.' && file[start + 1] == '.')
                return false;
            start = j + 1;
        }
    }
    return true;
}

Error* ReadUpdateDefinition(const char* text, uint32_t length, std::vector<UpdateSource>& sources,
                            std::vector<std::string>& removed)
{
    JsonValue root;
    // The text comes with a length and need not end in NUL; the copy provides the terminator for
    // Parse.
    const std::string copy = text != nullptr ? std::string(text, length) : std::string();
    if (text == nullptr || !root.Parse(copy.c_str()))
        return NewError("failed to parse update definition data into JSON");
    IValue* source = root.IsObject() ? Find(&root, "source") : nullptr;
    if (source == nullptr || !source->IsArray())
        return NewError("failed to parse JSON for update definition");
    std::vector<UpdateSource> read;
    for (uint32_t i = 0; i < source->Size(); ++i)
    {
        IValue* element = source->GetAt(i);
        if (element == nullptr || !element->IsObject())
            return NewError("failed to parse JSON for update definition");
        IValue* file = Find(element, "file");
        IValue* size = Find(element, "size");
        // An element without a string "file" or an unsigned "size" is skipped, whereas one that is
        // not an object fails the whole definition.
        if (file == nullptr || !file->IsString() || size == nullptr || !size->IsUInt())
            continue;
        uint32_t fileLength = 0;
        const char* fileText = file->AsSizedString(&fileLength);
        if (!IsSafeSourceFile(fileText, fileLength))
        {
            char message[1024];
            // A name may be of any length; snprintf cuts the message at 1023 characters.
            std::snprintf(message, sizeof message, "update definition names a file outside its package: '%s'",
                          fileText);
            return NewError(message);
        }
        UpdateSource entry;
        entry.m_file.assign(fileText, fileLength);
        entry.m_size = size->AsUInt();
        IValue* crcs = Find(element, "crc");
        if (crcs != nullptr && crcs->IsArray())
        {
            for (uint32_t c = 0; c < crcs->Size(); ++c)
            {
                IValue* crc = crcs->GetAt(c);
                if (crc != nullptr && crc->IsUInt())
                    entry.m_crcs.push_back(crc->AsUInt());
            }
        }
        read.push_back(std::move(entry));
    }
    std::vector<std::string> removes;
    // The "remove" list is optional: without it removes stays empty, and a successful read then
    // clears the caller's list.
    IValue* remove = Find(&root, "remove");
    if (remove != nullptr && remove->IsArray())
    {
        for (uint32_t i = 0; i < remove->Size(); ++i)
        {
            IValue* path = remove->GetAt(i);
            if (path != nullptr && path->IsString())
                removes.emplace_back(path->AsString(""));
        }
    }
    sources = std::move(read);
    removed = std::move(removes);
    return nullptr;
}

} // namespace Aerie

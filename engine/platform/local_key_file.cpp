#include "engine/platform/local_key_file.h"

#include "engine/core/file.h"
#include "engine/core/string_hash.h"
#include "engine/platform/linux/key_file_store.h"

#include <cstring>

namespace Plinth
{
namespace
{
unsigned int SaveMount()
{
    return StringHash("save", 4);
}

bool FileNameOf(const char* name, std::string& fileName)
{
    // The key becomes part of a path on the mount; it must not climb out of it or into a folder.
    if (!Linux::IsValidKeyName(name))
        return false;
    fileName = std::string("LocalKeyStore.") + name + ".txt";
    return true;
}

enum class Stored
{
    Text,
    Missing,
    Failed,
};

Stored ReadStored(const std::string& fileName, std::string& out)
{
    File file(fileName.c_str(), FileOpenMode::Read, SaveMount());
    if (!file.Open())
        return File::Exists(fileName.c_str(), SaveMount()) ? Stored::Failed : Stored::Missing;
    const unsigned int size = file.Size();
    if (size >= Linux::KeyFileStore::MaxValueSize)
    {
        file.Close();
        return Stored::Failed;
    }
    std::string content(size + 1u, '\0');
    const bool read = size == 0 || file.Read(content.data(), size);
    file.Close();
    if (!read)
        return Stored::Failed;
    content.resize(std::strlen(content.c_str()));
    out = std::move(content);
    return Stored::Text;
}
} // namespace

bool LocalKeyStore::GetValue(const char* name, std::string& out)
{
    std::string fileName;
    return FileNameOf(name, fileName) && ReadStored(fileName, out) == Stored::Text;
}

bool LocalKeyStore::SetValue(const char* name, const char* value)
{
    std::string fileName;
    if (value == nullptr || !FileNameOf(name, fileName))
        return false;
    // Write | Truncate | Create goes through the folder file system's temporary file, which
    // replaces the old file only when the stream closes cleanly.
    File file(fileName.c_str(), FileOpenMode::Write | FileOpenMode::Truncate | FileOpenMode::Create,
              SaveMount());
    if (!file.Open())
        return false;
    const bool written = file.Write(value, static_cast<unsigned int>(std::strlen(value) + 1));
    const bool closed = file.Close();
    return written && closed;
}

bool LocalKeyStore::SetValueIf(const char* name, const char* value, const char* expected)
{
    std::string fileName;
    if (value == nullptr || !FileNameOf(name, fileName))
        return false;
    std::string stored;
    switch (ReadStored(fileName, stored))
    {
    case Stored::Failed:
        return false;
    case Stored::Missing:
        stored.clear();
        break;
    case Stored::Text:
        break;
    }
    if (stored != (expected != nullptr ? expected : ""))
        return false;
    // The whole file is rewritten rather than overwritten in place from its start: an in-place
    // overwrite torn by a crash would leave a mix of the two values.
    return SetValue(name, value);
}
} // namespace Plinth

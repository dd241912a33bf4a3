/*
 * Vets relative paths one component at a time and loads a file into a string through whatever
 * platform it is given.
 */
#include "online/client/platform/platform.h"

#include <cstring>

namespace Aerie
{

bool IsContainedPath(const char* path)
{
    if (path == nullptr || path[0] == '\0' || path[0] == '/')
        return false;
    const char* component = path;
    for (const char* c = path;; ++c)
    {
        if (*c == '\\')
            return false;
        if (*c == '/' || *c == '\0')
        {
            const size_t length = static_cast<size_t>(c - component);
            // Only a component of exactly two dots is refused, so "save/a..b/x" passes while
            // "save/.." fails at its terminator.
            if (length == 2 && component[0] == '.' && component[1] == '.')
                return false;
            if (*c == '\0')
                return true;
            component = c + 1;
        }
    }
}

bool ReadWholeFile(IPlatform& platform, const char* path, std::string& bytes)
{
    FILESTAT status;
    if (platform.FileStatus(path, &status) == -1)
        return false;
    StrongPtr<IPlatformFile> file = StrongPtr<IPlatformFile>::Adopt(platform.OpenFile(path, FILEMODE_READ));
    if (!file)
        return false;
    const uint32_t length = file->Length();
    bytes.assign(length, '\0');
    // An empty file skips Read and succeeds as 0 == 0. After a short read the string still has the
    // full length, so use it only on true.
    const uint32_t read = length != 0 ? file->Read(length, bytes.data(), length) : 0;
    file->Close();
    return read == length;
}

} // namespace Aerie

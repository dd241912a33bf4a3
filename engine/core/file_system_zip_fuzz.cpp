// Archive index and entry reads over arbitrary bytes: building the table, looking names up and loading,
// opening and seeking every entry must stay in bounds whatever the archive claims.
#include "engine/core/file.h"
#include "engine/core/file_system_zip.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <zip.h>

namespace
{

const std::string& ScratchPath()
{
    static const std::string path = "/tmp/plinth-zip-fuzz-" + std::to_string(getpid()) + ".zip";
    return path;
}

void Exercise(Plinth::FileSystem_Zip& archive, const char* name)
{
    archive.FileExists(name);
    archive.FileSize(name);
    void* data = nullptr;
    unsigned int size = 0;
    bool owns = false;
    if (archive.GetFileData(name, &data, &size, owns))
        delete[] static_cast<char*>(data);
    char small[8];
    data = small;
    size = sizeof(small);
    archive.GetFileData(name, &data, &size, owns);
    std::unique_ptr<Plinth::IFile> file(archive.OpenFile(name, 0));
    if (file)
    {
        char buffer[64];
        file->Seek(Plinth::FileSeekMode::End, -3, true);
        file->Read(buffer, sizeof(buffer));
        file->Seek(Plinth::FileSeekMode::Start, 1, true);
        file->Read(buffer, 5);
    }
}

} // namespace

// The system libzip leaks a few blocks while it opens some damaged archives; the leaks of our own code
// stay reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libzip.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* out = std::fopen(ScratchPath().c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    // The names to try come from the archive itself, read independently of the code under test.
    std::string names[16];
    unsigned int nameCount = 0;
    int error = 0;
    if (zip_t* listing = zip_open(ScratchPath().c_str(), ZIP_RDONLY, &error))
    {
        const zip_int64_t count = zip_get_num_entries(listing, 0);
        for (zip_int64_t i = 0; i < count && nameCount < 16; ++i)
        {
            if (const char* name = zip_get_name(listing, static_cast<zip_uint64_t>(i), 0))
                names[nameCount++] = name;
        }
        zip_discard(listing);
    }

    for (const char* prefix : {static_cast<const char*>(nullptr), "data"})
    {
        Plinth::FileSystem_Zip archive;
        archive.Initialise(ScratchPath().c_str(), prefix, "0b7e1c4a2d6f3e8b5c9a0d2e7f1b4c6a");
        for (unsigned int i = 0; i < nameCount; ++i)
            Exercise(archive, names[i].c_str() + (prefix && names[i].rfind("data/", 0) == 0 ? 5 : 0));
        Exercise(archive, "a.txt");
    }
    std::remove(ScratchPath().c_str());
    return 0;
}

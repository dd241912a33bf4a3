// Opens the bytes as a revision archive and opens every entry the archive lists, with a revision
// that trusts none of them. Nothing may crash; no entry may be handed out, since none verifies.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>
#include <zip.h>

#include "online/client/client.h"
#include "online/client/ota/package_registry.h"
#include "online/client/ota/revision_archive.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/revision-archive-fuzz-" + std::to_string(getpid()) + ".zip";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    Aerie::StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "fuzz");
    Aerie::StrongPtr<Aerie::PackageRevision> revision(
        new Aerie::PackageRevision(client.Get(), client->GetPackageSystemManager(), nullptr, 1, ""));
    revision->AssetHashes().push_back({"a.txt", "0000000000000000000000000000000000000000"});
    Aerie::StrongPtr<Aerie::RevisionArchive> archive(new Aerie::RevisionArchive(client.Get(), revision.Get()));
    // Small enough that a fuzzed size cannot make the reader allocate much.
    archive->SetMaxEntrySize(1 << 20);
    if (archive->Open(path.c_str(), nullptr, nullptr))
    {
        int error = 0;
        zip_t* listing = zip_open(path.c_str(), ZIP_RDONLY, &error);
        const zip_int64_t count = listing != nullptr ? zip_get_num_entries(listing, 0) : 0;
        for (zip_int64_t i = 0; i < count; ++i)
        {
            const char* name = zip_get_name(listing, static_cast<zip_uint64_t>(i), 0);
            if (name == nullptr)
                continue;
            archive->FileExists(name);
            archive->FileSize(name);
            if (Aerie::IPlatformFile* opened = archive->OpenFile(name, 1))
            {
                // Only "a.txt" with the all-zero digest could pass, and SHA-1 never gives it.
                opened->Release();
                std::abort();
            }
        }
        if (listing != nullptr)
            zip_discard(listing);
    }
    std::remove(path.c_str());
    return 0;
}

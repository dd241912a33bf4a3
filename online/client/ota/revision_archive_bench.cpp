// Mounted archives: a lookup among 10 000 entries, and OpenFile of a 4 MiB entry beside libzip
// reading the same entry and SHA-1 over it alone (the check OpenFile adds).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zip.h>

#include "online/client/client.h"
#include "online/client/crypto/digest.h"
#include "online/client/ota/package_registry.h"
#include "online/client/ota/revision_archive.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"

namespace
{

namespace fs = std::filesystem;

std::string AssetHash(const std::string& path, const std::string& bytes)
{
    Aerie::Sha1 sha1;
    sha1.Init();
    sha1.Update(path.data(), static_cast<uint32_t>(path.size()));
    sha1.Update(bytes.data(), static_cast<uint32_t>(bytes.size()));
    uint8_t digest[20];
    sha1.Final(digest);
    // Forty digits and a NUL. Each snprintf writes two digits and a NUL at 2 * i, the next one
    // overwrites that NUL, and the last leaves it at hex[40].
    char hex[41];
    for (int i = 0; i < 20; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

// Writes a zip of generated entries to the temp folder, records matching hashes in a revision and
// opens an archive on both. Members are released in reverse order, so the archive's reference goes
// before those to the revision, client and platform.
struct Fixture
{
    fs::path m_path;
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;
    Aerie::StrongPtr<Aerie::PackageRevision> m_revision;
    Aerie::StrongPtr<Aerie::RevisionArchive> m_archive;

    Fixture(int entries, size_t size, const char* name)
    {
        m_path = fs::temp_directory_path() / name;
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "bench");
        m_revision = new Aerie::PackageRevision(m_client.Get(), m_client->GetPackageSystemManager(), nullptr, 1, "");
        int error = 0;
        zip_t* archive = zip_open(m_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (int i = 0; i < entries; ++i)
        {
            const std::string entry = "assets/file" + std::to_string(i) + ".bin";
            std::string bytes(size, static_cast<char>('a' + i % 26));
            // Changing every 97th byte keeps a large entry from being one run of a single letter.
            // With a size of 1 only byte 0 is touched, and it becomes i modulo 256.
            for (size_t b = 0; b < bytes.size(); b += 97)
                bytes[b] = static_cast<char>(b * 31 + static_cast<size_t>(i));
            // The final 1 passed to zip_source_buffer gives the buffer to libzip, which releases
            // it with free, so it has to come from malloc. The extra byte keeps the request above
            // zero for an empty entry.
            void* copy = std::malloc(bytes.size() + 1);
            std::memcpy(copy, bytes.data(), bytes.size());
            zip_file_add(archive, entry.c_str(), zip_source_buffer(archive, copy, bytes.size(), 1), 0);
            m_revision->AssetHashes().push_back({entry, AssetHash(entry, bytes)});
        }
        // libzip reads the added buffers and writes the file during this call, so the archive can
        // be opened only afterwards.
        zip_close(archive);
        m_archive = new Aerie::RevisionArchive(m_client.Get(), m_revision.Get());
        m_archive->Open(m_path.c_str(), nullptr, nullptr);
    }
    ~Fixture() { fs::remove(m_path); }
};

void BM_LookupAmong10000Entries(benchmark::State& state)
{
    Fixture fixture(10000, 1, "bench-archive-10000.zip");
    std::vector<std::string> paths;
    // Case and separator differ from the stored names, so each lookup depends on path folding:
    // "Assets\File7.bin" has to find "assets/file7.bin". Steps of 7 give 1429 paths, from 0 to
    // 9996, all of them present.
    for (int i = 0; i < 10000; i += 7)
        paths.push_back("Assets\\File" + std::to_string(i) + ".bin");
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fixture.m_archive->FileExists(paths[next].c_str()));
        next = next + 1 == paths.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_LookupAmong10000Entries);

void BM_OpenFile4MiB(benchmark::State& state)
{
    Fixture fixture(1, 4 * 1024 * 1024, "bench-archive-4mib.zip");
    for (auto _ : state)
    {
        // The file comes with one reference. Releasing it inside the loop keeps 4 MiB copies from
        // piling up, and puts the cost of freeing them into the measured time.
        Aerie::IPlatformFile* file = fixture.m_archive->OpenFile("assets/file0.bin", 1);
        if (file == nullptr)
            state.SkipWithError("the entry did not open");
        else
            file->Release();
    }
}
BENCHMARK(BM_OpenFile4MiB)->Unit(benchmark::kMillisecond);

// What OpenFile cannot do without: libzip reading the entry and SHA-1 over the path and bytes.
void BM_LibzipReadAndSha1Alone4MiB(benchmark::State& state)
{
    Fixture fixture(1, 4 * 1024 * 1024, "bench-archive-4mib-alone.zip");
    int error = 0;
    zip_t* archive = zip_open(fixture.m_path.c_str(), ZIP_RDONLY, &error);
    std::string bytes(4 * 1024 * 1024, '\0');
    for (auto _ : state)
    {
        zip_file_t* file = zip_fopen_index(archive, 0, 0);
        zip_fread(file, bytes.data(), bytes.size());
        zip_fclose(file);
        Aerie::Sha1 sha1;
        sha1.Init();
        // 16 is the length of "assets/file0.bin" without its NUL. Path first, then bytes, as in
        // AssetHash.
        sha1.Update("assets/file0.bin", 16);
        sha1.Update(bytes.data(), static_cast<uint32_t>(bytes.size()));
        uint8_t digest[20];
        sha1.Final(digest);
        benchmark::DoNotOptimize(digest);
    }
    zip_discard(archive);
}
BENCHMARK(BM_LibzipReadAndSha1Alone4MiB)->Unit(benchmark::kMillisecond);

} // namespace

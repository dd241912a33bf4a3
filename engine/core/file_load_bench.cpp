// Whole-file loads of the same bytes: a plain read() of the file, the folder file system, and the
// encrypted asset archive (AES-256, deflated, as the packer writes it). Run together so the MB/s figures
// sit side by side.
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_zip.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace fs = std::filesystem;

namespace
{

constexpr const char* Password = "0b7e1c4a2d6f3e8b5c9a0d2e7f1b4c6a";

// Text-like content that compresses about as well as the game's XML and string tables.
std::string MakeContent(size_t size)
{
    static const char* words[] = {"<sprite ", "name=\"", "frame", "\" x=\"",
                                  "\" y=\"",  "\"/>\n",  "layer", "grave"};
    std::string content;
    content.reserve(size);
    unsigned int state = 12345;
    while (content.size() < size)
    {
        state = state * 1103515245u + 12345u;
        content += words[(state >> 16) % 8];
        content += std::to_string((state >> 8) % 1000);
    }
    content.resize(size);
    return content;
}

class Fixture
{
public:
    static Fixture& Get()
    {
        static Fixture fixture;
        return fixture;
    }

    std::string folder;
    std::string loosePath;
    size_t size = 0;
    Plinth::FileSystem_Direct direct;
    Plinth::FileSystem_Zip zip;
    Plinth::FileSystem_Zip deflatedOnly;
    Plinth::FileSystem_Zip encryptedOnly;

private:
    Fixture()
    {
        std::string pattern = (fs::temp_directory_path() / "plinth-load-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        const std::string content = MakeContent(8u << 20);
        size = content.size();
        loosePath = folder + "/level.xml";
        std::ofstream(loosePath, std::ios::binary) << content;

        // The shipped form, and two variants that show what inflating and decrypting each cost.
        Pack("assets.zip", ZIP_CM_DEFLATE, ZIP_EM_AES_256);
        Pack("plain-deflated.zip", ZIP_CM_DEFLATE, ZIP_EM_NONE);
        Pack("stored-encrypted.zip", ZIP_CM_STORE, ZIP_EM_AES_256);

        direct.Initialise(folder.c_str(), true);
        zip.Initialise((folder + "/assets.zip").c_str(), "", Password);
        deflatedOnly.Initialise((folder + "/plain-deflated.zip").c_str(), "", nullptr);
        encryptedOnly.Initialise((folder + "/stored-encrypted.zip").c_str(), "", Password);
    }

    void Pack(const char* name, zip_int32_t method, zip_uint16_t encryption)
    {
        const std::string archivePath = folder + "/" + name;
        int error = 0;
        zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        zip_source_t* source = zip_source_file(archive, loosePath.c_str(), 0, -1);
        const zip_int64_t index = zip_file_add(archive, "level.xml", source, 0);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 9);
        if (encryption != ZIP_EM_NONE)
            zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), encryption, Password);
        if (zip_close(archive) != 0)
            std::abort();
    }
    ~Fixture()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

void LoadWith(benchmark::State& state, Plinth::IFileSystem& fileSystem)
{
    Fixture& fixture = Fixture::Get();
    for (auto _ : state)
    {
        void* data = nullptr;
        unsigned int size = 0;
        bool owns = false;
        if (!fileSystem.GetFileData("level.xml", &data, &size, owns) || size != fixture.size)
        {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(data);
        delete[] static_cast<char*>(data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fixture.size));
}

void BM_PlainRead(benchmark::State& state)
{
    Fixture& fixture = Fixture::Get();
    for (auto _ : state)
    {
        // Allocated per load like the file systems do, so only the reading differs.
        char* block = new char[fixture.size];
        const int descriptor = open(fixture.loosePath.c_str(), O_RDONLY);
        size_t done = 0;
        while (done < fixture.size)
        {
            const ssize_t count = read(descriptor, block + done, fixture.size - done);
            if (count <= 0)
                break;
            done += static_cast<size_t>(count);
        }
        close(descriptor);
        benchmark::DoNotOptimize(block);
        delete[] block;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fixture.size));
}

void BM_FolderLoad(benchmark::State& state)
{
    LoadWith(state, Fixture::Get().direct);
}

void BM_ArchiveLoad(benchmark::State& state)
{
    LoadWith(state, Fixture::Get().zip);
}

void BM_ArchiveLoadDeflatedOnly(benchmark::State& state)
{
    LoadWith(state, Fixture::Get().deflatedOnly);
}

void BM_ArchiveLoadEncryptedOnly(benchmark::State& state)
{
    LoadWith(state, Fixture::Get().encryptedOnly);
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLoadDeflatedOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLoadEncryptedOnly)->Unit(benchmark::kMillisecond);

} // namespace

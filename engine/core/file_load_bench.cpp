// Whole-file loads of the same bytes: a plain read() of the file, the folder file system, and the
// encrypted asset archive (AES-256, deflated, as the packer writes it). Run together so the MB/s figures
// sit side by side. Beside the plain read sits the floor for the archive: the work any reader must do
// over the archive's bytes (read them, derive the keys, check the HMAC-SHA1, decrypt with AES-256-CTR
// and inflate), done with OpenSSL and zlib directly.
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_zip.h"
#include "engine/core/work_group.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zlib.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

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

constexpr size_t SaltBytes = 16;
constexpr size_t CheckBytes = 2;
constexpr size_t MacBytes = 10;
constexpr size_t KeyBytes = 32;

// The AES-256 and HMAC keys and the password check, derived from the password and the entry's salt
// (PBKDF2 with HMAC-SHA1, 1000 rounds), as each open of an encrypted entry must.
struct Keys
{
    unsigned char aes[KeyBytes];
    unsigned char mac[KeyBytes];
    unsigned char check[CheckBytes];

    bool Derive(const unsigned char* salt)
    {
        unsigned char derived[2 * KeyBytes + CheckBytes];
        if (PKCS5_PBKDF2_HMAC_SHA1(Password, static_cast<int>(std::strlen(Password)), salt,
                                   static_cast<int>(SaltBytes), 1000, sizeof(derived), derived) != 1)
            return false;
        std::memcpy(aes, derived, KeyBytes);
        std::memcpy(mac, derived + KeyBytes, KeyBytes);
        std::memcpy(check, derived + 2 * KeyBytes, CheckBytes);
        return true;
    }

    // Counter mode is its own inverse.
    bool Crypt(const unsigned char* in, size_t length, unsigned char* out) const
    {
        unsigned char counter[16] = {1};
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int written = 0;
        int last = 0;
        const bool ok = context != nullptr &&
                        EVP_DecryptInit_ex(context, EVP_aes_256_ctr(), nullptr, aes, counter) == 1 &&
                        EVP_DecryptUpdate(context, out, &written, in, static_cast<int>(length)) == 1 &&
                        EVP_DecryptFinal_ex(context, out + written, &last) == 1 &&
                        static_cast<size_t>(written + last) == length;
        EVP_CIPHER_CTX_free(context);
        return ok;
    }
};

// Reads the whole file, allocated per load like the file systems do.
bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes)
{
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0)
        return false;
    const off_t length = lseek(descriptor, 0, SEEK_END);
    lseek(descriptor, 0, SEEK_SET);
    bytes.resize(length > 0 ? static_cast<size_t>(length) : 0);
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t count = read(descriptor, bytes.data() + done, bytes.size() - done);
        if (count <= 0)
            break;
        done += static_cast<size_t>(count);
    }
    close(descriptor);
    return done == bytes.size();
}

// The floor's whole load: everything between the sealed bytes on disk and the content in memory.
bool Unseal(const std::string& path, size_t size, char*& out)
{
    std::vector<unsigned char> file;
    if (!ReadWhole(path, file) || file.size() < SaltBytes + CheckBytes + MacBytes)
        return false;
    const unsigned char* cipher = file.data() + SaltBytes + CheckBytes;
    const size_t cipherLength = file.size() - SaltBytes - CheckBytes - MacBytes;
    Keys keys;
    if (!keys.Derive(file.data()) || std::memcmp(keys.check, file.data() + SaltBytes, CheckBytes) != 0)
        return false;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    HMAC(EVP_sha1(), keys.mac, KeyBytes, cipher, cipherLength, mac, &macLength);
    if (std::memcmp(mac, cipher + cipherLength, MacBytes) != 0)
        return false;
    std::vector<unsigned char> deflated(cipherLength);
    if (!keys.Crypt(cipher, cipherLength, deflated.data()))
        return false;

    out = new char[size];
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = deflated.data();
    stream.avail_in = static_cast<uInt>(deflated.size());
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = static_cast<uInt>(size);
    const int result = inflate(&stream, Z_FINISH);
    const bool ok = result == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    return ok;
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
    // The archive's deflated entry, encrypted the way the archive's AES-256 entries are laid out:
    // salt, password check, ciphertext, then the first bytes of the HMAC-SHA1 of the ciphertext.
    std::string sealedPath;
    bool sealed = false;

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

        sealedPath = folder + "/level.sealed";
        sealed = Seal(folder + "/plain-deflated.zip", content);

        PackSmallEntries();
        smallEntries.Initialise((folder + "/small.zip").c_str(), "", Password);
    }

    // Many small encrypted entries, as the game's string tables and settings are: each pays its key
    // derivation.
    void PackSmallEntries()
    {
        int error = 0;
        zip_t* archive = zip_open((folder + "/small.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (int i = 0; i < c_smallEntries; ++i)
        {
            smallContents.push_back(MakeContent(2048 + static_cast<size_t>(i)));
            zip_source_t* source =
                zip_source_buffer(archive, smallContents.back().data(), smallContents.back().size(), 0);
            const zip_int64_t index =
                zip_file_add(archive, ("small/" + std::to_string(i) + ".xml").c_str(), source, 0);
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
            zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, Password);
        }
        if (zip_close(archive) != 0)
            std::abort();
    }

public:
    static constexpr int c_smallEntries = 200;
    std::vector<std::string> smallContents;
    Plinth::FileSystem_Zip smallEntries;

private:

    // The deflated bytes exactly as the archive holds them, sealed with OpenSSL; true once the
    // floor's own unsealing has been seen to give back the content.
    bool Seal(const std::string& archivePath, const std::string& content)
    {
        int error = 0;
        zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
        if (archive == nullptr)
            return false;
        zip_stat_t stat;
        std::vector<unsigned char> deflated;
        if (zip_stat_index(archive, 0, 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_SIZE) != 0)
        {
            deflated.resize(stat.comp_size);
            zip_file_t* entry = zip_fopen_index(archive, 0, ZIP_FL_COMPRESSED);
            if (entry == nullptr || zip_fread(entry, deflated.data(), deflated.size()) !=
                                        static_cast<zip_int64_t>(deflated.size()))
                deflated.clear();
            if (entry != nullptr)
                zip_fclose(entry);
        }
        zip_close(archive);
        if (deflated.empty())
            return false;

        std::vector<unsigned char> file(SaltBytes);
        for (size_t i = 0; i < SaltBytes; ++i)
            file[i] = static_cast<unsigned char>(i * 37 + 11);
        Keys keys;
        if (!keys.Derive(file.data()))
            return false;
        file.insert(file.end(), keys.check, keys.check + CheckBytes);
        const size_t cipherAt = file.size();
        file.resize(cipherAt + deflated.size());
        if (!keys.Crypt(deflated.data(), deflated.size(), file.data() + cipherAt))
            return false;
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int macLength = 0;
        HMAC(EVP_sha1(), keys.mac, KeyBytes, file.data() + cipherAt, deflated.size(), mac, &macLength);
        file.insert(file.end(), mac, mac + MacBytes);
        std::ofstream(sealedPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

        char* out = nullptr;
        const bool ok = Unseal(sealedPath, size, out) && std::memcmp(out, content.data(), size) == 0;
        delete[] out;
        return ok;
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

void BM_ArchiveFloor(benchmark::State& state)
{
    Fixture& fixture = Fixture::Get();
    if (!fixture.sealed)
    {
        state.SkipWithError("the sealed copy of the archive entry could not be made or read back");
        return;
    }
    for (auto _ : state)
    {
        char* out = nullptr;
        const bool ok = Unseal(fixture.sealedPath, fixture.size, out);
        benchmark::DoNotOptimize(out);
        delete[] out;
        if (!ok)
        {
            state.SkipWithError("unsealing failed");
            break;
        }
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

// Exactly `count` of the engine's workers; the game starts four (the bundle manager does).
void UseWorkers(unsigned count)
{
    Plinth::WorkGroup* group = Plinth::WorkGroup::GetInstance();
    if (group->GetNumberOfWorkerThreads() > count)
        group->CloseAllThreads();
    while (group->GetNumberOfWorkerThreads() < count)
        group->AllocateThread(0);
}

// All 200 small entries per iteration, one after another on this thread; with workers, each
// entry's key derivation is spread over them, so the figure is wall time.
void BM_ArchiveSmallEntries(benchmark::State& state)
{
    Fixture& fixture = Fixture::Get();
    UseWorkers(static_cast<unsigned>(state.range(0)));
    for (auto _ : state)
    {
        for (int i = 0; i < Fixture::c_smallEntries; ++i)
        {
            void* data = nullptr;
            unsigned int size = 0;
            bool owns = false;
            const std::string name = "small/" + std::to_string(i) + ".xml";
            if (!fixture.smallEntries.GetFileData(name.c_str(), &data, &size, owns) ||
                size != fixture.smallContents[static_cast<size_t>(i)].size())
            {
                state.SkipWithError("load failed");
                return;
            }
            delete[] static_cast<char*>(data);
        }
    }
    state.counters["entries_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Fixture::c_smallEntries,
                           benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveSmallEntries)->ArgName("workers")->Arg(4)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLoadDeflatedOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLoadEncryptedOnly)->Unit(benchmark::kMillisecond);

} // namespace

/*
 * Tests the zip file system from three sides. The ZipArchive fixture packs a folder once with the
 * asset packer and gives each test its own reader on that archive, covering lookup, passwords,
 * seeking, prefixes, damage and parallel loads. The ZipAesEntries tests flip bytes of a packed
 * entry and read archives that AesArchive assembles byte by byte, so the reader is also held
 * against data the packer did not make. The last test drives the sort and the search of the hash
 * table directly. Most loads go through the Load helper, which also checks who owns the returned
 * block.
 */
#include "engine/core/file_system_zip.h"
#include "engine/core/test_temp_folder.h"

#include "engine/core/file.h"
#include "engine/core/job.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/work_group.h"
#include "engine/core/string_hash.h"
#include "tools/asset_packer/asset_packer.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Plinth::FILE_ARCHIVE_ENTRY;
using Plinth::FileSystem_Zip;
using Plinth::IFile;
using Plinth::Job;
using Plinth::SmartPtr;
using Plinth::WorkGroup;

using Plinth::Testing::TempFolder;
using Plinth::Testing::WriteFile;

namespace
{

constexpr const char* Password = "5f98aa05479a60f63ae798db40717b1c";

std::string BigContent()
{
    std::string content;
    for (unsigned int i = 0; content.size() < 300000; ++i)
        content += "line " + std::to_string(i * 2654435761u % 1000003u) + "\n";
    return content;
}

// Starts from a null pointer and so takes the path where the file system allocates. A failure and
// an empty entry both return an empty string; pass ok to tell them apart.
std::string Load(Plinth::IFileSystem& fs, const char* name, bool* ok = nullptr)
{
    void* data = nullptr;
    unsigned int size = 0;
    bool owns = false;
    const bool loaded = fs.GetFileData(name, &data, &size, owns);
    if (ok)
        *ok = loaded;
    if (!loaded)
    {
        // A failed load must not leave a pointer that the caller might free.
        EXPECT_EQ(data, nullptr);
        return std::string();
    }
    EXPECT_TRUE(owns);
    std::string content(static_cast<char*>(data), size);
    delete[] static_cast<char*>(data);
    return content;
}

// One archive for the whole suite, made by the packer from a folder written here.
class ZipArchive : public ::testing::Test
{
protected:
    // Runs once for the suite, since the tests only read the archive. The contents cover a
    // mixed-case name, nested folders, an empty file and one large enough for partial and damaged
    // reads.
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder();
        const fs::path source = s_folder->Path() / "source";
        WriteFile(source / "Textures/A.png", "png bytes");
        WriteFile(source / "data/config.xml", "<config/>");
        WriteFile(source / "data/sub/deep.txt", "deep");
        WriteFile(source / "zero.bin", "");
        WriteFile(source / "big.txt", BigContent());
        std::string error;
        ASSERT_TRUE(AssetPacker::PackFolder(source.string(), Archive(), Password, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }
    static std::string Archive() { return (s_folder->Path() / "assets.zip").string(); }

    // Each test gets a new fixture object and thus a newly opened reader. The empty prefix makes
    // names count from the root of the archive.
    void SetUp() override { ASSERT_TRUE(m_zip.Initialise(Archive().c_str(), "", Password)); }

    static TempFolder* s_folder;
    FileSystem_Zip m_zip;
};

TempFolder* ZipArchive::s_folder = nullptr;

TEST_F(ZipArchive, LooksNamesUpWithoutRegardToCaseOrSlashes)
{
    struct Case
    {
        const char* name;
        const char* content;
    };
    // A null content marks a name that must not be found. "A.png" is one of them because the hash
    // covers the whole path, not just the last part.
    const Case cases[] = {
        {"Textures/A.png", "png bytes"},
        {"textures\\a.png", "png bytes"},
        {"TEXTURES/a.PNG", "png bytes"},
        {"data/config.xml", "<config/>"},
        {"Data\\Sub\\Deep.TXT", "deep"},
        {"textures/b.png", nullptr},
        {"A.png", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_zip.FileExists(c.name), c.content != nullptr);
        // A missing name must give 0xFFFFFFFF, not 0, which is the size of an empty file.
        EXPECT_EQ(m_zip.FileSize(c.name), c.content ? std::string(c.content).size() : 0xFFFFFFFFu);
        bool ok = false;
        const std::string loaded = Load(m_zip, c.name, &ok);
        EXPECT_EQ(ok, c.content != nullptr);
        if (c.content)
        {
            EXPECT_EQ(loaded, c.content);
        }
    }
    EXPECT_EQ(Load(m_zip, "big.txt"), BigContent());
}

TEST_F(ZipArchive, WrongOrMissingPasswordIsRefused)
{
    // A wrong password, an empty one and none at all must end the same way.
    for (const char* password : {"00000000000000000000000000000000", "", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(password ? password : "(null)");
        FileSystem_Zip locked;
        // Succeeds with any password, because opening the archive only reads its directory; the
        // password first matters when contents are read.
        ASSERT_TRUE(locked.Initialise(Archive().c_str(), "", password));
        // The directory is not encrypted, the contents are.
        EXPECT_TRUE(locked.FileExists("big.txt"));
        bool ok = true;
        Load(locked, "big.txt", &ok);
        EXPECT_FALSE(ok);
        // Repeats the refusal with a caller's buffer and with OpenFile, which reach ReadEntry by
        // their own routes.
        char buffer[16];
        void* data = buffer;
        unsigned int size = sizeof(buffer);
        bool owns = true;
        EXPECT_FALSE(locked.GetFileData("Textures/A.png", &data, &size, owns));
        EXPECT_EQ(locked.OpenFile("Textures/A.png", 0), nullptr);
    }
}

TEST_F(ZipArchive, OpensOnlyForReading)
{
    // Reading is mode 0, and the mode is compared as a whole, so each other value fails even
    // though the entry exists.
    for (unsigned int mode : {1u, 2u, 3u, 4u, 5u, 7u, 8u})
        EXPECT_EQ(m_zip.OpenFile("Textures/A.png", mode), nullptr) << "mode " << mode;
    EXPECT_EQ(m_zip.OpenFile("missing", 0), nullptr);
    EXPECT_FALSE(m_zip.RemoveDirectory("data"));
}

TEST_F(ZipArchive, SeeksLikeStdioAndReachTheEnd)
{
    std::unique_ptr<IFile> file(m_zip.OpenFile("data/config.xml", 0));
    ASSERT_NE(file, nullptr);
    const unsigned int size = file->Size();
    ASSERT_EQ(size, 9u);
    struct Step
    {
        unsigned int origin;
        int offset;
        bool result;
        unsigned int position;
    };
    // The steps build on each other, as each starts where the last one ended. Start -5 is refused
    // but clamps to 0, so Current 4 lands on 4; Current 100 would be 104 and stops at 9 with
    // false.
    const Step steps[] = {
        {Plinth::FileSeekMode::End, 0, true, size},        {Plinth::FileSeekMode::End, -3, true, size - 3},
        {Plinth::FileSeekMode::Start, -5, false, 0},       {Plinth::FileSeekMode::Current, 4, true, 4},
        {Plinth::FileSeekMode::Current, 100, false, size}, {Plinth::FileSeekMode::End, 1, false, size},
        {Plinth::FileSeekMode::End, -100, false, 0},       {Plinth::FileSeekMode::Start, 2, true, 2},
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(file->Seek(step.origin, step.offset, true), step.result)
            << step.origin << " " << step.offset;
        EXPECT_EQ(file->Tell(), step.position) << step.origin << " " << step.offset;
    }
    ASSERT_TRUE(file->Seek(Plinth::FileSeekMode::End, -3, true));
    // Zeroed, so that the three bytes the short read delivers from position 6 form a terminated
    // string.
    char tail[8] = {};
    EXPECT_FALSE(file->Read(tail, 8)) << "asked for more than was left";
    EXPECT_EQ(std::string(tail), "g/>");
    EXPECT_EQ(file->Tell(), size);
    EXPECT_FALSE(file->Write("x", 1));
    EXPECT_TRUE(file->Close());
}

TEST_F(ZipArchive, EmptyEntryLoadsAndOpens)
{
    bool ok = false;
    EXPECT_EQ(Load(m_zip, "zero.bin", &ok), "");
    EXPECT_TRUE(ok);
    std::unique_ptr<IFile> file(m_zip.OpenFile("zero.bin", 0));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size(), 0u);
    char byte;
    // Reading nothing succeeds even at the end, where a single byte already fails. The end of an
    // empty file is position 0, so seeking there succeeds too.
    EXPECT_TRUE(file->Read(&byte, 0));
    EXPECT_FALSE(file->Read(&byte, 1));
    EXPECT_TRUE(file->Seek(Plinth::FileSeekMode::End, 0, true));
}

TEST_F(ZipArchive, CallerBufferGetsAtMostItsSize)
{
    char buffer[16] = {};
    void* data = buffer;
    // Capacity on the way in, delivered count on the way out. owns starts as true to prove that
    // the call clears it.
    unsigned int size = sizeof(buffer);
    bool owns = true;
    ASSERT_TRUE(m_zip.GetFileData("big.txt", &data, &size, owns));
    EXPECT_EQ(size, 16u);
    EXPECT_FALSE(owns);
    EXPECT_EQ(data, buffer);
    EXPECT_EQ(std::string(buffer, 16), BigContent().substr(0, 16));
}

TEST_F(ZipArchive, PrefixServesOneSubFolder)
{
    // All three spellings are normalised to "data/" by Initialise.
    for (const char* prefix : {"data", "data/", "data\\"})
    {
        SCOPED_TRACE(prefix);
        FileSystem_Zip sub;
        ASSERT_TRUE(sub.Initialise(Archive().c_str(), prefix, Password));
        EXPECT_EQ(Load(sub, "config.xml"), "<config/>");
        EXPECT_EQ(Load(sub, "SUB/deep.txt"), "deep");
        EXPECT_FALSE(sub.FileExists("Textures/A.png"));
        // Hashes are taken from the name below the prefix, so the full name no longer matches.
        EXPECT_FALSE(sub.FileExists("data/config.xml"));
    }
}

TEST_F(ZipArchive, NamesThatWouldLeaveTheMountAreRefused)
{
    // "Textures/../big.txt" would resolve to an existing entry, yet it is refused for its form.
    for (const char* name : {"../big.txt", "/big.txt", "Textures/../big.txt", "C:big.txt"})
    {
        EXPECT_FALSE(m_zip.FileExists(name)) << name;
        EXPECT_EQ(m_zip.OpenFile(name, 0), nullptr) << name;
    }
}

TEST_F(ZipArchive, DamagedArchivesAreRefused)
{
    std::ifstream in(Archive(), std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TempFolder folder;
    struct Damage
    {
        const char* what;
        std::string bytes;
        bool indexSurvives;
    };
    std::string flipped = good;
    // Inside the compressed bytes of an entry, past its local header, the AES salt and the password check.
    const size_t header = good.find("big.txt") - 30;
    // Reads a little-endian 16-bit header field. Offset 26 holds the length of the name and 28
    // that of the extra fields.
    const auto field = [&good, header](size_t at)
    {
        return static_cast<unsigned char>(good[header + at]) |
               static_cast<unsigned char>(good[header + at + 1]) << 8;
    };
    // Skips the fixed header, the name and extra fields, 16 bytes of salt and 2 of password check,
    // then goes 1000 bytes into the encrypted data.
    const size_t dataOffset = header + 30 + field(26) + field(28) + 16 + 2 + 1000;
    flipped[dataOffset] = static_cast<char>(flipped[dataOffset] ^ 0x5a);
    // A zip's directory sits at its end, so cutting the file in half loses it and no name is
    // found. The flipped byte leaves the directory intact: the name is still listed, and only
    // reading the contents uncovers the damage.
    const Damage damages[] = {
        {"truncated", good.substr(0, good.size() / 2), false},
        {"garbage", std::string(4096, 'Z'), false},
        {"empty", std::string(), false},
        {"flipped data byte", flipped, true},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.what);
        const fs::path path = folder.Path() / "damaged.zip";
        WriteFile(path, damage.bytes);
        FileSystem_Zip zip;
        // The result is not checked, as the cases differ in whether the archive opens. What must
        // hold for each is that no contents come out.
        zip.Initialise(path.c_str(), "", Password);
        EXPECT_EQ(zip.FileExists("big.txt"), damage.indexSurvives);
        bool ok = true;
        Load(zip, "big.txt", &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(zip.OpenFile("big.txt", 0), nullptr);
    }
    FileSystem_Zip missing;
    // A path that does not exist fails in Initialise itself.
    EXPECT_FALSE(missing.Initialise((folder.Path() / "none.zip").c_str(), "", Password));
    EXPECT_FALSE(missing.FileExists("big.txt"));
}

TEST_F(ZipArchive, ThreadsLoadEntriesAtTheSameTime)
{
    const std::string expected = BigContent();
    std::vector<std::thread> threads;
    // One slot per thread, so the counts need no lock. The vector keeps its size while the threads
    // run.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [this, t, &expected, &failures]
            {
                for (int i = 0; i < 8; ++i)
                {
                    // Alternates a large and a small entry, so loads of different length overlap
                    // on the one reader.
                    if (Load(m_zip, i % 2 ? "big.txt" : "data/config.xml") !=
                        (i % 2 ? expected : "<config/>"))
                        ++failures[t];
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

// Reads of AES entries at once from plain threads and from inside worker jobs, while the key
// derivation of each is spread over the same workers.
TEST_F(ZipArchive, ConcurrentReadsShareTheEngineWorkers)
{
    // The group is a shared instance that may already have workers, so threads are added only up
    // to four.
    WorkGroup* group = WorkGroup::GetInstance();
    while (group->GetNumberOfWorkerThreads() < 4)
        group->AllocateThread(0);
    const std::string expected = BigContent();
    // Loads the three entries in turn, four times each, and returns the number of mismatches. It
    // refers to expected and to the fixture, so both must outlive the threads and jobs that run
    // it.
    const auto readAll = [this, &expected]
    {
        int failures = 0;
        for (int i = 0; i < 12; ++i)
        {
            const char* name = i % 3 == 0 ? "big.txt" : i % 3 == 1 ? "data/config.xml" : "data/sub/deep.txt";
            const std::string want = i % 3 == 0 ? expected : i % 3 == 1 ? "<config/>" : "deep";
            if (Load(m_zip, name) != want)
                ++failures;
        }
        return failures;
    };
    // Runs the reads on a worker. m_failures starts at -1, so a job whose Begin did not run is not
    // taken for a success.
    class ReadJob : public Job
    {
    public:
        explicit ReadJob(const std::function<int()>& read) : m_read(read) {}
        void Begin() override { m_failures = m_read(); }
        std::function<int()> m_read;
        int m_failures = -1;
    };
    // Keeps a reference to each job beside the queue's, since the result is read after the job is
    // done.
    std::vector<SmartPtr<ReadJob>> jobs;
    for (int n = 0; n < 3; ++n)
    {
        jobs.emplace_back(new ReadJob(readAll));
        group->QueueJob(SmartPtr<Job>(jobs.back().GetPtr()));
    }
    std::vector<std::thread> threads;
    std::vector<int> failures(4, -1);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures, &readAll] { failures[t] = readAll(); });
    for (std::thread& thread : threads)
        thread.join();
    for (SmartPtr<ReadJob>& job : jobs)
    {
        // The result may be read only after this wait; before it the worker may still be writing.
        job->WaitUntilDone();
        EXPECT_EQ(0, job->m_failures);
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    jobs.clear();
    group->CloseAllThreads();
}

// Every AES entry's authentication code is checked, also for an entry too small to carry a CRC,
// which the packer writes in the AE-2 form.
TEST(ZipAesEntries, ADamagedSmallEntryIsRefused)
{
    TempFolder folder;
    WriteFile(folder.Path() / "source/tiny.txt", "small");
    const std::string archive = (folder.Path() / "tiny.zip").string();
    std::string error;
    ASSERT_TRUE(AssetPacker::PackFolder((folder.Path() / "source").string(), archive, Password, &error)) << error;
    std::ifstream in(archive, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    {
        // The untouched archive must load first; otherwise the refusals below would prove nothing
        // about the flipped bytes.
        FileSystem_Zip zip;
        ASSERT_TRUE(zip.Initialise(archive.c_str(), "", Password));
        EXPECT_EQ(Load(zip, "tiny.txt"), "small");
    }
    // The entry's stored bytes: past the local header, its name and its extra fields, then the
    // 16-byte salt and the 2-byte password check; the last ten bytes are the authentication code.
    const auto field = [&good](size_t at)
    { return static_cast<unsigned char>(good[at]) | static_cast<unsigned char>(good[at + 1]) << 8; };
    // The compressed size is a 32-bit field at offset 18, joined here from its two halves, low
    // half first. The single entry starts the file, so offsets count from 0.
    const size_t compressed = field(18) | static_cast<size_t>(field(20)) << 16;
    const size_t data = 30 + field(26) + field(28);
    // Makes sure there is at least one encrypted byte between the password check and the
    // authentication code.
    ASSERT_GT(compressed, 16u + 2u + 10u);
    // Flips one bit at a time in the encrypted bytes and then in the authentication code itself.
    // The archive is rebuilt from the good copy each time, so damages do not add up.
    for (size_t at = data + 18; at < data + compressed; ++at)
    {
        std::string damaged = good;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        WriteFile(folder.Path() / "damaged.zip", damaged);
        FileSystem_Zip zip;
        // Still opens, because the directory is untouched.
        ASSERT_TRUE(zip.Initialise((folder.Path() / "damaged.zip").c_str(), "", Password));
        bool ok = true;
        Load(zip, "tiny.txt", &ok);
        EXPECT_FALSE(ok) << "byte " << at - data << " of the entry flipped";
    }
}

namespace
{
// An archive of one WinZip-AES entry written here, apart from the packer and libzip: the
// keys by PBKDF2, the cipher in counter mode with the format's little-endian counter, the
// authentication code by HMAC-SHA1, all through OpenSSL.
std::string AesArchive(const std::string& name, const std::string& content, bool deflated, int vendorVersion,
                       uint32_t crcField, const std::string& password = Password)
{
    // Transformed step by step: plain, then deflated if asked for, then encrypted in place. The
    // authentication code is taken last, over the encrypted bytes.
    std::string payload = content;
    if (deflated)
    {
        z_stream stream{};
        // Negative window bits produce raw deflate data without the zlib header and trailer, as
        // zip entries hold it.
        deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // deflateBound gives room for the worst case, so a single call with Z_FINISH completes the
        // stream. The string is then cut to the real length.
        payload.assign(deflateBound(&stream, content.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
        stream.avail_in = static_cast<uInt>(content.size());
        stream.next_out = reinterpret_cast<Bytef*>(payload.data());
        stream.avail_out = static_cast<uInt>(payload.size());
        EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
        payload.resize(stream.total_out);
        deflateEnd(&stream);
    }
    // A fixed salt makes the archive the same on each run.
    unsigned char salt[16];
    for (int i = 0; i < 16; ++i)
        salt[i] = static_cast<unsigned char>(i * 37 + 11);
    // 66 derived bytes: 32 for the cipher key, 32 for the authentication key and 2 for the
    // password check.
    unsigned char keys[66];
    PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt, 16, 1000, 66, keys);
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    // Single-block encryption is applied to the counters by hand, because OpenSSL's own counter
    // mode counts big-endian while this format counts little-endian.
    EVP_EncryptInit_ex(cipher, EVP_aes_256_ecb(), nullptr, keys, nullptr);
    EVP_CIPHER_CTX_set_padding(cipher, 0);
    // The last block may be partial: 5000 bytes take 313 blocks, and the last covers only 8 bytes.
    for (size_t block = 0; block * 16 < payload.size(); ++block)
    {
        unsigned char counter[16] = {};
        // Counting starts at 1, lowest byte first. Block 255 therefore uses counter 256, written
        // as the bytes 0, 1.
        for (int i = 0; i < 8; ++i)
            counter[i] = static_cast<unsigned char>((block + 1) >> (8 * i));
        unsigned char stream[16];
        int produced = 0;
        EVP_EncryptUpdate(cipher, stream, &produced, counter, 16);
        for (size_t i = 0; i < 16 && block * 16 + i < payload.size(); ++i)
            payload[block * 16 + i] = static_cast<char>(payload[block * 16 + i] ^ stream[i]);
    }
    EVP_CIPHER_CTX_free(cipher);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    HMAC(EVP_sha1(), keys + 32, 32, reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), mac,
         &macLength);
    // Salt, password check, encrypted bytes and the first 10 of the 20 bytes of the HMAC. This
    // adds 28 bytes, so 5000 stored bytes become 5028.
    const std::string stored = std::string(reinterpret_cast<char*>(salt), 16) +
                               std::string(reinterpret_cast<char*>(keys + 64), 2) + payload +
                               std::string(reinterpret_cast<char*>(mac), 10);

    // Appends the low byte first, as zip fields require: 0x9901 becomes 01 99.
    const auto u16 = [](std::string& out, unsigned value)
    {
        out.push_back(static_cast<char>(value & 0xFF));
        out.push_back(static_cast<char>((value >> 8) & 0xFF));
    };
    const auto u32 = [&u16](std::string& out, uint32_t value)
    {
        u16(out, value & 0xFFFF);
        u16(out, value >> 16);
    };
    std::string extra;
    u16(extra, 0x9901);
    // The length of what follows: 2 bytes of version, 2 of "AE", 1 of key strength and 2 of
    // method.
    u16(extra, 7);
    u16(extra, static_cast<unsigned>(vendorVersion));
    extra += "AE";
    extra.push_back(3); // AES-256
    // The real compression method goes here, because the header's own method field holds 99 for
    // AES.
    u16(extra, deflated ? 8 : 0);
    // The run of fields that the local header and the directory entry have in common, in the same
    // order. The compressed size counts salt, check and code; the other size is that of the plain
    // content.
    const auto common = [&](std::string& out)
    {
        u16(out, 51);   // version needed
        u16(out, 1);    // encrypted
        u16(out, 99);   // the AES method
        u16(out, 0);    // time
        // Month 1 shifted left by 5 plus day 1, with year 0 standing for 1980.
        u16(out, 0x21); // date
        u32(out, crcField);
        u32(out, static_cast<uint32_t>(stored.size()));
        u32(out, static_cast<uint32_t>(content.size()));
        u16(out, static_cast<unsigned>(name.size()));
        u16(out, static_cast<unsigned>(extra.size()));
    };
    std::string zip;
    u32(zip, 0x04034b50);
    common(zip);
    zip += name + extra + stored;
    // Taken before the directory is appended, as the end record must give the offset where it
    // starts.
    const uint32_t directory = static_cast<uint32_t>(zip.size());
    u32(zip, 0x02014b50);
    u16(zip, 51); // made by
    common(zip);
    u16(zip, 0); // comment
    u16(zip, 0); // disk
    u16(zip, 0); // internal attributes
    u32(zip, 0); // external attributes
    u32(zip, 0); // local header at the start
    zip += name + extra;
    // Measured before the end record is written, so that it covers the directory alone.
    const uint32_t directorySize = static_cast<uint32_t>(zip.size()) - directory;
    u32(zip, 0x06054b50);
    u16(zip, 0);
    u16(zip, 0);
    // The number of entries on this disk, followed by the number in total.
    u16(zip, 1);
    u16(zip, 1);
    u32(zip, directorySize);
    u32(zip, directory);
    u16(zip, 0);
    return zip;
}
} // namespace

// Archives of other zip tools: the AE-2 form carries no CRC (its field is zero) and relies on the
// authentication code alone; the AE-1 form keeps the CRC, which is checked too.
TEST(ZipAesEntries, BothFormsOfOtherToolsAreRead)
{
    const std::string content = BigContent().substr(0, 5000);
    // Computed over the plain content, not over the deflated or encrypted bytes.
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    struct Case
    {
        const char* what;
        bool deflate;
        int vendorVersion;
        uint32_t crcField;
        bool readable;
    };
    // The last case differs from a good archive by one bit of the CRC field. Its authentication
    // code still matches, so only the CRC check can refuse it.
    const Case cases[] = {
        {"AE-2 deflated, no CRC", true, 2, 0, true},
        {"AE-2 stored, no CRC", false, 2, 0, true},
        {"AE-1 deflated with its CRC", true, 1, crc, true},
        {"AE-1 with a wrong CRC", true, 1, crc ^ 1u, false},
    };
    TempFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path path = folder.Path() / "other.zip";
        WriteFile(path, AesArchive("notes/readme.txt", content, c.deflate, c.vendorVersion, c.crcField));
        FileSystem_Zip zip;
        ASSERT_TRUE(zip.Initialise(path.c_str(), "", Password));
        ASSERT_TRUE(zip.FileExists("notes/readme.txt"));
        bool ok = false;
        const std::string loaded = Load(zip, "notes/readme.txt", &ok);
        EXPECT_EQ(ok, c.readable);
        if (c.readable)
        {
            EXPECT_EQ(loaded, content);
        }
        // A part of the entry needs no CRC: it is authenticated, decrypted and inflated as far as
        // the buffer goes.
        char part[100];
        void* data = part;
        unsigned int size = sizeof(part);
        bool owns = true;
        // Must succeed in all four cases, including the wrong CRC, since a CRC over the whole
        // content cannot be checked against its first 100 bytes.
        ASSERT_TRUE(zip.GetFileData("notes/readme.txt", &data, &size, owns));
        EXPECT_EQ(std::string(part, sizeof(part)), content.substr(0, sizeof(part)));
        FileSystem_Zip wrong;
        // Opens as usual; the refusal comes with the load below.
        ASSERT_TRUE(wrong.Initialise(path.c_str(), "", "not the password"));
        Load(wrong, "notes/readme.txt", &ok);
        EXPECT_FALSE(ok);
    }

    // A password longer than a hash block is hashed first, as HMAC keys are.
    const std::string longPassword(100, 'k');
    // 100 characters exceed the 64-byte block of SHA-1. OpenSSL derives the keys on the writing
    // side, so the two derivations must agree.
    const fs::path path = folder.Path() / "long.zip";
    WriteFile(path, AesArchive("a.txt", content, true, 2, 0, longPassword));
    FileSystem_Zip zip;
    ASSERT_TRUE(zip.Initialise(path.c_str(), "", longPassword.c_str()));
    EXPECT_EQ(Load(zip, "a.txt"), content);
}

TEST(FileArchiveTable, SortsStablyAndFindsByHash)
{
    // The third field records the original position, so the order after sorting can be read from
    // it.
    FILE_ARCHIVE_ENTRY entries[] = {{30, 0, 0}, {10, 0, 1},          {20, 0, 2},
                                    {10, 0, 3}, {0xF0000000u, 0, 4}, {5, 0, 5}};
    Plinth::FileArc_Sort(entries, 0, 5);
    // The two records with hash 10 stay in the order 1, 3, which shows the sort is stable.
    // 0xF0000000 comes last, as it would not if hashes were compared as signed numbers.
    const unsigned int order[] = {5, 1, 3, 2, 0, 4};
    for (unsigned int i = 0; i < 6; ++i)
        EXPECT_EQ(entries[i].index, order[i]);
    for (unsigned int hash : {5u, 20u, 30u, 0xF0000000u})
    {
        FILE_ARCHIVE_ENTRY* found = Plinth::FileArc_FindEntry(entries, 6, hash);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->hash, hash);
    }
    // Two records share this hash and either may be returned, so only the hash is compared.
    EXPECT_EQ(Plinth::FileArc_FindEntry(entries, 6, 10)->hash, 10u);
    EXPECT_EQ(Plinth::FileArc_FindEntry(entries, 6, 11), nullptr);
    // With a count of 0 the records must not be looked at, even though 5 is the first of them.
    EXPECT_EQ(Plinth::FileArc_FindEntry(entries, 0, 5), nullptr);
}

} // namespace

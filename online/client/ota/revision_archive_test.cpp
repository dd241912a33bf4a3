/*
 * Builds zip files in a temporary folder and opens them through RevisionArchive and
 * MountedArchiveList, checking the bytes, sizes and positions that come back. The fixture supplies
 * a scripted client, whose library events are collected as text, and revisions whose hashes decide
 * which entries verify. Tests use the event list both ways: they look for an error code where a
 * refusal must be reported, and for an empty list where nothing should have been.
 */
#include "online/client/ota/revision_archive.h"

#include "online/client/client.h"
#include "online/client/crypto/digest.h"
#include "online/client/crypto/hash.h"
#include "online/client/ota/ota_test_files.h"
#include "online/client/ota/package_registry.h"
#include "online/client/scripted_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;
using Files = std::vector<std::pair<std::string, std::string>>;

using Aerie::Testing::AssetHash;

class RevisionArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array. Each test
        // gets its own folder, which lets file names repeat between tests.
        char pattern[] = "/tmp/revision-archive-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        m_platform = new ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "runner");
        // Stores an event as its name, a space and its meta as text, which the tests search for
        // fragments such as "errorcode":2202. The handler captures this, so the fixture must
        // outlive any event the client raises.
        m_client->SetLibraryEventHandler([this](const char* name, Aerie::IValue& meta) {
            Aerie::IString* text = meta.ToString();
            m_events.push_back(std::string(name) + " " + text->GetString());
            text->Release();
        });
    }
    void TearDown() override
    {
        m_client = nullptr;
        fs::remove_all(m_folder);
    }

    // A revision trusting exactly these files.
    StrongPtr<Aerie::PackageRevision> Revision(const Files& files)
    {
        StrongPtr<Aerie::PackageRevision> revision(
            new Aerie::PackageRevision(m_client.Get(), m_client->GetPackageSystemManager(), nullptr, 1, ""));
        for (const auto& [name, bytes] : files)
            revision->AssetHashes().push_back({name, AssetHash(name, bytes)});
        return revision;
    }

    // The zip holds files, while the revision vouches for trusted; passing different contents
    // makes verification fail. The revision made here is a temporary that the archive keeps alive
    // through its own StrongPtr. Two archives in one test need different names, since both are
    // written to the same folder.
    StrongPtr<Aerie::RevisionArchive> Open(const Files& files, const Files& trusted, const char* name = "a.zip")
    {
        const fs::path path = m_folder / name;
        EXPECT_TRUE(Aerie::Testing::WriteZip(path, files));
        StrongPtr<Aerie::RevisionArchive> archive(new Aerie::RevisionArchive(m_client.Get(), Revision(trusted).Get()));
        EXPECT_TRUE(archive->Open(path.c_str(), nullptr, nullptr));
        return archive;
    }

    static std::string ReadAll(Aerie::IPlatformFile* file)
    {
        std::string bytes(file->Length(), '\0');
        // Cutting to the count Read returned makes a short read show up as a shorter string,
        // instead of one padded with NULs.
        bytes.resize(file->Read(file->Length(), bytes.data(), file->Length()));
        return bytes;
    }

    fs::path m_folder;
    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    std::vector<std::string> m_events;
};

TEST_F(RevisionArchiveTest, EveryEntryReadsAndVerifiesByItsFoldedPath)
{
    const Files files = {{"levels/one.bin", std::string(100, 'a')},
                         {"levels/Two.bin", "two"},
                         {"music/theme.ogg", std::string(70000, 'm')}};
    StrongPtr<Aerie::RevisionArchive> archive = Open(files, files);
    EXPECT_EQ(archive->GetEntryCount(), 3u);
    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(archive->FileExists(name.c_str()));
        EXPECT_EQ(archive->FileSize(name.c_str()), bytes.size());
        // OpenFile already returns a reference for the caller, so Adopt takes that one over
        // without adding another.
        StrongPtr<Aerie::IPlatformFile> file = StrongPtr<Aerie::IPlatformFile>::Adopt(archive->OpenFile(name.c_str(), 1));
        ASSERT_TRUE(file);
        EXPECT_TRUE(ReadAll(file.Get()) == bytes);
    }
    EXPECT_TRUE(archive->FileExists("LEVELS\\ONE.BIN"));
    EXPECT_FALSE(archive->FileExists("levels/three.bin"));
    EXPECT_EQ(archive->FileSize("levels/three.bin"), 0xFFFFFFFFu);
    EXPECT_EQ(archive->OpenFile("levels/one.bin", 10), nullptr) << "only reading is served";
    EXPECT_TRUE(m_events.empty());

    StrongPtr<Aerie::IPlatformFile> file = StrongPtr<Aerie::IPlatformFile>::Adopt(archive->OpenFile("levels/one.bin", 1));
    ASSERT_TRUE(file);
    // Ten bytes before the end of 100 is 90, so the 20-byte read gets only the 10 that are left.
    // Seeking back 500 from there stops at 0 rather than going negative.
    EXPECT_EQ(file->Seek(-10, Aerie::FILESEEK_END), 90);
    char tail[20];
    EXPECT_EQ(file->Read(20, tail, sizeof tail), 10u);
    EXPECT_EQ(file->Seek(-500, Aerie::FILESEEK_CURRENT), 0);
    EXPECT_EQ(file->Write(3, "abc"), 0u);
    file->Close();
    EXPECT_FALSE(file->IsOpen());
}

// Hosts pass the origins as numbers: 0 from the current position, 1 from the start, 2 from the end;
// any other keeps the position.
TEST_F(RevisionArchiveTest, SeekTakesEachOriginByItsNumber)
{
    const Files files = {{"levels/one.bin", std::string(100, 'a')}};
    StrongPtr<Aerie::RevisionArchive> archive = Open(files, files);
    StrongPtr<Aerie::IPlatformFile> file = StrongPtr<Aerie::IPlatformFile>::Adopt(archive->OpenFile("levels/one.bin", 1));
    ASSERT_TRUE(file);
    struct Case
    {
        int64_t offset;
        int32_t origin;
        int64_t position;
    };
    // Each row starts where the one before it ended.
    const Case cases[] = {{30, 1, 30}, {5, 0, 35}, {-10, 2, 90}, {-20, 0, 70}, {4, 1, 4}, {-9, 0, 0},
                          {0, 2, 100}, {-500, 2, 0}, {12, 1, 12}, {40, 7, 12}, {-1, -1, 12}};
    // From 4, an offset of -9 would give -5 and is held at 0; -500 from the end would give -400
    // and is held at 0 too. Origins 7 and -1 leave the position at 12, whatever the offset.
    for (const Case& c : cases)
    {
        EXPECT_EQ(file->Seek(c.offset, c.origin), c.position) << c.offset << " from " << c.origin;
        EXPECT_EQ(file->Tell(), c.position);
    }
    char byte = 0;
    EXPECT_EQ(file->Read(1, &byte, 1), 1u);
    EXPECT_EQ(file->Tell(), 13);
}

TEST_F(RevisionArchiveTest, EntriesThatCannotBeHandedOut)
{
    const Files files = {{"levels/one.bin", std::string(100, 'a')}, {"levels/two.bin", "two"}};
    // The definition knows another "two.bin".
    StrongPtr<Aerie::RevisionArchive> archive = Open(files, {files[0], {"levels/two.bin", "tw0"}});
    // "two" and "tw0" have the same length, so a size comparison cannot tell them apart and the
    // refusal has to come from the digest.
    EXPECT_EQ(archive->OpenFile("levels/two.bin", 1), nullptr);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_NE(m_events[0].find("aerie.file_system.error"), std::string::npos);
    EXPECT_NE(m_events[0].find("\"errorcode\":2202"), std::string::npos) << m_events[0];

    // An entry stated over the limit is refused before it is read; the archive stays usable.
    m_events.clear();
    // The limit is inclusive: the 100-byte entry is refused at 99 and opens at 100.
    archive->SetMaxEntrySize(99);
    EXPECT_EQ(archive->OpenFile("levels/one.bin", 1), nullptr);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_NE(m_events[0].find("\"errorcode\":2201"), std::string::npos) << m_events[0];
    archive->SetMaxEntrySize(100);
    StrongPtr<Aerie::IPlatformFile> file = StrongPtr<Aerie::IPlatformFile>::Adopt(archive->OpenFile("levels/one.bin", 1));
    EXPECT_TRUE(file);

    // Archives that do not open.
    m_events.clear();
    // One archive object is tried on all three files, so a failed Open must leave it fit for
    // another attempt.
    StrongPtr<Aerie::RevisionArchive> missing(new Aerie::RevisionArchive(m_client.Get(), Revision({}).Get()));
    EXPECT_FALSE(missing->Open((m_folder / "none.zip").c_str(), nullptr, nullptr));
    // A zip end record on its own: 4 signature bytes and 18 zero bytes. That is a well-formed
    // archive with no entries, so it is refused for another reason than the junk file.
    std::ofstream(m_folder / "empty.zip", std::ios::binary) << std::string("PK\x05\x06", 4) << std::string(18, '\0');
    EXPECT_FALSE(missing->Open((m_folder / "empty.zip").c_str(), nullptr, nullptr));
    std::ofstream(m_folder / "junk.zip", std::ios::binary) << "not a zip at all";
    EXPECT_FALSE(missing->Open((m_folder / "junk.zip").c_str(), nullptr, nullptr));
    ASSERT_EQ(m_events.size(), 3u);
    EXPECT_NE(m_events[0].find("\"errorcode\":2200"), std::string::npos) << m_events[0];
    EXPECT_NE(m_events[1].find("has no entries"), std::string::npos) << m_events[1];
    EXPECT_NE(m_events[2].find("\"errorcode\":2200"), std::string::npos) << m_events[2];
    EXPECT_FALSE(missing->FileExists("x"));
}

TEST_F(RevisionArchiveTest, NamesSharingAHashEachOpenToTheirOwnBytes)
{
    std::unordered_map<uint32_t, std::string> seen;
    std::string first;
    std::string second;
    // Tries names until two have the same 32-bit hash. emplace keeps the earlier name when the
    // hash is already there, so it->second and name are the colliding pair. With an evenly spread
    // hash that takes tens of thousands of names, not billions.
    for (uint32_t i = 0; first.empty(); ++i)
    {
        const std::string name = "assets/f" + std::to_string(i);
        const auto [it, added] = seen.emplace(Aerie::HashPathNoCase(name.c_str()), name);
        if (!added)
        {
            first = it->second;
            second = name;
        }
    }
    const Files files = {{first, "bytes of the first"}, {second, "bytes of the second"}};
    StrongPtr<Aerie::RevisionArchive> archive = Open(files, files);
    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE(name);
        StrongPtr<Aerie::IPlatformFile> file = StrongPtr<Aerie::IPlatformFile>::Adopt(archive->OpenFile(name.c_str(), 1));
        ASSERT_TRUE(file);
        EXPECT_EQ(ReadAll(file.Get()), bytes);
    }
    // The path is part of the digest, so checking the bytes of the wrong entry of the pair would
    // have failed and left an event.
    EXPECT_TRUE(m_events.empty());
}

TEST_F(RevisionArchiveTest, TheListServesAPathFromTheFirstArchiveByPriority)
{
    const Files low = {{"shared.txt", "low"}, {"low.txt", "only low"}};
    const Files high = {{"shared.txt", "high"}};
    StrongPtr<Aerie::RevisionArchive> lowArchive = Open(low, low, "low.zip");
    StrongPtr<Aerie::RevisionArchive> highArchive = Open(high, high, "high.zip");
    StrongPtr<Aerie::MountedArchiveList> list(new Aerie::MountedArchiveList());
    list->Add(lowArchive.Get(), 1, 0);
    // Priority 1 goes ahead of 0, although this archive is added last. Both hold shared.txt, so
    // the bytes tell which one answered.
    list->Add(highArchive.Get(), 2, 1);
    StrongPtr<Aerie::IPlatformFile> file = StrongPtr<Aerie::IPlatformFile>::Adopt(list->OpenFile("shared.txt", 1));
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadAll(file.Get()), "high");
    EXPECT_EQ(list->FileSize("low.txt"), 8u);
    EXPECT_TRUE(list->FileExists("low.txt"));
    // Remove takes the mount hash given to Add, not a position: 2 is the high archive, and 7 below
    // matches none and changes nothing.
    list->Remove(2);
    file = StrongPtr<Aerie::IPlatformFile>::Adopt(list->OpenFile("shared.txt", 1));
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadAll(file.Get()), "low");
    list->Remove(7);
    EXPECT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(list->FileSize("none"), 0xFFFFFFFFu);
}

} // namespace

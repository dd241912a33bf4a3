/*
 * Checks how names turn into file contents: through the process-wide manager and its mounts,
 * directly on each kind of file system, and in the path and folder functions. Small helpers build
 * memory mounts and return loaded data as text, so most tests compare short strings that tell
 * which mount answered. Tests using the manager share its one mount list, which the fixture
 * empties before and after each of them. The tests on single file systems bypass the manager and
 * repeat the same steps on a folder, an archive and two memory systems filled by different calls.
 */
#include "engine/core/file.h"
#include "engine/core/test_temp_folder.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/file_system_package.h"
#include "engine/core/file_system_zip.h"
#include "engine/core/package_service.h"
#include "engine/core/string_hash.h"
#include "tools/asset_packer/asset_packer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Plinth::AsciiString;
using Plinth::File;
using Plinth::FileSystem_BasicMemFS;
using Plinth::FileSystem_Direct;
using Plinth::FileSystem_Zip;
using Plinth::IFile;
using Plinth::IFileSystem;

using Plinth::Testing::TempFolder;
using Plinth::Testing::WriteFile;

namespace
{

// The same string goes to the packer and to the zip mounts, so the archives built here are opened
// with the password that made them.
constexpr const char* ArchivePassword = "c3689f258d6cc9b9f48a6237e1ac3fd4";

// Reads through the standard library instead of the engine, so a check of what was written does
// not depend on the code under test. A file that cannot be opened gives an empty string, which
// fails a comparison with real content.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Hashes the name without its terminator. Mounting and lookup both go through here, so equal names
// give equal ids.
unsigned int MountId(const char* name)
{
    return StringHash(name, static_cast<int>(std::strlen(name)));
}

// Returns a raw pointer that the caller must pass on, either to the manager or to a unique_ptr.
FileSystem_BasicMemFS* MemoryWith(std::initializer_list<std::pair<const char*, std::string>> files)
{
    auto* mem = new FileSystem_BasicMemFS();
    for (const auto& [name, content] : files)
    {
        // CreateFile takes the size first and hands back the storage, so the bytes are filled in
        // once the entry exists.
        void* buffer = mem->CreateFile(name, static_cast<int>(content.size()));
        std::memcpy(buffer, content.data(), content.size());
    }
    return mem;
}

// A failed load gives "(none)" rather than an empty string, so a missing file can be told from an
// empty one. Mount id 0 leaves the search open to more than one mount.
std::string LoadText(const char* name, unsigned int mountId = 0)
{
    File file(name, 0, mountId);
    if (!file.Load())
        return "(none)";
    // The size is passed explicitly, so the data needs no terminator and may contain zero bytes.
    return std::string(static_cast<const char*>(file.Data()), file.Size());
}

// The manager is process-wide: every test starts and ends with no mounts.
class Mounts : public ::testing::Test
{
protected:
    void SetUp() override { Manager()->ClearSystems(); }
    void TearDown() override
    {
        Manager()->ClearSystems();
        // The engine cache is set by its own call and is not one of the mounts, so it is reset
        // separately.
        Manager()->SetEngineCache(nullptr);
    }
    static FileManager* Manager() { return FileManager::GetInstance(); }
};

TEST_F(Mounts, SearchDescendsByPriorityThenByOrderOfMounting)
{
    // Each name serves as the mount's id and as the content of its "who" file, so the text that
    // was loaded leads back to the mount that supplied it.
    const char* names[] = {"A", "B", "C", "D", "E"};
    const int priorities[] = {2, 1, 2, 1, 1001};
    // Only A to D are mounted in this round; E, with priority 1001, waits for the second.
    for (int i = 0; i < 4; ++i)
        Manager()->AddSystem(MemoryWith({{"who", names[i]}}), MountId(names[i]), priorities[i]);
    // A null system must leave no trace: the expected order below has no place for it, although
    // its priority of 5 is above the others.
    Manager()->AddSystem(nullptr, 1, 5);

    // Each lookup finds the first mount in order; removing that one reveals the next.
    auto order = [&]
    {
        std::string seen;
        // Once the last mount is gone, LoadText returns "(none)". No mount has the hash of that
        // text as its id, so FindSystem returns null and the loop ends.
        while (IFileSystem* first = Manager()->FindSystem(MountId(LoadText("who").c_str())))
        {
            seen += LoadText("who");
            Manager()->RemoveSystem(first);
        }
        return seen;
    };
    // A and C share priority 2 and keep their mounting order; B and D follow with priority 1.
    EXPECT_EQ(order(), "ACBD");

    // The lambda removed every mount, so the same ids can be used again. E is mounted last this
    // time but comes first through its priority.
    for (int i = 0; i < 5; ++i)
        Manager()->AddSystem(MemoryWith({{"who", names[i]}}), MountId(names[i]), priorities[i]);
    EXPECT_EQ(order(), "EACBD");
    EXPECT_EQ(Manager()->FindSystem(MountId("A")), nullptr);
}

TEST_F(Mounts, PriorityMinusOneIsSkippedByExistsAndLoadButNotBySizeAndOpen)
{
    // This mount ranks higher but lacks the file, so the searches that do find it have to go past
    // a miss.
    Manager()->AddSystem(MemoryWith({{"other.txt", "x"}}), MountId("front"), 2);
    Manager()->AddSystem(MemoryWith({{"hidden.txt", "hidden!"}}), MountId("hidden"), -1);

    EXPECT_FALSE(Manager()->FileExists("hidden.txt", 0));
    EXPECT_FALSE(File::Exists("hidden.txt"));
    EXPECT_EQ(LoadText("hidden.txt"), "(none)");
    // Opening through File without a mount id fails, while the manager's own OpenFile below
    // succeeds for the same name.
    EXPECT_FALSE(File("hidden.txt", 0).Open());
    EXPECT_EQ(Manager()->FileSize("hidden.txt", 0), 7u);
    EXPECT_EQ(File::SizeOfFile("hidden.txt"), 7u);
    // The returned handle belongs to the caller, hence the unique_ptr. It is let go before the
    // file is opened again through its mount.
    std::unique_ptr<IFile> opened(Manager()->OpenFile("hidden.txt", 0, 0));
    EXPECT_NE(opened, nullptr);
    opened.reset();

    // Naming the mount makes it reachable in spite of its priority: exists, load and open now all
    // succeed.
    const unsigned int hidden = MountId("hidden");
    EXPECT_TRUE(File::Exists("hidden.txt", hidden));
    EXPECT_EQ(LoadText("hidden.txt", hidden), "hidden!");
    File file("hidden.txt", 0, hidden);
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.Size(), 7u);
    // A mount id restricts every lookup to that mount.
    EXPECT_FALSE(File::Exists("other.txt", hidden));
    // All bits set is the size reported for a file that was not found; 0 is left for files that
    // are empty.
    EXPECT_EQ(File::SizeOfFile("other.txt", hidden), 0xFFFFFFFFu);
}

TEST_F(Mounts, EngineCacheIsNeverSearchedByName)
{
    auto* cache = MemoryWith({{"shader.bin", "cached"}});
    Manager()->SetEngineCache(cache);
    EXPECT_EQ(Manager()->GetEngineCache(), cache);
    EXPECT_FALSE(File::Exists("shader.bin"));
    EXPECT_EQ(File::SizeOfFile("shader.bin"), 0xFFFFFFFFu);
    File file("shader.bin", 0);
    // Passing the file system to Load skips the search through the mounts, which is how cached
    // content is reached.
    EXPECT_TRUE(file.Load(cache));
    EXPECT_EQ(std::string(static_cast<const char*>(file.Data()), file.Size()), "cached");
    // Replacing the cache deletes the old one (the sanitizer build reports a leak otherwise).
    Manager()->SetEngineCache(MemoryWith({}));
    EXPECT_NE(Manager()->GetEngineCache(), nullptr);
    Manager()->RemoveSystem(Manager()->GetEngineCache()) /* not mounted: nothing happens */;
}

TEST_F(Mounts, LoadKeepsItsFirstResultAndRespectsCallerBuffers)
{
    Manager()->AddSystem(MemoryWith({{"hundred.bin", std::string(100, 'h')}, {"empty.bin", ""}}), 7, 1);

    File file("hundred.bin", 0);
    char buffer[16];
    // The buffer is smaller than the file. The load still succeeds and stops at the buffer's 16
    // bytes of the 100.
    ASSERT_TRUE(file.Load(buffer, sizeof(buffer)));
    EXPECT_EQ(file.Data(), buffer);
    EXPECT_EQ(file.Size(), 16u);
    char other[4];
    // The second call reports success but leaves this buffer unused, because the object already
    // holds data.
    EXPECT_TRUE(file.Load(other, sizeof(other)));
    EXPECT_EQ(file.Data(), buffer) << "a loaded file is not read again";
    file.Unload(); // must not free the caller's buffer
    EXPECT_EQ(file.Data(), nullptr);
    // After Unload the object can load afresh. Without a caller's buffer it takes the whole file,
    // so the size is now 100 instead of 16.
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.Size(), 100u);

    // An empty file loads successfully with size 0. The missing one below also has size 0, so only
    // the result of Load tells them apart.
    File empty("empty.bin", 0);
    EXPECT_TRUE(empty.Load());
    EXPECT_EQ(empty.Size(), 0u);

    File missing("missing.bin", 0);
    EXPECT_FALSE(missing.Load());
    EXPECT_EQ(missing.Data(), nullptr);
    EXPECT_EQ(missing.Size(), 0u);
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.IsOpen());
}

// The game's arrangement: the asset archive and the bundle folder read-only, the documents and the cache
// folders writable, mounted in this order.
TEST_F(Mounts, GameArrangementServesArchiveFirstAndWritesToSave)
{
    TempFolder root;
    // The last part of each folder's path matters: it becomes the content of the files written
    // below, so the cache folder's files read "game".
    const fs::path bundle = root.Path() / "bundle", documents = root.Path() / "documents",
                   cache = root.Path() / "caches/game", packed = root.Path() / "packed";
    WriteFile(packed / "xml/everywhere.xml", "zip");
    WriteFile(packed / "Textures/Logo.tex", "zip logo");
    std::string error;
    ASSERT_TRUE(
        AssetPacker::PackFolder(packed.string(), (bundle / "assets.zip").string(), ArchivePassword, &error))
        << error;
    for (const fs::path& folder : {bundle, documents, cache})
        WriteFile(folder / "xml/everywhere.xml", folder.filename().string());
    // The documents folder gets no copy of this file, so a lookup must fall through both mounts of
    // priority 2 to reach the bundle.
    for (const fs::path& folder : {bundle, cache})
        WriteFile(folder / "xml/no_save.xml", folder.filename().string());
    WriteFile(cache / "cache_only.txt", "game");

    Manager()->ClearSystems();
    auto* zip = new FileSystem_Zip();
    zip->Initialise((bundle / "assets.zip").c_str(), "", ArchivePassword);
    // The archive and the documents folder share priority 2. The archive wins for names found in
    // both only because it is mounted first, so the order of these blocks matters.
    Manager()->AddSystem(zip, MountId("fileZip"), 2);
    auto* base = new FileSystem_Direct();
    // The flag makes this mount read-only, while the documents and cache mounts get false. The
    // bundle must therefore stay untouched by the write further down.
    base->Initialise(bundle.c_str(), true);
    Manager()->AddSystem(base, MountId("base"), 1);
    auto* save = new FileSystem_Direct();
    save->Initialise(documents.c_str(), false);
    Manager()->AddSystem(save, MountId("save"), 2);
    auto* cacheMount = new FileSystem_Direct();
    cacheMount->Initialise(cache.c_str(), false);
    Manager()->AddSystem(cacheMount, MountId("cache"), 1);

    EXPECT_EQ(LoadText("xml/everywhere.xml"), "zip");
    // Packed as "Textures/Logo.tex": the archive finds it despite the different case and the
    // backslash.
    EXPECT_EQ(LoadText("textures\\logo.TEX"), "zip logo");
    // The bundle and the cache folder both hold this file at priority 1, and the bundle was
    // mounted earlier.
    EXPECT_EQ(LoadText("xml/no_save.xml"), "bundle");
    EXPECT_EQ(LoadText("cache_only.txt"), "game");
    EXPECT_EQ(LoadText("xml/everywhere.xml", MountId("save")), "documents");
    EXPECT_EQ(LoadText("xml/everywhere.xml", MountId("cache")), "game");

    // A write by name lands on the first mount that accepts writing: the documents folder.
    File written("progress/save.dat", Plinth::FileOpenMode::Write | Plinth::FileOpenMode::Truncate);
    ASSERT_TRUE(written.Open());
    EXPECT_TRUE(written.CanWrite());
    EXPECT_TRUE(written.Write("progress", 8));
    EXPECT_TRUE(written.Close());
    EXPECT_EQ(ReadFile(documents / "progress/save.dat"), "progress");
    // After closing, only the final name may remain, with no sibling that has "tmp" appended.
    EXPECT_FALSE(fs::exists(documents / "progress/save.dattmp"));
    EXPECT_FALSE(fs::exists(bundle / "progress"));

    // Downloaded packages go ahead of everything.
    struct Packages : Plinth::IPackageFileSource
    {
        // Knows a single name and reports 7 bytes for it. The other copies hold 3, 6, 9 and 4
        // bytes, so the size alone shows that this source answered.
        bool FileExists(const char* name) override { return std::strcmp(name, "xml/everywhere.xml") == 0; }
        unsigned int FileSize(const char* name) override { return FileExists(name) ? 7u : 0xFFFFFFFFu; }
        Plinth::IPackageFile* OpenFile(const char*, int) override { return nullptr; }
    } packages;
    Manager()->AddSystem(new Plinth::FileSystem_PackageService(&packages),
                         MountId("AeriePackageServiceFileSystem"), 1001);
    EXPECT_EQ(File::SizeOfFile("xml/everywhere.xml"), 7u);
    // The package mount was given the address of a local object. It is removed here because
    // TearDown runs only after that object has been destroyed.
    Manager()->ClearSystems();
}

// Every kind of file system answers a ten-byte file alike, seeks relative to the end included.
class EveryFileSystem : public ::testing::Test
{
protected:
    // The name only labels failures; the pointer owns the file system, as these are never handed
    // to the manager.
    struct Kind
    {
        const char* name;
        std::unique_ptr<IFileSystem> fileSystem;
    };

    void SetUp() override
    {
        const std::string content = "0123456789";
        WriteFile(m_folder.Path() / "folder/ten.bin", content);
        WriteFile(m_folder.Path() / "folder/empty.bin", "");
        // Sits one level above the mounted folder, where a name such as "../secret.txt" would lead
        // if it were followed.
        WriteFile(m_folder.Path() / "secret.txt", "outside");
        WriteFile(m_folder.Path() / "packed/ten.bin", content);
        WriteFile(m_folder.Path() / "packed/empty.bin", "");
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no test sees a partly
        // filled list of kinds.
        ASSERT_TRUE(AssetPacker::PackFolder((m_folder.Path() / "packed").string(),
                                            (m_folder.Path() / "a.zip").string(), ArchivePassword, &error))
            << error;

        auto direct = std::make_unique<FileSystem_Direct>();
        // Mounted writable, so a refused write in the tests below is due to the name and not to a
        // read-only folder.
        direct->Initialise((m_folder.Path() / "folder").c_str(), false);
        m_kinds.push_back({"folder", std::move(direct)});
        auto zip = std::make_unique<FileSystem_Zip>();
        zip->Initialise((m_folder.Path() / "a.zip").c_str(), nullptr, ArchivePassword);
        m_kinds.push_back({"archive", std::move(zip)});
        m_kinds.push_back(
            {"memory", std::unique_ptr<IFileSystem>(MemoryWith({{"ten.bin", content}, {"empty.bin", ""}}))});
        // Filled through write handles, unlike the memory system above, whose files are created at
        // their full size and then copied into.
        auto* chained = new FileSystem_BasicMemFS();
        std::unique_ptr<IFile> writer(chained->OpenFile("ten.bin", Plinth::FileOpenMode::Write));
        writer->Write(content.data(), 10);
        writer.reset();
        // The temporary handle is destroyed at once, so the file is created without a single byte
        // written.
        std::unique_ptr<IFile>(chained->OpenFile("empty.bin", Plinth::FileOpenMode::Write));
        m_kinds.push_back({"chained memory", std::unique_ptr<IFileSystem>(chained)});
    }

    // Declared before the kinds and therefore destroyed after them, so the folder is still there
    // while the file systems using it are torn down.
    TempFolder m_folder;
    std::vector<Kind> m_kinds;
};

TEST_F(EveryFileSystem, SeeksFromEveryOriginMeanTheSame)
{
    // The length of the expected text is also the number of bytes to read after the seek.
    struct Step
    {
        unsigned int origin;
        int offset;
        bool result;
        unsigned int position;
        const char* next;
    };
    // The steps run on one handle and build on each other. Reading "456" from position 4 leaves
    // the position at 7, so the next seek of -5 from the current position arrives at 2.
    const Step steps[] = {
        {Plinth::FileSeekMode::End, 0, true, 10, ""},     {Plinth::FileSeekMode::End, -3, true, 7, "789"},
        {Plinth::FileSeekMode::Start, 4, true, 4, "456"}, {Plinth::FileSeekMode::Current, -5, true, 2, "234"},
        {Plinth::FileSeekMode::Start, 10, true, 10, ""},  {Plinth::FileSeekMode::End, -10, true, 0, "012"},
    };
    for (const Kind& kind : m_kinds)
    {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<IFile> file(kind.fileSystem->OpenFile("ten.bin", 0));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Size(), 10u);
        for (const Step& step : steps)
        {
            SCOPED_TRACE(std::to_string(step.origin) + " " + std::to_string(step.offset));
            EXPECT_EQ(file->Seek(step.origin, step.offset, true), step.result);
            EXPECT_EQ(file->Tell(), step.position);
            char next[3] = {};
            const size_t expected = std::strlen(step.next);
            // At the end of the file the expected text is empty, so this asks for zero bytes, and
            // that must succeed as well.
            EXPECT_EQ(file->Read(next, static_cast<unsigned int>(expected)), true);
            EXPECT_EQ(std::string(next, expected), step.next);
        }
        EXPECT_TRUE(file->Close());
    }
}

TEST_F(EveryFileSystem, EmptyFilesLoadAsEmpty)
{
    for (const Kind& kind : m_kinds)
    {
        SCOPED_TRACE(kind.name);
        File file("empty.bin", 0);
        EXPECT_TRUE(file.Load(kind.fileSystem.get()));
        EXPECT_EQ(file.Size(), 0u);
        EXPECT_TRUE(kind.fileSystem->FileExists("empty.bin"));
        EXPECT_EQ(kind.fileSystem->FileSize("empty.bin"), 0u);
    }
}

TEST_F(EveryFileSystem, NamesThatWouldLeaveTheMountAreRefused)
{
    // The names climb out directly, climb out by way of a folder, or start at a root or with a
    // drive or scheme. The last one stays inside but is refused too, since it names the mount's
    // own root through "..".
    const char* refused[] = {"../secret.txt",
                             "..\\secret.txt",
                             "x/../../secret.txt",
                             "/etc/hostname",
                             "\\etc",
                             "C:/secret.txt",
                             "file:secret.txt",
                             "..",
                             "",
                             "ten.bin/.."};
    for (const Kind& kind : m_kinds)
    {
        SCOPED_TRACE(kind.name);
        for (const char* name : refused)
        {
            SCOPED_TRACE(name);
            EXPECT_FALSE(kind.fileSystem->FileExists(name));
            EXPECT_EQ(kind.fileSystem->FileSize(name), 0xFFFFFFFFu);
            void* data = nullptr;
            unsigned int size = 0;
            bool owns = false;
            EXPECT_FALSE(kind.fileSystem->GetFileData(name, &data, &size, owns));
            for (unsigned int mode : {0u, 3u, 4u, 8u})
                EXPECT_EQ(std::unique_ptr<IFile>(kind.fileSystem->OpenFile(name, mode)), nullptr)
                    << "mode " << mode;
            // Names such as ".." and "ten.bin/.." would point at the mount's root or above, where
            // a removal would take the fixture's files along. The checks after the loops look for
            // such damage.
            EXPECT_FALSE(kind.fileSystem->RemoveDirectory(name));
        }
        EXPECT_TRUE(kind.fileSystem->FileExists("ten.bin"));
    }
    EXPECT_EQ(ReadFile(m_folder.Path() / "secret.txt"), "outside");
    EXPECT_TRUE(fs::exists(m_folder.Path() / "folder"));
}

TEST(MountRelativePath, AcceptsOnlyNamesBelowTheRoot)
{
    struct Case
    {
        const char* name;
        bool inside;
    };
    // Two dots count only as a whole path component, so "a..b.txt" and "..a/b" pass while "a/../b"
    // fails, although it would end up inside. A colon is refused in the first component, as in
    // "C:a", but accepted later, as in "a/b:c".
    const Case cases[] = {
        {"a.txt", true},     {"a/b/c.txt", true}, {"a..b.txt", true}, {"..a/b", true}, {"./a", true},
        {"a\\b", true},      {"a/b:c", true},     {"..", false},      {"../a", false}, {"a/../b", false},
        {"a\\..\\b", false}, {"a/..", false},     {"/a", false},      {"\\a", false},  {"C:a", false},
        {"http://x", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Plinth::IsMountRelativePath(c.name), c.inside) << c.name;
    EXPECT_FALSE(Plinth::IsMountRelativePath(nullptr));
}

// Brackets make empty tokens visible: "[a][][b]" has one in the middle, while an empty result
// means no tokens at all.
std::string Joined(const std::vector<AsciiString>& tokens)
{
    std::string out;
    for (const AsciiString& token : tokens)
        out += "[" + std::string(token._GetPtr(), token.GetLength()) + "]";
    return out;
}

TEST(PathFunctions, TokenizeTakesTheFirstMatchingSeparator)
{
    // Separators are tried in list order. With "-" ahead of "--", the two dashes match one at a
    // time and leave an empty token between them, which the last argument keeps or drops.
    const char* dashes[] = {"-", "--"};
    EXPECT_EQ(Joined(Plinth::Tokenize("a--b", dashes, 2, true)), "[a][][b]");
    EXPECT_EQ(Joined(Plinth::Tokenize("a--b", dashes, 2, false)), "[a][b]");
    const char* slashes[] = {"\\", "/"};
    EXPECT_EQ(Joined(Plinth::Tokenize("/a", slashes, 2, true)), "[][a]");
    EXPECT_EQ(Joined(Plinth::Tokenize("a/", slashes, 2, true)), "[a][]");
    EXPECT_EQ(Joined(Plinth::Tokenize("", slashes, 2, true)), "[]");
    EXPECT_EQ(Joined(Plinth::Tokenize("", slashes, 2, false)), "");
    EXPECT_EQ(Joined(Plinth::Tokenize("//a\\\\b//", slashes, 2, false)), "[a][b]");
    // With the longer separator first, both dashes are taken as one, so no empty token arises even
    // though they are kept.
    const char* longFirst[] = {"--", "-"};
    EXPECT_EQ(Joined(Plinth::Tokenize("a--b", longFirst, 2, true)), "[a][b]");
}

TEST(PathFunctions, NormalizeParentConcatenateAndElements)
{
    struct Case
    {
        std::function<AsciiString()> call;
        const char* expected;
    };
    // Normalizing lets ".." cancel the component before it and keeps it when nothing is left to
    // cancel, so "a/../.." becomes "..". PathGetParent turns backslashes into slashes but resolves
    // nothing: "a/./../b" gives "a/./..".
    const Case cases[] = {
        {[] { return Plinth::PathNormalize("a//b\\c/"); }, "a/b/c"},
        {[] { return Plinth::PathNormalize("/var/a/./b/../c"); }, "var/a/c"},
        {[] { return Plinth::PathNormalize("../x"); }, "../x"},
        {[] { return Plinth::PathNormalize("a/../.."); }, ".."},
        {[] { return Plinth::PathNormalize(""); }, ""},
        {[] { return Plinth::PathConcatenate("docs", "../x"); }, "x"},
        {[] { return Plinth::PathConcatenate("docs/", "caches"); }, "docs/caches"},
        {[] { return Plinth::PathGetParent("single"); }, ""},
        {[] { return Plinth::PathGetParent("a\\b/c.txt"); }, "a/b"},
        {[] { return Plinth::PathGetParent("a/./../b"); }, "a/./.."},
        {[] { return Plinth::FixPathForLinux("A\\b"); }, "A\\b"},
    };
    for (const Case& c : cases)
    {
        const AsciiString result = c.call();
        EXPECT_EQ(std::string(result._GetPtr(), result.GetLength()), c.expected);
    }

    struct ElementCase
    {
        const char* path;
        int nameStart;
        int extensionStart;
    };
    // The extension starts at the last dot of the name, dot included: in "textures/a.b.tex" the
    // name starts at 9 and the extension at 12. Without a dot in the name it is the path's length,
    // so the dot in "docs.old/file" is passed over and the result is 13.
    const ElementCase elements[] = {
        {"textures/a.b.tex", 9, 12}, {"docs.old/file", 9, 13}, {".hidden", 0, 0}, {"", 0, 0}, {"plain", 0, 5},
        {"dir\\x.png", 4, 5},        {"dir/", 4, 4},
    };
    for (const ElementCase& e : elements)
    {
        const Plinth::PathElements result = Plinth::PathGetElements(e.path);
        EXPECT_EQ(result.nameStart, e.nameStart) << e.path;
        EXPECT_EQ(result.extensionStart, e.extensionStart) << e.path;
        EXPECT_STREQ(result.path._GetPtr(), e.path);
    }
}

TEST(FileFunctions, CreateAndRemoveFolderChains)
{
    TempFolder folder;
    const fs::path chain = folder.Path() / "a/b/c";
    // Neither "a" nor "a/b" exists yet, so a single call has to create the whole chain.
    EXPECT_TRUE(Plinth::FileFunctions::CreateDirectory(chain.c_str()));
    EXPECT_TRUE(fs::is_directory(chain));
    EXPECT_TRUE(Plinth::FileFunctions::CreateDirectory(chain.c_str())) << "an existing folder is fine";
    // Files at two depths make the removal below work through folders that are not empty.
    WriteFile(chain / "f.txt", "x");
    WriteFile(folder.Path() / "a/g.txt", "x");
    // A link inside the removed folder must not take its target along.
    WriteFile(folder.Path() / "keep/k.txt", "kept");
    fs::create_directory_symlink(folder.Path() / "keep", folder.Path() / "a/link");
    EXPECT_TRUE(Plinth::FileFunctions::RemoveDirectory((folder.Path() / "a").c_str()));
    EXPECT_FALSE(fs::exists(folder.Path() / "a"));
    EXPECT_EQ(ReadFile(folder.Path() / "keep/k.txt"), "kept");
    // Removing a folder that is already gone reports failure, whereas creating one that exists
    // reports success.
    EXPECT_FALSE(Plinth::FileFunctions::RemoveDirectory((folder.Path() / "a").c_str()));
    // A plain file in the place of the folder is an error, unlike an existing folder.
    WriteFile(folder.Path() / "file", "x");
    EXPECT_FALSE(Plinth::FileFunctions::CreateDirectory((folder.Path() / "file").c_str()));
}

} // namespace

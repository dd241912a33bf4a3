/*
 * Checks the texture manager's caching, refusal and registration against files kept in memory,
 * with no content on disk. Small texture files are written by the real texture writer, put on a
 * mount that records each whole-file load, and requested through the manager, so the load count
 * tells a cached answer from a fresh decode. The mount lasts for one test, but the manager is one
 * object for the whole process: its entries, its placeholder and its list of files already logged
 * carry over from test to test. Tests therefore use file names of their own.
 */
#include "engine/resources/texture_manager.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/image/texture_test_source.h"
#include "engine/image/texture_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Plinth;
using CD = TextureInfo::ChannelDescription;
using Bytes = std::vector<uint8_t>;

namespace
{
// Both ids are non-zero, because zero makes the manager search every mount. The fixture mounts its
// files under the first; the second is not mounted here.
constexpr unsigned c_mountId = 0x7E58u;
constexpr unsigned c_otherMountId = 0x7E59u;

// Two names whose FileStringHash is the same (found by search; the test checks it still holds).
const char c_collidingA[] = "textures/c175331.tex";
const char c_collidingB[] = "textures/c213062.tex";

const TextureInfo::PixelFormat c_argb8 =
    MakeRawFormat({{CD::CT_A, 8}, {CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}}, 4);

// Builds the bytes of a valid texture file by writing a uniformly filled source to a temporary
// memory file. The tests tell textures apart by pointer, so the pixel values do not matter.
Bytes MakeTex3(unsigned width, unsigned height)
{
    TestTextureSource source(c_argb8, width, height);
    uint32_t size = 0;
    // Called for the byte size it stores in its last argument, which bounds the fill below.
    source.m_buffer.GetLayerWritable(0, 0, size);
    std::memset(source.Pixels(), 0x7F, size);
    FileSystem_BasicMemFS fs;
    File file("t.tex", FileOpenMode::Write | FileOpenMode::Truncate);
    // EXPECT rather than ASSERT throughout, since a fatal assertion needs a function returning
    // void.
    EXPECT_TRUE(file.Open(&fs));
    EXPECT_TRUE(TextureWriter::WriteTex3Format(file, &source.m_buffer));
    EXPECT_TRUE(file.Close());
    const unsigned length = fs.FileSize("t.tex");
    const uint8_t* bytes = static_cast<const uint8_t*>(fs.GetContiguousFileData("t.tex"));
    // Copied out here because the file system that holds the bytes is a local and ends with this
    // function.
    return Bytes(bytes, bytes + length);
}

// Records every whole-file load, which is how a texture's file gets decoded.
class RecordingFileSystem : public FileSystem_BasicMemFS
{
public:
    bool GetFileData(const char* name, void** data, unsigned int* size, bool& owns) override
    {
        {
            // The inner scope releases the mutex before the base class reads the file, so loads on
            // several threads wait for each other just for the recording.
            std::lock_guard<std::mutex> hold(m_mutex);
            m_loads.push_back(name);
        }
        return FileSystem_BasicMemFS::GetFileData(name, data, size, owns);
    }
    // May be called again for a name that exists, as when a damaged file is later mended.
    void Put(const char* name, const Bytes& bytes)
    {
        void* data = CreateFile(name, int(bytes.size()));
        ASSERT_NE(data, nullptr);
        // An empty vector may give a null data pointer, which memcpy must not receive even for
        // zero bytes.
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
    }
    size_t Loads()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_loads.size();
    }
    // The comparison is exact, unlike the manager's own, so case and slashes must match the
    // recorded name.
    size_t LoadsOf(const std::string& name)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        size_t count = 0;
        for (const std::string& loaded : m_loads)
            count += loaded == name;
        return count;
    }

    // Guards m_loads, which the concurrent test appends to from four threads.
    std::mutex m_mutex;
    std::vector<std::string> m_loads;
};

class TextureManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new file system for each test starts the load record at zero.
        m_files = new RecordingFileSystem();
        FileManager::GetInstance()->AddSystem(m_files, c_mountId, 5);
    }
    void TearDown() override { FileManager::GetInstance()->RemoveSystem(m_files); }

    TextureManager& Manager() { return *TextureManager::GetInstance(); }

    RecordingFileSystem* m_files = nullptr;
};

// What a freshly made texture reports before any platform work.
class BareTexture : public Texture2D
{
public:
    // The profiled resource is a virtual base, so the most derived class has to construct it
    // itself.
    BareTexture() : Internal::ProfiledResourceInternal(TextureResourceName), Texture2D(0) {}
    void Set() override {}
    void UnSet(bool) override {}
    uint32_t GetHash() const override { return 0; }
    uint32_t GetHandle() override { return 0; }
};
} // namespace

TEST_F(TextureManagerTest, SameFileInAnySpellingGivesTheLiveTextureAndReloadsOnceItDied)
{
    m_files->Put("textures/ui/button.tex", MakeTex3(4, 4));
    SmartPtr<Texture> first = Manager().Load("textures/ui/button.tex");
    ASSERT_TRUE(first);
    // Kept as a baseline instead of a fixed number, since one load may read the file more than
    // once.
    const size_t decodes = m_files->Loads();
    EXPECT_GE(decodes, 1u);

    // Dots and doubled slashes go when the path is normalised; case and backslashes are ignored by
    // the hash and the name comparison. The first load named no mount and these do, yet they
    // match, because the cache key is made from the name alone.
    for (const char* spelling : {"TEXTURES\\UI\\Button.TEX", "textures/ui/./button.tex",
                                 "./textures/x/../ui/button.tex", "textures//ui/button.tex"})
    {
        SCOPED_TRACE(spelling);
        SmartPtr<Texture> again = Manager().Load(spelling, c_mountId);
        EXPECT_EQ(again.GetPtr(), first.GetPtr());
    }
    EXPECT_EQ(m_files->Loads(), decodes) << "a live texture is handed out without reading the file";

    WeakPtr<Texture> watch(first);
    // The copies made in the loop are gone by now, so this drops the last strong reference.
    first.Clear();
    EXPECT_FALSE(watch.IsValid()) << "the manager's reference is weak";
    SmartPtr<Texture> reloaded = Manager().Load("textures/ui/button.tex");
    ASSERT_TRUE(reloaded);
    EXPECT_GT(m_files->Loads(), decodes);
}

TEST_F(TextureManagerTest, MissingEmptyAndUndecodableFilesGiveThePlaceholderLoggedOncePerFile)
{
    m_files->Put("empty.tex", Bytes());
    m_files->Put("noise.tex", Bytes(64, 0xA5));
    m_files->Put("good.tex", MakeTex3(2, 2));

    // No name is no file: nothing to draw and nothing to report.
    EXPECT_FALSE(Manager().Load(nullptr));
    EXPECT_FALSE(Manager().Load(""));

    const SmartPtr<Texture> placeholder = Manager().GetPlaceholder();
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(Manager().IsPlaceholder(placeholder.GetPtr()));
    EXPECT_EQ(placeholder->m_dataInfo.m_textureType, TextureInfo::TEXTURE_TYPE_2D);
    EXPECT_EQ(placeholder->m_dataInfo.m_width, 64u);
    EXPECT_EQ(placeholder->m_dataInfo.m_height, 64u);

    testing::internal::CaptureStderr();
    EXPECT_EQ(Manager().Load("empty.tex").GetPtr(), placeholder.GetPtr());
    EXPECT_EQ(Manager().Load("absent.tex").GetPtr(), placeholder.GetPtr());
    EXPECT_EQ(Manager().Load("absent.tex").GetPtr(), placeholder.GetPtr());
    // The existence and size checks answer before a loader is created.
    EXPECT_EQ(m_files->Loads(), 0u) << "missing and empty files are not read";

    // A mount that does not hold the file, or that does not exist, finds nothing; its own finds it.
    EXPECT_EQ(Manager().Load("good.tex", c_otherMountId).GetPtr(), placeholder.GetPtr());
    // Has to follow the refused load above: once the texture is live, the cache answers by name
    // whatever mount is asked for. The refusal itself stored no entry, so this load reaches the
    // file.
    SmartPtr<Texture> good = Manager().Load("good.tex", c_mountId);
    EXPECT_TRUE(good);
    EXPECT_FALSE(Manager().IsPlaceholder(good.GetPtr()));

    // An undecodable file leaves a dead entry, and every later load tries it again.
    EXPECT_EQ(Manager().Load("noise.tex").GetPtr(), placeholder.GetPtr());
    EXPECT_EQ(Manager().Load("noise.tex").GetPtr(), placeholder.GetPtr());
    EXPECT_EQ(m_files->LoadsOf("noise.tex"), 2u);
    const std::string log = testing::internal::GetCapturedStderr();
    const char* const lines[] = {
        "Texture empty.tex cannot be loaded (the file is empty); a placeholder is drawn\n",
        "Texture absent.tex cannot be loaded (no such file); a placeholder is drawn\n",
        "Texture good.tex cannot be loaded (no such file); a placeholder is drawn\n",
        ("Texture noise.tex cannot be loaded (its data is damaged or not a 2D image any reader knows); a "
         "placeholder is drawn\n"),
    };
    for (const char* line : lines)
    {
        const size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << line << "in:\n" << log;
        // If the line was not found, at + 1 wraps round to 0 and the search covers the whole log
        // again, finding nothing; just the check above then fails.
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged once: " << line;
    }

    // Being on the logged list silences repeated messages but does not stop a later load from
    // reading the file.
    m_files->Put("noise.tex", MakeTex3(2, 2));
    SmartPtr<Texture> mended = Manager().Load("noise.tex");
    EXPECT_TRUE(mended);
    EXPECT_FALSE(Manager().IsPlaceholder(mended.GetPtr()));
}

TEST_F(TextureManagerTest, PathsSharingAHashAreDifferentTextures)
{
    ASSERT_EQ(FileStringHash(c_collidingA), FileStringHash(c_collidingB));
    m_files->Put(c_collidingA, MakeTex3(2, 2));
    m_files->Put(c_collidingB, MakeTex3(4, 4));

    SmartPtr<Texture> a = Manager().Load(c_collidingA);
    ASSERT_TRUE(a);
    // The key finds the first file's entry, but the stored name differs, so the lookup comes back
    // empty and the file is read.
    SmartPtr<Texture> b = Manager().Load(c_collidingB);
    ASSERT_TRUE(b);
    EXPECT_NE(a.GetPtr(), b.GetPtr());
    EXPECT_GE(m_files->LoadsOf(c_collidingB), 1u) << "the second path is decoded, not served from the first";

    // The second took the entry over; the first is still held, and found again only by loading it.
    EXPECT_EQ(Manager().Find(c_collidingB).GetPtr(), b.GetPtr());
    EXPECT_FALSE(Manager().Find(c_collidingA));
    EXPECT_EQ(Manager().Load(c_collidingB).GetPtr(), b.GetPtr());
    // This puts the first name back on the shared entry, which the registration below depends on:
    // with the second name there, the live b would be returned and the source left unlocked.
    SmartPtr<Texture> aAgain = Manager().Load(c_collidingA);
    ASSERT_TRUE(aAgain);
    EXPECT_NE(aAgain.GetPtr(), b.GetPtr());

    // A source registered by name keeps the names apart the same way: the live texture of the
    // other name is not returned for it.
    SmartPtr<TestTextureSource> source(new TestTextureSource(c_argb8, 2, 2));
    SmartPtr<Texture> fromSource = Manager().Load(c_collidingB, SmartPtr<TextureSource>(source));
    ASSERT_TRUE(fromSource);
    EXPECT_NE(fromSource.GetPtr(), aAgain.GetPtr());
    EXPECT_GT(source->m_locks, 0);
}

TEST_F(TextureManagerTest, SourcesRegisterUnderTheirNameAsGiven)
{
    SmartPtr<TestTextureSource> first(new TestTextureSource(c_argb8, 4, 4));
    SmartPtr<TestTextureSource> second(new TestTextureSource(c_argb8, 4, 4));

    SmartPtr<Texture> texture = Manager().Load("generated/glow", SmartPtr<TextureSource>(first));
    ASSERT_TRUE(texture);
    EXPECT_EQ(Manager().Find("generated/glow").GetPtr(), texture.GetPtr());
    // Lookup folds case and slashes even though the name is stored as given.
    EXPECT_EQ(Manager().Find("GENERATED\\glow").GetPtr(), texture.GetPtr());
    EXPECT_EQ(Manager().Find(FileStringHash("generated/glow")).GetPtr(), texture.GetPtr());

    // A live registration wins and the new source is not even locked.
    EXPECT_EQ(Manager().Load("generated/glow", SmartPtr<TextureSource>(second)).GetPtr(), texture.GetPtr());
    EXPECT_EQ(second->m_locks, 0);

    // The name is not normalised: a "." component makes another name.
    EXPECT_FALSE(Manager().Find("generated/./glow"));

    // An empty source registers nothing.
    EXPECT_FALSE(Manager().Load("generated/none", SmartPtr<TextureSource>()));
    EXPECT_FALSE(Manager().Find("generated/none"));

    // A source without pixels gives no texture.
    SmartPtr<TestTextureSource> blank(new TestTextureSource(c_argb8, 4, 4));
    blank->m_empty = true;
    EXPECT_FALSE(Manager().Load("generated/blank", SmartPtr<TextureSource>(blank)));
}

TEST_F(TextureManagerTest, RawKeyOperationsAndTheLifeCycleCalls)
{
    SmartPtr<Texture> texture =
        Manager().Load("raw/key", SmartPtr<TextureSource>(new TestTextureSource(c_argb8, 2, 2)));
    ASSERT_TRUE(texture);
    const uint32_t key = 0x12345678u;
    Manager().Add(key, texture);
    EXPECT_EQ(Manager().Find(key).GetPtr(), texture.GetPtr());
    // Adding an empty texture overwrites the entry with an empty weak pointer, which acts as
    // removal.
    Manager().Add(key, SmartPtr<Texture>());
    EXPECT_FALSE(Manager().Find(key));

    Manager().Initialise(102400);
    Manager().Initialise(-1);
    Manager().Destroy();
    // Found because the test still holds the texture; the map's own reference would not keep it
    // alive.
    EXPECT_EQ(Manager().Find("raw/key").GetPtr(), texture.GetPtr()) << "Destroy keeps the textures cached";
    m_files->Put("after/destroy.tex", MakeTex3(2, 2));
    EXPECT_TRUE(Manager().Load("after/destroy.tex"));
}

TEST(TextureDefaultsTest, FreshTextureReportsDisplayDefaultFiltersNoMemoryAndAlpha)
{
    SmartPtr<BareTexture> texture(new BareTexture());
    EXPECT_EQ(texture->m_magFilter, TextureSamplerSettings::TEXTURE_FILTER_DISPLAY_DEFAULT);
    EXPECT_EQ(texture->m_minFilter, TextureSamplerSettings::TEXTURE_FILTER_DISPLAY_DEFAULT);
    EXPECT_EQ(texture->GetGPUMemoryEstimate(), 0u);
    EXPECT_NE(texture->m_hasAlpha, 0u);
    EXPECT_FALSE(texture->IsReady());
    EXPECT_STREQ(texture->Debug_ToString()._GetPtr(), "<Texture base class>(Not overloaded!)");
}

TEST_F(TextureManagerTest, ConcurrentLoadsAllGetTextures)
{
    const char* const paths[] = {"threads/a.tex", "threads/b.tex", "threads/c.tex"};
    for (const char* path : paths)
        m_files->Put(path, MakeTex3(2, 2));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // The index is captured by value because it changes while threads start. It also shifts the
    // order: thread 0 asks for a, b, c and thread 1 for b, c, a, so different files are loaded at
    // the same time.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                std::vector<SmartPtr<Texture>> held;
                for (int i = 0; i < 30; ++i)
                {
                    SmartPtr<Texture> texture = Manager().Load(paths[(i + t) % 3]);
                    if (!texture)
                        ++failures;
                    // Dropping some keeps entries dying and being replaced while others read them.
                    if (i % 2 == 0)
                        held.push_back(texture);
                }
            });
    // Joined before the locals captured by reference end and before the fixture removes the mount.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

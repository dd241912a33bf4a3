#include "engine/image/memory_block_texture_source.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/image/texture_test_source.h"
#include "engine/image/tex_file.h"
#include "engine/image/texture_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Plinth;
using CD = TextureInfo::ChannelDescription;
using Bytes = std::vector<uint8_t>;

namespace
{
const TextureInfo::PixelFormat c_rgba8 =
    MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}}, 1);

TextureInfo::DataInfo Info(unsigned width, unsigned height, const TextureInfo::PixelFormat& format = c_rgba8)
{
    TextureInfo::DataInfo info;
    info.m_pixelFormat = format;
    info.m_width = uint16_t(width);
    info.m_height = uint16_t(height);
    info.m_imageWidth = width;
    info.m_imageHeight = height;
    return info;
}

Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

// The pixels a lock of the source yields, empty when it yields none.
Bytes LockedPixels(const SmartPtr<TextureSource>& source)
{
    TextureSource::AutoLock lock(source);
    if (!lock)
        return Bytes();
    uint32_t size = 0;
    const uint8_t* block = lock->GetLayer(0, 0, size);
    return block != nullptr ? Bytes(block, block + size) : Bytes();
}

SmartPtr<MemoryBlockTextureSource> Make(const TextureInfo::DataInfo& info, const void* pixels, uint32_t size,
                                        bool copy, const char* name = "")
{
    return SmartPtr<MemoryBlockTextureSource>(new MemoryBlockTextureSource(info, pixels, size, copy, name));
}

struct EventCounter
{
    void Format() { ++formats; }
    void Region(PlinthRectangleT<int> r)
    {
        ++regions;
        last = r;
    }
    int formats = 0;
    int regions = 0;
    PlinthRectangleT<int> last{};
};
} // namespace

TEST(MemoryBlockTextureSource, OwnBorrowedAndBackedBlocksDecideWhatMayBeEdited)
{
    // Null pixels with copy: a zero-filled own block, editable at once.
    SmartPtr<MemoryBlockTextureSource> zeroed = Make(Info(4, 4), nullptr, 64, true);
    {
        MemoryBlockTextureSource::EditLock edit = zeroed->LockForEdit();
        ASSERT_NE(edit.GetData(), nullptr);
        EXPECT_EQ(Bytes(edit.GetData(), edit.GetData() + 64), Bytes(64, 0));
        edit.GetData()[5] = 9;
    }
    EXPECT_EQ(LockedPixels(zeroed)[5], 9);

    // Borrowed pixels are served in place but never handed out for writing; a RAM copy with no
    // backing source changes nothing, so the lock stays empty.
    Bytes caller = Pattern(64, 1);
    SmartPtr<MemoryBlockTextureSource> borrowed = Make(Info(4, 4), caller.data(), 64, false);
    EXPECT_FALSE(borrowed->LockForEdit());
    EXPECT_EQ(borrowed->LockForEdit().GetData(), nullptr);
    borrowed->CreateRAMCopy();
    EXPECT_FALSE(borrowed->LockForEdit());
    {
        TextureSource::AutoLock lock{SmartPtr<TextureSource>(borrowed)};
        ASSERT_TRUE(lock);
        uint32_t size = 0;
        // One block answers for every layer and level asked for.
        EXPECT_EQ(lock->GetLayer(0, 0, size), caller.data());
        EXPECT_EQ(lock->GetLayer(3, 2, size), caller.data());
        EXPECT_EQ(size, 64u);
    }
    EXPECT_EQ(borrowed->GetEditCount(), 0u);

    // Copied pixels are the source's own: edits leave the caller's buffer alone.
    SmartPtr<MemoryBlockTextureSource> copied = Make(Info(4, 4), caller.data(), 64, true);
    copied->LockForEdit().GetData()[0] = 0xEE;
    EXPECT_EQ(caller, Pattern(64, 1));
    EXPECT_EQ(LockedPixels(copied)[0], 0xEE);
}

TEST(MemoryBlockTextureSource, UpdateDataReusesABlockOfTheSameSizeOnly)
{
    SmartPtr<MemoryBlockTextureSource> source = Make(Info(4, 4), nullptr, 64, true);
    const uint8_t* first = source->LockForEdit().GetData();

    Bytes same = Pattern(64, 3);
    source->UpdateData(same.data(), 64, true);
    EXPECT_EQ(source->LockForEdit().GetData(), first);
    EXPECT_EQ(LockedPixels(source), same);

    // Another size needs another block; the data record follows it.
    Bytes bigger = Pattern(128, 5);
    source->UpdateFormat(Info(8, 4), bigger.data(), 128, true);
    EXPECT_EQ(LockedPixels(source), bigger);
    EXPECT_EQ(source->GetByteSize(), 128u);

    // Borrowing after owning drops the own block and never writes into the borrowed one later.
    Bytes lent = Pattern(128, 7);
    source->UpdateData(lent.data(), 128, false);
    EXPECT_FALSE(source->OwnsPixels());
    Bytes fresh = Pattern(128, 9);
    source->UpdateData(fresh.data(), 128, true);
    EXPECT_EQ(lent, Pattern(128, 7));
    EXPECT_EQ(LockedPixels(source), fresh);
}

TEST(MemoryBlockTextureSource, EditLocksShareOneHoldOnTheGuard)
{
    SmartPtr<MemoryBlockTextureSource> source = Make(Info(2, 2), nullptr, 16, true);
    std::atomic<bool> uploaded{false};
    std::thread uploader;
    {
        MemoryBlockTextureSource::EditLock first = source->LockForEdit();
        MemoryBlockTextureSource::EditLock second;
        second = first;
        EXPECT_EQ(source->GetEditCount(), 2u);
        // Assigning a lock that already shares the hold must not count it twice, or the guard
        // would stay taken after both locks are gone.
        second = first;
        EXPECT_EQ(source->GetEditCount(), 2u);

        uploader = std::thread(
            [&]
            {
                LockedPixels(SmartPtr<TextureSource>(source));
                uploaded = true;
            });
        first.Clear();
        EXPECT_EQ(source->GetEditCount(), 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(uploaded) << "a layer lock got in while an edit lock was held";
        EXPECT_NE(second.GetData(), nullptr);
    }
    uploader.join();
    EXPECT_TRUE(uploaded);
    EXPECT_EQ(source->GetEditCount(), 0u);
    // The guard is free again: an edit lock is had without waiting forever.
    EXPECT_TRUE(source->LockForEdit());
}

TEST(MemoryBlockTextureSource, UpdatesReportTheirChanges)
{
    SmartPtr<MemoryBlockTextureSource> source = Make(Info(2, 2), nullptr, 16, true);
    EventCounter events;
    source->m_formatChanged.Add(Delegate<void()>(&events, &EventCounter::Format));
    source->m_dataChanged.Add(Delegate<void(PlinthRectangleT<int>)>(&events, &EventCounter::Region));
    // A listener that locks the source as soon as it hears of the change, as a texture
    // re-uploading at once would.
    Bytes seen;
    auto relock = [&](PlinthRectangleT<int>) { seen = LockedPixels(SmartPtr<TextureSource>(source)); };
    struct Relocker
    {
        decltype(relock)* fn;
        void Call(PlinthRectangleT<int> r) { (*fn)(r); }
    } relocker{&relock};
    source->m_dataChanged.Add(Delegate<void(PlinthRectangleT<int>)>(&relocker, &Relocker::Call));

    Bytes pixels = Pattern(16, 2);
    source->UpdateData(pixels.data(), 16, true);
    EXPECT_EQ(events.regions, 1);
    EXPECT_EQ(events.formats, 0);
    EXPECT_EQ(events.last.left, 0);
    EXPECT_EQ(events.last.right, 2147483647);
    EXPECT_EQ(events.last.bottom, 2147483647);
    EXPECT_EQ(seen, pixels);

    source->UpdateFormat(Info(4, 1), pixels.data(), 16, true);
    EXPECT_EQ(events.formats, 1);
    EXPECT_EQ(events.regions, 1);

    SmartPtr<TestTextureSource> backing(new TestTextureSource(c_rgba8, 2, 2));
    source->UpdateData(SmartPtr<TextureSource>(backing));
    EXPECT_EQ(events.formats, 1);
    EXPECT_EQ(events.regions, 1);
}

TEST(MemoryBlockTextureSource, BackingSourceIsServedUntilARAMCopyIsMade)
{
    SmartPtr<TestTextureSource> backing(new TestTextureSource(c_rgba8, 2, 3));
    const Bytes pixels = Pattern(24, 4);
    std::memcpy(backing->Pixels(), pixels.data(), 24);
    SmartPtr<MemoryBlockTextureSource> source(
        new MemoryBlockTextureSource(SmartPtr<TextureSource>(backing), true, "TextureAtlasPage"));
    EXPECT_STREQ(source->Debug_ToString(), "TextureAtlasPage");

    {
        TextureSource::AutoLock lock{SmartPtr<TextureSource>(source)};
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock->m_dataInfo.m_height, 3);
        EXPECT_EQ(backing->m_locks, 1);
    }
    EXPECT_EQ(backing->m_unlocks, 1);
    EXPECT_FALSE(source->LockForEdit());

    source->CreateRAMCopy();
    EXPECT_FALSE(source->HasBackingSource());
    EXPECT_EQ(backing->m_locks, backing->m_unlocks);
    MemoryBlockTextureSource::EditLock edit = source->LockForEdit();
    ASSERT_NE(edit.GetData(), nullptr);
    EXPECT_EQ(Bytes(edit.GetData(), edit.GetData() + 24), pixels);
    EXPECT_EQ(source->GetDataInfo().m_width, 2);

    // Compressed pixels are never copied out for editing.
    SmartPtr<TestTextureSource> dxt(new TestTextureSource(TextureInfo::PixelFormat::PF_DXT1, 4, 4));
    SmartPtr<MemoryBlockTextureSource> compressed(
        new MemoryBlockTextureSource(Info(4, 4, TextureInfo::PixelFormat::PF_DXT1), nullptr, 8, ""));
    compressed->UpdateData(SmartPtr<TextureSource>(dxt));
    compressed->CreateRAMCopy();
    EXPECT_TRUE(compressed->HasBackingSource());
    EXPECT_FALSE(compressed->LockForEdit());
    EXPECT_STREQ(compressed->Debug_ToString(), "<MemoryBlockTextureSource>");

    // A backing source that yields nothing makes the lock fail and frees the guard at once.
    SmartPtr<TestTextureSource> empty(new TestTextureSource(c_rgba8, 2, 2));
    empty->m_empty = true;
    SmartPtr<MemoryBlockTextureSource> hollow(
        new MemoryBlockTextureSource(SmartPtr<TextureSource>(empty), true, ""));
    EXPECT_EQ(hollow->LockLayers(), nullptr);
    hollow->UpdateData(nullptr, 16, true);
    EXPECT_TRUE(hollow->LockForEdit());
}

class MemoryBlockSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cache = new FileSystem_BasicMemFS();
        FileManager::GetInstance()->SetEngineCache(m_cache);
    }
    void TearDown() override { FileManager::GetInstance()->SetEngineCache(nullptr); }

    FileSystem_BasicMemFS* m_cache = nullptr;
};

TEST_F(MemoryBlockSaveTest, SavedPixelsAreReadBackFromATex3File)
{
    // The ids are process-wide, so the default name is checked against this source's own id.
    Bytes pixels = Pattern(48, 6);
    SmartPtr<MemoryBlockTextureSource> source = Make(Info(4, 3), pixels.data(), 48, true, "page");
    const std::string expectedName = "MemoryBlockTextureSource" + std::to_string(source->GetId()) + ".tex";
    ASSERT_TRUE(source->SaveToDisk(nullptr));
    ASSERT_TRUE(m_cache->FileExists(expectedName.c_str()));

    // The file is a Tex3 the engine's reader accepts as it stands.
    const uint8_t* file = static_cast<const uint8_t*>(m_cache->GetContiguousFileData(expectedName.c_str()));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::memcmp(file, "TEX\x01", 4), 0);

    // The block is gone; the pixels come back through the file on the next lock, and a RAM copy
    // makes them editable again.
    EXPECT_TRUE(source->HasBackingSource());
    EXPECT_FALSE(source->LockForEdit());
    EXPECT_EQ(LockedPixels(SmartPtr<TextureSource>(source)), pixels);
    source->CreateRAMCopy();
    MemoryBlockTextureSource::EditLock edit = source->LockForEdit();
    ASSERT_NE(edit.GetData(), nullptr);
    EXPECT_EQ(Bytes(edit.GetData(), edit.GetData() + 48), pixels);
    EXPECT_EQ(source->GetDataInfo().m_width, 4);
    EXPECT_EQ(source->GetDataInfo().m_height, 3);
}

TEST_F(MemoryBlockSaveTest, ASaveThatCannotBeWrittenLeavesThePixels)
{
    Bytes pixels = Pattern(16, 8);
    SmartPtr<MemoryBlockTextureSource> source = Make(Info(2, 2), pixels.data(), 16, true);

    // A name the file system refuses: the source keeps its own block.
    EXPECT_FALSE(source->SaveToDisk("../outside.tex"));
    EXPECT_FALSE(source->HasBackingSource());
    EXPECT_TRUE(source->LockForEdit());

    // Nothing to write: no file appears.
    SmartPtr<MemoryBlockTextureSource> none(
        new MemoryBlockTextureSource(SmartPtr<TextureSource>(), true, ""));
    EXPECT_FALSE(none->SaveToDisk("none.tex"));
    EXPECT_FALSE(m_cache->FileExists("none.tex"));

    // No engine cache at all.
    FileManager::GetInstance()->SetEngineCache(nullptr);
    EXPECT_FALSE(source->SaveToDisk("named.tex"));
    EXPECT_EQ(LockedPixels(SmartPtr<TextureSource>(source)), pixels);
}

// Two writers and an uploader contend for one source. Each writer bumps every byte under its edit
// lock; the uploader checks that it never sees a half-written block. Unguarded writes would lose
// increments (and ThreadSanitizer would report them).
TEST(MemoryBlockTextureSourceThreads, EditsAndUploadsNeverOverlap)
{
    constexpr unsigned c_size = 256;
    constexpr int c_rounds = 2000;
    SmartPtr<MemoryBlockTextureSource> source = Make(Info(8, 8), nullptr, c_size, true);
    std::atomic<bool> torn{false};

    auto writer = [&]
    {
        for (int i = 0; i < c_rounds; ++i)
        {
            MemoryBlockTextureSource::EditLock edit = source->LockForEdit();
            uint8_t* pixels = edit.GetData();
            if (pixels == nullptr)
                return;
            for (unsigned b = 0; b < c_size; ++b)
                pixels[b] = uint8_t(pixels[b] + 1);
        }
    };
    std::atomic<bool> stop{false};
    std::thread uploader(
        [&]
        {
            while (!stop)
            {
                const Bytes seen = LockedPixels(SmartPtr<TextureSource>(source));
                for (uint8_t b : seen)
                    if (b != seen[0])
                        torn = true;
            }
        });
    std::thread a(writer);
    std::thread b(writer);
    a.join();
    b.join();
    stop = true;
    uploader.join();

    EXPECT_FALSE(torn);
    EXPECT_EQ(LockedPixels(SmartPtr<TextureSource>(source)), Bytes(c_size, uint8_t(2 * c_rounds)));
    EXPECT_EQ(source->GetEditCount(), 0u);
}

// Sprite sheets read on two threads while a third looks their frames up, as the loading worker
// (a screen built there names its sheet) and the main thread do while screens load.

#include "game/core/sprite_frame_cache.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/render/texture.h"
#include "game/core/game_core_test_support.h"
#include "game/core/sprite_sheet_test_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

using Kelm::SpriteFrame;
using Kelm::SpriteFrameCache;
using Plinth::AsciiString;
using Plinth::SmartPtr;
using Plinth::Texture2D;

namespace
{
constexpr unsigned c_mountId = 0x5B3Fu;
constexpr int c_sheets = 48;
constexpr int c_framesPerSheet = 4;

std::string SheetName(int sheet)
{
    return "spritesheets/s" + std::to_string(sheet) + ".plist";
}

std::string FrameName(int sheet, int frame)
{
    return "s" + std::to_string(sheet) + "_" + std::to_string(frame) + ".png";
}

TEST(SpriteSheetsAcrossThreads, TwoReadersAndALookerKeepEverySheetWholeAndReadOnce)
{
    Plinth::FileSystem_BasicMemFS* files = new Plinth::FileSystem_BasicMemFS();
    FileManager::GetInstance()->AddSystem(files, c_mountId, 5);
    for (int sheet = 0; sheet < c_sheets; ++sheet)
    {
        std::vector<SpriteSheetTestFile::Frame> frames;
        for (int frame = 0; frame < c_framesPerSheet; ++frame)
            frames.push_back(SpriteSheetTestFile::Square(FrameName(sheet, frame), 8 * frame, 0, 8, 8));
        const SpriteSheetTestFile::Bytes bytes = SpriteSheetTestFile::Sheet("sheet.png", 64, 32, frames);
        void* data = files->CreateFile(Kelm::NormalizeSpriteSheetFilePath(SheetName(sheet).c_str())._GetPtr(),
                                       int(bytes.size()));
        ASSERT_NE(nullptr, data);
        std::memcpy(data, bytes.data(), bytes.size());
    }

    SpriteFrameCache cache;
    const SmartPtr<Texture2D> texture = GameCoreTest::MakeTexture(64, 32);
    // A listener runs on the reading thread and may use the cache: it is told outside the lock.
    struct Listener
    {
        void OnRead(const std::vector<AsciiString>&)
        {
            ++told;
            cache->GetFrameEntryCount();
        }
        SpriteFrameCache* cache = nullptr;
        std::atomic<int> told{0};
    } listener;
    listener.cache = &cache;
    const Plinth::Delegate<void(const std::vector<AsciiString>&)> told(&listener, &Listener::OnRead);
    cache.m_sheetRead.Add(told);

    std::atomic<int> readersDone{0};
    std::vector<uint32_t> handles[2];
    const auto readAll = [&](int reader)
    {
        for (int sheet = 0; sheet < c_sheets; ++sheet)
            handles[reader].push_back(
                cache.addSpriteFramesWithFile(SheetName(sheet).c_str(), texture.GetPtr()));
        ++readersDone;
    };
    std::thread first(readAll, 0);
    std::thread second(readAll, 1);

    // Each loaded sheet's frames are found whole, variants too, while more sheets arrive.
    int lookUps = 0;
    while (readersDone.load() < 2 || lookUps == 0)
    {
        std::vector<AsciiString> names;
        cache.GetSpriteFrameNames(names);
        for (int sheet = 0; sheet < c_sheets; ++sheet)
        {
            if (!cache.IsSheetLoaded(cache.getSpriteSheetHandle(SheetName(sheet).c_str())))
                continue;
            const int frame = lookUps % c_framesPerSheet;
            const SmartPtr<SpriteFrame> found = cache.spriteFrameByName(FrameName(sheet, frame));
            // No ASSERT while the readers run: leaving the test with them unjoined would end the
            // whole program instead of failing the test.
            EXPECT_TRUE(found) << FrameName(sheet, frame);
            if (!found)
                continue;
            EXPECT_EQ(texture.GetPtr(), found->m_texture.GetPtr());
            EXPECT_TRUE(cache.spriteFrameByName(FrameName(sheet, frame) + "@flipx"));
            float from = -1.0f;
            EXPECT_TRUE(cache.ReadSpriteFrame(FrameName(sheet, frame),
                                              [&from](const SpriteFrame& read) { from = read.m_uFrom; }));
            EXPECT_FLOAT_EQ(0.125f * float(frame), from);
            ++lookUps;
        }
    }
    first.join();
    second.join();
    cache.m_sheetRead.Remove(told);

    // Every sheet was read by exactly one of the two, and announced once.
    for (int sheet = 0; sheet < c_sheets; ++sheet)
    {
        const uint32_t handle = cache.getSpriteSheetHandle(SheetName(sheet).c_str());
        EXPECT_TRUE(cache.IsSheetLoaded(handle));
        EXPECT_NE(handles[0][sheet] == handle, handles[1][sheet] == handle) << SheetName(sheet);
        EXPECT_EQ(0u, handles[0][sheet] == handle ? handles[1][sheet] : handles[0][sheet]);
    }
    EXPECT_EQ(c_sheets, listener.told.load());
    std::vector<AsciiString> names;
    cache.GetSpriteFrameNames(names);
    // The variants looked up are held too, under their frame's name.
    std::set<std::string> distinct;
    for (const AsciiString& name : names)
        distinct.insert(name._GetPtr());
    EXPECT_EQ(size_t(c_sheets * c_framesPerSheet), distinct.size());
    FileManager::GetInstance()->RemoveSystem(files);
}
} // namespace

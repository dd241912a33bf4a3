// Sprite sheets read from files made by the test on a memory mount: the name of the file a sheet is
// read from, the frames and the texture a sheet gives, what refuses a file, the look-ups of stems and
// variants, and unloading.

#include "game/core/sprite_frame_cache.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/image/texture_test_source.h"
#include "engine/image/texture_writer.h"
#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"
#include "engine/resources/texture_manager.h"
#include "game/core/batch.h"
#include "game/core/game_utilities.h"
#include "game/core/singleton.h"
#include "game/core/sprite_sheet_test_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Kelm::SpriteFrame;
using Kelm::SpriteFrameCache;
using Plinth::AsciiString;
using Plinth::SmartPtr;
using Plinth::Texture2D;
using SpriteSheetTestFile::Bytes;
using SpriteSheetTestFile::Frame;
using SpriteSheetTestFile::Sheet;
using SpriteSheetTestFile::Square;

namespace
{
// Identifies this mount when SetUp adds it to the file manager; TearDown removes the mount by its
// pointer, so the number is used only there.
constexpr unsigned c_mountId = 0x5B3Eu;

// A texture that needs no GL, for sheets given their texture by the caller.
class BareTexture : public Texture2D
{
public:
    // ProfiledResourceInternal is a virtual base, so the most derived class has to construct it
    // itself, ahead of the direct base Texture2D.
    BareTexture() : Plinth::Internal::ProfiledResourceInternal(Plinth::TextureResourceName), Texture2D(0) {}
    // Binding and unbinding do nothing here, and the hash and handle below are constant zeros. The
    // tests therefore tell textures apart by pointer and never by handle.
    void Set() override {}
    void UnSet(bool) override {}
    uint32_t GetHash() const override { return 0; }
    uint32_t GetHandle() override { return 0; }
};

// Builds the bytes of a real texture file in memory: a four-channel image, 8 bits a channel, is
// written to a scratch file system and read back. The tests can then store the result under
// whatever name they want found.
Bytes Tex3(unsigned width, unsigned height)
{
    using CD = Plinth::TextureInfo::ChannelDescription;
    Plinth::TestTextureSource source(
        Plinth::MakeRawFormat({{CD::CT_A, 8}, {CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}}, 4), width,
        height);
    uint32_t size = 0;
    std::memset(source.m_buffer.GetLayerWritable(0, 0, size), 0x7F, size);
    Plinth::FileSystem_BasicMemFS scratch;
    Plinth::File file("t.tex", Plinth::FileOpenMode::Write | Plinth::FileOpenMode::Truncate);
    // EXPECT rather than ASSERT, because googletest's ASSERT macros return without a value and
    // cannot be used in a function that returns Bytes.
    EXPECT_TRUE(file.Open(&scratch));
    EXPECT_TRUE(Plinth::TextureWriter::WriteTex3Format(file, &source.m_buffer));
    EXPECT_TRUE(file.Close());
    const uint8_t* bytes = static_cast<const uint8_t*>(scratch.GetContiguousFileData("t.tex"));
    // The bytes are copied out because the scratch file system is a local and ends with this
    // function.
    return Bytes(bytes, bytes + scratch.FileSize("t.tex"));
}

// Googletest makes a new fixture for each test, so every test starts with an empty mount and an
// empty cache. The mount, however, is added to the process-wide file manager.
class SpriteSheets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files = new Plinth::FileSystem_BasicMemFS();
        FileManager::GetInstance()->AddSystem(m_files, c_mountId, 5);
    }
    // Runs even after a failed ASSERT in the test body. Without it the files of one test would
    // stay visible to the next through the shared file manager. Members such as m_cache are
    // destroyed only after this.
    void TearDown() override { FileManager::GetInstance()->RemoveSystem(m_files); }

    // Stores a file on the test's mount. Tests may store the same name again and count on the new
    // bytes replacing the old ones, as the prefix test does with "hud.plist". The ASSERT leaves
    // only this helper, not the test that called it.
    void Put(const char* name, const Bytes& bytes)
    {
        void* data = m_files->CreateFile(name, int(bytes.size()));
        ASSERT_NE(nullptr, data);
        // An empty vector may give a null data pointer, which memcpy must not be handed even for a
        // length of 0; the file is then left with no bytes.
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
    }

    // Frames on a 64 x 32 texture the caller hands in.
    uint32_t Load(const char* name, const std::vector<Frame>& frames, const char* prefix = nullptr)
    {
        // The file goes where the cache will look for it: "hud.plist" is stored as
        // "binaries/hud.bin". The 64 and 32 are what pixel places are divided by to give the 0 to
        // 1 range, so x = 16 becomes 0.25.
        Put(Kelm::NormalizeSpriteSheetFilePath(name)._GetPtr(), Sheet("sheet.png", 64, 32, frames));
        // The texture is handed in, so "sheet.png" in the file's header is never needed as a file
        // on the mount.
        return m_cache.addSpriteFramesWithFile(name, m_texture.GetPtr(), prefix);
    }

    Plinth::FileSystem_BasicMemFS* m_files = nullptr;
    SpriteFrameCache m_cache;
    // Shared by all sheets a test loads through Load, which is what lets the removal test check
    // two sheets on one texture.
    SmartPtr<Texture2D> m_texture = SmartPtr<Texture2D>(new BareTexture());
};

TEST(SpriteSheetPaths, DescriptionsAreReadFromTheirCompiledFile)
{
    // With the ".plist" ending the folder is dropped, backslashes count as separators, the stem
    // keeps its letter case and only the last extension is replaced. A different extension, or
    // "plist" with no dot before it, leaves the name whole, folder included.
    const struct
    {
        const char* name;
        const char* path;
    } cases[] = {
        {"spritesheets/ui_gifts_hd.plist", "binaries/ui_gifts_hd.bin"},
        {"SpriteSheets/HUD.PLIST", "binaries/HUD.bin"},
        {"sheets\\win.Plist", "binaries/win.bin"},
        {"a.b.plist", "binaries/a.b.bin"},
        {"sheets/menu.xml", "sheets/menu.xml"},
        {"plist", "plist"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.path, Kelm::NormalizeSpriteSheetFilePath(c.name)._GetPtr()) << c.name;
}

TEST_F(SpriteSheets, ASheetsFramesCarryTheirPlaceSizeAndSheet)
{
    // On the 64 x 32 texture this square spans x 16 to 24 and y 8 to 24. The rect set below has
    // its own corner, so the checks can tell the place in the texture from the drawn rect.
    Frame plain = Square("coin.png", 16, 8, 8, 16);
    plain.offsetX = 1.5f;
    plain.offsetY = -2.0f;
    plain.rectX0 = 2;
    plain.rectY0 = 3;
    plain.rectX1 = 10;
    plain.rectY1 = 19;
    Frame turned = Square("bat.png", 32, 0, 32, 8);
    // Any word other than 0 means rotated; 7 shows that the reader does not look for exactly 1.
    turned.rotated = 7;
    turned.rectX0 = 1;
    turned.rectY0 = 1;
    turned.rectX1 = 33;
    turned.rectY1 = 9;
    struct Recorder
    {
        // Appends instead of replacing, so the length of the list counts the paths of all the
        // reads that raised the event.
        void OnRead(const std::vector<AsciiString>& paths)
        {
            read.insert(read.end(), paths.begin(), paths.end());
        }
        std::vector<AsciiString> read;
    } recorder;
    // Kept in a variable because the same delegate is needed again to take the listener off.
    const Plinth::Delegate<void(const std::vector<AsciiString>&)> listener(&recorder, &Recorder::OnRead);
    std::vector<AsciiString>& readPaths = recorder.read;
    m_cache.m_sheetRead.Add(listener);

    // ".plist" in capitals is read from "binaries/" all the same.
    const uint32_t handle = Load("spritesheets/HUD.PLIST", {plain, turned});
    ASSERT_NE(0u, handle);
    EXPECT_EQ(handle, m_cache.getSpriteSheetHandle("spritesheets/HUD.PLIST"));
    // The handle is the hash of the normalized path, not of the name asked for, so two names that
    // normalize to the same path stand for one sheet.
    EXPECT_EQ(FileStringHash("binaries/HUD.bin"), handle);
    ASSERT_EQ(1u, readPaths.size());
    EXPECT_STREQ("binaries/HUD.bin", readPaths[0]._GetPtr());

    // The look-up ignores letter case, while the frame keeps its name as the file spells it.
    const SmartPtr<SpriteFrame> coin = m_cache.spriteFrameByName("COIN.PNG");
    ASSERT_TRUE(coin);
    EXPECT_EQ("coin.png", coin->m_name);
    EXPECT_EQ(handle, coin->m_sheetHandle);
    EXPECT_EQ(m_texture.GetPtr(), coin->m_texture.GetPtr());
    // 16 / 64 = 0.25 and (16 + 8) / 64 = 0.375 across; 8 / 32 = 0.25 and (8 + 16) / 32 = 0.75
    // down.
    EXPECT_FLOAT_EQ(0.25f, coin->m_uFrom);
    EXPECT_FLOAT_EQ(0.375f, coin->m_uTo);
    EXPECT_FLOAT_EQ(0.25f, coin->m_vFrom);
    EXPECT_FLOAT_EQ(0.75f, coin->m_vTo);
    EXPECT_EQ(64.0f, coin->m_textureSize.x);
    EXPECT_EQ(32.0f, coin->m_textureSize.y);
    EXPECT_EQ(1.5f, coin->m_offset.x);
    EXPECT_EQ(-2.0f, coin->m_offset.y);
    EXPECT_FALSE(coin->m_rotated);
    EXPECT_EQ(10.0f, coin->m_rect.x1);
    EXPECT_EQ(19.0f, coin->m_rect.y1);
    EXPECT_EQ(8.0f, coin->m_sourceSize.x);

    // A rotated frame's rect swaps its width and height about its first corner.
    const SmartPtr<SpriteFrame> bat = m_cache.spriteFrameByName("bat.png");
    ASSERT_TRUE(bat);
    EXPECT_TRUE(bat->m_rotated);
    // The rect was 32 wide and 8 high from (1, 1). Swapped, it is 8 wide and 32 high, so x1 = 1 +
    // 8 = 9 and y1 = 1 + 32 = 33.
    EXPECT_EQ(1.0f, bat->m_rect.x0);
    EXPECT_EQ(9.0f, bat->m_rect.x1);
    EXPECT_EQ(33.0f, bat->m_rect.y1);

    // A second read of the same sheet is refused, and changes nothing, until it is removed.
    EXPECT_EQ(0u, Load("spritesheets/HUD.PLIST", {Square("coin.png", 0, 0, 1, 1)}));
    // By now the file on the mount holds a different 1 x 1 coin, so the same pointer proves that
    // the refused read left the stored frame in place.
    EXPECT_EQ(coin.GetPtr(), m_cache.spriteFrameByName("coin.png").GetPtr());
    // A refused read does not raise the event either.
    EXPECT_EQ(1u, readPaths.size());
    m_cache.removeSpritesheet(handle);
    // The handle comes from the path alone, so loading the sheet again after removal gives the
    // same one.
    EXPECT_EQ(handle, Load("spritesheets/HUD.PLIST", {Square("coin.png", 0, 0, 1, 1)}));
    // The delegate points at the local recorder, while the cache lives on in the fixture, so the
    // listener has to go before the recorder does.
    m_cache.m_sheetRead.Remove(listener);
}

TEST_F(SpriteSheets, APrefixNamesEveryFrameAndMakesAnotherSheet)
{
    const uint32_t plain = Load("hud.plist", {Square("heart.png", 0, 0, 8, 8)});
    // Overwrites "binaries/hud.bin" with the heart moved to x = 8. The first sheet was already
    // read, so its heart stays at 0 while this one starts at 8 / 64 = 0.125.
    const uint32_t prefixed = Load("hud.plist", {Square("heart.png", 8, 0, 8, 8)}, "big_");
    ASSERT_NE(0u, plain);
    ASSERT_NE(0u, prefixed);
    EXPECT_NE(plain, prefixed);
    // The prefix is added straight onto the path before hashing, which is why one file can be
    // loaded once for each prefix.
    EXPECT_EQ(FileStringHash("binaries/hud.binbig_"), prefixed);
    const SmartPtr<SpriteFrame> big = m_cache.spriteFrameByName("big_heart.png");
    ASSERT_TRUE(big);
    EXPECT_EQ("big_heart.png", big->m_name);
    EXPECT_FLOAT_EQ(0.125f, big->m_uFrom);
    EXPECT_FLOAT_EQ(0.0f, m_cache.spriteFrameByName("heart.png")->m_uFrom) << "the plain sheet's own frame";
    EXPECT_EQ(0u, Load("hud.plist", {}, "big_")) << "the same path and prefix is the same sheet";

    // A sheet whose first kind closes it loads with no frames.
    const uint32_t empty = Load("empty.plist", {});
    // A nonzero handle is what tells a sheet with no frames from one that was refused.
    EXPECT_NE(0u, empty);
    EXPECT_TRUE(m_cache.IsSheetLoaded(empty));
}

TEST_F(SpriteSheets, TheTextureIsFoundUnderItsNameThenAsTexThenUnderTextures)
{
    // Each picture exists in one place only, so a case can succeed only through the step it is
    // meant for. All three hold the same kind of bytes, whatever their extension.
    Put("art/hud.png", Tex3(4, 4));
    Put("art/menu.tex", Tex3(4, 4));
    Put("textures/art/shop.tex", Tex3(4, 4));
    // "art/menu.png" does not exist, so its ".tex" twin is taken; "art/shop.png" has no twin
    // beside it either, so "textures/" is put in front. A null marks the name that is found
    // nowhere.
    const struct
    {
        const char* stored;
        const char* found;
    } cases[] = {
        {"art/hud.png", "art/hud.png"},
        {"art/menu.png", "art/menu.tex"},
        {"art/shop.png", "textures/art/shop.tex"},
        {"art/nowhere.png", nullptr},
    };
    int sheet = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // The number goes up after the file name takes it, so the first round reads "sheet0.plist"
        // and asks for the frame "f1". Names must differ between rounds because they all share one
        // cache.
        const std::string name = "sheet" + std::to_string(sheet++) + ".plist";
        Put(Kelm::NormalizeSpriteSheetFilePath(name.c_str())._GetPtr(),
            Sheet(c.stored, 4, 4, {Square("f" + std::to_string(sheet), 0, 0, 4, 4)}));
        // No texture is passed here, which makes the cache load the one named in the file. The
        // sheet loads even when that texture cannot be found.
        ASSERT_NE(0u, m_cache.addSpriteFramesWithFile(name.c_str()));
        const SmartPtr<SpriteFrame> frame = m_cache.spriteFrameByName("f" + std::to_string(sheet));
        ASSERT_TRUE(frame);
        if (c.found == nullptr)
        {
            EXPECT_TRUE(Plinth::TextureManager::GetInstance()->IsPlaceholder(frame->m_texture.GetPtr()))
                << "a texture that does not load leaves the frames drawing the placeholder";
            continue;
        }
        ASSERT_TRUE(frame->m_texture);
        // Comparing pointers works because loading the same path twice gives the same texture
        // object.
        EXPECT_EQ(LoadArtTexture(c.found).GetPtr(), frame->m_texture.GetPtr())
            << "the art the game loads from there";
    }
}

// Every refusal answers 0 and leaves the cache as it was; a file that just ends keeps the whole
// records before its end.
TEST_F(SpriteSheets, BrokenFilesAreRefusedOrStopAtTheEndOfTheirData)
{
    const Frame first = Square("first.png", 0, 0, 8, 8);
    const Frame second = Square("second.png", 8, 0, 8, 8);
    // Takes the header by value and adds both records to its own copy. With `closed` false the
    // file simply ends after the second record, without the kind 5 that marks the end.
    auto withRecords = [&](Bytes bytes, bool closed)
    {
        SpriteSheetTestFile::Record(bytes, first);
        SpriteSheetTestFile::Record(bytes, second);
        if (closed)
            SpriteSheetTestFile::Word(bytes, 5);
        return bytes;
    };
    const Bytes good = withRecords(SpriteSheetTestFile::Header("t.png", 64, 32), true);
    // One byte over c_longestName; the case for 255 bytes drops a character with substr(1) to land
    // exactly on the limit.
    const std::string longName(256, 'n');
    Bytes longFrame = SpriteSheetTestFile::Header("t.png", 64, 32);
    // The good record comes first so that the refusal has something to undo: the case expects no
    // frame at all, not the one already read.
    SpriteSheetTestFile::Record(longFrame, first);
    SpriteSheetTestFile::Record(longFrame, Square(longName, 0, 0, 1, 1));
    SpriteSheetTestFile::Word(longFrame, 5);
    Bytes nulInName = SpriteSheetTestFile::Header("t.png", 64, 32);
    // The explicit length of 3 is needed, as a string built from the literal alone would stop at
    // the NUL and be just "a".
    SpriteSheetTestFile::Record(nulInName, Square(std::string("a\0b", 3), 0, 0, 1, 1));
    Bytes hugeLength = SpriteSheetTestFile::Header("t.png", 64, 32);
    // Announces a record whose name has 200 bytes, which is within the limit, but only 40 follow.
    // That counts as the file ending early and not as a bad name, so the sheet loads with no
    // frames.
    SpriteSheetTestFile::Word(hugeLength, 1);
    SpriteSheetTestFile::Word(hugeLength, 200);
    hugeLength.resize(hugeLength.size() + 40, 'x');

    // The cuts follow the layout. Version and name length take 8 bytes, so 10 bytes hold 2 of the
    // 5 in "t.png". The name ends at 13 and the width at 17, so 18 bytes stop inside the height.
    // The second record takes 80 + 10 = 90 bytes, so losing the last 30 breaks it and leaves the
    // first whole.
    const struct
    {
        const char* what;
        Bytes file;
        // Frames kept; -1 when the file is refused.
        int frames;
    } cases[] = {
        {"whole", good, 2},
        {"another version", withRecords(SpriteSheetTestFile::Header("t.png", 64, 32, 2), true), -1},
        {"no texture name", withRecords(SpriteSheetTestFile::Header("", 64, 32), true), -1},
        {"a texture name of 256 bytes", withRecords(SpriteSheetTestFile::Header(longName, 64, 32), true), -1},
        {"a texture name of 255 bytes",
         withRecords(SpriteSheetTestFile::Header(longName.substr(1), 64, 32), true), 2},
        {"a texture name longer than the file", Bytes(good.begin(), good.begin() + 10), -1},
        {"a texture name outside its mount",
         withRecords(SpriteSheetTestFile::Header("../t.png", 64, 32), true), -1},
        {"an absolute texture name", withRecords(SpriteSheetTestFile::Header("/etc/t.png", 64, 32), true),
         -1},
        {"a texture name with a drive", withRecords(SpriteSheetTestFile::Header("C:t.png", 64, 32), true),
         -1},
        {"a texture of no width", withRecords(SpriteSheetTestFile::Header("t.png", 0, 32), true), -1},
        {"a texture of negative height", withRecords(SpriteSheetTestFile::Header("t.png", 64, -1), true), -1},
        {"cut in the texture size", Bytes(good.begin(), good.begin() + 18), -1},
        {"a frame name of 256 bytes after a good record", longFrame, -1},
        {"a NUL inside a frame name", nulInName, -1},
        {"no first kind", SpriteSheetTestFile::Header("t.png", 64, 32), 0},
        {"no closing kind", withRecords(SpriteSheetTestFile::Header("t.png", 64, 32), false), 2},
        {"cut inside the second record", Bytes(good.begin(), good.end() - 30), 1},
        {"a name length beyond the data", hugeLength, 0},
        {"empty", Bytes(), -1},
    };
    int sheet = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A cache of its own for each case, so the frame count starts at 0 and "first.png" cannot
        // come from an earlier case.
        SpriteFrameCache cache;
        const std::string name = "broken" + std::to_string(sheet++) + ".plist";
        Put(Kelm::NormalizeSpriteSheetFilePath(name.c_str())._GetPtr(), c.file);
        const uint32_t handle = cache.addSpriteFramesWithFile(name.c_str(), m_texture.GetPtr());
        EXPECT_EQ(c.frames >= 0, handle != 0);
        // Asks by name because a refused load returns 0, which would not show whether the sheet
        // had been left half registered.
        EXPECT_EQ(c.frames >= 0, cache.IsSheetLoaded(cache.getSpriteSheetHandle(name.c_str())));
        // The -1 of a refused file becomes 0 frames. The count has to be taken before the look-up
        // below, since look-ups add entries of their own.
        EXPECT_EQ(size_t(std::max(c.frames, 0)), cache.GetFrameEntryCount());
        if (c.frames >= 1)
        {
            EXPECT_TRUE(cache.spriteFrameByName("first.png"));
        }
    }
    // Nothing was stored under this name, so the file does not open.
    EXPECT_EQ(0u, m_cache.addSpriteFramesWithFile("missing.plist", m_texture.GetPtr()));
    EXPECT_EQ(0u, m_cache.addSpriteFramesWithFile("", m_texture.GetPtr()));
}

TEST_F(SpriteSheets, NamesFindStemsAndVariants)
{
    // "gem.png.old" is there as a decoy: "gem" must find "gem.tga", because a stem is completed to
    // a full name and not matched as the beginning of one.
    ASSERT_NE(0u, Load("hud.plist", {Square("coin.png", 0, 0, 8, 8), Square("gem.tga", 8, 0, 8, 8),
                                     Square("star", 16, 0, 8, 8), Square("gem.png.old", 24, 0, 8, 8)}));
    const SmartPtr<SpriteFrame> coin = m_cache.spriteFrameByName("coin.png");
    ASSERT_TRUE(coin);

    // An unknown extension is dropped before ".png" and ".tga" are tried, so "coin.jpg" finds
    // "coin.png". It does not work the other way round: "star.png" does not find a frame stored as
    // plain "star". For "coin.big@2x" the part before the "@" goes through the same steps.
    const struct
    {
        const char* asked;
        const char* found; // the frame whose name the answer carries; null for none
    } lookups[] = {
        {"coin", "coin.png"},  {"coin.jpg", "coin.png"},    {"gem", "gem.tga"},   {"star", "star"},
        {"star.png", nullptr}, {"coin.big@2x", "coin.png"}, {"nothing", nullptr},
    };
    for (const auto& l : lookups)
    {
        SCOPED_TRACE(l.asked);
        const SmartPtr<SpriteFrame> frame = m_cache.spriteFrameByName(l.asked);
        if (l.found == nullptr)
        {
            EXPECT_FALSE(frame);
            continue;
        }
        ASSERT_TRUE(frame);
        // The frame keeps its stored name even when it was reached through a stem or as a variant.
        EXPECT_EQ(l.found, frame->m_name);
        // Asked again, the same answer comes from what was remembered under the name.
        EXPECT_EQ(frame.GetPtr(), m_cache.spriteFrameByName(l.asked).GetPtr());
    }
    EXPECT_EQ(coin.GetPtr(), m_cache.spriteFrameByName("coin").GetPtr())
        << "the stem shares the stored frame";

    // Variants are new frames, made once per name; the modifiers apply in a fixed order.
    const struct
    {
        // The order and letter case of the modifiers do not matter, and unknown ones such as
        // "sparkle" are ignored. "2x" and "0.5x" together cancel out: 8 * 2 * 0.5 = 8.
        const char* asked;
        bool flipX, flipY;
        float width, height;
    } variants[] = {
        {"coin@flipx,2x", true, false, 16, 16},
        {"coin.png@2X,FLIPX", true, false, 16, 16},
        {"coin@flipy,0.5x,sparkle", false, true, 4, 4},
        {"coin@2x,0.5x", false, false, 8, 8},
        {"coin@", false, false, 8, 8},
    };
    for (const auto& v : variants)
    {
        SCOPED_TRACE(v.asked);
        const SmartPtr<SpriteFrame> variant = m_cache.spriteFrameByName(v.asked);
        ASSERT_TRUE(variant);
        // Even "coin@", which changes nothing, gives a copy and not the stored frame.
        EXPECT_NE(coin.GetPtr(), variant.GetPtr());
        // Mirroring swaps the two ends of the range, so a flipped frame has its from value above
        // its to value.
        EXPECT_EQ(v.flipX ? coin->m_uTo : coin->m_uFrom, variant->m_uFrom);
        EXPECT_EQ(v.flipX ? coin->m_uFrom : coin->m_uTo, variant->m_uTo);
        EXPECT_EQ(v.flipY ? coin->m_vTo : coin->m_vFrom, variant->m_vFrom);
        EXPECT_EQ(v.width, variant->m_rect.x1 - variant->m_rect.x0);
        EXPECT_EQ(v.height, variant->m_rect.y1 - variant->m_rect.y0);
        EXPECT_EQ(variant.GetPtr(), m_cache.spriteFrameByName(v.asked).GetPtr());
    }
    EXPECT_EQ(8.0f, coin->m_rect.x1) << "the stored frame is not changed by its variants";
    EXPECT_FALSE(m_cache.spriteFrameByName("nothing@2x"));

    // A name asked for before its sheet came is found once the sheet is loaded.
    EXPECT_FALSE(m_cache.spriteFrameByName("late.png"));
    // Loading drops the remembered nulls; otherwise the miss just above would keep hiding the new
    // frame.
    ASSERT_NE(0u, Load("late.plist", {Square("late.png", 0, 0, 4, 4)}));
    EXPECT_TRUE(m_cache.spriteFrameByName("late.png"));
}

// A frame no sheet holds draws nothing, so the log is where a missing drawing shows: each name
// once, however often it is asked for, across the sheets loaded after it.
TEST_F(SpriteSheets, ANameNoLoadedSheetHoldsIsLoggedOnce)
{
    ASSERT_NE(0u, Load("hud.plist", {Square("coin.png", 0, 0, 8, 8)}));
    const char* const c_line = "no loaded sheet holds the frame ";
    // Runs the look-ups with stderr captured and returns what was written. Only one capture can be
    // open at a time, so each must be collected before the next begins.
    const auto Logged = [&](const std::function<void()>& asks)
    {
        ::testing::internal::CaptureStderr();
        asks();
        return ::testing::internal::GetCapturedStderr();
    };
    // The order matters, as all rows share one cache: the second "lab_magnet" is silent because of
    // the first. "lab_magnet.png" is a name of its own and is told separately, and a missing
    // variant is told under the full name asked for.
    const struct
    {
        const char* asked;
        bool logged;
    } lookups[] = {
        {"coin", false}, {"coin.png@flipx", false}, {"lab_magnet", true}, {"lab_magnet", false},
        {"coin@2x", false}, {"lab_magnet.png", true}, {"gone@flipx", true},
    };
    for (const auto& l : lookups)
    {
        SCOPED_TRACE(l.asked);
        const std::string log = Logged([&] { m_cache.spriteFrameByName(l.asked); });
        // The line break at the end keeps "lab_magnet" from matching a line about
        // "lab_magnet.png".
        EXPECT_EQ(l.logged, log.find(std::string(c_line) + l.asked + "\n") != std::string::npos) << log;
        if (!l.logged)
        {
            EXPECT_EQ(std::string::npos, log.find(c_line)) << log;
        }
    }
    // A later sheet without it makes the cache ask again, and the name is not told twice; with
    // it, the frame is found.
    ASSERT_NE(0u, Load("more.plist", {Square("gem.png", 0, 0, 4, 4)}));
    // The load forgot the null, so the search runs again, but the record of names already told
    // outlives loading.
    EXPECT_EQ("", Logged([&] { EXPECT_FALSE(m_cache.spriteFrameByName("lab_magnet")); }));
    ASSERT_NE(0u, Load("lab.plist", {Square("lab_magnet.png", 0, 0, 4, 4)}));
    EXPECT_EQ("", Logged([&] { EXPECT_TRUE(m_cache.spriteFrameByName("lab_magnet")); }));
}

TEST_F(SpriteSheets, RemovingASheetTakesOnlyItsOwnFramesEvenOnASharedTexture)
{
    const uint32_t first =
        Load("first.plist", {Square("a.png", 0, 0, 8, 8), Square("shared.png", 0, 0, 8, 8)});
    const uint32_t second = Load("second.plist", {Square("b.png", 8, 0, 8, 8)});
    ASSERT_NE(0u, first);
    ASSERT_NE(0u, second);
    const SmartPtr<SpriteFrame> a = m_cache.spriteFrameByName("a.png");
    // A variant is stored as its own entry and carries the handle of the sheet it was copied from,
    // which is how removal finds it.
    const SmartPtr<SpriteFrame> variant = m_cache.spriteFrameByName("a@flipx");
    const SmartPtr<SpriteFrame> b = m_cache.spriteFrameByName("b.png");
    ASSERT_TRUE(variant);
    // Leaves a null entry in the cache, so the removal below also has to cope with an entry that
    // has no frame.
    EXPECT_FALSE(m_cache.spriteFrameByName("unknown"));
    const size_t before = m_cache.GetFrameEntryCount();

    // A handle that is not loaded takes nothing.
    m_cache.removeSpritesheet(first ^ 1u);
    EXPECT_EQ(before, m_cache.GetFrameEntryCount());

    m_cache.removeSpritesheet(first);
    EXPECT_FALSE(m_cache.IsSheetLoaded(first));
    EXPECT_FALSE(m_cache.spriteFrameByName("a.png"));
    EXPECT_FALSE(m_cache.spriteFrameByName("a@flipx"));
    EXPECT_FALSE(m_cache.spriteFrameByName("shared.png"));
    // Frames still held outlive their sheet but no longer show it.
    EXPECT_FALSE(a->m_texture);
    EXPECT_FALSE(variant->m_texture);
    const SmartPtr<SpriteFrame> stillThere = m_cache.spriteFrameByName("b.png");
    EXPECT_EQ(b.GetPtr(), stillThere.GetPtr());
    // Both sheets draw from this texture, so removal has to go by sheet handle; going by texture
    // would have emptied this frame too.
    EXPECT_EQ(m_texture.GetPtr(), b->m_texture.GetPtr());
    EXPECT_TRUE(m_cache.IsSheetLoaded(second));
}

TEST_F(SpriteSheets, ListsOfSheetsAndFramesForTheUI)
{
    ASSERT_NE(0u, Load("zeta.plist", {Square("z.png", 0, 0, 1, 1)}));
    ASSERT_NE(0u, Load("alpha.plist", {Square("b.png", 0, 0, 1, 1), Square("a.png", 0, 0, 1, 1)}));
    // Leaves a remembered null among the frames, which the list of frame names must skip: three
    // names are expected below, not four.
    m_cache.spriteFrameByName("missing");

    // The entry already in the list stays and is sorted in with the two sheets, giving three.
    std::vector<AsciiString> sheets = {"middle"};
    m_cache.GetDropDownSource("spritesheetnames", sheets);
    ASSERT_EQ(3u, sheets.size());
    EXPECT_STREQ("alpha.plist", sheets[0]._GetPtr());
    EXPECT_STREQ("middle", sheets[1]._GetPtr());
    EXPECT_STREQ("zeta.plist", sheets[2]._GetPtr());

    // Here the old entry is thrown away, unlike in the sheet list, so the three names are all
    // frames.
    std::vector<AsciiString> frames = {"old"};
    m_cache.GetDropDownSource("SPRITEFRAMENAMES", frames);
    ASSERT_EQ(3u, frames.size());
    EXPECT_STREQ("a.png", frames[0]._GetPtr());
    EXPECT_STREQ("z.png", frames[2]._GetPtr());

    std::vector<AsciiString> other = {"kept"};
    m_cache.GetDropDownSource("Fonts", other);
    ASSERT_EQ(1u, other.size());
}

// The frame's quad goes on the batch as the 2D system will get it.
TEST_F(SpriteSheets, AddToBatchQueuesTheFrameByName)
{
    // AddToBatch takes no cache and looks in the singleton, so the sheet must be loaded there and
    // not into m_cache.
    SpriteFrameCache* cache = Singleton<SpriteFrameCache>::Create();
    Put("binaries/hud.bin", Sheet("sheet.png", 64, 32, {Square("heart.png", 16, 8, 8, 16)}));
    ASSERT_NE(0u, cache->addSpriteFramesWithFile("hud.plist", m_texture.GetPtr()));

    Plinth::Simple2DSystem* system = Plinth::Simple2DSystem::GetInstance();
    const int sizes[] = {16};
    system->_Init(1, sizes);
    system->_StartFrame();
    Batch batch;
    batch.Begin();
    SpriteFrame::AddToBatch("heart@flipx", _Vector2<float>(5, 6), &batch, 3);
    // An unknown name and a null batch both add nothing, which is why the count on layer 3 stays
    // at 1.
    SpriteFrame::AddToBatch("nothing", _Vector2<float>(5, 6), &batch, 3);
    SpriteFrame::AddToBatch("heart", _Vector2<float>(5, 6), nullptr, 3);
    EXPECT_EQ(1u, batch.GetQueuedCount(3));
    batch.Draw(3);
    // A blended quad belongs in the non-opaque list, and it arrives there only once the batch's
    // layer is drawn.
    const Plinth::Simple2DSystem::DrawCacheList& list = system->m_groups[0].m_nonOpaque;
    ASSERT_EQ(1, list.m_count);
    // The cast is unchecked and relies on this single entry being the quad queued above.
    const auto& quad =
        *static_cast<const Plinth::Simple2DSystem::QuadDrawingCache*>(list.m_entries[0].m_payload);
    EXPECT_EQ(m_texture.GetPtr(), list.m_entries[0].m_texture.GetPtr());
    EXPECT_EQ(5.0f, quad.m_x);
    EXPECT_EQ(8.0f, quad.m_width);
    EXPECT_EQ(16.0f, quad.m_height);
    // Mirrored, so the left edge takes the far end, (16 + 8) / 64 = 0.375, and the right edge
    // takes 16 / 64 = 0.25. The top stays at 8 / 32 = 0.25.
    EXPECT_FLOAT_EQ(0.375f, quad.m_uLeft);
    EXPECT_FLOAT_EQ(0.25f, quad.m_uRight);
    EXPECT_FLOAT_EQ(0.25f, quad.m_vTop);
    EXPECT_EQ(0.0f, quad.m_rotation);
    EXPECT_EQ(0xFFFFFFFFu, quad.m_colour);
    EXPECT_EQ(Plinth::DisplayManager::BLEND_SRC_ALPHA, list.m_entries[0].m_srcBlend);
    EXPECT_EQ(Plinth::DisplayManager::BLEND_INV_SRC_ALPHA, list.m_entries[0].m_destBlend);
    // `list` and `quad` refer into the system, so the checks come before this. The system and the
    // singleton outlast the fixture and would otherwise carry their state into later tests.
    system->_Destroy();
    Singleton<SpriteFrameCache>::Destroy();
}
} // namespace

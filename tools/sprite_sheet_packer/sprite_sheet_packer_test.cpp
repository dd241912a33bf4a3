// The packer's sheets read back as the game reads them: the sheet file through the game's
// sprite-frame cache, the texture it names through the texture manager, and every frame's pixels
// found in the texture where the frame says they are.

#include "tools/sprite_sheet_packer/sprite_sheet_packer.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/test_temp_folder.h"
#include "engine/image/texture_loader.h"
#include "engine/render/texture.h"
#include "game/core/downscale_texture_loader.h"
#include "game/core/game_utilities.h"
#include "game/core/sprite_frame_cache.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using SpriteSheetPackerTool::Bytes;
using SpriteSheetPackerTool::Drawing;
using Rgba = std::array<uint8_t, 4>;

struct Square
{
    std::string name;
    unsigned width;
    unsigned height;
    Rgba colour;
};

std::string SvgOf(const Square& square)
{
    char fill[8];
    std::snprintf(fill, sizeof(fill), "#%02x%02x%02x", square.colour[0], square.colour[1], square.colour[2]);
    const std::string w = std::to_string(square.width);
    const std::string h = std::to_string(square.height);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + w + " " + h + "\"><rect width=\"" +
           w + "\" height=\"" + h + "\" fill=\"" + fill + "\"/></svg>";
}

Drawing DrawingOf(const Square& square)
{
    const std::string svg = SvgOf(square);
    return Drawing{square.name, Bytes(svg.begin(), svg.end())};
}

const std::vector<Square> c_squares = {
    {"wide.png", 20, 6, {255, 0, 0, 255}},
    {"tall.png", 7, 24, {0, 255, 0, 255}},
    {"dot.png", 3, 3, {0, 0, 255, 255}},
    {"btn_jump.png", 16, 16, {255, 255, 0, 255}},
};

// The texture's pixel at (x, y), rows from the top, as R, G, B, A; zero outside the texture.
Rgba PixelOf(const Plinth::TextureSource::Data& data, unsigned x, unsigned y)
{
    uint32_t size = 0;
    const uint8_t* block = data.GetLayer(0, 0, size);
    const size_t at = (size_t(y) * data.m_dataInfo.m_width + x) * 4;
    if (block == nullptr || x >= data.m_dataInfo.m_width || y >= data.m_dataInfo.m_height || at + 4 > size)
        return Rgba{};
    return Rgba{block[at], block[at + 1], block[at + 2], block[at + 3]};
}

// Loads the sheet the way the game does and checks every frame against the square it was drawn from:
// its size in units, its pixels at the scale's pixels a unit on a page of pageSize units.
void ExpectFramesInPlace(const std::vector<Square>& squares, const char* sheetName, const Bytes& textureBytes,
                         unsigned pageSize, unsigned scale = 1)
{
    pageSize *= scale;
    Kelm::SpriteFrameCache cache;
    const uint32_t handle =
        cache.addSpriteFramesWithFile((std::string("spritesheets/") + sheetName + ".plist").c_str());
    ASSERT_NE(0u, handle);
    std::unique_ptr<Plinth::TextureSource::Data> pixels(
        Plinth::TextureLoader::ReadTextureData(textureBytes.data(), uint32_t(textureBytes.size())));
    ASSERT_TRUE(pixels);
    ASSERT_EQ(pageSize, pixels->m_dataInfo.m_width);

    std::vector<std::array<unsigned, 4>> places;
    for (const Square& square : squares)
    {
        SCOPED_TRACE(square.name);
        const Plinth::SmartPtr<Kelm::SpriteFrame> frame = cache.spriteFrameByName(square.name);
        ASSERT_TRUE(frame);
        ASSERT_TRUE(frame->m_texture) << "the texture the sheet names loads";
        EXPECT_EQ(pageSize, frame->m_texture->GetWidth());
        EXPECT_EQ(float(square.width), frame->m_rect.x1 - frame->m_rect.x0);
        EXPECT_EQ(float(square.height), frame->m_rect.y1 - frame->m_rect.y0);
        EXPECT_EQ(float(square.width), frame->m_sourceSize.x);
        EXPECT_FALSE(frame->m_rotated);
        const unsigned x0 = unsigned(frame->m_uFrom * float(pageSize) + 0.5f);
        const unsigned y0 = unsigned(frame->m_vFrom * float(pageSize) + 0.5f);
        const unsigned x1 = unsigned(frame->m_uTo * float(pageSize) + 0.5f);
        const unsigned y1 = unsigned(frame->m_vTo * float(pageSize) + 0.5f);
        ASSERT_EQ(square.width * scale, x1 - x0);
        ASSERT_EQ(square.height * scale, y1 - y0);
        EXPECT_EQ(0u, x0 % scale);
        EXPECT_EQ(0u, y0 % scale);
        // Every corner of the frame is its colour; the packer's one-pixel border repeats the edge
        // against filtering, and the rest of the padding is empty.
        for (const auto& [x, y] : {std::pair{x0, y0}, {x1 - 1, y0}, {x0, y1 - 1}, {x1 - 1, y1 - 1}})
            EXPECT_EQ(square.colour, PixelOf(*pixels, x, y)) << x << ", " << y;
        ASSERT_GE(x0, 2u);
        EXPECT_EQ(square.colour, PixelOf(*pixels, x0 - 1, y0));
        EXPECT_EQ(square.colour, PixelOf(*pixels, x1, y1 - 1));
        EXPECT_EQ(0, PixelOf(*pixels, x0 - 2, y0)[3]);
        EXPECT_EQ(0, PixelOf(*pixels, x1 + 1, y1 - 1)[3]);
        for (const auto& other : places)
        {
            const bool apart = x1 <= other[0] || other[2] <= x0 || y1 <= other[1] || other[3] <= y0;
            EXPECT_TRUE(apart) << "frames overlap";
        }
        places.push_back({x0, y0, x1, y1});
    }
}

class SpriteSheetPacking : public ::testing::Test
{
protected:
    // The pages as packed: how the game shrinks them for small displays is its loader's matter.
    void SetUp() override { SetArtDownscale(1); }
    void TearDown() override
    {
        for (Plinth::IFileSystem* mount : m_mounts)
            FileManager::GetInstance()->RemoveSystem(mount);
        SetArtDownscale(2);
    }
    void Mount(Plinth::IFileSystem* files)
    {
        FileManager::GetInstance()->AddSystem(files, 0x5D00u + unsigned(m_mounts.size()), 5);
        m_mounts.push_back(files);
    }
    std::vector<Plinth::IFileSystem*> m_mounts;
};

TEST_F(SpriteSheetPacking, EveryFrameIsFoundByNameWithItsPixelsInPlace)
{
    std::vector<Drawing> drawings;
    for (const Square& square : c_squares)
        drawings.push_back(DrawingOf(square));
    SpriteSheetPackerTool::Output output;
    std::string error;
    ASSERT_TRUE(SpriteSheetPackerTool::Pack(drawings, "hud", 64, 2, output, error)) << error;
    EXPECT_EQ("textures/hud.tex", output.texturePath);

    auto* files = new Plinth::FileSystem_BasicMemFS();
    Mount(files);
    for (const auto& [path, bytes] :
         {std::pair{std::string("binaries/hud.bin"), &output.sheet}, {output.texturePath, &output.texture}})
    {
        void* data = files->CreateFile(path.c_str(), int(bytes->size()));
        ASSERT_NE(nullptr, data);
        std::memcpy(data, bytes->data(), bytes->size());
    }
    ExpectFramesInPlace(c_squares, "hud", output.texture, 64);

    // The same drawings give the same files.
    SpriteSheetPackerTool::Output again;
    ASSERT_TRUE(SpriteSheetPackerTool::Pack(drawings, "hud", 64, 2, again, error)) << error;
    EXPECT_EQ(output.sheet, again.sheet);
    EXPECT_EQ(output.texture, again.texture);
}

// At two pixels a unit every frame keeps its size in units and starts on a whole block of two
// pixels, so the page the small displays load halved holds each frame's own colour to its edges.
TEST_F(SpriteSheetPacking, AtTwoPixelsAUnitFramesKeepTheirSizeAndStartOnWholeBlocks)
{
    std::vector<Drawing> drawings;
    for (const Square& square : c_squares)
        drawings.push_back(DrawingOf(square));
    SpriteSheetPackerTool::Output output;
    std::string error;
    ASSERT_TRUE(SpriteSheetPackerTool::Pack(drawings, "hud", 64, 2, output, error, 2)) << error;
    auto* files = new Plinth::FileSystem_BasicMemFS();
    Mount(files);
    for (const auto& [path, bytes] :
         {std::pair{std::string("binaries/hud.bin"), &output.sheet}, {output.texturePath, &output.texture}})
    {
        void* data = files->CreateFile(path.c_str(), int(bytes->size()));
        ASSERT_NE(nullptr, data);
        std::memcpy(data, bytes->data(), bytes->size());
    }
    ExpectFramesInPlace(c_squares, "hud", output.texture, 64, 2);

    std::unique_ptr<Plinth::TextureSource::Data> pixels(
        Plinth::TextureLoader::ReadTextureData(output.texture.data(), uint32_t(output.texture.size())));
    ASSERT_TRUE(pixels);
    uint32_t size = 0;
    const uint8_t* block = pixels->GetLayer(0, 0, size);
    ASSERT_EQ(128u * 128u * 4u, size);
    std::vector<uint32_t> page(128 * 128);
    std::vector<uint32_t> halved(64 * 64);
    std::memcpy(page.data(), block, size);
    DownScaleTextureLoader::DownScaleRGBA(halved.data(), page.data(), 64, 64, 128, 128, 2);
    Kelm::SpriteFrameCache cache;
    ASSERT_NE(0u, cache.addSpriteFramesWithFile("spritesheets/hud.plist"));
    for (const Square& square : c_squares)
    {
        SCOPED_TRACE(square.name);
        const Plinth::SmartPtr<Kelm::SpriteFrame> frame = cache.spriteFrameByName(square.name);
        ASSERT_TRUE(frame);
        const unsigned x0 = unsigned(frame->m_uFrom * 64.0f + 0.5f);
        const unsigned y0 = unsigned(frame->m_vFrom * 64.0f + 0.5f);
        const unsigned x1 = x0 + square.width;
        const unsigned y1 = y0 + square.height;
        for (const auto& [x, y] : {std::pair{x0, y0}, {x1 - 1, y0}, {x0, y1 - 1}, {x1 - 1, y1 - 1}})
        {
            const uint32_t p = halved[size_t(y) * 64 + x];
            EXPECT_EQ(square.colour, (Rgba{uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)}))
                << x << ", " << y;
        }
    }
}

TEST_F(SpriteSheetPacking, SheetsThatCannotBeMadeAreRefusedWithAReason)
{
    const Drawing good = DrawingOf({"a.png", 8, 8, {1, 2, 3, 255}});
    const struct
    {
        const char* what;
        std::vector<Drawing> drawings;
        const char* name;
        unsigned pageSize;
        unsigned scale = 1;
    } cases[] = {
        {"a frame larger than the page", {DrawingOf({"big.png", 40, 8, {1, 1, 1, 255}})}, "s", 32},
        {"frames that do not fit together", {DrawingOf({"b.png", 30, 30, {1, 1, 1, 255}}), good}, "s", 32},
        {"two names the game cannot tell apart", {good, DrawingOf({"A.PNG", 4, 4, {1, 1, 1, 255}})}, "s", 64},
        {"not a drawing", {Drawing{"x.png", Bytes{'<', 'p', '/', '>'}}}, "s", 64},
        {"a sheet name with a folder", {good}, "ui/s", 64},
        {"no frames", {}, "s", 64},
        {"a frame name over 255 bytes", {Drawing{std::string(256, 'n'), good.svg}}, "s", 64},
        {"a page over 4096 pixels at the scale", {good}, "s", 2048, 3},
        {"a scale of none", {good}, "s", 64, 0},
    };
    for (const auto& c : cases)
    {
        SpriteSheetPackerTool::Output output;
        std::string error;
        EXPECT_FALSE(SpriteSheetPackerTool::Pack(c.drawings, c.name, c.pageSize, 1, output, error, c.scale))
            << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

int RunProgram(const std::string& arguments)
{
    return std::system((std::string(SPRITE_SHEET_PACKER_PROGRAM) + " " + arguments + " 2>/dev/null").c_str());
}

TEST_F(SpriteSheetPacking, TheProgramWritesTheSheetAndItsTextureIntoTheContentFolder)
{
    Plinth::Testing::TempFolder folder("sprite-sheet-packer");
    const std::filesystem::path art = folder.Path() / "art";
    const std::filesystem::path content = folder.Path() / "content";
    std::filesystem::create_directories(art);
    std::string drawings;
    std::vector<Square> squares;
    for (Square square : c_squares)
    {
        const std::string stem = square.name.substr(0, square.name.find('.'));
        std::ofstream(art / (stem + ".svg")) << SvgOf(square);
        drawings += " " + (art / (stem + ".svg")).string();
        squares.push_back(square);
    }
    ASSERT_EQ(0, RunProgram("--size 64 --padding 2 " + content.string() + " ingame" + drawings));

    std::ifstream in(content / "textures/ingame.tex", std::ios::binary);
    const Bytes texture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(std::filesystem::exists(content / "binaries/ingame.bin"));
    auto* files = new Plinth::FileSystem_Direct();
    files->Initialise((content.string() + "/").c_str(), true);
    Mount(files);
    ExpectFramesInPlace(squares, "ingame", texture, 64);

    // A sheet that does not fit writes nothing; a bad command line says how to call it.
    EXPECT_NE(0, RunProgram("--size 8 " + content.string() + " tiny" + drawings));
    EXPECT_FALSE(std::filesystem::exists(content / "binaries/tiny.bin"));
    EXPECT_FALSE(std::filesystem::exists(content / "textures/tiny.tex"));
    EXPECT_EQ(2 << 8, RunProgram("--size"));
    EXPECT_EQ(2 << 8, RunProgram(content.string()));
}
// The content build's sheets, each frame at the size of its drawing: the in-run sheet (the in-game
// controls, the hero's health and the frames the actors look up by name), the main menu's sheet of the
// lab scene's sprites (the portal's looked up by their plain names) and the menu's own pieces, and
// the title screen's sheet. Test programs live in
// <build>/tools/sprite_sheet_packer/, three levels below the build folder whose content/ the content
// build fills.
TEST_F(SpriteSheetPacking, TheBuiltContentHoldsTheHudInGameMainMenuAndTitleSheets)
{
    char program[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
    ASSERT_GT(length, 0);
    std::filesystem::path build(std::string(program, size_t(length)));
    for (int i = 0; i < 3; ++i)
        build = build.parent_path();
    const std::filesystem::path content = build / "content";
    ASSERT_TRUE(std::filesystem::exists(content / "binaries/hud.bin")) << "no built content in " << content;
    auto* files = new Plinth::FileSystem_Direct();
    files->Initialise((content.string() + "/").c_str(), true);
    Mount(files);

    struct Frame
    {
        const char* name;
        float width;
        float height;
    };
    const Frame hud[] = {
        {"btn_jump.png", 64, 64},           {"btn_shoot.png", 64, 64},
        {"heart_sml.png", 40, 36},          {"health_bar_01_back.png", 104, 16},
        {"health_bar_01_fill.png", 98, 10},
        // The frames the actors look up by name during a run.
        {"rivetkin-bot.png", 64, 64},       {"jackpot_moneybag.png", 64, 64},
        {"icon_score_metre.png", 64, 64},   {"effect_beam_scorch_01.png", 64, 24},
        {"effect_beam_scorch_02.png", 64, 24}, {"effect_beam_scorch_03.png", 64, 24},
        {"effect_beam_flame_01.png", 32, 32}, {"effect_beam_flame_02.png", 32, 32},
        {"effect_beam_flame_03.png", 32, 32}, {"effect_beam_flame_04.png", 32, 32},
    };
    const Frame inGame[] = {
        // The in-game screen's pips ask for the heart by its old picture's name.
        {"heart_sml.jpg", 40, 36},          {"heart_sml_armour.png", 40, 36},
        {"bucket_score_classic.png", 64, 22}, {"bucket_score_event.png", 64, 22},
        {"ammo_sml_shotgun_01.png", 16, 16}, {"ammo_sml_quas_02.png", 16, 16},
        {"ammo_hud_quasarpack_5.png", 60, 18}, {"ammo_hud_quasarpack_7.png", 90, 18},
        {"ammo_sml_fuel_01.png", 16, 16}, {"ammo_sml_fuel_02.png", 16, 16},
        {"ammo_sml_pacifier_01.png", 16, 16}, {"ammo_sml_pacifier_02.png", 16, 16},
        {"ammo_sml_quas_01.png", 16, 16}, {"ammo_sml_rocket_01.png", 16, 16},
        {"ammo_sml_rocket_02.png", 16, 16}, {"ammo_sml_shotgun_02.png", 16, 16},
        {"ammo_sml_smg_01.png", 16, 16}, {"ammo_sml_smg_02.png", 16, 16},
        {"ammo_sml_zappy_01.png", 16, 16}, {"ammo_sml_zappy_02.png", 16, 16},
        {"btn_pause.png", 24, 24},          {"btn_buy_ammo.png", 32, 32},
        {"hud_arc.png", 24, 24},            {"hud_light.png", 12, 12},
        {"null.png", 4, 4},
    };
    const Frame mainMenu[] = {
        {"lab_02_rightscoop", 192, 320}, {"lab_02_rightscoop_light", 192, 320},
        {"lab_lights_red", 48, 48},      {"lab_lights_green", 48, 48},
        {"lab_magnet", 96, 96},          {"lab_magnet_glow", 128, 128},
        // The rest of the lab scene, the play screen's currency buckets, the settings' switches and
        // the classic run's badge.
        {"lab_02_travelator", 160, 40},  {"lab_02_leftscoop", 144, 256},
        {"bucket_energy", 112, 42},      {"bucket_coins", 112, 42},
        {"bucket_gems", 112, 42},        {"icon_fx_on", 48, 48},
        {"icon_fx_off", 48, 48},         {"icon_music_on", 48, 48},
        {"icon_music_off", 48, 48},      {"badge_classic_run", 80, 80},
        // An event page's card and the settings' touch-layout switches.
        {"event_card", 160, 60},         {"icon_layout_default", 48, 48},
        {"icon_layout_alternate", 48, 48},
    };
    // The title screen's.
    const Frame title[] = {
        {"title_logo", 240, 104}, {"title_moon", 72, 72}, {"title_gravestone", 64, 80}, {"title_bat", 48, 24},
    };
    const struct
    {
        const char* sheet;
        const Frame* frames;
        size_t count;
    } sheets[] = {{"spritesheets/hud.plist", hud, std::size(hud)},
                  {"spritesheets/ingame.plist", inGame, std::size(inGame)},
                  {"spritesheets/mainmenu.plist", mainMenu, std::size(mainMenu)},
                  {"spritesheets/ui_splash.plist", title, std::size(title)}};
    for (const auto& sheet : sheets)
    {
        SCOPED_TRACE(sheet.sheet);
        Kelm::SpriteFrameCache cache;
        ASSERT_NE(0u, cache.addSpriteFramesWithFile(sheet.sheet));
        // Counted before the look-ups, which remember a plain name's answer under that name too.
        std::vector<Plinth::AsciiString> names;
        cache.GetSpriteFrameNames(names);
        EXPECT_EQ(sheet.count, names.size());
        for (size_t i = 0; i < sheet.count; ++i)
        {
            const Frame& f = sheet.frames[i];
            SCOPED_TRACE(f.name);
            const Plinth::SmartPtr<Kelm::SpriteFrame> frame = cache.spriteFrameByName(f.name);
            ASSERT_TRUE(frame);
            EXPECT_TRUE(frame->m_texture);
            EXPECT_EQ(f.width, frame->m_rect.x1 - frame->m_rect.x0);
            EXPECT_EQ(f.height, frame->m_rect.y1 - frame->m_rect.y0);
        }
    }
}
} // namespace

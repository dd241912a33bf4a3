// The built content holds what xml/characters.xml names and what the hero loads: every body sheet at
// the size its grid needs, the special attack, the hero's own textures, the in-run sheet with the
// frames the actors look up by name, and the character screen's portraits.

#include "game/economy/game_economy.h"
#include "game/economy/player_cosmetics.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/smart_ptr.h"
#include "engine/image/texture_loader.h"
#include "engine/render/texture.h"
#include "engine/resources/texture_manager.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/economy_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Plinth::SmartPtr;
using Plinth::Texture2D;

class CharactersContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            std::filesystem::exists(std::filesystem::path(GRAVE_RUNNER_CONTENT_DIR) / "xml/characters.xml"))
            << "no built content in " << GRAVE_RUNNER_CONTENT_DIR;
        m_files = new Plinth::FileSystem_Direct();
        m_files->Initialise((std::string(GRAVE_RUNNER_CONTENT_DIR) + "/").c_str(), true);
        FileManager::GetInstance()->AddSystem(m_files, 0x7E00u, 5);
        EconomyTest::ResetSettings();
        GameLoadCosmetics();
    }
    void TearDown() override
    {
        GameUnloadCosmetics();
        FileManager::GetInstance()->RemoveSystem(m_files);
    }

    Plinth::FileSystem_Direct* m_files = nullptr;
};

// Width and height of a body sheet's grid: columns are frames, rows animations.
struct Sheet
{
    int weaponType;
    int width;
    int height;
};

TEST_F(CharactersContent, TheHeroHasASheetForEveryWeaponTheBikeMountAndTheSpecialAttack)
{
    ASSERT_EQ(1, PlayerCosmetics::GetNumberOfCharacters());
    EXPECT_EQ(0, PlayerCosmetics::GetCharacterIndexForId("rufus"));
    // On foot 8 x 8 cells of 64; on the bike 8 x 4 of 128; the bike's arrival 8 x 2 of 128.
    const Sheet sheets[] = {{0, 512, 512}, {1, 512, 512},
                            {2, 512, 512}, {3, 512, 512},
                            {4, 512, 512}, {5, 1024, 512},
                            {6, 512, 512}, {7, 512, 512},
                            {8, 512, 512}, {PlayerCosmetics::c_bikeMountWeaponType, 1024, 256}};
    for (const Sheet& sheet : sheets)
    {
        SCOPED_TRACE("weapon type " + std::to_string(sheet.weaponType));
        for (int variation : {PlayerCosmetics::VARIATION_NORMAL, PlayerCosmetics::VARIATION_ZESTREL})
        {
            GameSetCharacterVariation(variation);
            const SmartPtr<Texture2D> texture = GameCurrentTextureForWeapon(sheet.weaponType);
            ASSERT_TRUE(texture);
            EXPECT_EQ(sheet.width, int(texture->GetWidth()));
            EXPECT_EQ(sheet.height, int(texture->GetHeight()));
        }
    }
    GameSetCharacterVariation(PlayerCosmetics::VARIATION_NORMAL);
    EXPECT_EQ(GameCurrentTextureForWeapon(10).GetPtr(), GameCurrentBikeMountTexture().GetPtr());
    // The special attack: ten frames, eight on the first of two rows.
    const SmartPtr<Texture2D> special = GameSpecialAttackTexture(GameCharacterIndex());
    ASSERT_TRUE(special);
    EXPECT_EQ(512, int(special->GetWidth()));
    EXPECT_EQ(128, int(special->GetHeight()));
}

// A drawing that crosses into its neighbour's cell shows as a sliver at the edge of the next frame,
// so every cell's outermost pixels stay clear.
TEST(CharacterSheets, EveryFrameStaysInsideItsCell)
{
    const struct
    {
        const char* name;
        unsigned columns;
        unsigned rows;
    } sheets[] = {
        {"rufus_shotgun", 8, 8},         {"rufus_magnum", 8, 8},          {"rufus_smg", 8, 8},
        {"rufus_jetpack", 8, 8},         {"rufus_lightning", 8, 8},       {"rufus_rocketlauncher", 8, 8},
        {"rufus_quasarpack", 8, 8},      {"rufus_zestrelblade", 8, 8},    {"rufus_bike", 8, 4},
        {"Rufusmbikemount", 8, 2},       {"rufus_special", 8, 2},         {"effect_steamringback", 8, 1},
        {"effect_steamringfront", 8, 1}, {"effect_steam", 8, 1},          {"effect_deathsmoke", 8, 1},
        {"effect_skidsmoke", 8, 1},      {"effect_lightningsmoke", 8, 1}, {"effect_headpop", 8, 1},
        {"effect_wallhit", 4, 1},        {"effect_playerhurt", 4, 1},     {"effect_jetpackflash", 4, 1},
    };
    for (const auto& sheet : sheets)
    {
        SCOPED_TRACE(sheet.name);
        const std::filesystem::path path =
            std::filesystem::path(GRAVE_RUNNER_CONTENT_DIR) / "textures" / (std::string(sheet.name) + ".tex");
        std::ifstream file(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << path;
        const std::unique_ptr<Plinth::TextureSource::Data> pixels(
            Plinth::TextureLoader::ReadTextureData(bytes.data(), uint32_t(bytes.size())));
        ASSERT_TRUE(pixels);
        const unsigned width = pixels->m_dataInfo.m_width;
        const unsigned height = pixels->m_dataInfo.m_height;
        ASSERT_EQ(0u, width % sheet.columns);
        ASSERT_EQ(0u, height % sheet.rows);
        const unsigned cellWidth = width / sheet.columns;
        const unsigned cellHeight = height / sheet.rows;
        uint32_t size = 0;
        const uint8_t* block = pixels->GetLayer(0, 0, size);
        ASSERT_TRUE(block != nullptr && size >= width * height * 4u);
        int touching = 0;
        for (unsigned y = 0; y < height; ++y)
        {
            for (unsigned x = 0; x < width; ++x)
            {
                const bool edge = x % cellWidth == 0 || x % cellWidth == cellWidth - 1 ||
                                  y % cellHeight == 0 || y % cellHeight == cellHeight - 1;
                if (edge && block[(size_t(y) * width + x) * 4 + 3] > 8 && touching++ < 3)
                    ADD_FAILURE() << "cell (" << x / cellWidth << ", " << y / cellHeight
                                  << ") reaches its edge at " << x << ", " << y;
            }
        }
    }
}

TEST_F(CharactersContent, TheHerosStatisticsRiseWithHisLevel)
{
    const struct
    {
        int stat;
        int level;
        int expected;
    } cases[] = {
        // Life points, ten to a heart: three hearts, then four at level 5 and five at level 10.
        {PlayerCosmetics::STAT_HP, 0, 30},  {PlayerCosmetics::STAT_HP, 1, 30},
        {PlayerCosmetics::STAT_HP, 5, 40},  {PlayerCosmetics::STAT_HP, 10, 50},
        {PlayerCosmetics::STAT_HP, 21, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, GameStatForLevel(c.stat, c.level)) << "level " << c.level;
    // Every statistic starts from its default at level 1 and never falls as the level rises.
    for (int stat = 0; stat < PlayerCosmetics::STAT_COUNT; ++stat)
    {
        SCOPED_TRACE("stat " + std::to_string(stat));
        EXPECT_TRUE(PlayerCosmetics::HasStat(stat));
        EXPECT_EQ(PlayerCosmetics::statDefaults[stat], GameStatForLevel(stat, 1));
        for (int level = 2; level <= 21; ++level)
            EXPECT_LE(GameStatForLevel(stat, level - 1), GameStatForLevel(stat, level));
    }
}

// A level-up sounds its statistic's own effect, which the content must make.
TEST_F(CharactersContent, EveryStatisticsLevelUpSoundIsBuilt)
{
    for (int stat = 0; stat < PlayerCosmetics::STAT_COUNT; ++stat)
    {
        const std::string name = PlayerCosmetics::GetSoundForStat(stat);
        ASSERT_FALSE(name.empty()) << "stat " << stat;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(GRAVE_RUNNER_CONTENT_DIR) / "sound" / (name + ".ogg")))
            << name;
    }
}

TEST_F(CharactersContent, TheHerosTexturesAndTheInRunFramesAreBuilt)
{
    // What the hero and his magnet load for themselves.
    for (const char* name : {"skull",
                             "ribcage",
                             "bone1",
                             "effect_lightningsmoke",
                             "effect_jetpackflash",
                             "shotgunshell",
                             "effect_rocketmgshell",
                             "effect_shadow",
                             "effect_wallhit",
                             "effect_steamringback",
                             "effect_steamringfront",
                             "effect_steam",
                             "effect_playerhurt",
                             "effect_deathsmoke",
                             "effect_headpop",
                             "effect_screenhurt",
                             "effect_screenhurt_armor",
                             "effect_spark",
                             "Rufusmbikemount",
                             "effect_skidsmoke",
                             "combo_fx",
                             "halo_magnet"})
    {
        const std::string path = std::string("textures/") + name + ".tex";
        EXPECT_TRUE(Plinth::TextureManager::GetInstance()->Load(path.c_str())) << path;
    }
    // The character's sheet is loaded with the character, and holds every frame the actors ask for.
    Kelm::SpriteFrameCache* cache = Singleton<Kelm::SpriteFrameCache>::Create();
    for (const char* frame :
         {"health_bar_01_back.png", "health_bar_01_fill.png", "heart_sml.png", "rivetkin-bot.png",
          "jackpot_moneybag.png", "icon_score_metre.png", "effect_beam_scorch_01.png",
          "effect_beam_scorch_02.png", "effect_beam_scorch_03.png", "effect_beam_flame_01.png",
          "effect_beam_flame_02.png", "effect_beam_flame_03.png", "effect_beam_flame_04.png"})
    {
        const SmartPtr<Kelm::SpriteFrame> found = cache->spriteFrameByName(frame);
        ASSERT_TRUE(found) << frame;
        EXPECT_TRUE(found->m_texture) << frame;
    }
    // The character screen's sprites of every character, in the sheet of the characters' sprites.
    Kelm::SpriteFrameCache screen;
    ASSERT_NE(0u, screen.addSpriteFramesWithFile("spritesheets/characters.plist"));
    for (int i = 0; i < PlayerCosmetics::GetNumberOfCharacters(); ++i)
    {
        for (const std::string& sprite :
             {PlayerCosmetics::GetCharacterPortraitSprite(i), PlayerCosmetics::GetCharacterTorsoSprite(i)})
        {
            const SmartPtr<Kelm::SpriteFrame> found = screen.spriteFrameByName(sprite);
            ASSERT_TRUE(found) << sprite;
            EXPECT_TRUE(found->m_texture) << sprite;
        }
    }
}
} // namespace

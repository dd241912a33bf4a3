// The player cosmetics over small characters files in memory: which elements become characters, the
// statistics by level, the body-sheet keys and their costume fallback, the selected character and
// the economy interface's entries.

#include "game/economy/economy_test_support.h"
#include "game/economy/game_economy.h"
#include "game/economy/player_cosmetics.h"

#include "engine/core/string_hash.h"
#include "engine/render/texture.h"
#include "engine/resources/texture_manager.h"
#include "game/core/game_core_test_support.h"
#include "game/economy/game_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
using Plinth::SmartPtr;
using Plinth::Texture2D;

// A 2D texture that never reaches GL, registered with the texture manager under a file name so
// that the cosmetics' loads find it.
class FakeTexture : public Texture2D
{
public:
    FakeTexture() : Plinth::Internal::ProfiledResourceInternal(Plinth::TextureResourceName), Texture2D(1)
    {
        static uint32_t s_nextId = 0x7E000000u;
        m_id = ++s_nextId;
        m_dataInfo.m_width = 8;
        m_dataInfo.m_height = 8;
        m_dataInfo.m_imageWidth = 8;
        m_dataInfo.m_imageHeight = 8;
        AutoInstanceDecrementDelayedAdd();
    }
    void Set() override {}
    void UnSet(bool) override {}
    uint32_t GetHash() const override { return m_id; }
    uint32_t GetHandle() override { return 0; }

private:
    uint32_t m_id;
};

class PlayerCosmeticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EconomyTest::ResetSettings();
        Reset();
    }
    void TearDown() override
    {
        Reset();
        EconomyTest::ResetSettings();
    }
    static void Reset()
    {
        PlayerCosmetics::UnloadContent();
        PlayerCosmetics::SetOverrideCharacterIndex(-1);
        PlayerCosmetics::SetCharacterVariation(PlayerCosmetics::VARIATION_NORMAL);
    }

    // The texture the cosmetics get for "textures/<name>.tex".
    Texture2D* Texture(const std::string& name)
    {
        SmartPtr<Texture2D>& texture = m_textures[name];
        if (!texture)
        {
            texture = SmartPtr<Texture2D>(new FakeTexture());
            const std::string path = "textures/" + name + ".tex";
            Plinth::TextureManager::GetInstance()->Add(FileStringHash(path.c_str()),
                                                       SmartPtr<Plinth::Texture>(texture));
        }
        return texture.GetPtr();
    }

    static bool Parse(const std::string& text)
    {
        return PlayerCosmetics::ParseCharactersData(text.data(), text.size());
    }

    std::map<std::string, SmartPtr<Texture2D>> m_textures;
    // The selected character is an attribute of the player's.
    EconomyTest::TestPlayer m_player;
};

std::string Character(const std::string& id, const std::string& body)
{
    return "<character><id>" + id + "</id><name>" + id + " name</name><profileTexture>" + id +
           "_head</profileTexture><torsoTexture>" + id + "_torso</torsoTexture><xp>" + id +
           "XP</xp><levelupstinger>" + id + "Stinger</levelupstinger>" + body + "</character>";
}

const char* const c_animations = "<animations/>";

TEST_F(PlayerCosmeticsTest, CharactersComeFromEveryFileElementFromTheFirstCharacterOn)
{
    // Elements before the first "character" are not characters; every sibling after it is, whatever
    // its name; a character without "animations" is dropped and takes no index; files nested at any
    // depth are read in document order.
    const std::string text = "<root><characters_file><note/>" + Character("notes", "") +
                             "</characters_file>"
                             "<characters_file><intro>" +
                             Character("ignored", c_animations) + "</intro>" +
                             Character("first", c_animations) + Character("skipped", "") +
                             "<other><id>second</id><animations/></other></characters_file>"
                             "<deep><deeper><characters_file>" +
                             Character("third", c_animations) + "</characters_file></deeper></deep></root>";
    ASSERT_TRUE(Parse(text));
    ASSERT_EQ(3, PlayerCosmetics::GetNumberOfCharacters());
    EXPECT_EQ("first", PlayerCosmetics::GetCharacterId(0));
    EXPECT_EQ("second", PlayerCosmetics::GetCharacterId(1));
    EXPECT_EQ("third", PlayerCosmetics::GetCharacterId(2));
    EXPECT_EQ("first name", PlayerCosmetics::GetCharacterName(0));
    EXPECT_EQ("first_head", PlayerCosmetics::GetCharacterPortraitSprite(0));
    EXPECT_EQ("first_torso", PlayerCosmetics::GetCharacterTorsoSprite(0));
    EXPECT_EQ("thirdXP", PlayerCosmetics::GetXPCurrency(2));
    EXPECT_EQ("", PlayerCosmetics::GetCharacterName(1)) << "a character's missing text is empty";

    EXPECT_EQ(2, PlayerCosmetics::GetCharacterIndexForId("third"));
    EXPECT_EQ(-1, PlayerCosmetics::GetCharacterIndexForId("Third")) << "ids compare byte for byte";
    EXPECT_EQ(-1, PlayerCosmetics::GetCharacterIndexForId("skipped"));

    // Loading again starts from an empty list; a document that is not well-formed leaves it empty.
    ASSERT_FALSE(Parse("<characters_file><character>"));
    EXPECT_EQ(3, PlayerCosmetics::GetNumberOfCharacters()) << "a refused document adds nothing";
    PlayerCosmetics::LoadContent();
    EXPECT_EQ(0, PlayerCosmetics::GetNumberOfCharacters()) << "no characters file in this process";
    EXPECT_EQ("", PlayerCosmetics::GetCurrentCharacterName());
    // Without characters the hero is still drawn, as the texture manager's placeholder.
    EXPECT_TRUE(Plinth::TextureManager::GetInstance()->IsPlaceholder(
        PlayerCosmetics::GetCurrentTextureForWeapon(0).GetPtr()));
    EXPECT_FALSE(PlayerCosmetics::GetSpecialAttackTexture(0));
    EXPECT_EQ(PlayerCosmetics::statDefaults[PlayerCosmetics::STAT_HP],
              PlayerCosmetics::GetStatForLevel(PlayerCosmetics::STAT_HP, 7));
}

TEST_F(PlayerCosmeticsTest, AStatTakesTheValueOfItsHighestListedLevelNotAboveTheLevel)
{
    ASSERT_TRUE(Parse(
        "<characters_file>" +
        Character("hero", std::string(c_animations) +
                              "<stat type=\"jetpackfuel\"><statValue level=\"1\" value=\"3\"/>"
                              "<statValue level=\"5\" value=\"4\"/><statValue level=\"10\" value=\"5\"/>"
                              "</stat><stat type=\"HP\"><statValue level=\"1\" value=\"6\"/></stat>"
                              "<stat type=\"HP\"><statValue level=\"4\" value=\"9\"/>"
                              "<statValue level=\"x\" value=\"1\"/></stat>"
                              "<stat type=\"Shield\"><statValue level=\"1\" value=\"70\"/></stat>") +
        "</characters_file>"));
    const int jetpack = PlayerCosmetics::STAT_JETPACK_FUEL;
    const struct
    {
        int stat;
        int level;
        int expected;
    } cases[] = {
        {jetpack, 0, 120},
        {jetpack, 1, 3},
        {jetpack, 4, 3},
        {jetpack, 5, 4},
        {jetpack, 9, 4},
        {jetpack, 10, 5},
        {jetpack, 40, 5},
        // A later entry of the same type overrides an earlier one; a value without a level is passed
        // over.
        {PlayerCosmetics::STAT_HP, 3, 6},
        {PlayerCosmetics::STAT_HP, 4, 9},
        // A statistic the character does not list keeps its default; an unknown type never matches.
        {PlayerCosmetics::STAT_HOG_FUEL, 1, 70},
        {PlayerCosmetics::STAT_QUASAR_POWER, 12, 40},
        {-1, 1, 0},
        {PlayerCosmetics::STAT_COUNT, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("stat " + std::to_string(c.stat) + " at level " + std::to_string(c.level));
        EXPECT_EQ(c.expected, PlayerCosmetics::GetStatForLevel(c.stat, c.level));
        EXPECT_EQ(c.expected, GameStatForLevel(c.stat, c.level)) << "through the economy interface";
    }
    const std::vector<int> listed = {jetpack, PlayerCosmetics::STAT_HP, PlayerCosmetics::STAT_HP,
                                     PlayerCosmetics::STAT_UNKNOWN};
    EXPECT_EQ(listed, PlayerCosmetics::GetStatListForCharacter(0));
    EXPECT_TRUE(PlayerCosmetics::GetStatListForCharacter(1).empty());
    EXPECT_TRUE(PlayerCosmetics::HasStat(PlayerCosmetics::STAT_HP));
    EXPECT_FALSE(PlayerCosmetics::HasStat(PlayerCosmetics::STAT_HOG_FUEL));
    ASSERT_NE(nullptr, PlayerCosmetics::GetStatsInfo(2));
    EXPECT_EQ(std::vector<int32_t>({4}), PlayerCosmetics::GetStatsInfo(2)->m_levels);
    EXPECT_EQ(nullptr, PlayerCosmetics::GetStatsInfo(4));
    EXPECT_EQ("JETPACK AMMUNITION", PlayerCosmetics::GetNameForStat(jetpack));
    EXPECT_EQ("Unknown stat", PlayerCosmetics::GetNameForStat(-1));
    EXPECT_EQ("icon_stats_quasarpack", PlayerCosmetics::GetIconForStat(PlayerCosmetics::STAT_QUASAR_POWER));
    EXPECT_EQ("", PlayerCosmetics::GetSoundForStat(9));
}

TEST_F(PlayerCosmeticsTest, BodySheetsAreKeyedByCostumeAndWeaponTypeWithTheNormalCostumeAsFallback)
{
    const std::string tooLong(PlayerCosmetics::c_longestTextureName + 1, 'a');
    // Every name the file gives is a texture, so only the rules below can leave a key without one;
    // the names that climb out of the textures folder are textures where they would lead too.
    for (const std::string& name :
         {std::string("shotgun_old"), std::string("shotgun"), std::string("shotgun_z"), std::string("magnum"),
          std::string("mount"), std::string("special"), std::string("smg"), std::string("laser"),
          std::string("sub/lightning"), std::string("untyped"), tooLong})
        Texture(name);
    const SmartPtr<Texture2D> escaped(new FakeTexture());
    Plinth::TextureManager::GetInstance()->Add(FileStringHash("jetpack.tex"),
                                               SmartPtr<Plinth::Texture>(escaped));
    ASSERT_TRUE(Parse(
        "<characters_file>" +
        Character("hero", "<animations>"
                          "<playerTexture type=\"SHOTGUN\">shotgun_old</playerTexture>"
                          "<playerTexture type=\"SHOTGUN\">shotgun</playerTexture>"
                          "<playerTexture type=\"SHOTGUN\" variation=\"zestrel\">shotgun_z</playerTexture>"
                          "<playerTexture type=\"MAGNUM\">magnum</playerTexture>"
                          "<playerTexture type=\"BIKEMOUNT\">mount</playerTexture>"
                          "<playerTexture type=\"combo\" variation=\"ZESTREL\">special</playerTexture>"
                          "<playerTexture type=\"smg\">smg</playerTexture>"
                          "<playerTexture type=\"LASER\">laser</playerTexture>"
                          "<playerTexture type=\"JETPACK\">../jetpack</playerTexture>"
                          "<playerTexture type=\"LIGHTNING\">sub/lightning</playerTexture>"
                          "<playerTexture type=\"ROCKET_LAUNCHER\">" +
                              tooLong +
                              "</playerTexture>"
                              "<playerTexture>untyped</playerTexture>"
                              "<playerTexture type=\"QUASARPACK\"/>"
                              "</animations>") +
        "</characters_file>"));

    const int zestrel = PlayerCosmetics::VARIATION_ZESTREL;
    const int normal = PlayerCosmetics::VARIATION_NORMAL;
    const struct
    {
        int weaponType;
        int variation;
        const char* texture; // null: none
    } cases[] = {
        {0, normal, "shotgun"}, // a later element of the same key replaces an earlier one
        {0, zestrel, "shotgun_z"},
        {1, zestrel, "magnum"}, // the costume without its own sheet wears the normal one's
        {PlayerCosmetics::c_bikeMountWeaponType, normal, "mount"},
        {2, normal, nullptr}, // weapon type names are exact
        {3, normal, nullptr}, // names that leave the textures folder or pass the bounds count as missing
        {4, normal, nullptr},
        {6, normal, nullptr},
        {7, zestrel, nullptr}, // an empty name is no texture
        {9, normal, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("weapon " + std::to_string(c.weaponType) + " variation " + std::to_string(c.variation));
        const SmartPtr<Texture2D> got =
            PlayerCosmetics::GetCharacterTextureForWeapon(0, c.weaponType, c.variation);
        EXPECT_EQ(c.texture != nullptr ? Texture(c.texture) : nullptr, got.GetPtr());
    }
    EXPECT_EQ(Texture("special"), PlayerCosmetics::GetSpecialAttackTexture(0).GetPtr())
        << "COMBO in any letter case is the special attack, whatever the costume";
    EXPECT_FALSE(PlayerCosmetics::GetCharacterTextureForWeapon(1, 0, normal)) << "no such character";

    // The current character wears the current costume; the interface answers the same.
    PlayerCosmetics::SetCharacterVariation(zestrel);
    EXPECT_EQ(Texture("shotgun_z"), GameCurrentTextureForWeapon(0).GetPtr());
    EXPECT_EQ(Texture("mount"), GameCurrentBikeMountTexture().GetPtr());
    GameSetCharacterVariation(normal);
    EXPECT_EQ(Texture("shotgun"), PlayerCosmetics::GetCurrentTextureForWeapon(0).GetPtr());
    EXPECT_EQ(Texture("special"), GameSpecialAttackTexture(GameCharacterIndex()).GetPtr());
}

TEST_F(PlayerCosmeticsTest, TheCurrentCharacterFollowsTheAttributeAndTheOverride)
{
    ASSERT_TRUE(Parse("<characters_file>" + Character("hero", c_animations) +
                      Character("WraithwardenPack1", c_animations) + Character("third", c_animations) +
                      "</characters_file>"));
    EXPECT_EQ(0, PlayerCosmetics::GetCharacterIndex());
    EXPECT_EQ(2, GameHurtSound());

    PlayerCosmetics::SetCharacterIndex(1);
    EXPECT_EQ(1, GameGetAttr("characterIndex")) << "the selection is the player's attribute";
    EXPECT_EQ("WraithwardenPack1 name", PlayerCosmetics::GetCurrentCharacterName());
    EXPECT_EQ(135, PlayerCosmetics::GetHurtSound());

    PlayerCosmetics::SetOverrideCharacterIndex(2);
    EXPECT_EQ(2, PlayerCosmetics::GetCharacterIndex());
    EXPECT_EQ("thirdStinger", PlayerCosmetics::GetCurrentCharacterLevelUpStinger());
    EXPECT_EQ("thirdXP", PlayerCosmetics::GetXPCurrency(-1));
    EXPECT_EQ(1, GameGetAttr("characterIndex")) << "the override is not saved";
    // Swapping from a third character selects the first, and the override still wins.
    PlayerCosmetics::SwapCharacters();
    EXPECT_EQ(0, GameGetAttr("characterIndex"));
    EXPECT_EQ(2, PlayerCosmetics::GetCharacterIndex());
    PlayerCosmetics::SetOverrideCharacterIndex(-1);
    PlayerCosmetics::SwapCharacters();
    EXPECT_EQ(1, PlayerCosmetics::GetCharacterIndex());

    // A saved index past the list (a character gone from the file) runs as the first character.
    GameSetAttr("characterIndex", 7);
    EXPECT_EQ("hero name", PlayerCosmetics::GetCurrentCharacterName());
    EXPECT_EQ("", PlayerCosmetics::GetCharacterName(7));
}

// Selecting a character sets the game's level from its experience, a bank value: that test runs over
// the local provider's bank, with the player database's (internal_database_test.cpp).
} // namespace

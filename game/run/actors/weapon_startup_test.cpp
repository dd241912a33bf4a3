// The weapons file in the game's start-up, with the actors installed over the built content and a
// documents folder whose files outrank it: a file that never loads stops start-up, and the
// shotgun's rate of fire is the tuning file's once start-up is through.

#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/weapon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

constexpr auto& Context = Plinth::Testing::SharedContext<64, 64>;

class WeaponStartUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        char folderTemplate[] = "/tmp/weapon_startup_XXXXXX";
        const char* folder = mkdtemp(folderTemplate);
        ASSERT_NE(folder, nullptr);
        m_folder = folder;
        fs::create_directories(m_folder / "xml");
    }
    void TearDown() override
    {
        FileManager::GetInstance()->ClearSystems();
        fs::remove_all(m_folder);
    }

    // Start-up as the shell runs it, with the documents folder holding the given weapons file.
    void Start(ActorsTest::RunGame& game, const std::string& weapons)
    {
        std::ofstream(m_folder / "xml/weapons.xml", std::ios::binary) << weapons;
        const std::string content = Plinth::Testing::BuiltContentFolder();
        game.CreateFileSystems(content.c_str(), m_folder.string().c_str(), nullptr);
        game.SystemInit(0, nullptr);
        game.GameInit(0, nullptr);
    }

    fs::path m_folder;
};

TEST_F(WeaponStartUp, AWeaponsFileThatNeverLoadsStopsStartUp)
{
    ActorsTest::RunGame game;
    Start(game, "<weapons_file><weapon><damage>1</damage>");
    EXPECT_TRUE(game.startupFailed);
    EXPECT_TRUE(Weapon::GetWeapons().empty());
    game.End();
}

TEST_F(WeaponStartUp, TheTuningFileSetsTheShotgunsRateOfFire)
{
    ActorsTest::RunGame game;
    // Only the shotgun, with a rate of fire of 3 frames that the tuning replaces.
    std::string shotgun = "<weapons_file><weapon>";
    for (const char* child :
         {"damage", "flinch", "range", "recoil", "damageDuration", "life", "initialVelocity", "additiveVelocity",
          "initialAngle", "additiveAngle", "effectDisplayLife", "frameCount", "effectFrameCount", "effectFollowsPlayer",
          "spawnOffsetX", "spawnOffsetY", "roundCount", "hudText", "spreadAngle", "projectileScaleTime", "reloadTime",
          "minFireCount", "hudWarningLvl1", "hudWarningLvl2", "projectileFrameCount", "projectileEffectFrameCount",
          "probability", "eachRoundFrames", "effectScale", "collisionHeight", "collisionWidth", "displayName",
          "displayImage", "aestoreitem", "equippable"})
        shotgun += std::string("<") + child + ">1</" + child + ">";
    shotgun += "<type>SHOTGUN</type><rateOfFire>3</rateOfFire></weapon></weapons_file>";
    Start(game, shotgun);
    ASSERT_FALSE(game.startupFailed);
    ASSERT_NE(Weapon::FindWeaponInfo(WEAPON_SHOTGUN), nullptr);
    EXPECT_EQ(Weapon::GetWeaponInfo(WEAPON_SHOTGUN).rateOfFire, 250.0f);
    EXPECT_EQ(Weapon::FindWeaponInfo(WEAPON_MAGNUM), nullptr);
    game.End();
    EXPECT_TRUE(Weapon::GetWeapons().empty()) << "the records go with the game";
}
} // namespace

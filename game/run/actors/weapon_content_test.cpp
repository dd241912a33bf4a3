// The shipped weapons file, read from the built content: nine complete definitions whose textures
// all exist.

#include "game/run/actors/weapon.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/render/render_test_context.h"
#include "engine/render/texture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// Every child a definition may have, the optional ones included.
const char* const c_children[] = {
    "damage", "flinch", "type", "rateOfFire", "range", "recoil", "damageDuration", "life", "initialVelocity",
    "additiveVelocity", "initialAngle", "additiveAngle", "effectDisplayLife", "frameCount", "effectFrameCount",
    "effectFollowsPlayer", "effectOffsetX", "effectOffsetY", "spawnOffsetX", "spawnOffsetY", "roundCount", "hudText",
    "spreadAngle", "projectileScaleTime", "reloadTime", "minFireCount", "hudWarningLvl1", "hudWarningLvl2",
    "projectileFrameCount", "projectileEffectFrameCount", "probability", "eachRoundFrames", "effectScale",
    "collisionHeight", "collisionWidth", "displayName", "displayImage", "aestoreitem", "equippable", "effect",
    "projectile", "playerTexture", "hudIcon", "ammoIcon", "deathEffect"};
// The order must match the textures array in the first test, since one index picks the child name
// here and the loaded pointer there.
const char* const c_textureChildren[] = {"effect", "projectile", "playerTexture", "hudIcon", "ammoIcon", "deathEffect"};

// Each test gets a freshly loaded registry. The registry is static, so without the unload in
// TearDown it would outlive the test that made it.
class ShippedWeapons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The content has to be mounted before LoadContent can read the weapons file. The pointer
        // is stored before the assertion, so TearDown can remove the mount even when loading
        // fails.
        m_content = Plinth::Testing::MountBuiltContent(0x3EABu);
        ASSERT_TRUE(Weapon::LoadContent());
    }
    void TearDown() override
    {
        Weapon::UnloadContent();
        FileManager::GetInstance()->RemoveSystem(m_content);
    }

    Plinth::FileSystem_Direct* m_content = nullptr;
};

TEST_F(ShippedWeapons, DefinesEveryTypeWithEveryChildAndTheTexturesItNames)
{
    // The XML is opened a second time, past the registry, because the records cannot show
    // everything: a missing optional child just keeps its default, and a repeated type is dropped
    // silently.
    TiXmlDocument document((Plinth::Testing::BuiltContentFolder() + Weapon::c_weaponsFile).c_str());
    ASSERT_TRUE(document.LoadFile());
    const TiXmlElement* file = document.RootElement()->FirstChildElement("weapons_file");
    ASSERT_NE(file, nullptr);
    std::set<int> types;
    for (const TiXmlElement* definition = file->FirstChildElement(); definition != nullptr;
         definition = definition->NextSiblingElement())
    {
        // A missing type is read as "", which gives -1. GetWeaponInfo would clamp that to 0, but
        // the comparison of the type set at the end still fails.
        const int type = Weapon::GetWeaponType(GetChar(definition, "type") ? GetChar(definition, "type") : "");
        SCOPED_TRACE(type);
        EXPECT_TRUE(types.insert(type).second) << "one definition per type";
        // An empty child passes, as GetChar answers "" for it; only an absent one gives null.
        for (const char* child : c_children)
            EXPECT_NE(GetChar(definition, child), nullptr) << child;
        const WeaponInfo& info = Weapon::GetWeaponInfo(type);
        const Plinth::SmartPtr<Plinth::Texture2D>* textures[] = {&info.effect,  &info.projectile, &info.playerTexture,
                                                                &info.hudIcon, &info.ammoIcon,   &info.deathEffect};
        for (size_t i = 0; i < std::size(c_textureChildren); ++i)
        {
            const char* name = GetChar(definition, c_textureChildren[i]);
            // The loader merely logs a texture it cannot load and leaves the pointer null. This
            // check turns that into a failure, while a child left empty asks for no texture.
            if (name != nullptr && name[0] != '\0')
            {
                EXPECT_TRUE(*textures[i]) << c_textureChildren[i] << " " << name;
            }
        }
    }
    // Comparing the whole set catches a missing type as well as an extra one such as -1 or 10.
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(Weapon::explosion);
}

TEST_F(ShippedWeapons, EachWeaponPlaysDifferently)
{
    const std::vector<WeaponInfo*> weapons = Weapon::GetWeapons();
    ASSERT_EQ(weapons.size(), 9u);
    std::set<std::vector<float>> seen;
    for (const WeaponInfo* info : weapons)
    {
        SCOPED_TRACE(info->type);
        // Two weapons clash only when all seven values agree, so a difference in any one of them
        // is enough.
        const std::vector<float> play = {static_cast<float>(info->damage), info->rateOfFire, info->range,
                                         info->initialVelocity, info->initialAngle, info->spreadAngle,
                                         static_cast<float>(info->roundCount)};
        EXPECT_TRUE(seen.insert(play).second);
        EXPECT_GT(info->rateOfFire, 0.0f);
        EXPECT_NE(info->roundCount, 0);
        // The muzzle effect's frames are laid out across its texture.
        if (info->effect)
        {
            // The remainder must be 0: a texture 256 wide passes with 8 frames of 32, but 6 frames
            // would leave 4 over.
            EXPECT_EQ(info->effect->GetWidth() % static_cast<unsigned>(info->effectFrameCount), 0u);
        }
        EXPECT_FALSE(info->displayName.empty());
        EXPECT_FALSE(info->aestoreitem.empty());
    }
}
} // namespace

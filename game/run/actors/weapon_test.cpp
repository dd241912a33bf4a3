// The weapon registry over small weapons files written by each test into a folder of its own, with
// the built content mounted beside it for the textures the definitions name.

#include "game/economy/economy_test_support.h"
#include "game/run/actors/weapon.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/render/render_test_context.h"
#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Every required child of a definition with a plain value; a test overrides or leaves out what it
// is about.
const std::vector<std::pair<std::string, std::string>> c_baseChildren = {
    {"damage", "1"},
    {"flinch", "0"},
    {"type", "SHOTGUN"},
    {"rateOfFire", "1"},
    {"range", "0"},
    {"recoil", "0"},
    {"damageDuration", "0"},
    {"life", "0"},
    {"initialVelocity", "1"},
    {"additiveVelocity", "0"},
    {"initialAngle", "90"},
    {"additiveAngle", "0"},
    {"effectDisplayLife", "1"},
    {"frameCount", "1"},
    {"effectFrameCount", "1"},
    {"effectFollowsPlayer", "false"},
    {"spawnOffsetX", "0"},
    {"spawnOffsetY", "0"},
    {"roundCount", "1"},
    {"hudText", "HUD"},
    {"spreadAngle", "0"},
    {"projectileScaleTime", "0"},
    {"reloadTime", "0"},
    {"minFireCount", "0"},
    {"hudWarningLvl1", "0"},
    {"hudWarningLvl2", "0"},
    {"projectileFrameCount", "1"},
    {"projectileEffectFrameCount", "1"},
    {"probability", "0"},
    {"eachRoundFrames", "0"},
    {"effectScale", "1"},
    {"collisionHeight", "1"},
    {"collisionWidth", "1"},
    {"displayName", "name"},
    {"displayImage", "image"},
    {"aestoreitem", "item"},
    {"equippable", "false"},
};

using Children = std::map<std::string, std::string>;

// A definition element: the base children with the overrides applied, those named in `without`
// left out, and the extra children (optional ones) after them. The element's name is "weapon"
// unless given.
std::string Definition(const Children& overrides, const std::set<std::string>& without = {},
                       const char* element = "weapon")
{
    std::string text = std::string("<") + element + ">";
    // This copy shrinks as its entries are used: what is still in it after the base children are
    // written must be optional children.
    Children extra = overrides;
    // A name both overridden and left out has to go from the copy as well, or the last loop would
    // write it after all.
    for (const std::string& name : without)
        extra.erase(name);
    // The base list sets the order, so an overridden child keeps its usual place: a new "damage"
    // is still the first child.
    for (const auto& [name, value] : c_baseChildren)
    {
        if (without.count(name) != 0)
            continue;
        auto found = extra.find(name);
        const std::string& shown = found != extra.end() ? found->second : value;
        text += "<" + name + ">" + shown + "</" + name + ">";
        // Erasing a used override keeps the child from being written a second time below.
        if (found != extra.end())
            extra.erase(found);
    }
    // The leftovers come out in the map's order, by name: "effect" stands before "projectile"
    // however the test listed them.
    for (const auto& [name, value] : extra)
        text += "<" + name + ">" + value + "</" + name + ">";
    return text + "</" + element + ">";
}

// Wraps the definitions in a "weapons_file" one level below the root, the plain layout; tests
// about other layouts hand their own text to Load.
std::string File(const std::string& definitions)
{
    return "<?xml version=\"1.0\"?><weapons><weapons_file>" + definitions + "</weapons_file></weapons>";
}

// Each test gets a fresh folder mounted beside the built content, but the registry and the
// FileManager are shared by the whole process, so TearDown has to undo what a test leaves in both.
class WeaponRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array; the
        // pointer it returns points into the array, and m_folder takes a copy before the array
        // goes out of scope.
        char folderTemplate[] = "/tmp/weapon_test_XXXXXX";
        const char* folder = mkdtemp(folderTemplate);
        ASSERT_NE(folder, nullptr);
        m_folder = folder;
        fs::create_directories(m_folder / "xml");
        m_mount = new Plinth::FileSystem_Direct();
        m_mount->Initialise((m_folder.string() + "/").c_str(), true);
        FileManager::GetInstance()->AddSystem(m_mount, 0x3EA9u, 2);
        m_content = Plinth::Testing::MountBuiltContent(0x3EAAu);
    }

    void TearDown() override
    {
        // The registry outlives the fixture, so it is emptied here; otherwise the next test could
        // find this one's records.
        Weapon::UnloadContent();
        FileManager::GetInstance()->RemoveSystem(m_mount);
        // Null when a test has already taken the built content out itself.
        if (m_content != nullptr)
            FileManager::GetInstance()->RemoveSystem(m_content);
        // The folder goes last, once no mount reads from it.
        fs::remove_all(m_folder);
    }

    void Write(const fs::path& relative, const std::string& text)
    {
        fs::create_directories((m_folder / relative).parent_path());
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before a load opens it. Binary mode keeps the bytes exactly as the test gave them.
        std::ofstream(m_folder / relative, std::ios::binary) << text;
    }

    // May be called several times in one test: the file is overwritten and read again, and the
    // answer is LoadContent's own.
    bool Load(const std::string& text)
    {
        Write("xml/weapons.xml", text);
        return Weapon::LoadContent();
    }

    // A texture of the built content under another name in the test's folder.
    void CopyTexture(const char* builtName, const fs::path& relative)
    {
        // The path is relative to the mounted folder and not to "textures", so a test can also
        // place a file outside the textures folder.
        fs::create_directories((m_folder / relative).parent_path());
        fs::copy_file(fs::path(Plinth::Testing::BuiltContentFolder()) / "textures" / builtName, m_folder / relative,
                      fs::copy_options::overwrite_existing);
    }

    // Holds "xml/weapons.xml" and any textures the test copies in.
    fs::path m_folder;
    Plinth::FileSystem_Direct* m_mount = nullptr;
    // Set to null by a test that removes this mount early, which tells TearDown to leave it alone.
    Plinth::FileSystem_Direct* m_content = nullptr;
};

// One definition mixes good, odd and empty values, so each kind of reading (integer, fraction,
// frame count, flag, text, texture) shows both its normal result and its fallback.
TEST_F(WeaponRegistry, ReadsEveryKindOfChild)
{
    // Longer than the record keeps: of these 100 characters the first 63 remain.
    const std::string hud(100, 'h');
    ASSERT_TRUE(Load(File(Definition({{"damage", "7"},
                                      {"flinch", "2.5"},
                                      {"type", "SMG"},
                                      {"rateOfFire", "3"},
                                      {"life", "3.9"},
                                      {"effectDisplayLife", ""},
                                      {"reloadTime", "-2"},
                                      {"range", "123.5"},
                                      {"initialAngle", "-45"},
                                      {"effectFollowsPlayer", "TRUE"},
                                      {"equippable", "yes"},
                                      {"effectOffsetX", "-4.5"},
                                      {"effectOffsetY", ""},
                                      {"roundCount", "99999999999"},
                                      {"spreadAngle", "nan"},
                                      {"hudText", hud},
                                      {"displayName", "Sub Machine Gun"},
                                      {"aestoreitem", "SmgItem"},
                                      {"projectile", "projectile_smg"},
                                      {"effect", ""}}))));
    // The assertion below ends the test on null, before the record is read through the pointer.
    const WeaponInfo* info = Weapon::FindWeaponInfo(WEAPON_SMG);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->type, WEAPON_SMG);
    EXPECT_EQ(info->damage, 7);
    EXPECT_FLOAT_EQ(info->flinch, 2.5f);
    EXPECT_FLOAT_EQ(info->range, 123.5f);
    EXPECT_FLOAT_EQ(info->initialAngle, -45.0f);
    // Frames become milliseconds after the integer reading drops any fraction.
    EXPECT_EQ(info->rateOfFire, 50.000004f);
    // "3.9" is first read as 3 and then multiplied, giving about 50 ms; scaling 3.9 directly would
    // give about 65.
    EXPECT_EQ(info->life, 3.0f * 16.666668f);
    // An empty element counts as present, so the definition is kept and the number is 0.
    EXPECT_EQ(info->effectDisplayLife, 0.0f);
    // A negative frame count is not clamped: -2 frames become about -33.3 ms.
    EXPECT_EQ(info->reloadTime, -2.0f * 16.666668f);
    // "TRUE" in capitals is accepted, while "yes" is not a true value and reads as false.
    EXPECT_TRUE(info->effectFollowsPlayer);
    EXPECT_FALSE(info->equippable);
    EXPECT_FLOAT_EQ(info->effectOffsetX, -4.5f);
    EXPECT_EQ(info->effectOffsetY, 0.0f);
    // 99999999999 does not fit in an int and is held at the largest one instead of wrapping round.
    EXPECT_EQ(info->roundCount, INT32_MAX);
    // "nan" must not get into the record, where it would spread through every sum made with it; it
    // reads as 0.
    EXPECT_EQ(info->spreadAngle, 0.0f);
    EXPECT_EQ(std::string(info->hudText), hud.substr(0, 63));
    EXPECT_EQ(info->displayName, "Sub Machine Gun");
    EXPECT_EQ(Weapon::GetWeaponName(WEAPON_SMG), "Sub Machine Gun");
    // The store item as the file spells it, found in any letter case.
    EXPECT_EQ(Weapon::GetWeaponName(std::string("SMGITEM")), "SmgItem");
    // The whole item name has to match: "Smg" is only the start of "SmgItem", so the answer is
    // empty.
    EXPECT_EQ(Weapon::GetWeaponName(std::string("Smg")), "");
    // Named textures load; an empty name and a missing child are none.
    ASSERT_TRUE(info->projectile);
    EXPECT_EQ(info->projectile->GetWidth(), 16u);
    EXPECT_FALSE(info->effect);
    EXPECT_FALSE(info->hudIcon);
    // No child of the definition names this texture; it belongs to the registry as a whole and
    // comes with the load.
    EXPECT_TRUE(Weapon::explosion);
}

// Of the five definitions two survive. The second MAGNUM comes too late, BIKEMOUNT is a known name
// that gets no record, and "magnum" in small letters is no type at all.
TEST_F(WeaponRegistry, KeepsTheFirstDefinitionOfEachKnownType)
{
    ASSERT_TRUE(Load(File(Definition({{"type", "MAGNUM"}, {"damage", "11"}}) +
                          Definition({{"type", "MAGNUM"}, {"damage", "22"}}) +
                          Definition({{"type", "BIKEMOUNT"}, {"damage", "33"}}) +
                          Definition({{"type", "magnum"}, {"damage", "44"}}) +
                          Definition({{"type", "ZESTREL_BLADE"}, {"damage", "55"}}))));
    EXPECT_EQ(Weapon::GetWeaponInfo(WEAPON_MAGNUM).damage, 11);
    EXPECT_EQ(Weapon::FindWeaponInfo(WEAPON_BIKEMOUNT), nullptr);
    // The definition with the unknown name must not end up stored under WEAPON_NONE either.
    EXPECT_EQ(Weapon::FindWeaponInfo(WEAPON_NONE), nullptr);
    const std::vector<WeaponInfo*> weapons = Weapon::GetWeapons();
    ASSERT_EQ(weapons.size(), 2u);
    EXPECT_EQ(weapons[0]->type, WEAPON_MAGNUM);
    EXPECT_EQ(weapons[1]->type, WEAPON_ZESTREL_BLADE);
}

// The two kinds of look-up differ: GetWeaponInfo clamps the type and always has a record to
// return, while FindWeaponInfo answers null for a type that is undefined or out of range.
TEST_F(WeaponRegistry, LookUpsClampTheTypeAndAnswerAnEmptyRecordForAnUndefinedOne)
{
    ASSERT_TRUE(Load(File(Definition({{"type", "SHOTGUN"}, {"damage", "3"}}) +
                          Definition({{"type", "ZESTREL_BLADE"}, {"damage", "8"}}))));
    struct Case
    {
        int type;
        int damage;
    };
    // With only types 0 and 8 defined, -3 is clamped to 0 (damage 3) and 12 to 8 (damage 8); 4 is
    // in range but undefined, so it gives the empty record with damage 0.
    for (const Case& c : {Case{-3, 3}, Case{0, 3}, Case{8, 8}, Case{12, 8}, Case{4, 0}})
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Weapon::GetWeaponInfo(c.type).damage, c.damage);
        EXPECT_EQ(Weapon::GetWeaponInfoPtr(c.type), &Weapon::GetWeaponInfo(c.type));
    }
    EXPECT_EQ(Weapon::FindWeaponInfo(4), nullptr);
    // Not clamped here: 12 finds nothing, although GetWeaponInfo(12) answers with the record of
    // type 8.
    EXPECT_EQ(Weapon::FindWeaponInfo(12), nullptr);
    EXPECT_EQ(Weapon::GetWeaponInfo(4).type, WEAPON_NONE);
}

// SMG and MAGNUM stand before any "weapon" element, and LIGHTNING is in a "weapons_file" that has
// none, so all three are passed over. BIKE counts because it follows the SHOTGUN's "weapon", and
// JETPACK is found two levels further down.
TEST_F(WeaponRegistry, ReadsEverySiblingAfterTheFirstWeaponAndNestedFiles)
{
    // Before the first "weapon" nothing counts; after it every element does, whatever its name.
    ASSERT_TRUE(Load("<root><note>" + Definition({{"type", "SMG"}}, {}, "gun") +
                     "</note><weapons_file>" + Definition({{"type", "MAGNUM"}}, {}, "gun") +
                     Definition({{"type", "SHOTGUN"}}) + "<!-- between -->" +
                     Definition({{"type", "BIKE"}}, {}, "vehicle") +
                     "</weapons_file><deeper><deeper><weapons_file>" + Definition({{"type", "JETPACK"}}) +
                     "</weapons_file></deeper></deeper><weapons_file>" +
                     Definition({{"type", "LIGHTNING"}}, {}, "gun") + "</weapons_file></root>"));
    std::vector<int> types;
    for (const WeaponInfo* info : Weapon::GetWeapons())
        types.push_back(info->type);
    // The list is in the order of the type numbers and not of the file: JETPACK (3) comes before
    // BIKE (5), though BIKE is defined first.
    EXPECT_EQ(types, (std::vector<int>{WEAPON_SHOTGUN, WEAPON_JETPACK, WEAPON_BIKE}));
}

// A missing child costs only its own definition. Load still succeeds, and the SMG placed after the
// broken MAGNUM shows that reading goes on.
TEST_F(WeaponRegistry, RefusesADefinitionMissingARequiredChild)
{
    for (const char* child : {"type", "damage", "rateOfFire", "hudText", "equippable", "aestoreitem", "collisionWidth"})
    {
        SCOPED_TRACE(child);
        ASSERT_TRUE(Load(File(Definition({{"type", "MAGNUM"}}, {child}) + Definition({{"type", "SMG"}}))));
        EXPECT_EQ(Weapon::FindWeaponInfo(WEAPON_MAGNUM), nullptr);
        EXPECT_NE(Weapon::FindWeaponInfo(WEAPON_SMG), nullptr) << "the next definition is still read";
    }
    // The optional children may all be missing.
    ASSERT_TRUE(Load(File(Definition({{"type", "MAGNUM"}}))));
    EXPECT_NE(Weapon::FindWeaponInfo(WEAPON_MAGNUM), nullptr);
}

// Each case goes into the "hudIcon" of its own weapon type, so one load tests them all and the
// record of type i shows the result of case i.
TEST_F(WeaponRegistry, ATextureNameMustBeAPlainNameOfAtMostFiftyCharacters)
{
    const std::string fifty(50, 'n');
    const std::string fiftyOne(51, 'n');
    // Every refused name would reach a file that exists, so only the check keeps them out.
    CopyTexture("projectile_pellet.tex", "textures/" + fifty + ".tex");
    CopyTexture("projectile_pellet.tex", "textures/" + fiftyOne + ".tex");
    CopyTexture("projectile_pellet.tex", "textures/sub/inner.tex");
    CopyTexture("projectile_pellet.tex", "outside.tex");
    CopyTexture("projectile_pellet.tex", "textures/a..b.tex");
    struct Case
    {
        std::string name;
        bool loads;
    };
    // "sub\\inner" is here because mounts read a backslash as "/", so it would reach the same file
    // as "sub/inner". "a..b" has no separator, yet its two dots are enough to refuse it.
    const Case cases[] = {
        {fifty, true}, {fiftyOne, false}, {"sub/inner", false}, {"sub\\inner", false},
        {"../outside", false}, {"a..b", false},
    };
    std::string definitions;
    // Listed in the order of the type numbers from 0, because the loop below looks up case i as
    // type i.
    const char* types[] = {"SHOTGUN", "MAGNUM", "SMG", "JETPACK", "LIGHTNING", "BIKE"};
    for (size_t i = 0; i < std::size(cases); ++i)
        definitions += Definition({{"type", types[i]}, {"hudIcon", cases[i].name}});
    ASSERT_TRUE(Load(File(definitions)));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        const WeaponInfo* info = Weapon::FindWeaponInfo(static_cast<int>(i));
        ASSERT_NE(info, nullptr) << "a refused texture does not refuse the definition";
        EXPECT_EQ(static_cast<bool>(info->hudIcon), cases[i].loads);
    }
}

// Also shows that a failing load returns at all: an unreadable file must not keep the loader
// trying for ever.
TEST_F(WeaponRegistry, AFileThatNeverLoadsStopsAfterBoundedAttemptsAndLeavesEmptyLookUps)
{
    // Only the test's own file may answer.
    FileManager::GetInstance()->RemoveSystem(m_content);
    // Keeps TearDown from removing the same mount a second time.
    m_content = nullptr;
    // An empty file, a file that breaks off inside an element, and bytes that are not XML fail in
    // the same way.
    for (const char* text : {"", "<weapons_file><weapon>", "\x01\x02 not xml"})
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Load(text));
        EXPECT_TRUE(Weapon::GetWeapons().empty());
        // Even with nothing loaded GetWeaponInfo returns a record, so callers need no check of
        // their own before reading it.
        EXPECT_EQ(Weapon::GetWeaponInfo(0).type, WEAPON_NONE);
    }
    // A missing file is a failure like an unreadable one.
    fs::remove(m_folder / "xml/weapons.xml");
    EXPECT_FALSE(Weapon::LoadContent());
    // A later good file loads into a fresh registry.
    EXPECT_TRUE(Load(File(Definition({{"type", "SMG"}}))));
    EXPECT_NE(Weapon::FindWeaponInfo(WEAPON_SMG), nullptr);
}

// Letter case and blanks count: "Shotgun" and "SHOTGUN " both give -1. The numbers are written out
// because other tests use them directly as types; 9 has no name in this list.
TEST(WeaponTypes, NamesMatchExactly)
{
    struct Case
    {
        const char* name;
        int type;
    };
    const Case cases[] = {
        {"SHOTGUN", 0},         {"MAGNUM", 1},      {"SMG", 2},           {"JETPACK", 3},   {"LIGHTNING", 4},
        {"BIKE", 5},            {"ROCKET_LAUNCHER", 6}, {"QUASARPACK", 7}, {"ZESTREL_BLADE", 8}, {"BIKEMOUNT", 10},
        {"Shotgun", -1},        {"SHOTGUN ", -1},   {"", -1},             {"BIKE_MOUNT", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Weapon::GetWeaponType(c.name), c.type) << '"' << c.name << '"';
}

// The record is filled by hand, with no weapons file involved: ownership depends only on the item
// name it holds at the time of the call.
TEST(WeaponOwnership, AsksTheEconomyForTheStoreItem)
{
    WeaponInfo info;
    info.aestoreitem = "Magnum";
    EconomyTest::OwnedItems owned;
    EXPECT_FALSE(info.HasWeapon()) << "a new player owns nothing";
    owned.Add("Magnum");
    EXPECT_TRUE(info.HasWeapon());
    // The same record now names an item that was not added, so the answer turns false without a
    // reload.
    info.aestoreitem = "Shotgun";
    EXPECT_FALSE(info.HasWeapon());
    // The economy is shared between tests; without the reset the added "Magnum" could still be
    // owned in a later one.
    EconomyTest::ResetEconomy();
}
} // namespace

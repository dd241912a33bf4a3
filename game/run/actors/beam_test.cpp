// The beam weapon on the hero's rig: taking a primary target and dragging further monsters along
// the stream (eight at most), the countdown after the last shot, a primary left behind, and the
// hero's heat: no shot while overheated, the cooling lock until below 100, the upgrade's slower
// heating and the overheat.

#include "game/run/actors/beam.h"

#include "game/core/settings.h"
#include "game/run/actors/monster_test_support.h"
#include "game/run/actors/weapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using MonsterTest::FixtureMonster;
using MonsterTest::MonsterRig;

constexpr int c_quasarOverheat = 128;

class BeamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ground = rig.Ground(-352.0f, 12, -80.0f);
        // No heat unless a test asks for it.
        Settings::QUASAR_OVERHEAT_START_TIME = 1.0e9f;
        Settings::QUASAR_OVERHEAT_END_TIME = 1.0e9f + 3.0f;
        Settings::QUASAR_OVERHEAT_COOLDOWN_TIME = 4.0f;
        // The shipped beam fires every frame it can.
        Weapon::GetWeaponInfo(WEAPON_QUASARPACK).rateOfFire = 16.666668f;
        hero.GiveWeapon(rig.game, WEAPON_QUASARPACK);
        reach = static_cast<float>(rig.game.GetServices().GetQuasarPowerByLevel(0)) * 1.5f + 70.0f;
    }
    void TearDown() override
    {
        Settings::QUASAR_OVERHEAT_START_TIME = 0.0f;
        Settings::QUASAR_OVERHEAT_END_TIME = 3.0f;
    }

    Beam* HeldBeam() const
    {
        return hero.currentAttack != nullptr && hero.currentAttack->type == ActorBeam
                   ? static_cast<Beam*>(hero.currentAttack)
                   : nullptr;
    }
    // A frame of the run: the update, then the actors' draw, which counts the stream down.
    void Frame(bool fire)
    {
        rig.Frame(false, fire);
        ActorManager::Draw(rig.game);
    }
    FixtureMonster* Place(float xFromHero)
    {
        FixtureMonster* monster = rig.PlaceFixture(hero.GetPosition().x + xFromHero, ground);
        if (monster != nullptr)
            monster->health = monster->maxHealth = 1000;
        monsters.push_back(monster);
        return monster;
    }
    int HeldCount() const
    {
        return static_cast<int>(std::count_if(monsters.begin(), monsters.end(),
                                              [](const FixtureMonster* m)
                                              { return m != nullptr && m->held != 0; }));
    }
    // A primary just within reach, then `more` monsters standing on the stream before it.
    Beam* CaptureWith(int more)
    {
        FixtureMonster* first = Place(reach - 20.0f);
        for (int frame = 0; frame < 3; ++frame)
            Frame(true);
        Beam* beam = HeldBeam();
        if (beam == nullptr || beam->primary != first)
            return nullptr;
        for (int i = 0; i < more; ++i)
            Place(30.0f + static_cast<float>(i) * (reach - 80.0f) / static_cast<float>(std::max(more, 1)));
        for (int frame = 0; frame < 6; ++frame)
            Frame(true);
        return beam;
    }

    MonsterRig rig;
    Player& hero = rig.Hero();
    LevelChunk* ground = nullptr;
    float reach = 0.0f;
    std::vector<FixtureMonster*> monsters;
};

TEST_F(BeamTest, TheFirstMonsterInReachIsHeldAndAtMostEightMoreAreDraggedAlong)
{
    Beam* beam = CaptureWith(9);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(rig.CountActors(ActorBeam), 1);
    EXPECT_EQ(monsters[0]->held, 1);
    EXPECT_FALSE(hero.IsSecondaryTarget(monsters[0]));
    EXPECT_EQ(beam->secondaryCount, Beam::c_maxSecondaries);
    int dragged = 0;
    int free = 0;
    for (size_t i = 1; i < monsters.size(); ++i)
    {
        const bool onBeam = beam->GetTarget(monsters[i]) == monsters[i];
        EXPECT_EQ(hero.IsSecondaryTarget(monsters[i]), onBeam);
        EXPECT_EQ(monsters[i]->held, onBeam ? 2 : 0);
        dragged += onBeam ? 1 : 0;
        free += monsters[i]->held == 0 ? 1 : 0;
    }
    EXPECT_EQ(dragged, 8);
    EXPECT_EQ(free, 1) << "the ninth monster touching a full stream stays free";
    // The stream runs from the gun to the held monster.
    EXPECT_FLOAT_EQ(beam->start.x, hero.GetPosition().x + 16.0f);
    EXPECT_FLOAT_EQ(beam->captureBlend, 1.0f);
    EXPECT_LE(beam->pointCount, Beam::c_maxSegments);
}

TEST_F(BeamTest, AfterTheLastShotTheStreamLastsFourDrawsThenLetsGoOfEverything)
{
    ASSERT_NE(CaptureWith(3), nullptr);
    Beam* beam = HeldBeam();
    ASSERT_NE(beam, nullptr);
    ASSERT_EQ(beam->firingCountdown, Beam::c_shotCountdown - 1) << "the shot's own frame draws once";
    rig.effects.clear();
    std::vector<int> countdowns;
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(false);
        countdowns.push_back(beam->firingCountdown);
    }
    EXPECT_EQ(countdowns, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(std::count(rig.effects.begin(), rig.effects.end(), Beam::c_effectOff), 1);
    EXPECT_EQ(std::count(rig.effects.begin(), rig.effects.end(), Beam::c_effectSpecialOff), 0);

    for (int frame = 0; frame < 2; ++frame)
        Frame(false);
    EXPECT_EQ(HeldCount(), 0);
    for (int frame = 0; frame < 10; ++frame)
        Frame(false);
    EXPECT_EQ(std::count(rig.effects.begin(), rig.effects.end(), Beam::c_effectOff), 1)
        << "the off sound plays once";
    EXPECT_EQ(HeldCount(), 0);

    // The upgraded pack has its own off sound.
    hero.AddWeaponModifier(7);
    hero.reloadTimer = -1.0f;
    rig.effects.clear();
    for (int frame = 0; frame < 3; ++frame)
        Frame(true);
    for (int frame = 0; frame < 6; ++frame)
        Frame(false);
    EXPECT_EQ(std::count(rig.effects.begin(), rig.effects.end(), Beam::c_effectSpecialOff), 1);
    EXPECT_EQ(std::count(rig.effects.begin(), rig.effects.end(), Beam::c_effectOff), 0);
}

TEST_F(BeamTest, EveryHeldMonsterLosesAPointEveryThirdStepAndTheDeadLeaveTheStream)
{
    Beam* beam = CaptureWith(2);
    ASSERT_NE(beam, nullptr);
    ASSERT_EQ(beam->secondaryCount, 2);
    FixtureMonster* weak = monsters[1];
    weak->health = 2;
    const int primaryBefore = monsters[0]->health;
    const int strongBefore = monsters[2]->health;
    for (int frame = 0; frame < 30; ++frame)
        Frame(true);
    EXPECT_EQ(primaryBefore - monsters[0]->health, 10);
    EXPECT_EQ(strongBefore - monsters[2]->health, 10);
    EXPECT_EQ(beam->GetTarget(weak), nullptr);
    EXPECT_EQ(beam->secondaryCount, 1);
}

TEST_F(BeamTest, APrimaryLeftBehindTheHeroIsReplacedByTheFurthestDraggedSecondary)
{
    Beam* beam = CaptureWith(3);
    ASSERT_NE(beam, nullptr);
    ASSERT_EQ(beam->secondaryCount, 3);
    // Dragged further the longer they have been on the stream, so the first caught leads.
    const Beam::Secondary* furthest = std::max_element(
        beam->secondaries, beam->secondaries + beam->secondaryCount,
        [](const Beam::Secondary& a, const Beam::Secondary& b) { return a.progress < b.progress; });
    Monster* next = furthest->monster;
    FixtureMonster* old = monsters[0];
    // The primary put behind may go in the same update; its flag outlives this test's body, which
    // ends before the fixture's monsters do.
    const auto oldGone = std::make_shared<bool>(false);
    old->onDelete = [oldGone](FixtureMonster&) { *oldGone = true; };
    // Held at this offset from the hero, the primary is put behind the gun at its next update.
    old->holdOffset.x = -300.0f;
    Frame(true);
    EXPECT_EQ(beam->primary, next);
    EXPECT_EQ(next->held, 1);
    EXPECT_TRUE(*oldGone || old->held == 0);
    EXPECT_EQ(beam->secondaryCount, 2);
}

TEST_F(BeamTest, WhileOverheatedTheBeamDoesNotFireAndItCoolsToZeroOnceBelow100)
{
    Settings::QUASAR_OVERHEAT_START_TIME = 0.0f;
    Settings::QUASAR_OVERHEAT_END_TIME = 3.0f;
    Frame(true);
    ASSERT_NE(HeldBeam(), nullptr);
    for (int frame = 0; frame < 6; ++frame)
        Frame(false);
    ASSERT_EQ(HeldBeam(), nullptr) << "let go on the ground, the beam is forgotten and ends";
    Place(reach - 20.0f);
    hero.beamHeat = 150.0f;
    hero.reloadTimer = -1.0f;
    hero.FireWeapon(rig.game);
    Beam* beam = HeldBeam();
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->firingCountdown, 0);
    EXPECT_EQ(beam->primary, nullptr);
    EXPECT_FLOAT_EQ(hero.beamHeat, 150.0f);

    // Cooling: the overheated beam stays locked down to 100, then is ready at once.
    std::vector<float> heats;
    for (int frame = 0; frame < 400 && hero.beamHeat > 0.0f; ++frame)
    {
        hero.CoolBeam(rig.game);
        heats.push_back(hero.beamHeat);
    }
    ASSERT_FALSE(heats.empty());
    EXPECT_FLOAT_EQ(heats.back(), 0.0f);
    for (float heat : heats)
        EXPECT_TRUE(heat == 0.0f || heat >= 100.0f) << heat;
    EXPECT_EQ(hero.weapon.roundCount, 1);
}

TEST_F(BeamTest, TheUpgradeHeatsTheBeamOneAndAHalfTimesSlowerAndItOverheatsAt100)
{
    Settings::QUASAR_OVERHEAT_START_TIME = 0.0f;
    Settings::QUASAR_OVERHEAT_END_TIME = 3.0f;
    struct Case
    {
        bool upgraded;
        int shots;
        float heat;
        int overheats;
    };
    const float perShot = rig.game.m_fixedStep * 100.0f / 3.0f;
    const Case cases[] = {
        {false, 30, 30.0f * perShot, 0},
        {true, 30, 30.0f * perShot / 1.5f, 0},
        // Past 100 the heat jumps to 200, once, and the loop stops.
        {false, 200, 200.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.upgraded);
        SCOPED_TRACE(c.shots);
        rig.Reset();
        Player& shooter = rig.Hero();
        if (c.upgraded)
            shooter.AddWeaponModifier(7);
        shooter.GiveWeapon(rig.game, WEAPON_QUASARPACK);
        for (int shot = 0; shot < c.shots; ++shot)
        {
            shooter.reloadTimer = -1.0f;
            shooter.FireWeapon(rig.game);
        }
        EXPECT_NEAR(shooter.beamHeat, c.heat, 0.01f);
        EXPECT_EQ(std::count(rig.effects.begin(), rig.effects.end(), c_quasarOverheat), c.overheats);
        EXPECT_EQ(shooter.weapon.roundCount, std::max(1, static_cast<int>(shooter.beamHeat)));
    }
}
} // namespace

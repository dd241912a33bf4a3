// The beam in a run over the built content: the scorch mark sprites it leaves along the scrolling
// level (none from the menu's hero), a beam the hero takes again ending itself and leaving the
// list of beams, and a monster that goes away dropped by every beam, the forgotten ones too.

#include "game/core/settings.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/beam.h"
#include "game/run/actors/monster_test_support.h"
#include "game/run/actors/player.h"
#include "game/run/actors/static_sprite.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <set>
#include <vector>

namespace
{
constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

class BeamRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        ActorsTest::ActorRunHarness::Options options;
        options.hero = true;
        options.tuning = []
        {
            ActorsTest::SetFlatGroundTuning();
            // The stream stays on for as long as a test holds the trigger.
            Settings::QUASAR_OVERHEAT_START_TIME = 1.0e9f;
        };
        run = std::make_unique<ActorsTest::ActorRunHarness>(options);
        ASSERT_TRUE(run->IsStarted());
        hero = static_cast<Player*>(run->hero);
        ASSERT_NE(hero, nullptr);
        // The hero lands and runs before anything is asked of him.
        run->Step(40);
        hero->GiveWeapon(run->game, WEAPON_QUASARPACK);
    }
    void TearDown() override
    {
        run.reset();
        Settings::QUASAR_OVERHEAT_START_TIME = 0.0f;
    }

    void Frames(int count, bool fire)
    {
        for (int i = 0; i < count; ++i)
        {
            if (fire)
                run->Hold(1, run->FireX(), g_logicalWindowSize.height * 0.5f);
            else
                run->Release(1);
            run->Step();
            run->DrawFrame();
            // Scorch marks lie still in the level: their level x tells them apart.
            for (int i = 0; Actor* actor = ActorManager::GetActor(ActorStaticSprite, -1, i); ++i)
            {
                const StaticSprite* sprite = static_cast<const StaticSprite*>(actor);
                if (sprite->inWorld && sprite->frameName.rfind("effect_beam_scorch_0", 0) == 0)
                    marks.insert(sprite->position.x);
            }
        }
    }
    Beam* HeldBeam() const
    {
        return hero->currentAttack != nullptr && hero->currentAttack->type == ActorBeam
                   ? static_cast<Beam*>(hero->currentAttack)
                   : nullptr;
    }
    static int LiveBeams()
    {
        int count = 0;
        while (ActorManager::GetActor(ActorBeam, -1, count) != nullptr)
            ++count;
        return count;
    }
    // A monster standing on the level's ground, `ahead` units in front of the hero's gun.
    MonsterTest::FixtureMonster* PlaceMonster(float ahead)
    {
        MonsterTest::FixtureMonster* monster = MonsterTest::MonsterRig::MakeFixture();
        if (monster == nullptr)
            return nullptr;
        const float x = hero->GetPosition().x + ahead - run->GetLevel().GetScrollPosition().x;
        ActorTemplate from;
        from.index = run->GetLevel().GetEnvironment();
        from.context = run->GetLevel().AboveChunk(run->game, x);
        monster->Init(&from);
        monster->position = _Vector2<float>(x, hero->GetPosition().y);
        monster->health = monster->maxHealth = 1000;
        return monster;
    }
    float Reach() const
    {
        return static_cast<float>(run->game.GetServices().GetQuasarPowerByLevel(0)) * 1.5f + 70.0f;
    }

    std::unique_ptr<ActorsTest::ActorRunHarness> run;
    Player* hero = nullptr;
    // The level x of every scorch mark seen.
    std::set<float> marks;
};

TEST_F(BeamRun, TheStreamScorchesTheGroundAtLeast32UnitsApart)
{
    Frames(120, true);
    ASSERT_NE(HeldBeam(), nullptr);
    ASSERT_GE(marks.size(), 3u) << "the level scrolls under the stream";
    for (auto previous = marks.begin(), mark = std::next(previous); mark != marks.end(); previous = mark++)
        EXPECT_GT(*mark - *previous, 32.0f) << *mark;
}

TEST_F(BeamRun, TheMenusHeroLeavesNoScorchMarks)
{
    hero->demo = true;
    Frames(120, true);
    ASSERT_NE(HeldBeam(), nullptr);
    EXPECT_TRUE(HeldBeam()->onFloor) << "the stream burns the ground all the same";
    EXPECT_TRUE(marks.empty());
}

TEST_F(BeamRun, ABeamTakenAgainEndsItselfAndLeavesTheListOfBeams)
{
    Frames(5, true);
    Beam* first = HeldBeam();
    ASSERT_NE(first, nullptr);
    // A second beam crate while the first still fires: the hero lets go of the first.
    hero->GiveWeapon(run->game, WEAPON_QUASARPACK);
    Frames(5, true);
    Beam* second = HeldBeam();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    Frames(10, true);
    EXPECT_EQ(LiveBeams(), 1) << "the forgotten beam has ended";
    EXPECT_EQ(Beam::GetBeamCount(), 1) << "and is off the list the level draws";
    EXPECT_EQ(Beam::GetBeam(0), second);

    // Let go: the beams end as the hero forgets them, and the list follows the manager.
    Frames(10, false);
    EXPECT_EQ(Beam::GetBeamCount(), LiveBeams());
    Frames(1, false);
}

TEST_F(BeamRun, AMonsterThatGoesAwayIsDroppedByEveryBeamThatHoldsIt)
{
    for (const bool asPrimary : {true, false})
    {
        SCOPED_TRACE(asPrimary);
        MonsterTest::FixtureMonster* primary = PlaceMonster(Reach() - 30.0f);
        ASSERT_NE(primary, nullptr);
        // Ready to fire again at once after the last round's release.
        hero->reloadTimer = -1.0f;
        Frames(3, true);
        Beam* beam = HeldBeam();
        ASSERT_NE(beam, nullptr);
        ASSERT_EQ(beam->primary, primary);
        MonsterTest::FixtureMonster* victim = primary;
        if (!asPrimary)
        {
            victim = PlaceMonster(30.0f);
            Frames(4, true);
            ASSERT_EQ(beam->GetTarget(victim), victim);
        }
        // The hero takes the beam again and lets go of this one, which still streams.
        hero->GiveWeapon(run->game, WEAPON_QUASARPACK);
        run->Release(1);
        victim->kill = true;
        run->Step();
        ASSERT_TRUE(ActorManager::IsValidActor(beam));
        EXPECT_NE(beam->primary, victim);
        EXPECT_EQ(beam->GetTarget(victim), nullptr);
        // The beam runs out, ends, and lets the other monster fall.
        Frames(8, false);
        EXPECT_FALSE(ActorManager::IsValidActor(beam));
        if (!asPrimary)
        {
            EXPECT_EQ(primary->held, 0);
            primary->kill = true;
        }
        Frames(1, false);
    }
}
} // namespace

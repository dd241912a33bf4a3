/*
 * Runs actors inside a started game with no window and checks what they log, what they queue for
 * drawing and what they save. A test first needs a valid GL context, then makes a harness on its
 * stack, adds actors to the manager, steps the run and reads back the result. The manager and the
 * actor heap are reached through statics, so the harness must exist before an actor is made, and
 * its destructor ends the game. The event log and the count of live fixture actors are also shared
 * by the whole process.
 */
#include "game/run/actors/actor_run_harness.h"

#include "engine/core/linked_heap.h"
#include "game/core/input.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_test_support.h"
#include "game/run/actors/player.h"
#include "game/run/actors/projectile.h"
#include "game/run/actors/weapon.h"

#include <gtest/gtest.h>

namespace
{
using ActorsTest::ActorRunHarness;
using ActorsTest::Events;
using ActorsTest::FixtureActor;

// Binding this name makes no context; that is left to the call in SetUp, which runs before a test
// body makes its harness.
constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

// Queues one quad in layer 5 at its position.
class MarkerActor : public FixtureActor
{
public:
    MarkerActor() : FixtureActor(ActorMarker) {}
    void Draw(GameContext& game) override
    {
        FixtureActor::Draw(game);
        game.GetBatch()->Add(5, Plinth::SmartPtr<Plinth::Texture2D>(), position, Colour(0xFF123456u), 8.0f, 8.0f,
                             0.0f, 1.0f, 0.0f, 1.0f, 0.0f, Plinth::DisplayManager::BLEND_SRC_ALPHA,
                             Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
    }
};

// A failed assertion in SetUp keeps the test body from running, so no harness loads textures
// without a context. The event log outlives each test and is emptied here; the actor serials keep
// counting, so expected names are built with Name() rather than written out.
class ActorRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        Events().clear();
    }
};

TEST_F(ActorRunTest, StartUpMakesTheHeapAndManagerAndShutdownTakesThemDown)
{
    {
        // The inner scope ends the harness before the last checks, which look at the statics after
        // shutdown.
        ActorRunHarness run;
        ASSERT_TRUE(run.IsStarted());
        EXPECT_NE(Actor::heap, nullptr);
        ASSERT_NE(ActorManager::actors, nullptr);
        // Read before anything is linked, so this is the full pool.
        EXPECT_EQ(ActorManager::pool->GetFreeCount(), 400u);
        // The run's manager holds what is linked into it.
        EXPECT_EQ(ActorManager::GetActor(ActorPlayer, -1, 0), nullptr);
        Actor* marker = new MarkerActor();
        ASSERT_TRUE(ActorManager::Link(marker));
        EXPECT_EQ(ActorManager::GetActor(ActorMarker, -1, 0), marker);
        EXPECT_TRUE(ActorManager::IsValidActor(marker));
    }
    // What was left alive went with the run; the heap and the manager are gone.
    EXPECT_EQ(FixtureActor::s_alive, 0);
    // The constructor adds one to the count and the destructor takes one off, so zero proves the
    // linked marker was destroyed, not just forgotten.
    EXPECT_EQ(Actor::heap, nullptr);
    EXPECT_EQ(ActorManager::actors, nullptr);
    EXPECT_EQ(ActorManager::pool, nullptr);
}

TEST_F(ActorRunTest, TheLevelsFrameUpdatesAndDrawsTheActorsAndAKilledOneIsNotDrawn)
{
    ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    MarkerActor* kept = new MarkerActor();
    MarkerActor* doomed = new MarkerActor();
    ASSERT_TRUE(ActorManager::Link(kept));
    ASSERT_TRUE(ActorManager::Link(doomed));
    kept->position = _Vector2<float>(20.0f, -30.0f);
    // The kill flag is set during the step, before the draw, so a single quad in layer 5 means
    // that only the other marker drew.
    doomed->onUpdate = [](GameContext&, FixtureActor& self) { self.kill = true; };
    const std::string keptName = kept->Name();

    run.Step();
    EXPECT_EQ(ActorManager::GetLastGame(), &run.game);
    run.DrawFrame();
    const std::vector<Batch::RecordedQuad> layer = run.QuadsInLayer(5);
    ASSERT_EQ(layer.size(), 1u);
    EXPECT_EQ(layer[0].quad.m_position.x, 20.0f);
    EXPECT_EQ(layer[0].quad.m_position.y, -30.0f);
    EXPECT_EQ(layer[0].quad.m_colour.PlatformColour(), 0xFF123456u);
    // The level itself queued its ground too.
    EXPECT_GT(run.quads.size(), layer.size());
    // The base Draw writes this entry, which is why the marker calls it before queuing its quad.
    EXPECT_EQ(Events().back(), "draw " + keptName);
}

TEST_F(ActorRunTest, ScriptedTouchesReachTheControls)
{
    ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    Input& input = *run.game.GetInput();
    run.Hold(2, run.JumpX(), 100.0f);
    run.Step();
    // A press is reported for the first step of a touch only, while held stays true as long as the
    // finger is down.
    EXPECT_TRUE(input.IsJumpPressed(run.game));
    EXPECT_FALSE(input.IsFireHeld(run.game));
    run.Step();
    EXPECT_FALSE(input.IsJumpPressed(run.game));
    EXPECT_TRUE(input.IsJumpHeld(run.game));
    run.Release(2);
    run.Step(2);
    EXPECT_FALSE(input.IsJumpHeld(run.game));

    // No Release is needed: the step that delivers a tap also lifts the finger.
    run.Tap(0, run.FireX(), 50.0f);
    run.Step();
    EXPECT_TRUE(input.IsFirePressed(run.game));
    run.Step(2);
    EXPECT_FALSE(input.IsFireHeld(run.game));
    // The steps above add up as 1 + 1 + 2 + 1 + 2 = 7.
    EXPECT_EQ(run.frame, 7);
}

TEST_F(ActorRunTest, TheFlatFixtureScrollsOverGroundOnly)
{
    ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    run.Step(600);
    EXPECT_GT(run.GetLevel().GetDistance(), 0.0f);
    for (auto* node = run.GetLevel().GetChunks().GetHead(); node != nullptr; node = node->next)
    {
        EXPECT_FALSE(node->value->IsGap());
        EXPECT_EQ(node->value->spikeType, 0);
    }
}
} // namespace

namespace
{
// The debug overlay is coloured by kind and centred on the rectangle in the batch's frame.
TEST_F(ActorRunTest, CollisionOverlaysAreColouredByType)
{
    ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    class Boxed : public FixtureActor
    {
    public:
        explicit Boxed(int32_t type) : FixtureActor(type) {}
        GameRect GetCollisionRect() override
        {
            // The order is top, left, bottom, right, in points with y down. The centre is x = (200
            // + 240) / 2 = 220 and y = (100 + 120) / 2 = 110, and the size is 40 by 20. The batch
            // has its origin at the window's centre with y up, hence the half-window shifts
            // expected below.
            collisionRect = GameRect(100, 200, 120, 240);
            return collisionRect;
        }
    };
    struct Case
    {
        int type;
        uint32_t argb;
    };
    // The top byte is alpha: 0x64 is 100 of 255, so the overlay is see-through, except for the
    // last two types, which get opaque black.
    const Case cases[] = {{1, 0x6400FF00u},  {2, 0x64FF0000u},  {11, 0x64FF0000u}, {26, 0x64FF6400u},
                          {37, 0x64FF6400u}, {33, 0x64FFD500u}, {22, 0xFF000000u}, {12, 0xFF000000u}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Boxed actor(c.type);
        // The recorder keeps adding to this list, so the previous case's quad must go before the
        // count is checked.
        run.quads.clear();
        actor.DrawCollisions(run.game);
        ASSERT_EQ(run.quads.size(), 1u);
        const Batch::RecordedQuad& quad = run.quads[0];
        EXPECT_EQ(quad.layer, 14);
        EXPECT_EQ(quad.quad.m_colour.PlatformColour(), c.argb);
        EXPECT_EQ(quad.quad.m_position.x, 220.0f - g_logicalWindowSize.width / 2.0f);
        EXPECT_EQ(quad.quad.m_position.y, g_logicalWindowSize.height / 2.0f - 110.0f);
        EXPECT_EQ(quad.quad.m_size.x, 40.0f);
        EXPECT_EQ(quad.quad.m_size.y, 20.0f);
    }
}
} // namespace

namespace
{
TEST_F(ActorRunTest, TheRunsHeroIsFoundKeptLastAndSavedWithItsRecord)
{
    ActorRunHarness::Options options;
    options.hero = true;
    ActorRunHarness run(options);
    ASSERT_TRUE(run.IsStarted());
    ASSERT_NE(run.hero, nullptr);
    EXPECT_EQ(run.game.GetPlayer(), run.hero);
    FixtureActor* coin = new FixtureActor(ActorCoin);
    FixtureActor* blade = new FixtureActor(ActorComboBlade);
    ASSERT_TRUE(ActorManager::Link(coin));
    ASSERT_TRUE(ActorManager::Link(blade));
    run.Step(3);
    EXPECT_EQ(ActorManager::GetActor(1, -1, 0), run.hero);
    EXPECT_EQ(ActorManager::GetActor(ActorPlayer, -1, 0), run.hero);

    // The manager's part: the count, then each type id and, for the hero, his 320-byte record.
    ActorsTest::BudgetFileSystem fs;
    {
        Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
        ASSERT_TRUE(file.Open(&fs));
        ASSERT_TRUE(ActorManager::SaveState(&file));
    }
    uint8_t record[Player::c_recordSize];
    static_cast<Player*>(run.hero)->WriteRecord(record);
    const std::string heroRecord(reinterpret_cast<const char*>(record), sizeof record);
    // The fixture actors have an empty record and add only their type words, so the whole is 4 + 4
    // + 320 + 4 + 4 = 336 bytes.
    EXPECT_EQ(fs.written, ActorsTest::Words({3, ActorPlayer}) + heroRecord +
                              ActorsTest::Words({ActorCoin, ActorComboBlade}));

    // Of the three actors only the coin goes; the blade survives along with the hero, who stays at
    // the tail.
    ActorManager::ClearExcludingPlayer();
    ASSERT_EQ(ActorManager::actors->GetCount(), 2u);
    EXPECT_EQ(ActorManager::actors->GetHead()->value, blade);
    EXPECT_EQ(ActorManager::actors->GetTail()->value, run.hero);
    EXPECT_FALSE(ActorManager::IsValidActor(coin));
}
} // namespace

namespace
{
// Each call writes to a new file system, so the result is this actor's record alone, without the
// type word the manager puts before it. The text returned on failure is six bytes long and cannot
// pass the size checks of the caller.
std::string RecordOf(Actor* actor)
{
    ActorsTest::BudgetFileSystem fs;
    Plinth::File file("record", Plinth::FileOpenMode::Write, 0);
    if (!file.Open(&fs) || !actor->SaveState(&file))
        return "failed";
    return fs.written;
}

// The manager's part of the run state with the hero and a flying shot, and the death dialog's
// wait for the shot.
TEST_F(ActorRunTest, TheHeroAndAShotAreSavedAndTheActionWaitsForTheShot)
{
    ActorRunHarness::Options options;
    options.hero = true;
    ActorRunHarness run(options);
    ASSERT_TRUE(run.IsStarted());
    ASSERT_NE(run.hero, nullptr);
    run.Step();
    Actor* shot = ActorManager::Create(ActorProjectile);
    ASSERT_NE(shot, nullptr);
    shot->position = run.hero->GetPosition();
    ActorTemplate fired;
    fired.context = Weapon::GetWeaponInfoPtr(WEAPON_SMG);
    shot->Init(&fired);
    EXPECT_FALSE(ActorManager::HasActionResolved());
    // Asked twice to show that the question itself does not change the answer.
    EXPECT_FALSE(ActorManager::HasActionResolved());

    ActorsTest::BudgetFileSystem fs;
    {
        Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
        ASSERT_TRUE(file.Open(&fs));
        ASSERT_TRUE(ActorManager::SaveState(&file));
    }
    // Taken with no step since the manager saved, so both hold the same state.
    const std::string hero = RecordOf(run.hero);
    const std::string projectile = RecordOf(shot);
    ASSERT_EQ(hero.size(), 320u);
    ASSERT_EQ(projectile.size(), 60u);
    // The count, the hero's type and record, then the shot's type, its kind word and its record.
    EXPECT_EQ(fs.written, ActorsTest::Words({2, ActorPlayer}) + hero +
                              ActorsTest::Words({ActorProjectile, WEAPON_SMG}) + projectile);

    // The shot flies off the screen and ends itself; then the action has resolved.
    int steps = 0;
    // The pointer is only checked against the manager here, never read through, as the shot may be
    // gone after any step. The limit keeps a shot that never ends from hanging the test.
    while (ActorManager::IsValidActor(shot) && steps < 600)
    {
        run.Step();
        ++steps;
    }
    EXPECT_LT(steps, 600);
    EXPECT_TRUE(ActorManager::HasActionResolved());
}
} // namespace

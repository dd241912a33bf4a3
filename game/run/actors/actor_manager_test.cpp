/*
 * Runs the manager against fixture actors that log their calls, and checks the order of those
 * calls, the list's contents and the pool's free count. Each test starts with a fresh actor heap,
 * list and pool, and ends by checking that no fixture actor is left alive. Most actors enter
 * through Link, since the factory makes the game's own classes. A free count is 400 less the
 * actors still linked, so it shows a node that was lost as well as an actor that was.
 */
#include "game/core/game_core_test_support.h"
#include "game/economy/economy_test_support.h"
#include "game/run/actors/actor_manager.h"

#include "engine/core/linked_heap.h"
#include "game/run/actors/actor_factory.h"
#include "game/run/actors/actor_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ActorsTest::BudgetFileSystem;
using ActorsTest::Events;
using ActorsTest::FixtureActor;
using ActorsTest::Words;

namespace
{
class ActorManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Actor::HeapCreate(Actor::c_heapSize);
        ActorManager::Init();
        // The log is shared between tests, so entries from an earlier one must not be compared
        // here.
        Events().clear();
    }
    void TearDown() override
    {
        // The manager goes first: its Clear deletes actors that live in the heap destroyed next.
        // The count of living fixtures then shows whether each constructor was matched by a
        // destructor.
        ActorManager::Deinit();
        Actor::HeapDestroy();
        EXPECT_EQ(FixtureActor::s_alive, 0);
    }

    // A fixture actor linked at the tail as Create links the factory's.
    static FixtureActor* Add(int type)
    {
        // Make gives null when the heap is full and Link refuses null, so a full heap and a full
        // pool both come back as null, never as a pointer to an actor Link has deleted.
        FixtureActor* actor = FixtureActor::Make(type);
        return ActorManager::Link(actor) ? actor : nullptr;
    }

    // The types in list order. Values are read without a null check, so this belongs outside a
    // walk, when no emptied node is linked.
    static std::vector<int> Types()
    {
        std::vector<int> types;
        for (Actor::Node* node = ActorManager::actors->GetHead(); node != nullptr; node = node->next)
            types.push_back(node->value->type);
        return types;
    }

    EconomyTest::TestGameContext game;
};

TEST_F(ActorManagerTest, IdsWithoutAClassPrintTheMessageAndMakeNothing)
{
    for (int id : {15, 18, 0, 38, -1})
    {
        SCOPED_TRACE(id);
        testing::internal::CaptureStdout();
        EXPECT_EQ(CreateActor(id), nullptr);
        EXPECT_EQ(ActorManager::Create(id), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string line = "Attempted to create an unknown actor type: " + std::to_string(id) + "\n";
        // The message appears twice because both calls reach the factory: the direct one and the
        // one through Create, which has free nodes and so does not refuse earlier.
        EXPECT_EQ(out, line + line);
    }
    EXPECT_EQ(ActorManager::actors->GetCount(), 0u);
    EXPECT_EQ(ActorManager::pool->GetFreeCount(), 400u);
}

TEST_F(ActorManagerTest, AnActorCreatedDuringTheWalkIsUpdatedThatFrameAndAKilledOneIsGoneBeforeDraw)
{
    FixtureActor* spawner = Add(11);
    FixtureActor* doomed = Add(12);
    // The child is made while the walk stands on the first of two nodes, so it is appended behind
    // the doomed actor and updated after it.
    spawner->onUpdate = [](GameContext&, FixtureActor&)
    {
        if (ActorManager::actors->GetCount() == 2)
            Add(13);
    };
    doomed->onUpdate = [](GameContext&, FixtureActor& self) { self.kill = true; };
    const std::string spawnerName = spawner->Name();
    const std::string doomedName = doomed->Name();

    ActorManager::Update(game);
    ActorManager::Draw(game);
    ASSERT_EQ(Types(), (std::vector<int>{11, 13}));
    // Serials run in order of construction: the spawner has n, the doomed actor n + 1 and the
    // child n + 2.
    const std::string child = "13#" + std::to_string(spawner->serial + 2);
    const std::vector<std::string> expected = {"update " + spawnerName, "update " + doomedName, "update " + child,
                                               "draw " + spawnerName, "draw " + child};
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(ActorManager::GetLastGame(), &game);
    EXPECT_FALSE(ActorManager::IsValidActor(doomed));
    EXPECT_TRUE(ActorManager::IsValidActor(spawner));
    // Three nodes were taken and the doomed actor's came back: 400 - 2 = 398.
    EXPECT_EQ(ActorManager::pool->GetFreeCount(), 398u);
}

TEST_F(ActorManagerTest, AFullPoolOrHeapRefusesTheCreationAndLeaksNothing)
{
    for (int i = 0; i < ActorManager::c_poolSize; ++i)
        ASSERT_NE(Add(11), nullptr) << i;
    // The 401st is deleted rather than kept outside the list.
    EXPECT_EQ(Add(11), nullptr);
    // Still 400: the refused actor was constructed by Make and then deleted by Link.
    EXPECT_EQ(FixtureActor::s_alive, ActorManager::c_poolSize);
    // This refusal comes from the free count, before the factory is asked.
    EXPECT_EQ(ActorManager::Create(11), nullptr);
    ActorManager::Clear();
    EXPECT_EQ(FixtureActor::s_alive, 0);
    EXPECT_EQ(ActorManager::pool->GetFreeCount(), 400u);

    // A heap too small for a second actor: the refused allocation runs no constructor.
    ActorManager::Deinit();
    // Two blocks with their headers would need 8 bytes more than this, so the first actor fits and
    // the second does not.
    Actor::HeapCreate(2 * (sizeof(FixtureActor) + LinkedHeap::c_headerSize) - 8);
    ActorManager::Init();
    const int before = FixtureActor::s_serial;
    ASSERT_NE(Add(11), nullptr);
    EXPECT_EQ(FixtureActor::Make(11), nullptr);
    // The serial rises with each construction, so a rise of exactly one shows that the refused
    // actor's constructor never ran.
    EXPECT_EQ(FixtureActor::s_serial, before + 1);
    // What is released is used again.
    ActorManager::Clear();
    EXPECT_NE(Add(11), nullptr);

    // The factory's classes are refused the same way, keeping their node.
    ActorManager::Clear();
    Actor::HeapCreate(64);
    EXPECT_EQ(ActorManager::Create(ActorProjectile), nullptr);
    EXPECT_EQ(ActorManager::Create(ActorPlayer), nullptr);
    EXPECT_EQ(ActorManager::pool->GetFreeCount(), 400u);
    // The refusal came from the heap, after the free-node check had passed, and before anything
    // was linked.
    EXPECT_EQ(ActorManager::actors->GetCount(), 0u);
}

TEST_F(ActorManagerTest, KillsBeyondTheKillListWaitUnupdatedForTheNextUpdate)
{
    std::vector<FixtureActor*> all;
    // 72 more than one update can remove, so the remainder has to be carried over.
    for (int i = 0; i < 200; ++i)
    {
        FixtureActor* actor = Add(14);
        actor->onUpdate = [](GameContext&, FixtureActor& self) { self.kill = true; };
        all.push_back(actor);
    }
    FixtureActor* survivor = Add(11);
    ActorManager::Update(game);
    // 72 killed actors are still linked along with the survivor, 73 in all, although the kill list
    // itself has been emptied.
    EXPECT_EQ(ActorManager::actors->GetCount(), 200u - 128u + 1u);
    EXPECT_EQ(ActorManager::instance.GetKillCount(), 0);
    // The first 128 went, in list order.
    EXPECT_FALSE(ActorManager::IsValidActor(all[127]));
    EXPECT_TRUE(ActorManager::IsValidActor(all[128]));

    Events().clear();
    ActorManager::Update(game);
    // The 72 carried over log nothing, which shows they were removed without a second Update. The
    // survivor stands behind them in the list and is still reached.
    EXPECT_EQ(Events(), std::vector<std::string>{"update " + survivor->Name()});
    EXPECT_EQ(Types(), std::vector<int>{11});
    EXPECT_EQ(ActorManager::pool->GetFreeCount(), 399u);
}

// Answers overlaps from flags and logs every response it is told.
class Touchy : public FixtureActor
{
public:
    explicit Touchy(int type, bool overlaps, bool special = false)
        : FixtureActor(type), m_overlaps(overlaps), m_special(special)
    {
        // The collision walks skip actors that are off screen, so without this no Touchy would be
        // asked.
        onScreen = true;
    }
    bool IsColliding(GameContext&, GameRect*) override { return m_overlaps; }
    bool IsCollidingSpecial(GameContext&, GameRect*) override { return m_special; }
    void CollisionResponse(GameContext&, Actor* other) override { Tell("hit", other); }
    void CollisionResponseSpecial(GameContext&, Actor* other) override { Tell("special", other); }
    void CollisionResponseRect(GameContext&, Actor* other, int code) override
    {
        Tell(("rect" + std::to_string(code)).c_str(), other);
    }

private:
    void Tell(const char* what, Actor* other)
    {
        Events().push_back(Name() + " " + what + " " + static_cast<FixtureActor*>(other)->Name());
    }
    bool m_overlaps;
    bool m_special;
};

TEST_F(ActorManagerTest, CollisionWalksTellBothPartiesAndSkipActorsOffScreen)
{
    Touchy* hero = new Touchy(1, false);
    Touchy* coin = new Touchy(33, true, true);
    Touchy* far = new Touchy(3, true, true);
    Touchy* wall = new Touchy(14, false, true);
    // It would answer yes to both questions, so its absence from the log can only come from being
    // off screen.
    far->onScreen = false;
    for (Actor* actor : {static_cast<Actor*>(hero), static_cast<Actor*>(coin), static_cast<Actor*>(far),
                         static_cast<Actor*>(wall)})
        ASSERT_TRUE(ActorManager::Link(actor));
    GameRect rect(0, 0, 10, 10);
    const std::string h = hero->Name(), c = coin->Name(), w = wall->Name();

    // The hero also asks for the special zones, after the plain overlap of the same actor.
    ActorManager::CollidingWith(game, hero, &rect);
    // The hero is in the list too but accepts neither question, so it adds no line of its own. The
    // coin gives both kinds of response, the wall the special one alone.
    EXPECT_EQ(Events(), (std::vector<std::string>{c + " hit " + h, h + " hit " + c, h + " special " + c,
                                                  h + " special " + w}));
    // Anyone else gets no special-zone answers; the code is passed through unchanged.
    Events().clear();
    ActorManager::CollidingWith(game, coin, &rect);
    // The coin meets itself in the walk and is told as both parties, hence the same line twice. It
    // would accept the special question, so the missing line shows that the question was not put
    // for an actor that is not the hero.
    EXPECT_EQ(Events(), (std::vector<std::string>{c + " hit " + c, c + " hit " + c}));
    Events().clear();
    ActorManager::CollidingWithRect(game, hero, &rect, 7);
    EXPECT_EQ(Events(), (std::vector<std::string>{c + " rect7 " + h, h + " rect7 " + c}));
}

TEST_F(ActorManagerTest, GetActorCountsTheTypesOfARangeInCreationOrder)
{
    FixtureActor* a3 = Add(3);
    FixtureActor* hero = Add(1);
    FixtureActor* a2 = Add(2);
    FixtureActor* a10 = Add(10);
    FixtureActor* a7 = Add(7);
    FixtureActor* second = Add(1);
    struct Case
    {
        int min, max, index;
        Actor* expected;
    };
    // The list reads 3, 1, 2, 10, 7, 1, so the range 3 to 10 yields 3, 10, 7: list order, not
    // order of type. The last two cases are a reversed range and a negative index, both matching
    // nothing.
    const Case cases[] = {
        {1, -1, 0, hero}, {1, -1, 1, second}, {1, -1, 2, nullptr}, {3, 10, 0, a3}, {3, 10, 1, a10},
        {3, 10, 2, a7},   {3, 10, 3, nullptr}, {2, 2, 0, a2},      {10, 3, 0, nullptr}, {3, -1, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " #" + std::to_string(c.index));
        EXPECT_EQ(ActorManager::GetActor(c.min, c.max, c.index), c.expected);
    }
}

TEST_F(ActorManagerTest, ActionIsResolvedOnlyWithoutShotsWrecksAndBlades)
{
    EXPECT_TRUE(ActorManager::HasActionResolved());
    // These stay in the list for the rest of the test, so the later checks also show that they do
    // not hold the action up.
    for (int type : {1, 3, 9, 24, 33, 27, 29})
        Add(type);
    EXPECT_TRUE(ActorManager::HasActionResolved());
    for (int type : {26, 30, 31, 37})
    {
        SCOPED_TRACE(type);
        FixtureActor* flying = Add(type);
        EXPECT_FALSE(ActorManager::HasActionResolved());
        flying->kill = true;
        // Removes the flying actor, so the next type is tested alone and not hidden by the
        // previous one.
        ActorManager::Update(game);
        EXPECT_TRUE(ActorManager::HasActionResolved());
    }
}

TEST_F(ActorManagerTest, ClearExcludingPlayerKeepsTheBladesMovedBackAndTheHeroLast)
{
    Add(3);
    FixtureActor* early = Add(1);
    FixtureActor* blade = Add(37);
    Add(33);
    FixtureActor* hero = Add(1);
    FixtureActor* blade2 = Add(37);
    hero->position = _Vector2<float>(-120.0f, 40.0f);
    blade->position = _Vector2<float>(500.0f, 10.0f);
    blade2->position = _Vector2<float>(30.0f, 10.0f);
    game.SetPlayer(hero);
    // Makes the context known to the manager; without it the clear would take the x of the last
    // hero in the list. The events this logs are dropped below.
    ActorManager::Update(game);
    Events().clear();

    ActorManager::ClearExcludingPlayer();
    EXPECT_EQ(Types(), (std::vector<int>{37, 37, 1}));
    EXPECT_EQ(ActorManager::actors->GetTail()->value, hero);
    EXPECT_EQ(hero->node, ActorManager::actors->GetTail());
    // The shift is 30, so this blade moves from 500 to 470 and the other from 30 to 0.
    EXPECT_FLOAT_EQ(blade->position.x, 500.0f - (-120.0f + 150.0f));
    EXPECT_FLOAT_EQ(blade2->position.x, 30.0f - 30.0f);
    EXPECT_FALSE(ActorManager::IsValidActor(early));
    // One call to Destroy for each actor removed: type 3, the earlier hero and type 33. The kept
    // hero and blades log nothing.
    EXPECT_EQ(Events().size(), 3u);
    EXPECT_EQ(ActorManager::pool->GetFreeCount(), 397u);

    // The game's hero is an earlier one than the one that stays: the blades move by its x, read
    // before it is deleted.
    FixtureActor* later = Add(1);
    // Far from the other hero, so a shift taken from the wrong one would show: 900 + 150 = 1050
    // instead of 30.
    later->position.x = 900.0f;
    ActorManager::ClearExcludingPlayer();
    EXPECT_EQ(Types(), (std::vector<int>{37, 37, 1}));
    EXPECT_EQ(ActorManager::actors->GetTail()->value, later);
    EXPECT_FLOAT_EQ(blade2->position.x, 0.0f - (-120.0f + 150.0f));
    // The second clear deleted the hero the context still names.
    game.SetPlayer(nullptr);
}

TEST_F(ActorManagerTest, SaveStateWritesTheRecordsThatFollowItsCount)
{
    BudgetFileSystem fs;
    {
        // No list: nothing, and success.
        ActorManager::Deinit();
        Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
        ASSERT_TRUE(file.Open(&fs));
        EXPECT_TRUE(ActorManager::SaveState(&file));
        EXPECT_EQ(fs.written, "");
        ActorManager::Init();
    }
    FixtureActor* stale = Add(1);
    // Heroes write their record text after the type id. The \"never\" texts belong to types 33 and
    // 9, which have no record, so they must not turn up in the file.
    stale->record = "OLD!";
    Add(33)->record = "never";
    FixtureActor* hero = Add(1);
    hero->record = "HERO";
    Add(9)->record = "never";
    Add(24)->record = "HP";
    // Before any update no current hero is known, so every hero is written.
    {
        Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
        ASSERT_TRUE(file.Open(&fs));
        EXPECT_TRUE(ActorManager::SaveState(&file));
        // The count comes first: five actors, both heroes included.
        EXPECT_EQ(fs.written, Words({5, 1}) + "OLD!" + Words({33, 1}) + "HERO" + Words({9, 24}) + "HP");
    }
    // Once the game's hero is known, another hero is left out of the records and of the count.
    game.SetPlayer(hero);
    ActorManager::Update(game);
    fs.written.clear();
    {
        Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
        ASSERT_TRUE(file.Open(&fs));
        EXPECT_TRUE(ActorManager::SaveState(&file));
        EXPECT_EQ(fs.written, Words({4, 33, 1}) + "HERO" + Words({9, 24}) + "HP");
    }
    // Any refused write, or a record that fails, stops the save.
    const size_t full = fs.written.size();
    // The whole state is 26 bytes: count and four ids at 4 bytes each, then HERO and HP. Budgets 0
    // and 3 fail in the count, 4 at the first id, 8 at the hero's id, 12 at the hero's record and
    // 25 on the last byte.
    for (unsigned budget : {0u, 3u, 4u, 8u, 12u, static_cast<unsigned>(full - 1)})
    {
        SCOPED_TRACE(budget);
        BudgetFileSystem small(budget);
        Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
        ASSERT_TRUE(file.Open(&small));
        EXPECT_FALSE(ActorManager::SaveState(&file));
    }
    hero->failSave = true;
    BudgetFileSystem again;
    Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(file.Open(&again));
    EXPECT_FALSE(ActorManager::SaveState(&file));
    // The count and two ids were out before the hero's record failed; nothing after it was
    // attempted.
    EXPECT_EQ(again.written, Words({4, 33, 1}));
    EXPECT_FALSE(ActorManager::SaveState(nullptr));
    game.SetPlayer(nullptr);
}
// The level counts and collects the actors of a type by the manager, and lets go of one only once
// the manager no longer holds it.
TEST_F(ActorManagerTest, ActorsAreCountedByTypeAndHeldUntilTheUpdateAfterTheirDestruction)
{
    FixtureActor* first = new FixtureActor(ActorZombie);
    FixtureActor* other = new FixtureActor(ActorBomb);
    FixtureActor* second = new FixtureActor(ActorZombie);
    ASSERT_TRUE(ActorManager::Link(first));
    ASSERT_TRUE(ActorManager::Link(other));
    ASSERT_TRUE(ActorManager::Link(second));

    EXPECT_EQ(ActorManager::GetActorsOfType(ActorZombie, nullptr, 0), 2);
    // Room for one of the two zombies, so the count and the copy must differ.
    Actor* found[1] = {nullptr};
    EXPECT_EQ(ActorManager::GetActorsOfType(ActorZombie, found, 1), 2) << "the count is of all, the copy up to capacity";
    EXPECT_EQ(found[0], first);
    EXPECT_EQ(ActorManager::GetActor(ActorZombie, -1, 0), first);

    Events().clear();
    first->Destroy();
    EXPECT_EQ(Events(), std::vector<std::string>{"destroy " + first->Name()});
    EXPECT_TRUE(ActorManager::IsValidActor(first)) << "held until the update deletes it";
    // Destroy left the actor in the list; it is this update that unlinks and deletes it.
    ActorManager::Update(game);
    EXPECT_FALSE(ActorManager::IsValidActor(first));
    EXPECT_EQ(ActorManager::GetActorsOfType(ActorZombie, found, 1), 1);
    // With the first zombie gone the second is now the first match, and the bomb between them is
    // passed over.
    EXPECT_EQ(found[0], second);
}
} // namespace

/*
 * Checks chunk construction, art, descriptions, collision, spawning, pooling and saving, plus the
 * list queries, with expected numbers worked out by hand. A Strip builds a row of linked chunks,
 * because descriptions, gap heights and safety counts are read from a chunk's neighbours. A
 * FakeHost supplies what the level would answer, such as environment, offsets, tutorial mode and
 * nearby bombs. Chunk construction rolls random numbers and uses static counters, so the fixture
 * resets both before a test. Order matters within a test: neighbours are placed before a
 * description is asked for, and Update runs before drawing or list collision, which depend on
 * visibility.
 */
#include "game/core/game_core_test_support.h"
#include "game/economy/economy_test_support.h"
#include "game/run/level_chunk.h"

#include "engine/core/file.h"
#include "engine/core/file_system_memory.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_test_support.h"
#include "game/run/actors/monster.h"
#include "game/run/level_parts_test_support.h"
#include "game/run/run_actors_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using LevelPartsTest::FakeHost;
using LevelPartsTest::Strip;

namespace
{
// Plain ints, since the chunk constructor takes kind and piece as int.
constexpr int Ground = LevelChunk::KindGround;
constexpr int GapKind = LevelChunk::KindGap;

// Tuning values a test sets, put back when it ends.
class KeptSettings
{
public:
    // Reads the current values at construction, so the object has to be built before the test
    // assigns its own. Built afterwards, it would save the test's numbers and carry them into
    // later tests.
    KeptSettings(std::initializer_list<float*> values)
    {
        for (float* value : values)
            m_kept.emplace_back(value, *value);
    }
    ~KeptSettings()
    {
        // Runs on each way out of the test body, including the early return of a failed ASSERT. A
        // pointer listed twice does no harm, because both entries hold the same original value.
        for (const auto& [value, was] : m_kept)
            *value = was;
    }
    // A copy would write the old values back a second time, at the end of its own lifetime.
    KeptSettings(const KeptSettings&) = delete;
    KeptSettings& operator=(const KeptSettings&) = delete;

private:
    // Pairs of the setting's address and the value it held. The addresses must stay valid until
    // destruction, which holds for the static Settings members passed here.
    std::vector<std::pair<float*, float>> m_kept;
};

// Fixture that gives the tests a fixed screen, a fixed random sequence and fresh chunk counters,
// with a real actor manager behind them.
class LevelChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Half of this is 240 by 160, the shift from world to screen that the expected rectangles
        // and visibility limits use. For example, a chunk at x 100 has its left edge at 100 - 32 +
        // 240 = 308.
        g_logicalWindowSize = {480.0f, 320.0f};
        // Slope candidates and middle variants come from this generator, so a fixed seed makes a
        // failing sequence repeatable.
        MathHelper::mt.init_genrand(5489u);
        // Both counters are static and outlast the chunks. Without the reset, ids and the first
        // middle variant would depend on which tests ran earlier.
        LevelChunk::chunk_value = 0;
        LevelChunk::prev_middle = 0;
    }

    // A chunk that may become a slope (the roll decides at construction).
    static LevelChunk& SlopeCandidate(Strip& strip, float height = -128.0f)
    {
        // Has no upper bound and ends with the first roll that allows a slope. Rejected chunks are
        // taken out again, so the one returned directly follows whatever the strip held before the
        // call; their rolls are still used up.
        for (;;)
        {
            LevelChunk& chunk = strip.Ground(height);
            if (chunk.CanSlope())
                return chunk;
            strip.Remove(chunk);
        }
    }

    // The game a manager's update was given; the manager keeps it until it is taken down, so it
    // outlives the actors.
    EconomyTest::TestGameContext m_game;
    // Declared after m_game because members are destroyed in reverse order, which takes the actors
    // down while the game is still there. Swapping the two would leave the manager holding a
    // destroyed game.
    RunTest::RealActors m_actors;
};

TEST_F(LevelChunkTest, ConstructionNumbersEndsAndGapsAndMirrorsEndPieces)
{
    struct Case
    {
        int kind;
        int piece;
        int id;
        int counterAfter;
        bool end;
        bool start;
        // A negative width stands for mirrored art; of these cases only the end piece starts out
        // that way.
        float spriteWidth;
    };
    // The counter starts at 3: ends and gaps take it and move it on, the others only read it.
    const Case cases[] = {
        {Ground, LevelChunk::PieceStart, 3, 3, false, true, 64.0f},
        {Ground, LevelChunk::PieceMiddle, 3, 3, false, false, 64.0f},
        {Ground, LevelChunk::PieceEnd, 3, 4, true, false, -64.0f},
        {GapKind, LevelChunk::PieceGap, 3, 4, true, false, 64.0f},
        {Ground, LevelChunk::PieceNone, 3, 3, false, false, 64.0f},
    };
    for (const Case& c : cases)
    {
        // Set again for each case because end and gap pieces advance it. Otherwise the end piece
        // would leave 4 and the gap after it would get id 4 instead of 3.
        LevelChunk::chunk_value = 3;
        // Lives on the stack, so the class's operator new and the pool play no part, and there are
        // no neighbours. Empty textures will do, since nothing is drawn.
        LevelChunk chunk(Plinth::SmartPtr<Plinth::Texture2D>(), Plinth::SmartPtr<Plinth::Texture2D>(), c.kind, c.piece);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " piece " << c.piece);
        EXPECT_EQ(chunk.GetId(), c.id);
        EXPECT_EQ(LevelChunk::chunk_value, c.counterAfter);
        EXPECT_EQ(chunk.IsEnd(), c.end);
        EXPECT_EQ(chunk.IsStart(), c.start);
        EXPECT_EQ(chunk.GetSpriteSize().x, c.spriteWidth);
        EXPECT_EQ(chunk.GetSpriteSize().y, 256.0f);
        EXPECT_EQ(chunk.GetWidthValue(), 64);
        EXPECT_EQ(chunk.dropper, -1);
    }
}

TEST_F(LevelChunkTest, MiddleVariantsNeverRepeatAndOtherPiecesLeaveNoVariant)
{
    Strip strip;
    // 0 means no variant came before, so the first middle piece may be either 1 or 2.
    int previous = 0;
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 60; ++i)
    {
        // True for i = 9, 19 and so on to 59, which splits the 60 chunks into six runs of nine
        // middle pieces, each closed by an end piece.
        if (i % 10 == 9)
        {
            // An end piece in between leaves 0, so either variant may follow it.
            strip.Add(Ground, LevelChunk::PieceEnd);
            EXPECT_EQ(LevelChunk::prev_middle, 0);
            previous = 0;
            continue;
        }
        const int variant = strip.Ground().GetMiddleVariant();
        // An ASSERT, because the variant indexes seen just below and a value outside the array
        // must not get that far.
        ASSERT_TRUE(variant == 1 || variant == 2) << variant;
        EXPECT_NE(variant, previous) << "chunk " << i;
        ++seen[variant];
        previous = variant;
    }
    // With two variants and no repeats a run of nine has to alternate, so each variant turns up at
    // least four times per run.
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TEST_F(LevelChunkTest, EndPieceCallsMirrorOrTurnTheChunkIntoASlope)
{
    Strip strip;
    LevelChunk& end = strip.Add(Ground, LevelChunk::PieceEnd);
    // Mirroring flips the sign of the width instead of setting it: the end piece starts at -64,
    // and this call brings it back to 64.
    end.SetEndPiece(false);
    EXPECT_EQ(end.GetSpriteSize().x, 64.0f) << "an end piece mirrored back";
    EXPECT_FALSE(end.IsSlope());

    LevelChunk& candidate = SlopeCandidate(strip);
    candidate.SetEndPiece(true);
    EXPECT_TRUE(candidate.IsSlope());
    // Asked for only after the chunk became a slope. The text is fixed by the first call, so an
    // earlier question would have kept the former description.
    EXPECT_EQ(candidate.GetDescription(), "slope");
    EXPECT_EQ(candidate.GetSpriteSize().x, 64.0f);

    // A chunk that may not slope is mirrored even when asked for a slope.
    for (;;)
    {
        // Loops until a roll forbids the slope. Candidates passed over stay in the strip, which is
        // harmless here because only the flat chunk's own state is checked.
        LevelChunk& flat = strip.Ground();
        if (flat.CanSlope())
            continue;
        flat.SetEndPiece(true);
        EXPECT_FALSE(flat.IsSlope());
        EXPECT_EQ(flat.GetSpriteSize().x, -64.0f);
        break;
    }
}

TEST_F(LevelChunkTest, EachPieceShowsItsQuarterOfTheWallArt)
{
    Strip strip;
    EXPECT_EQ(strip.Add(Ground, LevelChunk::PieceStart).GetArtU(), 0.0f);
    EXPECT_EQ(strip.Add(Ground, LevelChunk::PieceEnd).GetArtU(), 0.0f);
    for (int i = 0; i < 4; ++i)
    {
        const LevelChunk& middle = strip.Ground();
        EXPECT_EQ(middle.GetArtU(), middle.GetMiddleVariant() == 1 ? 0.25f : 0.5f);
    }
    LevelChunk& foot = strip.Ground();
    // The foot mark takes precedence over the middle variant, so 0.25 is expected whichever
    // variant was rolled.
    foot.SetBeginPiece(true);
    EXPECT_EQ(foot.GetArtU(), 0.25f);
    LevelChunk& slope = SlopeCandidate(strip);
    slope.SetEndPiece(true);
    EXPECT_EQ(slope.GetArtU(), 0.75f);
}

TEST_F(LevelChunkTest, VisibleGroundIsDrawnWhereTheLevelAndItsShakePutIt)
{
    EconomyTest::TestGameContext game;
    FakeHost host;
    host.drawOffsets = _Vector2<float>(3.0f, -4.0f);
    Strip strip(100.0f);
    LevelChunk& ground = strip.Ground(-128.0f);
    LevelChunk& gap = strip.Gap(2, -128.0f);
    _Vector2<float> scroll(-20.0f, 0.0f);
    // Update decides whether the chunk is visible and Draw skips one that is not, so the update
    // has to come first.
    ground.Update(game, scroll);
    gap.Update(game, scroll);
    for (int environment : {0, 1})
    {
        host.environment = environment;
        ground.Draw(game, scroll);
        gap.Draw(game, scroll);
        // China's wall art sits 10 higher.
        EXPECT_EQ(ground.GetLastDrawnPosition().x, 83.0f);
        // x is 100 - 20 scroll + 3 shake = 83, and y is -128 - 4 = -132. Environment 0 adds
        // level_pos_adjust[0], giving -122; environment 1 adds 0.
        EXPECT_EQ(ground.GetLastDrawnPosition().y, -132.0f + (environment == 0 ? 10.0f : 0.0f));
        EXPECT_EQ(gap.GetLastDrawnPosition().x, 0.0f) << "gaps draw nothing";
    }
    // The last drawn position changes only when the chunk is drawn. Had this Draw gone through, x
    // would be 100 - 1000 + 3 = -897 instead of the 83 left from before.
    scroll.x = -1000.0f;
    ground.Update(game, scroll);
    ground.Draw(game, scroll);
    EXPECT_EQ(ground.GetLastDrawnPosition().x, 83.0f) << "off screen: not drawn";
}

TEST_F(LevelChunkTest, EveryDescription)
{
    struct Case
    {
        const char* expected;
        // Builds a strip and answers the chunk to describe.
        LevelChunk& (*build)(Strip&);
    };
    // Static so that the case lambdas can call it without capturing it. A lambda with a capture
    // would not convert to the plain function pointer held in Case.
    static const auto middles = [](Strip& s, int n) {
        for (int i = 0; i < n; ++i)
            s.Ground();
    };
    const Case cases[] = {
        {"start", [](Strip& s) -> LevelChunk& { middles(s, 5); return s.Add(Ground, LevelChunk::PieceStart); }},
        {"end", [](Strip& s) -> LevelChunk& { middles(s, 5); return s.Add(Ground, LevelChunk::PieceEnd); }},
        {"middle", [](Strip& s) -> LevelChunk& { middles(s, 4); LevelChunk& c = s.Ground(); middles(s, 4); return c; }},
        {"edge", [](Strip& s) -> LevelChunk& {
             // The start piece stands three chunks before the described one, which still counts as
             // an edge. The later case with three middle pieces on each side puts both ends four
             // away and reads middle.
             s.Add(Ground, LevelChunk::PieceStart); middles(s, 2); LevelChunk& c = s.Ground(); middles(s, 4); return c; }},
        {"edge", [](Strip& s) -> LevelChunk& {
             // The same distance on the other side: the end piece is the third chunk after the
             // described one.
             middles(s, 4); LevelChunk& c = s.Ground(); middles(s, 2); s.Add(Ground, LevelChunk::PieceEnd); return c; }},
        {"middle", [](Strip& s) -> LevelChunk& {
             s.Add(Ground, LevelChunk::PieceStart); middles(s, 3); LevelChunk& c = s.Ground(); middles(s, 3);
             s.Add(Ground, LevelChunk::PieceEnd); return c; }},
        {"spike", [](Strip& s) -> LevelChunk& { middles(s, 4); LevelChunk& c = s.Ground(); c.spikeType = 1; return c; }},
        {"firstspikes", [](Strip& s) -> LevelChunk& { middles(s, 4); LevelChunk& c = s.Ground(); c.spikeType = 2; return c; }},
        {"poisonlow", [](Strip& s) -> LevelChunk& { middles(s, 4); LevelChunk& c = s.Ground(); c.poisonType = 1; return c; }},
        {"poisonhigh", [](Strip& s) -> LevelChunk& { middles(s, 4); LevelChunk& c = s.Ground(); c.poisonType = 2; return c; }},
        {"hazard", [](Strip& s) -> LevelChunk& {
             // The spikes are on the next chunk, not the described one. A chunk with spikes or a
             // cloud of its own is named after those instead, as in the four cases above.
             middles(s, 4); LevelChunk& c = s.Ground(); s.Ground().spikeType = 1; return c; }},
        {"hazard", [](Strip& s) -> LevelChunk& {
             // Here the spikes are on the chunk just before, so a hazard on either side is enough.
             middles(s, 4); s.Ground().spikeType = 2; return s.Ground(); }},
        {"gap", [](Strip& s) -> LevelChunk& { s.Ground(-128.0f); LevelChunk& c = s.Gap(3); s.Ground(-128.0f); return c; }},
        {"gapup", [](Strip& s) -> LevelChunk& { s.Ground(-176.0f); LevelChunk& c = s.Gap(3); s.Ground(-128.0f); return c; }},
        {"gapdown", [](Strip& s) -> LevelChunk& { s.Ground(-128.0f); LevelChunk& c = s.Gap(3); s.Ground(-176.0f); return c; }},
        {"gap", [](Strip& s) -> LevelChunk& { s.Ground(-176.0f); return s.Gap(3); }},
        {"firstgap", [](Strip& s) -> LevelChunk& {
             // The ground falls from -128 to -176, which would read gapdown without the mark, so
             // the first-gap flag wins over the comparison of heights.
             s.Ground(-128.0f); LevelChunk& c = s.Gap(2); c.firstGap = 1; s.Ground(-176.0f); return c; }},
    };
    for (const Case& c : cases)
    {
        // A new strip per case keeps neighbours of the previous case out of the description. The
        // chunk belongs to the strip, so the reference is good only within this pass.
        Strip strip;
        LevelChunk& chunk = c.build(strip);
        EXPECT_EQ(chunk.GetDescription(), c.expected);
    }
}

TEST_F(LevelChunkTest, ChunksAfterASlopeCountTheirDistanceFromIt)
{
    Strip strip;
    strip.Add(Ground, LevelChunk::PieceStart);
    for (int i = 0; i < 4; ++i)
        strip.Ground();
    LevelChunk& slope = SlopeCandidate(strip);
    slope.SetEndPiece(true);
    std::vector<LevelChunk*> after;
    for (int i = 0; i < 4; ++i)
        after.push_back(&strip.Ground(-176.0f));
    for (int i = 0; i < 4; ++i)
        strip.Ground(-176.0f);
    // Runs after the whole row is built, since the first call fixes the text. The count starts at
    // 0 on the chunk right behind the slope, so the four read afterslope0 to afterslope3.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(after[static_cast<size_t>(k)]->GetDescription(), "afterslope" + std::to_string(k));

    // The tutorial never counts; a start piece between ends the search.
    FakeHost host;
    // Must be set before GetDescription is called, and is cleared further down because the same
    // host still serves the third strip.
    host.tutorial = true;
    Strip tutorial;
    for (int i = 0; i < 4; ++i)
        tutorial.Ground();
    SlopeCandidate(tutorial).SetEndPiece(true);
    LevelChunk& inTutorial = tutorial.Ground();
    for (int i = 0; i < 4; ++i)
        tutorial.Ground();
    EXPECT_EQ(inTutorial.GetDescription(), "middle");
    host.tutorial = false;

    Strip restarted;
    for (int i = 0; i < 4; ++i)
        restarted.Ground();
    SlopeCandidate(restarted).SetEndPiece(true);
    restarted.Ground();
    restarted.Add(Ground, LevelChunk::PieceStart);
    for (int i = 0; i < 4; ++i)
        restarted.Ground();
    // Fifth chunk after the start piece, too far to read edge, which applies at three. It is also
    // the seventh after the slope, so middle shows that the search did not reach back past the
    // start piece.
    LevelChunk& beyondStart = restarted.Ground();
    for (int i = 0; i < 4; ++i)
        restarted.Ground();
    EXPECT_EQ(beyondStart.GetDescription(), "middle");
}

TEST_F(LevelChunkTest, ADescriptionIsKeptWhenTheNeighboursChangeLater)
{
    Strip strip;
    for (int i = 0; i < 4; ++i)
        strip.Ground();
    LevelChunk& chunk = strip.Ground();
    for (int i = 0; i < 4; ++i)
        strip.Ground();
    EXPECT_EQ(chunk.GetDescription(), "middle");
    // Index 5 is the direct neighbour of the described chunk at index 4. Worked out afresh, the
    // answer would now be hazard.
    strip[5].spikeType = 1;
    EXPECT_EQ(chunk.GetDescription(), "middle");
}

TEST_F(LevelChunkTest, CollisionRectanglesAndTheirResizes)
{
    struct Case
    {
        int kind;
        int piece;
        // Values are top, left, bottom, right. From the full 160, 308, 416, 372, start pieces lose
        // 64 at the top and 32 at the left, middle pieces 64 at the top, and end pieces 64 at the
        // top and 8 at the right. Gaps and chunks without a piece keep it whole.
        GameRect expected;
    };
    // x 100 and height -128 on a 480 by 320 screen: left 68 + 240, top 0 + 160, 256 by 64.
    const Case cases[] = {
        {Ground, LevelChunk::PieceStart, GameRect(224, 340, 416, 372)},
        {Ground, LevelChunk::PieceMiddle, GameRect(224, 308, 416, 372)},
        {Ground, LevelChunk::PieceEnd, GameRect(224, 308, 416, 364)},
        {GapKind, LevelChunk::PieceGap, GameRect(160, 308, 416, 372)},
        {Ground, LevelChunk::PieceNone, GameRect(160, 308, 416, 372)},
    };
    for (const Case& c : cases)
    {
        LevelChunk chunk(Plinth::SmartPtr<Plinth::Texture2D>(), Plinth::SmartPtr<Plinth::Texture2D>(), c.kind, c.piece);
        chunk.x = 100.0f;
        chunk.SetSegmentHeight(-128.0f);
        const GameRect rect = chunk.GetCollisionRect();
        SCOPED_TRACE(testing::Message() << "piece " << c.piece);
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.left, c.expected.left);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
        EXPECT_EQ(rect.right, c.expected.right);
    }

    // The level's offsets (scroll, shake) move the rectangle sideways.
    FakeHost host;
    host.offsets = _Vector2<float>(-40.0f, 7.0f);
    LevelChunk middle(Plinth::SmartPtr<Plinth::Texture2D>(), Plinth::SmartPtr<Plinth::Texture2D>(), Ground,
                      LevelChunk::PieceMiddle);
    middle.x = 100.0f;
    middle.SetSegmentHeight(-128.0f);
    // 308 - 40 = 268. The vertical offset of 7 has no effect, so the top stays at 224.
    EXPECT_EQ(middle.GetCollisionRect().left, 268);
    EXPECT_EQ(middle.GetCollisionRect().top, 224);
}

TEST_F(LevelChunkTest, SlopesCollideByEnvironment)
{
    Strip strip(100.0f);
    LevelChunk& slope = SlopeCandidate(strip);
    // Set by hand, so the rectangles below hold however many candidates were tried before this
    // one.
    slope.x = 100.0f;
    slope.SetEndPiece(true);
    // Its rectangle is that of a middle piece: (224, 308, 416, 372); the cut one (192, 308, 416, 340).
    struct Case
    {
        GameRect rect;
        bool steep;       // environments 0, 3, 5
        bool steepWhole;  // the whole rectangle answered
        bool other;       // every other environment
        bool otherWhole;
    };
    // The first rectangle begins at 345, past the cut rectangle's right edge at 340 but inside the
    // whole one's 372, so only environments using the whole one hit it. The second, 200 to 230
    // down and 325 to 330 across, overlaps both, and the reported top tells them apart.
    const Case cases[] = {
        // Low on the slope's right: the steep walls hold, the others' cut corner misses.
        {GameRect(250, 345, 300, 350), true, true, false, false},
        // Inside the cut corner: the steep walls answer whole, the others with the cut rectangle.
        {GameRect(200, 325, 230, 330), true, true, true, false},
        // Near the left edge everyone answers whole.
        {GameRect(200, 312, 226, 320), true, true, true, true},
        // Clear of the chunk.
        {GameRect(0, 0, 10, 10), false, false, false, false},
    };
    FakeHost host;
    _Vector2<float> scroll(0.0f, 0.0f);
    for (int environment = 0; environment < 6; ++environment)
    {
        host.environment = environment;
        const bool steep = environment == 0 || environment == 3 || environment == 5;
        for (const Case& c : cases)
        {
            GameRect rect = c.rect;
            // Starts at -1, which is neither expected top, so a hit that left the result unwritten
            // would fail the check below.
            GameRect out(-1, -1, -1, -1);
            const bool hit = slope.IsColliding(rect, scroll, &out, false);
            SCOPED_TRACE(testing::Message() << "environment " << environment << " rect left " << c.rect.left);
            EXPECT_EQ(hit, steep ? c.steep : c.other);
            if (hit)
            {
                // The top identifies the rectangle answered: 224 for the whole one, 192 for the
                // cut one.
                EXPECT_EQ(out.top, (steep ? c.steepWhole : c.otherWhole) ? 224 : 192);
            }
            // With slopes skipped even the rectangles that hit above must miss, and a null result
            // pointer is accepted.
            EXPECT_FALSE(slope.IsColliding(rect, scroll, nullptr, true)) << "slopes skipped";
        }
    }

    // Gaps never collide; a plain middle piece collides by intersection only.
    Strip plain(100.0f);
    LevelChunk& gap = plain.Gap(2);
    GameRect inside(300, 320, 310, 330);
    EXPECT_FALSE(gap.IsColliding(inside, scroll, nullptr, false));
}

TEST_F(LevelChunkTest, KillSpawnedDestroysOnlyWhatTheManagerStillHolds)
{
    LevelChunk chunk(Plinth::SmartPtr<Plinth::Texture2D>(), Plinth::SmartPtr<Plinth::Texture2D>(), Ground,
                     LevelChunk::PieceMiddle);
    // The event log is shared by the fixture actors, so entries from earlier work are dropped
    // first.
    ActorsTest::Events().clear();
    std::vector<Actor*> actors;
    std::vector<std::string> names;
    // Nine actors for eight slots, so the last one is alive in the manager but not recorded by the
    // chunk.
    for (int i = 0; i < 9; ++i)
    {
        ActorsTest::FixtureActor* actor = ActorsTest::FixtureActor::Make(ActorZombie);
        ASSERT_TRUE(ActorManager::Link(actor));
        actors.push_back(actor);
        // Names are copied now because some of these actors are gone by the time the log is
        // searched.
        names.push_back(actor->Name());
        chunk.AddSpawned(actor);
    }
    EXPECT_EQ(chunk.GetSpawned(7), actors[7]);
    // One ended itself already (a prop that reacted) and the manager has deleted it: its memory is
    // no longer an actor.
    actors[2]->kill = true;
    ActorManager::Update(m_game);
    ASSERT_FALSE(ActorManager::IsValidActor(actors[2]));
    // Cleared again so that the manager's own removal of actor 2 is not counted as the chunk's
    // doing.
    ActorsTest::Events().clear();

    chunk.KillSpawned();
    const auto destroys = [](const std::string& name) {
        int count = 0;
        for (const std::string& event : ActorsTest::Events())
            count += event == "destroy " + name ? 1 : 0;
        return count;
    };
    // Actor 2 was already gone and actor 8 was never recorded, which leaves seven destroys.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(destroys(names[static_cast<size_t>(i)]), i == 2 || i == 8 ? 0 : 1) << i;
    EXPECT_EQ(ActorsTest::Events().size(), 7u) << "nothing but the held actors' destroys";
    for (int slot = 0; slot < LevelChunk::c_spawnSlots; ++slot)
        EXPECT_EQ(chunk.GetSpawned(slot), nullptr);
    chunk.KillSpawned();
    EXPECT_EQ(destroys(names[0]), 1) << "slots are emptied";
}

TEST_F(LevelChunkTest, ThePoolHandsOutSixtyThenTheHeapTakesOver)
{
    ASSERT_TRUE(LevelChunk::HeapCreate());
    {
        // The inner block ends the strip and gives its chunks back before the final HeapDestroy,
        // which refuses while a pool chunk is still out.
        Strip strip;
        for (int i = 0; i < LevelChunk::c_poolSize; ++i)
            EXPECT_TRUE(LevelChunk::IsPoolChunk(&strip.Ground()));
        EXPECT_EQ(LevelChunk::GetPoolFreeCount(), 0u);
        LevelChunk& extra = strip.Ground();
        EXPECT_FALSE(LevelChunk::IsPoolChunk(&extra));
        // Keeps the address for the comparison below; after Remove it must not be read through
        // until the slot holds a new chunk.
        LevelChunk* returned = &strip[10];
        strip.Remove(*returned);
        EXPECT_EQ(LevelChunk::GetPoolFreeCount(), 1u);
        strip.Remove(extra);
        EXPECT_EQ(LevelChunk::GetPoolFreeCount(), 1u) << "a heap chunk goes back to the heap";
        // The last chunk given back is the next one handed out, freshly built.
        LevelChunk& reused = strip.Add(GapKind, LevelChunk::PieceGap, -100.0f, 3);
        EXPECT_EQ(&reused, returned);
        EXPECT_TRUE(reused.IsGap());
        EXPECT_EQ(reused.GetDescription(), "gap");
        EXPECT_FALSE(LevelChunk::HeapDestroy()) << "chunks are still out";
        EXPECT_TRUE(LevelChunk::IsPoolChunk(&reused));
    }
    // The strip's end returned all 60, including the slot that was used twice.
    EXPECT_EQ(LevelChunk::GetPoolFreeCount(), static_cast<unsigned>(LevelChunk::c_poolSize));
    EXPECT_TRUE(LevelChunk::HeapDestroy());
    EXPECT_EQ(LevelChunk::GetPoolFreeCount(), 0u);
}

TEST_F(LevelChunkTest, SafetyWalks)
{
    Strip strip;
    for (int i = 0; i < 8; ++i)
        strip.Ground();
    // Index 2 has two chunks behind it (1 and 0) and five ahead (3 to 7), which bounds the counts
    // below.
    LevelChunk& from = strip[2];
    // n = 3 looks at the chunk and three more each way.
    strip[6].spikeType = 1;
    // Looks at 2, 3, 4 and 5, so the spikes on 6 are just out of reach. The cloud then placed on 5
    // falls within n = 3 but not within n = 2.
    EXPECT_TRUE(from.AreChunksSafe(3, 1));
    strip[5].poisonType = 1;
    EXPECT_FALSE(from.AreChunksSafe(3, 1));
    EXPECT_TRUE(from.AreChunksSafe(2, 1));
    EXPECT_TRUE(from.AreChunksSafe(5, 0)) << "the list's start ends the walk";
    EXPECT_TRUE(from.AreChunksSafe(-1, 1));
    EXPECT_TRUE(from.AreChunksSafe(3, 2)) << "no such direction";
    strip[1].SetPieceType(LevelChunk::PieceStart);
    EXPECT_FALSE(from.AreChunksSafe(1, 0));

    // Counting safe neighbours: the start piece behind stops the count; ahead, the cloud on 5
    // stops only a count without hazards, a crate on 4 too.
    EXPECT_EQ(from.NumSafeChunksLeft(true, false), 0);
    // With only clouds considered the start piece on 1 no longer stops the count, so 1 and 0 both
    // count.
    EXPECT_EQ(from.NumSafeChunksLeft(false, true), 2);
    // Chunks 3 to 7, past both the cloud and the spikes. The next call ends before the cloud on 5
    // and counts just 3 and 4.
    EXPECT_EQ(from.NumSafeChunksRight(true, false), 5);
    EXPECT_EQ(from.NumSafeChunksRight(false, true), 2);
    strip[4].crate = ActorManager::Create(ActorWeaponPickup);
    ASSERT_NE(strip[4].crate, nullptr);
    // The crate on 4 ends the count after chunk 3, while a count that allows hazards passes over
    // it.
    EXPECT_EQ(from.NumSafeChunksRight(false, false), 1);
    EXPECT_EQ(from.NumSafeChunksRight(true, false), 5);
}

TEST_F(LevelChunkTest, HeightsAndPositions)
{
    Strip strip(100.0f);
    strip.Ground(-176.0f);
    LevelChunk& gap = strip.Gap(3, -200.0f);
    strip.Ground(-128.0f);
    // The highest of -176, -200 and -128. Heights are negative, so the value nearest zero is the
    // highest ground.
    EXPECT_EQ(gap.GetAdjustedHeight(), -128.0f);
    EXPECT_EQ(strip[0].GetAdjustedHeight(), -176.0f);
    // The gap starts at 164 - 32 and spans three halves.
    EXPECT_EQ(gap.Left(), 132);
    EXPECT_TRUE(gap.WithinChunk(132.0f));
    // The right edge is 132 + 3 * 32 = 228 and still belongs to the gap.
    EXPECT_TRUE(gap.WithinChunk(228.0f));
    EXPECT_FALSE(gap.WithinChunk(229.0f));
    // The ground piece at 100 reaches to 132 inclusive, the very place where the gap begins.
    EXPECT_TRUE(strip[0].AboveChunk(132.0f));
    EXPECT_TRUE(strip[0].WasAbove());
    // Each call overwrites the flag, so a miss also clears what the hit before it had set.
    EXPECT_FALSE(strip[0].AboveChunk(133.0f));
    EXPECT_FALSE(strip[0].WasAbove());

    EXPECT_EQ(LevelChunks::GetChunkAtOffset(strip.List(), 200.0f), &gap);
    EXPECT_EQ(LevelChunks::AboveChunk(strip.List(), 132.0f), &strip[0]);
    EXPECT_EQ(LevelChunks::GetChunkAtOffset(strip.List(), 5000.0f), nullptr);
}

TEST_F(LevelChunkTest, AnActorsRememberedChunkCountsOnlyWhileTheLevelHoldsIt)
{
    Strip strip(0.0f);
    for (int i = 0; i < 3; ++i)
        strip.Ground(-128.0f);
    _Vector2<float> scroll(0.0f, 0.0f);
    EconomyTest::TestGameContext game;
    // The collision query passes over chunks that are not visible, and visibility is set by
    // Update.
    for (size_t i = 0; i < strip.Size(); ++i)
        strip[i].Update(game, scroll);
    Actor* walker = ActorManager::Create(ActorZombie);
    ASSERT_NE(walker, nullptr);
    // Standing on the second chunk (screen x 240 + 64 - 32 .. + 64).
    GameRect feet(220, 280, 230, 290);
    // Chunk 1 covers 272 to 336 across and starts at 224 down. The feet, 280 to 290 across and 220
    // to 230 down, overlap its top by 6 units and lie clear of chunk 0, which ends at 272.
    ASSERT_TRUE(LevelChunks::CollidedWithChunk(strip.List(), scroll, feet, nullptr, walker));
    EXPECT_EQ(walker->chunk, &strip[1]);
    EXPECT_EQ(LevelChunks::ActorChunk(strip.List(), walker), &strip[1]);
    LevelChunk* gone = &strip[1];
    strip.Remove(*gone);
    EXPECT_FALSE(LevelChunks::IsValidChunk(strip.List(), gone));
    // The actor still remembers the removed chunk's address. Looking it up in the list instead of
    // following the pointer is what makes the answer null.
    EXPECT_EQ(LevelChunks::ActorChunk(strip.List(), walker), nullptr);
    GameRect air(0, 0, 5, 5);
    EXPECT_FALSE(LevelChunks::CollidedWithChunk(strip.List(), scroll, air, nullptr, walker));
    EXPECT_EQ(walker->chunk, nullptr) << "cleared before the search";
}

TEST_F(LevelChunkTest, UpdateTracksTheScreenAndDropsMonstersIn)
{
    EconomyTest::TestGameContext game;
    FakeHost host;
    // Has to come before the assignments below, as it saves the values found now.
    const KeptSettings kept{&Settings::BIKE_MONSTER_PROBABILITY, &Settings::FREE_RANGE_MONSTERS,
                            &Settings::GUEST_MONSTER, &Settings::EXTRA_DROPPERS};
    Settings::BIKE_MONSTER_PROBABILITY = 100.0f;
    // Each environment drops its own monster (3 zombies, 4 yetis, 5 ghosts), and only the level's
    // drop-in flag makes a monster drop in.
    Settings::FREE_RANGE_MONSTERS = 0.0f;
    Settings::GUEST_MONSTER = -1.0f;
    Settings::EXTRA_DROPPERS = 0.0f;
    host.environment = 3;

    Strip strip(0.0f);
    LevelChunk& chunk = strip.Ground(-128.0f);
    _Vector2<float> scroll(0.0f, 0.0f);

    // Screen half 240: visible from -304 to 304, removable once its right edge is left of -304.
    struct Where
    {
        float scrollX;
        bool removable;
        bool visible;
    };
    // At -305 the chunk is out of view but its right edge is still at -305 + 32 = -273, so it
    // stays. At -337 that edge is at -305, past the limit of -304, and the chunk may go.
    const Where places[] = {{400.0f, false, false}, {250.0f, false, true}, {-300.0f, false, true},
                            {-305.0f, false, false}, {-337.0f, true, false}};
    for (const Where& where : places)
    {
        scroll.x = where.scrollX;
        EXPECT_EQ(chunk.Update(game, scroll), where.removable) << where.scrollX;
        EXPECT_EQ(chunk.IsVisible(), where.visible) << where.scrollX;
    }
    EXPECT_EQ(RunTest::RealActors::Count(-1), 0) << "no dropper, no monster";

    // A zombie waits until 80 units of room are on screen, then drops in once.
    chunk.dropper = 1;
    // 54 units remain to the visible limit of 304, fewer than the 80 required. At 200 there are
    // 104, and the zombie drops in.
    scroll.x = 250.0f;
    chunk.Update(game, scroll);
    EXPECT_EQ(chunk.dropper, 1) << "retried next frame";
    EXPECT_EQ(RunTest::RealActors::Count(-1), 0);
    scroll.x = 200.0f;
    chunk.Update(game, scroll);
    EXPECT_EQ(chunk.dropper, -1);
    // An ASSERT, since front() on an empty list below would be undefined.
    ASSERT_EQ(RunTest::RealActors::Count(-1), 1);
    ASSERT_EQ(RunTest::RealActors::Count(ActorZombie), 1);
    const Monster& zombie = *static_cast<Monster*>(RunTest::RealActors::OfType(ActorZombie).front());
    EXPECT_EQ(zombie.position.x, 0.0f);
    EXPECT_EQ(zombie.position.y, -24.0f);
    EXPECT_EQ(zombie.spawnChunk, &chunk);
    // Dropping in: hidden until it rises, facing the hero.
    EXPECT_EQ(zombie.nextState, Monster::StateClass);
    EXPECT_FALSE(zombie.visible);
    EXPECT_EQ(zombie.direction, 1);
    EXPECT_EQ(host.lastZombie, &zombie);
    // The drop reset the dropper to -1, so a further update adds no second zombie.
    chunk.Update(game, scroll);
    EXPECT_EQ(RunTest::RealActors::Count(ActorZombie), 1);

    // A ghost is placed by its corner, centred on the chunk by its size value. No actor answers a
    // size query, so the value is 0 and the corner is the chunk's centre.
    host.environment = 5;
    // Set again by hand because the zombie's drop used up the previous request.
    chunk.dropper = 1;
    chunk.Update(game, scroll);
    ASSERT_EQ(RunTest::RealActors::Count(ActorGloopling), 1);
    const Monster& ghost = *static_cast<Monster*>(RunTest::RealActors::OfType(ActorGloopling).front());
    EXPECT_EQ(ghost.position.x, 0.0f);
    EXPECT_EQ(ghost.position.y, -24.0f);
    EXPECT_EQ(ghost.spawnChunk, &chunk);
    EXPECT_TRUE(ghost.waiting) << "drops in";
    EXPECT_EQ(ghost.nextState, Monster::StateClass);

    // Bombs nearby or a zero bike-monster chance drop nothing.
    host.environment = 4;
    host.bombsNearby = true;
    chunk.dropper = 1;
    chunk.Update(game, scroll);
    // Nearby bombs cancel the drop rather than postpone it, unlike the zombie short of room, whose
    // request stayed at 1.
    EXPECT_EQ(chunk.dropper, -1);
    host.bombsNearby = false;
    Settings::BIKE_MONSTER_PROBABILITY = 0.0f;
    chunk.dropper = 1;
    chunk.Update(game, scroll);
    EXPECT_EQ(RunTest::RealActors::Count(ActorYeti), 0);
    // Still just the zombie and the ghost from the steps above.
    EXPECT_EQ(RunTest::RealActors::Count(-1), 2);
    EXPECT_EQ(chunk.dropper, -1);
}

TEST_F(LevelChunkTest, FlyingMonstersArriveFromAboveNearTheHero)
{
    EconomyTest::TestGameContext game;
    FakeHost host;
    const KeptSettings kept{&Settings::BIKE_MONSTER_PROBABILITY, &Settings::VAMP_X_OFFSET_MIN,
                            &Settings::VAMP_X_OFFSET_MAX,        &Settings::MUMMY_X_OFFSET_MIN,
                            &Settings::MUMMY_X_OFFSET_MAX,       &Settings::FREE_RANGE_MONSTERS,
                            &Settings::GUEST_MONSTER};
    Settings::BIKE_MONSTER_PROBABILITY = 100.0f;
    Settings::VAMP_X_OFFSET_MIN = 100.0f;
    Settings::VAMP_X_OFFSET_MAX = 200.0f;
    Settings::MUMMY_X_OFFSET_MIN = -50.0f;
    Settings::MUMMY_X_OFFSET_MAX = 50.0f;
    // Each environment drops its own monster: vampires in 2, mummies in 1.
    Settings::FREE_RANGE_MONSTERS = 0.0f;
    Settings::GUEST_MONSTER = -1.0f;
    // These monsters are placed relative to the hero rather than the chunk, so one has to exist
    // first.
    Player* hero = m_actors.CreateHero();
    ASSERT_NE(hero, nullptr);
    hero->position = _Vector2<float>(-120.0f, -20.0f);

    Strip strip(300.0f);
    LevelChunk& chunk = strip.Ground(-128.0f);
    _Vector2<float> scroll(0.0f, 0.0f);
    struct Case
    {
        int type;
        int environment;
        float low;
        float high;
    };
    // Both ignore how far on screen the chunk is (300 of 304) and start at the top, 20 above it.
    for (const Case& c : {Case{ActorVampire, 2, 100.0f, 200.0f}, Case{ActorMummy, 1, -50.0f, 50.0f}})
    {
        host.environment = c.environment;
        // A copy of the generator foretells the next roll without advancing the real one. It
        // matches because the horizontal offset is the first number the update draws; an earlier
        // roll in that path would break the expectation.
        MersenneTwister shadow = MathHelper::mt;
        const float r = static_cast<float>(shadow.genrand_real1());
        chunk.dropper = 1;
        chunk.Update(game, scroll);
        ASSERT_EQ(RunTest::RealActors::Count(c.type), 1) << c.type;
        const Monster& monster = *static_cast<Monster*>(RunTest::RealActors::OfType(c.type).front());
        // With r = 0.5 the vampire arrives at -120 + 150 = 30 and the mummy at -120 + 0 = -120.
        EXPECT_FLOAT_EQ(monster.position.x, -120.0f + c.low + r * (c.high - c.low)) << c.type;
        // Half the screen height plus the margin: 160 + 20 = 180.
        EXPECT_EQ(monster.position.y, 180.0f) << c.type;
        EXPECT_TRUE(monster.waiting) << "drops in";
        EXPECT_EQ(monster.nextState, Monster::StateClass);
        EXPECT_EQ(monster.spawnChunk, &chunk);
    }
}

TEST_F(LevelChunkTest, SaveStateWritesTheFiftySixByteRecord)
{
    Strip strip(320.0f);
    // An end piece gives the record a negative sprite width and a set end flag, and the fields
    // below get values that differ from their defaults, so a swapped or skipped field shows up.
    LevelChunk& chunk = strip.Add(Ground, LevelChunk::PieceEnd, -144.0f);
    chunk.startHeight = -160.0f;
    chunk.effectsMask = 0x440;
    chunk.dropper = 1;
    chunk.SetBeginPiece(true);

    Plinth::FileSystem_BasicMemFS memory;
    Plinth::File file("chunk.bin", Plinth::FileOpenMode::Write | Plinth::FileOpenMode::Truncate);
    ASSERT_TRUE(file.Open(&memory));
    ASSERT_TRUE(chunk.SaveState(&file));
    ASSERT_TRUE(file.Close());
    // An ASSERT, because the reads below use fixed offsets and must not run past a shorter record.
    ASSERT_EQ(memory.FileSize("chunk.bin"), LevelChunk::c_saveRecordSize);
    const unsigned char* bytes = static_cast<const unsigned char*>(memory.GetContiguousFileData("chunk.bin"));
    // Copies the bytes out instead of casting the pointer, which avoids alignment and aliasing
    // trouble.
    const auto f = [bytes](size_t at) {
        float value;
        std::memcpy(&value, bytes + at, 4);
        return value;
    };
    const auto i = [bytes](size_t at) {
        int32_t value;
        std::memcpy(&value, bytes + at, 4);
        return value;
    };
    // The offsets pin the saved layout: position, start height, sprite size, kind, width, piece,
    // variant, id, height, dropper, flag bytes and effects mask. Reordering fields or changing
    // their size alters the format of saved runs.
    EXPECT_EQ(f(0), 320.0f);
    EXPECT_EQ(f(4), -160.0f);
    EXPECT_EQ(f(8), -64.0f);
    EXPECT_EQ(f(12), 256.0f);
    EXPECT_EQ(i(16), 0);
    EXPECT_EQ(i(20), 64);
    EXPECT_EQ(i(24), LevelChunk::PieceEnd);
    EXPECT_EQ(i(28), 0);
    EXPECT_EQ(i(32), chunk.GetId());
    EXPECT_EQ(f(36), -144.0f);
    EXPECT_EQ(i(40), 1);
    EXPECT_EQ(bytes[44], 1);                    // end
    EXPECT_EQ(bytes[45], 0);                    // start
    EXPECT_EQ(bytes[46], chunk.CanSlope() ? 1 : 0);
    EXPECT_EQ(bytes[47], 0);                    // slope
    EXPECT_EQ(bytes[48], 1);                    // slope foot
    // One check for three bytes, as the combined value is 0 only if all three are. They follow the
    // five flags and bring the mask to offset 52, a multiple of four.
    EXPECT_EQ(bytes[49] | bytes[50] | bytes[51], 0);
    EXPECT_EQ(i(52), 0x440);

    // A null file is reported as a failure rather than dereferenced.
    EXPECT_FALSE(chunk.SaveState(nullptr));
}
} // namespace

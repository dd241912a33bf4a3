/*
 * Drives a Level frame by frame through a LevelRig and checks what it generates, how it scrolls
 * and changes environment, and the bytes it saves. A test builds its rig, changes the global
 * Settings it needs and then calls Load, which lays the opening with the values in force at that
 * moment. Results are read from the level's chunk list, from the listed actors and level spikes,
 * and from the Settings the level itself rewrites as it runs. Generation is also written out as
 * text, to be matched with stored dumps or with a second run. Settings, the environment weights,
 * the online settings and the installed economy are shared state, so what one test leaves there
 * can reach the next.
 */
#include "game/run/level.h"

#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "game/core/mersenne_twister.h"
#include "game/economy/game_economy.h"
#include "game/economy/internal_database.h"
#include "game/run/budget_file_system_test_support.h"
#include "game/run/interpolator.h"
#include "game/run/level_test_support.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The level's private steps, for the tests that drive one of them alone.
class LevelTestAccess
{
public:
    // Draws the next environment without scrolling up to a transition. The result lands in
    // GetNextEnvironment and the current environment stays as it was, so a test that wants a chain
    // of changes follows this with SetEnvironment.
    static void ChooseNext(Level& level) { level.ChooseNextEnvironment(); }
    // Writes the field alone: no ground is laid again and no weight is touched, which makes a
    // chain of choices cheap to run.
    static void SetEnvironment(Level& level, int environment) { level.m_environment = environment; }
    static void SetOnBike(Level& level, bool on) { level.m_onBike = on; }
    // Free nodes and listed chunks share one pool: with c_nodePoolSize chunks in the list this
    // reads 0, and after Unload it reads c_nodePoolSize again.
    static int NodePoolFree(const Level& level) { return static_cast<int>(level.m_nodePool.GetFreeCount()); }
};

namespace
{
using GameCoreTest::ChunkDump;
using GameCoreTest::LevelRig;
using RunTest::RealActors;

// A run of the ladder's first event, by a player the tests give no database: every attribute,
// "tutorial" too, reads 0, so the level loads it as the controls tutorial.
struct FirstEventRun
{
    // Has to be built before Level::Load, because Load is where the level decides whether it is
    // the tutorial. Another index, or eventRun false, gives a run that loads as an ordinary one.
    explicit FirstEventRun(GameContext& game, int index = 0, bool eventRun = true)
    {
        EconomyTest::TestLadder::Event event;
        event.index = index;
        ladder.Start(event, 3);
        game.SetEventRun(eventRun);
    }
    // Kept as a member so that the started event lasts as long as the run object; the tests hold
    // that object in a named local until their level is done.
    EconomyTest::TestLadder ladder;
};

// The online settings the tests answer with: the economy's own, changed in place.
Json::Value& OnlineSettings()
{
    // Returned by reference, so an assignment through it changes what the economy hands the level.
    // The fixture empties it before a test and resets it afterwards.
    return EconomyTest::OnlineSettings();
}

// Cuts a path at its last slash: "a/b/level_test.cpp" gives "a/b". Without a slash, find_last_of
// returns npos and the whole string comes back unchanged.
std::string Folder(const char* file)
{
    std::string path = file;
    return path.substr(0, path.find_last_of('/'));
}

// Compares against testdata/<name>.txt; with GRAVE_RUNNER_UPDATE_GOLDENS set the file is written
// instead. A mismatch writes <name>_actual.txt beside the test's working folder.
void ExpectGolden(const std::string& name, const std::string& text)
{
    // Built from the path the compiler recorded for this source, so the dumps are looked up beside
    // the source and not in the folder of the running program.
    const std::string path = Folder(__FILE__) + "/testdata/" + name + ".txt";
    if (std::getenv("GRAVE_RUNNER_UPDATE_GOLDENS") != nullptr)
    {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the return. Nothing is compared in this mode, and the calling test goes
        // on as if the text had matched.
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    // Opened in binary so that line ends come in as they are stored; the comparison is byte for
    // byte, and text mode could translate them on some platforms.
    std::ifstream in(path, std::ios::binary);
    // A fatal assertion leaves only the function it stands in. The caller carries on after a
    // missing dump, which is harmless while this call is the last step of its test.
    ASSERT_TRUE(in.good()) << "missing golden " << path;
    std::stringstream golden;
    golden << in.rdbuf();
    if (golden.str() != text)
    {
        std::ofstream(name + "_actual.txt", std::ios::binary) << text;
        ADD_FAILURE() << "generation differs from " << path << " (see " << name << "_actual.txt)";
    }
}

// The pieces of the list, oldest first: 's' start, 'm' middle, 'e' end, 'g' gap.
std::string Pieces(const Level& level)
{
    std::string pieces;
    for (auto* node = level.GetChunks().GetHead(); node != nullptr; node = node->next)
    {
        const LevelChunk& chunk = *node->value;
        // The gap is asked about first, so a gap shows as 'g' whatever piece type its chunk
        // carries. Of the rest, type 0 is 's', type 2 is 'e' and any other value is 'm'.
        pieces += chunk.IsGap()               ? 'g'
                  : chunk.GetPieceType() == 0 ? 's'
                  : chunk.GetPieceType() == 2 ? 'e'
                                              : 'm';
    }
    return pieces;
}

// Gives a test an empty set of online settings to start from and puts the economy's own back when
// it ends, also after a failed assertion, since TearDown still runs then.
class LevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty object and not a JSON null, so a lookup by name finds a container without
        // entries.
        OnlineSettings() = Json::Value(Json::objectValue);
    }
    void TearDown() override
    {
        EconomyTest::ResetSettings();
    }
};

// Generation dumps.

TEST_F(LevelTest, SeededOpeningAndTwoThousandUnitsMatchTheirDump)
{
    LevelRig rig;
    GameCoreTest::InstallCoinFixture(*rig.level, OnlineSettings());
    rig.level->Load(rig.game, 0);
    ChunkDump dump;
    dump.Capture(*rig.level);
    // Captured after each frame and not once at the end, because chunks leave the list as the
    // level scrolls and their memory is used again. The frame cap ends the loop if the distance
    // stops growing, and the assertion after it then reports the stall.
    for (int frame = 0; frame < 200000 && rig.level->GetDistance() < 2000.0f; ++frame)
    {
        rig.Frame();
        dump.Capture(*rig.level);
    }
    ASSERT_GE(rig.level->GetDistance(), 2000.0f);
    ExpectGolden("level_opening_2000", dump.Text());
}

TEST_F(LevelTest, EnvironmentChangeMatchesItsDump)
{
    LevelRig rig;
    GameCoreTest::InstallCoinFixture(*rig.level, OnlineSettings());
    // Brings the end of the first environment close, so that the change comes after few frames.
    Settings::TRANSITION_DISTANCE = 300.0f;
    rig.level->Load(rig.game, 1);
    int frames = 0;
    // Mode_TransitionComplete is the last mode before normal play returns and is left by the next
    // frame, so the mode has to be looked at after each single frame.
    while (rig.level->GetMode() != Level::Mode_TransitionComplete && frames < 100000)
    {
        rig.Frame();
        ++frames;
    }
    ASSERT_EQ(rig.level->GetMode(), Level::Mode_TransitionComplete);
    // The frame that enters the new environment: what the dump shows was made after its clear.
    rig.Frame();
    ASSERT_EQ(rig.level->GetMode(), Level::Mode_NormalPlay);
    ChunkDump dump;
    dump.Capture(*rig.level);
    // The number of the environment heads the text, so a different choice shows as a mismatch in
    // its own right and not just through the ground it leads to.
    std::string text = "environment " + std::to_string(rig.level->GetEnvironment()) + "\n";
    ExpectGolden("level_environment_change", text + dump.Text());
}

// The opening.

TEST_F(LevelTest, OpeningLaysItsFixedSequence)
{
    struct Case
    {
        float startCrate;
        const char* reward;
    };
    // The sign of START_CRATE picks the reward on the same chunk: -1 leaves a monster there and 1
    // a crate.
    const Case cases[] = {{-1.0f, "monster"}, {1.0f, "crate"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reward);
        LevelRig rig;
        Settings::START_CRATE = c.startCrate;
        rig.level->Load(rig.game, 0);
        // 8 + 1 chunks, an end piece, the 2-half gap, a lower start, 8, the reward chunk among
        // them, 8, one chunk per two opening spikes, 8.
        const std::string pieces = Pieces(*rig.level);
        // Nine pieces up to the end piece take indices 0 to 8, the gap is index 9 and the lower
        // start index 10.
        EXPECT_EQ(pieces.substr(0, 11), "smmmmmmmegs");
        // The sum is 36. The indices used below come from it: the eight chunks after the lower
        // start are 11 to 18, the reward standing on the last of them, and 9 + 1 + 1 + 8 + 8 = 27
        // pieces lie before the spike chunk.
        EXPECT_EQ(pieces.size(), 9u + 1 + 1 + 8 + 8 + 1 + 8) << pieces;

        std::vector<LevelChunk*> chunks;
        for (auto* node = rig.level->GetChunks().GetHead(); node != nullptr; node = node->next)
            chunks.push_back(node->value);
        const LevelChunk& gap = *chunks[9];
        EXPECT_TRUE(gap.IsGap());
        EXPECT_EQ(gap.GetWidthValue(), 2);
        EXPECT_EQ(gap.firstGap, 1);
        // Nine chunks of 64 units put the gap at 576. Its two halves are one chunk width together,
        // so the next chunk starts at 640.
        EXPECT_FLOAT_EQ(gap.x, 9 * 64.0f);
        EXPECT_FLOAT_EQ(chunks[8]->GetHeight(), Settings::HEIGHT_MAX);
        EXPECT_FLOAT_EQ(chunks[10]->GetHeight(), Settings::HEIGHT_MAX - Settings::HEIGHT_CHANGE_MAX);
        EXPECT_FLOAT_EQ(chunks[10]->x, 10 * 64.0f);
        // Mirrored end piece before the gap.
        EXPECT_LT(chunks[8]->GetSpriteSize().x, 0.0f);

        const LevelChunk& spikes = *chunks[27];
        EXPECT_EQ(spikes.spikeType, 2);
        const bool crate = chunks[18]->crate != nullptr;
        EXPECT_EQ(crate, std::string(c.reward) == "crate");
        // The monster reward is the environment's own, standing on the reward chunk.
        std::vector<Actor*> monsters;
        for (Actor* actor : RealActors::OfType(-1))
        {
            if (IsMonsterType(actor->type))
                monsters.push_back(actor);
        }
        if (std::string(c.reward) == "monster")
        {
            // Fatal, because monsters[0] is read right after it and an empty vector has no such
            // element.
            ASSERT_EQ(monsters.size(), 1u);
            EXPECT_EQ(monsters[0]->type, Monster::GetMonsterType(0));
            EXPECT_EQ(ChunkDump::PlacedOn(*monsters[0]), chunks[18]);
            // At the cursor, which has moved on past the chunk.
            EXPECT_FLOAT_EQ(monsters[0]->position.x, chunks[18]->x + 64.0f);
        }
        else
        {
            EXPECT_TRUE(monsters.empty());
            EXPECT_EQ(chunks[18]->crate->type, WeaponPickup::c_actorType);
            EXPECT_EQ(static_cast<WeaponPickup*>(chunks[18]->crate)->content, 1);
        }
        // The opening spikes stand 48 and 80 units right of their chunk's x.
        SpikeManager* placed = SpikeManager::FindLevelSpikes();
        // FindLevelSpikes answers with a pointer that may be null, so the test has to stop here
        // before the loop reads through it.
        ASSERT_NE(placed, nullptr);
        bool spikeFound = false;
        for (auto* node = placed->GetSpikes().GetHead(); node != nullptr; node = node->next)
        {
            // An exact comparison of floats is meant: the spike stands at the chunk's own x plus a
            // whole offset, so with x at 1728, for example, the sum is exactly 1776.
            spikeFound = spikeFound || (node->value->position.x == spikes.x + 48.0f &&
                                        node->value->position.y == spikes.GetHeight() + 102.0f);
        }
        EXPECT_TRUE(spikeFound);
        // Every chunk has its interpolator node.
        EXPECT_EQ(rig.level->GetInterpolator().GetNodeCount(), chunks.size());
    }
}

// Zone content.

TEST_F(LevelTest, ZoneContentSharesWhatTheGapLeavesInProportion)
{
    LevelRig rig;
    Settings::PROBABILITY_GAP = 40.0f;
    Settings::PROBABILITY_SPIKES = 60.0f;
    Settings::POISONCLOUD_PROBABILITY = 30.0f;
    rig.level->Load(rig.game, 0);
    // Seeded after Load, which seeds the generator itself and draws from it for the opening. In
    // this order the 4000 draws are the same on each run.
    MathHelper::mt.init_genrand(7);
    int height = 0, spikes = 0, poison = 0, none = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i)
    {
        // The no-gap flag is cleared before each draw so that a zone with a gap stays on offer;
        // what the opening or the previous draw left in the flag would otherwise shift the shares.
        rig.level->SetNoGap(false);
        rig.level->InitGapSpikeProbability(rig.game);
        if (rig.level->IsHeightZone())
            ++height;
        else if (rig.level->IsSpikesZone())
            ++spikes;
        else if (rig.level->IsPoisonZone())
            ++poison;
        else
            ++none;
    }
    // 40 % gap, then 60 and 30 scaled into the remaining 60: 40 % and 20 %.
    EXPECT_EQ(none, 0);
    // With 4000 draws a share of 0.40 has a standard deviation of about 0.008, so 0.03 is close to
    // four of them. The scaling itself is 60 * 60 / 90 = 40 and 60 * 30 / 90 = 20.
    EXPECT_NEAR(height / static_cast<double>(draws), 0.40, 0.03);
    EXPECT_NEAR(spikes / static_cast<double>(draws), 0.40, 0.03);
    EXPECT_NEAR(poison / static_cast<double>(draws), 0.20, 0.03);
}

TEST_F(LevelTest, AStepTheGroundCannotTakeEndsInAGap)
{
    LevelRig rig;
    Settings::PROBABILITY_GAP = 100.0f;
    Settings::PROBABILITY_UP = 100.0f;
    rig.level->Load(rig.game, 0);
    // Set after Load, whose opening ends on lower ground. At HEIGHT_MAX a step up has no room
    // left, and with both probabilities at 100 the draw is sure to ask for one.
    rig.level->SetGroundHeight(Settings::HEIGHT_MAX);
    rig.level->SetNoGap(false);
    rig.level->InitGapSpikeProbability(rig.game);
    EXPECT_TRUE(rig.level->IsHeightZone());
    EXPECT_EQ(rig.level->GetZoneKind(), 3);
    EXPECT_GE(rig.level->GetFeatureOffset(), 2);
}

TEST_F(LevelTest, ZeroTuningDivisorsGiveFiniteSpeedAndDistance)
{
    struct Case
    {
        const char* name;
        // A pointer to the setting lets one loop change a different value in each case; the write
        // has to come before Load so that the opening is generated with it too.
        float* setting;
        float value;
    };
    const Case cases[] = {
        {"DISTANCE_DIVISOR", &Settings::DISTANCE_DIVISOR, 0.0f},
        {"LEVEL_VELOCITY_START_MAX", &Settings::LEVEL_VELOCITY_START_MAX, 200.0f},
        {"LEVEL_VELOCITY_STEP", &Settings::LEVEL_VELOCITY_STEP, 0.0f},
        {"DANGER_SIZE", &Settings::DANGER_SIZE, 0.0f},
        {"HEIGHT_CHANGE_MAX", &Settings::HEIGHT_CHANGE_MAX, 16.0f},
        {"FALL_OFF_FACTOR", &Settings::FALL_OFF_FACTOR, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LevelRig rig;
        *c.setting = c.value;
        Settings::TRANSITION_DISTANCE = 50.0f;
        rig.level->Load(rig.game, 0);
        for (int frame = 0; frame < 600; ++frame)
            rig.Frame();
        // A float division by zero does not stop the program but gives infinity or NaN, which then
        // spreads through the sums that use it. That is why the results are looked at after 600
        // frames and not the divisions themselves.
        EXPECT_TRUE(std::isfinite(rig.level->GetVelocityRaw()));
        EXPECT_TRUE(std::isfinite(rig.level->GetDistance()));
        EXPECT_TRUE(std::isfinite(rig.level->GetScrollPosition().x));
        EXPECT_GT(rig.level->GetChunkCount(), 13u);
    }
}

// Values a damaged tuning file or the online settings can hand over: the frames still end, and the
// level keeps generating.
TEST_F(LevelTest, AbsurdTuningValuesNeverHangAFrame)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Comparisons with NaN, apart from "not equal", are false, so a clamp or a loop condition
    // written with one may let it through. Infinity is a different case: counting up does not
    // reach it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float* setting;
        float value;
    };
    const Case cases[] = {
        {"LEVEL_VELOCITY_MIN 1e30", &Settings::LEVEL_VELOCITY_START_MIN, 1e30f},
        {"LEVEL_VELOCITY_MIN -1e30", &Settings::LEVEL_VELOCITY_START_MIN, -1e30f},
        {"LEVEL_VELOCITY_MIN inf", &Settings::LEVEL_VELOCITY_START_MIN, inf},
        {"LEVEL_VELOCITY_MIN nan", &Settings::LEVEL_VELOCITY_START_MIN, nan},
        {"LEVEL_VELOCITY_MAX 1e30", &Settings::LEVEL_VELOCITY_START_MAX, 1e30f},
        {"SPEED_MULTIPLIER 1e30", &Settings::SPEED_MULTIPLIER, 1e30f},
        {"SAFE_SIZE 1e30", &Settings::SAFE_SIZE, 1e30f},
        {"DANGER_SIZE 1e30", &Settings::DANGER_SIZE, 1e30f},
        {"SPIKE_RUN_MIN 1e30", &Settings::SPIKE_RUN_MIN, 1e30f},
        {"GAP_SIZE_MAX 1e30", &Settings::GAP_SIZE_MAX, 1e30f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LevelRig rig;
        *c.setting = c.value;
        Settings::GAME_DT_ADDITIVE = Settings::GAME_DT_INCREMENTS;
        rig.level->Load(rig.game, 0);
        // Getting to the end of these frames is the main check. A loop that counted towards 1e30
        // in steps of one chunk would keep a frame from returning, and the test would hang here
        // without reporting a failure.
        for (int frame = 0; frame < 120; ++frame)
            rig.Frame();
        EXPECT_GT(rig.level->GetChunkCount(), 0u);
    }
}

TEST_F(LevelTest, ADryNodePoolStopsGenerationWithoutLinkingNothing)
{
    LevelRig rig;
    // An opening spike run longer than the hundred list nodes can hold.
    Settings::SPIKE_RUN_MIN = 300.0f;
    // One chunk carries two opening spikes, so a run of 300 asks for 150 chunks, more than the
    // pool has nodes. Load has to stop laying ground when the pool runs out and still return with
    // a usable list.
    rig.level->Load(rig.game, 0);
    EXPECT_EQ(rig.level->GetChunkCount(), static_cast<unsigned>(Level::c_nodePoolSize));
    EXPECT_EQ(LevelTestAccess::NodePoolFree(*rig.level), 0);
    // The interpolator holds one node for each chunk, so a chunk that got no list node must not
    // have been entered there either.
    EXPECT_EQ(rig.level->GetInterpolator().GetNodeCount(), static_cast<size_t>(Level::c_nodePoolSize));
    // The back pointer of a chunk names the list node it hangs on. A chunk linked in without a
    // node of its own would break this pairing, and removing it later would work on the wrong
    // node.
    for (auto* node = rig.level->GetChunks().GetHead(); node != nullptr; node = node->next)
        ASSERT_EQ(node->value->node, node);
    for (int frame = 0; frame < 100; ++frame)
        rig.Frame();
    rig.level->Unload();
    // Unload has to give back all the nodes, or a later Load would start with a smaller pool.
    EXPECT_EQ(LevelTestAccess::NodePoolFree(*rig.level), Level::c_nodePoolSize);
    EXPECT_EQ(rig.level->GetChunkCount(), 0u);
}

TEST_F(LevelTest, OnlineSettingsOfTheWrongShapeLeaveGenerationAtItsDefaults)
{
    // With the magnet banned one bubble crate empties the power-up list, so the next crate's
    // distance is read from the settings' "powerups" entry.
    const auto run = [](const Json::Value& settings)
    {
        // Put in place before the level loads, because Load already builds the power-up list from
        // the ban list found here.
        OnlineSettings() = settings;
        LevelRig rig;
        rig.level->Load(rig.game, 0);
        ChunkDump dump;
        dump.Capture(*rig.level);
        for (int frame = 0; frame < 200000 && rig.level->GetDistance() < 2000.0f; ++frame)
        {
            rig.Frame();
            dump.Capture(*rig.level);
        }
        // Not a fatal assertion, since those return without a value and this lambda has to return
        // the dump.
        EXPECT_GE(rig.level->GetDistance(), 2000.0f);
        return dump.Text();
    };
    const auto parse = [](const char* text)
    {
        Json::Value value;
        std::string errors;
        Json::CharReaderBuilder builder;
        // The builder hands over a raw pointer that the caller owns, so the unique_ptr takes it at
        // once.
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        EXPECT_TRUE(reader->parse(text, text + std::strlen(text), &value, &errors)) << text;
        return value;
    };
    const std::string defaults = run(parse(R"({"event": {"TutorialBanList": ["magnet"]}})"));
    // Without a crate the distances would not be read at all, and the comparisons below would pass
    // whatever the level did with the settings.
    ASSERT_NE(defaults.find("crate"), std::string::npos) << "the run must place crates to read the settings";

    struct Case
    {
        const char* settings;
        // True asks for a dump equal to the one made without a "powerups" entry, so the malformed
        // entry was passed over. False asks just that the run throws nothing and reaches its
        // distance, as the ground may differ.
        bool sameAsDefaults;
    };
    // The widest span, from -2147483648 to 2147483647, is 4294967295 and does not fit a 32-bit
    // signed int, so the distance cannot be worked out as a plain int difference.
    const Case cases[] = {
        {R"({"event": {"TutorialBanList": ["magnet"]}, "powerups": []})", true},
        {R"({"event": {"TutorialBanList": ["magnet"]}, "powerups": "far"})", true},
        {R"({"event": {"TutorialBanList": ["magnet"]}, "powerups": 7})", true},
        {R"({"event": {"TutorialBanList": ["magnet"]}, "powerups": {"bubble": [900, 1100]}})", true},
        {R"({"event": {"TutorialBanList": ["magnet"]}, "powerups": {"bubble": {"minDist": "near", "maxDist": null}}})",
         true},
        // The widest span two whole numbers can make.
        {R"({"event": {"TutorialBanList": ["magnet"]}, "powerups": {"bubble": {"minDist": -2147483648, "maxDist": 2147483647}}})",
         false},
        // Without a usable ban list both power-ups stay on offer.
        {R"({"event": ["magnet"]})", false},
        {R"({"event": {"TutorialBanList": {"0": "magnet"}}})", false},
        // Not even an object: another economy may hand the level whatever it holds.
        {R"(["powerups", "event"])", false},
        {R"("settings")", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        std::string text;
        // Jsoncpp throws when a value of the wrong type is looked up by name or converted, so the
        // level has to look at a value's type first. The assignment sits inside the macro because
        // the text is needed after it.
        EXPECT_NO_THROW(text = run(parse(c.settings)));
        if (c.sameAsDefaults)
        {
            EXPECT_EQ(text, defaults);
        }
    }
}

TEST_F(LevelTest, ThePowerUpListFollowsTheEconomyAtLoadASpeedUpAndAnEnvironmentChange)
{
    // The bubble's offer flips between rebuilds: the list follows only when it is rebuilt. No power-up
    // crate is placed, so none takes a name off the list.
    InternalDatabase database;
    // The economy keeps the address of this local database, so the matching call at the end of the
    // test takes it away again before the database goes out of scope.
    EconomyInstall(&database, nullptr, nullptr);
    const auto spendBubble = [&](bool spent)
    {
        // A use count of 3 with the latest possible clear time takes the bubble off the offer, and
        // a count of 0 puts it back. The change reaches the level when it next rebuilds its list.
        database.setAttr("bubbleUsed", spent ? 3 : 0);
        database.setAttr("bubbleClearTime", INT_MAX);
    };
    // Vectors compare element by element, so the order counts as well: the magnet stands before
    // the bubble.
    const std::vector<std::string> both = {"magnet", "bubble"};
    const std::vector<std::string> magnet = {"magnet"};
    // These settings are global, so their values are kept here and written back at the end for the
    // tests that follow.
    const float saved[] = {Settings::POWERUP_DISTANCE_MIN, Settings::POWERUP_DISTANCE_MAX,
                           Settings::TRANSITION_DISTANCE};
    // The speed-up at 1000 units, far from the environment's end.
    {
        LevelRig rig;
        Settings::POWERUP_DISTANCE_MIN = Settings::POWERUP_DISTANCE_MAX = 1.0e6f;
        Settings::TRANSITION_DISTANCE = 5000.0f;
        spendBubble(true);
        rig.level->Load(rig.game, 0);
        EXPECT_EQ(rig.level->GetPowerUpList(), magnet) << "at the load";
        spendBubble(false);
        // Stopping at 990 and again at 1010 encloses the speed-up at 1000. A list that changed
        // earlier fails the first check, and one that did not change fails the second.
        rig.RunTo(990.0f);
        EXPECT_EQ(rig.level->GetPowerUpList(), magnet) << "no rebuild before the speed-up";
        rig.RunTo(1010.0f);
        EXPECT_EQ(rig.level->GetPowerUpList(), both) << "at the speed-up";
    }
    // The environment change, well before the first speed-up.
    {
        LevelRig rig;
        Settings::POWERUP_DISTANCE_MIN = Settings::POWERUP_DISTANCE_MAX = 1.0e6f;
        Settings::TRANSITION_DISTANCE = 300.0f;
        spendBubble(false);
        rig.level->Load(rig.game, 0);
        EXPECT_EQ(rig.level->GetPowerUpList(), both) << "at the load";
        spendBubble(true);
        int frames = 0;
        while (rig.level->GetMode() != Level::Mode_TransitionComplete && frames++ < 100000)
            rig.Frame();
        // The list is rebuilt by the frame that enters the new environment, one frame after
        // Mode_TransitionComplete is seen.
        rig.Frame();
        ASSERT_EQ(rig.level->GetMode(), Level::Mode_NormalPlay);
        EXPECT_EQ(rig.level->GetPowerUpList(), magnet) << "at the environment change";
    }
    Settings::POWERUP_DISTANCE_MIN = saved[0];
    Settings::POWERUP_DISTANCE_MAX = saved[1];
    Settings::TRANSITION_DISTANCE = saved[2];
    EconomyInstall(nullptr, nullptr, nullptr);
}

TEST_F(LevelTest, NoWeaponCrateWhileTheVehicleHasOverAQuarterOfItsFuel)
{
    struct Case
    {
        int weapon;
        // The limit is a quarter of the default fuel. For weapon 5 it is 70 / 4 = 17.5, so 17
        // still allows crates and 18 does not; for weapon 3 it is 120 / 4 = 30, so 30 allows them
        // and 31 does not. Weapon 0 has no such limit, which 500 rounds show.
        int fuel;
        bool crates;
    };
    // The hog's default fuel is 70 and the jetpack's 120.
    const Case cases[] = {{5, 17, true},  {5, 18, false}, {5, 60, false},
                          {3, 31, false}, {3, 30, true},  {0, 500, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "weapon " << c.weapon << " fuel " << c.fuel);
        LevelRig rig;
        ASSERT_NE(rig.hero, nullptr);
        // The weapon is given before Load, so the crates of the opening are chosen with this fuel
        // in view as well.
        rig.hero->weapon.type = c.weapon;
        rig.hero->weapon.roundCount = c.fuel;
        Settings::BIKE_MONSTER_PROBABILITY = 50.0f;
        rig.level->Load(rig.game, 0);
        rig.RunTo(1500.0f);
        // Vehicle crates standing, and crates offered that are not power-ups, refused ones too (a
        // crate that may not hold a vehicle now refuses itself, so an offer the level should not
        // have made shows as one).
        int weaponCrates = 0;
        int offered = 0;
        for (Actor* actor : RealActors::Listed())
        {
            // The cast below holds for a weapon pickup alone, so actors of other types have to be
            // passed over first.
            if (actor->type != WeaponPickup::c_actorType)
                continue;
            const int content = static_cast<WeaponPickup*>(actor)->content;
            weaponCrates += !actor->kill && (content == 3 || content == 5) ? 1 : 0;
            // Killed actors are counted here, unlike in the line above. An offer that was made and
            // then refused leaves a killed crate behind, and this is the count that has to be 0 in
            // the cases without crates.
            offered += content != WeaponPickup::c_contentMagnet && content != WeaponPickup::c_contentBubble ? 1 : 0;
        }
        if (c.crates)
        {
            EXPECT_GT(weaponCrates, 0);
        }
        else
        {
            EXPECT_EQ(offered, 0);
        }
    }
}

TEST_F(LevelTest, NothingDangerousInsideTheSafeChunksAfterACrateOrNearTheTransition)
{
    LevelRig rig;
    Settings::TRANSITION_DISTANCE = 2500.0f;
    rig.level->Load(rig.game, 0);
    // Every chunk by x (pool chunks are reused, their x is not), as it last was; monsters, clouds
    // and bombs by the x of the chunk they were placed on, read when first seen (a chunk freed
    // since may share its address with a later one).
    std::map<float, std::string> lines;
    // Holds the x of chunks and not their addresses, because the address of a freed chunk may
    // belong to another one a few frames later.
    std::set<float> dangerous;
    std::set<const Actor*> seen;
    const auto capture = [&]
    {
        std::set<const LevelChunk*> chunks;
        for (auto* node = rig.level->GetChunks().GetHead(); node != nullptr; node = node->next)
        {
            // Written again on each frame, so the line that stays is the chunk's last state, with
            // whatever was placed on it after it was first laid.
            lines[node->value->x] = ChunkDump::Line(*node->value);
            chunks.insert(node->value);
        }
        for (Actor* actor : RealActors::Listed())
        {
            // An actor is looked at once, on the first capture that finds it; insert reports false
            // for one already in the set.
            if (!seen.insert(actor).second)
                continue;
            const LevelChunk* on = ChunkDump::PlacedOn(*actor);
            // The range check relies on the enumerators between ActorPoisonCloud and ActorBomb
            // being the dangerous types. Looking the chunk up among those listed this frame comes
            // before reading its x, so a null or a freed chunk is not followed.
            if (actor->type >= ActorPoisonCloud && actor->type <= ActorBomb && chunks.count(on) != 0)
                dangerous.insert(on->x);
        }
    };
    capture();
    // The opening lays spikes of its own by a fixed plan, so the rules are checked from the cursor
    // where it ended.
    const float openingEnd = rig.level->GetCursor();
    while (rig.level->GetMode() == Level::Mode_NormalPlay)
    {
        rig.Frame();
        capture();
    }
    const auto hazardFree = [&](float x, const std::string& line)
    {
        EXPECT_EQ(line.find(" spikes"), std::string::npos) << line;
        EXPECT_EQ(line.find(" poison"), std::string::npos) << line;
        EXPECT_EQ(dangerous.count(x), 0u) << line;
    };
    // Turns the end of the environment from distance into level units and goes back one and a half
    // widths of 480. With a divisor of 10 that would be 10 * (2500 - 10) - 720 = 24180. The check
    // below starts 16 chunks, or 1024 units, later, because a batch begun just before this point
    // may still place hazards beyond it.
    const float nearX =
        Settings::DISTANCE_DIVISOR * (Settings::TRANSITION_DISTANCE - Settings::DISTANCE_DIVISOR) -
        1.5f * 480.0f;
    int crates = 0;
    // The map is ordered by x, so going through it walks the ground from left to right and
    // std::next is the right-hand neighbour.
    for (auto it = lines.lower_bound(openingEnd); it != lines.end(); ++it)
    {
        if (it->second.find(" crate") != std::string::npos)
        {
            ++crates;
            auto next = std::next(it);
            // Stops early at the end of the map, since a crate among the last chunks has fewer
            // neighbours recorded than BIKE_SAFE_SIZE asks for.
            for (int k = 0; k < static_cast<int>(Settings::BIKE_SAFE_SIZE) && next != lines.end();
                 ++k, ++next)
                hazardFree(next->first, next->second);
        }
        // A batch that starts near the transition places nothing dangerous.
        if (it->first >= nearX + 64.0f * 16.0f)
            hazardFree(it->first, it->second);
    }
    // Guards against an empty check: without a crate the loop over the chunks behind it would not
    // have run once.
    EXPECT_GT(crates, 0);
}

TEST_F(LevelTest, AStepDownRightAfterASlopeFootJustStandsLower)
{
    LevelRig rig;
    // Every danger zone is one chunk long and steps down; the safe zones are empty.
    Settings::SAFE_SIZE = 0.0f;
    Settings::DANGER_SIZE = 2.0f;
    Settings::SAFE_SIZE_INCREMENT = 0.0f;
    Settings::PROBABILITY_GAP = 100.0f;
    Settings::PROBABILITY_UP = 0.0f;
    Settings::PROBABILITY_DOWN = 100.0f;
    Settings::PROBABILITY_SPIKES = 0.0f;
    Settings::POWERUP_DISTANCE_MAX = 0.0f;
    Settings::POWERUP_DISTANCE_MIN = 100000.0f;
    Settings::HEART_DISTANCE_MIN = 100000.0f;
    Settings::HEART_DISTANCE_MAX = 100000.0f;
    struct Seen
    {
        float height;
        bool gap, foot, slope;
    };
    // Keyed by x for the same reason as the map of the hazard test: the chunks are reused, but
    // their places on the ground are not.
    std::map<float, Seen> chunks;
    rig.level->Load(rig.game, 0);
    for (int frame = 0; frame < 20000; ++frame)
    {
        // The ground is raised back from time to time so the steps keep coming.
        if (rig.level->GetGroundHeight() <= Settings::HEIGHT_MIN)
            rig.level->SetGroundHeight(Settings::HEIGHT_MAX);
        rig.Frame();
        for (auto* node = rig.level->GetChunks().GetHead(); node != nullptr; node = node->next)
        {
            const LevelChunk& c = *node->value;
            chunks[c.x] = {c.GetHeight(), c.IsGap(), c.IsSlopeFoot(), c.IsSlope()};
        }
    }
    int afterFoot = 0;
    for (auto it = chunks.begin(); it != chunks.end(); ++it)
    {
        auto next = std::next(it);
        // Looks for flat feet of a slope that have a neighbour on the right; a chunk that is foot
        // and slope at once is a different case and is passed over.
        if (next == chunks.end() || !it->second.foot || it->second.slope)
            continue;
        if (next->second.height < it->second.height)
        {
            ++afterFoot;
            // Neither a gap nor a slope: the next chunk follows at once, lower.
            EXPECT_FALSE(next->second.gap) << it->first;
            EXPECT_FALSE(next->second.slope) << it->first;
            // One chunk width from x to x means that no piece of ground is missing between the
            // two.
            EXPECT_FLOAT_EQ(next->first, it->first + 64.0f);
        }
    }
    // The expectations above stand inside a condition, so this shows that the condition was met at
    // least once.
    EXPECT_GT(afterFoot, 0);
}

// Environments.

TEST_F(LevelTest, EnvironmentChoicesNeverRepeatAndWeightsRecover)
{
    LevelRig rig;
    rig.level->Load(rig.game, 2);
    int current = rig.level->GetEnvironment();
    // An environment given to Load gets the weight 25, while one picked by a later choice drops to
    // 0, as the loop below checks.
    EXPECT_EQ(Level::s_environmentWeights[2], 25);
    for (int change = 0; change < 200; ++change)
    {
        LevelTestAccess::ChooseNext(*rig.level);
        const int next = rig.level->GetNextEnvironment();
        ASSERT_NE(next, current);
        ASSERT_GE(next, 0);
        ASSERT_LE(next, 4);
        // A weight of 0 keeps the environment out of the next draw, which is how a choice avoids
        // repeating the one it has just made.
        EXPECT_EQ(Level::s_environmentWeights[next], 0);
        LevelTestAccess::SetEnvironment(*rig.level, next);
        current = next;
    }
    // An environment just left regains 25 at each later change, up to 100.
    for (int& weight : Level::s_environmentWeights)
        weight = 100;
    // From equal weights the first choice sets its own weight to 0. The changes after it should
    // bring that to 25, 50 and 75 in turn.
    LevelTestAccess::SetEnvironment(*rig.level, 0);
    LevelTestAccess::ChooseNext(*rig.level);
    const int first = rig.level->GetNextEnvironment();
    LevelTestAccess::SetEnvironment(*rig.level, first);
    for (int later = 1; later <= 3; ++later)
    {
        LevelTestAccess::ChooseNext(*rig.level);
        // Being chosen again sets the weight back to 0, so the expected row of values ends there.
        if (rig.level->GetNextEnvironment() == first)
            break;
        EXPECT_EQ(Level::s_environmentWeights[first], 25 * later);
        LevelTestAccess::SetEnvironment(*rig.level, rig.level->GetNextEnvironment());
    }
}

TEST_F(LevelTest, TheBiasAndPoppersOnlySteerTheNextEnvironment)
{
    struct Case
    {
        float bias;
        float biasDistance;
        float poppers;
        std::set<int> allowed;
    };
    // The bias leads to environment 5, which the plain choice from 0 to 4 does not give, and it
    // holds even when 5 is already the current one. Poppers only, with the bias at -1, leaves 0
    // and 3.
    const Case cases[] = {
        {5.0f, 100000.0f, 0.0f, {5}},
        {-1.0f, 0.0f, 1.0f, {0, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "bias " << c.bias << " poppers " << c.poppers);
        LevelRig rig;
        rig.level->Load(rig.game, 1);
        // Set after Load, unlike in most tests here, because the choice reads these settings at
        // the moment it is made and the first environment is given as 1 anyway.
        Settings::LEVEL_BIAS = c.bias;
        Settings::LEVEL_BIAS_DISTANCE = c.biasDistance;
        Settings::POPPERS_ONLY = c.poppers;
        for (int change = 0; change < 30; ++change)
        {
            LevelTestAccess::ChooseNext(*rig.level);
            EXPECT_EQ(c.allowed.count(rig.level->GetNextEnvironment()), 1u)
                << rig.level->GetNextEnvironment();
            LevelTestAccess::SetEnvironment(*rig.level, rig.level->GetNextEnvironment());
        }
    }
}

TEST_F(LevelTest, FirstEnvironmentFollowsPoppersOnlyAndTheBias)
{
    struct Case
    {
        float poppers;
        float bias;
        float biasDistance;
        std::set<int> allowed;
    };
    const Case cases[] = {
        {1.0f, -1.0f, 0.0f, {0, 3}},
        {0.0f, 5.0f, 100.0f, {5}},
        {0.0f, -1.0f, 100.0f, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "poppers " << c.poppers << " bias " << c.bias);
        LevelRig rig;
        Settings::POPPERS_ONLY = c.poppers;
        Settings::LEVEL_BIAS = c.bias;
        Settings::LEVEL_BIAS_DISTANCE = c.biasDistance;
        std::set<int> seen;
        // The weights below lie between 1 and 100, so no environment is shut out. For run 0 they
        // are 1, 54, 7, 60 and 13, and the steps of 37 and 53 spread them differently in later
        // runs.
        for (int run = 0; run < 40; ++run)
        {
            rig.level->Unload();
            // Load seeds from the frame counter, which a game that never runs keeps at 0, so the
            // weights are what varies from run to run here.
            for (int e = 0; e < 5; ++e)
                Level::s_environmentWeights[e] = 1 + (run * 37 + e * 53) % 100;
            // An environment of -1 leaves the first choice to the level, which is the path under
            // test; the other tests name theirs.
            rig.level->Load(rig.game, -1);
            seen.insert(rig.level->GetEnvironment());
        }
        for (int environment : seen)
            EXPECT_EQ(c.allowed.count(environment), 1u) << environment;
        // A case with one allowed environment cannot vary. For the others this rules out a choice
        // that is stuck on a single allowed value.
        if (c.allowed.size() > 1)
        {
            EXPECT_GT(seen.size(), 1u);
        }
    }
}

// Scrolling.

TEST_F(LevelTest, ThreeThousandUnitsRaiseTheSpeedBandThreeTimes)
{
    LevelRig rig;
    rig.level->Load(rig.game, 0);
    EXPECT_FLOAT_EQ(Settings::LEVEL_VELOCITY_MAX, Settings::LEVEL_VELOCITY_START_MAX);
    // One unit before the third full thousand the count is still 2, which places the speed-up at
    // the thousand itself.
    rig.RunTo(2999.0f);
    EXPECT_EQ(rig.level->GetSpeedUpCount(), 2);
    rig.RunTo(3000.0f);
    EXPECT_EQ(rig.level->GetSpeedUpCount(), 3);
    // The level raises the shared setting in place, so the expected value is worked out from the
    // start value, which stays as it was, plus three steps.
    EXPECT_FLOAT_EQ(Settings::LEVEL_VELOCITY_MAX,
                    Settings::LEVEL_VELOCITY_START_MAX + 3.0f * Settings::LEVEL_VELOCITY_EXTREMES_STEP);
    EXPECT_FLOAT_EQ(Settings::MONSTER_PROBABILITY,
                    Settings::MONSTER_PROBABILITY_START + 3.0f * Settings::MONSTER_PROBABILITY_INCREMENT);
    EXPECT_LE(rig.level->GetVelocityRaw(), Settings::LEVEL_VELOCITY_MAX);
    EXPECT_EQ(rig.level->GetAbsoluteDistance(), 3000);
}

TEST_F(LevelTest, TheTutorialKeepsDistanceZeroAndTheStepUnchanged)
{
    {
        LevelRig rig;
        FirstEventRun tutorial(rig.game);
        Settings::GAME_DT_INCREMENTS = 0.0001f;
        // Ten units would be passed almost at once if the distance counted, so staying in
        // Mode_NormalPlay below shows that it does not.
        Settings::TRANSITION_DISTANCE = 10.0f;
        rig.level->Load(rig.game, 0);
        ASSERT_TRUE(rig.level->IsTutorial());
        const float step = Settings::GAME_DT_ADDITIVE;
        const float velocity = rig.level->GetVelocityRaw();
        for (int frame = 0; frame < 2000; ++frame)
            rig.Frame();
        // The scroll position falls as the level moves on. The ground has gone by more than 1000
        // units here, so the distance of 0 is not due to a level standing still.
        EXPECT_LT(rig.level->GetScrollPosition().x, -1000.0f);
        EXPECT_EQ(static_cast<int>(rig.level->GetDistance()), 0);
        EXPECT_EQ(rig.level->GetMode(), Level::Mode_NormalPlay);
        EXPECT_FLOAT_EQ(Settings::GAME_DT_ADDITIVE, step);
        EXPECT_FLOAT_EQ(rig.level->GetVelocityRaw(), velocity);
    }
    // Outside the tutorial the step grows every frame.
    LevelRig run;
    Settings::GAME_DT_INCREMENTS = 0.0001f;
    run.level->Load(run.game, 0);
    for (int frame = 0; frame < 10; ++frame)
        run.Frame();
    // One increment from the start and one for each of the ten frames make 11 * 0.0001 = 0.0011.
    EXPECT_NEAR(Settings::GAME_DT_ADDITIVE, 11 * 0.0001f, 1e-6f);
}

// Oldest first. The pointers lead into the level's own chunks, which may be freed or reused as it
// goes on, so a caller that needs values across a change copies them out and asks for a new list
// afterwards.
std::vector<const LevelChunk*> ChunksOf(const Level& level)
{
    std::vector<const LevelChunk*> chunks;
    for (auto* node = level.GetChunks().GetHead(); node != nullptr; node = node->next)
        chunks.push_back(node->value);
    return chunks;
}

// The in-game screen's triggers the level fires, in order.
class TriggerScreens : public GameScreens
{
public:
    bool InvokeInGameTrigger(const char* trigger) override
    {
        // Stores a string of its own, so the record does not depend on how long the caller's text
        // lives.
        triggers.emplace_back(trigger);
        return true;
    }
    std::vector<std::string> triggers;
};

TEST_F(LevelTest, FinishingTheTutorialShowsTheNextMedalTargetThenLaysTheRunsOpening)
{
    struct Case
    {
        const char* what;
        bool eventRun;
        // The target shown is for the first medal not yet held, in the order bronze, silver, gold;
        // with all three held there is no target to show.
        bool bronze, silver, gold;
        bool hideAmmo;
        std::vector<std::string> triggers;
    };
    const Case cases[] = {
        {"no medal yet", true, false, false, false, true, {"ShowBronzeTarget", "HideAmmoButtons"}},
        {"bronze held", true, true, false, false, true, {"ShowSilverTarget", "HideAmmoButtons"}},
        {"silver held", true, true, true, false, false, {"ShowGoldTarget"}},
        {"every medal held", true, true, true, true, true, {"HideAmmoButtons"}},
        // Held flags that a classic run leaves behind never reach its screen.
        {"not an event run", false, false, false, false, true, {"HideAmmoButtons"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LevelRig rig;
        FirstEventRun run(rig.game);
        TriggerScreens screens;
        SetGameScreens(&screens);
        // The records are shared by the cases, and an entry left by an earlier case would satisfy
        // the search below.
        EconomyTest::Records().clear();
        Settings::GAME_DT_INCREMENTS = 0.0001f;
        rig.level->Load(rig.game, 0);
        ASSERT_TRUE(rig.level->IsTutorial());
        for (int frame = 0; frame < 200; ++frame)
            rig.Frame();
        std::vector<float> kept;
        for (const LevelChunk* chunk : ChunksOf(*rig.level))
        {
            if (kept.size() < 12)
                kept.push_back(chunk->x);
        }
        // Fatal, because kept[11] is read further down as the place where the run's opening has to
        // join on.
        ASSERT_EQ(kept.size(), 12u);
        const float step = Settings::GAME_DT_ADDITIVE;

        // Changed after Load, since the level had to load as an event run to become the tutorial.
        // FinishTutorial reads the event flag and the medals when it is called.
        rig.game.SetEventRun(c.eventRun);
        rig.game.m_bronzeHeld = c.bronze;
        rig.game.m_silverHeld = c.silver;
        rig.game.m_goldHeld = c.gold;
        rig.level->FinishTutorial(rig.game, c.hideAmmo);
        EXPECT_EQ(screens.triggers, c.triggers);
        EXPECT_FALSE(rig.level->IsTutorial());
        const std::vector<std::string>& records = EconomyTest::Records();
        EXPECT_NE(std::find(records.begin(), records.end(), "save tutorial 0"), records.end())
            << "the stage the menu goes on from is kept";

        // The tutorial's first twelve pieces of ground stay, the run's opening follows them on.
        const std::vector<const LevelChunk*> chunks = ChunksOf(*rig.level);
        ASSERT_GT(chunks.size(), 12u);
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_FLOAT_EQ(chunks[i]->x, kept[i]) << i;
        // The first new piece starts one chunk width after the twelfth kept one, so the ground
        // goes on without a hole under the player.
        EXPECT_FLOAT_EQ(chunks[12]->x, kept[11] + 64.0f);
        // From here on the run counts its distance and speeds up.
        for (int frame = 0; frame < 100; ++frame)
            rig.Frame();
        EXPECT_GT(rig.level->GetDistance(), 0.0f);
        EXPECT_GT(Settings::GAME_DT_ADDITIVE, step);
        // Takes the pointer away before the local screens object is destroyed at the end of this
        // pass.
        SetGameScreens(nullptr);
    }
}

TEST_F(LevelTest, OnlyTheLaddersFirstEventBelowStageFourLoadsAsTheTutorial)
{
    struct Case
    {
        const char* what;
        int index;
        bool eventRun;
        bool tutorial;
    };
    const Case cases[] = {
        {"the first event", 0, true, true},
        {"the second event", 1, true, false},
        {"a classic run", 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LevelRig rig;
        // Made before Load, with the event's index and the kind of run taken from the case; these
        // two decide the result here.
        FirstEventRun run(rig.game, c.index, c.eventRun);
        rig.level->Load(rig.game, 0);
        EXPECT_EQ(rig.level->IsTutorial(), c.tutorial);
        // The flag is the level's own reading at each start: a restart reads it again.
        rig.level->SetTutorial(!c.tutorial);
        rig.level->Unload();
        rig.level->Load(rig.game, 0);
        EXPECT_EQ(rig.level->IsTutorial(), c.tutorial);
    }
}

TEST_F(LevelTest, AnEnvironmentChangeRunsTheFiveModesInOrder)
{
    LevelRig rig;
    Settings::TRANSITION_DISTANCE = 200.0f;
    rig.level->Load(rig.game, 0);
    std::vector<int> modes = {rig.level->GetMode()};
    bool transitioningSeen = false;
    // A mode is added when it differs from the last one, so the list ends with six entries: the
    // five modes and the return to the first.
    for (int frame = 0; frame < 20000 && modes.size() < 6; ++frame)
    {
        rig.Frame();
        if (rig.level->GetMode() != modes.back())
            modes.push_back(rig.level->GetMode());
        transitioningSeen = transitioningSeen || rig.level->IsTransitioning();
    }
    EXPECT_EQ(modes, (std::vector<int>{0, 1, 2, 3, 4, 0}));
    EXPECT_TRUE(transitioningSeen);
    EXPECT_FALSE(rig.level->IsTransitioning());
    EXPECT_NE(rig.level->GetEnvironment(), 0);
    // The level writes the next environment's length into the setting itself, so the 200 given
    // above held for the first environment alone.
    EXPECT_FLOAT_EQ(Settings::TRANSITION_DISTANCE, 1000.0f);
    // The 200 units of the environment left behind are carried over as the accumulated distance.
    EXPECT_EQ(rig.level->GetAccumulatedDistance(), 200);
    EXPECT_FLOAT_EQ(Settings::LEVEL_VELOCITY_MIN,
                    Settings::LEVEL_VELOCITY_START_MAX - 2.0f * Settings::LEVEL_VELOCITY_EXTREMES_STEP);
    // The new environment starts from an empty list: 12 to 17 flat chunks, then a batch.
    EXPECT_GE(rig.level->GetChunkCount(), 12u + 14u);
    // The first of the new chunks is a start piece and no end piece or gap follows within twelve,
    // so the player enters on unbroken ground.
    EXPECT_EQ(Pieces(*rig.level).substr(0, 12), "smmmmmmmmmmm");
}

// Screen effects.

TEST_F(LevelTest, ShakeRecoilAndStompSettleBackToRest)
{
    LevelRig rig;
    rig.level->Load(rig.game, 0);
    rig.level->Recoil(3.0f);
    std::vector<float> recoil;
    // The offsets are collected frame by frame because the peak lasts a short while; the cap of 12
    // frames is also the longest the recoil may take.
    for (int frame = 0; frame < 12 && rig.level->IsRecoiling(); ++frame)
    {
        rig.Frame();
        recoil.push_back(rig.level->RecoilOffset().x);
    }
    EXPECT_FALSE(rig.level->IsRecoiling());
    EXPECT_EQ(rig.level->RecoilOffset().x, 0.0f);
    // The peak is twice the strength given: a recoil of 3 reaches an offset of 6.
    EXPECT_NE(std::find(recoil.begin(), recoil.end(), 6.0f), recoil.end());

    rig.level->Stomp(rig.game);
    float lowest = 0.0f;
    for (int frame = 0; frame < 40; ++frame)
    {
        rig.Frame();
        lowest = std::min(lowest, rig.level->StompOffset().y);
    }
    EXPECT_FLOAT_EQ(lowest, -6.0f);
    EXPECT_FALSE(rig.level->IsStomping());
    // Compared with a tolerance, as the stomp returns by float sums, while the recoil ends on an
    // exact 0.
    EXPECT_NEAR(rig.level->StompOffset().y, 0.0f, 1e-4f);

    rig.level->StartShake(100.0f);
    EXPECT_TRUE(rig.level->IsShaking());
    for (int frame = 0; frame < 10; ++frame)
        rig.Frame();
    EXPECT_FALSE(rig.level->IsShaking());
}

// The run state.

using GameTest::BudgetFileSystem;

// Reads a value at a byte offset in the machine's own byte order. memcpy is used because the
// offset need not be aligned for the type. The range is not checked, so a caller makes sure of the
// size of the data first.
template <typename T>
T At(const std::string& bytes, size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST_F(LevelTest, SaveStateWritesTheRecordTheChunksThenTheSpikes)
{
    LevelRig rig;
    rig.level->Load(rig.game, 3);
    for (int frame = 0; frame < 30; ++frame)
        rig.Frame();
    // The four bytes of the colour all differ, so a swapped channel would show. In the record 0x10
    // is at 164 and 0x30 at 166, while 0x80 is kept apart from them at 184.
    rig.level->StartScreenFlash(Colour(0x80102030u), 500.0f);
    rig.Frame();

    BudgetFileSystem fs(1u << 20);
    Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(file.Open(&fs));
    ASSERT_TRUE(rig.level->SaveState(&file));
    const unsigned count = rig.level->GetChunkCount();
    const SpikeManager::SpikeList& spikes = SpikeManager::GetLevelSpikes().GetSpikes();
    ASSERT_GT(spikes.GetCount(), 0u) << "the opening's spikes are part of the state";
    // The record takes 188 bytes, the count 4 and a chunk 56. With 36 chunks the chunks end at 192
    // + 2016 = 2208, and two spikes would add 4 + 16 bytes for a total of 2228.
    const size_t chunksEnd = Level::c_levelRecordSize + 4 + 56 * count;
    // Fatal, because the reads below go to fixed offsets and rely on the data being this long.
    ASSERT_EQ(fs.written.size(), chunksEnd + 4 + 8 * spikes.GetCount());
    const std::string& b = fs.written;
    EXPECT_EQ(At<int32_t>(b, 24), 3);
    EXPECT_FLOAT_EQ(At<float>(b, 32), rig.level->GetVelocityRaw());
    EXPECT_FLOAT_EQ(At<float>(b, 36), rig.level->GetCursor());
    EXPECT_FLOAT_EQ(At<float>(b, 44), rig.level->GetScrollPosition().x);
    EXPECT_EQ(At<int32_t>(b, 60), 0);
    EXPECT_EQ(At<uint32_t>(b, 76), rig.level->GetNextWeaponCrateDistance());
    EXPECT_EQ(At<int32_t>(b, 132), LevelChunk::chunk_value);
    EXPECT_EQ(At<uint8_t>(b, 137), 90);
    EXPECT_EQ(At<uint8_t>(b, 164), 0x10);
    EXPECT_EQ(At<uint8_t>(b, 166), 0x30);
    EXPECT_EQ(At<uint8_t>(b, 184), 0x80);
    // Padding is zero.
    for (size_t pad : {57u, 58u, 59u, 70u, 71u, 127u, 138u, 139u, 169u, 185u, 187u})
        EXPECT_EQ(At<uint8_t>(b, pad), 0) << pad;
    EXPECT_EQ(At<int32_t>(b, 188), static_cast<int32_t>(count));
    // The chunk records follow the list, oldest first.
    const LevelChunk& head = *rig.level->GetChunks().GetHead()->value;
    EXPECT_FLOAT_EQ(At<float>(b, 192), head.x);
    // The width stands 20 bytes into a chunk's record, and the first record begins at 192, right
    // after the count.
    EXPECT_EQ(At<int32_t>(b, 192 + 20), head.GetWidthValue());
    // Then the spikes: their count and each one's place, in the spikes' order.
    EXPECT_EQ(At<uint32_t>(b, chunksEnd), spikes.GetCount());
    EXPECT_FLOAT_EQ(At<float>(b, chunksEnd + 4), spikes.GetHead()->value->position.x);
    EXPECT_FLOAT_EQ(At<float>(b, chunksEnd + 8), spikes.GetHead()->value->position.y);

    // Spikes that cannot be written fail the save: room for the record and the chunks only.
    BudgetFileSystem again(static_cast<unsigned>(chunksEnd));
    Plinth::File second("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(second.Open(&again));
    EXPECT_FALSE(rig.level->SaveState(&second));
    // Without a file there is nothing to write to, and the save reports that as a failure.
    EXPECT_FALSE(rig.level->SaveState(nullptr));
}

TEST_F(LevelTest, SaveStateStopsAtTheFirstFailedWrite)
{
    LevelRig rig;
    rig.level->Load(rig.game, 0);
    const unsigned spikes = SpikeManager::GetLevelSpikes().GetSpikes().GetCount();
    const unsigned full = Level::c_levelRecordSize + 4 + 56 * rig.level->GetChunkCount() + 4 + 8 * spikes;
    // The budgets end the writing at different places: inside the 188-byte record at 100 and 187,
    // before the chunk count at 188, within it at 191, before the first chunk at 192, after one
    // chunk at 248, and one byte short of the whole.
    for (unsigned budget : {0u, 100u, 187u, 188u, 191u, 192u, 192u + 56u, full - 1})
    {
        SCOPED_TRACE(budget);
        BudgetFileSystem fs(budget);
        Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
        ASSERT_TRUE(file.Open(&fs));
        EXPECT_FALSE(rig.level->SaveState(&file));
        EXPECT_LE(fs.written.size(), budget);
    }
    // Room for exactly the computed size has to be enough, which shows that the save asks for no
    // byte more than its layout needs.
    BudgetFileSystem fs(full);
    Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(file.Open(&fs));
    EXPECT_TRUE(rig.level->SaveState(&file));

    // An empty list writes the count 0 and no chunk records; the unloaded level has no spikes.
    rig.level->Unload();
    BudgetFileSystem empty(1u << 20);
    Plinth::File none("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(none.Open(&empty));
    EXPECT_TRUE(rig.level->SaveState(&none));
    // The record and two counts of 0, one for the chunks and one for the spikes: 188 + 4 + 4 = 196
    // bytes.
    ASSERT_EQ(empty.written.size(), Level::c_levelRecordSize + 4 + 4);
    EXPECT_EQ(At<int32_t>(empty.written, 188), 0);
    EXPECT_EQ(At<int32_t>(empty.written, 192), 0);
}
} // namespace

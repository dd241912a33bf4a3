// The save file: its bytes with and without a run's state, the machine's steps and closes, a save
// overtaken by the next, and a faulty file system that must leave the old "save.dat" as it was.

#include "game/economy/save_file.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/core/test_temp_folder.h"
#include "game/core/game_interfaces.h"
#include "game/core/settings.h"
#include "game/core/task_manager.h"
#include "game/economy/achievement_manager.h"
#include "game/economy/economy_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads four bytes with the lowest first: 4D 00 00 00 gives 77. The cast to uint8_t keeps a byte
// above 7F from being sign-extended over the higher ones, and at() throws on a file that is too
// short, so a truncated save fails the test instead of reading past the end.
uint32_t At32(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes.at(offset + static_cast<size_t>(i)));
    return value;
}

uint32_t Hash(const char* name)
{
    // The length leaves out the terminating zero, so the hash covers just the characters of the
    // name.
    return StringHash(name, static_cast<int>(std::strlen(name)));
}

// The run's records as fixed bytes, or a refusal without any failed write.
class RecordActors : public GameActors
{
public:
    bool tutorial = false;
    // Makes SaveLevelState return false before it touches the file. The writer then has to notice
    // the refusal from the return value, because no write has failed.
    bool refuseLevel = false;
    bool SaveLevelState(Plinth::File* file) override { return !refuseLevel && file->Write("LEVEL", 5); }
    bool SaveActorState(Plinth::File* file) override { return file->Write("ACTORS", 6); }
    bool IsTutorialRun() override { return tutorial; }
};

// A folder file system whose streams fail on request: the Nth write, or the close's replacement
// (as a failed rename does, after which the real stream is dropped unreplaced).
class FaultyFileSystem : public Plinth::FileSystem_Direct
{
public:
    bool refuseOpen = false;
    // Zero-based index of the write that fails, counted from each open. The count starts at 0, so
    // -1 matches no write.
    int failingWrite = -1;
    bool failClose = false;

    // A refused open looks like a real one that failed: a null stream. A null from the real file
    // system is passed on in the same way and is not wrapped.
    Plinth::IFile* OpenFile(const char* name, unsigned int mode) override
    {
        if (refuseOpen)
            return nullptr;
        Plinth::IFile* inner = FileSystem_Direct::OpenFile(name, mode);
        return inner != nullptr ? new Stream(*this, inner) : nullptr;
    }

private:
    // Wraps one real stream and owns it. It forwards what it is asked to do, except for the write
    // or the close that the owning file system's switches tell it to fail. The switches are read
    // at the time of the call, so they can be changed while a file is open.
    class Stream : public Plinth::IFile
    {
    public:
        Stream(FaultyFileSystem& owner, Plinth::IFile* inner) : Plinth::IFile(&owner), m_fs(owner), m_inner(inner) {}
        unsigned int Size() override { return m_inner->Size(); }
        bool Close() override
        {
            if (!m_fs.failClose)
                return m_inner->Close();
            // Abandoning the real stream drops its temporary file, so the caller sees a failed
            // close with the old "save.dat" still in place.
            m_inner->Abandon();
            return false;
        }
        void Abandon() override { m_inner->Abandon(); }
        bool Read(void* buffer, unsigned int length) override { return m_inner->Read(buffer, length); }
        bool Write(const void* data, unsigned int length) override
        {
            // The count goes up on every write, failed or not. On a match the right-hand side is
            // skipped, so none of the failing write's bytes reach the real stream.
            return m_writes++ != m_fs.failingWrite && m_inner->Write(data, length);
        }
        bool Seek(unsigned int origin, int offset, bool readOnly) override
        {
            return m_inner->Seek(origin, offset, readOnly);
        }
        unsigned int Tell() override { return m_inner->Tell(); }

    private:
        FaultyFileSystem& m_fs;
        std::unique_ptr<Plinth::IFile> m_inner;
        int m_writes = 0;
    };
};

// Gives each test a temporary folder mounted as "save" behind the faulty file system, with a game
// context and fixed run records. The save machine, the achievement manager, the registered states
// and the settings outlive a test, so SetUp brings them to a known start and TearDown puts back
// what the test changed.
class SaveFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_fs = new FaultyFileSystem();
        m_fs->Initialise(m_folder.Path().c_str(), false);
        FileManager::GetInstance()->AddSystem(m_fs, Hash("save"), 2);
        SetGameActors(&actors);
        // Unlocks left by an earlier test would otherwise fill hash slots that the layout test
        // expects to be zero.
        AchievementManager::GetInstance()->Reset();
        GameSave_Init(game);
        Save::instance.SetDone(true);
        // FillStatistics overwrites these static settings, so their values are kept here for
        // TearDown.
        m_audio = Settings::AUDIO_ENABLED;
        m_music = Settings::MUSIC_ENABLED;
        m_pickups = Settings::WEAPON_PICKUP_COUNT;
    }
    void TearDown() override
    {
        // Finishes a save that a test left half done. This comes first, while the file system and
        // the actors it writes through are still registered.
        GameSave_CloseSave(game);
        FileManager::GetInstance()->RemoveSystem(m_fs);
        // The registered pointer leads to a member of this fixture, which is about to be
        // destroyed.
        SetGameActors(nullptr);
        // The manager exists just in tests that called EnterState; in the others this deletes a
        // null pointer, which does nothing. The context's pointer is cleared next so that it does
        // not dangle.
        delete game.GetTaskManager();
        SetTaskManager(nullptr);
        TaskManager::UnregisterState(GameContext::StatePlayGame);
        TaskManager::UnregisterState(GameContext::StateMainMenu);
        Settings::AUDIO_ENABLED = m_audio;
        Settings::MUSIC_ENABLED = m_music;
        Settings::WEAPON_PICKUP_COUNT = m_pickups;
    }

    fs::path SavePath() const { return m_folder.Path() / Save::c_fileName; }

    // The game in a run (state 1) or in the main menu.
    void EnterState(int32_t state)
    {
        // The states and the manager are made on the first call and reused by later ones. A test
        // that never calls this runs without a task manager, and its saves carry no run state.
        if (game.GetTaskManager() == nullptr)
        {
            TaskManager::DeclareState<QuietState>(GameContext::StatePlayGame);
            TaskManager::DeclareState<QuietState>(GameContext::StateMainMenu);
            SetTaskManager(new TaskManager());
        }
        game.GetTaskManager()->SetTask(state);
        game.GetTaskManager()->StateLoad(game);
    }

    void SetTaskManager(TaskManager* manager) { static_cast<Context&>(game).Set(manager); }

    // Runs a whole save in one call: closing drives the remaining steps, so on return the save has
    // either succeeded or failed.
    void SaveNow()
    {
        GameSave_Save(game);
        GameSave_CloseSave(game);
    }

    struct Context : EconomyTest::TestGameContext
    {
        void Set(TaskManager* manager) { m_taskManager = manager; }
    };
    // A state that does nothing, so that entering it changes which state is current without
    // starting a real run or menu.
    struct QuietState : TaskState
    {
        void Enter(GameContext&) override {}
        void Update(GameContext&) override {}
        void Draw(GameContext&) override {}
        void Exit(GameContext&) override {}
    };

    Context game;
    RecordActors actors;
    FaultyFileSystem* m_fs = nullptr;
    Plinth::Testing::TempFolder m_folder{"save-file"};
    bool m_audio = true;
    bool m_music = true;
    float m_pickups = 0;
};

// Every field with a value of its own, so a field in the wrong place shows.
void FillStatistics(GameContext& game)
{
    game.SetVersion("3.2.1");
    RunRecords& r = game.runRecords;
    r.bestDistance = 1001;
    r.bestScore = 1002;
    r.totalDistance = 1003;
    r.killsAtRunStart = 1004;
    r.bigHeadsAtRunStart = 1005;
    r.deathCount = 1006;
    r.deathsByCause[0] = 1007;
    r.deathsByCause[1] = 1008;
    r.deathsByCause[2] = 1009;
    r.mostKillsInRun = 1010;
    MonsterRunCounters::Lifetime& l = game.runCounters.lifetime;
    l.kills = 2001;
    l.bigHeadKills = 2002;
    l.demonKills = 2003;
    l.mummyKills = 2004;
    l.vampireKills = 2005;
    l.zombieKills = 2006;
    l.yetiKills = 2007;
    l.airStomps = 2008;
    l.stomps = 2009;
    l.rideByKills = 2010;
    l.runsPlayed = 2011;
    for (int w = 0; w < MonsterRunCounters::c_weaponTypes; ++w)
    {
        l.shots[w] = 3000 + w;
        l.weaponKills[w] = 3100 + w;
    }
    Settings::AUDIO_ENABLED = false;
    Settings::MUSIC_ENABLED = true;
    // Above 255 on purpose: the file keeps one byte of this count, and 259 shows that the low
    // byte, 3, is the one kept.
    Settings::WEAPON_PICKUP_COUNT = 259;
}

TEST_F(SaveFileTest, TheFileLaysOutItsBlocksWithAndWithoutTheRunState)
{
    FillStatistics(game);
    struct Case
    {
        const char* name;
        int32_t state;
        bool tutorial;
        bool withRun;
    };
    // The tutorial's run is in the same state as an ordinary run but must be saved as the main
    // menu is, without the run's records.
    const Case cases[] = {
        {"main menu", GameContext::StateMainMenu, false, false},
        {"in a run", GameContext::StatePlayGame, false, true},
        {"in the tutorial's run", GameContext::StatePlayGame, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EnterState(c.state);
        actors.tutorial = c.tutorial;
        SaveNow();
        ASSERT_EQ(Save::instance.GetResult(), Save::ResultSucceeded);
        const std::string bytes = ReadWhole(SavePath());
        const uint32_t version = static_cast<uint32_t>(game.GetVersionNumber());
        // The fixed part is 596 bytes. A run adds its tag (4), a frame word (4), LEVEL (5),
        // another frame word (4) and ACTORS (6), 23 in all, which makes 619.
        ASSERT_EQ(bytes.size(), 596u + (c.withRun ? 4 + 4 + 5 + 4 + 6 : 0));

        EXPECT_EQ(At32(bytes, 0), version);
        EXPECT_EQ(At32(bytes, 4), Hash("MainSaveData"));
        // The main block follows the version and the tag, so its offset n is file offset 8 + n.
        // The size it records, 344, is its 356 bytes less the 12 in front of the size field.
        const std::string main = bytes.substr(8, 356);
        EXPECT_EQ(main.substr(0, 8), "vroCSena");
        EXPECT_EQ(At32(main, 8), version);
        EXPECT_EQ(At32(main, 12), 344u);
        // Pairs of offset in the block and expected value. The values are the distinct ones from
        // FillStatistics, so two swapped fields would both be reported.
        const uint32_t mainFields[][2] = {{16, 1001}, {20, 1002}, {24, 0},    {28, 1003}, {32, 2001},
                                          {36, 1004}, {40, 2002}, {44, 1005}, {48, 2003}, {52, 2004},
                                          {56, 2005}, {60, 2006}, {64, 2007}};
        for (const auto& field : mainFields)
            EXPECT_EQ(At32(main, field[0]), field[1]) << "main block offset " << field[0];
        // 28 reserved bytes from offset 68, then 64 unlock slots of 4 bytes from offset 96, which
        // end where the audio flag begins at 352.
        EXPECT_EQ(main.substr(68, 28 + 256), std::string(28 + 256, '\0')) << "reserved and no unlocks";
        EXPECT_EQ(main[352], 0);
        EXPECT_EQ(main[353], 1);
        // This two-byte marker says whether a run's state follows: 1 with it, 2 without. The
        // tutorial's run gets 2 although the game is in the play state.
        EXPECT_EQ(main.substr(354, 2), std::string(c.withRun ? "\x01\x00" : "\x02\x00", 2));

        EXPECT_EQ(At32(bytes, 364), Hash("AwardManager"));
        EXPECT_EQ(At32(bytes, 368), 0u) << "no awards given";
        EXPECT_EQ(At32(bytes, 372), Hash("AdditionalSaveData"));
        const std::string more = bytes.substr(376, 216);
        // Shots and kills lie in 8-byte pairs from offset 20, but not in the order of the weapon
        // numbers: weapon 8's 3008 and 3108 are at 116 and 120, the thirteenth pair, while the
        // second pair is zero. The death causes are reordered too, with 1, 2 and 0 at 136, 140 and
        // 144.
        const uint32_t moreFields[][2] = {{0, 216},    {4, 0},      {16, 2009},  {20, 3000},  {24, 3100},
                                          {28, 0},     {116, 3008}, {120, 3108}, {128, 1006}, {132, 2011},
                                          {136, 1008}, {140, 1009}, {144, 1007}, {148, 0},    {164, 0},
                                          {172, 0},    {176, 2010}, {180, 0}};
        for (const auto& field : moreFields)
            EXPECT_EQ(At32(more, field[0]), field[1]) << "additional block offset " << field[0];
        EXPECT_EQ(more.substr(8, 2), std::string(2, '\0'));
        // The air stomps take two bytes, low byte first, unlike the four-byte counters around
        // them.
        EXPECT_EQ(static_cast<uint8_t>(more[10]) | (static_cast<uint8_t>(more[11]) << 8), 2008);
        EXPECT_EQ(static_cast<uint8_t>(more[12]), 3) << "the low byte of 259 pickups";
        EXPECT_EQ(static_cast<uint8_t>(more[160]) | (static_cast<uint8_t>(more[161]) << 8), 1010);
        EXPECT_EQ(more[162], 2);
        EXPECT_EQ(more[163], 0);
        EXPECT_EQ(more.substr(184), std::string(32, '\0'));

        // Without a run the end word directly follows the additional block (376 + 216 = 592). With
        // one it moves behind the actors' record, to 615.
        size_t end = 592;
        if (c.withRun)
        {
            EXPECT_EQ(At32(bytes, 592), Hash("GameState"));
            EXPECT_EQ(bytes.substr(596, 4), "SGAT");
            EXPECT_EQ(bytes.substr(600, 5), "LEVEL");
            EXPECT_EQ(bytes.substr(605, 4), "SGAT");
            EXPECT_EQ(bytes.substr(609, 6), "ACTORS");
            end = 615;
        }
        EXPECT_EQ(bytes.substr(end), "nRpS");
    }
}

TEST_F(SaveFileTest, TheMachineTakesOneStepAFrameAndTheFirstSaveCreatesTheFile)
{
    ASSERT_FALSE(fs::exists(SavePath()));
    GameSave_Save(game);
    EXPECT_FALSE(Save::instance.IsDone());
    // The state expected after each update: the first opens the file, the second writes it and the
    // third closes it. The checks before the update show that the save still counts as running
    // until the close is done.
    const int32_t states[] = {Save::StateWrite, Save::StateClose, Save::StateIdle};
    for (int32_t state : states)
    {
        EXPECT_FALSE(Save::instance.IsDone());
        EXPECT_EQ(Save::instance.GetResult(), Save::ResultRunning);
        Save::instance.Update();
        EXPECT_EQ(Save::instance.GetState(), state);
    }
    EXPECT_TRUE(Save::instance.IsDone());
    EXPECT_EQ(Save::instance.GetResult(), Save::ResultSucceeded);
    EXPECT_EQ(ReadWhole(SavePath()).size(), 596u);
    // The bytes go to "save.dattmp" first, and the close turns that into "save.dat". A leftover
    // would mean that the replacement did not happen.
    EXPECT_FALSE(fs::exists(SavePath().string() + "tmp"));
}

TEST_F(SaveFileTest, ClosingFinishesAPendingSaveAndReturnsAtOnceWhenIdle)
{
    // Before the game's start-up sets the done flag, an idle machine has nothing to finish.
    Save::instance.SetDone(false);
    GameSave_CloseSave(game);
    EXPECT_EQ(Save::instance.GetState(), Save::StateIdle);

    game.runRecords.totalDistance = 77;
    GameSave_Save(game);
    // One update gets past the open, so the close below has to run both the write and the close
    // step itself.
    Save::instance.Update();
    GameSave_CloseSave(game);
    EXPECT_TRUE(Save::instance.IsDone());
    EXPECT_EQ(Save::instance.GetResult(), Save::ResultSucceeded);
    // File offset 36 is the total distance: 8 bytes before the main block plus its offset 28.
    EXPECT_EQ(At32(ReadWhole(SavePath()), 36), 77u);
}

TEST_F(SaveFileTest, ASaveStartedDuringASaveDropsTheOpenFileAndStartsAgain)
{
    game.runRecords.totalDistance = 1;
    SaveNow();
    game.runRecords.totalDistance = 2;
    GameSave_Save(game);
    // Two updates open and write the file. The save now waits at its close, with the new bytes in
    // the temporary file and distance 1 still in "save.dat".
    Save::instance.Update();
    Save::instance.Update();
    EXPECT_EQ(Save::instance.GetState(), Save::StateClose);
    ASSERT_TRUE(fs::exists(SavePath().string() + "tmp"));
    game.runRecords.totalDistance = 3;
    GameSave_Save(game);
    // The new save is back at its first step before any update, so GameSave_Save itself dropped
    // the open file.
    EXPECT_EQ(Save::instance.GetState(), Save::StateOpen);
    EXPECT_FALSE(fs::exists(SavePath().string() + "tmp")) << "the overtaken file is gone";
    EXPECT_EQ(At32(ReadWhole(SavePath()), 36), 1u) << "and did not replace the old one";
    GameSave_CloseSave(game);
    EXPECT_EQ(At32(ReadWhole(SavePath()), 36), 3u);
}

TEST_F(SaveFileTest, AFaultLeavesTheOldFileByteForByte)
{
    // Saving from a run puts the level's and actors' records into the file, so their writes can be
    // made to fail as well.
    EnterState(GameContext::StatePlayGame);
    game.runRecords.totalDistance = 5;
    SaveNow();
    const std::string old = ReadWhole(SavePath());
    ASSERT_EQ(old.size(), 619u);

    struct Case
    {
        const char* name;
        bool refuseOpen;
        int failingWrite;
        bool refuseRecord;
        bool failClose;
    };
    // The writes: version, tag, main block, tag, awards count, tag, additional block, tag, frame,
    // the level's record, frame, the actors' record, end word.
    const Case cases[] = {
        {"the open fails", true, -1, false, false},     {"the first write fails", false, 0, false, false},
        {"the main block fails", false, 2, false, false}, {"the awards fail", false, 4, false, false},
        {"a record's write fails", false, 9, false, false}, {"the end word fails", false, 12, false, false},
        {"a record is refused", false, -1, true, false},  {"the rename fails", false, -1, false, true},
    };
    // Differs from the 5 in the old file, so a save that got through despite its fault would
    // change the bytes compared below.
    game.runRecords.totalDistance = 6;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_fs->refuseOpen = c.refuseOpen;
        m_fs->failingWrite = c.failingWrite;
        m_fs->failClose = c.failClose;
        actors.refuseLevel = c.refuseRecord;
        SaveNow();
        // A failed save must still end as done. Otherwise whoever waits for the machine would wait
        // forever.
        EXPECT_TRUE(Save::instance.IsDone());
        EXPECT_EQ(Save::instance.GetResult(), Save::ResultFailed);
        EXPECT_EQ(ReadWhole(SavePath()), old);
        EXPECT_FALSE(fs::exists(SavePath().string() + "tmp"));
    }

    // Without a game to write for, the writer fails at once.
    EXPECT_FALSE(Save::DefaultSaveCallback(nullptr));
    EXPECT_FALSE(GameSave_WriteFile(nullptr));
}
} // namespace

namespace
{
TEST_F(SaveFileTest, TheMainBlockHoldsTheSixtyFourSmallestUnlockHashes)
{
    std::string definitions;
    std::vector<uint32_t> hashes;
    // The totals run from 0 to 69, so the 100 kills reported below unlock all 70, six more than
    // the block has slots for.
    for (int i = 0; i < 70; ++i)
    {
        const std::string id = "save" + std::to_string(i);
        definitions += "<achievement name=\"n\" id=\"" + id + "\" total=\"" + std::to_string(i) +
                       "\" texture=\"t\" type=\"MONSTER\"/>";
        hashes.push_back(Hash(id.c_str()));
    }
    const std::string document = "<achievementManagerFile>" + definitions + "</achievementManagerFile>";
    AchievementManager* achievements = AchievementManager::GetInstance();
    ASSERT_TRUE(achievements->ParseDefinitions(document.data(), document.size()));
    EXPECT_TRUE(achievements->UnlockMonsterAchievement(100));
    SaveNow();
    // The file holds the hashes in ascending order as unsigned numbers, whatever the order of the
    // definitions. The six largest find no slot.
    std::sort(hashes.begin(), hashes.end());
    const std::string bytes = ReadWhole(SavePath());
    for (size_t slot = 0; slot < 64; ++slot)
        EXPECT_EQ(At32(bytes, 8 + 96 + 4 * slot), hashes[slot]) << "slot " << slot;
    // The manager is shared by the whole process, so these 70 definitions would otherwise still be
    // there for later tests.
    achievements->Reset();
}
} // namespace

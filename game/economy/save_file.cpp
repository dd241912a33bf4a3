#include "game/economy/save_file.h"

#include "engine/core/file.h"
#include "engine/core/string_hash.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/run_trace.h"
#include "game/core/settings.h"
#include "game/economy/achievement_manager.h"
#include "game/economy/award_manager.h"

#include <algorithm>
#include <cstring>

Save Save::instance;

namespace
{
// The game the blocks are filled from and the writer writes for; null before GameSave_Init.
GameContext* s_game = nullptr;
// The blocks live between GameSave_Save and the write a frame or two later: the file holds what
// the last GameSave_Save put here.
uint8_t s_main[SaveFile::c_mainSize];
uint8_t s_additional[SaveFile::c_additionalSize];

// Every integer in the file is little-endian whatever the machine.
void Put32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

void Put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutInt(uint8_t* at, int32_t value)
{
    Put32(at, static_cast<uint32_t>(value));
}

// Four characters read as a big-endian word; stored little-endian they appear reversed on disk.
constexpr uint32_t Word(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

uint32_t Tag(const char* name)
{
    return StringHash(name, static_cast<int>(std::strlen(name)));
}

bool WriteWord(Plinth::File* file, uint32_t value)
{
    uint8_t bytes[4];
    Put32(bytes, value);
    return file->Write(bytes, sizeof(bytes));
}

// 1 while a run that is not the tutorial's is being played, when the file carries its state.
uint16_t RunMarker(GameContext& game)
{
    const uint16_t state = static_cast<uint16_t>(game.GetTaskManager() != nullptr ? game.GetCurrentState() : 0);
    return state == GameContext::StatePlayGame && !GetGameActors().IsTutorialRun() ? 1 : 2;
}

void FillMain(GameContext& game)
{
    std::memset(s_main, 0, sizeof(s_main));
    const RunRecords& records = game.runRecords;
    const MonsterRunCounters::Lifetime& lifetime = game.runCounters.lifetime;
    Put32(s_main + 0, Word("Corv"));
    Put32(s_main + 4, Word("aneS"));
    PutInt(s_main + 8, game.GetVersionNumber());
    PutInt(s_main + 12, SaveFile::c_mainSize - 12);
    PutInt(s_main + 16, records.bestDistance);
    PutInt(s_main + 20, records.bestScore);
    PutInt(s_main + 28, records.totalDistance);
    PutInt(s_main + 32, lifetime.kills);
    PutInt(s_main + 36, records.killsAtRunStart);
    PutInt(s_main + 40, lifetime.bigHeadKills);
    PutInt(s_main + 44, records.bigHeadsAtRunStart);
    const int32_t kinds[5] = {lifetime.demonKills, lifetime.mummyKills, lifetime.vampireKills, lifetime.zombieKills,
                              lifetime.yetiKills};
    for (int i = 0; i < 5; ++i)
        PutInt(s_main + 48 + 4 * i, kinds[i]);
    for (uint32_t slot = 0; slot < SaveFile::c_achievementSlots; ++slot)
        Put32(s_main + 96 + 4 * slot, SaveFile::UnlockedAchievementHash(static_cast<int>(slot)));
    s_main[352] = Settings::AUDIO_ENABLED ? 1 : 0;
    s_main[353] = Settings::MUSIC_ENABLED ? 1 : 0;
    Put16(s_main + 354, RunMarker(game));
}

void FillAdditional(GameContext& game)
{
    // The reserved tail too is cleared at every save.
    std::memset(s_additional, 0, sizeof(s_additional));
    const RunRecords& records = game.runRecords;
    const MonsterRunCounters::Lifetime& lifetime = game.runCounters.lifetime;
    PutInt(s_additional + 0, SaveFile::c_additionalSize);
    PutInt(s_additional + 4, lifetime.rateRuns);
    s_additional[8] = lifetime.rated ? 1 : 0;
    Put16(s_additional + 10, lifetime.airStomps);
    s_additional[12] = static_cast<uint8_t>(static_cast<int>(Settings::WEAPON_PICKUP_COUNT) & 0xFF);
    PutInt(s_additional + 16, lifetime.stomps);
    for (int weapon = 0; weapon < MonsterRunCounters::c_weaponTypes; ++weapon)
    {
        uint8_t* at = s_additional + 20 + 12 * weapon;
        PutInt(at, lifetime.shots[weapon]);
        PutInt(at + 4, lifetime.weaponKills[weapon]);
        PutInt(at + 8, lifetime.weaponFavour[weapon]);
    }
    // Deaths by cause as the play state counts them: [0] monsters, [1] falls into pits, [2] the rest
    // (spikes and other contact).
    PutInt(s_additional + 128, records.deathCount);
    PutInt(s_additional + 132, lifetime.runsPlayed);
    PutInt(s_additional + 136, records.deathsByCause[1]);
    PutInt(s_additional + 140, records.deathsByCause[2]);
    PutInt(s_additional + 144, records.deathsByCause[0]);
    PutInt(s_additional + 148, lifetime.jumps);
    PutInt(s_additional + 152, lifetime.hearts);
    PutInt(s_additional + 156, lifetime.menuStats);
    Put16(s_additional + 160, static_cast<uint16_t>(std::max<int16_t>(records.mostKillsInRun, 0)));
    s_additional[162] = lifetime.flagA;
    s_additional[163] = lifetime.flagB;
    PutInt(s_additional + 164, lifetime.bestConsecutiveStomps);
    PutInt(s_additional + 168, lifetime.missileSerial);
    PutInt(s_additional + 172, lifetime.monstersRunDown);
    PutInt(s_additional + 176, lifetime.rideByKills);
    PutInt(s_additional + 180, lifetime.shrapnelDeaths);
}
} // namespace

// The machine.

Save::Save() : m_writer(&Save::DefaultSaveCallback) {}

Save::~Save()
{
    DropFile();
}

bool Save::DefaultSaveCallback(Plinth::File*)
{
    return false;
}

bool Save::StartSave(const Writer& writer)
{
    // The half-written file of the save being overtaken goes without replacing "save.dat".
    DropFile();
    m_writer = writer;
    m_state = StateOpen;
    m_result = ResultRunning;
    m_done = false;
    return true;
}

void Save::Update()
{
    switch (m_state)
    {
    case StateIdle:
        break;
    case StateOpen:
        Save_Start();
        break;
    case StateWrite:
        Save_Run();
        break;
    case StateClose:
        Save_Finish();
        break;
    default:
        m_state = StateIdle;
        break;
    }
}

void Save::Save_Start()
{
    const bool exists = Plinth::File::Exists(c_fileName);
    DropFile();
    m_file = new Plinth::File(c_fileName, exists ? Plinth::FileOpenMode::Write
                                                 : Plinth::FileOpenMode::Write | Plinth::FileOpenMode::Truncate);
    if (m_file->Open())
        m_state = StateWrite;
    else
        FinishOnError();
}

void Save::Save_Run()
{
    if (m_writer(m_file))
        m_state = StateClose;
    else
        FinishOnError();
}

void Save::Save_Finish()
{
    // The close is the rename over the old file: a close that fails left the old one in place.
    const bool replaced = m_file != nullptr && m_file->Close();
    delete m_file;
    m_file = nullptr;
    m_state = StateIdle;
    m_result = replaced ? ResultSucceeded : ResultFailed;
    m_done = true;
    if (replaced)
        TraceRunEvent(RunEvent::Record, "savefile save.dat written");
}

void Save::FinishOnError()
{
    DropFile();
    m_state = StateIdle;
    m_result = ResultFailed;
    m_done = true;
}

void Save::DropFile()
{
    if (m_file == nullptr)
        return;
    m_file->Abandon();
    delete m_file;
    m_file = nullptr;
}

// The blocks.

const uint8_t* SaveFile::MainBlock()
{
    return s_main;
}

const uint8_t* SaveFile::AdditionalBlock()
{
    return s_additional;
}

uint32_t SaveFile::UnlockedAchievementHash(int slot)
{
    return slot < 0 ? 0 : AchievementManager::GetInstance()->GetUnlockedAchievementHash(static_cast<unsigned>(slot));
}

void GameSave_Init(GameContext& game)
{
    s_game = &game;
    std::memset(s_main, 0, sizeof(s_main));
}

void GameSave_Save(GameContext& game)
{
    FillMain(game);
    FillAdditional(game);
    Save::instance.StartSave(Save::Writer(&GameSave_WriteFile));
}

void GameSave_CloseSave(GameContext&)
{
    // Open, write and close take one step each; the bound only guards against a machine that
    // never comes back to idle.
    for (int step = 0; step < 8 && Save::instance.GetState() != Save::StateIdle; ++step)
        Save::instance.Update();
}

bool GameSave_WriteFile(Plinth::File* file)
{
    if (file == nullptr || s_game == nullptr)
        return false;
    const uint32_t version = static_cast<uint32_t>(s_game->GetVersionNumber());
    if (!WriteWord(file, version) || !WriteWord(file, Tag("MainSaveData")) || !file->Write(s_main, sizeof(s_main)))
        return false;
    if (!WriteWord(file, Tag("AwardManager")) || !AwardManager::GetInstance()->SaveAwards(file))
        return false;
    if (!WriteWord(file, Tag("AdditionalSaveData")) || !file->Write(s_additional, sizeof(s_additional)))
        return false;
    // The marker was taken when the blocks were filled; the records are the run's as it is now.
    if (s_main[354] == 1)
    {
        if (!WriteWord(file, Tag("GameState")) || !WriteWord(file, SaveFile::c_stateFrame) ||
            !GetGameActors().SaveLevelState(file) || !WriteWord(file, SaveFile::c_stateFrame) ||
            !GetGameActors().SaveActorState(file))
            return false;
    }
    return WriteWord(file, Word("SpRn"));
}

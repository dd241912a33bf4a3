#pragma once

#include "engine/core/delegate.h"

#include <cstdint>

namespace Plinth
{
class File;
} // namespace Plinth

class GameContext;

// The machine that writes "save.dat" one step per frame: opening on one frame, the content on the
// next, the close (which replaces the old file) on the one after, so a save never stalls a frame
// with all three. The file layer writes beside the target and renames on close, so whatever stops
// a save leaves the previous file whole. Main thread only.
class Save
{
public:
    using Writer = Plinth::Delegate<bool(Plinth::File*)>;

    enum State : int32_t
    {
        StateIdle = 0,
        StateOpen = 1,
        StateWrite = 2,
        StateClose = 3,
    };
    enum Result : int32_t
    {
        ResultSucceeded = 0,
        ResultFailed = 1,
        ResultRunning = 4,
        ResultNeverSaved = 5,
    };

    static constexpr const char* c_fileName = "save.dat";

    static Save instance;

    Save();
    ~Save();
    Save(const Save&) = delete;
    Save& operator=(const Save&) = delete;

    // Starts a save with the writer. A save still running gives up its open file (which keeps the
    // old "save.dat") and starts again at the open step.
    bool StartSave(const Writer& writer);
    // One step of the machine; nothing while idle.
    void Update();

    int32_t GetState() const { return m_state; }
    int32_t GetResult() const { return m_result; }
    bool IsDone() const { return m_done; }
    void SetDone(bool done) { m_done = done; }

    // The writer a machine starts with: it writes nothing and fails.
    static bool DefaultSaveCallback(Plinth::File* file);

private:
    void Save_Start();
    void Save_Run();
    void Save_Finish();
    void FinishOnError();
    void DropFile();

    Writer m_writer;
    Plinth::File* m_file = nullptr;
    int32_t m_state = StateIdle;
    int32_t m_result = ResultNeverSaved;
    bool m_done = false;
};

// The save file's blocks, in the order and sizes they take in "save.dat".
namespace SaveFile
{
constexpr uint32_t c_mainSize = 356;
constexpr uint32_t c_additionalSize = 216;
constexpr uint32_t c_achievementSlots = 64;
// "SGAT" on disk: the frame around the level's run state.
constexpr uint32_t c_stateFrame = 0x54414753u;
// The two blocks as the last GameSave_Save filled them (tests read them).
const uint8_t* MainBlock();
const uint8_t* AdditionalBlock();
// The achievement hash in an unlock slot (0 for an empty slot), in the achievements' order.
uint32_t UnlockedAchievementHash(int slot);
} // namespace SaveFile

// Remembers the game and clears the main block. Game::SystemInit.
void GameSave_Init(GameContext& game);
// Fills both blocks from the game, then starts a save with the file's writer. The end of a run.
void GameSave_Save(GameContext& game);
// Finishes a pending save at once; returns as soon as the machine is idle. Pausing and ending.
void GameSave_CloseSave(GameContext& game);
// The file's writer: the layout of "save.dat" into the open file; false as soon as a write or a
// record fails, or without a file or a remembered game.
bool GameSave_WriteFile(Plinth::File* file);

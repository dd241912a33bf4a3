#pragma once

#include "game/core/run_trace.h"

#include <cstdint>
#include <string>
#include <vector>

class GameContext;

// The program's classic runs, in place of the main menu's play button until the menu exists: a
// classic run starts as the menu's new-game press starts one; once the hero's death has resolved
// the end screen is answered in its first frame, "NoButtonPressed" then "ExitScreen"; and when
// the game asks for the main menu (the run has been left) the next run starts.
//
// A scripted demonstration adds a player profile, a timeline of touches, a trace of the run and
// one run only: once the run has been left the process ends. With the host's fixed
// frame interval, the same command gives the same run: the level seeds its random numbers from
// the game's frame counter.
//
// On the road the menu starts the runs and the end screen is the player's: only the touches (while
// a run is played) and the trace (of each run's frames and events) apply there. The profile applies
// in every mode, as the game starts.
//
// Main thread only.
class ClassicRuns
{
public:
    struct Options
    {
        // One run, then the process ends.
        bool once = false;
        // The runs are the road's, started from its menu: nothing here starts or answers them.
        bool road = false;
        // A player profile (the content profile's JSON) in place of the content's; empty keeps it.
        std::string profilePath;
        // The timeline of touches; empty: none.
        std::string touchesPath;
        // Where the trace goes; empty: no trace.
        std::string tracePath;
    };

    // One touch of the timeline: from a frame of the game, a finger down on the left third (jump)
    // or the right third (fire) for a number of frames.
    struct Touch
    {
        int32_t frame = 0;
        bool fire = false;
        int32_t frames = 1;
    };

    struct Timeline
    {
        // The game frame the run starts at (the menu's press): the level's random numbers are
        // seeded from the frame the run is entered at, so this picks the run's level.
        int32_t startFrame = 0;
        std::vector<Touch> touches;
    };

    // The timeline's text: a touch per line, "FRAME left|right [FRAMES]", frames rising (equal
    // frames keep their order), and at most one "start FRAME" line before the touches; "#" starts
    // a comment, blank lines are skipped. False with the line and the reason in error for anything
    // else, leaving the timeline as it was.
    static bool ParseTouches(const std::string& text, Timeline& timeline, std::string& error);

    static ClassicRuns& Get();
    void SetOptions(const Options& options) { m_options = options; }
    const Options& GetOptions() const { return m_options; }

    // After the game's interfaces are filled, in every mode: the profile, the timeline and the
    // trace. False with a message on stderr when one of them cannot be read or made; the runs then
    // do not start.
    bool Prepare();
    // The profile's text, read and vouched for by Prepare; empty without one.
    const std::string& GetProfile() const { return m_profile; }
    // Around the game's frame update: the frame's touches before it; the start of a run, the
    // answer to the death, the trace's frame line and the end of the process after it.
    void BeforeUpdate(GameContext& game);
    void AfterUpdate(GameContext& game);
    // Closes the trace and forgets the runs.
    void End();

    // Runs started and runs left (the play state exited) so far.
    int32_t GetRunsStarted() const { return m_runsStarted; }
    int32_t GetRunsLeft() const { return m_runsLeft; }

private:
    void StartRun(GameContext& game);
    void TraceFrame(GameContext& game);

    // Whether anything of the runs' options applies this frame: everything in the classic runs,
    // and on the road only when touches or a trace were given.
    bool Applies() const;

    Options m_options;
    std::string m_profile;
    bool m_prepared = false;
    Timeline m_timeline;
    size_t m_nextTouch = 0;
    // Fingers down: the id given to the touch device and the frame it lifts at.
    struct Finger
    {
        uint64_t id = 0;
        int32_t upFrame = 0;
        float x = 0.0f;
    };
    std::vector<Finger> m_fingers;
    uint64_t m_nextTouchId = 1;
    RunTrace m_trace;
    int32_t m_runsStarted = 0;
    int32_t m_runsLeft = 0;
    bool m_inRun = false;
    bool m_runEntered = false;
    bool m_deathAnswered = false;
    bool m_finished = false;
};

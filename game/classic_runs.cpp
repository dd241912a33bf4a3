#include "game/classic_runs.h"

#include "engine/platform/linux/application.h"
#include "engine/platform/touch_input_device.h"
#include "game/core/configuration.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/settings.h"
#include "game/core/settings_tree.h"
#include "game/economy/game_economy.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/player.h"
#include "game/run/level.h"
#include "game/run/play_game.h"
#include "game/run/run_scores.h"
#include "online/adapters/local/provider_local.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// Where a finger lands for each control, as a fraction of the view: the middle of its third.
constexpr float c_jumpX = 1.0f / 6.0f;
constexpr float c_fireX = 5.0f / 6.0f;
constexpr float c_touchY = 0.5f;
// More fingers than the game has touch slots are never down at once.
constexpr size_t c_maxFingers = 16;
// How many frames ahead of the first run its screen starts building, as many as the menu's fade gives.
constexpr int32_t c_prepareFrames = 4;
// A hold longer than this is surely a slip of the pen: a minute of game time.
constexpr int32_t c_maxHoldFrames = 3600;
// A start later than this would leave the program idle for minutes.
constexpr int32_t c_maxStartFrame = 36000;

// With the system's reason when the file cannot be read.
bool ReadFile(const std::string& path, std::string& text, std::string& error)
{
    // A folder opens as a stream that only fails once read.
    std::error_code code;
    if (std::filesystem::is_directory(path, code))
    {
        error = "it is a folder";
        return false;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = errno != 0 ? std::strerror(errno) : "it cannot be opened";
        return false;
    }
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    if (in.bad())
    {
        error = "it cannot be read";
        return false;
    }
    return true;
}

bool ParseInt(std::string_view word, int32_t& value)
{
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value, 10);
    return !word.empty() && result.ec == std::errc() && result.ptr == word.data() + word.size();
}

Player* Hero(GameContext& game)
{
    Actor* actor = game.GetPlayer();
    return actor != nullptr && actor->type == ActorPlayer ? static_cast<Player*>(actor) : nullptr;
}
// The screens during a scripted run: the game's own, except that the main menu's effects are
// never ready.
class EffectsHeldScreens : public GameScreens
{
public:
    void Hold(GameScreens& screens)
    {
        if (&screens != this)
            m_screens = &screens;
    }

    bool AreEffectsReady() override { return false; }
    void BackButtonPressed() override { m_screens->BackButtonPressed(); }
    void PlayComponentAnimation(const char* path, const char* animation, bool loop) override
    {
        m_screens->PlayComponentAnimation(path, animation, loop);
    }
    void StopComponentAnimation(const char* path, const char* animation) override
    {
        m_screens->StopComponentAnimation(path, animation);
    }
    bool IsComponentAnimationPlaying(const char* path, const char* animation) override
    {
        return m_screens->IsComponentAnimationPlaying(path, animation);
    }
    bool HasComponent(const char* path) override { return m_screens->HasComponent(path); }
    bool IsComponentEnabled(const char* path) override { return m_screens->IsComponentEnabled(path); }
    void EnableComponent(const char* path) override { m_screens->EnableComponent(path); }
    void MoveComponentToAnchor(const char* path, const char* anchorPath) override
    {
        m_screens->MoveComponentToAnchor(path, anchorPath);
    }
    void FireComponentTrigger(const char* path, const char* trigger) override
    {
        m_screens->FireComponentTrigger(path, trigger);
    }
    bool BindMenuActor(const char* anchorPath, Actor* actor) override
    {
        return m_screens->BindMenuActor(anchorPath, actor);
    }
    void ShowActorInComponent(const char* path, Actor* actor, int trail) override
    {
        m_screens->ShowActorInComponent(path, actor, trail);
    }
    void RegisterScriptCallbacks() override { m_screens->RegisterScriptCallbacks(); }
    void UpdateActions() override { m_screens->UpdateActions(); }
    AchievementBanner* CreateAchievementBanner(const std::string& name, int score,
                                               const Plinth::SmartPtr<Plinth::Texture2D>& icon) override
    {
        return m_screens->CreateAchievementBanner(name, score, icon);
    }
    void CreateInGameScreen(Level& level) override { m_screens->CreateInGameScreen(level); }
    void DestroyInGameScreen(Level& level) override { m_screens->DestroyInGameScreen(level); }
    void PrepareInGameScreen() override { m_screens->PrepareInGameScreen(); }
    void ShowInGameScreen(GameContext& game) override { m_screens->ShowInGameScreen(game); }
    void UpdateInGameScreen(GameContext& game) override { m_screens->UpdateInGameScreen(game); }
    void UnloadInGameScreen() override { m_screens->UnloadInGameScreen(); }
    void OnBuyAmmoPaid(GameContext& game) override { m_screens->OnBuyAmmoPaid(game); }
    void StartHUD() override { m_screens->StartHUD(); }
    void ClearHUD() override { m_screens->ClearHUD(); }
    void UpdateHUD(GameContext& game) override { m_screens->UpdateHUD(game); }
    void DrawHUD(GameContext& game) override { m_screens->DrawHUD(game); }
    void ResetHUD() override { m_screens->ResetHUD(); }
    void SetHUDUpdateEnabled(bool enabled) override { m_screens->SetHUDUpdateEnabled(enabled); }
    void CreateEndRunScreen(Level& level) override { m_screens->CreateEndRunScreen(level); }
    void DestroyEndRunScreen(Level& level) override { m_screens->DestroyEndRunScreen(level); }
    void PrepareEndRunScreen() override { m_screens->PrepareEndRunScreen(); }
    void DisplayEndRunScreen() override { m_screens->DisplayEndRunScreen(); }
    void UnloadEndRunScreen() override { m_screens->UnloadEndRunScreen(); }
    void UpdateEndRunScreen(GameContext& game) override { m_screens->UpdateEndRunScreen(game); }
    bool InvokeEndRunTrigger(const char* trigger) override { return m_screens->InvokeEndRunTrigger(trigger); }
    bool PlayEndRunCollect() override { return m_screens->PlayEndRunCollect(); }
    bool DoTutorialEndScreen() override { return m_screens->DoTutorialEndScreen(); }
    void DisableComponent(const char* path) override { m_screens->DisableComponent(path); }

private:
    GameScreens* m_screens = nullptr;
};
} // namespace

bool ClassicRuns::ParseTouches(const std::string& text, Timeline& timeline, std::string& error)
{
    Timeline parsed;
    bool startGiven = false;
    int32_t lastFrame = 0;
    size_t lineStart = 0;
    for (int lineNumber = 1; lineStart < text.size(); ++lineNumber)
    {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const size_t comment = line.find('#');
        if (comment != std::string_view::npos)
            line = line.substr(0, comment);
        std::string_view words[4];
        int count = 0;
        size_t at = 0;
        while (at < line.size())
        {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
                ++at;
            const size_t begin = at;
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')
                ++at;
            if (at == begin)
                continue;
            if (count == 4)
            {
                count = 5;
                break;
            }
            words[count++] = line.substr(begin, at - begin);
        }
        if (count == 0)
            continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        Touch touch;
        if (words[0] == "start")
        {
            if (count != 2 || startGiven || !parsed.touches.empty() ||
                !ParseInt(words[1], parsed.startFrame) || parsed.startFrame < 0 ||
                parsed.startFrame > c_maxStartFrame)
            {
                error = where + "expected one \"start FRAME\" (0 to " + std::to_string(c_maxStartFrame) +
                        ") before the touches";
                return false;
            }
            startGiven = true;
            continue;
        }
        if (count < 2 || count > 3)
        {
            error = where + "expected FRAME left|right [FRAMES]";
            return false;
        }
        if (!ParseInt(words[0], touch.frame) || touch.frame < 0)
        {
            error = where + "the frame is not a whole number of 0 or more";
            return false;
        }
        if (touch.frame < lastFrame)
        {
            error = where + "the frames go back";
            return false;
        }
        if (words[1] == "left")
            touch.fire = false;
        else if (words[1] == "right")
            touch.fire = true;
        else
        {
            error = where + "the side is left or right, not \"" + std::string(words[1]) + "\"";
            return false;
        }
        if (count == 3 &&
            (!ParseInt(words[2], touch.frames) || touch.frames < 1 || touch.frames > c_maxHoldFrames))
        {
            error = where + "the frames held are a whole number from 1 to " + std::to_string(c_maxHoldFrames);
            return false;
        }
        lastFrame = touch.frame;
        parsed.touches.push_back(touch);
    }
    timeline = std::move(parsed);
    return true;
}

ClassicRuns& ClassicRuns::Get()
{
    static ClassicRuns s_runs;
    return s_runs;
}

bool ClassicRuns::Prepare()
{
    m_prepared = false;
    m_profile.clear();
    if (!m_options.profilePath.empty())
    {
        std::string text;
        std::string error;
        if (!ReadFile(m_options.profilePath, text, error))
        {
            std::fprintf(stderr, "grave-runner: the player profile %s cannot be read (%s)\n",
                         m_options.profilePath.c_str(), error.c_str());
            return false;
        }
        // The local provider takes the profile as the player's state when it starts.
        if (!Plinth::Provider_Local::IsProfile(text))
        {
            std::fprintf(stderr,
                         "grave-runner: the player profile %s is not well-formed JSON, or not an object\n",
                         m_options.profilePath.c_str());
            return false;
        }
        m_profile = std::move(text);
    }
    m_timeline = Timeline();
    m_nextTouch = 0;
    if (!m_options.touchesPath.empty())
    {
        std::string text;
        std::string error;
        if (!ReadFile(m_options.touchesPath, text, error))
        {
            std::fprintf(stderr, "grave-runner: the touches %s cannot be read (%s)\n",
                         m_options.touchesPath.c_str(), error.c_str());
            return false;
        }
        if (!ParseTouches(text, m_timeline, error))
        {
            std::fprintf(stderr, "grave-runner: %s %s\n", m_options.touchesPath.c_str(), error.c_str());
            return false;
        }
        // The road's menu starts its runs when it is tapped: a start frame would go unheeded.
        if (m_options.road && m_timeline.startFrame != 0)
        {
            std::fprintf(stderr,
                         "grave-runner: %s has a \"start\" line, which only the classic runs follow: on the "
                         "road the menu starts the runs\n",
                         m_options.touchesPath.c_str());
            return false;
        }
    }
    if (!m_options.tracePath.empty())
    {
        if (!m_trace.Open(m_options.tracePath.c_str()))
        {
            std::fprintf(stderr, "grave-runner: the trace %s cannot be written\n",
                         m_options.tracePath.c_str());
            return false;
        }
        // The road's trace listens only while a run is played (BeforeUpdate).
        if (!m_options.road)
            SetRunTraceSink(&m_trace);
    }
    if (m_options.once)
    {
        // A scripted run must not depend on the sound output's clock: whether an effect still
        // plays (and so whether another copy may start) would follow the machine's speed. Its
        // effects are asked for, and traced, but none plays.
        static EffectsHeldScreens s_screens;
        s_screens.Hold(GetGameScreens());
        SetGameScreens(&s_screens);
    }
    m_fingers.reserve(c_maxFingers);
    m_prepared = true;
    return true;
}

void ClassicRuns::StartRun(GameContext& game)
{
    // What the main menu's new-game press does for a classic run: the classic settings force no
    // weapon, the run is no daily event, and the level settings are the online settings' "classic".
    const Json::Value& settings = GameOnlineSettings();
    const Json::Value& classic = settings.isObject() ? settings["classic"] : Json::Value::nullSingleton();
    if (!classic.isObject() || !classic.isMember("ForceWeapon"))
        Settings::FORCE_WEAPON = -1.0f;
    if (Player::defaultWeapon == -1)
        Player::defaultWeapon = 0;
    game.SetEventRun(false);
    ConfigurationManager::m_levelSettings = MakeSettingsTree(classic);
    GamePostFirstDiscoveryEvent(64);
    // The menu's start of the run.
    GamePostFirstDiscoveryEvent(2);
    game.SetTask(GameContext::StatePlayGame);
    ++m_runsStarted;
    m_inRun = true;
    m_runEntered = false;
    m_deathAnswered = false;
}

bool ClassicRuns::Applies() const
{
    return m_prepared && !m_finished &&
           (!m_options.road || !m_options.touchesPath.empty() || !m_options.tracePath.empty());
}

void ClassicRuns::BeforeUpdate(GameContext& game)
{
    if (!Applies())
        return;
    // The game counts the frame at the start of its update.
    const int32_t frame = game.GetFrameCounter() + 1;
    m_trace.SetFrame(frame);
    // The road's state switches happen after the frame's update, so the state entered now holds for
    // the whole update: its runs get the touches and are traced; the menu gets neither.
    const bool playing = game.GetEnteredState() == GameContext::StatePlayGame;
    if (m_options.road && m_trace.IsOpen())
        SetRunTraceSink(playing ? &m_trace : nullptr);

    // The first run waits for the timeline's start; later ones start at once. The run's screen is
    // built on a worker in the frames before, as behind the menu's fade.
    if (!m_options.road && !m_inRun && !playing && m_runsStarted == 0 &&
        frame + c_prepareFrames >= m_timeline.startFrame)
        PlayGame::PrepareRun();
    if (!m_options.road && !m_inRun && !playing && (m_runsStarted > 0 || frame >= m_timeline.startFrame))
        StartRun(game);

    Plinth::TouchInputDevice* device = Plinth::TouchInputDevice::GetInstance();
    if (device == nullptr)
        return;
    // Fingers that have been down long enough lift; held ones report again, as a finger at rest
    // does on the device.
    for (size_t i = 0; i < m_fingers.size();)
    {
        const Finger& finger = m_fingers[i];
        const bool down = frame < finger.upFrame;
        device->TouchEventRecieved(finger.id, down, finger.x, c_touchY, 0.0f);
        if (down)
        {
            ++i;
            continue;
        }
        m_fingers[i] = m_fingers.back();
        m_fingers.pop_back();
    }
    const std::vector<Touch>& touches = m_timeline.touches;
    while (m_nextTouch < touches.size() && touches[m_nextTouch].frame <= frame)
    {
        const Touch& touch = touches[m_nextTouch++];
        if (touch.frame < frame || m_fingers.size() >= c_maxFingers || (m_options.road && !playing))
            continue;
        Finger finger;
        finger.id = m_nextTouchId++;
        finger.upFrame = frame + touch.frames;
        finger.x = touch.fire ? c_fireX : c_jumpX;
        device->TouchEventRecieved(finger.id, true, finger.x, c_touchY, 0.0f);
        m_fingers.push_back(finger);
    }
}

void ClassicRuns::AfterUpdate(GameContext& game)
{
    if (!Applies())
        return;
    if (m_options.road)
    {
        if (game.GetEnteredState() == GameContext::StatePlayGame)
            TraceFrame(game);
        return;
    }
    if (m_inRun && m_runEntered && game.GetEnteredState() != GameContext::StatePlayGame)
    {
        // The play state has been left: the run is over, and the next one starts in the next frame.
        m_inRun = false;
        ++m_runsLeft;
        if (!m_options.once)
            PlayGame::PrepareRun();
        if (m_options.once)
        {
            m_finished = true;
            m_trace.Close();
            SetRunTraceSink(nullptr);
            if (Plinth::Linux::Application* application = Plinth::Linux::Application::GetShared())
                application->RequestTermination();
            return;
        }
    }
    if (game.GetEnteredState() != GameContext::StatePlayGame)
        return;
    if (m_inRun && !m_runEntered)
    {
        // Where the run's game frames stand among the host's frames (a saved frame is named by
        // the host's number).
        m_runEntered = true;
        const Plinth::Linux::Application* application = Plinth::Linux::Application::GetShared();
        std::fprintf(
            stderr, "grave-runner: classic run %d entered at game frame %d, host frame %llu\n", m_runsStarted,
            game.GetFrameCounter(),
            static_cast<unsigned long long>(application != nullptr ? application->GetFrameNumber() : 0));
    }
    Level* level = game.GetLevel();
    if (level != nullptr && !m_deathAnswered && level->IsDeathDialogShown())
    {
        // The death dialog is answered in its first frame as its buttons would be: no revive, then
        // leave the screen (which leaves at once, without waiting for the coins to roll). Without
        // the screen's triggers the level is answered directly, so a run always ends.
        m_deathAnswered = true;
        GameScreens& screens = GetGameScreens();
        if (!screens.InvokeEndRunTrigger("NoButtonPressed"))
            level->OnNoRevivePressed(game);
        if (!screens.InvokeEndRunTrigger("ExitScreen"))
            level->ExitLevel(game);
    }
    TraceFrame(game);
}

void ClassicRuns::TraceFrame(GameContext& game)
{
    if (!m_trace.IsOpen())
        return;
    RunTraceFrame line;
    line.frame = game.GetFrameCounter();
    line.step = game.m_fixedStep;
    if (const Level* level = game.GetLevel())
    {
        line.scroll = level->GetScrollPosition().x;
        line.speed = level->Velocity();
        line.distance = level->GetAbsoluteDistance();
        line.environment = level->GetEnvironment();
        line.mode = level->GetMode();
    }
    if (const Player* hero = Hero(game))
    {
        line.heroState = hero->currentState;
        line.x = hero->position.x;
        line.y = hero->position.y;
        line.lives = hero->lives;
        line.weapon = hero->weapon.type;
        line.rounds = hero->weapon.roundCount;
    }
    line.score = GetCurrentScore(game);
    line.coins = Coin::RunCurrency(0);
    m_trace.WriteFrame(line);
}

void ClassicRuns::End()
{
    if (g_runTraceSink == &m_trace)
        SetRunTraceSink(nullptr);
    m_trace.Close();
    m_fingers.clear();
    m_profile.clear();
    m_prepared = false;
}

// Becoming active again, as the host reports it to the application delegate, with a live audio output
// that an interruption stopped: the output resumes only after the game and everything on the
// become-active list have heard of the activation, and it resumes even when the view controller had
// nothing to un-pause.

#include "engine/audio/openal_mixer_out.h"
#include "engine/core/thread.h"
#include "engine/platform/app_events.h"
#include "engine/platform/audio_session.h"
#include "engine/platform/linux/audio_session_linux.h"
#include "engine/shell/plinth_app_delegate.h"
#include "engine/shell/plinth_game.h"
#include "engine/shell/plinth_view_controller.h"
#include "engine/shell/system_manager.h"
#include "tests/fake_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> g_trace;
const Plinth::Audio::OpenALMixerOut* g_output = nullptr;

std::string AudioState()
{
    if (g_output == nullptr)
        return "none";
    switch (g_output->GetInterruptionState())
    {
    case Plinth::Audio::OpenALMixerOut::c_running:
        return "running";
    case Plinth::Audio::OpenALMixerOut::c_interruptionBegun:
        return "interrupting";
    case Plinth::Audio::OpenALMixerOut::c_interrupted:
        return "interrupted";
    default:
        return "resuming";
    }
}

void Trace(const std::string& step)
{
    g_trace.push_back(step + " audio=" + AudioState());
}

class ActivationGame : public Plinth::PlinthGame
{
public:
    void CreateFileSystems(const char*, const char*, const char*, const char*) override {}
    using Plinth::PlinthGame::CreateFileSystems;
    void SystemInit(int, const char**) override { SystemManager::m_instance.Init(); }
    void GameInit(int, const char**) override {}
    void UpdateBundleManager(float) override {}
    void Update(float) override {}
    void Draw(float) override {}
    void Paused() override { Trace("Paused"); }
    void UnPaused() override { Trace("UnPaused"); }
    void End() override {}
    bool WantsBackgroundFrames() override { return false; }
};

void OnBecome()
{
    Trace("event become");
}
void OnBecomeLast()
{
    Trace("event become, last listener");
}

// The platform's thread raises it and is held until the mixer thread let the device go.
void BeginInterruption()
{
    std::thread platform(
        [] {
            Plinth::LinuxAudioSession::RaiseInterruption(
                Plinth::AudioSession::kAudioSessionBeginInterruption);
        });
    platform.join();
}

bool WaitForRunning()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (g_output->GetInterruptionState() != Plinth::Audio::OpenALMixerOut::c_running)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class RegisterActivationGame : public ::testing::Environment
{
public:
    void SetUp() override { Plinth::PlinthGame::SetInstance(new ActivationGame()); }
};
::testing::Environment* const g_registerActivationGame =
    ::testing::AddGlobalTestEnvironment(new RegisterActivationGame);
} // namespace

TEST(ShellAudioActivation, TheOutputResumesAfterTheBecomeActiveList)
{
    // No device is needed: without one the output thread still runs and follows the session.
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    char pattern[] = "/tmp/shell-audio-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(nullptr, made);
    const std::string root = made;

    Plinth::AppEvents* events = Plinth::AppEvents::GetInstance();
    events->OnBecomeActive.Add(&OnBecome);
    events->OnBecomeActive.Add(&OnBecomeLast);
    PlinthAppDelegate delegate;
    FakeView view;
    {
        PlinthViewController controller;
        controller.setFolders((root + "/bundle").c_str(), (root + "/documents").c_str(),
                              (root + "/caches").c_str());
        ASSERT_TRUE(delegate.didFinishLaunchingWithOptions(nullptr));
        controller.viewDidLoad(&view);
        // The launch image is drawn once before the first update starts everything up.
        controller.draw();
        controller.update();
        ASSERT_TRUE(delegate.isGameInitialised());

        Plinth::SmartPtr<Plinth::Audio::AudioMixerOut> output = Plinth::GetAudioOutputMixer(44100);
        g_output = static_cast<const Plinth::Audio::OpenALMixerOut*>(output.GetPtr());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (g_output->GetPasses() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));

        // Paused, then interrupted; the activation reaches the game and every listener while the
        // output is still interrupted, and the output resumes once the delegate is done.
        delegate.applicationWillResignActive();
        BeginInterruption();
        EXPECT_EQ("interrupted", AudioState());
        g_trace.clear();
        delegate.applicationDidBecomeActive();
        EXPECT_EQ((std::vector<std::string>{"UnPaused audio=interrupted", "event become audio=interrupted",
                                            "event become, last listener audio=interrupted"}),
                  g_trace);
        EXPECT_NE("interrupted", AudioState());
        EXPECT_TRUE(WaitForRunning());

        // An interruption while the application stayed active: the view controller has nothing to
        // un-pause and tells no one, but the output still resumes.
        BeginInterruption();
        EXPECT_EQ("interrupted", AudioState());
        g_trace.clear();
        delegate.applicationDidBecomeActive();
        EXPECT_TRUE(g_trace.empty());
        EXPECT_NE("interrupted", AudioState());
        EXPECT_TRUE(WaitForRunning());

        g_output = nullptr;
        output.Clear();
        delegate.applicationWillTerminate();
    }
    events->OnBecomeActive.Remove(&OnBecome);
    events->OnBecomeActive.Remove(&OnBecomeLast);
    std::system(("rm -rf " + root).c_str());
}

#pragma once

// What the social kit's tests and its users' tests share: a temporary key store, the kit's
// session, answers, queue and app switches started afresh, a fixed clock, the pump, and the
// sign-in dialog answered.

#include "engine/core/test_temp_folder.h"
#include "engine/platform/key_store.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_test_support.h"
#include "engine/platform/kits/social/graph.h"
#include "engine/platform/kits/social/session.h"
#include "engine/platform/kits/social/social_sandbox.h"
#include "engine/platform/linux/app_switch.h"
#include "engine/platform/linux/dialog_presenter.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace Plinth
{
namespace Testing
{
class SocialSandboxScope
{
public:
    static constexpr int64_t c_now = 1800000000;

    SocialSandboxScope()
    {
        KeyStoreHost::SetDocumentsFolder(m_folder.Path().c_str());
        Kits::Social::SetNowForTesting(c_now);
        Start();
    }
    ~SocialSandboxScope()
    {
        Relaunch();
        Kits::Social::SetNowForTesting(0);
        KeyStoreHost::SetDocumentsFolder(nullptr);
    }
    SocialSandboxScope(const SocialSandboxScope&) = delete;
    SocialSandboxScope& operator=(const SocialSandboxScope&) = delete;

    // A new launch over the same key store: what the session held in memory is gone.
    void Relaunch()
    {
        while (Linux::DialogPresenter::Get().IsPresenting())
            Linux::DialogPresenter::Get().Answer(0);
        Start();
    }

    void Answer(const Kits::Social::SocialAnswers& answers) { Kits::Social::SocialSandbox::Get().SetAnswers(answers); }
    void Login(const char* word)
    {
        Kits::Social::SocialAnswers answers;
        answers.login = word;
        Answer(answers);
    }

    // The sign-in dialog's button: 0 Cancel, 1 Log In. False when no dialog is up.
    static bool Press(int button) { return PressSandboxDialog(button); }
    static void Pump(int times = 1) { PumpSandboxesTimes(times); }
    // Pumps at about a millisecond until done says so; bounded in time.
    template <typename Done>
    static bool PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::milliseconds(8000))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            Kits::PumpSandboxes();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The focus changes asked so far, oldest first: true for away.
    static std::vector<bool> TakeSwitches() { return TakeAppSwitches(); }

private:
    void Start()
    {
        Kits::Social::ResetGraphForTesting();
        Kits::MainQueue::Get().Clear();
        Kits::SandboxAnswers::Get().Clear();
        Kits::Social::SocialSandbox::Get().Reset();
        Linux::ClearAppSwitches();
        Kits::Social::Session::ResetForTesting();
    }

    TempFolder m_folder{"social-kit"};
};
} // namespace Testing
} // namespace Plinth

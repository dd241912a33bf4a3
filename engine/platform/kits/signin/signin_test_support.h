#pragma once

// What the sign-in kit's tests and its users' tests share: a temporary key store, the client,
// answers, queue, app switches and held URL started afresh, the pump, and the consent dialog
// answered.

#include "engine/core/test_temp_folder.h"
#include "engine/platform/app_events.h"
#include "engine/platform/key_store.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/signin/sign_in.h"
#include "engine/platform/kits/signin/signin_sandbox.h"
#include "engine/platform/linux/app_switch.h"
#include "engine/platform/linux/dialog_presenter.h"

#include <string>
#include <vector>

namespace Plinth
{
namespace Testing
{
class SignInSandboxScope
{
public:
    static constexpr const char* c_bundleId = "net.graverunner.game";

    SignInSandboxScope()
    {
        KeyStoreHost::SetDocumentsFolder(m_folder.Path().c_str());
        Start();
    }
    ~SignInSandboxScope()
    {
        Start();
        KeyStoreHost::SetDocumentsFolder(nullptr);
    }
    SignInSandboxScope(const SignInSandboxScope&) = delete;
    SignInSandboxScope& operator=(const SignInSandboxScope&) = delete;

    // A new launch over the same key store: what the client held in memory is gone.
    void Relaunch() { Start(); }

    void Answer(const Kits::SignIn::SignInAnswers& answers) { Kits::SignIn::SignInSandbox::Get().SetAnswers(answers); }
    void Outcome(const char* word)
    {
        Kits::SignIn::SignInAnswers answers;
        answers.outcome = word;
        Answer(answers);
    }

    // The consent dialog's button: 0 Cancel, 1 Allow. False when no dialog is up.
    static bool Press(int button) { return Linux::DialogPresenter::Get().Answer(button); }
    static void Pump(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            Kits::PumpSandboxes();
    }
    // The focus changes asked so far, oldest first: true for away.
    static std::vector<bool> TakeSwitches()
    {
        std::vector<bool> taken;
        for (bool away = false; Linux::TakeAppSwitch(away);)
            taken.push_back(away);
        return taken;
    }

private:
    static void Start()
    {
        while (Linux::DialogPresenter::Get().IsPresenting())
            Linux::DialogPresenter::Get().Answer(0);
        Kits::MainQueue::Get().Clear();
        Kits::SandboxAnswers::Get().Clear();
        Kits::SignIn::SignInSandbox::Get().Reset();
        Kits::SignIn::SetApplicationUrlOpener(nullptr);
        Linux::ClearAppSwitches();
        Kits::SignIn::Client::ResetForTesting();
        Kits::SignIn::Settings settings;
        settings.clientId = "sandbox";
        settings.scopes = {"https://www.googleapis.com/auth/plus.login"};
        settings.bundleIdentifier = c_bundleId;
        Kits::SignIn::Client::Shared().SetSettings(settings);
        HandleOpenURL::s_url.clear();
        HandleOpenURL::s_sourceApp.clear();
    }

    TempFolder m_folder{"signin-kit"};
};
} // namespace Testing
} // namespace Plinth

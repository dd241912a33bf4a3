/*
 * Carries the fixture that the provider's tests derive from. SetUp and TearDown keep user defaults
 * and forced reachability from passing between tests, while Launch builds the service manager and
 * the provider anew within a test. A test calls Launch first, since Provider and Player ask the
 * manager that Launch has started. Settle lets outstanding answers finish and has to run before
 * anything they refer to goes away.
 */
#pragma once

// Test support for the game network's provider: a fresh service manager over a written provider
// configuration, the kit's sandbox over private folders, and a presenter that records the views.

#include "engine/platform/kits/defaults/user_defaults.h"
#include "engine/platform/kits/gamekit/game_kit.h"
#include "engine/platform/kits/gamekit/gamekit_test_support.h"
#include "engine/platform/linux/network_reachability.h"
#include "engine/services/providers/gamecenter/provider_gamecenter.h"
#include "engine/services/services_test_support.h"

#include <string>
#include <vector>

namespace Plinth
{
namespace Testing
{
// Records what is shown; the test answers the views itself.
class RecordingPresenter : public Kits::GameKit::IViewPresenter
{
public:
    void Present(Kits::GameKit::ViewController* view) override { shown.push_back(view); }
    void Dismiss(Kits::GameKit::ViewController* view) override
    {
        // Drops every entry for the view; a view that was not recorded changes nothing.
        shown.erase(std::remove(shown.begin(), shown.end(), view), shown.end());
    }
    std::vector<Kits::GameKit::ViewController*> shown;
};

class GameCenterTest : public ServicesTest
{
protected:
    static constexpr const char* c_config =
        "<provider><ILoginService/><IAchievementService>"
        "<achievement id=\"a\" name=\"A\" providerID=\"gc_a\" range=\"3\"/>"
        "<achievement id=\"b\" name=\"B\" providerID=\"gc_b\" range=\"5\"/>"
        "<achievement id=\"c\" name=\"C\" providerID=\"gc_c\"/>"
        "</IAchievementService><ILeaderboardService>"
        "<leaderboard id=\"CLASSIC_SPRINT\" providerID=\"gc_classic_sprint\" displayText=\"Classic Sprint\"/>"
        "<leaderboard id=\"WRAITHWARDEN\" providerID=\"gc_wraith_warden\" displayText=\"Wraithwarden\"/>"
        "</ILeaderboardService></provider>";

    void SetUp() override
    {
        ServicesTest::SetUp();
        Kits::UserDefaults::Standard().Reset();
        // Tests run with a forced reachability, so the state of the machine's own network does not
        // decide their result.
        Linux::ClearForcedReachability();
        Linux::SetForcedReachability(1);
    }
    void TearDown() override
    {
        // A presenter made in the test body is gone by now, so the kit's pointer to it is cleared
        // before Settle lets late answers run.
        Kits::GameKit::SetViewPresenter(nullptr);
        m_sandbox.Settle();
        ServicesTest::TearDown();
        Kits::UserDefaults::Standard().Reset();
        Linux::ClearForcedReachability();
    }

    // A new launch: the manager, the provider and the kit start again; the files stay.
    void Launch(const std::string& config = c_config, const char* answers = "{}")
    {
        // Answers still on their way finish while the old services exist; only then does the
        // manager drop them.
        m_sandbox.Settle();
        Manager().Reset();
        ServiceConfiguration::SetResolverFactory([](bool) -> IRemoteConfigurationResolver* { return nullptr; });
        std::string error;
        EXPECT_TRUE(Kits::SandboxAnswers::Get().Parse(answers, error)) << error;
        Kits::GameKit::Sandbox::Get().Reset();
        Kits::UserDefaults::Standard().Reset();
        // Written before InitialiseProviders, because the services read their elements from the
        // configuration while they initialise.
        Write("xml/Services/Provider_GameCenter.xml", config);
        Start();
        ServiceProviders::RegisterProvider_GameCenter();
        Manager().InitialiseProviders();
        m_sandbox.Settle();
    }
    Provider_GameCenter* Provider() const
    {
        // The cast is unchecked and relies on the provider's name being its own; a null result
        // stays null.
        return static_cast<Provider_GameCenter*>(
            ServiceManager::GetInstance()->FindProvider(Provider_GameCenter::GetStaticProviderName()));
    }
    User* Player() const { return ServiceManager::GetDefaultUser(); }
    void Settle() { m_sandbox.Settle(); }

    // As a member it exists before SetUp and outlives TearDown, so both Launch and TearDown can
    // settle it.
    GameKitSandboxFixture m_sandbox{GAMEKIT_CONTENT_SOURCE};
};
} // namespace Testing
} // namespace Plinth

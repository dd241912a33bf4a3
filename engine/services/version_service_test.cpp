/*
 * Fires the main-menu and in-game events and the app's background and foreground calls at a
 * version service whose verdict each test sets, then reads the outcome from the dialog presenter,
 * the service flags and a file of opened addresses. A shell script stands in for the URL opener
 * and writes that file. Time comes from one counter that tests push forward by hand, so day and
 * minute limits are crossed without waiting. The fixture adds its service after Start and must
 * take it out of the backend before deleting it.
 */
#include "engine/services/providers/provider_default.h"

#include "engine/core/event.h"
#include "engine/platform/app_events.h"
#include "engine/platform/dialog.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/platform/linux/open_url.h"
#include "engine/services/services_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace Plinth;
using namespace Plinth::Testing;
using Linux::DialogPresenter;

namespace
{
// Seconds, shared by the whole program and not reset between tests, so a test may rely only on the
// differences it adds.
long long s_now = 1000000;
long long Now()
{
    return s_now;
}

// The verdict and store address as a test sets them; the rest is the real service.
class SteeredVersionService : public DefaultVersionService
{
public:
    // The tests pin what a verdict leads to: 1 a soft dialog, 2 a soft dialog with services held
    // back, 3 a forced dialog at the main menu, 0 and 4 no dialog.
    int GetVersionUpdate() const override { return m_status; }
    // The pointer is into m_url, so it holds only until that string is next changed.
    const char* GetStoreUrl() const override { return m_url.empty() ? nullptr : m_url.c_str(); }
    int m_status = 0;
    std::string m_url;
};

class VersionService : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        DefaultVersionService::SetClock(&Now);
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/plinth_version_url_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        const std::string script = m_folder + "/opener";
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it can be run. It appends one line per call, which lets Opened() show how often
        // an address was opened.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_folder << "/opened.txt'\n";
        // A file made by ofstream has no execute bit, and the opener has to be executable.
        chmod(script.c_str(), 0700);
        Linux::SetUrlOpenerProgram(script);
        Start();
        m_service = new SteeredVersionService();
        m_service->SetInitialised(true);
        Backend().AddService<IVersionService>(m_service);
    }
    void TearDown() override
    {
        // Cleared before the dialogs are answered: with verdict 3 a forced dialog comes straight
        // back after its answer, and with an address set the answer would start another opener.
        m_service->m_status = 0;
        m_service->m_url.clear();
        // Bounded, so a dialog that keeps returning cannot hang the tear-down.
        for (int i = 0; i < 10 && DialogPresenter::Get().IsPresenting(); ++i)
            DialogPresenter::Get().Answer(0);
        Backend().RemoveService<IVersionService>(m_service);
        delete m_service;
        // Waits up to two seconds (200 times 10 ms) for running openers, because they write into
        // the folder removed below.
        for (int i = 0; i < 200 && Linux::ReapUrlOpeners() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Linux::SetUrlOpenerProgram("");
        std::filesystem::remove_all(m_folder);
        DefaultVersionService::SetClock(nullptr);
        ServicesTest::TearDown();
    }

    static void MainMenu() { Event("OnMainMenu").Trigger(); }
    static void InGameCheck() { Event("OnInGameCheck").Trigger(); }

    // "<title>|<message>|<buttons>" of the dialog on screen, or "none".
    static std::string Shown()
    {
        if (!DialogPresenter::Get().IsPresenting())
            return "none";
        const Linux::DialogRequest& r = DialogPresenter::Get().GetPresented();
        std::string out = r.m_title + "|" + r.m_message + "|" + std::to_string(r.m_buttonCount);
        return out;
    }

    std::string Opened()
    {
        // The opener is a separate process, so its file can be read only once it has finished. If
        // nothing was opened the file does not exist and the result is an empty string.
        for (int i = 0; i < 200 && Linux::ReapUrlOpeners() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(m_folder + "/opened.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string m_folder;
    SteeredVersionService* m_service = nullptr;
};

// Title and message are the same marker in both kinds, so only the button count tells a soft
// dialog from a forced one.
const std::string c_soft = "STRING_NOT_FOUND|STRING_NOT_FOUND|2";
const std::string c_forced = "STRING_NOT_FOUND|STRING_NOT_FOUND|1";
} // namespace

TEST_F(VersionService, ASoftDialogAtMostOnceADayAndAgainADayAfterAskLater)
{
    m_service->m_status = 1;
    MainMenu();
    EXPECT_EQ(Shown(), c_soft); // no string table: every text is the marker
    MainMenu();                 // while it is open: nothing
    EXPECT_TRUE(m_service->IsShowingDialog());
    ASSERT_TRUE(DialogPresenter::Get().Answer(1)); // ask later
    EXPECT_EQ(Shown(), "none");

    s_now += 3600;
    MainMenu();
    EXPECT_EQ(Shown(), "none");
    // Brings the time since the dialog to 86399 seconds, one short of a day; the next step of 1
    // reaches 86400, where the dialog is due again.
    s_now += 86400 - 3600 - 1;
    MainMenu();
    EXPECT_EQ(Shown(), "none");
    s_now += 1;
    MainMenu();
    EXPECT_EQ(Shown(), c_soft);
    // Download without a store address opens nothing and only closes the dialog.
    ASSERT_TRUE(DialogPresenter::Get().Answer(0));
    EXPECT_EQ(Shown(), "none");
    EXPECT_EQ(Opened(), "");
    EXPECT_TRUE(m_service->AreServicesOn());
}

TEST_F(VersionService, ARequiredUpdateForcesAtTheMainMenuButNotInGame)
{
    m_service->m_status = 3;
    m_service->m_url = "https://store.example.test/app";
    InGameCheck();
    EXPECT_EQ(Shown(), c_soft); // the offline soft dialog
    EXPECT_FALSE(m_service->AreServicesOn());
    ASSERT_TRUE(DialogPresenter::Get().Answer(1));
    s_now += 3600;
    InGameCheck();
    EXPECT_EQ(Shown(), "none"); // once per day

    // Only an hour after the soft dialog, so the once-a-day limit does not hold back the forced
    // one.
    MainMenu();
    EXPECT_EQ(Shown(), c_forced);
    ASSERT_TRUE(DialogPresenter::Get().Answer(0));
    // Back at once, and the store address opened.
    EXPECT_EQ(Shown(), c_forced);
    // One line only: the address is opened by the answer, not by the dialog's return.
    EXPECT_EQ(Opened(), "https://store.example.test/app\n");
}

TEST_F(VersionService, HeldBackServicesAreEveryOneButTheVersionServices)
{
    auto* provider = new RecordingProvider(&Backend(), "P");
    auto* board = provider->Offer(new RecordingLeaderboardService("P"));
    auto* otherVersion = provider->Offer(new RecordingVersionService("P"));
    Manager().AddProvider(provider);
    Manager().InitialiseProviders();
    ASSERT_TRUE(board->IsEnabled());

    m_service->m_status = 2;
    MainMenu();
    EXPECT_EQ(Shown(), c_soft);
    // Both the provider's own flag and its leaderboard go off, while the version services stay on,
    // so a later check can still lift the hold.
    EXPECT_FALSE(board->IsEnabled());
    EXPECT_FALSE(provider->IsEnabled());
    EXPECT_TRUE(otherVersion->IsEnabled());
    EXPECT_TRUE(m_service->IsEnabled());
    ASSERT_TRUE(DialogPresenter::Get().Answer(1));

    m_service->m_status = 0;
    MainMenu();
    EXPECT_EQ(Shown(), "none");
    EXPECT_TRUE(board->IsEnabled());
    EXPECT_TRUE(provider->IsEnabled());

    // Any other answer changes nothing.
    m_service->m_status = 4;
    MainMenu();
    EXPECT_EQ(Shown(), "none");
    EXPECT_TRUE(board->IsEnabled());
}

TEST_F(VersionService, AReturnAfterMoreThanFiveMinutesChecksAgain)
{
    m_service->m_status = 3;
    AppEvents::GetInstance()->OnEnterBackground();
    // 299 seconds is under the five minutes and 301 is over; exactly 300 is left untested.
    s_now += 299;
    AppEvents::GetInstance()->OnEnterForeground();
    EXPECT_EQ(Shown(), "none");
    AppEvents::GetInstance()->OnEnterBackground();
    s_now += 301;
    AppEvents::GetInstance()->OnEnterForeground();
    EXPECT_EQ(Shown(), c_forced);
}

TEST_F(VersionService, TheStoreAddressComesFromTheRemoteConfigurationOnly)
{
    // The real service: no remote configuration, no address and an up-to-date verdict.
    DefaultVersionService real;
    EXPECT_EQ(real.GetStoreUrl(), nullptr);
    EXPECT_EQ(real.GetVersionUpdate(), 0);
    EXPECT_TRUE(real.Initialise());
}

TEST_F(VersionService, AnElementThatDisablesItDoesNotSwitchTheBuiltInServiceOff)
{
    Write("xml/Services/Provider_Default.xml", R"(<provider><IVersionService enabled="false"/></provider>)");
    // The manager is reset and started again after the file is written, so that the new element is
    // the one in force.
    Manager().Reset();
    Start();
    Manager().InitialiseProviders();
    auto* provider = Manager().GetProvider<Provider_Default>();
    ASSERT_NE(provider, nullptr);
    ASSERT_NE(provider->GetVersionService(), nullptr);
    EXPECT_TRUE(provider->GetVersionService()->IsEnabled());
    // A plain service under the same element would have been refused.
    RecordingVersionService plain("Provider_Default");
    // The qualified call skips any override and runs the base class's own check, under the
    // provider name the file was written for.
    EXPECT_FALSE(plain.IService::Initialise());
}

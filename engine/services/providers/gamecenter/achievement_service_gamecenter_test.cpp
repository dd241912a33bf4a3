#include "engine/services/providers/gamecenter/achievement_service_gamecenter.h"

#include "engine/services/providers/gamecenter/gamecenter_test_support.h"
#include "engine/services/providers/gamecenter/login_service_gamecenter.h"

#include <gtest/gtest.h>

using namespace Plinth;
namespace GameKit = Plinth::Kits::GameKit;

namespace
{
uint64_t s_now = 0;
uint64_t TestClock()
{
    return s_now;
}

class GameCenterAchievementsTest : public Testing::GameCenterTest
{
protected:
    AchievementService_GameCenter* Service() const { return Provider()->GetAchievementService(); }
    void LaunchAt(uint64_t now, const std::string& config = c_config, const char* answers = "{}")
    {
        Launch(config, answers);
        s_now = now;
        ASSERT_NE(Service(), nullptr);
        Service()->SetClock(&TestClock);
    }
    // The percentages the network holds.
    std::map<std::string, double> Reported() const
    {
        std::map<std::string, double> reported;
        for (const GameKit::Achievement& achievement : GameKit::Sandbox::Get().GetState().achievements)
            reported[achievement.identifier] = achievement.percentComplete;
        return reported;
    }
    // An update at each second from `from` to `to`, settling after each.
    void UpdateThrough(uint64_t from, uint64_t to)
    {
        for (s_now = from;; ++s_now)
        {
            Service()->Update();
            Settle();
            if (s_now == to)
                break;
        }
    }
};
} // namespace

TEST_F(GameCenterAchievementsTest, DefinitionsStopAtTheFirstRangeBelowOne)
{
    struct Case
    {
        const char* config;
        std::vector<std::string> ids;
        std::vector<int> maxima;
        bool master;
    };
    const Case cases[] = {
        {"<provider><IAchievementService><achievement id=\"a\" providerID=\"gc_a\" name=\"A\" range=\"2\"/>"
         "<achievement id=\"b\" providerID=\"gc_b\" name=\"B\"/><achievement id=\"c\" providerID=\"gc_c\" name=\"C\" "
         "range=\"0\"/><achievement id=\"d\" providerID=\"gc_d\" name=\"D\"/></IAchievementService></provider>",
         {"a", "b"},
         {2, 100},
         false},
        {"<provider><isMaster value=\"yes\"/><IAchievementService><achievement id=\"a\" providerID=\"gc_a\" "
         "name=\"A\" range=\"-3\"/></IAchievementService></provider>",
         {},
         {},
         true},
        {"<provider><isMaster value=\"TRUE\"/><IAchievementService><achievement id=\"a\" providerID=\"gc_a\" "
         "name=\"A\"/><achievement id=\"a\" providerID=\"gc_a2\" name=\"A2\" range=\"7\"/></IAchievementService>"
         "</provider>",
         {"a", "a"},
         {100, 100},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.config);
        Launch(c.config);
        ASSERT_NE(Service(), nullptr);
        ASSERT_EQ(Service()->GetAchievementCount(), static_cast<int>(c.ids.size()));
        for (size_t i = 0; i < c.ids.size(); ++i)
        {
            EXPECT_EQ(Service()->GetAchievement(static_cast<int>(i))->GetID(), c.ids[i]);
            EXPECT_EQ(Service()->GetAchievement(c.ids[i].c_str())->GetMaxProgress(), c.maxima[i]);
        }
        EXPECT_EQ(Service()->IsMaster(), c.master);
        EXPECT_EQ(Service()->GetAchievement(-1), nullptr);
        EXPECT_EQ(Service()->GetAchievement(static_cast<int>(c.ids.size())), nullptr);
    }
    Launch("<provider/>");
    EXPECT_EQ(Manager().GetService<IAchievementService>("Provider_GameCenter"), nullptr);
}

// Progress is held within 0 and the maximum and never lowered; reaching the maximum tells the game
// each time; ids without a definition do nothing.
TEST_F(GameCenterAchievementsTest, ProgressAndUnlocks)
{
    LaunchAt(100);
    std::vector<std::string> unlocked;
    auto heard = [&](const char* id) { unlocked.push_back(id); };
    Service()->SetUnlockedCallback(Delegate1<void, const char*>(heard, &decltype(heard)::operator()));
    struct Step
    {
        const char* operation;
        const char* id;
        int amount;
        int progress;
        size_t pending;
        std::vector<std::string> unlocked;
    };
    const Step steps[] = {
        {"increase", "a", 1, 1, 1, {}},
        {"increase", "a", -1, 1, 1, {}},
        {"set", "a", 0, 1, 1, {}},
        {"increase", "a", 5, 3, 1, {"a"}},
        {"increase", "a", 0, 3, 1, {"a", "a"}},
        {"set", "b", 4, 4, 2, {"a", "a"}},
        {"set", "b", 2, 4, 2, {"a", "a"}},
        {"unlock", "b", 0, 5, 2, {"a", "a", "b"}},
        {"increase", "nothing", 3, 0, 2, {"a", "a", "b"}},
        {"set", "nothing", 3, 0, 2, {"a", "a", "b"}},
        {"unlock", "nothing", 0, 0, 2, {"a", "a", "b"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::string(step.operation) + " " + step.id + " " + std::to_string(step.amount));
        const std::string operation = step.operation;
        if (operation == "increase")
            Service()->IncreaseProgress(Player(), step.id, step.amount);
        else if (operation == "set")
            Service()->SetProgress(Player(), step.id, step.amount);
        else
            Service()->Unlock(Player(), step.id, true);
        int progress = -1;
        Service()->GetAchievementProgress(Player(), step.id, progress);
        EXPECT_EQ(progress, step.progress);
        EXPECT_EQ(Service()->GetPendingCount(), step.pending);
        EXPECT_EQ(unlocked, step.unlocked);
    }
    EXPECT_FLOAT_EQ(Service()->GetPercentageComplete(Player(), "a"), 1.0f);
    EXPECT_FLOAT_EQ(Service()->GetPercentageComplete(Player(), "c"), 0.0f);
    EXPECT_FLOAT_EQ(Service()->GetPercentageComplete(nullptr, "a"), 0.0f);
    EXPECT_FLOAT_EQ(Service()->GetPercentageComplete(Player(), "nothing"), 0.0f);
}

// Reports go out at the first update in the second after the last change, and no later than 61
// seconds after the first while changes keep coming; percentages are single-precision.
TEST_F(GameCenterAchievementsTest, ReportTimes)
{
    // Changes made after the update of their second.
    LaunchAt(100);
    UpdateThrough(100, 100);
    Service()->IncreaseProgress(Player(), "a", 1);
    Service()->IncreaseProgress(Player(), "b", 1);
    UpdateThrough(101, 101);
    EXPECT_EQ(Reported().count("gc_a"), 1u) << "changes in 100 go out at 101";
    Service()->IncreaseProgress(Player(), "b", 1);
    Service()->Update();
    Settle();
    EXPECT_DOUBLE_EQ(Reported()["gc_b"], 20.0) << "the change in 101 waits for 102";
    UpdateThrough(102, 102);
    EXPECT_DOUBLE_EQ(Reported()["gc_b"], 40.0);
    // 1 / 3 and its product with 100 rounded to single precision, as the network is handed it.
    EXPECT_EQ(Reported()["gc_a"], 33.33333587646484375);

    // A change before each second's update, every second: out at the deadline.
    std::filesystem::remove(m_sandbox.StateFile());
    LaunchAt(200);
    for (s_now = 200; s_now <= 261; ++s_now)
    {
        Service()->IncreaseProgress(Player(), "c", 1);
        Service()->Update();
        Settle();
        EXPECT_EQ(Reported().count("gc_c"), s_now < 261 ? 0u : 1u) << "at " << s_now;
    }
    EXPECT_DOUBLE_EQ(Reported()["gc_c"], 62.0);
}

// What the network holds is merged once into every user's progress, never lowering it; a request
// that failed (no player yet) is asked again a minute later.
TEST_F(GameCenterAchievementsTest, TheNetworksPercentagesAreMergedIn)
{
    Launch();
    GameKit::Achievement::ReportAchievements({{"gc_b", 50.0}, {"gc_unknown", 100.0}}, nullptr);
    Settle();
    LaunchAt(1000, c_config, R"({"gamekit": {"signIn": "cancel"}})");
    User other("other-guid", "Other", true);
    Service()->SetProgress(&other, "b", 4);
    // The other user's change fails to go out too, with nobody signed in.
    UpdateThrough(1000, 1001);
    int progress = -1;
    Service()->GetAchievementProgress(Player(), "b", progress);
    EXPECT_EQ(progress, 0) << "no player signed in: nothing merged";

    // Signed in but unreachable: the request fails and is asked again a minute later.
    GameKit::Answers offline;
    offline.offline = true;
    GameKit::Sandbox::Get().SetAnswers(GameKit::Answers());
    Provider()->GetLoginService()->Login(Player(), false);
    Settle();
    ASSERT_TRUE(GameKit::LocalPlayer::IsAuthenticated());
    GameKit::Sandbox::Get().SetAnswers(offline);
    UpdateThrough(1002, 1002);
    GameKit::Sandbox::Get().SetAnswers(GameKit::Answers());
    UpdateThrough(1003, 1061);
    Service()->GetAchievementProgress(Player(), "b", progress);
    EXPECT_EQ(progress, 0) << "asked again only a minute after the failure";
    UpdateThrough(1062, 1062);
    Service()->GetAchievementProgress(Player(), "b", progress);
    EXPECT_EQ(progress, 2) << "50 % of 5";
    Service()->GetAchievementProgress(&other, "b", progress);
    EXPECT_EQ(progress, 4) << "never lowered";
    EXPECT_EQ(Service()->GetPendingCount(), 0u) << "a merge reports nothing";
}

// The game's achievement manager unlocks without a user: the unlock is reported all the same.
TEST_F(GameCenterAchievementsTest, AnUnlockWithoutAUserIsReported)
{
    LaunchAt(500);
    Service()->Unlock(nullptr, "c", false);
    Service()->Unlock(nullptr, "nothing", false);
    UpdateThrough(500, 501);
    EXPECT_EQ(Reported(), (std::map<std::string, double>{{"gc_c", 100.0}}));
    EXPECT_FLOAT_EQ(Service()->GetPercentageComplete(nullptr, "c"), 0.0f) << "no user, no share";
}

// Without a signed-in player nothing is asked of the network, minute after minute; the first
// update after a sign-in asks at once rather than at the next minute.
TEST_F(GameCenterAchievementsTest, NothingIsAskedUntilAPlayerSignsIn)
{
    Launch();
    GameKit::Achievement::ReportAchievements({{"gc_b", 100.0}}, nullptr);
    Settle();
    LaunchAt(2000, c_config, R"({"gamekit": {"signIn": "cancel"}})");
    ASSERT_FALSE(GameKit::LocalPlayer::IsAuthenticated());
    UpdateThrough(2000, 2185);
    GameKit::Sandbox::Get().SetAnswers(GameKit::Answers());
    Provider()->GetLoginService()->Login(Player(), false);
    Settle();
    ASSERT_TRUE(GameKit::LocalPlayer::IsAuthenticated());
    UpdateThrough(2186, 2186);
    int progress = -1;
    Service()->GetAchievementProgress(Player(), "b", progress);
    EXPECT_EQ(progress, 5) << "asked at the first update after the sign-in";
}

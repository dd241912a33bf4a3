// The online provider's achievements: whether it is the master, its achievements, unlocks and the
// framework's synchronisation of progress between achievement services.

#include "online/adapters/aerie/aerie_achievement_service.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/services/service_aggregates.h"
#include "online/adapters/aerie/aerie_social_test_support.h"

namespace Plinth
{
namespace Testing
{
namespace
{

// Another provider's achievements: the progress it reports for "run", recording what it is set.
class OtherAchievements : public IAchievementService
{
public:
    explicit OtherAchievements(int run) : m_run(run) {}
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_name("Provider_Other");
        return s_name;
    }
    bool IsMaster() const override { return true; }
    int GetAchievementCount() const override { return 1; }
    bool GetAchievementProgress(User*, const char*, int& progress) const override
    {
        progress = m_run;
        return true;
    }
    IAchievement* GetAchievement(int) const override { return m_achievement; }
    IAchievement* GetAchievement(const char*) const override { return m_achievement; }
    float GetPercentageComplete(User*, const char*) const override { return 0; }
    void AddAchievementUsersDataChangeCallback(const UserDataChangedCallback&) override {}
    void CallUnlockedDelegate(const char*) override {}
    void SetProgress(User*, const char*, int progress) override { m_run = progress; }

    // The provider's own "run", which this one reports under the same id.
    IAchievement* m_achievement = nullptr;
    int m_run;
};

class AerieAchievementTest : public AerieSocialTest
{
protected:
    void AddSources(std::map<std::string, std::string>& sources) override
    {
        sources["Achievements.json"] =
            R"({"data":[{"referenceId":"run","achievementName":"Runner","achievementMaxProgress":10,)"
            R"("achievementVisible":true},{"referenceId":"hidden","achievementName":"Hidden",)"
            R"("achievementMaxProgress":1,"achievementVisible":false}]})";
    }
    std::string ServiceElements() const override { return "<IAchievementService master=\"true\"/>"; }
    IAchievementService* Service()
    {
        return Manager().GetService<IAchievementService>(Provider_Aerie::GetStaticProviderName());
    }
    int Progress(User* user, const char* id)
    {
        int progress = -1;
        return Service()->GetAchievementProgress(user, id, progress) ? progress : -1;
    }
};

TEST_F(AerieAchievementTest, TheStaticDataAchievementsAndTheUsersProgress)
{
    IAchievementService* service = Service();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->IsMaster());
    ASSERT_EQ(service->GetAchievementCount(), 2);
    IAchievement* run = service->GetAchievement(0);
    ASSERT_NE(run, nullptr);
    EXPECT_STREQ(run->GetID(), "run");
    EXPECT_STREQ(run->GetName(), "Runner");
    EXPECT_EQ(run->GetMaxProgress(), 10);
    EXPECT_TRUE(run->IsVisible());
    EXPECT_EQ(service->GetAchievement("run"), run);
    EXPECT_FALSE(service->GetAchievement("hidden")->IsVisible());
    EXPECT_EQ(service->GetAchievement(2), nullptr);
    EXPECT_EQ(service->GetAchievement("unknown"), nullptr);

    EXPECT_EQ(Progress(m_guest, "run"), 0);
    EXPECT_EQ(Progress(nullptr, "run"), -1);
    EXPECT_EQ(Progress(m_guest, "unknown"), -1);
    service->IncreaseProgress(m_guest, "run", 3);
    service->IncreaseProgress(m_guest, "run", 1);
    EXPECT_EQ(Progress(m_guest, "run"), 4);
    EXPECT_FLOAT_EQ(service->GetPercentageComplete(m_guest, "run"), 40.0f);
    service->SetProgress(m_guest, "run", 6);
    EXPECT_EQ(Progress(m_guest, "run"), 6);
}

TEST_F(AerieAchievementTest, AnUnlockNeedsAUserAndIsHeardOnce)
{
    std::vector<std::string> unlocked;
    auto heard = [&](const char* id) { unlocked.emplace_back(id); };
    Manager().GetServiceAggregate<IAchievementService>()->SetUnlockedCallback(
        Delegate1<void, const char*>(heard, &decltype(heard)::operator()));
    // The game unlocks without a user: nothing changes.
    Manager().GetServiceAggregate<IAchievementService>()->Unlock(nullptr, "run", false);
    EXPECT_EQ(Progress(m_guest, "run"), 0);
    EXPECT_TRUE(unlocked.empty());

    Service()->Unlock(m_guest, "run", true);
    EXPECT_EQ(Progress(m_guest, "run"), 10);
    Service()->Unlock(m_guest, "run", true);
    Service()->Unlock(m_guest, "unknown", true);
    EXPECT_EQ(unlocked, std::vector<std::string>{"run"});
}

TEST_F(AerieAchievementTest, SynchronisingKeepsTheHighestProgressOfTheMasters)
{
    struct Case
    {
        int own;
        int other;
        int kept;
    };
    for (const Case& row : {Case{3, 7, 7}, Case{8, 2, 8}})
    {
        SCOPED_TRACE(row.own);
        Service()->SetProgress(m_guest, "run", row.own);
        OtherAchievements other(row.other);
        other.m_achievement = Service()->GetAchievement("run");
        Backend().AddService<IAchievementService>(&other);
        other.SetInitialised(true);
        Manager().GetServiceAggregate<IAchievementService>()->Sync(m_guest);
        EXPECT_EQ(Progress(m_guest, "run"), row.kept);
        EXPECT_EQ(other.m_run, row.kept);
        Backend().RemoveService<IAchievementService>(&other);
    }
}

class AerieAchievementMasterTest : public AerieAchievementTest,
                                   public ::testing::WithParamInterface<std::pair<const char*, bool>>
{
protected:
    std::string ServiceElements() const override { return GetParam().first; }
};

TEST_P(AerieAchievementMasterTest, TheSettingMakesTheServiceTheMaster)
{
    ASSERT_NE(Service(), nullptr);
    EXPECT_EQ(Service()->IsMaster(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Settings, AerieAchievementMasterTest,
                         ::testing::Values(std::make_pair("", false),
                                           std::make_pair("<IAchievementService master=\"false\"/>", false),
                                           std::make_pair("<IAchievementService master=\"true\"/>", true)));

} // namespace
} // namespace Testing
} // namespace Plinth

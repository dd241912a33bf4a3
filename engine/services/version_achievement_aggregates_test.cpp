#include "engine/services/service_aggregates.h"

#include "engine/services/providers/provider_default.h"
#include "engine/services/services_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST_F(ServicesTest, VersionSyncAsksTheMembersWhenTheFirstAnswerTurnsToNoAnswer)
{
    struct Case
    {
        std::vector<int> firstAnswers;
        int syncs;
    };
    const Case cases[] = {
        {{4, 4}, 1},
        {{4, 1, 4}, 2},
        {{0, 1, 3}, 0},
    };
    for (const Case& c : cases)
    {
        Manager().Reset();
        RecordingVersionService first("First");
        RecordingVersionService second("Second");
        Backend().AddService<IVersionService>(&first);
        Backend().AddService<IVersionService>(&second);
        first.SetInitialised(true);
        second.SetInitialised(true);
        IVersionServiceAggregate* versions = Manager().GetServiceAggregate<IVersionService>();
        Trace().clear();
        for (int answer : c.firstAnswers)
        {
            first.m_status = answer;
            versions->Sync();
        }
        int secondSyncs = 0;
        for (const std::string& line : Trace())
            secondSyncs += line == "sync Second/IVersionService";
        EXPECT_EQ(secondSyncs, c.syncs) << c.firstAnswers.size();
        Backend().RemoveService<IVersionService>(&first);
        Backend().RemoveService<IVersionService>(&second);
    }
}

TEST_F(ServicesTest, TheVersionStatusIsTheFirstRealAnswer)
{
    struct Case
    {
        std::vector<int> answers;
        int status;
    };
    const Case cases[] = {{{4, 1}, 1}, {{4, 4}, 0}, {{}, 0}, {{2, 3}, 2}};
    for (const Case& c : cases)
    {
        Manager().Reset();
        std::vector<std::unique_ptr<RecordingVersionService>> members;
        for (size_t i = 0; i < c.answers.size(); ++i)
        {
            members.push_back(std::make_unique<RecordingVersionService>(("M" + std::to_string(i)).c_str()));
            members.back()->m_status = c.answers[i];
            Backend().AddService<IVersionService>(members.back().get());
        }
        IVersionServiceAggregate* versions = Manager().GetServiceAggregate<IVersionService>();
        const int status = versions != nullptr ? versions->GetVersionUpdate() : 0;
        EXPECT_EQ(status, c.status);
        for (auto& member : members)
            Backend().RemoveService<IVersionService>(member.get());
    }
    // The built-in provider's service answers up to date until a remote configuration says otherwise.
    Manager().Reset();
    Start();
    Manager().InitialiseProviders();
    EXPECT_EQ(Manager().GetServiceAggregate<IVersionService>()->GetVersionUpdate(), 0);
    EXPECT_EQ(Manager().GetServiceAggregate<IVersionService>()->GetStoreUrl(), nullptr);
}

class Achievement : public IAchievement
{
public:
    explicit Achievement(const char* id) : m_id(id) {}
    const char* GetName() const override { return m_id.c_str(); }
    const char* GetID() const override { return m_id.c_str(); }
    const char* GetProviderID() const override { return m_id.c_str(); }
    SmartConstValue GetMetaData() const override { return SmartConstValue(); }
    int GetMaxProgress() const override { return 100; }
    bool IsVisible() const override { return true; }

private:
    std::string m_id;
};

// Reports the progress it is given per id (absent: no progress written) and records what it is set.
class RecordingAchievementService : public Recorded<IAchievementService>
{
public:
    RecordingAchievementService(const char* id, bool master) : Recorded(id), m_name(id), m_master(master) {}
    bool IsMaster() const override { return m_master; }
    int GetAchievementCount() const override { return static_cast<int>(m_achievements.size()); }
    bool GetAchievementProgress(User*, const char* id, int& progress) const override
    {
        auto found = m_progress.find(id);
        if (found == m_progress.end())
            return false;
        progress = found->second;
        return true;
    }
    IAchievement* GetAchievement(int index) const override { return m_achievements[index].get(); }
    IAchievement* GetAchievement(const char*) const override { return nullptr; }
    float GetPercentageComplete(User*, const char*) const override { return 0; }
    void AddAchievementUsersDataChangeCallback(const UserDataChangedCallback&) override
    {
        Record("userdata " + m_name);
    }
    void CallUnlockedDelegate(const char*) override {}
    void SetProgress(User*, const char* id, int progress) override
    {
        Record("set " + m_name + " " + id + "=" + std::to_string(progress));
    }
    void SetUnlockedCallback(const Delegate1<void, const char*>&) override { Record("unlocked " + m_name); }

    void Knows(const char* id, int progress, bool reports = true)
    {
        m_achievements.push_back(std::make_unique<Achievement>(id));
        if (reports)
            m_progress[id] = progress;
    }

private:
    std::string m_name;
    bool m_master;
    std::vector<std::unique_ptr<Achievement>> m_achievements;
    std::map<std::string, int> m_progress;
};

TEST_F(ServicesTest, AchievementSyncRaisesEveryInitialisedMemberToTheBestMasterProgress)
{
    RecordingAchievementService low("Low", true), high("High", true), follower("Follower", false),
        sleeping("Sleeping", true);
    low.Knows("run", 30);
    low.Knows("zero", 0);
    low.Knows("negative", -5);
    low.Knows("silent", 70, false);
    high.Knows("run", 50);
    follower.Knows("run", 99);
    // A master that has not initialised is still asked, but set nothing.
    sleeping.Knows("jump", 10);
    for (auto* member : {&low, &high, &follower, &sleeping})
        Backend().AddService<IAchievementService>(member);
    for (auto* member : {&low, &high, &follower})
        member->SetInitialised(true);
    Trace().clear();
    Manager().GetServiceAggregate<IAchievementService>()->Sync(nullptr);
    EXPECT_THAT(Trace(), ElementsAre("set Low jump=10", "set High jump=10", "set Follower jump=10",
                                     "set Low run=50", "set High run=50", "set Follower run=50",
                                     "set Low zero=0", "set High zero=0", "set Follower zero=0"));

    Trace().clear();
    auto* achievements =
        static_cast<AchievementServiceAggregate*>(Manager().GetServiceAggregate<IAchievementService>());
    achievements->SetUnlockedCallback(Delegate1<void, const char*>([](const char*) {}));
    achievements->AddAchievementsUserDataChangeCallback({});
    EXPECT_FALSE(achievements->GetUnlockedCallback().IsEmpty());
    EXPECT_THAT(Trace(), ElementsAre("unlocked Low", "unlocked High", "unlocked Follower", "userdata Low",
                                     "userdata High", "userdata Follower"));
    for (auto* member : {&low, &high, &follower, &sleeping})
        Backend().RemoveService<IAchievementService>(member);
}

TEST_F(ServicesTest, AchievementSyncWithoutAMasterSetsNothing)
{
    RecordingAchievementService follower("Follower", false);
    follower.Knows("run", 40);
    Backend().AddService<IAchievementService>(&follower);
    follower.SetInitialised(true);
    Trace().clear();
    Manager().GetServiceAggregate<IAchievementService>()->Sync(nullptr);
    EXPECT_TRUE(Trace().empty());
    Backend().RemoveService<IAchievementService>(&follower);
}

class RecordingAnalyticsService : public Recorded<IAnalyticsService>
{
public:
    using Recorded::Recorded;
    void SendUserInformation() override { Record("user info " + Key()); }
    void SetGlobalData(const Json::Value&) override {}
};

TEST_F(ServicesTest, AnalyticsReportTheUserEachTimeTheApplicationBecomesActive)
{
    RecordingAnalyticsService on("On"), off("Off");
    Backend().AddService<IAnalyticsService>(&on);
    Backend().AddService<IAnalyticsService>(&off);
    on.SetInitialised(true);
    Trace().clear();
    AppEvents::GetInstance()->OnBecomeActive.Dispatch();
    AppEvents::GetInstance()->OnBecomeActive.Dispatch();
    EXPECT_THAT(Trace(), ElementsAre("user info On/IAnalyticsService", "user info On/IAnalyticsService"));
    Backend().RemoveService<IAnalyticsService>(&on);
    Backend().RemoveService<IAnalyticsService>(&off);
    // The reset frees the aggregate, which must leave the event list.
    Manager().Reset();
    Trace().clear();
    AppEvents::GetInstance()->OnBecomeActive.Dispatch();
    EXPECT_TRUE(Trace().empty());
}

TEST(PushServiceAggregate, KeepsTheLaunchNotificationsData)
{
    EXPECT_FALSE(PushServiceAggregate::s_launchedFromPush);
    EXPECT_TRUE(PushServiceAggregate::s_pushLaunchData.m_extras.empty());
    PushNotificationData data;
    data.m_source = 2;
    data.m_alert = "hello";
    data.m_t = "t";
    data.m_options[3] = "three";
    data.m_extras["k"] = "v";
    PushServiceAggregate::SetLaunchedFromPushData(data);
    EXPECT_TRUE(PushServiceAggregate::s_launchedFromPush);
    EXPECT_EQ(PushServiceAggregate::s_pushLaunchData.m_source, 2);
    EXPECT_STREQ(PushServiceAggregate::s_pushLaunchData.m_alert._GetPtr(), "hello");
    EXPECT_STREQ(PushServiceAggregate::s_pushLaunchData.m_options[3]._GetPtr(), "three");
    EXPECT_STREQ(PushServiceAggregate::s_pushLaunchData.m_extras[AsciiString("k")]._GetPtr(), "v");
}
} // namespace

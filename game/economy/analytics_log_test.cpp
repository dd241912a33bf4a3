// The shipped analytics mapping through the real bridge and the local analytics provider, on a
// temporary documents folder: the lines a run's moments leave in analytics.log, and a documents
// folder that fails.

#include "game/economy/analytics_bridge.h"
#include "game/economy/player_progress_test_support.h"

#include "engine/services/providers/provider_local_analytics.h"

#include <gmock/gmock.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
using EconomyTest::PlayerProgressTest;
using testing::ElementsAre;

class AnalyticsLogTest : public PlayerProgressTest
{
protected:
    void SetUp() override
    {
        PlayerProgressTest::SetUp();
        Write("xml/Services/Provider_LocalAnalytics.xml",
              Plinth::Testing::ReadWhole(std::filesystem::path(GRAVE_RUNNER_CONTENT_DIR) /
                                         "xml/Services/Provider_LocalAnalytics.xml"));
        Start();
        Manager().SetStorageMount(Plinth::Testing::SaveMount());
        auto* provider = new Plinth::Testing::RecordingProvider(&Backend(), "Clock");
        clock = provider->Offer(new EconomyTest::TestClock());
        Manager().AddProvider(provider);
        Plinth::ServiceProviders::RegisterProvider_Local();
        Plinth::ServiceProviders::RegisterProvider_LocalAnalytics();
        Manager().InitialiseProviders();
        bridge.SetFirstTimeTest([this](const char*, uint32_t bit) { return m_seen.insert(bit).second; });
    }
    void Frame() { Manager().Update(0.016f); }
    std::vector<std::string> Lines() const
    {
        std::ifstream in(m_documents.Path() / "analytics.log");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // The line's call and values as "call key=value ...", after checking it parses.
    static std::string Shown(const std::string& line)
    {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value value;
        std::string error;
        if (!reader->parse(line.data(), line.data() + line.size(), &value, &error) || !value.isObject())
            return "unparsed: " + line;
        std::string shown = value["call"].asString() + " @" + value["time"].asString();
        for (const std::string& key : value["values"].getMemberNames())
            shown += " " + key + "=" + value["values"][key].asString();
        return shown;
    }

    AnalyticsBridge bridge;

private:
    std::set<uint32_t> m_seen;
};

TEST_F(AnalyticsLogTest, ARunsMomentsBecomeTheirLines)
{
    bridge.PostTutorialEvent(3);
    bridge.PostMedalCollected(4, AnalyticsBridge::Medal_Gold);
    bridge.PostEconomyTransaction(AnalyticsBridge::Currency_Coins, AnalyticsBridge::Transaction_Coin, -250, "doubler");
    bridge.PostFirstDiscoveryEvent(0x2);
    bridge.PostFirstDiscoveryEvent(0x2);
    bridge.PostGamesPlayedMilestone(6);
    bridge.PostGamesPlayedMilestone(75);
    Frame();
    std::vector<std::string> shown;
    for (const std::string& line : Lines())
        shown.push_back(Shown(line));
    EXPECT_THAT(
        shown,
        ElementsAre(
            "LocalCustom @1700000000 additionalData= eventName=tutorial level= subType1=T003 subType2= subType3= value=0",
            "LocalCustom @1700000000 additionalData= eventName=medal level=4 subType1=gold subType2= subType3= value=",
            "LocalTransaction @1700000000 additionalData={\"coins\":\"0\",\"gems\":\"0\",\"level\":\"-1\"} subType1=coin "
            "subType2= subType3=doubler transactionType=coin_spend value=250",
            "LocalCustom @1700000000 additionalData={\"coins\":\"0\",\"distance\":\"0\",\"end_distance\":\"0\","
            "\"gems\":\"0\",\"rufus_level\":\"1\",\"sprint\":\"classic\","
            "\"weapons\":\"0\"} eventName=game_discovery level= subType1=first_sprint_start "
            "subType2=first_sprint_start subType3= value=0",
            "LocalCustom @1700000000 additionalData={\"coins\":\"0\",\"distance\":\"0\",\"end_distance\":\"0\","
            "\"gems\":\"0\",\"rufus_level\":\"1\",\"sprint\":\"classic\","
            "\"weapons\":\"0\"} eventName=games_played_milestone level= subType1=75_games subType2= subType3= value="));
}

TEST_F(AnalyticsLogTest, AFailingDocumentsFolderIsLoggedOnceAndTheRunPlaysOn)
{
    Plinth::Testing::FaultyFolder& folder = UseFaultyFolder();
    folder.failOpen = true;
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame)
    {
        bridge.PostTutorialEvent(frame);
        Frame();
    }
    folder.failOpen = false;
    folder.failWrite = 1;
    bridge.PostTutorialEvent(7);
    Frame();
    const std::string log = testing::internal::GetCapturedStderr();
    size_t count = 0;
    for (size_t at = log.find("analytics.log cannot be written"); at != std::string::npos;
         at = log.find("analytics.log cannot be written", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << log;
    EXPECT_TRUE(Lines().empty());

    // Once the folder works again the next lines arrive; the dropped ones stay dropped.
    folder.failWrite = 0;
    bridge.PostTutorialEvent(8);
    Frame();
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_THAT(Shown(Lines()[0]), testing::HasSubstr("subType1=T008"));
}
} // namespace

// The shipped analytics mapping through the real bridge and the Kontagent provider, on a temporary
// documents folder: the stored events a run's moments leave in kontagent-precompiled.dat while the
// player has no online id, and a documents folder that fails.

#include "game/economy/analytics_bridge.h"
#include "game/economy/player_progress_test_support.h"

#include "engine/services/providers/kontagent/analytics_service_kontagent.h"
#include "engine/services/providers/kontagent/provider_kontagent.h"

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

// Fixture that sends bridge calls to a Kontagent provider backed by a temporary documents folder.
// Tests post moments, run a frame, then compare the stored file as plain strings through Lines.
class AnalyticsLogTest : public PlayerProgressTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the steps below write content and use the manager
        // and backend through its helpers.
        PlayerProgressTest::SetUp();
        // The local provider's clock is not the server's: the device's stands in for it.
        Plinth::AnalyticsService_Kontagent::SetDeviceClock([]() -> long long { return 1700000000; });
        // The shipped provider file is copied in unchanged, so the expected strings below break
        // when the real mapping changes.
        Write("xml/Services/Provider_Kontagent.xml",
              Plinth::Testing::ReadWhole(std::filesystem::path(GRAVE_RUNNER_CONTENT_DIR) /
                                         "xml/Services/Provider_Kontagent.xml"));
        Start();
        Manager().SetStorageMount(Plinth::Testing::SaveMount());
        // This provider offers a test clock, and the fixture keeps the pointer that Offer returns.
        // It is added before the other two are registered, and initialisation comes after all
        // three.
        auto* provider = new Plinth::Testing::RecordingProvider(&Backend(), "Clock");
        clock = provider->Offer(new EconomyTest::TestClock());
        Manager().AddProvider(provider);
        Plinth::ServiceProviders::RegisterProvider_Local();
        Plinth::ServiceProviders::RegisterProvider_Kontagent();
        Manager().InitialiseProviders();
        // insert(...).second is true just for a bit not yet in the set, so a repeated bit answers
        // false. The name argument is ignored, which makes bits shared between names.
        bridge.SetFirstTimeTest([this](const char*, uint32_t bit) { return m_seen.insert(bit).second; });
    }
    void TearDown() override
    {
        PlayerProgressTest::TearDown();
        // The device clock is set on the class rather than on an object, so without this reset the
        // fixed time would carry over into later tests in the same process.
        Plinth::AnalyticsService_Kontagent::SetDeviceClock(nullptr);
    }
    void Frame() { Manager().Update(0.016f); }
    // The mapped moments among the stored events, in the file's order, after checking it parses.
    std::vector<std::string> Lines() const
    {
        // A missing file leaves the stream empty, and Lines then answers with no events rather
        // than an error.
        std::ifstream in(m_documents.Path() / Plinth::AnalyticsService_Kontagent::c_storedEventsFile,
                         std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> out;
        if (text.empty())
            return out;
        // The stored text must end in a zero byte, which is stripped before parsing. Trouble is
        // returned as a single odd entry, so a failing comparison prints the raw file text.
        if (text.back() != '\0')
            return {"unterminated: " + text};
        text.pop_back();
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value events;
        std::string error;
        if (!reader->parse(text.data(), text.data() + text.size(), &events, &error) || !events.isArray())
            return {"unparsed: " + text};
        for (const Json::Value& event : events)
        {
            // Entries of other types are dropped, so expectations cover just the mapped moments.
            const std::string type = event["type"].asString();
            if (type == "customEvent" || type == "revenueTracking")
                out.push_back(Shown(event));
        }
        return out;
    }
    // The event's type, time and members as "type @time key=value ...".
    static std::string Shown(const Json::Value& event)
    {
        // A missing timestamp reads as null and prints as nothing, which gives "revenueTracking @
        // " with a bare at sign.
        std::string shown = event["type"].asString() + " @" + event["timestamp"].asString();
        // JsonCpp hands the member names back sorted, so the text does not depend on the order
        // they were written in.
        for (const std::string& key : event.getMemberNames())
        {
            if (key == "type" || key == "timestamp")
                continue;
            const Json::Value& value = event[key];
            // Only strings and objects show their content; a number, null or array prints as a
            // bare "key=".
            std::string text = value.isString() ? value.asString() : "";
            if (value.isObject())
            {
                Json::StreamWriterBuilder writer;
                // Empty indentation keeps a nested object on one line.
                writer["indentation"] = "";
                text = Json::writeString(writer, value);
            }
            shown += " " + key + "=" + text;
        }
        return shown;
    }

    AnalyticsBridge bridge;

private:
    std::set<uint32_t> m_seen;
};

TEST_F(AnalyticsLogTest, ARunsMomentsBecomeTheirStoredEvents)
{
    bridge.PostTutorialEvent(3);
    bridge.PostMedalCollected(4, AnalyticsBridge::Medal_Gold);
    // The negative amount becomes the transaction type: -250 coins is expected as coin_spend with
    // a value of 250.
    bridge.PostEconomyTransaction(AnalyticsBridge::Currency_Coins, AnalyticsBridge::Transaction_Coin, -250, "doubler");
    bridge.PostFirstDiscoveryEvent(0x2);
    // The same bit again: the first-time test answers false, so one discovery event is expected
    // from the two calls.
    bridge.PostFirstDiscoveryEvent(0x2);
    // Six games leave no event, while 75 give "75_games".
    bridge.PostGamesPlayedMilestone(6);
    bridge.PostGamesPlayedMilestone(75);
    Frame();
    // A revenue event keeps no time: it is stamped when it is sent.
    EXPECT_THAT(
        Lines(),
        ElementsAre(
            "customEvent @1700000000 additionalData= eventName=tutorial level= subtype1=T003 subtype2= subtype3= value=0",
            "customEvent @1700000000 additionalData= eventName=medal level=4 subtype1=gold subtype2= subtype3= value=",
            "revenueTracking @ additionalData={\"coins\":\"0\",\"gems\":\"0\",\"level\":\"-1\"} subtype1=coin "
            "subtype2= subtype3=doubler transactionType=coin_spend value=250",
            "customEvent @1700000000 additionalData={\"coins\":\"0\",\"distance\":\"0\",\"end_distance\":\"0\","
            "\"gems\":\"0\",\"rufus_level\":\"1\",\"sprint\":\"classic\","
            "\"weapons\":\"0\"} eventName=game_discovery level= subtype1=first_sprint_start "
            "subtype2=first_sprint_start subtype3= value=0",
            "customEvent @1700000000 additionalData={\"coins\":\"0\",\"distance\":\"0\",\"end_distance\":\"0\","
            "\"gems\":\"0\",\"rufus_level\":\"1\",\"sprint\":\"classic\","
            "\"weapons\":\"0\"} eventName=games_played_milestone level= subtype1=75_games subtype2= subtype3= value="));
}

TEST_F(AnalyticsLogTest, AFailingDocumentsFolderIsLoggedOnceAndTheRunPlaysOn)
{
    Plinth::Testing::FaultyFolder& folder = UseFaultyFolder();
    folder.failOpen = true;
    // The capture spans both kinds of failure and ends before the checks, so the log can be
    // printed when one of them fails.
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame)
    {
        bridge.PostTutorialEvent(frame);
        Frame();
    }
    folder.failOpen = false;
    // Failure moves from opening to writing with no success in between, which must not bring a
    // second log line.
    folder.failWrite = 1;
    bridge.PostTutorialEvent(7);
    Frame();
    const std::string log = testing::internal::GetCapturedStderr();
    size_t count = 0;
    // Searching again from one past each hit counts the repeats of the message.
    for (size_t at = log.find("kontagent-precompiled.dat cannot be written"); at != std::string::npos;
         at = log.find("kontagent-precompiled.dat cannot be written", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << log;
    EXPECT_TRUE(Lines().empty());

    // Once the folder works again the next write holds every moment kept meanwhile.
    folder.failWrite = 0;
    bridge.PostTutorialEvent(8);
    Frame();
    const std::vector<std::string> lines = Lines();
    // Three moments from the loop, then 7 and 8, make five; the oldest stays first and T008 is
    // last.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_THAT(lines[0], testing::HasSubstr("subtype1=T000"));
    EXPECT_THAT(lines[4], testing::HasSubstr("subtype1=T008"));
}
} // namespace

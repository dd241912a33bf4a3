// The local analytics provider: its builders' lines from a mapping, its service's operations, the
// log's roll-over, and a mapping file it cannot read.

#include "engine/services/providers/provider_local_analytics.h"

#include "engine/core/event.h"
#include "engine/platform/app_events.h"
#include "engine/services/analytic_event_mapping.h"
#include "engine/services/services_test_support.h"

#include <gmock/gmock.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Plinth
{
namespace
{
using testing::ElementsAre;
using testing::HasSubstr;

// Gives the same time at every call, so the expected log lines can be written out in full.
class FixedClock : public ITimeService
{
public:
    const AsciiString& GetProviderName() const override { return m_name; }
    uint64_t GetTime() const override { return 1700000000; }
    bool IsReliable() const override { return true; }

private:
    AsciiString m_name{"Clock"};
};

// LocalCustom takes its "level" parameter from the abstract builder Shared. "notRead" is a key the
// builder's line has no place for, and the first test expects it to be absent there. The Json
// parameter gathers its children into an object that is sent as text.
const char* const c_mapping = R"(<provider><IAnalyticsService>
  <abstractBuilder type="Shared"><param type="EventArg" key="level" arg="game_level"/></abstractBuilder>
  <event trigger="local.custom">
    <builder type="LocalCustom" parent="Shared">
      <param type="Basic" key="eventName" value="custom"/>
      <param type="EventArg" key="subType1" arg="text"/>
      <param type="Basic" key="notRead" value="x"/>
    </builder>
  </event>
  <event trigger="local.transaction">
    <builder type="LocalTransaction">
      <param type="EventArg" key="value" arg="amount"/>
      <param type="Json" key="additionalData"><param type="EventArg" key="n" arg="n"/></param>
    </builder>
  </event>
</IAnalyticsService></provider>)";

class LocalAnalyticsTest : public Testing::ServicesTest
{
protected:
    // Brings the services up with the local analytics provider. A null mapping writes no file, and
    // without the clock there is no time service, which the log shows as time 0. The mapping has
    // to be on disk and the clock's provider added before InitialiseProviders runs.
    void StartWith(const char* mapping, bool clock)
    {
        if (mapping != nullptr)
            Write("xml/Services/Provider_LocalAnalytics.xml", mapping);
        Start();
        Manager().SetStorageMount(StringHash("save", 4));
        if (clock)
        {
            auto* provider = new Testing::RecordingProvider(&Backend(), "Clock");
            provider->Offer(new FixedClock());
            Manager().AddProvider(provider);
        }
        ServiceProviders::RegisterProvider_LocalAnalytics();
        Manager().InitialiseProviders();
    }
    Provider_LocalAnalytics* Provider() { return Manager().GetProvider<Provider_LocalAnalytics>(); }
    std::filesystem::path LogPath() const { return m_documents.Path() / Provider_LocalAnalytics::c_logFile; }
    std::filesystem::path PreviousPath() const
    {
        return m_documents.Path() / Provider_LocalAnalytics::c_previousLogFile;
    }
    // A file that doesn't exist gives an empty list, because the first getline fails on the
    // unopened stream.
    static std::vector<std::string> Lines(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // Every line parses as one JSON object.
    static void ExpectObjects(const std::vector<std::string>& lines)
    {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        for (const std::string& line : lines)
        {
            Json::Value value;
            std::string error;
            EXPECT_TRUE(reader->parse(line.data(), line.data() + line.size(), &value, &error)) << line;
            EXPECT_TRUE(value.isObject()) << line;
        }
    }
};

TEST_F(LocalAnalyticsTest, MappedEventsAndOperationsBecomeLinesAtTheUpdate)
{
    StartWith(c_mapping, true);
    ASSERT_NE(Provider(), nullptr);
    IAnalyticsService* service = Manager().GetService<IAnalyticsService>(static_cast<const char*>(nullptr));
    ASSERT_NE(service, nullptr);

    Event custom("local.custom");
    // The quotes and the line break must come out escaped, or this one event would spread over two
    // lines of the log.
    custom.SetValue("text", "a \"quoted\"\nline");
    custom.SetValue("game_level", 4);
    custom.Trigger();
    Event transaction("local.transaction");
    transaction.SetValue("amount", 250);
    transaction.SetValue("n", "ammo");
    transaction.Trigger();
    // No mapping names this trigger, so it must add no line: the 2 mapped events and 8 service
    // calls make the 10 lines expected below.
    Event("local.unmapped").Trigger();
    service->SendAttributionTrackingClick("target", "network", "nativeAd", "content");
    service->ApplicationAddedConfirmation(true);
    std::map<std::string, std::string> options{{"a", "1"}};
    service->SetAttributionOptions(&options);
    Json::Value data(Json::objectValue);
    data["k"] = 1;
    service->SetGlobalData(data);
    service->SendOpenByPush(data);
    service->SendApplicationInstalled();
    service->SendApplicationUninstalled();
    service->SendUserInformation();

    // Nothing reaches the file before the provider's update.
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    Manager().Update(0.016f);
    const std::vector<std::string> lines = Lines(LogPath());
    // ElementsAre fixes both the number of lines and their order, which is that of the triggers
    // and calls. A mapped event's values are all text, with level 4 written as "4" and unfilled
    // keys as "", while the service's own calls keep JSON types such as true and {"k":1}.
    EXPECT_THAT(
        lines,
        ElementsAre(
            R"({"call":"LocalCustom","time":1700000000,"values":{"additionalData":"","eventName":"custom","level":"4","subType1":"a \"quoted\"\nline","subType2":"","subType3":"","value":""}})",
            R"({"call":"LocalTransaction","time":1700000000,"values":{"additionalData":"{\"n\":\"ammo\"}","subType1":"","subType2":"","subType3":"","transactionType":"","value":"250"}})",
            R"({"call":"SendAttributionTrackingClick","time":1700000000,"values":{"content":"content","kind":"nativeAd","provider":"network","target":"target"}})",
            R"({"call":"ApplicationAddedConfirmation","time":1700000000,"values":{"added":true}})",
            R"({"call":"SetAttributionOptions","time":1700000000,"values":{"a":"1"}})",
            R"({"call":"SetGlobalData","time":1700000000,"values":{"data":{"k":1}}})",
            R"({"call":"SendOpenByPush","time":1700000000,"values":{"data":{"k":1}}})",
            R"({"call":"SendApplicationInstalled","time":1700000000,"values":{}})",
            R"({"call":"SendApplicationUninstalled","time":1700000000,"values":{}})",
            R"({"call":"SendUserInformation","time":1700000000,"values":{}})"));
    ExpectObjects(lines);

    // Later lines are appended, here when the application resigns active.
    custom.Trigger();
    // Resigning active writes the waiting line with no Update in between, giving 10 + 1 lines.
    AppEvents::GetInstance()->OnResignActive.Dispatch();
    EXPECT_EQ(Lines(LogPath()).size(), lines.size() + 1);

    // Once the provider is gone its events send nothing.
    Manager().Reset();
    custom.Trigger();
}

TEST_F(LocalAnalyticsTest, WithoutATimeServiceTheTimeIsZero)
{
    StartWith(c_mapping, false);
    // The event carries neither of its mapped arguments and is still logged.
    Event("local.transaction").Trigger();
    Manager().Update(0.016f);
    EXPECT_THAT(Lines(LogPath()), ElementsAre(HasSubstr(R"("time":0,)")));
}

TEST_F(LocalAnalyticsTest, PastOneMebibyteTheLogRollsOver)
{
    StartWith(c_mapping, false);
    Event custom("local.custom");
    // The long text brings a line to roughly 1150 bytes, so the 50 events of one update add
    // something under 60000 bytes.
    custom.SetValue("text", std::string(1000, 'x').c_str());
    size_t written = 0;
    while (!std::filesystem::exists(PreviousPath()))
    {
        for (int i = 0; i < 50; ++i)
            custom.Trigger();
        Manager().Update(0.016f);
        // Counts updates, so a log that never rolls over fails the test instead of looping
        // forever.
        ASSERT_LT(++written, 100u);
    }
    EXPECT_LE(std::filesystem::file_size(PreviousPath()), Provider_LocalAnalytics::c_maxLogBytes);
    // Together with the check above, this says the old log was closed within one update's batch of
    // the limit: the 60000 is slightly more than 50 lines take.
    EXPECT_GT(std::filesystem::file_size(PreviousPath()), Provider_LocalAnalytics::c_maxLogBytes - 60000);
    // The batch that would have passed the limit goes whole into the new log and is not split
    // between the two files.
    EXPECT_EQ(Lines(LogPath()).size(), 50u);
    ExpectObjects(Lines(PreviousPath()));
    ExpectObjects(Lines(LogPath()));

    // The next roll-over replaces the previous log.
    const std::string first = Lines(PreviousPath()).front();
    custom.SetValue("text", std::string(1000, 'y').c_str());
    // The current log opens with the 50 "x" lines left from the first loop, so when it becomes the
    // previous log its first line is still the same. The loop ends when a log that opens with a
    // "y" line has taken its place.
    while (Lines(PreviousPath()).front() == first)
    {
        for (int i = 0; i < 50; ++i)
            custom.Trigger();
        Manager().Update(0.016f);
        // The count carries on from the first loop, so 200 bounds both together.
        ASSERT_LT(++written, 200u);
    }
    EXPECT_LE(std::filesystem::file_size(PreviousPath()), Provider_LocalAnalytics::c_maxLogBytes);
}

TEST_F(LocalAnalyticsTest, AMappingThatCannotBeReadLeavesTheProviderWithoutMapping)
{
    // The first case is XML whose elements are never closed, the second no file at all. The cast
    // gives both list entries one type, which a bare nullptr would not.
    for (const char* file : {"<provider><IAnalyticsService><event trigger=\"local.custom\">", static_cast<const char*>(nullptr)})
    {
        // The capture has to surround StartWith, because the message is logged while the provider
        // starts.
        testing::internal::CaptureStderr();
        StartWith(file, false);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_NE(Provider(), nullptr);
        EXPECT_TRUE(Provider()->IsInitialised());
        EXPECT_THAT(log, HasSubstr("xml/Services/Provider_LocalAnalytics.xml cannot be read"));
        ASSERT_NE(Provider()->GetEvents(), nullptr);
        // The event table exists but is empty, so callers can ask it for its count without a null
        // check.
        EXPECT_EQ(Provider()->GetEvents()->GetEventCount(), 0u);
        // The service still answers.
        Manager().GetService<IAnalyticsService>(static_cast<const char*>(nullptr))->SendUserInformation();
        Manager().Update(0.016f);
        EXPECT_EQ(Lines(LogPath()).size(), 1u);
        // Clears the way for the next case. A mapping left behind would be read where none should
        // exist, and a log left behind would make the count 2 instead of 1. Removing the mapping
        // in the second case, where there is none, is harmless: remove just returns false.
        Manager().Reset();
        std::filesystem::remove(LogPath());
        std::filesystem::remove(m_content.Path() / "xml/Services/Provider_LocalAnalytics.xml");
    }
}

// The provider itself still initialises. With its service switched off, it offers no analytics
// service, and even an event the mapping names leaves no log file.
TEST_F(LocalAnalyticsTest, ASwitchedOffServiceOffersNothing)
{
    StartWith(R"(<provider><IAnalyticsService enabled="false"><event trigger="local.custom"><builder type="LocalCustom"/></event></IAnalyticsService></provider>)",
              false);
    EXPECT_TRUE(Provider()->IsInitialised());
    EXPECT_EQ(Manager().GetService<IAnalyticsService>(static_cast<const char*>(nullptr)), nullptr);
    Event("local.custom").Trigger();
    Manager().Update(0.016f);
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}
} // namespace
} // namespace Plinth

#include "engine/platform/kits/location/location_sandbox.h"

#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Plinth::Kits;

namespace
{
// Every message as a line; a fix as "fix <latitude> <longitude> <age>".
class RecordingDelegate : public ILocationManagerDelegate
{
public:
    void DidUpdateLocations(LocationManager&, const std::vector<Location>& locations) override
    {
        for (const Location& location : locations)
            lines.push_back("fix " + std::to_string(int(location.Coordinate().latitude)) + " " +
                            std::to_string(int(location.Coordinate().longitude)) + " " +
                            std::to_string(int(-location.TimeIntervalSinceNow())));
        if (onFix)
            onFix();
    }
    void DidFailWithError(LocationManager&, int error) override { lines.push_back("fail " + std::to_string(error)); }
    void DidEnterRegion(LocationManager&, const CircularRegion& region) override
    {
        lines.push_back("enter " + region.Identifier());
    }
    void DidExitRegion(LocationManager&, const CircularRegion& region) override
    {
        lines.push_back("exit " + region.Identifier());
    }
    void DidStartMonitoringForRegion(LocationManager&, const CircularRegion& region) override
    {
        lines.push_back("monitoring " + region.Identifier());
    }
    void MonitoringDidFailForRegion(LocationManager&, const CircularRegion& region, int error) override
    {
        lines.push_back("monitoring failed " + region.Identifier() + " " + std::to_string(error));
    }

    std::vector<std::string> lines;
    std::function<void()> onFix;
};

class LocationSandboxTest : public ::testing::Test
{
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override { Fresh(); }
    void Fresh()
    {
        LocationSandbox::Get().Reset();
        MainQueue::Get().Clear();
        SandboxAnswers::Get().Clear();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            PumpSandboxes();
    }
    LocationAnswers At(double latitude, double longitude, int every = 3)
    {
        LocationAnswers answers;
        answers.latitude = latitude;
        answers.longitude = longitude;
        answers.fixEveryFrames = every;
        return answers;
    }
};
} // namespace

// The member as a run gives it: each key read alone, wrong types logged and defaulted.
TEST_F(LocationSandboxTest, AnswersReadFromTheMember)
{
    struct Case
    {
        const char* json;
        bool denied;
        double latitude;
        double horizontalAccuracy;
        double ageSeconds;
        int every;
    };
    const Case cases[] = {
        {"null", false, 0, 5, 0, 30},
        {"\"denied\"", true, 0, 5, 0, 30},
        {"\"Denied\"", false, 0, 5, 0, 30},
        {"[1]", false, 0, 5, 0, 30},
        {R"({"latitude": 51.5, "horizontalAccuracy": 1000.5, "ageSeconds": 300.9, "fixEveryFrames": 2})", false,
         51.5, 1000.5, 300.9, 2},
        {R"({"latitude": -3, "fixEveryFrames": 0})", false, -3, 5, 0, 30},
        {R"({"latitude": "north", "fixEveryFrames": 1.5, "ageSeconds": true})", false, 0, 5, 0, 30},
    };
    for (const Case& c : cases)
    {
        Json::Value member;
        ASSERT_TRUE(ParseSandboxJson(c.json, member)) << c.json;
        const LocationAnswers answers = ReadLocationAnswers(member);
        EXPECT_EQ(answers.denied, c.denied) << c.json;
        EXPECT_DOUBLE_EQ(answers.latitude, c.latitude) << c.json;
        EXPECT_DOUBLE_EQ(answers.horizontalAccuracy, c.horizontalAccuracy) << c.json;
        EXPECT_DOUBLE_EQ(answers.ageSeconds, c.ageSeconds) << c.json;
        EXPECT_EQ(answers.fixEveryFrames, c.every) << c.json;
    }
}

// A manager that updates hears the run's fix every N frames, only at the pump, and nothing once
// it stops; the fix is as old as the answers say.
TEST_F(LocationSandboxTest, UpdatesHandOutTheFixEveryFewFrames)
{
    Json::Value member(Json::objectValue);
    member["latitude"] = 12.0;
    member["longitude"] = -7.0;
    member["ageSeconds"] = 40;
    member["fixEveryFrames"] = 3;
    SandboxAnswers::Get().SetMember("location", member);

    RecordingDelegate delegate;
    LocationManager manager;
    manager.SetDelegate(&delegate);
    manager.StartUpdatingLocation();
    EXPECT_TRUE(manager.IsUpdatingLocation());
    EXPECT_TRUE(delegate.lines.empty());
    Frames(2);
    EXPECT_TRUE(delegate.lines.empty());
    Frames(1);
    EXPECT_EQ(delegate.lines, std::vector<std::string>{"fix 12 -7 40"});
    Frames(3);
    EXPECT_EQ(delegate.lines.size(), 2u);
    manager.StopUpdatingLocation();
    Frames(9);
    EXPECT_EQ(delegate.lines.size(), 2u);
    // Nothing updates, so nothing is left waiting at the pump.
    EXPECT_TRUE(MainQueue::Get().IsEmpty());
}

// A monitored region is reported started at the pump, left when the fix moves out of it and
// entered when it moves back; stopping the monitoring ends the reports.
TEST_F(LocationSandboxTest, RegionsAreLeftAndEnteredByTheFix)
{
    LocationSandbox::Get().SetAnswers(At(10, 20, 1));
    RecordingDelegate delegate;
    LocationManager manager;
    manager.SetDelegate(&delegate);
    const CircularRegion fence({10, 20}, 500, "home");
    manager.StartMonitoringForRegion(fence, LocationAccuracyNearestTenMeters);
    ASSERT_EQ(manager.MonitoredRegions().size(), 1u);
    Frames(2);
    EXPECT_EQ(delegate.lines, std::vector<std::string>{"monitoring home"});
    // About 1.1 km north.
    LocationSandbox::Get().SetAnswers(At(10.01, 20, 1));
    Frames(2);
    LocationSandbox::Get().SetAnswers(At(10, 20, 1));
    Frames(1);
    EXPECT_EQ(delegate.lines, (std::vector<std::string>{"monitoring home", "exit home", "enter home"}));
    manager.StopMonitoringForRegion(fence);
    EXPECT_TRUE(manager.MonitoredRegions().empty());
    LocationSandbox::Get().SetAnswers(At(11, 20, 1));
    Frames(2);
    EXPECT_EQ(delegate.lines.size(), 3u);
}

// "denied": updates and monitoring fail at the pump and no fix ever comes.
TEST_F(LocationSandboxTest, DeniedFailsUpdatesAndMonitoring)
{
    SandboxAnswers::Get().SetMember("location", Json::Value("denied"));
    RecordingDelegate delegate;
    LocationManager manager;
    manager.SetDelegate(&delegate);
    manager.StartUpdatingLocation();
    manager.StartMonitoringForRegion(CircularRegion({0, 0}, 100, "fence"), LocationAccuracyNearestTenMeters);
    EXPECT_TRUE(delegate.lines.empty());
    Frames(40);
    EXPECT_EQ(delegate.lines, (std::vector<std::string>{"fail 1", "monitoring failed fence 4"}));
    EXPECT_TRUE(manager.MonitoredRegions().empty());
}

// What was posted for a manager is dropped when the manager goes first, and a delegate may end
// its own manager or another from inside a fix.
TEST_F(LocationSandboxTest, ManagersMayGoWhileMessagesWait)
{
    LocationSandbox::Get().SetAnswers(At(1, 2, 1));
    RecordingDelegate delegate;
    auto first = std::make_unique<LocationManager>();
    auto second = std::make_unique<LocationManager>();
    first->SetDelegate(&delegate);
    second->SetDelegate(&delegate);
    first->StartMonitoringForRegion(CircularRegion({1, 2}, 100, "gone"), LocationAccuracyNearestTenMeters);
    first.reset();
    second->StartUpdatingLocation();
    delegate.onFix = [&] { second.reset(); };
    Frames(3);
    EXPECT_EQ(delegate.lines, std::vector<std::string>{"fix 1 2 0"});
    EXPECT_TRUE(LocationSandbox::Get().Managers().empty());
}

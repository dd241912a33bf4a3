#include "engine/services/providers/apple/apple_location_service.h"

#include "engine/platform/kits/location/location_sandbox.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/services/services_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
class TestTimeService : public ITimeService
{
public:
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_name("Provider_Test");
        return s_name;
    }
    uint64_t GetTime() const override { return now; }
    bool IsReliable() const override { return true; }
    uint64_t now = 1000000;
};

// Each accepted fix as "latitude longitude altitude accuracy age", whole numbers.
struct Fixes
{
    void Fix(double latitude, double longitude, double altitude, double accuracy, unsigned long long age)
    {
        char line[128];
        std::snprintf(line, sizeof line, "%g %g %g %g %llu", latitude, longitude, altitude, accuracy, age);
        lines.push_back(line);
        if (then)
            then();
    }
    ILocationService::LocationCallback Callback() { return {this, &Fixes::Fix}; }
    std::vector<std::string> lines;
    std::function<void()> then;
};

Kits::Location FixAt(double latitude, double longitude, double accuracy = 5, double age = 0)
{
    return Kits::Location({latitude, longitude}, 12, accuracy, Kits::Location::Now() - age);
}

class AppleLocationServiceTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Fresh();
        m_service = std::make_unique<AppleLocationService>();
        m_service->SetInitialised(true);
    }
    void TearDown() override
    {
        m_service.reset();
        Fresh();
        ServicesTest::TearDown();
    }
    void Fresh()
    {
        Kits::LocationSandbox::Get().Reset();
        Kits::MainQueue::Get().Clear();
        Kits::SandboxAnswers::Get().Clear();
    }
    void WithTime() { Backend().AddService<ITimeService>(&m_time); }
    void FixesAt(double latitude, double longitude, int every = 1)
    {
        Kits::LocationAnswers answers;
        answers.latitude = latitude;
        answers.longitude = longitude;
        answers.altitude = 3;
        answers.horizontalAccuracy = 8;
        answers.fixEveryFrames = every;
        Kits::LocationSandbox::Get().SetAnswers(answers);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Kits::PumpSandboxes();
    }
    void Deliver(const char* name, const std::vector<Kits::Location>& locations)
    {
        LocationDelegate* tracker = m_service->FindTracker(name);
        ASSERT_NE(tracker, nullptr);
        Kits::LocationSandbox::Get().Deliver(tracker->GetLocationManager(), locations);
    }

    TestTimeService m_time;
    std::unique_ptr<AppleLocationService> m_service;
    Fixes m_fixes;
};
} // namespace

// The filters: an accuracy is "no worse than", an age counts whole seconds, and only the list's
// last fix counts.
TEST_F(AppleLocationServiceTest, FiltersTakeAccuracyAndWholeSecondsOfAge)
{
    WithTime();
    m_service->StartTrackingWithAccuracy("filtered", 1000.9, 300, 120, m_fixes.Callback(), false);
    ASSERT_NE(m_service->FindTracker("filtered"), nullptr);
    EXPECT_DOUBLE_EQ(m_service->FindTracker("filtered")->GetTimeoutUTC(), 1000120.0);
    struct Case
    {
        double accuracy;
        double age;
        bool accepted;
    };
    const Case cases[] = {
        {1000.5, 0, false}, {1000.0, 0, true}, {0, 300.9, true}, {0, 301, false}, {0, 299.2, true},
    };
    for (const Case& c : cases)
    {
        m_fixes.lines.clear();
        Deliver("filtered", {FixAt(1, 2, c.accuracy, c.age)});
        EXPECT_EQ(m_fixes.lines.size(), c.accepted ? 1u : 0u) << c.accuracy << " " << c.age;
    }
    m_fixes.lines.clear();
    Deliver("filtered", {FixAt(1, 2, 5000), FixAt(3, 4, 20, 300.9)});
    EXPECT_EQ(m_fixes.lines, std::vector<std::string>{"3 4 12 20 300"});
    // A list without a fix is no fix.
    Deliver("filtered", {});
    EXPECT_EQ(m_fixes.lines.size(), 1u);
}

// A rejected fix still moves the centre a later fence is made around.
TEST_F(AppleLocationServiceTest, ARejectedFixMovesTheFenceCentre)
{
    WithTime();
    m_service->StartTrackingWithAccuracy("filtered", 10, 0, 60, m_fixes.Callback(), false);
    Deliver("filtered", {FixAt(5, 6, 50)});
    EXPECT_TRUE(m_fixes.lines.empty());
    LocationDelegate* tracker = m_service->FindTracker("filtered");
    tracker->StartGeoFenceTracking();
    ASSERT_NE(tracker->GetGeoFenceRegion(), nullptr);
    EXPECT_EQ(tracker->GetGeoFenceRegion()->Center().latitude, 5);
    EXPECT_EQ(tracker->GetGeoFenceRegion()->Center().longitude, 6);
    EXPECT_EQ(tracker->GetGeoFenceRegion()->Identifier(), "filtered");
}

// A name in use, or none, starts nothing and leaves the tracker that has it and its callback.
TEST_F(AppleLocationServiceTest, ANameInUseStartsNothing)
{
    WithTime();
    EXPECT_FALSE(m_service->IsTracking());
    m_service->StartTracking("one", m_fixes.Callback(), false);
    Fixes other;
    m_service->StartTracking("one", other.Callback(), true);
    m_service->StartGeoFenceTracking("one", 100, other.Callback(), true);
    m_service->StartTrackingWithAccuracy("one", 1, 1, 1, other.Callback(), true);
    m_service->StartTracking(nullptr, other.Callback(), true);
    m_service->StartGeoFenceTracking(nullptr, 100, other.Callback(), true);
    m_service->StartTrackingWithAccuracy(nullptr, 1, 1, 1, other.Callback(), true);
    EXPECT_EQ(m_service->GetTrackerCount(), 1u);
    EXPECT_TRUE(m_service->IsTracking());
    EXPECT_EQ(m_service->FindTracker("one")->TimeoutUTC(), 0u);
    Deliver("one", {FixAt(1, 1)});
    EXPECT_EQ(m_fixes.lines.size(), 1u);
    EXPECT_TRUE(other.lines.empty());
    m_service->StopTracking(nullptr);
    m_service->StopTracking("two");
    m_service->StopTracking("one");
    EXPECT_FALSE(m_service->IsTracking());
}

// An expiry equal to the time now keeps the tracker; a second later it goes. Without a time
// service no expiring tracker starts, and none is ever removed.
TEST_F(AppleLocationServiceTest, TrackersExpireOnlyAfterTheirTime)
{
    m_service->StartTrackingWithAccuracy("timed", 100, 0, 30, m_fixes.Callback(), false);
    EXPECT_FALSE(m_service->IsTracking());
    m_service->StartTracking("plain", m_fixes.Callback(), false);
    m_service->Update();

    WithTime();
    m_service->StartTrackingWithAccuracy("timed", 100, 0, 30, m_fixes.Callback(), false);
    m_service->StartTrackingWithAccuracy("past", 100, 0, -5, m_fixes.Callback(), false);
    EXPECT_EQ(m_service->GetTrackerCount(), 3u);
    m_time.now += 30;
    m_service->Update();
    EXPECT_NE(m_service->FindTracker("timed"), nullptr);
    EXPECT_EQ(m_service->FindTracker("past"), nullptr);
    m_time.now += 1;
    m_service->Update();
    EXPECT_EQ(m_service->FindTracker("timed"), nullptr);
    EXPECT_NE(m_service->FindTracker("plain"), nullptr);
    EXPECT_EQ(Kits::LocationSandbox::Get().Managers().size(), 1u) << "an expired tracker's manager goes with it";
}

// The three modes through the sandbox's fixes: continuous, a fence after the first fix, and back
// to continuous when the device leaves it, the next fix moving the fence. No coordinate is logged.
TEST_F(AppleLocationServiceTest, TheModesFollowTheSandboxsFixes)
{
    FixesAt(51.5, -0.25, 2);
    ::testing::internal::CaptureStderr();
    m_service->StartTracking("continuous", m_fixes.Callback(), false);
    Fixes fenced;
    m_service->StartGeoFenceTracking("fenced", 200, fenced.Callback(), false);
    LocationDelegate* fence = m_service->FindTracker("fenced");
    EXPECT_TRUE(fence->IsActiveTracking());
    EXPECT_TRUE(fence->GetLocationManager().IsUpdatingLocation());
    EXPECT_EQ(fence->GetLocationManager().DesiredAccuracy(), Kits::LocationAccuracyBest);

    Frames(4);
    EXPECT_EQ(m_fixes.lines, (std::vector<std::string>{"51.5 -0.25 3 8 0", "51.5 -0.25 3 8 0"}));
    EXPECT_EQ(fenced.lines, std::vector<std::string>{"51.5 -0.25 3 8 0"});
    EXPECT_TRUE(fence->IsGeoFenceTracking());
    EXPECT_FALSE(fence->GetLocationManager().IsUpdatingLocation());
    ASSERT_EQ(fence->GetLocationManager().MonitoredRegions().size(), 1u);
    EXPECT_EQ(fence->GetLocationManager().MonitoredRegions()[0].Center().latitude, 51.5);
    EXPECT_EQ(fence->GetLocationManager().MonitoredRegions()[0].Radius(), 200);

    // About 1.1 km north: the fence is left, then the next fix makes a new one there.
    FixesAt(51.51, -0.25, 2);
    Frames(2);
    EXPECT_TRUE(fence->IsActiveTracking());
    Frames(2);
    EXPECT_EQ(fenced.lines.size(), 2u);
    EXPECT_TRUE(fence->IsGeoFenceTracking());
    EXPECT_EQ(fence->GetLocationManager().MonitoredRegions()[0].Center().latitude, 51.51);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("51.5"), std::string::npos) << log;
}

// In the background a tracker that may not run there stops, whatever its mode, and starts
// continuous tracking again in the foreground; one that may run there carries on.
TEST_F(AppleLocationServiceTest, BackgroundStopsOnlyTrackersThatMayNotRunThere)
{
    m_service->StartGeoFenceTracking("front", 100, m_fixes.Callback(), false);
    m_service->StartTracking("always", m_fixes.Callback(), true);
    LocationDelegate* front = m_service->FindTracker("front");
    LocationDelegate* always = m_service->FindTracker("always");
    Deliver("front", {FixAt(1, 1)});
    ASSERT_TRUE(front->IsGeoFenceTracking());
    front->AppBackgrounded();
    always->AppBackgrounded();
    EXPECT_FALSE(front->IsTracking());
    EXPECT_TRUE(front->GetLocationManager().MonitoredRegions().empty());
    EXPECT_FALSE(front->GetLocationManager().IsUpdatingLocation());
    EXPECT_TRUE(always->IsActiveTracking());
    front->AppForegrounded();
    always->AppForegrounded();
    EXPECT_TRUE(front->IsActiveTracking());
    EXPECT_TRUE(front->GetLocationManager().IsUpdatingLocation());
    EXPECT_TRUE(always->IsActiveTracking());
}

// "denied": the trackers keep their mode and never call back.
TEST_F(AppleLocationServiceTest, DeniedTrackersNeverCallBack)
{
    Kits::SandboxAnswers::Get().SetMember("location", Json::Value("denied"));
    m_service->StartGeoFenceTracking("fenced", 100, m_fixes.Callback(), false);
    Frames(60);
    EXPECT_TRUE(m_fixes.lines.empty());
    EXPECT_TRUE(m_service->FindTracker("fenced")->IsActiveTracking());
}

// A tracker its own callback stops lives until the callback returns, then goes without making
// the fence its fix asked for; one started again under the name inside the callback stays.
TEST_F(AppleLocationServiceTest, ATrackerStoppedInItsCallbackGoesAfterIt)
{
    FixesAt(2, 3);
    m_service->StartGeoFenceTracking("self", 100, m_fixes.Callback(), false);
    m_fixes.then = [&] { m_service->StopTracking("self"); };
    Frames(1);
    EXPECT_EQ(m_fixes.lines.size(), 1u);
    EXPECT_FALSE(m_service->IsTracking());
    EXPECT_TRUE(Kits::LocationSandbox::Get().Managers().empty());

    Fixes again;
    m_service->StartGeoFenceTracking("self", 100, m_fixes.Callback(), false);
    m_fixes.then = [&] {
        m_service->StopTracking("self");
        m_service->StartTracking("self", again.Callback(), false);
    };
    Frames(1);
    ASSERT_NE(m_service->FindTracker("self"), nullptr);
    EXPECT_TRUE(m_service->FindTracker("self")->IsActiveTracking());
    EXPECT_EQ(Kits::LocationSandbox::Get().Managers().size(), 1u);
    m_fixes.then = nullptr;
    Frames(1);
    EXPECT_EQ(again.lines.size(), 1u);
}

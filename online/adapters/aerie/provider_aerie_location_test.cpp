#include "online/adapters/aerie/provider_aerie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/service_manager.h"
#include "engine/services/services_test_support.h"
#include "online/adapters/aerie/aerie_test_support.h"

namespace Plinth
{
namespace Testing
{
namespace
{
// A location service that keeps its one tracker's callback for the test to call, and records
// what it was asked.
class HeldLocationService : public ILocationService
{
public:
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_name("Provider_Test");
        return s_name;
    }
    // The two other ways of tracking leave only a word and keep no callback, so a provider that
    // used one of them would fail the comparison of the calls.
    void StartTracking(const char*, const LocationCallback&, bool) override { calls.push_back("plain"); }
    void StartGeoFenceTracking(const char*, double, const LocationCallback&, bool) override
    {
        calls.push_back("fence");
    }
    void StartTrackingWithAccuracy(const char* name, double accuracy, int maxSecondsOld, int timeout,
                                   const LocationCallback& callback, bool runInBackground) override
    {
        // The whole request becomes one string, with the accuracy cut to an integer, so a single
        // comparison covers the name, the numbers and the background flag.
        calls.push_back(std::string("start ") + name + " " + std::to_string(int(accuracy)) + " " +
                        std::to_string(maxSecondsOld) + " " + std::to_string(timeout) + " " +
                        (runInBackground ? "background" : "foreground"));
        held = callback;
    }
    void StopTracking(const char* name) override
    {
        calls.push_back(std::string("stop ") + name);
        held = LocationCallback();
    }
    bool IsTracking() override { return false; }

    std::vector<std::string> calls;
    LocationCallback held;
};

class AerieLocationTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Provider_Aerie::SetUniverseOverride("");
        UseAerieTestFolders(m_documents.Path(), m_content.Path());
        Write("xml/Services/Provider_Aerie.xml", "<provider gameFamily=\"GraveRunner\" universe=\"\"/>");
        std::string error;
        ASSERT_TRUE(WriteAerieOfflineSet(m_content.Path() / "aerie", BareAerieSources(), error)) << error;
        // The service is filed and marked as initialised before the provider starts, so the
        // provider never runs here without one.
        Backend().AddService<ILocationService>(&m_location);
        m_location.SetInitialised(true);
        Start();
        ServiceProviders::RegisterProvider_Aerie();
        Manager().InitialiseProviders();
        m_provider = Manager().GetProvider<Provider_Aerie>();
        ASSERT_NE(m_provider, nullptr);
    }
    void TearDown() override
    {
        // The options are static and would otherwise carry over into the next test.
        ServicesTest::TearDown();
        Provider_Aerie::ClearPlatformOptions();
    }
    bool Coordinates(double& latitude, double& longitude, double& error)
    {
        return m_provider->GetClient()->GetCoordinates(latitude, longitude, error);
    }

    // Handed out by address; as a member it outlives TearDown, so a stop sent while the provider
    // goes still finds it.
    HeldLocationService m_location;
    Provider_Aerie* m_provider = nullptr;
};
} // namespace

// The client has no coordinates until the tracker's first fix after "StartSendingLocation"; then
// the last fix's, kept after "StopSendingLocation" stops the tracker.
TEST_F(AerieLocationTest, GetCoordinatesAfterStartSendingLocation)
{
    double latitude = 0;
    double longitude = 0;
    double error = 0;
    EXPECT_FALSE(Coordinates(latitude, longitude, error));
    m_provider->StartSendingLocation();
    ASSERT_EQ(m_location.calls, std::vector<std::string>{"start aerieLocation 1000 300 120 foreground"});
    EXPECT_FALSE(Coordinates(latitude, longitude, error)) << "no fix yet";
    m_location.held(51.5, -0.25, 30, 65, 4);
    // The second fix differs in both coordinates and in the fourth argument, 65 and then 40, so
    // the checks below show that the last fix replaces the first and that this argument is the
    // error.
    m_location.held(51.25, -0.5, 30, 40, 2);
    ASSERT_TRUE(Coordinates(latitude, longitude, error));
    EXPECT_EQ(latitude, 51.25);
    EXPECT_EQ(longitude, -0.5);
    EXPECT_EQ(error, 40.0);
    m_provider->StopSendingLocation();
    EXPECT_EQ(m_location.calls.back(), "stop aerieLocation");
    EXPECT_TRUE(Coordinates(latitude, longitude, error));
}

// Going, the provider stops its tracker, which would otherwise call into it.
TEST_F(AerieLocationTest, TheTrackerStopsWithTheProvider)
{
    m_provider->StartSendingLocation();
    // m_provider is not to be used after this.
    Manager().Reset();
    EXPECT_EQ(m_location.calls.back(), "stop aerieLocation");
}
} // namespace Testing
} // namespace Plinth

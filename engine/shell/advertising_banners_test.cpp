// The ad space widget reaches the advertising aggregate through the banners start-up fills in: a
// space stays idle while no advertising service exists, and with one it loads, shows, follows and
// hides the service's banner. A program of its own: its frames step the process's clock, which
// the frame-step tests need unstepped.
#include "engine/shell/engine_interfaces.h"

#include "engine/services/ad_test_support.h"
#include "engine/services/service_manager.h"
#include "engine/ui/widgets/component_advertising_space.h"
#include "engine/ui/widgets/image_widget_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using ::testing::ElementsAre;

// Keeps the service out of the manager until a test calls Join(), so the same fixture covers the
// cases with and without an advertising service.
class AdvertisingBanners : public ImageTest::ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        // Only the registration's output is captured, so a complaint found in the log comes from
        // start-up and not from the rest of the set-up.
        testing::internal::CaptureStderr();
        RegisterEngineInterfaces();
        m_startUpLog = testing::internal::GetCapturedStderr();
        ServiceManager::GetInstance()->Reset();
        AddTexture("own.png", 4, 4, 0x00FF00FFu);
        m_screen->SetInputEnabled(true);
        // Cleared last, so the trace a test reads starts with its own actions.
        Testing::Trace().clear();
    }
    void TearDown() override
    {
        // The backend holds a pointer to a member of this fixture, so the service must be taken
        // out before the fixture is destroyed, and only if it was ever added.
        if (m_joined)
            m_backend.RemoveService<IAdvertisingService>(&m_service);
        ServiceManager::GetInstance()->Reset();
        ImageFixture::TearDown();
    }
    void Join()
    {
        m_backend.AddService<IAdvertisingService>(&m_service);
        m_service.SetInitialised(true);
        m_joined = true;
    }
    // The height follows the 320x50 banner's shape: a width of 320 gives 50 and 640 gives 100, so
    // the banner is scaled evenly.
    ComponentAdvertisingSpace* MakeSpace(float width)
    {
        return Make<ComponentAdvertisingSpace>("ComponentAdvertisingSpace",
                                               [&](ComponentAdvertisingSpace& space)
                                               {
                                                   space.SetPosition(_Vector3<float>(10.0f, 20.0f, 0.0f));
                                                   space.SetSize(
                                                       _Vector2<float>(width, width * 50.0f / 320.0f));
                                                   space.SetTextureName(AsciiString("own.png"));
                                                   space.SetInputEnabled(true);
                                                   Set(space, "adspaceName", AsciiString("gallery"));
                                                   Set(space, "adspaceDimensions", AsciiString("320x50"));
                                               });
    }
    // The trace without the questions a space asks every frame.
    static std::vector<std::string> Commands()
    {
        std::vector<std::string> commands;
        for (const std::string& line : Testing::Trace())
        {
            // rfind with position 0 matches only at the start of the line. The question mark
            // matters: "load net gallery" is kept while lines starting "loaded?" are dropped.
            if (line.rfind("loaded?", 0) != 0 && line.rfind("textures?", 0) != 0 &&
                line.rfind("texture?", 0) != 0)
                commands.push_back(line);
        }
        return commands;
    }

    std::string m_startUpLog;
    Testing::RecordingAdvertisingService m_service{"net"};
    ServiceManagerBackend m_backend{ServiceManager::GetInstance()};
    bool m_joined = false;
};

TEST_F(AdvertisingBanners, StartUpFillsTheBannersAndASpaceStaysIdleWithoutAnAdvertisingService)
{
    EXPECT_EQ(m_startUpLog.find("UI advertising banners"), std::string::npos) << m_startUpLog;
    ASSERT_NE(ComponentAdvertisingSpace::GetBannerServiceLookup(), nullptr);
    // The lookup itself is set but returns null, which is what keeps the space idle. It was filled
    // in before SetUp's Reset(), so it also has to survive that.
    EXPECT_EQ(ComponentAdvertisingSpace::GetBannerServiceLookup()(), nullptr);
    ComponentAdvertisingSpace* space = MakeSpace(320.0f);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::None);
    // Checks the raw trace and not Commands(), so even the per-frame questions must be absent.
    EXPECT_TRUE(Testing::Trace().empty());
    GameCore::DestroyEntity(space);
    Frame();
}

// Each frame moves the space one state on: Loading at first, Showing once the service reports its
// banner loaded, then Hidden after the widget is made invisible.
TEST_F(AdvertisingBanners, ASpaceLoadsShowsFollowsAndHidesTheServicesBanner)
{
    Join();
    ComponentAdvertisingSpace* space = MakeSpace(640.0f);
    Frame();
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::Loading);
    EXPECT_THAT(Commands(), ElementsAre("load net gallery"));

    // Plays the network finishing its load; the space notices on its next frame.
    m_service.m_bannerLoaded = true;
    Testing::Trace().clear();
    Frame();
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::Showing);
    std::vector<std::string> commands = Commands();
    // Further commands may follow in the same frame, so only the first two are pinned. The
    // assertion also stops the test before it would index past the end.
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], "show net gallery 0,0 - x1.00");
    EXPECT_EQ(commands[1], "opacity net gallery 0");
    // A 640-wide space over a 320-wide banner moves it at twice its size.
    Testing::Trace().clear();
    Frame();
    // The position is the one MakeSpace sets, and the scale is 640 / 320. Only the frame's last
    // command is compared.
    EXPECT_EQ(Commands().back(), "move net gallery 10,20 - x2.00");

    Testing::Trace().clear();
    space->SetVisible(false);
    Frame();
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::Hidden);
    commands = Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], "hide net gallery");
    // The next banner is requested in the same frame that hides the old one.
    EXPECT_EQ(commands[1], "load net gallery");
    GameCore::DestroyEntity(space);
    Frame();
}
} // namespace

// A run launched from a remote notification tells the push services at launch and keeps its payload
// on the application delegate until the push-notification service takes it, once.

#include "engine/platform/app_events.h"
#include "engine/platform/http_url_cache.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/options.h"
#include "engine/services/service_aggregates.h"
#include "engine/shell/plinth_app_delegate.h"
#include "engine/shell/plinth_host_events.h"
#include "engine/shell/plinth_view_controller.h"
#include "engine/shell/plinth_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
// A game whose start-up hooks do nothing, so the application can run its launch and frames with no
// game content or file systems behind it.
class LaunchGame : public Plinth::PlinthGame
{
public:
    // Declaring this overload hides the base's others of the same name; the using-declaration that
    // follows keeps them visible.
    void CreateFileSystems(const char*, const char*, const char*, const char*) override {}
    using Plinth::PlinthGame::CreateFileSystems;
    void SystemInit(int, const char**) override {}
    void GameInit(int, const char**) override {}
};
} // namespace

TEST(LaunchNotification, AHeadlessRunKeepsItsLaunchPayloadForOneReading)
{
    Plinth::PlinthGame::SetInstance(new LaunchGame());
    // The process id in the name keeps test processes running side by side out of each other's
    // folders.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("launch-notification-" + std::to_string(getpid()));
    Plinth::Linux::Options options;
    options.m_headless = true;
    // The frame limit makes the run end by itself: three frames of 1/60 s are 0.05 s of game time.
    options.m_frameLimit = 3;
    options.m_frameInterval = 1.0 / 60.0;
    options.m_bundlePath = (root / "bundle").string();
    options.m_documentsPath = (root / "documents").string();
    options.m_cachesPath = (root / "caches").string();
    options.m_launchNotificationJson = R"({"aps": {"alert": "Run, the crypt is open"}, "p": "7", "t": "crypt"})";

    // Declared outside the block because it is questioned after the run, when the controller and
    // the host events are already destroyed.
    PlinthAppDelegate delegate;
    {
        PlinthViewController controller;
        controller.awakeFromNib();
        PlinthHostEvents events(delegate, controller);
        ASSERT_EQ(Plinth::Linux::RunApplication(options, events), 0);
    }
    // The checks that follow need no files: the cache's folder is compared as a path only.
    std::filesystem::remove_all(root);

    // The launch also gives the engine's HTTP clients their shared URL cache under the caches folder.
    const Plinth::HttpUrlCache* cache = Plinth::HttpUrlCache::GetShared();
    ASSERT_NE(cache, nullptr);
    // 2 MiB in memory and, on the next line, 16 MiB on disk.
    EXPECT_EQ(cache->GetMemoryCapacity(), 2097152u);
    EXPECT_EQ(cache->GetDiskCapacity(), 16777216u);
    EXPECT_EQ(cache->GetDiskFolder(), (root / "caches").string() + "/nsurlcache");
    // The shared cache is process-wide, so it is cleared before later tests can meet one that
    // points into the removed folder.
    Plinth::HttpUrlCache::SetShared(nullptr);

    Plinth::PushNotificationData data;
    // The nested "alert" text and the top-level "p" and "t" of the JSON arrive as separate fields.
    ASSERT_TRUE(delegate.takeLaunchNotification(data));
    EXPECT_EQ(data.m_source, 2);
    EXPECT_STREQ(data.m_alert._GetPtr(), "Run, the crypt is open");
    EXPECT_STREQ(data.m_p._GetPtr(), "7");
    EXPECT_STREQ(data.m_t._GetPtr(), "crypt");
    EXPECT_FALSE(data.m_receivedWhileRunning) << "read while launching";
    EXPECT_FALSE(delegate.takeLaunchNotification(data)) << "taken once";

    // The push services were told at launch, with every field.
    EXPECT_TRUE(Plinth::PushServiceAggregate::s_launchedFromPush);
    // This record is static and apart from the delegate's, so it still holds the payload after the
    // delegate's has been taken.
    const Plinth::PushNotificationData& pushed = Plinth::PushServiceAggregate::s_pushLaunchData;
    EXPECT_EQ(pushed.m_source, 2);
    EXPECT_STREQ(pushed.m_alert._GetPtr(), "Run, the crypt is open");
    EXPECT_STREQ(pushed.m_p._GetPtr(), "7");
    EXPECT_STREQ(pushed.m_t._GetPtr(), "crypt");
}

TEST(LaunchNotification, APlainLaunchTellsThePushServicesNothing)
{
    PlinthAppDelegate delegate;
    // The flag is static and stays true after a notification launch in the same process; without
    // this reset the check below could see that earlier launch.
    Plinth::PushServiceAggregate::s_launchedFromPush = false;
    // Null options stand for a launch without a notification, which must still report success.
    EXPECT_TRUE(delegate.didFinishLaunchingWithOptions(nullptr));
    EXPECT_FALSE(Plinth::PushServiceAggregate::s_launchedFromPush);
    Plinth::PushNotificationData data;
    EXPECT_FALSE(delegate.takeLaunchNotification(data));
}

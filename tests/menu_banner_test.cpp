// The menu's house banner in the running program, headless, at each display size: it shows, a
// tap on it opens its link through the desktop's opener and reports one attribution click; with
// no ads filling, the tap reaches nothing and nothing is reported.

#include "tests/run_program.h"
#include "tests/screen_trace.h"
#include "tests/url_opener.h"
#include "tests/workspace_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int c_titleTap = 250;
constexpr int c_bannerTap = 500;
constexpr int c_frames = 560;

struct Outcome
{
    int status = -1;
    std::string adsLog;
    std::string analytics;
    std::string opened;
};

Outcome Play(const WorkspaceLayout& layout, const std::string& answers, const std::string& tag, bool lessons = false)
{
    const fs::path folder =
        fs::temp_directory_path() / ("grave_runner_menu_banner_" + std::to_string(getpid()) + "_" + tag + "_" + layout.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path opened = InstallRecordingOpener(folder);
    {
        std::ofstream timeline(folder / "timeline.txt");
        timeline << c_titleTap << " touch down 0 " << layout.At(150, 160) << "\n" << c_titleTap + 2 << " touch up 0\n";
        // The banner's middle: the space stands at 80, 40 and is 320 x 50.
        timeline << c_bannerTap << " touch down 0 " << layout.At(240, 65) << "\n" << c_bannerTap + 2 << " touch up 0\n";
        std::ofstream(folder / "answers.json") << answers;
    }
    Outcome outcome;
    std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--layout", layout.name, "--frames",
                                          std::to_string(c_frames), "--frame-interval", "0.016666", "--timeline",
                                          (folder / "timeline.txt").string(), "--platform-sandbox",
                                          (folder / "answers.json").string(), "--documents",
                                          (folder / "documents").string(), "--caches", (folder / "caches").string()};
    if (!lessons)
        arguments.push_back("--no-menu-lessons");
    outcome.status = RunProgram(arguments, nullptr, (folder / "output.txt").string().c_str());
    outcome.adsLog = ReadText(folder / "caches" / "sandbox" / "ads.log");
    // Offline, the analytics calls wait on the device as the stored events of the analytics provider.
    outcome.analytics = ReadText(folder / "documents" / "kontagent-precompiled.dat");
    outcome.opened = ReadOpened(opened, outcome.adsLog.find(" click") != std::string::npos);
    fs::remove_all(folder);
    return outcome;
}

TEST(MenuBanner, TheHouseBannerTakesATapAndReportsOneClickAtEveryLayout)
{
    for (const WorkspaceLayout& layout : c_displayLayouts)
    {
        SCOPED_TRACE(layout.name);
        const Outcome outcome = Play(layout, R"({"ads": {}})", "fill");
        ASSERT_EQ(outcome.status, 0);
        EXPECT_NE(outcome.adsLog.find("banner house-banner fill"), std::string::npos) << outcome.adsLog;
        EXPECT_EQ(Occurrences(outcome.adsLog, "banner house-banner click"), 1u) << outcome.adsLog;
        EXPECT_EQ(Occurrences(outcome.analytics, "\"type\":\"thirdPartyCommClick\""), 1u) << outcome.analytics;
        EXPECT_NE(outcome.analytics.find("\"subtype2\":\"interstitial\""), std::string::npos) << outcome.analytics;
        EXPECT_EQ(outcome.opened.rfind("https://www.corvane.example/grave-runner/", 0), 0u) << outcome.opened;
    }
}

TEST(MenuBanner, UnderTheFirstLessonTheBannerTakesNoTap)
{
    // The hero's first lesson covers the whole display and holds its taps, the banner's too.
    const Outcome outcome = Play(c_displayLayouts[0], R"({"ads": {}})", "covered", true);
    ASSERT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.adsLog.find("banner house-banner fill"), std::string::npos) << outcome.adsLog;
    EXPECT_EQ(outcome.adsLog.find(" click"), std::string::npos) << outcome.adsLog;
    EXPECT_EQ(outcome.analytics.find("\"type\":\"thirdPartyCommClick\""), std::string::npos) << outcome.analytics;
}

TEST(MenuBanner, WithoutAdsTheTapReportsNothing)
{
    const Outcome outcome = Play(c_displayLayouts[0], R"({"ads": {"fill": 0}})", "none");
    ASSERT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.adsLog.find("banner house-banner no-fill"), std::string::npos) << outcome.adsLog;
    EXPECT_EQ(outcome.adsLog.find(" click"), std::string::npos) << outcome.adsLog;
    EXPECT_EQ(outcome.analytics.find("\"type\":\"thirdPartyCommClick\""), std::string::npos) << outcome.analytics;
}
} // namespace

// The program's road with the ads on, headless at 480 x 320, all house ads from the sandbox (every
// request fills, no delay, half-second videos): back from a run the menu's sticker offers the gift,
// its video plays, and the gift is granted and opened in three taps; a player past the tutorial
// whose game count is due comes back from a run to the native-ad screen; a watched video revives
// the hero; the banner back from a run opens its link on a tap; and with no ad filling the
// road shows what its recorded trace shows. Each road saves pictures that PLINTH_KEEP_ADS_ROAD=1 keeps
// in the temporary folder for a look.

#include "tests/run_program.h"
#include "tests/screen_trace.h"
#include "tests/url_opener.h"
#include "tests/workspace_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const WorkspaceLayout c_layout{"480x320", 480, 320};
const char c_adsOn[] = R"({"ads": {"delay": 0, "videoLength": 30, "outcome": "complete"}})";

// Host frames of the taps every road here starts with, at points of the workspace: the title, the
// classic-run badge and PLAY.
constexpr int c_titleTap = 250;
constexpr int c_classicTap = 320;
constexpr int c_playTap = 370;

struct Tap
{
    int frame;
    int x;
    int y;
};

struct Road
{
    fs::path folder;
    int status = -1;
    std::string trace;
    std::string adsLog;
    std::string analytics;
};

Road Play(const std::string& tag, const std::vector<Tap>& taps, int frames, const std::string& answers,
          const std::vector<std::string>& extra = {}, const std::vector<std::pair<int, std::string>>& shots = {})
{
    Road road;
    road.folder = fs::temp_directory_path() / ("grave_runner_ads_road_" + tag + "_" + std::to_string(getpid()));
    fs::remove_all(road.folder);
    fs::create_directories(road.folder);
    {
        std::ofstream timeline(road.folder / "timeline.txt");
        for (const Tap& tap : taps)
            timeline << tap.frame << " touch down 0 " << c_layout.At(static_cast<float>(tap.x), static_cast<float>(tap.y))
                     << "\n"
                     << tap.frame + 2 << " touch up 0\n";
        std::ofstream(road.folder / "answers.json") << answers;
    }
    std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--layout",
                                          c_layout.name, "--frames", std::to_string(frames), "--frame-interval",
                                          "0.016666", "--timeline", (road.folder / "timeline.txt").string(),
                                          "--platform-sandbox", (road.folder / "answers.json").string(),
                                          "--screen-trace", (road.folder / "trace.txt").string(), "--documents",
                                          (road.folder / "documents").string(), "--caches",
                                          (road.folder / "caches").string()};
    for (const auto& [frame, name] : shots)
    {
        arguments.push_back("--save-frame");
        arguments.push_back(std::to_string(frame) + ":" + (road.folder / (name + ".png")).string());
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    road.status = RunProgram(arguments, nullptr, (road.folder / "output.txt").string().c_str());
    road.trace = ReadText(road.folder / "trace.txt");
    road.adsLog = ReadText(road.folder / "caches" / "sandbox" / "ads.log");
    // Offline, the analytics calls wait on the device as the stored events of the analytics provider.
    road.analytics = ReadText(road.folder / "documents" / "kontagent-precompiled.dat");
    return road;
}

void Done(const Road& road, bool failed)
{
    if (!failed && std::getenv("PLINTH_KEEP_ADS_ROAD") == nullptr)
        fs::remove_all(road.folder);
}

// A new player's classic run, fallen and collected; back at the menu the sticker, showing the gift,
// is tapped; its video plays for half a second, and the gift's screen opens. Three taps open the
// box, a fourth closes it.
TEST(AdsRoad, TheStickersGiftIsWatchedGrantedAndOpenedInThreeTaps)
{
    constexpr int collectTap = 900;
    constexpr int stickerTap = 1000;
    const std::vector<Tap> taps = {{c_titleTap, 150, 160}, {c_classicTap, 380, 150}, {c_playTap, 240, 235},
                                   {collectTap, 240, 270}, {stickerTap, 436, 76},    {1060, 240, 160},
                                   {1100, 240, 160},       {1140, 240, 160},         {1200, 240, 160}};
    const Road road = Play("gift", taps, 1260, c_adsOn, {},
                           {{990, "menu_gift"}, {1050, "gift_box"}, {1190, "gift_opened"}});
    ASSERT_EQ(road.status, 0) << ReadText(road.folder / "output.txt").substr(0, 4000);

    // Back from the run, the sticker offers the gift (its offer reported) and takes the tap.
    const std::vector<int> menus = TraceFrames(road.trace, "show", "MainMenu");
    ASSERT_GE(menus.size(), 2u) << road.trace;
    const std::vector<int> pressed = TraceFrames(road.trace, "callback", "BuyPromotedPack");
    ASSERT_EQ(pressed.size(), 1u) << road.trace;
    EXPECT_GT(pressed[0], menus.back());
    EXPECT_NE(road.analytics.find(R"("subtype1":"GIFT","subtype2":"presented")"), std::string::npos) << road.analytics;

    // The video shows and is watched to its end; the gift's screen opens after it.
    EXPECT_EQ(Occurrences(road.adsLog, "video Default show"), 1u) << road.adsLog;
    EXPECT_EQ(Occurrences(road.adsLog, "video Default complete"), 1u) << road.adsLog;
    const std::vector<int> shown = TraceFrames(road.trace, "show", "RewardedAdGift");
    ASSERT_EQ(shown.size(), 1u) << road.trace;
    EXPECT_GE(shown[0], pressed[0] + 30);
    // Three taps open the box, the fourth closes the screen.
    EXPECT_EQ(TraceFrames(road.trace, "trigger", "TapGift").size(), 4u) << road.trace;
    const std::vector<int> removed = TraceFrames(road.trace, "remove", "RewardedAdGift");
    ASSERT_EQ(removed.size(), 1u) << road.trace;
    EXPECT_GE(removed[0], 1200);

    // The gift was reported watched, once.
    EXPECT_EQ(Occurrences(road.analytics, R"("subtype1":"GIFT","subtype2":"watched")"), 1u) << road.analytics;

    // The placement's state: 24 bytes, the magic, and one show counted.
    const std::string state = ReadText(road.folder / "documents" / "advertising" / "placement" / "GIFT.state");
    ASSERT_EQ(state.size(), 24u);
    EXPECT_EQ(state.substr(0, 4), std::string("\xff\xff\x00\x01", 4));
    EXPECT_EQ(state.substr(20, 4), std::string("\x00\x00\x00\x01", 4));
    Done(road, HasFailure());
}

// A player past the tutorial at game count 10 starts a run: the native ad is prepared for the way
// back, and the menu entered after the run shows its screen. The end screen's revive is declined.
TEST(AdsRoad, ADueGameCountComesBackToTheNativeAdScreen)
{
    const fs::path profile = fs::temp_directory_path() / ("grave_runner_ads_road_profile_" + std::to_string(getpid()) + ".json");
    std::ofstream(profile) << R"({"attributes": {"characterIndex": 0, "tute": 1, "gameCount": 10},
                                 "balances": {"coins": 0, "gems": 0, "energy": 6000}, "highestUnlockedLevel": 10})";
    const std::vector<Tap> taps = {{c_titleTap, 150, 160}, {c_classicTap, 380, 150}, {c_playTap, 240, 235},
                                   {560, 240, 270},        {800, 240, 270}};
    const Road road = Play("native", taps, 1000, c_adsOn, {"--run-profile", profile.string()}, {{900, "native_ad"}});
    fs::remove(profile);
    ASSERT_EQ(road.status, 0) << ReadText(road.folder / "output.txt").substr(0, 4000);
    const std::vector<int> menus = TraceFrames(road.trace, "show", "MainMenu");
    ASSERT_GE(menus.size(), 2u) << road.trace;
    const std::vector<int> native = TraceFrames(road.trace, "show", "NativeAdScreen");
    ASSERT_EQ(native.size(), 1u) << road.trace;
    EXPECT_GE(native[0], menus.back());
    EXPECT_NE(road.adsLog.find("native "), std::string::npos) << road.adsLog;
    Done(road, HasFailure());
}

// The run trace's distance ("f" lines: frame, step, scroll, speed, distance, ...) by game frame.
std::vector<std::pair<int, int>> RunDistances(const std::string& runTrace)
{
    std::vector<std::pair<int, int>> distances;
    std::istringstream lines(runTrace);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        std::string kind;
        int frame = 0;
        double step = 0.0;
        double scroll = 0.0;
        double speed = 0.0;
        int distance = 0;
        if (words >> kind >> frame >> step >> scroll >> speed >> distance && kind == "f")
            distances.emplace_back(frame, distance);
    }
    return distances;
}

// A player past the first events, without the gems for a revive, dies; the end screen offers the
// video, which is watched to its end; the thanks that follows comes up over the offer, and its OK
// puts the hero back into the run, which goes on.
TEST(AdsRoad, AWatchedVideoRevivesTheHeroAndTheRunGoesOn)
{
    constexpr int watchTap = 560;
    constexpr int thanksTap = 620;
    const fs::path profile = fs::temp_directory_path() / ("grave_runner_ads_road_revive_" + std::to_string(getpid()) + ".json");
    std::ofstream(profile) << R"({"attributes": {"characterIndex": 0, "tute": 1, "gameCount": 3},
                                 "balances": {"coins": 0, "gems": 0, "energy": 6000}, "highestUnlockedLevel": 2})";
    const std::vector<Tap> taps = {{c_titleTap, 150, 160}, {c_classicTap, 380, 150}, {c_playTap, 240, 235},
                                   {watchTap, 240, 224},   {thanksTap, 240, 210}};
    const fs::path runTrace = fs::temp_directory_path() / ("grave_runner_ads_road_revive_" + std::to_string(getpid()) + ".txt");
    const Road road = Play("revive", taps, 900, c_adsOn,
                           {"--run-profile", profile.string(), "--splash", "--run-trace", runTrace.string()},
                           {{600, "revive_thanks"}});
    fs::remove(profile);
    const std::string run = ReadText(runTrace);
    fs::remove(runTrace);
    ASSERT_EQ(road.status, 0) << ReadText(road.folder / "output.txt").substr(0, 4000);

    // The offer stands and is reported; the video plays to its end.
    const std::vector<int> ended = TraceFrames(road.trace, "show", "EndScreen");
    ASSERT_EQ(ended.size(), 1u) << road.trace;
    ASSERT_EQ(TraceFrames(road.trace, "trigger", "AdRevivePressed").size(), 1u) << road.trace;
    EXPECT_NE(road.analytics.find(R"("subtype1":"REVIVE","subtype2":"presented")"), std::string::npos) << road.analytics;
    EXPECT_EQ(Occurrences(road.adsLog, "video Default show"), 1u) << road.adsLog;
    EXPECT_EQ(Occurrences(road.adsLog, "video Default complete"), 1u) << road.adsLog;
    EXPECT_EQ(Occurrences(road.analytics, R"("subtype1":"REVIVE","subtype2":"watched")"), 1u) << road.analytics;

    // The thanks shows, and its OK (not the offer under it) takes the tap: the end screen goes.
    const std::vector<int> thanks = TraceFrames(road.trace, "step", "thanks_video");
    ASSERT_EQ(thanks.size(), 1u) << road.trace;
    const std::vector<int> removed = TraceFrames(road.trace, "remove", "EndScreen");
    ASSERT_EQ(removed.size(), 1u) << road.trace;
    EXPECT_GT(removed[0], thanks[0]);

    // The run goes on from where the hero fell: its distance grows after the revive.
    const std::vector<std::pair<int, int>> distances = RunDistances(run);
    int atDeath = -1;
    int last = -1;
    for (const auto& [frame, distance] : distances)
    {
        if (frame <= ended[0])
            atDeath = distance;
        if (frame > removed[0])
            last = distance;
    }
    ASSERT_GE(atDeath, 0) << run.substr(0, 2000);
    EXPECT_GT(last, atDeath + 10) << run.substr(run.size() > 2000 ? run.size() - 2000 : 0);
    Done(road, HasFailure());
}

// The menu back from a run shows the house banner again; a tap on it opens its link and reports
// one attribution click of the interstitial kind.
TEST(AdsRoad, TheMenusBannerBackFromARunTakesATapAndReportsOneClick)
{
    constexpr int bannerTap = 1000;
    const std::vector<Tap> taps = {{c_titleTap, 150, 160}, {c_classicTap, 380, 150}, {c_playTap, 240, 235},
                                   {900, 240, 270},        {bannerTap, 240, 65}};
    const fs::path opener = fs::temp_directory_path() / ("grave_runner_ads_road_opener_" + std::to_string(getpid()));
    fs::remove_all(opener);
    const fs::path record = InstallRecordingOpener(opener);
    const Road road = Play("banner", taps, 1100, c_adsOn, {}, {{990, "menu_banner"}});
    const std::string opened = ReadOpened(record, true);
    fs::remove_all(opener);
    ASSERT_EQ(road.status, 0) << ReadText(road.folder / "output.txt").substr(0, 4000);
    const std::vector<int> menus = TraceFrames(road.trace, "show", "MainMenu");
    ASSERT_GE(menus.size(), 2u) << road.trace;
    EXPECT_LT(menus.back(), bannerTap);
    EXPECT_NE(road.adsLog.find("banner house-banner fill"), std::string::npos) << road.adsLog;
    EXPECT_EQ(Occurrences(road.adsLog, "banner house-banner click"), 1u) << road.adsLog;
    // The click's report, as the analytics provider stores it.
    EXPECT_EQ(Occurrences(road.analytics, R"("type":"thirdPartyCommClick")"), 1u) << road.analytics;
    EXPECT_NE(road.analytics.find(R"("subtype2":"interstitial")"), std::string::npos) << road.analytics;
    EXPECT_EQ(Occurrences(opened, "\n"), 1u) << opened;
    EXPECT_EQ(opened.rfind("https://www.corvane.example/grave-runner/", 0), 0u) << opened;
    Done(road, HasFailure());
}

// With no ad filling, the road of tests/testdata/road shows what its recorded trace shows: no ad
// space, no sticker's gift, no video and no native-ad screen come in its way.
TEST(AdsRoad, WithNoAdsTheRoadIsTheRecordedOne)
{
    const fs::path data = fs::path(__FILE__).parent_path() / "testdata" / "road";
    const fs::path folder = fs::temp_directory_path() / ("grave_runner_ads_road_none_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--layout", "480x320",
                                                "--frames", "1430", "--frame-interval", "0.016666",
                                                "--timeline", (data / "timeline_480x320.txt").string(),
                                                "--platform-sandbox", NoAdsSandbox(),
                                                "--screen-trace", (folder / "trace.txt").string(),
                                                "--documents", (folder / "documents").string(),
                                                "--caches", (folder / "caches").string()};
    ASSERT_EQ(RunProgram(arguments, nullptr, (folder / "output.txt").string().c_str()), 0);
    EXPECT_EQ(ReadText(folder / "trace.txt"), ReadText(data / "trace_480x320.txt"));
    const std::string adsLog = ReadText(folder / "caches" / "sandbox" / "ads.log");
    EXPECT_NE(adsLog.find("no-fill"), std::string::npos) << adsLog;
    EXPECT_EQ(adsLog.find(" fill"), std::string::npos) << adsLog;
    EXPECT_EQ(adsLog.find(" show"), std::string::npos) << adsLog;
    if (!HasFailure())
        fs::remove_all(folder);
}
} // namespace

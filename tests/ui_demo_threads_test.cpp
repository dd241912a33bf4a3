// The widget gallery's timeline run by the built program, for the thread sanitizer's build: as the
// gallery's Swipie moves, its lazy loaders bring pages in on the loading workers and drop them on
// the game thread, while the pages' vector pictures are read and rasterised. A data race there ends
// the sanitized program with a report instead of its exit code 0.

#include "tests/run_program.h"
#include "tests/widget_gallery_timeline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

TEST(UiDemoThreads, TheWidgetGallerysTimelineRunsWithoutARace)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("grave_runner_ui_threads_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream timeline(folder / "timeline.txt");
        WidgetGallery::WriteTimeline(timeline, 480.0f, 320.0f);
    }
    const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM,
                                                "--ui-demo",
                                                "--headless",
                                                "--layout",
                                                "480x320",
                                                "--frames",
                                                std::to_string(WidgetGallery::c_lastFrame + 1),
                                                "--frame-interval",
                                                "0.016666",
                                                "--timeline",
                                                (folder / "timeline.txt").string(),
                                                "--documents",
                                                (folder / "documents").string(),
                                                "--caches",
                                                (folder / "caches").string()};
    const std::string output = (folder / "output.txt").string();
    const int status = RunProgram(arguments, nullptr, output.c_str());
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("ThreadSanitizer"), std::string::npos) << log;
    // Every page came into view and did its work: the run went where the golden run goes.
    EXPECT_EQ(WidgetGallery::MissingLogLine(log), "") << log;
    EXPECT_EQ(log.find("Lazy loader"), std::string::npos) << log;
    std::filesystem::remove_all(folder);
}

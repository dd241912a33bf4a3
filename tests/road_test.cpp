// The program's whole road, headless, at each of the three display sizes: splash, title, main
// menu, the classic play screen, a run paused from its button and resumed through the countdown,
// the hero's death and the end screen, COLLECT and the main menu again. The timelines, the screen
// traces and the pictures are tests/testdata/road's (scripts/record_road.sh records them again);
// the trace must match byte for byte, and a second run at one size gives the same trace.
// PLINTH_UPDATE_GOLDENS=1 rewrites the pictures from the run's frames.

#include "engine/platform/linux/frame_capture.h"
#include "tests/golden_frame.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path Data()
{
    const std::string source = __FILE__;
    return fs::path(source.substr(0, source.rfind('/'))) / "testdata" / "road";
}

// The pictures by name and host frame.
std::vector<std::pair<std::string, int>> Shots()
{
    std::vector<std::pair<std::string, int>> shots;
    std::ifstream in(Data() / "frames.txt");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name;
        int frame = 0;
        if (fields >> name >> frame)
            shots.emplace_back(name, frame);
    }
    return shots;
}

bool Found(const fs::path& folder, const char* name)
{
    if (!fs::exists(folder))
        return false;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        if (entry.path().filename() == name && entry.file_size() > 0)
            return true;
    }
    return false;
}

// One road at a size into a fresh folder; the exit status.
int PlayRoad(const std::string& layout, const fs::path& folder, bool pictures)
{
    std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM,
                                          "--headless",
                                          "--layout",
                                          layout,
                                          "--frames",
                                          "1100",
                                          "--frame-interval",
                                          "0.016666",
                                          "--timeline",
                                          (Data() / ("timeline_" + layout + ".txt")).string(),
                                          "--screen-trace",
                                          (folder / "trace.txt").string(),
                                          "--documents",
                                          (folder / "documents").string(),
                                          "--caches",
                                          (folder / "caches").string()};
    if (pictures)
    {
        for (const auto& [name, frame] : Shots())
        {
            arguments.push_back("--save-frame");
            arguments.push_back(std::to_string(frame) + ":" + (folder / (name + ".png")).string());
        }
    }
    return RunProgram(arguments, nullptr, (folder / "output.txt").string().c_str());
}

TEST(Road, FromTheSplashThroughAPausedRunBackToTheMenuAtEachDisplaySize)
{
    const std::vector<std::pair<std::string, int>> shots = Shots();
    ASSERT_GE(shots.size(), 10u);
    for (const char* layout : {"480x320", "568x320", "1024x768"})
    {
        SCOPED_TRACE(layout);
        const fs::path folder = fs::temp_directory_path() / ("grave_runner_road_" + std::to_string(getpid()) + "_" + layout);
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_EQ(PlayRoad(layout, folder, true), 0) << ReadText(folder / "output.txt");
        const std::string trace = ReadText(folder / "trace.txt");
        EXPECT_EQ(trace, ReadText(Data() / (std::string("trace_") + layout + ".txt")));
        // The run was paused and resumed, and the road came back to the menu.
        EXPECT_NE(trace.find(" show Pause\n"), std::string::npos);
        EXPECT_NE(trace.find(" trigger ResumeButtonPressed\n"), std::string::npos);
        EXPECT_NE(trace.find(" show EndScreen\n"), std::string::npos);
        EXPECT_NE(trace.rfind(" show MainMenu\n"), trace.find(" show MainMenu\n"));
        // The booked run is saved; no setting changes on this road, so "settings.xml" is not written.
        EXPECT_TRUE(Found(folder / "documents", "save.dat"));
        for (const auto& [name, frame] : shots)
        {
            Frame picture;
            ASSERT_TRUE(Plinth::Linux::ReadPngRGBA((folder / (name + ".png")).string(), picture.rgba, picture.width,
                                                   picture.height))
                << name;
            EXPECT_EQ(Compare(picture, "road/" + name + "_" + layout), "") << name << " at " << frame;
        }
        fs::remove_all(folder);
    }
}

TEST(Road, TwoRoadsGiveTheSameTrace)
{
    std::string traces[2];
    for (int i = 0; i < 2; ++i)
    {
        const fs::path folder =
            fs::temp_directory_path() / ("grave_runner_road_again_" + std::to_string(getpid()) + "_" + std::to_string(i));
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_EQ(PlayRoad("480x320", folder, false), 0) << ReadText(folder / "output.txt");
        traces[i] = ReadText(folder / "trace.txt");
        fs::remove_all(folder);
    }
    EXPECT_FALSE(traces[0].empty());
    EXPECT_EQ(traces[0], traces[1]);
}

TEST(Road, AScreenTraceThatCannotBeMadeStopsTheProgramBeforeAnythingIsWritten)
{
    const fs::path folder = fs::temp_directory_path() / ("grave_runner_road_bad_trace_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--frames", "10",
                                                "--screen-trace", (folder / "missing" / "trace.txt").string(),
                                                "--documents", (folder / "documents").string(),
                                                "--caches", (folder / "caches").string()};
    EXPECT_EQ(RunProgram(arguments, nullptr, (folder / "output.txt").string().c_str()), 2);
    const std::string output = ReadText(folder / "output.txt");
    EXPECT_NE(output.find("the screen trace"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(folder / "documents"));
    EXPECT_FALSE(fs::exists(folder / "caches"));
    fs::remove_all(folder);
}
} // namespace

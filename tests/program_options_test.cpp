// The program's developer options that name files, in every mode the program has: what each mode
// makes of a file it can read and of one it cannot (the exit status and the message), that the
// road's runs take the touches and the trace, and the one version the program names.

#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class ProgramOptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised test's name holds a slash before its parameter.
        std::string name = test->name();
        std::replace(name.begin(), name.end(), '/', '-');
        m_folder = fs::temp_directory_path() / ("program-options-" + name + "-" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(m_folder);
    }

    // The program headless for a few frames on folders of its own, with the arguments after; its
    // exit status, with its output in `output`.
    int Run(const std::vector<std::string>& more, const std::string& name, std::string& output, int frames = 20)
    {
        const fs::path run = m_folder / name;
        fs::create_directories(run);
        std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM,  "--headless",
                                              "--frames",            std::to_string(frames),
                                              "--frame-interval",    "0.016666",
                                              "--documents",         (run / "documents").string(),
                                              "--caches",            (run / "caches").string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const int status = RunProgram(arguments, nullptr, (run / "output.txt").c_str());
        output = ReadText(run / "output.txt");
        return status;
    }

    fs::path m_folder;
};

// The first line of the per-frame trace and of the event trace are comments; the frames it traced.
std::vector<int> TracedFrames(const std::string& trace, const char* kind)
{
    std::vector<int> frames;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        std::string first;
        int frame = 0;
        if (words >> first >> frame && first == kind)
            frames.push_back(frame);
    }
    return frames;
}

// The game frame of the nth line "FRAME state N" of a screen trace; -1 when there is none.
int StateFrame(const std::string& screenTrace, int state, int nth)
{
    std::istringstream lines(screenTrace);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        int frame = 0;
        std::string kind;
        int entered = 0;
        if (words >> frame >> kind >> entered && kind == "state" && entered == state && --nth == 0)
            return frame;
    }
    return -1;
}

// An option by its name without the dashes, which names its test too.
struct FileOption
{
    const char* name;
};

void PrintTo(const FileOption& option, std::ostream* out)
{
    *out << option.name;
}

class EachFileOption : public ProgramOptions, public ::testing::WithParamInterface<FileOption>
{
};
} // namespace

// Every option in every mode, with a file it can use and with one it cannot: the profile applies in
// every mode and the touches and the trace wherever runs are played, an unusable file ends the
// program with status 1 whatever the mode, and a mode that plays no runs refuses the touches and the
// trace with status 2 before it starts. One option a test, so that the options' rows of program runs
// go side by side.
TEST_P(EachFileOption, InEachModeEndsAsTheModeAllows)
{
    const fs::path profile = m_folder / "profile.json";
    std::ofstream(profile) << R"({"balances": {"coins": 1234}})";
    const fs::path touches = m_folder / "touches.txt";
    std::ofstream(touches) << "8 left\n12 right 4\n";
    const fs::path sandbox = m_folder / "sandbox.json";
    std::ofstream(sandbox) << R"({"device": {"systemVersion": "6.1"}, "store": {"purchase": "buy"}})";
    const fs::path missing = m_folder / "absent" / "file.txt";

    struct Option
    {
        const char* name;
        std::string readable;
        // What the program says of the file it cannot use.
        std::string refusal;
    };
    const Option options[] = {
        {"--run-profile", profile.string(),
         "the player profile " + missing.string() + " cannot be read (No such file or directory)"},
        {"--run-touches", touches.string(),
         "the touches " + missing.string() + " cannot be read (No such file or directory)"},
        {"--run-trace", (m_folder / "trace.txt").string(), "the trace " + missing.string() + " cannot be written"},
        {"--platform-sandbox", sandbox.string(),
         "the platform sandbox " + missing.string() + " cannot be read (No such file or directory)"},
    };
    const std::string wanted = std::string("--") + GetParam().name;
    const Option* const found = std::find_if(std::begin(options), std::end(options),
                                             [&](const Option& option) { return option.name == wanted; });
    ASSERT_NE(found, std::end(options)) << wanted;
    const Option& option = *found;
    struct Mode
    {
        const char* option;
        // Whether it plays runs that the touches and the trace go to.
        bool runs;
    };
    const Mode modes[] = {{"", true},          {"--splash", true},     {"--classic-runs", true},
                          {"--classic-run", true}, {"--ui-demo", false}, {"--demo-scene", false},
                          {"--no-demo-scene", false}};
    int row = 0;
    const bool runOption = std::string(option.name) == "--run-touches" || std::string(option.name) == "--run-trace";
    const bool profileOption = std::string(option.name) == "--run-profile";
    for (const Mode& mode : modes)
    {
        for (const bool readable : {true, false})
        {
            SCOPED_TRACE(std::string(option.name) + " " + mode.option + (readable ? " readable" : " unreadable"));
            std::vector<std::string> arguments;
            if (*mode.option != '\0')
                arguments.push_back(mode.option);
            arguments.push_back(option.name);
            arguments.push_back(readable ? option.readable : missing.string());
            std::string output;
            const int status = Run(arguments, std::to_string(row++), output);
            const std::string refusedMode =
                std::string(mode.option) + " plays no runs: --run-touches and --run-trace go with the road";
            if (runOption && !mode.runs)
            {
                EXPECT_EQ(status, 2) << output;
                EXPECT_NE(output.find(refusedMode), std::string::npos) << output;
            }
            else if (!readable)
            {
                EXPECT_EQ(status, 1) << output;
                EXPECT_NE(output.find(option.refusal), std::string::npos) << output;
            }
            else
            {
                EXPECT_EQ(status, 0) << output;
                EXPECT_EQ(output.find("cannot be"), std::string::npos) << output;
                EXPECT_EQ(output.find("plays no runs"), std::string::npos) << output;
            }
            if (profileOption && status == 0)
            {
                EXPECT_NE(output.find("Provider_Aerie: the run profile replaces the guest's state"), std::string::npos)
                    << output;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Options, EachFileOption,
                         ::testing::Values(FileOption{"run-profile"}, FileOption{"run-touches"},
                                           FileOption{"run-trace"}, FileOption{"platform-sandbox"}));

// The road's menu starts its own runs, so a touches file that names a start frame is refused there,
// as a file it cannot follow.
TEST_F(ProgramOptions, TheRoadRefusesTouchesThatNameAStartFrame)
{
    const fs::path touches = m_folder / "touches.txt";
    std::ofstream(touches) << "start 40\n50 left\n";
    std::string output;
    EXPECT_EQ(Run({"--splash", "--run-touches", touches.string()}, "road", output), 1) << output;
    EXPECT_NE(output.find("only the classic runs follow"), std::string::npos) << output;
    // The classic runs follow it.
    EXPECT_EQ(Run({"--classic-runs", "--run-touches", touches.string()}, "classic", output), 0) << output;
}

// The road played from the title into its first run and back to the menu, with touches and a trace:
// the trace holds that run's frames only, not the menu's, and the touches fire inside the run.
TEST_F(ProgramOptions, TheRoadsRunsTakeTheTouchesAndAreTraced)
{
    const fs::path data = fs::path(PLINTH_SOURCE_DIR) / "tests" / "testdata" / "road";
    const fs::path touches = m_folder / "touches.txt";
    // A touch on the menu (its frame comes long before the run) and fire held inside the run, once
    // the road's pause and its countdown are over.
    std::ofstream(touches) << "100 right 4\n1010 right 30\n";
    const fs::path trace = m_folder / "trace.txt";
    const fs::path screens = m_folder / "screens.txt";
    std::string output;
    ASSERT_EQ(Run({"--splash", "--layout", "480x320", "--timeline", (data / "timeline_480x320.txt").string(),
                   "--screen-trace", screens.string(), "--run-touches", touches.string(), "--run-trace",
                   trace.string()},
                  "road", output, 1300),
              0)
        << output.substr(0, 4000);
    const std::string screenTrace = ReadText(screens);
    const int runStart = StateFrame(screenTrace, 1, 1);
    const int runEnd = StateFrame(screenTrace, 2, 2);
    ASSERT_GT(runStart, 100) << screenTrace;
    ASSERT_GT(runEnd, 1040) << screenTrace;

    const std::string text = ReadText(trace);
    const std::vector<int> frames = TracedFrames(text, "f");
    ASSERT_FALSE(frames.empty()) << text.substr(0, 2000);
    EXPECT_EQ(frames.front(), runStart);
    EXPECT_EQ(frames.back(), runEnd - 1);
    EXPECT_EQ(frames.size(), static_cast<size_t>(runEnd - runStart));
    for (const int frame : TracedFrames(text, "e"))
    {
        EXPECT_GE(frame, runStart);
        EXPECT_LE(frame, runEnd);
    }
    // The hero fires only while the touch is held.
    size_t shots = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        std::string kind;
        int frame = 0;
        std::string event;
        if (words >> kind >> frame >> event && kind == "e" && event == "shot")
        {
            ++shots;
            EXPECT_GE(frame, 1010) << line;
            EXPECT_LT(frame, 1040) << line;
        }
    }
    EXPECT_GT(shots, 0u) << text.substr(0, 4000);
}

// One version: what --version prints is the build's, the one CMake's project names.
TEST_F(ProgramOptions, TheVersionIsTheProjects)
{
    const fs::path output = m_folder / "version.txt";
    ASSERT_EQ(RunProgram({GRAVE_RUNNER_PROGRAM, "--version"}, nullptr, output.c_str()), 0);
    EXPECT_EQ(ReadText(output), std::string("grave-runner ") + GRAVE_RUNNER_PROJECT_VERSION + "\n");
}

// The online service's universe for a run: a URL the game may not use keeps it offline, named in the
// log by the provider that refused it, and the option without a URL ends the program before it starts.
TEST_F(ProgramOptions, TheUniverseOptionIsCheckedBeforeTheGameGoesOnline)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        const char* logged;
    };
    const Case cases[] = {
        {{"--universe"}, 2, "grave-runner: --universe needs a URL"},
        {{"--universe="}, 2, "grave-runner: --universe needs a URL"},
        {{"--universe", "http://10.1.2.3/aerie/"}, 0, "Provider_Aerie: the universe is refused"},
        {{"--universe=ftp://127.0.0.1/aerie/"}, 0, "Provider_Aerie: the universe is refused"},
    };
    int row = 0;
    for (const Case& c : cases)
    {
        std::string output;
        EXPECT_EQ(Run(c.arguments, "universe-" + std::to_string(row++), output, 5), c.status) << output;
        EXPECT_NE(output.find(c.logged), std::string::npos) << output;
        if (c.status == 0)
        {
            EXPECT_NE(output.find("Services: provider Provider_Aerie started"), std::string::npos) << output;
            EXPECT_EQ(output.find("Provider_Local "), std::string::npos) << output;
        }
    }
}

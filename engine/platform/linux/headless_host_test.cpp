/*
 * Runs whole applications through RunApplication without a display and checks the order and the
 * effects of what the host calls. TestApp writes the callbacks it gets to a Recorder, many of them
 * with the frame number; its public fields are either settings made before a run or measurements
 * read after it. The fixture gives each test a folder of its own and options that point into it. A
 * test adds a frame limit, pictures to save or a timeline, calls Run, and then compares the log,
 * the fields, the saved pictures or the captured output. The runs share one process, so the
 * engine's clock goes on from one to the next.
 */
#include "engine/core/timing.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/linux/host_events.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/linux/page_link.h"
#include "engine/platform/linux/view.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <cstdio>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

using namespace Plinth::Linux;

namespace
{

// A small application that writes what the host hands it to one log.
struct Recorder
{
    std::vector<std::string> m_log;
    void Add(const std::string& entry) { m_log.push_back(entry); }
    // Compares whole entries, so "Update 1" does not count "Update 10" as well.
    size_t Count(const std::string& entry) const
    {
        size_t count = 0;
        for (const std::string& line : m_log)
            count += line == entry ? 1 : 0;
        return count;
    }
};

// Outside a run there is no shared application, and the answer is the largest 64-bit value, which
// cannot be mistaken for a frame of these short runs.
uint64_t CurrentFrame()
{
    return Application::GetShared() != nullptr ? Application::GetShared()->GetFrameNumber() : ~0ull;
}

// Plays the shell's part for the host. It keeps a reference to its recorder, which must outlive
// it, and a pointer to the view from ViewDidLoad on, which Update and Draw use without a null
// test; they therefore rely on the view being loaded before the first frame.
class TestApp : public IHostEvents
{
public:
    explicit TestApp(Recorder& recorder) : m_recorder(recorder) {}

    bool DidFinishLaunching(Application& application, const LaunchOptions& options) override
    {
        m_recorder.Add("DidFinishLaunching");
        m_launchedWithNothing = options.m_url == nullptr && options.m_remoteNotificationJson == nullptr;
        m_wasShared = Application::GetShared() == &application;
        // The timer hands this back to Tick as its user pointer, so the application object has to
        // live as long as the timer runs.
        if (m_timerInterval > 0)
            application.StartRepeatingTimer(m_timerInterval, &TestApp::Tick, this);
        return true;
    }
    void ViewDidLoad(View& view) override
    {
        m_recorder.Add("ViewDidLoad");
        m_view = &view;
        // With m_createContext false the view is not even asked, and Draw then returns before its
        // first GL call.
        m_hasContext = m_createContext && view.CreateContext();
    }
    void Update() override
    {
        m_recorder.Add("Update " + std::to_string(CurrentFrame()));
        // An entry moves the view once, and it stays there until another entry moves it. On a view
        // 320 points high, a raise of 100 puts the centre at 160 - 100 = 60, and a raise of 0 puts
        // it back at 160.
        const auto raise = m_raiseAt.find(CurrentFrame());
        if (raise != m_raiseAt.end())
            m_view->SetCenter(m_view->GetBoundsWidth() / 2, m_view->GetBoundsHeight() / 2 - raise->second);
        // The loop tests the iterator before it reads the count, so a frame without an entry
        // raises nothing and end() is not dereferenced.
        const auto asked = m_screenshotsAskedAt.find(CurrentFrame());
        for (int i = 0; asked != m_screenshotsAskedAt.end() && i < asked->second; ++i)
            std::raise(SIGUSR1);
        // The engine's clock is advanced once per update, so each entry in m_deltas is the time
        // since the update before it, or since whatever last advanced the clock in an earlier run.
        Plinth::Timing::Update();
        m_deltas.push_back(Plinth::Timing::GetTimeDeltaSeconds());
    }
    void Draw() override
    {
        m_recorder.Add("Draw " + std::to_string(CurrentFrame()));
        // Each make_unique is one heap allocation, which gives the statistics a known minimum to
        // count. It happens ahead of the context test, so it does not depend on GL.
        for (int i = 0; i < m_allocationsPerDraw; ++i)
            m_blocks.push_back(std::make_unique<int>(i));
        m_blocks.clear();
        if (!m_hasContext)
            return;
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        // GL_VIEWPORT yields x, y, width and height, so the size is in elements 2 and 3. It is
        // read before anything here sets a viewport and so shows what the host left.
        m_viewportWidth = viewport[2];
        m_viewportHeight = viewport[3];
        glGetIntegerv(GL_DEPTH_BITS, &m_depthBits);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // A red band over the top 10 rows (or from m_bandTop down) shows whether the saved
        // picture is upright.
        glEnable(GL_SCISSOR_TEST);
        // The scissor's y counts from the bottom. With a height of 320 and m_bandTop 150 it starts
        // at 320 - 10 - 150 = 160 and covers 160 to 169, which are rows 150 to 159 of the picture.
        glScissor(0, m_view->GetDrawableHeight() - 10 - m_bandTop, m_view->GetDrawableWidth(), 10);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    void Touches(const Touch* touches, unsigned int count) override
    {
        // Indexed by the phase's value, so the order of the names must match that of the
        // enumeration.
        static const char* const c_phases[] = {"Began", "Moved", "Stationary", "Ended", "Cancelled"};
        // The phase is taken from the first touch for the whole entry, which needs a count of at
        // least one; the loop checks that the others agree with it.
        std::string entry = "Touches " + std::to_string(CurrentFrame()) + " " + c_phases[touches[0].m_phase];
        for (unsigned int i = 0; i < count; ++i)
        {
            EXPECT_EQ(touches[i].m_phase, touches[0].m_phase) << "one phase per call";
            // std::to_string writes a floating-point number with six decimals, hence
            // "240.000000,160.000000" in the expected entries.
            entry += " " + std::to_string(touches[i].m_x) + "," + std::to_string(touches[i].m_y);
            // A copy is kept so that ids and positions can be compared after the run.
            m_touches.push_back(touches[i]);
        }
        m_recorder.Add(entry);
    }
    void OnKey(const KeyEvent& event) override
    {
        m_recorder.Add(std::string("Key ") + (event.m_down ? "down " : "up ") +
                       std::to_string(event.m_keyCode) + " " + std::to_string(CurrentFrame()));
    }
    void OnText(const char* utf8) override
    {
        m_recorder.Add(std::string("Text ") + utf8 + " " + std::to_string(CurrentFrame()));
    }
    // Resigning pauses and becoming active resumes, the way the shell does.
    bool IsPaused() const override { return m_paused; }
    void WillResignActive() override
    {
        m_recorder.Add("WillResignActive " + std::to_string(CurrentFrame()));
        m_paused = true;
    }
    void DidBecomeActive() override
    {
        m_recorder.Add("DidBecomeActive");
        m_paused = false;
    }
    void DidEnterBackground() override { m_recorder.Add("DidEnterBackground"); }
    void WillEnterForeground() override { m_recorder.Add("WillEnterForeground"); }
    void WillTerminate() override { m_recorder.Add("WillTerminate"); }
    void DidReceiveMemoryWarning() override { m_recorder.Add("MemoryWarning"); }
    bool OpenURL(const char* url) override
    {
        m_recorder.Add(std::string("OpenURL ") + url);
        return true;
    }

    // A static function, because the timer calls back with nothing but the user pointer. It notes
    // the frame in which it fired, not the time.
    static void Tick(void* user)
    {
        auto* self = static_cast<TestApp*>(user);
        self->m_ticks.push_back(CurrentFrame());
    }

    Recorder& m_recorder;
    View* m_view = nullptr;
    bool m_createContext = true;
    int m_allocationsPerDraw = 0;
    // The sixteen empty slots are there for their capacity. Clearing a vector keeps that, so
    // pushing up to sixteen blocks in a draw allocates the blocks alone and no larger array.
    std::vector<std::unique_ptr<int>> m_blocks = std::vector<std::unique_ptr<int>>(16);
    bool m_hasContext = false;
    bool m_paused = false;
    GLint m_viewportWidth = 0;
    GLint m_viewportHeight = 0;
    GLint m_depthBits = 0;
    std::vector<double> m_deltas;
    std::vector<Touch> m_touches;
    bool m_launchedWithNothing = false;
    bool m_wasShared = false;
    double m_timerInterval = 0;
    std::vector<uint64_t> m_ticks;
    int m_bandTop = 0;
    // Points the view is raised by from the update of a frame on.
    std::map<uint64_t, float> m_raiseAt;
    // How many pictures a driver asks for (SIGUSR1) in the update of a frame.
    std::map<uint64_t, int> m_screenshotsAskedAt;
};

// Each test gets a new fixture and so an empty log and a default TestApp. Two calls of Run within
// one test share both, and the second adds to the log of the first.
class HeadlessHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char folder[] = "/tmp/plinth_headless_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        m_options.m_headless = true;
        m_options.m_frameInterval = 0.025;
        // Both paths are only named here, not created, so a test can tell whether the run made the
        // folders.
        m_options.m_documentsPath = m_folder + "/documents";
        m_options.m_cachesPath = m_folder + "/caches";
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    void WriteTimeline(const std::string& text)
    {
        m_options.m_timelinePath = m_folder + "/timeline.txt";
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before Run opens it.
        std::ofstream(m_options.m_timelinePath) << text;
    }
    int Run() { return RunApplication(m_options, m_app); }

    std::string m_folder;
    Options m_options;
    Recorder m_recorder;
    // Declared after m_recorder because it takes a reference to it: members are built in this
    // order and destroyed in reverse.
    TestApp m_app{m_recorder};
};

TEST_F(HeadlessHost, ClearsTheFrameAndSavesItAsAnUprightPng)
{
    m_options.m_frameLimit = 3;
    m_options.m_layoutWidth = 568;
    m_options.m_layoutHeight = 320;
    // Frames count from 0, so with a limit of three this is the last one drawn.
    m_options.m_saveFrames.push_back(FrameSave{2, m_folder + "/frame2.png"});
    ASSERT_EQ(Run(), 0);
    ASSERT_TRUE(m_app.m_hasContext);
    EXPECT_EQ(m_app.m_depthBits, 24);
    EXPECT_EQ(m_app.m_viewportWidth, 568);
    EXPECT_EQ(m_app.m_viewportHeight, 320);

    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    std::string error;
    ASSERT_TRUE(ReadPngRGBA(m_folder + "/frame2.png", pixels, width, height, &error)) << error;
    ASSERT_EQ(width, 568);
    ASSERT_EQ(height, 320);
    const auto pixel = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * 568 + x) * 4]; };
    // Opposite corners of the red band, which covers rows 0 to 9.
    for (const auto& [x, y] : {std::pair{0, 0}, {567, 9}})
    {
        EXPECT_EQ(pixel(x, y)[0], 255);
        EXPECT_EQ(pixel(x, y)[1], 0);
        EXPECT_EQ(pixel(x, y)[2], 0);
    }
    // Row 10 is the first below the band and (567, 319) the last pixel of all, where an
    // upside-down picture would be red.
    for (const auto& [x, y] : {std::pair{0, 10}, {300, 200}, {567, 319}})
    {
        // 0.2, 0.4, 0.6 of 255, within a step of rounding.
        EXPECT_NEAR(pixel(x, y)[0], 51, 1);
        EXPECT_NEAR(pixel(x, y)[1], 102, 1);
        EXPECT_NEAR(pixel(x, y)[2], 153, 1);
        EXPECT_EQ(pixel(x, y)[3], 255);
    }
}

// A view raised out of a screen keyboard's way: what it draws is shown higher up, with black below,
// and touches land in it where it is seen.
TEST_F(HeadlessHost, ARaisedViewShowsWhatItDrewHigherUpAndTakesTouchesThere)
{
    m_options.m_frameLimit = 4;
    m_app.m_bandTop = 150;
    // Raised in the update of frame 1, still raised in frame 2 when the touch comes, and lowered
    // again in the update of frame 3. Frames 1 and 3 are saved, so each move must show in the
    // picture of the very frame that made it.
    m_app.m_raiseAt = {{1, 100.0f}, {3, 0.0f}};
    m_options.m_saveFrames.push_back(FrameSave{1, m_folder + "/raised.png"});
    m_options.m_saveFrames.push_back(FrameSave{3, m_folder + "/lowered.png"});
    // The touch is at 0.5 of the 480 by 320 window, which is 240,160. The view's top edge is 100
    // points above the window's, so within the view that is 240,260.
    WriteTimeline("2 touch down 0 0.5 0.5\n2 touch up 0\n");
    ASSERT_EQ(Run(), 0);
    ASSERT_TRUE(m_app.m_hasContext);
    ASSERT_EQ(m_app.m_touches.size(), 2u);
    EXPECT_FLOAT_EQ(m_app.m_touches[0].m_y, 260.0f) << "the window's middle, 100 points down the raised view";
    EXPECT_FLOAT_EQ(m_app.m_touches[0].m_x, 240.0f);

    // Row by row down the middle column: band, background or the window's black.
    const auto rows = [&](const std::string& path)
    {
        std::vector<uint8_t> pixels;
        int width = 0;
        int height = 0;
        std::string error;
        EXPECT_TRUE(ReadPngRGBA(path, pixels, width, height, &error)) << error;
        std::string out;
        // A picture that could not be read leaves the width at 0, so the loop does not index the
        // empty vector, and the empty result fails the comparison.
        for (int y = 0; y < height && width == 480; ++y)
        {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * 480 + 240) * 4];
            const char c = p[0] == 255 && p[1] == 0 ? 'r' : (p[0] == 0 && p[1] == 0 && p[2] == 0 ? 'k' : 'b');
            // A row is written only where the colour changes, as its number and a letter: red for
            // r, black for k and anything else for b. "0b50r" means background from row 0 and the
            // band from row 50.
            if (out.empty() || out.back() != c)
                out += std::to_string(y) + c;
        }
        return out;
    };
    // The band drawn at row 150 shows at 150 - 100 = 50, and the view's 320 rows end at 320 - 100
    // = 220, with the window's black from there on.
    EXPECT_EQ(rows(m_folder + "/raised.png"), "0b50r60b220k");
    EXPECT_EQ(rows(m_folder + "/lowered.png"), "0b150r160b");
}

TEST_F(HeadlessHost, LaunchesInOrderRunsTheFramesAndTerminatesOnce)
{
    m_options.m_frameLimit = 4;
    ASSERT_EQ(Run(), 0);
    const std::vector<std::string> expected = {"DidFinishLaunching",
                                               "ViewDidLoad",
                                               "DidBecomeActive",
                                               "Update 0",
                                               "Draw 0",
                                               "Update 1",
                                               "Draw 1",
                                               "Update 2",
                                               "Draw 2",
                                               "Update 3",
                                               "Draw 3",
                                               "WillTerminate"};
    // Comparing the complete log also rules out extra calls, such as a second WillTerminate or a
    // fifth frame.
    EXPECT_EQ(m_recorder.m_log, expected);
    EXPECT_TRUE(m_app.m_launchedWithNothing);
    EXPECT_TRUE(m_app.m_wasShared);
    // The shared pointer is cleared by the time the run returns, so nothing can reach the finished
    // application through it.
    EXPECT_EQ(Application::GetShared(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(m_options.m_documentsPath))
        << "folders are only made when asked for";
}

// The statistics line of each frame counts the heap allocations made in it, and the run ends with
// the median and the worst frame.
TEST_F(HeadlessHost, StatisticsCountEachFramesAllocationsAndEndWithTheMedianAndWorstFrame)
{
    m_options.m_frameLimit = 4;
    m_options.m_stats = true;
    m_app.m_allocationsPerDraw = 5;
    // Drops the empty slots but keeps their capacity, so the five blocks of a draw cost five
    // allocations from the first frame on.
    m_app.m_blocks.clear();
    testing::internal::CaptureStdout();
    ASSERT_EQ(Run(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    std::istringstream lines(out);
    std::string line;
    unsigned frames = 0;
    bool summary = false;
    while (std::getline(lines, line))
    {
        unsigned frame = 0;
        double update = 0;
        double draw = 0;
        unsigned long long allocations = 0;
        // sscanf answers 4 only when all four numbers were read, so other output falls through to
        // the test for the summary line.
        if (std::sscanf(line.c_str(), "frame %u update %lf ms draw %lf ms allocations %llu", &frame, &update,
                        &draw, &allocations) == 4)
        {
            // Counts the line while checking it: the lines must be numbered 0, 1, 2, 3 without a
            // gap or a repeat.
            EXPECT_EQ(frame, frames++);
            // A lower bound, because the frame's other work allocates too, for instance the log
            // entries of Update and Draw.
            EXPECT_GE(allocations, 5u) << line;
        }
        else if (line.rfind("drawn frames 4 update+draw median ", 0) == 0 && line.find(" worst ") != line.npos)
        {
            summary = true;
        }
    }
    EXPECT_EQ(frames, 4u) << out;
    EXPECT_TRUE(summary) << out;
}

// A driver's SIGUSR1 asks for a picture of the frame being drawn: it lands in the caches' screenshots
// folder, upright, and its path is printed once it is whole. Two requests before a frame is drawn
// make one picture; a frame nobody asked for is not saved.
TEST_F(HeadlessHost, ASignalSavesThePictureOfTheFrameDrawnNext)
{
    m_options.m_frameLimit = 5;
    // One request in the update of frame 1 and two in that of frame 3. raise returns after the
    // handler has run, so the requests are already in when the same frame is drawn.
    m_app.m_screenshotsAskedAt = {{1, 1}, {3, 2}};
    testing::internal::CaptureStdout();
    ASSERT_EQ(Run(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string folder = m_options.m_cachesPath + "/screenshots";
    std::vector<std::string> saved;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        saved.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared. As the whole listing must match, a leftover partial file would fail it too.
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, (std::vector<std::string>{"frame-1.png", "frame-3.png"}));
    for (const char* frame : {"1", "3"})
    {
        const std::string path = folder + "/frame-" + frame + ".png";
        EXPECT_NE(out.find(std::string("grave-runner: frame ") + frame + " saved to " + path + "\n"), std::string::npos)
            << out;
        std::vector<uint8_t> pixels;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(ReadPngRGBA(path, pixels, width, height));
        ASSERT_EQ(width, 480);
        ASSERT_EQ(height, 320);
        EXPECT_EQ(pixels[0], 255) << "the red band is at the top";
        // The blue byte of column 10 in row 100, well below the band: 0.6 * 255 = 153.
        EXPECT_NEAR(pixels[(100 * 480 + 10) * 4 + 2], 153, 1);
    }
    // The signal's default action is back: the run's handler went with it.
    struct sigaction now = {};
    // With a null new action, sigaction changes nothing and only reports the one in force.
    sigaction(SIGUSR1, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(HeadlessHost, AFixedIntervalDrivesTheEngineClockExactly)
{
    m_options.m_frameLimit = 5;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(m_app.m_deltas.size(), 5u);
    // The engine's clock may already have been started by an earlier run in this process; every
    // frame of this run then measures exactly one interval.
    for (size_t i = 1; i < m_app.m_deltas.size(); ++i)
        EXPECT_DOUBLE_EQ(m_app.m_deltas[i], 0.025) << i;

    // A second run goes on from where the first left the clock, never backwards.
    Recorder recorder;
    TestApp app(recorder);
    Options options = m_options;
    // A different interval from the first run's 0.025, so a step carried over from that run's
    // settings would show.
    options.m_frameInterval = 0.5;
    options.m_frameLimit = 3;
    ASSERT_EQ(RunApplication(options, app), 0);
    ASSERT_EQ(app.m_deltas.size(), 3u);
    // The first step covers whatever lies between the last update of one run and the first of the
    // next, so it is only held within bounds; the two after it must be exactly the new interval.
    EXPECT_GE(app.m_deltas[0], 0.0);
    EXPECT_LT(app.m_deltas[0], 60.0);
    EXPECT_DOUBLE_EQ(app.m_deltas[1], 0.5);
    EXPECT_DOUBLE_EQ(app.m_deltas[2], 0.5);
}

TEST_F(HeadlessHost, TimelineTouchesArriveBeforeTheUpdateWithPhasesAndStableIds)
{
    // Each line gives the frame, the action and the finger, then a position as fractions of the
    // window: 0.25 0.75 of 480 by 320 is 120,240. An up or a cancel without a position ends the
    // touch where it last was, as finger 0 does at 480,320 in frame 3.
    WriteTimeline("1 touch down 0 0.5 0.5\n"
                  "1 touch down 1 0.25 0.75\n"
                  "2 touch move 0 1 1\n"
                  "3 touch up 0\n"
                  "3 touch up 1 0 0\n"
                  "4 touch down 0 0 0\n"
                  "4 touch up 0\n"
                  "5 touch down 2 0.5 0\n"
                  "5 touch cancel 2\n");
    m_options.m_frameLimit = 6;
    ASSERT_EQ(Run(), 0);

    std::vector<std::string> touchesAndUpdates;
    for (const std::string& line : m_recorder.m_log)
    {
        if (line.rfind("Touches", 0) == 0 || line.rfind("Update", 0) == 0)
            touchesAndUpdates.push_back(line);
    }
    // Touches of one frame and phase arrive in a single call, as both downs of frame 1 do. A
    // change of phase starts another call, as in frames 4 and 5.
    const std::vector<std::string> expected = {
        "Update 0",
        "Touches 1 Began 240.000000,160.000000 120.000000,240.000000",
        "Update 1",
        "Touches 2 Moved 480.000000,320.000000",
        "Update 2",
        "Touches 3 Ended 480.000000,320.000000 0.000000,0.000000",
        "Update 3",
        // Down and up between two updates: both arrive, in order.
        "Touches 4 Began 0.000000,0.000000",
        "Touches 4 Ended 0.000000,0.000000",
        "Update 4",
        "Touches 5 Began 240.000000,0.000000",
        "Touches 5 Cancelled 240.000000,0.000000",
        "Update 5",
    };
    EXPECT_EQ(touchesAndUpdates, expected);

    const std::vector<Touch>& touches = m_app.m_touches;
    // The nine in order of arrival: 0 and 1 began, 2 moved, 3 and 4 ended, 5 and 6 are finger 0's
    // second touch, and 7 and 8 are finger 2's.
    ASSERT_EQ(touches.size(), 9u);
    const uint64_t first = touches[0].m_id;
    const uint64_t second = touches[1].m_id;
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    // The id follows the finger through its move and its end, although the move in frame 2
    // reported finger 0 alone.
    EXPECT_EQ(touches[2].m_id, first);
    EXPECT_EQ(touches[3].m_id, first);
    EXPECT_EQ(touches[4].m_id, second);
    // Finger 0 again is a new touch with a new id.
    EXPECT_NE(touches[5].m_id, first);
    EXPECT_NE(touches[5].m_id, second);
    EXPECT_EQ(touches[6].m_id, touches[5].m_id);
    EXPECT_EQ(touches[8].m_id, touches[7].m_id);
}

TEST_F(HeadlessHost, PausingStopsUpdateAndDrawButNotTimers)
{
    // Two resigns in a row arrive twice: the shell is the one that must ignore the second.
    WriteTimeline("2 resign-active\n"
                  "3 resign-active\n"
                  "5 become-active\n");
    m_options.m_frameLimit = 8;
    m_options.m_frameInterval = 1.0 / 60.0;
    // Two frames long, so it fires in frames 2, 4 and 6; the next firing would be due in frame 8,
    // after the last of the eight. Frames 2 and 4 are paused ones.
    m_app.m_timerInterval = 2.0 / 60.0;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(m_recorder.Count("WillResignActive 2"), 1u);
    EXPECT_EQ(m_recorder.Count("WillResignActive 3"), 1u);
    // Events come before the update of their frame, so frame 2 is already paused and frame 5 runs
    // again. The missing frames are therefore 2, 3 and 4.
    for (const char* frame : {"0", "1", "5", "6", "7"})
    {
        EXPECT_EQ(m_recorder.Count(std::string("Update ") + frame), 1u) << frame;
        EXPECT_EQ(m_recorder.Count(std::string("Draw ") + frame), 1u) << frame;
    }
    for (const char* frame : {"2", "3", "4"})
    {
        EXPECT_EQ(m_recorder.Count(std::string("Update ") + frame), 0u) << frame;
        EXPECT_EQ(m_recorder.Count(std::string("Draw ") + frame), 0u) << frame;
    }
    // The 2/60 s timer runs on the host's clock through the paused frames.
    EXPECT_EQ(m_app.m_ticks, (std::vector<uint64_t>{2, 4, 6}));
}

TEST_F(HeadlessHost, LifeCycleEventsReachTheApplicationAndTheBackgroundHasNoFrames)
{
    WriteTimeline("1 background\n"
                  "3 foreground\n"
                  "4 memory-warning\n"
                  "4 open-url graverunner://start?level=2\n"
                  "6 terminate\n");
    // Far more than is needed: the terminate in frame 6 ends the run, and it does so before that
    // frame's update.
    m_options.m_frameLimit = 100;
    ASSERT_EQ(Run(), 0);
    // Frames 1 and 2 leave no update or draw, because the application is in the background from
    // the start of frame 1. The numbering goes on regardless, so the first frame after the return
    // is 3.
    const std::vector<std::string> expected = {"DidFinishLaunching",
                                               "ViewDidLoad",
                                               "DidBecomeActive",
                                               "Update 0",
                                               "Draw 0",
                                               "DidEnterBackground",
                                               "WillEnterForeground",
                                               "Update 3",
                                               "Draw 3",
                                               "MemoryWarning",
                                               "OpenURL graverunner://start?level=2",
                                               "Update 4",
                                               "Draw 4",
                                               "Update 5",
                                               "Draw 5",
                                               "WillTerminate"};
    EXPECT_EQ(m_recorder.m_log, expected);
}

// A link followed on the page on screen reaches the one the shell handed in, in its frame before the
// update; a link with no page on screen is only logged, and the run goes on.
std::vector<std::string>* s_pageLinks = nullptr;

TEST_F(HeadlessHost, APageLinkIsFollowedOnThePageOnScreenInItsFrame)
{
    // The follower captures nothing and finds the log through this pointer, so it is set before
    // the follower is installed.
    s_pageLinks = &m_recorder.m_log;
    SetPageLinkFollower([](const char* url) {
        s_pageLinks->push_back(std::string("PageLink ") + url);
        // Answers false for the second link, as a page does that did not follow it. The run must
        // carry on all the same, which the entry for Update 3 proves.
        return std::string(url) != "aerie-bridge:nowhere";
    });
    WriteTimeline("1 page-link aerie-bridge:close\n2 page-link aerie-bridge:nowhere\n");
    m_options.m_frameLimit = 4;
    ASSERT_EQ(Run(), 0);
    const auto at = std::find(m_recorder.m_log.begin(), m_recorder.m_log.end(), "PageLink aerie-bridge:close");
    ASSERT_NE(at, m_recorder.m_log.end());
    // Makes sure that an entry follows before the next line reads it.
    ASSERT_NE(at + 1, m_recorder.m_log.end());
    EXPECT_EQ(*(at + 1), "Update 1");
    EXPECT_NE(std::find(m_recorder.m_log.begin(), m_recorder.m_log.end(), "Update 3"), m_recorder.m_log.end());

    // The follower outlives the test unless it is taken out, and the log it writes to goes with
    // the fixture. It is removed first and the pointer cleared after it, so it is at no time
    // installed with a null pointer.
    SetPageLinkFollower(nullptr);
    s_pageLinks = nullptr;
}

TEST_F(HeadlessHost, KeyboardEventsArriveInTheirFrameBeforeItsUpdateInTheOrderTyped)
{
    // The text of frame 3 holds a character of two bytes in UTF-8 and must arrive whole, in one
    // call.
    WriteTimeline("1 key down 97\n1 text a\n1 key up 97\n3 text bé\n");
    m_options.m_frameLimit = 4;
    ASSERT_EQ(Run(), 0);
    std::vector<std::string> typingAndUpdates;
    for (const std::string& line : m_recorder.m_log)
    {
        if (line.rfind("Key", 0) == 0 || line.rfind("Text", 0) == 0 || line.rfind("Update", 0) == 0)
            typingAndUpdates.push_back(line);
    }
    // Within frame 1 the text stays between the key's down and up, so keys and text share one
    // order and are not delivered kind by kind.
    EXPECT_EQ(typingAndUpdates,
              (std::vector<std::string>{"Update 0", "Key down 97 1", "Text a 1", "Key up 97 1", "Update 1",
                                        "Update 2", "Text bé 3", "Update 3"}));
}

TEST_F(HeadlessHost, FailuresAreReportedInTheExitCode)
{
    // A timeline that is refused stops the run before launch.
    WriteTimeline("0 touch up 3\n");
    m_options.m_frameLimit = 2;
    // Finger 3 was never put down, so its up makes the timeline invalid. The empty log shows that
    // not even DidFinishLaunching was called.
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(m_recorder.m_log.empty());

    // A frame that cannot be saved fails the run, which still ends normally.
    m_options.m_timelinePath.clear();
    // The folder "missing" does not exist, so the picture has nowhere to go.
    m_options.m_saveFrames.push_back(FrameSave{1, m_folder + "/missing/frame.png"});
    EXPECT_EQ(Run(), 1);
    // Both runs wrote to the same log, so a count of one also says that the refused run added
    // none.
    EXPECT_EQ(m_recorder.Count("WillTerminate"), 1u);

    // So does a frame asked for when the application made no context.
    Recorder recorder;
    TestApp app(recorder);
    app.m_createContext = false;
    // Replaces the list, so that the only frame asked for now goes to a folder that exists and the
    // failure can come from the lack of a context alone.
    m_options.m_saveFrames = {FrameSave{0, m_folder + "/frame.png"}};
    EXPECT_EQ(RunApplication(m_options, app), 1);
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/frame.png"));
}

TEST_F(HeadlessHost, FoldersAreMadeOnFirstUseAndTheDeviceIdIsKept)
{
    // Asks for the paths and the id during launch, then lets the base class do its usual work. The
    // answers are kept as strings because the application they come from is gone once the run
    // returns.
    struct FolderApp : TestApp
    {
        using TestApp::TestApp;
        bool DidFinishLaunching(Application& application, const LaunchOptions& options) override
        {
            m_documents = application.GetDocumentsPath();
            m_caches = application.GetCachesPath();
            m_deviceId = application.GetDeviceId();
            return TestApp::DidFinishLaunching(application, options);
        }
        std::string m_documents;
        std::string m_caches;
        std::string m_deviceId;
    };
    m_options.m_frameLimit = 1;
    FolderApp app(m_recorder);
    ASSERT_EQ(RunApplication(m_options, app), 0);
    EXPECT_EQ(app.m_documents, m_options.m_documentsPath);
    EXPECT_TRUE(std::filesystem::is_directory(app.m_documents));
    EXPECT_TRUE(std::filesystem::is_directory(app.m_caches));
    EXPECT_EQ(app.m_deviceId.size(), 32u);

    // A new application object with the same options: an id made afresh for each run would differ
    // here, so it must have been kept in between.
    FolderApp again(m_recorder);
    ASSERT_EQ(RunApplication(m_options, again), 0);
    EXPECT_EQ(again.m_deviceId, app.m_deviceId);
}

} // namespace

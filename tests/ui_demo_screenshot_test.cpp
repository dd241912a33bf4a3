// Runs the built program headless at each of the three display sizes and holds the frames it saves
// against golden images: the menu halfway through its "In" animation, the menu at rest, the second
// screen after a timeline touch on the menu's first button, with its lazily loaded panel halfway in
// and at rest, the image gallery after a touch on the menu's gallery button, the text gallery in
// English and French, the layout gallery at rest and mid-expansion, and the scrolling gallery at
// rest, mid-swipe and after the snap, and the widget gallery's five pages along one timeline. The run's output shows where the touches went: the button's script reached the
// game callback, and the game's action mappers saw the touch on empty space but not the button's
// touch in the frame after its press.
// PLINTH_UPDATE_GOLDENS=1 rewrites the golden images from the frames of the run.

#include "engine/platform/linux/frame_capture.h"
#include "tests/golden_frame.h"
#include "tests/run_program.h"
#include "tests/widget_gallery_timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
bool IsLit(const Frame& frame)
{
    for (size_t i = 0; i < frame.rgba.size(); i += 4)
    {
        if (frame.rgba[i] > 8 || frame.rgba[i + 1] > 8 || frame.rgba[i + 2] > 8)
            return true;
    }
    return false;
}

size_t Count(const std::string& text, const std::string& line)
{
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

TEST(UiDemo, TheMenuAndTheSecondScreenAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
        // The centre of the menu's first button, as a fraction of the window.
        float buttonX, buttonY;
    };
    const Size sizes[] = {{480, 320, 0.5f, 0.34f}, {568, 320, 240.0f / 568.0f, 0.34f}, {1024, 768, 0.5f, 0.3f}};
    // The menu loads on a worker, so it shows from a frame that varies a little between runs: the
    // first frames are all kept and the menu's are counted from the first one that is not black.
    constexpr int c_searchedFrames = 60;
    constexpr int c_midAnimation = 8;
    constexpr int c_atRest = 40;
    constexpr int c_touchFrame = 70;
    constexpr int c_secondScreenFrame = 110;

    for (const Size& size : sizes)
    {
        const std::string layout = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(layout);
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("grave_runner_ui_demo_" + std::to_string(getpid()) + "_" + layout);
        std::filesystem::create_directories(folder);
        {
            // A touch on empty space first, then the button: down, a move the frame after, up.
            std::ofstream timeline(folder / "timeline.txt");
            timeline << "50 touch down 0 0.05 0.5\n52 touch up 0\n";
            timeline << c_touchFrame << " touch down 0 " << size.buttonX << " " << size.buttonY << "\n";
            timeline << c_touchFrame + 1 << " touch move 0 " << size.buttonX + 0.01f << " " << size.buttonY << "\n";
            timeline << c_touchFrame + 2 << " touch up 0\n";
        }
        std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--ui-demo", "--headless", "--layout", layout, "--frames",
                                              std::to_string(c_secondScreenFrame + 1), "--frame-interval", "0.016666",
                                              "--timeline", (folder / "timeline.txt").string(), "--documents",
                                              (folder / "documents").string(), "--caches", (folder / "caches").string()};
        for (int frame = 0; frame < c_searchedFrames; ++frame)
        {
            arguments.push_back("--save-frame");
            arguments.push_back(std::to_string(frame) + ":" + (folder / ("f" + std::to_string(frame) + ".png")).string());
        }
        arguments.push_back("--save-frame");
        arguments.push_back(std::to_string(c_secondScreenFrame) + ":" + (folder / "second.png").string());
        const std::string output = (folder / "output.txt").string();
        ASSERT_EQ(RunProgram(arguments, nullptr, output.c_str()), 0);

        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        const std::string log = text.str();
        // The button's script: its animation's trigger calls the game callback once.
        EXPECT_EQ(Count(log, "DemoLog: play\n"), 1u) << log;
        // The touch on empty space reached the game; from the button's press on, the interface keeps
        // the touch: the move of the next frame and the lift never reach the game. (In the press
        // frame itself the touch device sends its axis and button events before its pointer event,
        // so the interface sees where the finger landed only after those have gone on.)
        EXPECT_EQ(Count(log, "DemoTouch: the game saw a press in frame 50\n"), 1u) << log;
        for (int frame = c_touchFrame + 1; frame <= c_touchFrame + 2; ++frame)
            EXPECT_EQ(Count(log, "DemoTouch: the game saw a move in frame " + std::to_string(frame) + "\n"), 0u) << log;

        const auto load = [&folder](const std::string& file, Frame& frame) {
            return Plinth::Linux::ReadPngRGBA((folder / file).string(), frame.rgba, frame.width, frame.height);
        };
        int shown = -1;
        for (int frame = 0; frame < c_searchedFrames && shown < 0; ++frame)
        {
            Frame image;
            ASSERT_TRUE(load("f" + std::to_string(frame) + ".png", image)) << frame;
            if (IsLit(image))
                shown = frame;
        }
        ASSERT_GE(shown, 0) << "the menu never showed";
        ASSERT_LT(shown + c_atRest + 1, c_searchedFrames) << "the menu showed too late, at frame " << shown;

        // The first frame that shows the menu is drawn after its first update in most runs and just
        // before it in others, so the menu's frames of a run may come one later or earlier than
        // those of the run that made the goldens: the same for both.
        const auto check = [&](const std::string& file, const std::string& name) {
            Frame image;
            if (!load(file, image))
                return "no frame " + file;
            if (image.width != size.width || image.height != size.height)
                return "frame " + file + " has another size";
            return Compare(image, "ui_demo_" + layout + "_" + name);
        };
        int late = 0;
        std::string mid = check("f" + std::to_string(shown + c_midAnimation) + ".png", "mid");
        for (const int other : {1, -1})
        {
            if (!mid.empty() && check("f" + std::to_string(shown + c_midAnimation + other) + ".png", "mid").empty())
            {
                late = other;
                mid.clear();
            }
        }
        EXPECT_EQ(mid, "") << "mid";
        EXPECT_EQ(check("f" + std::to_string(shown + late + c_atRest) + ".png", "in"), "") << "in";
        EXPECT_EQ(check("second.png", "touched"), "") << "touched";
        std::filesystem::remove_all(folder);
    }
}

// The loader's box on the second screen, in device pixels: the workspace keeps its proportions and
// its top-left corner.
Frame Crop(const Frame& frame, float scale)
{
    const int left = static_cast<int>(344.0f * scale);
    const int top = static_cast<int>(40.0f * scale);
    Frame out;
    out.width = static_cast<int>(456.0f * scale) - left;
    out.height = static_cast<int>(180.0f * scale) - top;
    for (int y = 0; y < out.height; ++y)
    {
        const uint8_t* row = frame.rgba.data() + (static_cast<size_t>(top + y) * frame.width + left) * 4;
        out.rgba.insert(out.rgba.end(), row, row + static_cast<size_t>(out.width) * 4);
    }
    return out;
}

// Whether anything but the second screen's background shows in the frame.
bool ShowsMoreThanTheBackground(const Frame& frame)
{
    for (size_t i = 0; i < frame.rgba.size(); i += 4)
    {
        if (std::abs(int(frame.rgba[i]) - 14) > 8 || std::abs(int(frame.rgba[i + 1]) - 40) > 8 ||
            std::abs(int(frame.rgba[i + 2]) - 44) > 8)
            return true;
    }
    return false;
}

// The second screen brings its side panel in lazily, from a screen of its own loaded on a worker,
// and its trigger group follows the phase the program publishes a second apart. The panel's box is
// held against its golden a few frames into its slide, counted from the frame it first shows (the
// load lands in one frame or the next), and the whole screen once it rests; the group's lines come
// once each, in order. Start-up left neither the game-task lookup nor the locale data location
// empty, and the loader found its screen.
TEST(UiDemo, TheSecondScreensLazyPanelAndItsPhasesAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
        float buttonX, buttonY;
    };
    const Size sizes[] = {{480, 320, 0.5f, 0.34f}, {568, 320, 240.0f / 568.0f, 0.34f}, {1024, 768, 0.5f, 0.3f}};
    // The second screen shows some twenty frames after the touch and the panel with it or a frame
    // later; its slide takes a quarter of a second.
    constexpr int c_touchFrame = 70;
    constexpr int c_firstSearched = 80;
    constexpr int c_lastSearched = 110;
    constexpr int c_intoTheSlide = 6;
    constexpr int c_atRest = 140;
    constexpr int c_lastFrame = 240;
    for (const Size& size : sizes)
    {
        const std::string layout = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(layout);
        const float scale = std::min(size.width / 480.0f, size.height / 320.0f);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("grave_runner_ui_panel_" + std::to_string(getpid()) + "_" + layout);
        std::filesystem::create_directories(folder);
        {
            std::ofstream timeline(folder / "timeline.txt");
            timeline << c_touchFrame << " touch down 0 " << size.buttonX << " " << size.buttonY << "\n";
            timeline << c_touchFrame + 2 << " touch up 0\n";
        }
        std::vector<std::string> arguments = {
            GRAVE_RUNNER_PROGRAM, "--ui-demo", "--headless", "--layout", layout, "--frames",
            std::to_string(c_lastFrame + 1), "--frame-interval", "0.016666", "--timeline",
            (folder / "timeline.txt").string(), "--documents", (folder / "documents").string(), "--caches",
            (folder / "caches").string(), "--save-frame", std::to_string(c_atRest) + ":" + (folder / "rest.png").string()};
        for (int frame = c_firstSearched; frame <= c_lastSearched; ++frame)
        {
            arguments.push_back("--save-frame");
            arguments.push_back(std::to_string(frame) + ":" + (folder / ("f" + std::to_string(frame) + ".png")).string());
        }
        const std::string output = (folder / "output.txt").string();
        ASSERT_EQ(RunProgram(arguments, nullptr, output.c_str()), 0);
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        const std::string log = text.str();
        size_t previous = 0;
        for (const char* line : {"DemoLog: phase 0\n", "DemoLog: phase 1\n", "DemoLog: phase 2\n"})
        {
            EXPECT_EQ(Count(log, line), 1u) << log;
            const size_t at = log.find(line);
            EXPECT_TRUE(at != std::string::npos && at >= previous) << line << log;
            previous = at == std::string::npos ? previous : at;
        }
        EXPECT_EQ(log.find("left empty: UI game task lookup"), std::string::npos) << log;
        EXPECT_EQ(log.find("left empty: locale data location"), std::string::npos) << log;
        EXPECT_EQ(log.find("Lazy loader"), std::string::npos) << log;

        const auto load = [&folder](const std::string& file, Frame& frame) {
            return Plinth::Linux::ReadPngRGBA((folder / file).string(), frame.rgba, frame.width, frame.height);
        };
        int arrived = -1;
        for (int frame = c_firstSearched; frame <= c_lastSearched - c_intoTheSlide && arrived < 0; ++frame)
        {
            Frame image;
            ASSERT_TRUE(load("f" + std::to_string(frame) + ".png", image)) << frame;
            ASSERT_EQ(image.width, size.width);
            ASSERT_EQ(image.height, size.height);
            // Before the second screen the menu fills the box; the panel is what follows the background.
            if (!ShowsMoreThanTheBackground(Crop(image, scale)))
                arrived = -2;
            else if (arrived == -2)
                arrived = frame;
        }
        ASSERT_GE(arrived, 0) << "the panel never arrived";
        Frame mid;
        ASSERT_TRUE(load("f" + std::to_string(arrived + c_intoTheSlide) + ".png", mid));
        EXPECT_EQ(Compare(Crop(mid, scale), "ui_demo_" + layout + "_panel_mid"), "") << "mid, from frame " << arrived;
        Frame rest;
        ASSERT_TRUE(load("rest.png", rest));
        ASSERT_EQ(rest.width, size.width);
        EXPECT_EQ(Compare(rest, "ui_demo_" + layout + "_panel_rest"), "") << "rest";
        std::filesystem::remove_all(folder);
    }
}

// The gallery button keeps to the bottom left of the client area, whose height is the workspace's
// 320 units on the two phone layouts and 360 on the tablet's (its width keeps 480 there).
TEST(UiDemo, TheImageGalleryAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
        float buttonX, buttonY;
    };
    const Size sizes[] = {{480, 320, 96.0f / 480.0f, 286.0f / 320.0f},
                          {568, 320, 96.0f / 568.0f, 286.0f / 320.0f},
                          {1024, 768, 96.0f / 480.0f, 326.0f / 360.0f}};
    // The menu shows within the screenshot test's search window; the touch comes well after it, and
    // the gallery is saved once its layer's texture has been made and shown.
    constexpr int c_touchFrame = 70;
    constexpr int c_galleryFrame = 90;
    for (const Size& size : sizes)
    {
        const std::string layout = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(layout);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("grave_runner_ui_gallery_" + std::to_string(getpid()) + "_" + layout);
        std::filesystem::create_directories(folder);
        {
            std::ofstream timeline(folder / "timeline.txt");
            timeline << c_touchFrame << " touch down 0 " << size.buttonX << " " << size.buttonY << "\n";
            timeline << c_touchFrame + 2 << " touch up 0\n";
        }
        const std::vector<std::string> arguments = {
            GRAVE_RUNNER_PROGRAM, "--ui-demo", "--headless", "--layout", layout, "--frames",
            std::to_string(c_galleryFrame + 1), "--frame-interval", "0.016666", "--timeline",
            (folder / "timeline.txt").string(), "--documents", (folder / "documents").string(), "--caches",
            (folder / "caches").string(), "--save-frame",
            std::to_string(c_galleryFrame) + ":" + (folder / "gallery.png").string()};
        const std::string output = (folder / "output.txt").string();
        ASSERT_EQ(RunProgram(arguments, nullptr, output.c_str()), 0);
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(Count(text.str(), "DemoLog: gallery\n"), 1u) << text.str();
        Frame image;
        ASSERT_TRUE(Plinth::Linux::ReadPngRGBA((folder / "gallery.png").string(), image.rgba, image.width, image.height));
        ASSERT_EQ(image.width, size.width);
        ASSERT_EQ(image.height, size.height);
        EXPECT_EQ(Compare(image, "ui_demo_" + layout + "_gallery"), "");
        std::filesystem::remove_all(folder);
    }
}

// The menu's text button opens the text gallery, whose language label a tap switches to French:
// the page is held against its golden in English and in French at each display size, and its
// countdown reports its end. The button and the label keep their places in the client area, 320
// units high on the phones and 360 on the tablet.
TEST(UiDemo, TheTextGalleryInEnglishAndFrenchAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
        float clientWidth, clientHeight;
    };
    const Size sizes[] = {{480, 320, 480.0f, 320.0f}, {568, 320, 568.0f, 320.0f}, {1024, 768, 480.0f, 360.0f}};
    constexpr int c_touchFrame = 70;
    constexpr int c_englishFrame = 110;
    constexpr int c_languageFrame = 115;
    constexpr int c_frenchFrame = 150;
    // The countdown of three seconds ends about 180 frames after the page loads.
    constexpr int c_lastFrame = 290;
    for (const Size& size : sizes)
    {
        const std::string layout = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(layout);
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("grave_runner_ui_text_" + std::to_string(getpid()) + "_" + layout);
        std::filesystem::create_directories(folder);
        {
            std::ofstream timeline(folder / "timeline.txt");
            timeline << c_touchFrame << " touch down 0 " << 240.0f / size.clientWidth << " "
                     << (size.clientHeight - 34.0f) / size.clientHeight << "\n";
            timeline << c_touchFrame + 2 << " touch up 0\n";
            timeline << c_languageFrame << " touch down 0 " << 108.0f / size.clientWidth << " "
                     << 234.0f / size.clientHeight << "\n";
            timeline << c_languageFrame + 2 << " touch up 0\n";
        }
        const std::vector<std::string> arguments = {
            GRAVE_RUNNER_PROGRAM, "--ui-demo", "--headless", "--layout", layout, "--frames",
            std::to_string(c_lastFrame + 1), "--frame-interval", "0.016666", "--timeline",
            (folder / "timeline.txt").string(), "--documents", (folder / "documents").string(), "--caches",
            (folder / "caches").string(), "--save-frame",
            std::to_string(c_englishFrame) + ":" + (folder / "english.png").string(), "--save-frame",
            std::to_string(c_frenchFrame) + ":" + (folder / "french.png").string()};
        const std::string output = (folder / "output.txt").string();
        ASSERT_EQ(RunProgram(arguments, nullptr, output.c_str()), 0);
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(Count(text.str(), "DemoLog: texts\n"), 1u) << text.str();
        EXPECT_EQ(Count(text.str(), "DemoLog: language\n"), 1u) << text.str();
        EXPECT_EQ(Count(text.str(), "DemoLog: countdown finished\n"), 1u) << text.str();
        for (const char* language : {"english", "french"})
        {
            Frame image;
            ASSERT_TRUE(Plinth::Linux::ReadPngRGBA((folder / (std::string(language) + ".png")).string(), image.rgba,
                                                   image.width, image.height));
            ASSERT_EQ(image.width, size.width);
            ASSERT_EQ(image.height, size.height);
            EXPECT_EQ(Compare(image, "ui_demo_" + layout + "_text_" + language), "") << language;
        }
        std::filesystem::remove_all(folder);
    }
}

// The layout gallery, reached by the menu's second nine-patch button (above the first), at rest
// and with its first expanding item halfway open after a tap. The page's graph follows the host's
// frame number and its mesh ripples only for the first second after it shows, so both frames are
// the same in every run, whichever frame the page's load finished in.
TEST(UiDemo, TheLayoutGalleryAtRestAndMidExpansionAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
        float buttonX, buttonY;
        float itemX, itemY;
    };
    const Size sizes[] = {{480, 320, 96.0f / 480.0f, 244.0f / 320.0f, 262.0f / 480.0f, 94.0f / 320.0f},
                          {568, 320, 96.0f / 568.0f, 244.0f / 320.0f, 306.0f / 568.0f, 94.0f / 320.0f},
                          {1024, 768, 96.0f / 480.0f, 284.0f / 360.0f, 262.0f / 480.0f, 94.0f / 360.0f}};
    constexpr int c_touchFrame = 70;
    constexpr int c_restFrame = 150;
    constexpr int c_itemFrame = 152;
    constexpr int c_midFrame = 157;
    for (const Size& size : sizes)
    {
        const std::string layout = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(layout);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("grave_runner_ui_layout_" + std::to_string(getpid()) + "_" + layout);
        std::filesystem::create_directories(folder);
        {
            std::ofstream timeline(folder / "timeline.txt");
            timeline << c_touchFrame << " touch down 0 " << size.buttonX << " " << size.buttonY << "\n";
            timeline << c_touchFrame + 2 << " touch up 0\n";
            timeline << c_itemFrame << " touch down 0 " << size.itemX << " " << size.itemY << "\n";
            timeline << c_itemFrame + 2 << " touch up 0\n";
        }
        const std::vector<std::string> arguments = {
            GRAVE_RUNNER_PROGRAM, "--ui-demo", "--headless", "--layout", layout, "--frames",
            std::to_string(c_midFrame + 1), "--frame-interval", "0.016666", "--timeline",
            (folder / "timeline.txt").string(), "--documents", (folder / "documents").string(), "--caches",
            (folder / "caches").string(), "--save-frame",
            std::to_string(c_restFrame) + ":" + (folder / "rest.png").string(), "--save-frame",
            std::to_string(c_midFrame) + ":" + (folder / "mid.png").string()};
        const std::string output = (folder / "output.txt").string();
        ASSERT_EQ(RunProgram(arguments, nullptr, output.c_str()), 0);
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(Count(text.str(), "DemoLog: layout\n"), 1u) << text.str();
        EXPECT_EQ(Count(text.str(), "DemoLog: item0 opens\n"), 1u) << text.str();
        for (const char* name : {"rest", "mid"})
        {
            Frame image;
            ASSERT_TRUE(Plinth::Linux::ReadPngRGBA((folder / (std::string(name) + ".png")).string(), image.rgba,
                                                  image.width, image.height));
            ASSERT_EQ(image.width, size.width);
            ASSERT_EQ(image.height, size.height);
            EXPECT_EQ(Compare(image, "ui_demo_" + layout + "_layout_" + name), "") << name;
        }
        std::filesystem::remove_all(folder);
    }
}

// The scrolling gallery, reached by the menu's Scrolling button: at rest, in the middle of a swipe
// across the cards, and at the end, after the cards have snapped to the page the swipe chose, the
// map has been dragged sideways (its vertical movement locked), a card has been tapped and
// scrolled to, the rows flicked and the credits dragged on ahead of their own scrolling. The credits
// roll by themselves at a fixed speed per frame, so every frame is the same in every run.
TEST(UiDemo, TheScrollingGalleryAtRestMidSwipeAndAfterTheSnapAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
        float spanX, spanY; // the workspace's extent in the display's normalised units
        float menuOffsetY;  // bottom-anchored buttons move down by this on taller displays
    };
    const Size sizes[] = {{480, 320, 480.0f, 320.0f, 0.0f}, {568, 320, 568.0f, 320.0f, 0.0f},
                          {1024, 768, 480.0f, 360.0f, 40.0f}};
    constexpr int c_touchFrame = 70;
    constexpr int c_restFrame = 150;
    constexpr int c_swipeFrame = 152;
    constexpr int c_midFrame = 156;
    constexpr int c_mapFrame = 190;
    constexpr int c_tapFrame = 200;
    constexpr int c_flickFrame = 206;
    constexpr int c_creditsFrame = 214;
    constexpr int c_endFrame = 270;
    for (const Size& size : sizes)
    {
        const std::string layout = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(layout);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("grave_runner_ui_scrolling_" + std::to_string(getpid()) + "_" + layout);
        std::filesystem::create_directories(folder);
        // A point of the display, and a point of the workspace, which a wider display centres.
        auto onDisplay = [&](float x, float y)
        { return std::to_string(x / size.spanX) + " " + std::to_string(y / size.spanY); };
        auto at = [&](float x, float y) { return onDisplay(x + (size.spanX - 480.0f) / 2.0f, y); };
        {
            std::ofstream timeline(folder / "timeline.txt");
            timeline << c_touchFrame << " touch down 0 " << onDisplay(361.0f, 286.0f + size.menuOffsetY) << "\n";
            timeline << c_touchFrame + 2 << " touch up 0\n";
            // Across the cards, right to left.
            const float xs[] = {200.0f, 190.0f, 170.0f, 140.0f, 110.0f, 90.0f};
            timeline << c_swipeFrame << " touch down 0 " << at(xs[0], 70.0f) << "\n";
            for (int i = 1; i < 6; ++i)
                timeline << c_swipeFrame + i << " touch move 0 " << at(xs[i], 70.0f) << "\n";
            timeline << c_swipeFrame + 6 << " touch up 0\n";
            // The map, diagonally: only the sideways part moves it.
            timeline << c_mapFrame << " touch down 0 " << at(420.0f, 200.0f) << "\n";
            for (int i = 1; i <= 4; ++i)
                timeline << c_mapFrame + i << " touch move 0 " << at(420.0f - 20.0f * float(i), 200.0f + 8.0f * float(i))
                         << "\n";
            timeline << c_mapFrame + 5 << " touch up 0\n";
            // A tap on the card right of the current one, which the cards then scroll to.
            timeline << c_tapFrame << " touch down 0 " << at(212.0f, 60.0f) << "\n";
            timeline << c_tapFrame + 1 << " touch up 0\n";
            // A quick flick up the rows, let go while still moving.
            const float ys[] = {110.0f, 96.0f, 70.0f, 40.0f};
            timeline << c_flickFrame << " touch down 0 " << at(366.0f, ys[0]) << "\n";
            for (int i = 1; i < 4; ++i)
                timeline << c_flickFrame + i << " touch move 0 " << at(366.0f, ys[i]) << "\n";
            timeline << c_flickFrame + 4 << " touch up 0\n";
            // The credits, dragged up ahead of their own scrolling.
            timeline << c_creditsFrame << " touch down 0 " << at(122.0f, 236.0f) << "\n";
            for (int i = 1; i <= 4; ++i)
                timeline << c_creditsFrame + i << " touch move 0 " << at(122.0f, 236.0f - 4.0f * float(i)) << "\n";
            timeline << c_creditsFrame + 5 << " touch up 0\n";
        }
        const std::vector<std::string> arguments = {
            GRAVE_RUNNER_PROGRAM, "--ui-demo", "--headless", "--layout", layout, "--frames",
            std::to_string(c_endFrame + 1), "--frame-interval", "0.016666", "--timeline",
            (folder / "timeline.txt").string(), "--documents", (folder / "documents").string(), "--caches",
            (folder / "caches").string(), "--save-frame",
            std::to_string(c_restFrame) + ":" + (folder / "rest.png").string(), "--save-frame",
            std::to_string(c_midFrame) + ":" + (folder / "mid.png").string(), "--save-frame",
            std::to_string(c_endFrame) + ":" + (folder / "end.png").string()};
        const std::string output = (folder / "output.txt").string();
        ASSERT_EQ(RunProgram(arguments, nullptr, output.c_str()), 0);
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(Count(text.str(), "DemoLog: scrolling\n"), 1u) << text.str();
        EXPECT_EQ(Count(text.str(), "DemoLog: card tapped\n"), 1u) << text.str();
        EXPECT_EQ(Count(text.str(), "DemoLog: rows let go\n"), 1u) << text.str();
        for (const char* name : {"rest", "mid", "end"})
        {
            Frame image;
            ASSERT_TRUE(Plinth::Linux::ReadPngRGBA((folder / (std::string(name) + ".png")).string(), image.rgba,
                                                  image.width, image.height));
            ASSERT_EQ(image.width, size.width);
            ASSERT_EQ(image.height, size.height);
            EXPECT_EQ(Compare(image, "ui_demo_" + layout + "_scrolling_" + name), "") << name;
        }
        std::filesystem::remove_all(folder);
    }
}

// The menu's controls button opens the input widgets' gallery, held against its golden before and
// after a timeline of taps: a push button, a check box, a radio button, the free slider's thumb
// dragged, the name field typed into with the timeline's text and its keyboard raised and lowered,
// and the dialog opened (held against its own golden) and closed.
TEST(UiDemo, TheControlsGalleryBeforeAndAfterUseAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
        float clientWidth, clientHeight;
    };
    const Size sizes[] = {{480, 320, 480.0f, 320.0f}, {568, 320, 568.0f, 320.0f}, {1024, 768, 480.0f, 360.0f}};
    constexpr int c_touchFrame = 70;
    constexpr int c_beforeFrame = 110;
    constexpr int c_raisedFrame = 196;
    constexpr int c_dialogFrame = 220;
    constexpr int c_afterFrame = 236;
    for (const Size& size : sizes)
    {
        const std::string layout = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(layout);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("grave_runner_ui_controls_" + std::to_string(getpid()) + "_" + layout);
        std::filesystem::create_directories(folder);
        // The menu's button keeps its place in the client area; the gallery, anchored nowhere,
        // stretches with the workspace.
        const auto at = [&](float x, float y) {
            std::ostringstream out;
            out << x / size.clientWidth << " " << y / size.clientHeight;
            return out.str();
        };
        const auto onPage = [&](float x, float y) {
            std::ostringstream out;
            out << x / 480.0f << " " << y / 320.0f;
            return out.str();
        };
        {
            std::ofstream timeline(folder / "timeline.txt");
            // The menu's controls button, 102 units above the bottom of the client area.
            timeline << c_touchFrame << " touch down 0 " << at(88.0f, size.clientHeight - 118.0f) << "\n";
            timeline << c_touchFrame + 2 << " touch up 0\n";
            // The recoloured push button, the second check box and the third radio button.
            timeline << "120 touch down 0 " << onPage(174.0f, 27.0f) << "\n122 touch up 0\n";
            timeline << "126 touch down 0 " << onPage(60.0f, 68.0f) << "\n128 touch up 0\n";
            timeline << "132 touch down 0 " << onPage(224.0f, 68.0f) << "\n134 touch up 0\n";
            // The free slider's thumb, from 0.3 of its track to about 0.7.
            timeline << "140 touch down 0 " << onPage(72.0f, 104.0f) << "\n";
            timeline << "142 touch move 0 " << onPage(112.0f, 104.0f) << "\n";
            timeline << "144 touch move 0 " << onPage(152.0f, 104.0f) << "\n146 touch up 0\n";
            // The name field: opened by a tap, typed into, its keyboard shown and hidden.
            timeline << "160 touch down 0 " << onPage(112.0f, 143.0f) << "\n162 touch up 0\n";
            timeline << "170 text Ada\n";
            // The low field, whose bottom a keyboard 160 high covers: the view rises while it shows.
            timeline << "174 touch down 0 " << onPage(200.0f, 270.0f) << "\n176 touch up 0\n";
            timeline << "180 keyboard show 160\n200 keyboard hide\n";
            // The dialog, opened by its button and closed by its own.
            timeline << "206 touch down 0 " << onPage(402.0f, 185.0f) << "\n208 touch up 0\n";
            timeline << "224 touch down 0 " << onPage(240.0f, 197.0f) << "\n226 touch up 0\n";
        }
        const std::vector<std::string> arguments = {
            GRAVE_RUNNER_PROGRAM, "--ui-demo", "--headless", "--layout", layout, "--frames",
            std::to_string(c_afterFrame + 1), "--frame-interval", "0.016666", "--timeline",
            (folder / "timeline.txt").string(), "--documents", (folder / "documents").string(), "--caches",
            (folder / "caches").string(), "--save-frame",
            std::to_string(c_beforeFrame) + ":" + (folder / "before.png").string(), "--save-frame",
            std::to_string(c_raisedFrame) + ":" + (folder / "raised.png").string(), "--save-frame",
            std::to_string(c_dialogFrame) + ":" + (folder / "dialog.png").string(), "--save-frame",
            std::to_string(c_afterFrame) + ":" + (folder / "after.png").string()};
        const std::string output = (folder / "output.txt").string();
        ASSERT_EQ(RunProgram(arguments, nullptr, output.c_str()), 0);
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(Count(text.str(), "DemoLog: controls\n"), 1u) << text.str();
        // Loading announces the first box's state and the third's, taken from a registered variable.
        EXPECT_EQ(Count(text.str(), "DemoLog: checkA on\n"), 1u) << text.str();
        EXPECT_EQ(Count(text.str(), "DemoLog: checkVar on\n"), 1u) << text.str();
        EXPECT_EQ(Count(text.str(), "DemoLog: recoloured clicked\n"), 1u) << text.str();
        EXPECT_EQ(Count(text.str(), "DemoLog: checkB on\n"), 1u) << text.str();
        EXPECT_EQ(Count(text.str(), "DemoLog: radioC\n"), 1u) << text.str();
        EXPECT_EQ(Count(text.str(), "DemoLog: dialog opened\n"), 1u) << text.str();
        EXPECT_EQ(Count(text.str(), "DemoLog: dialog closed\n"), 1u) << text.str();
        for (const char* name : {"before", "raised", "dialog", "after"})
        {
            Frame image;
            ASSERT_TRUE(Plinth::Linux::ReadPngRGBA((folder / (std::string(name) + ".png")).string(), image.rgba,
                                                   image.width, image.height));
            ASSERT_EQ(image.width, size.width);
            ASSERT_EQ(image.height, size.height);
            EXPECT_TRUE(IsLit(image));
            EXPECT_EQ(Compare(image, "ui_demo_" + layout + "_controls_" + name), "") << name;
        }
        std::filesystem::remove_all(folder);
    }
}

// The menu's Gallery button opens the widget gallery, whose five pages are driven through by one
// timeline: the pages swiped in turn, and on the way a push button, a check box and a radio
// pressed, the slider dragged, the name field typed into, a card Swipie and the credits scrolled,
// an expanding item opened and the language switched to French; then back to the menu. Each page
// is held against its golden once its actions are done, the scripts' lines come in the order of
// the actions, and each gallery page is loaded as it comes into view.
TEST(UiDemo, TheWidgetGallerysFivePagesDrivenByOneTimelineAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
        float clientWidth, clientHeight;
    };
    const Size sizes[] = {{480, 320, 480.0f, 320.0f}, {568, 320, 568.0f, 320.0f}, {1024, 768, 480.0f, 360.0f}};
    struct Shot
    {
        int frame;
        const char* name;
    };
    const Shot shots[] = {{110, "images"}, {190, "text"}, {290, "controls"}, {380, "scrolling"}, {440, "layout"}};
    constexpr int c_lastFrame = WidgetGallery::c_lastFrame;
    for (const Size& size : sizes)
    {
        const std::string layout = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(layout);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("grave_runner_ui_widgets_" + std::to_string(getpid()) + "_" + layout);
        std::filesystem::create_directories(folder);
        {
            std::ofstream timeline(folder / "timeline.txt");
            WidgetGallery::WriteTimeline(timeline, size.clientWidth, size.clientHeight);
        }
        std::vector<std::string> arguments = {
            GRAVE_RUNNER_PROGRAM, "--ui-demo", "--headless", "--layout", layout, "--frames",
            std::to_string(c_lastFrame + 1), "--frame-interval", "0.016666", "--timeline",
            (folder / "timeline.txt").string(), "--documents", (folder / "documents").string(), "--caches",
            (folder / "caches").string()};
        for (const Shot& shot : shots)
        {
            arguments.push_back("--save-frame");
            arguments.push_back(std::to_string(shot.frame) + ":" + (folder / (std::string(shot.name) + ".png")).string());
        }
        const std::string output = (folder / "output.txt").string();
        ASSERT_EQ(RunProgram(arguments, nullptr, output.c_str()), 0);
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        const std::string log = text.str();
        // The scripts' lines, in the order of the actions.
        ASSERT_EQ(WidgetGallery::MissingLogLine(log), "") << log;
        // The controls page loads once, when the page before it is reached, not with the gallery.
        EXPECT_EQ(Count(log, "DemoLog: checkA on\n"), 1u) << log;
        EXPECT_LT(log.find("DemoLog: gallery page\n"), log.find("DemoLog: checkA on\n")) << log;
        for (const Shot& shot : shots)
        {
            Frame image;
            ASSERT_TRUE(Plinth::Linux::ReadPngRGBA((folder / (std::string(shot.name) + ".png")).string(), image.rgba,
                                                   image.width, image.height));
            ASSERT_EQ(image.width, size.width);
            ASSERT_EQ(image.height, size.height);
            EXPECT_EQ(Compare(image, "ui_demo_" + layout + "_widgets_" + shot.name), "") << shot.name;
        }
        std::filesystem::remove_all(folder);
    }
}

// Each of the widget gallery's five pages, once it has come to rest at 1024 x 768, draws its
// frames without making anything again: a vector image at rest is not rasterised and uploaded
// anew each frame (some two dozen allocations each), clipped text reuses its working storage, the
// frame counter's history and the demo's live graph feed reuse theirs, and the draw calls are put
// in order without a scratch buffer. The program's per-frame statistics carry the game thread's
// count.
TEST(UiDemo, ASettledWidgetGalleryPageMakesNothingAgainOnTheGameThread)
{
    constexpr float c_clientWidth = 480.0f;
    constexpr float c_clientHeight = 360.0f;
    // The gallery is opened at frame 70; a swipe to the next page starts every c_pageFrames from
    // c_firstSwipe, and the last c_settledFrames frames before each swipe (and before the end) are
    // held to no allocation.
    constexpr int c_firstSwipe = 160;
    constexpr int c_pageFrames = 100;
    constexpr int c_settledFrames = 30;
    constexpr int c_pages = 5;
    constexpr int c_lastFrame = c_firstSwipe + (c_pages - 1) * c_pageFrames;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("grave_runner_ui_settled_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream timeline(folder / "timeline.txt");
        const auto at = [&](float x, float y) {
            std::ostringstream out;
            out << x / c_clientWidth << " " << y / c_clientHeight;
            return out.str();
        };
        timeline << "70 touch down 0 " << at(c_clientWidth - 78.0f, c_clientHeight - 118.0f) << "\n72 touch up 0\n";
        // Right to left along a strip each page leaves free of its own scrollers.
        const float strips[] = {160.0f, 230.0f, 230.0f, 141.0f};
        for (int page = 0; page + 1 < c_pages; ++page)
        {
            const int frame = c_firstSwipe + page * c_pageFrames;
            const float y = strips[page];
            timeline << frame << " touch down 0 " << at(420.0f, y) << "\n";
            for (int i = 1; i <= 6; ++i)
                timeline << frame + i << " touch move 0 " << at(420.0f - 50.0f * float(i), y) << "\n";
            timeline << frame + 7 << " touch up 0\n";
        }
    }
    const std::string output = (folder / "output.txt").string();
    ASSERT_EQ(RunProgram({GRAVE_RUNNER_PROGRAM, "--ui-demo", "--headless", "--layout", "1024x768", "--stats",
                          "--frames", std::to_string(c_lastFrame + 1), "--frame-interval", "0.016666", "--timeline",
                          (folder / "timeline.txt").string(), "--documents", (folder / "documents").string(),
                          "--caches", (folder / "caches").string()},
                         nullptr, output.c_str()),
              0);
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    EXPECT_EQ(Count(log, "DemoLog: gallery page\n"), size_t(c_pages - 1)) << log;
    std::vector<long> mainThread(c_lastFrame + 1, -1);
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        int frame = -1;
        long count = -1;
        const size_t main = line.find(" main thread ");
        if (line.rfind("frame ", 0) == 0 && main != std::string::npos &&
            std::sscanf(line.c_str(), "frame %d", &frame) == 1 &&
            std::sscanf(line.c_str() + main, " main thread %ld", &count) == 1 && frame >= 0 && frame <= c_lastFrame)
            mainThread[size_t(frame)] = count;
    }
    for (int page = 0; page < c_pages; ++page)
    {
        const int end = c_firstSwipe + page * c_pageFrames;
        for (int frame = end - c_settledFrames; frame < end; ++frame)
        {
            EXPECT_GE(mainThread[size_t(frame)], 0) << "no statistics for frame " << frame;
            EXPECT_EQ(mainThread[size_t(frame)], 0) << "page " << page << " frame " << frame;
        }
    }
    std::filesystem::remove_all(folder);
}
} // namespace

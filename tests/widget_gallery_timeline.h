#pragma once

// The widget gallery's timeline, shared by the run that holds its frames against goldens and the
// run under the thread sanitizer: the menu's Gallery button, then the five pages swiped in turn, and
// on the way a push button, a check box and a radio pressed, the slider dragged, the name field
// typed into, a card Swipie and the credits scrolled, an expanding item opened and the language
// switched to French; then back to the menu.

#include <ostream>
#include <sstream>
#include <string>

namespace WidgetGallery
{
// The last frame the timeline needs.
constexpr int c_lastFrame = 470;

// The scripts' lines, in the order of the timeline's actions.
inline constexpr const char* c_logLines[] = {"widget gallery", "gallery page", "language",    "gallery page",
                                             "checkB on",      "radioC",       "name edited", "gallery page",
                                             "gallery page",   "item0 opens",  "gallery back"};

// Writes the timeline for a client area of the given size in interface units; the gallery keeps
// its workspace's proportions, in the middle of a wider client area and at the top of a taller one.
inline void WriteTimeline(std::ostream& timeline, float clientWidth, float clientHeight)
{
    const float left = (clientWidth - 480.0f) / 2.0f;
    // A point of the workspace.
    const auto at = [&](float x, float y)
    {
        std::ostringstream out;
        out << (x + left) / clientWidth << " " << y / clientHeight;
        return out.str();
    };
    const auto tap = [&](int frame, float x, float y) {
        timeline << frame << " touch down 0 " << at(x, y) << "\n" << frame + 2 << " touch up 0\n";
    };
    const auto drag = [&](int frame, float x0, float y0, float x1, float y1, int steps)
    {
        timeline << frame << " touch down 0 " << at(x0, y0) << "\n";
        for (int i = 1; i <= steps; ++i)
            timeline << frame + i << " touch move 0 "
                     << at(x0 + (x1 - x0) * float(i) / float(steps), y0 + (y1 - y0) * float(i) / float(steps))
                     << "\n";
        timeline << frame + steps + 1 << " touch up 0\n";
    };
    // The menu's Gallery button, right-anchored 102 units above the client area's bottom.
    tap(70, clientWidth - 78.0f - left, clientHeight - 118.0f);
    // Images to texts; the text page's language label switches to French.
    drag(120, 420.0f, 160.0f, 120.0f, 160.0f, 6);
    tap(150, 108.0f, 234.0f);
    // Texts to controls: the push button, the second check box, the third radio, the slider's
    // thumb dragged, the name field opened and typed into.
    drag(200, 420.0f, 230.0f, 120.0f, 230.0f, 6);
    tap(225, 140.0f, 27.0f);
    tap(231, 60.0f, 68.0f);
    tap(237, 224.0f, 68.0f);
    drag(243, 72.0f, 104.0f, 152.0f, 104.0f, 2);
    tap(255, 112.0f, 143.0f);
    timeline << "262 text Ada\n";
    // Controls to scrolling: the gem cards swiped on, the credits pulled up.
    drag(300, 420.0f, 230.0f, 120.0f, 230.0f, 6);
    drag(330, 200.0f, 70.0f, 90.0f, 70.0f, 5);
    drag(350, 122.0f, 236.0f, 122.0f, 216.0f, 5);
    // Scrolling to layouts, along the strip between the scrollers; there an expanding item opens.
    drag(385, 460.0f, 141.0f, 160.0f, 141.0f, 6);
    tap(415, 262.0f, 94.0f);
    // Back to the menu.
    tap(450, 40.0f, 16.0f);
}

// Where the scripts' lines are missing or out of order in a run's output: empty when all are there
// in order.
inline std::string MissingLogLine(const std::string& log)
{
    size_t from = 0;
    for (const char* line : c_logLines)
    {
        const size_t found = log.find("DemoLog: " + std::string(line) + "\n", from);
        if (found == std::string::npos)
            return std::string(line) + " after offset " + std::to_string(from);
        from = found + 1;
    }
    return "";
}
} // namespace WidgetGallery

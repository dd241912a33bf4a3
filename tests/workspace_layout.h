#pragma once

// The display sizes the whole-program tests tap at, and how a point of the screens' workspace
// lands on each.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

// Where a point of the screens' 480 x 320 workspace lands on a display, as a fraction of it: the
// workspace keeps its proportions and fills the display's width or height; on a wider display it
// sits in the middle, on a taller one at the top; anchored components keep to the display's edges.
struct WorkspaceLayout
{
    const char* name;
    float width;
    float height;
    float Scale() const { return std::min(width / 480.0f, height / 320.0f); }
    // A point placed from the top left of the workspace.
    std::string At(float x, float y) const
    {
        return AtDisplay(x + (width / Scale() - 480.0f) / 2.0f, y);
    }
    // A point placed from the top left of the display, in workspace units.
    std::string AtDisplay(float x, float y) const
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%.4f %.4f", x * Scale() / width, y * Scale() / height);
        return text;
    }
    // A point placed from the bottom right, or the bottom left, of the display, in workspace units.
    std::string FromBottomRight(float x, float y) const
    {
        return AtDisplay(width / Scale() - x, height / Scale() - y);
    }
    std::string FromBottomLeft(float x, float y) const { return AtDisplay(x, height / Scale() - y); }
};

// The game's three layouts.
inline constexpr WorkspaceLayout c_displayLayouts[] = {{"480x320", 480, 320}, {"568x320", 568, 320},
                                                       {"1024x768", 1024, 768}};

// The name of a test entry for the layout at `index` of the three ("Layout568_320"): test names
// take no "x".
inline std::string LayoutEntryName(size_t index)
{
    std::string name = c_displayLayouts[index].name;
    std::replace(name.begin(), name.end(), 'x', '_');
    return "Layout" + name;
}

#pragma once

#include "engine/core/colour.h"
#include "engine/core/smart_ptr.h"
#include "game/core/button.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Plinth
{
class Texture2D;
}
class GameContext;
class Touch;
class TiXmlDocument;
class TiXmlElement;

// What the older immediate-mode lists (the statistics and the credits) share: their placed lines,
// the one-finger scroll with its momentum and the self-scroll that ends the list, the drawing of
// the lines with a bitmap font, and the reading of their data files. Main thread.

// Texts of the lists' entries and lines: at most this many bytes, the rest cut off.
constexpr size_t c_legacyTextSize = 128;

// Copies at most c_legacyTextSize - 1 bytes of the text into a zeroed buffer of c_legacyTextSize.
void CopyLegacyText(char (&buffer)[c_legacyTextSize], const char* text);

// One placed line, in 2D units with y up.
struct LegacyLine
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float height = 0.0f;
    Colour colour;
    char text[c_legacyTextSize] = {};
};

// The finger as the scroll reads it: down, and its position in touch coordinates (from the left
// and top edges, y down); (-1, -1) is no position.
struct LegacyScrollInput
{
    bool down = false;
    float x = -1.0f;
    float y = -1.0f;
};

// The drag, momentum and self-scroll of a list of lines.
class LegacyScroll
{
public:
    // The lowest the first line can be pulled.
    static constexpr float c_lowestFirstLine = -160.0f;
    // The self-scroll's speed in units a second.
    static constexpr float c_autoScrollSpeed = 40.0f;

    void Reset();
    // One logic step over the lines. width and height are the window's; the strip of the buttons
    // at the right edge (142 units wide, 71 on a tablet) does not scroll.
    void Update(const LegacyScrollInput& input, std::vector<LegacyLine>& lines, float dt, float width,
                float height, bool tablet);

    // Set once every line has left through the top edge while the list scrolled by itself.
    bool finished = false;
    float lastX = -1.0f;
    float lastY = -1.0f;
    float step = 0.0f;
    float momentum = 0.0f;
    int stillCount = 0;
};

// The touch updated for this step and read as the scroll reads it.
LegacyScrollInput ReadLegacyFinger(Touch& touch);

// A button of the strip at the right edge, in its row from the top (0 the first), as the older
// states place their back and statistics buttons.
Button* NewLegacyButton(const Plinth::SmartPtr<Plinth::Texture2D>& normal,
                        const Plinth::SmartPtr<Plinth::Texture2D>& pressed, int row, Button::Callback callback,
                        float width, float height, bool tablet);

// The menu's background over the whole window, its middle shown a texel to a unit.
void DrawLegacyBackground(const Plinth::SmartPtr<Plinth::Texture2D>& background, float width, float height);

// Draws the lines that lie between the bottom edge and the top edge plus their height with the
// font, at their height (three quarters of it on a tablet).
void DrawLegacyLines(GameContext& game, int fontIndex, const std::vector<LegacyLine>& lines, float height,
                     bool tablet);

// Reads a data file once into the document: false, logged with the reason, when it cannot be read
// or is not XML, which leaves the document empty.
bool LoadLegacyXml(const char* path, TiXmlDocument& document);
// Parses the text as XML; false for text that is not.
bool ParseLegacyXml(const char* text, size_t length, TiXmlDocument& document);
// Every element of the name anywhere in the document, in document order, nested ones included;
// walked without recursion, so no file depth can exhaust the stack.
void ForEachLegacyElement(const TiXmlDocument& document, const char* name,
                          const std::function<void(const TiXmlElement&)>& visit);
// The attribute's text, or empty without one.
const char* LegacyAttribute(const TiXmlElement& element, const char* name);
// The attribute read as a plain decimal number, 0 without one.
int LegacyNumber(const TiXmlElement& element, const char* name);
// The list's line elements: its first child element of that name and every later sibling
// element, whatever its name.
void ForEachLegacyLine(const TiXmlElement& list, const char* first,
                       const std::function<void(const TiXmlElement&)>& visit);

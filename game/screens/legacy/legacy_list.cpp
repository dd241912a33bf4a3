/*
 * Holds what the legacy list screens share: reading their XML, scrolling their lines and drawing
 * them with a background and a column of buttons. LoadLegacyXml fills a document, and the ForEach
 * functions walk it so that a caller can build its LegacyLine list. After that, ReadLegacyFinger
 * supplies the input for LegacyScroll::Update, which changes the y of each line in place, and
 * DrawLegacyLines draws those in view. The lines belong to the caller; between updates the
 * scroller keeps only its drag and momentum state.
 */
#include "game/screens/legacy/legacy_list.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file.h"
#include "engine/platform/platform_log.h"
#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"
#include "engine/resources/bitmap_font.h"
#include "game/core/game_context.h"
#include "game/core/touch.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// The buffer is zeroed first and the copy stops one byte short, so the text is always terminated:
// longer text is cut, and null gives an empty string.
void CopyLegacyText(char (&buffer)[c_legacyTextSize], const char* text)
{
    std::memset(buffer, 0, sizeof(buffer));
    if (text != nullptr)
        std::strncpy(buffer, text, c_legacyTextSize - 1);
}

void LegacyScroll::Reset()
{
    finished = false;
    lastX = -1.0f;
    lastY = -1.0f;
    step = 0.0f;
    momentum = 0.0f;
    stillCount = 0;
}

// Each update is in one of three modes: a drag follows the finger, a released flick coasts on its
// momentum, and with no momentum left the lines roll by themselves. finished is worked out only in
// the last mode, and an empty list counts as finished there.
void LegacyScroll::Update(const LegacyScrollInput& input, std::vector<LegacyLine>& lines, float dt, float width,
                          float height, bool tablet)
{
    const float strip = tablet ? 71.0f : 142.0f;
    // A touch in the strip along the right edge is not a drag: at a width of 480 on a phone, only
    // x up to 338 scrolls. -1 in either coordinate means no position.
    const bool drag = input.down && input.x != -1.0f && input.y != -1.0f && input.x <= width - strip;
    if (drag)
    {
        // The first update of a drag keeps the step it had, so a flick carries on into the next.
        if (lastX != -1.0f || lastY != -1.0f)
        {
            // Touch y grows downward: the finger moving up moves the lines up.
            step = lastY - input.y;
            if (step != 0.0f)
            {
                momentum = step;
                stillCount = 0;
            }
            else
            {
                // Eight motionless updates leave the momentum alone and the ninth clears it, so a
                // brief pause before lifting still flicks, while a long hold stops the list.
                if (stillCount > 7)
                    momentum = 0.0f;
                ++stillCount;
            }
        }
        lastX = input.x;
        lastY = input.y;
    }
    else
    {
        // The decay is per update and does not use dt. From 10 it coasts for 21 updates, then
        // falls below 1 on the next and is cut to 0, which starts the automatic roll in that same
        // update.
        momentum *= 0.9f;
        if (std::fabs(momentum) < 1.0f)
            momentum = 0.0f;
        step = momentum;
        lastX = -1.0f;
        lastY = -1.0f;
        stillCount = 0;
        if (step == 0.0f)
        {
            finished = true;
            for (LegacyLine& line : lines)
            {
                line.y += dt * c_autoScrollSpeed;
                // The same upper bound as in DrawLegacyLines, so finished means that every line
                // has rolled out of view past it.
                if (line.y <= height / 2.0f + line.height)
                    finished = false;
            }
            return;
        }
    }
    if (lines.empty())
        return;
    float moved = step;
    // Shortens the move so that the first line stops exactly at its lowest place. All lines take
    // the same shortened move, which keeps their spacing. Nothing limits scrolling the other way.
    if (lines.front().y + moved < c_lowestFirstLine)
        moved = c_lowestFirstLine - lines.front().y;
    for (LegacyLine& line : lines)
        line.y += moved;
}

LegacyScrollInput ReadLegacyFinger(Touch& touch)
{
    touch.Update();
    LegacyScrollInput input;
    input.down = touch.IsDown();
    input.x = touch.GetPosition().x;
    input.y = touch.GetPosition().y;
    return input;
}

// The caller owns the returned button. At a height of 320 on a phone, rows 0 and 1 get y = -132
// and -92.
Button* NewLegacyButton(const Plinth::SmartPtr<Plinth::Texture2D>& normal,
                        const Plinth::SmartPtr<Plinth::Texture2D>& pressed, int row, Button::Callback callback,
                        float width, float height, bool tablet)
{
    const float x = tablet ? width / 2.0f - 38.0f : width / 2.0f - 76.0f;
    const float fromTop = tablet ? 14.0f + 20.0f * static_cast<float>(row) : 28.0f + 40.0f * static_cast<float>(row);
    return new Button(normal, pressed, x, -(height / 2.0f - fromTop), callback, 0.0f, 1.0f, 0.0f, 1.0f);
}

void DrawLegacyBackground(const Plinth::SmartPtr<Plinth::Texture2D>& background, float width, float height)
{
    if (!background)
        return;
    // Shows the part of the texture around its centre, 512 units to the full side: 480 by 320
    // reads u from 0.03125 to 0.96875 and v from 0.1875 to 0.8125. Only u is clamped, so v stays
    // within the texture up to a height of 512.
    Plinth::Simple2DSystem::GetInstance()->_DrawSprite(
        background, _Vector2<float>(0.0f, 0.0f), _Vector2<float>(width, height), 0.0f,
        std::max(0.0f, 0.5f - width / 1024.0f), std::min(1.0f, 0.5f + width / 1024.0f), 0.5f - height / 1024.0f,
        0.5f + height / 1024.0f, Colour::White, nullptr, 0, -1, -1, -1, -1);
}

void DrawLegacyLines(GameContext& game, int fontIndex, const std::vector<LegacyLine>& lines, float height,
                     bool tablet)
{
    Plinth::Font* font = game.GetFont(fontIndex);
    if (font == nullptr)
        return;
    const _Vector2<float> box(0.0f, 0.0f);
    for (const LegacyLine& line : lines)
    {
        if (line.y < -height / 2.0f || line.y > height / 2.0f + line.height)
            continue;
        Plinth::Utf8StringProxy proxy(line.text);
        Plinth::Utf8StringIterator text;
        text.Init(proxy);
        font->DrawString(text, _Vector3<float>(line.x, line.y, line.z), line.colour,
                         tablet ? line.height * 0.75f : line.height, box, 1u, 1.0f, nullptr, 0.0f);
    }
}

// On failure the document is left empty, never half parsed, so walking it afterwards finds no
// elements.
bool ParseLegacyXml(const char* text, size_t length, TiXmlDocument& document)
{
    document.Clear();
    if (text == nullptr || !LoadFileFromMemory(document, text, length))
    {
        document.Clear();
        return false;
    }
    return true;
}

bool LoadLegacyXml(const char* path, TiXmlDocument& document)
{
    Plinth::File file(path, Plinth::FileOpenMode::Read);
    if (!file.Load() || file.Data() == nullptr)
    {
        Plinth::PlatformLog((std::string("Legacy screens: cannot read ") + path + " (" +
                             Plinth::File::DescribeLoadFailure(path) + "); its lists stay empty")
                                .c_str());
        document.Clear();
        return false;
    }
    if (!ParseLegacyXml(static_cast<const char*>(file.Data()), file.Size(), document))
    {
        Plinth::PlatformLog((std::string("Legacy screens: ") + path + " is not XML; its lists stay empty").c_str());
        return false;
    }
    return true;
}

// Visits matches at any depth in document order, including a match nested inside another. A list
// of pending nodes replaces recursion.
void ForEachLegacyElement(const TiXmlDocument& document, const char* name,
                          const std::function<void(const TiXmlElement&)>& visit)
{
    std::vector<const TiXmlNode*> pending{&document};
    while (!pending.empty())
    {
        const TiXmlNode* node = pending.back();
        pending.pop_back();
        const TiXmlElement* element = node->ToElement();
        if (element != nullptr && std::strcmp(element->Value(), name) == 0)
            visit(*element);
        const size_t first = pending.size();
        for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
            pending.push_back(child);
        // Nodes are taken from the back, so this node's children are reversed to bring the first
        // one out first; without it siblings would be visited last to first.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
}

const char* LegacyAttribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value != nullptr ? value : "";
}

// Reads leading digits and ignores the rest: "12px" gives 12, "abc" and a missing attribute give
// 0, and "250000" is held to 100000.
int LegacyNumber(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    if (value == nullptr)
        return 0;
    // Clamped, so no file's number overflows the spacing arithmetic.
    const long number = std::strtol(value, nullptr, 10);
    return static_cast<int>(std::clamp(number, -100000L, 100000L));
}

// first names only the element to start from. Every later sibling element is visited whatever its
// name, and those before it are not.
void ForEachLegacyLine(const TiXmlElement& list, const char* first,
                       const std::function<void(const TiXmlElement&)>& visit)
{
    for (const TiXmlElement* line = list.FirstChildElement(first); line != nullptr; line = line->NextSiblingElement())
        visit(*line);
}

#include "engine/ui/animation/ui_animation_track.h"

#include <string>

namespace Plinth
{
namespace UIAnimationTrackDebug
{
namespace
{
// Exactly twelve characters: padded with spaces, or cut to the last (right) or first (left) twelve.
std::string Aligned(const std::string& text, bool right)
{
    constexpr size_t width = 12;
    if (text.size() >= width)
        return right ? text.substr(text.size() - width) : text.substr(0, width);
    const std::string pad(width - text.size(), ' ');
    return right ? pad + text : text + pad;
}
} // namespace

AsciiString Header(const AsciiString& propertyName)
{
    std::string out = "track\n{  Name:";
    out += propertyName._GetPtr();
    out += "\n";
    return AsciiString(out.c_str());
}

void AppendKeyframe(std::string& out, uint32_t timeMillis, const AsciiString& value,
                    UIAnimationLerp::UIAnimationLerp lerp)
{
    out += "  k{Time ";
    out += Aligned(std::to_string(timeMillis), true);
    out += "ms, val: ";
    out += Aligned(value._GetPtr(), false);
    out += ", lerp: ";
    out += UIAnimationLerp::Serialize(lerp)._GetPtr();
    out += "}\n";
}
} // namespace UIAnimationTrackDebug
} // namespace Plinth

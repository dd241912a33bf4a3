#include "engine/ui/core/ui_docking.h"

#include <algorithm>

namespace Plinth
{
namespace Lattice
{
namespace UIDock
{
namespace
{
// In value order, which is also the order Deserialize walks.
const char* const c_names[c_count] = {"None",
                                      "Top",
                                      "Left",
                                      "Right",
                                      "Bottom",
                                      "TopLeft",
                                      "TopRight",
                                      "BottomLeft",
                                      "BottomRight",
                                      "Fill",
                                      "FillKeepAspect",
                                      "DistributeH",
                                      "DistributeHReverse",
                                      "DistributeV",
                                      "DistributeVReverse"};

struct Names
{
    Names() : invalid("Invalid")
    {
        for (int i = 0; i < c_count; ++i)
            names[i] = AsciiString(c_names[i]);
    }
    AsciiString names[c_count];
    AsciiString invalid;
};

// Built on first use rather than by a static of its own: components read their dock names while
// other statics are still being made.
const Names& GetNames()
{
    static const Names s_names;
    return s_names;
}
} // namespace

const AsciiString& ToString(int value)
{
    const Names& names = GetNames();
    return value >= 0 && value < c_count ? names.names[value] : names.invalid;
}

AsciiString Serialize(int value)
{
    return ToString(value);
}

UIDock Deserialize(const AsciiString& name)
{
    const Names& names = GetNames();
    for (int i = 0; i < c_count; ++i)
    {
        if (names.names[i].Equals(name))
            return static_cast<UIDock>(i);
    }
    return Invalid;
}

UIDock Deserialize(const char* name)
{
    return name != nullptr ? Deserialize(AsciiString(name)) : Invalid;
}
} // namespace UIDock

UIDocking::WorkingBounds::WorkingBounds(const PlinthRectangleT<float>& bounds,
                                        const PlinthRectangleT<float>& margins)
{
    const float l = bounds.left + margins.left;
    const float t = bounds.top + margins.top;
    const float r = bounds.right - margins.right;
    const float b = bounds.bottom - margins.bottom;
    fullLeft = left = l;
    fullTop = top = t;
    fullRight = right = r;
    fullBottom = bottom = b;
    topEdgeLeft[0] = l, topEdgeLeft[1] = t;
    topEdgeRight[0] = r, topEdgeRight[1] = t;
    leftEdgeTop[0] = l, leftEdgeTop[1] = t;
    leftEdgeBottom[0] = l, leftEdgeBottom[1] = b;
    rightEdgeTop[0] = r, rightEdgeTop[1] = t;
    rightEdgeBottom[0] = r, rightEdgeBottom[1] = b;
    bottomEdgeLeft[0] = l, bottomEdgeLeft[1] = b;
    bottomEdgeRight[0] = r, bottomEdgeRight[1] = b;
}

void UIDocking::DockComponentFillKeepAspect(PlinthRectangleT<float>& rect, const WorkingBounds& bounds)
{
    const float h = rect.bottom - rect.top;
    if (h == 0.0f)
        return;
    const float aw = std::max(bounds.right - bounds.left, 0.001f);
    const float ah = std::max(bounds.bottom - bounds.top, 0.001f);
    const float a = (rect.right - rect.left) / h;
    float width;
    float height;
    if (aw > ah)
    {
        width = aw;
        height = aw / a;
    }
    else
    {
        width = a * ah;
        height = ah;
        if (width > aw)
        {
            height *= aw / width;
            width = aw;
        }
    }
    if (height > ah)
    {
        width *= ah / height;
        height = ah;
    }
    rect.left = bounds.left + (aw - width) * 0.5f;
    rect.top = bounds.top + (ah - height) * 0.5f;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}
} // namespace Lattice
} // namespace Plinth

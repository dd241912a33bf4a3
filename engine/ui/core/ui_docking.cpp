#include "engine/ui/core/ui_docking.h"

#include "engine/ui/core/component_visual.h"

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

ComponentVisual* UIDocking::GetAsValidDockingComponent(Component* component)
{
    if (component == nullptr || !component->IsEnabled() || component->IsMarkedForDeletion() ||
        !component->GetInheritsFrom(ComponentVisual::TypeInfo))
        return nullptr;
    ComponentVisual* visual = static_cast<ComponentVisual*>(component);
    const int dock = visual->GetDock();
    return dock >= UIDock::Top && dock <= UIDock::DistributeVReverse ? visual : nullptr;
}

void UIDocking::LayoutComponent(Component* parent)
{
    if (parent == nullptr)
        return;
    WorkingBounds bounds(parent->GetClientSpaceLayoutBounds(), parent->GetLayoutMargins());
    DockChildComponents(parent, bounds, UIDock::TopLeft, UIDock::TopRight, UIDock::BottomLeft,
                        UIDock::BottomRight);
    // One pass over the four edges, so that edge children stack in child order whatever their edge.
    DockChildComponents(parent, bounds, UIDock::Top, UIDock::Left, UIDock::Bottom, UIDock::Right);
    DockChildComponents(parent, bounds, UIDock::Fill, UIDock::Fill, UIDock::Fill, UIDock::Fill);
    DockChildComponents(parent, bounds, UIDock::FillKeepAspect, UIDock::FillKeepAspect,
                        UIDock::FillKeepAspect, UIDock::FillKeepAspect);
    DockChildComponentsUniformly(parent, bounds, UIDock::DistributeH);
    DockChildComponentsUniformlyReverse(parent, bounds, UIDock::DistributeHReverse);
    DockChildComponentsUniformly(parent, bounds, UIDock::DistributeV);
    DockChildComponentsUniformlyReverse(parent, bounds, UIDock::DistributeVReverse);
}

void UIDocking::DockChildComponents(Component* parent, WorkingBounds& bounds, int dock0, int dock1, int dock2,
                                    int dock3)
{
    // The next sibling is taken first: a child's change handling may take it out of the tree.
    for (Component *child = parent->GetFirstChild(), *next = nullptr; child != nullptr; child = next)
    {
        next = child->GetNextSibling();
        ComponentVisual* visual = GetAsValidDockingComponent(child);
        if (visual == nullptr)
            continue;
        const int dock = visual->GetDock();
        if (dock == dock0 || dock == dock1 || dock == dock2 || dock == dock3)
            DockComponent(child, visual, dock, bounds);
    }
}

void UIDocking::DockComponent(Component*, ComponentVisual* visual, int dock, WorkingBounds& bounds)
{
    if (visual == nullptr)
        return;
    WorkingBounds b = bounds;
    const PlinthRectangleT<float> local = visual->GetLocalBounds();
    const float w = local.right - local.left;
    const float h = local.bottom - local.top;
    PlinthRectangleT<float> r;
    switch (dock)
    {
    case UIDock::Top:
        r = PlinthRectangleT<float>(b.topEdgeLeft[0], b.topEdgeRight[1], b.topEdgeRight[0],
                                    b.topEdgeRight[1] + h);
        b.topEdgeRight[1] += h;
        b.top = b.topEdgeRight[1];
        break;
    case UIDock::Left:
        r = PlinthRectangleT<float>(b.leftEdgeBottom[0], b.leftEdgeTop[1], b.leftEdgeBottom[0] + w,
                                    b.leftEdgeBottom[1]);
        b.leftEdgeBottom[0] += w;
        b.left = b.leftEdgeBottom[0];
        break;
    case UIDock::Right:
        r = PlinthRectangleT<float>(b.rightEdgeTop[0] - w, b.rightEdgeTop[1], b.rightEdgeTop[0],
                                    b.rightEdgeBottom[1]);
        b.rightEdgeTop[0] -= w;
        b.right = b.rightEdgeTop[0];
        break;
    case UIDock::Bottom:
        r = PlinthRectangleT<float>(b.bottomEdgeLeft[0], b.bottomEdgeLeft[1] - h, b.bottomEdgeRight[0],
                                    b.bottomEdgeLeft[1]);
        b.bottomEdgeLeft[1] -= h;
        b.bottom = b.bottomEdgeLeft[1];
        break;
    case UIDock::TopLeft:
        r = PlinthRectangleT<float>(b.fullLeft, b.fullTop, b.fullLeft + w, b.fullTop + h);
        b.topEdgeLeft[0] = std::max(b.topEdgeLeft[0], b.fullLeft + w);
        b.leftEdgeTop[1] = std::max(b.leftEdgeTop[1], b.fullTop + h);
        break;
    case UIDock::TopRight:
        r = PlinthRectangleT<float>(b.fullRight - w, b.fullTop, b.fullRight, b.fullTop + h);
        b.topEdgeRight[0] = std::min(b.topEdgeRight[0], b.fullRight - w);
        b.rightEdgeTop[1] = std::max(b.rightEdgeTop[1], b.fullTop + h);
        break;
    case UIDock::BottomLeft:
        r = PlinthRectangleT<float>(b.fullLeft, b.fullBottom - h, b.fullLeft + w, b.fullBottom);
        b.leftEdgeBottom[1] = std::min(b.leftEdgeBottom[1], b.fullBottom - h);
        b.bottomEdgeLeft[0] = std::max(b.bottomEdgeLeft[0], b.fullLeft + w);
        break;
    case UIDock::BottomRight:
        r = PlinthRectangleT<float>(b.fullRight - w, b.fullBottom - h, b.fullRight, b.fullBottom);
        b.rightEdgeBottom[1] = std::min(b.rightEdgeBottom[1], b.fullBottom - h);
        b.bottomEdgeRight[0] = std::min(b.bottomEdgeRight[0], b.fullRight - w);
        break;
    case UIDock::Fill:
        r = b.GetWorking();
        break;
    case UIDock::FillKeepAspect:
        r = local;
        DockComponentFillKeepAspect(r, b);
        break;
    default:
        return;
    }
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    visual->SetLocalBounds(r);
    if (visual->GetDisplaceAtDock())
        bounds = b;
}

namespace
{
int CountDocked(Component* parent, int dock)
{
    int n = 0;
    for (Component* child = parent->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        const ComponentVisual* visual = UIDocking::GetAsValidDockingComponent(child);
        if (visual != nullptr && visual->GetDock() == dock)
            ++n;
    }
    return n;
}

// Equal cells across (DistributeH, its reverse) or down (DistributeV, its reverse) the working
// area, handed out in child order from the near end, or from the far end when reversed.
void Distribute(Component* parent, const UIDocking::WorkingBounds& bounds, int dock, bool horizontal,
                bool reverse)
{
    const int n = CountDocked(parent, dock);
    if (n == 0)
        return;
    PlinthRectangleT<float> cell = bounds.GetWorking();
    float step;
    if (horizontal)
    {
        step = (cell.right - cell.left) / static_cast<float>(n);
        if (reverse)
            cell.left = cell.right - step;
        else
            cell.right = cell.left + step;
    }
    else
    {
        step = (cell.bottom - cell.top) / static_cast<float>(n);
        if (reverse)
            cell.top = cell.bottom - step;
        else
            cell.bottom = cell.top + step;
    }
    if (reverse)
        step = -step;
    // Only as many cells as were counted: a child joining during the pass waits for the next one.
    int placed = 0;
    for (Component *child = parent->GetFirstChild(), *next = nullptr; child != nullptr && placed < n;
         child = next)
    {
        next = child->GetNextSibling();
        ComponentVisual* visual = UIDocking::GetAsValidDockingComponent(child);
        if (visual == nullptr || visual->GetDock() != dock)
            continue;
        visual->SetLocalBounds(cell);
        ++placed;
        if (horizontal)
            cell.left += step, cell.right += step;
        else
            cell.top += step, cell.bottom += step;
    }
}
} // namespace

void UIDocking::DockChildComponentsUniformly(Component* parent, const WorkingBounds& bounds, int dock)
{
    if (parent != nullptr && (dock == UIDock::DistributeH || dock == UIDock::DistributeV))
        Distribute(parent, bounds, dock, dock == UIDock::DistributeH, false);
}

void UIDocking::DockChildComponentsUniformlyReverse(Component* parent, const WorkingBounds& bounds, int dock)
{
    if (parent != nullptr && (dock == UIDock::DistributeHReverse || dock == UIDock::DistributeVReverse))
        Distribute(parent, bounds, dock, dock == UIDock::DistributeHReverse, true);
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

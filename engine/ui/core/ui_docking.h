#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/plinth_rectangle.h"

namespace Plinth
{
class Component;
class ComponentVisual;

namespace Lattice
{
namespace UIDock
{
// Where a child docks inside its parent's layout area; the names are the form screen and
// definition files store.
enum UIDock : int
{
    Invalid = -1,
    None = 0,
    Top = 1,
    Left = 2,
    Right = 3,
    Bottom = 4,
    TopLeft = 5,
    TopRight = 6,
    BottomLeft = 7,
    BottomRight = 8,
    Fill = 9,
    FillKeepAspect = 10,
    DistributeH = 11,
    DistributeHReverse = 12,
    DistributeV = 13,
    DistributeVReverse = 14,
};
constexpr int c_count = 15;

// A value outside the table gives "Invalid".
const AsciiString& ToString(int value);
AsciiString Serialize(int value);
// Exact, case-sensitive; a name outside the table gives Invalid.
UIDock Deserialize(const AsciiString& name);
UIDock Deserialize(const char* name);
} // namespace UIDock

// Lays out the docked children of a visual component or a screen: corners first, then the edges
// in child order (stacking inwards), the fills, then the equal cells of the distributions. Only
// enabled visual children not marked for deletion with a dock of 1 to 14 take part.
class UIDocking
{
public:
    // The state of one parent's layout, y growing downwards.
    struct WorkingBounds
    {
        WorkingBounds() = default;
        WorkingBounds(const PlinthRectangleT<float>& bounds, const PlinthRectangleT<float>& margins);

        // The parent's layout bounds less its margins; fixed while it lays out.
        float fullLeft = 0.0f, fullTop = 0.0f, fullRight = 0.0f, fullBottom = 0.0f;
        // What remains; the edge docks shrink it.
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
        // The ends of the four edges, (x, y) each. The corners shorten the edges by moving these;
        // the y of the top edge's right end, the x of the left edge's bottom end, the x of the
        // right edge's top end and the y of the bottom edge's left end are the stacking cursors.
        float topEdgeLeft[2] = {0.0f, 0.0f};
        float topEdgeRight[2] = {0.0f, 0.0f};
        float leftEdgeTop[2] = {0.0f, 0.0f};
        float leftEdgeBottom[2] = {0.0f, 0.0f};
        float rightEdgeTop[2] = {0.0f, 0.0f};
        float rightEdgeBottom[2] = {0.0f, 0.0f};
        float bottomEdgeLeft[2] = {0.0f, 0.0f};
        float bottomEdgeRight[2] = {0.0f, 0.0f};

        PlinthRectangleT<float> GetWorking() const
        {
            return PlinthRectangleT<float>(left, top, right, bottom);
        }
    };

    static void LayoutComponent(Component* parent);
    // Docks, in child order, each valid child whose dock is one of the four.
    static void DockChildComponents(Component* parent, WorkingBounds& bounds, int dock0, int dock1, int dock2,
                                    int dock3);
    // Places one child (docks 1 to 10); the space it takes is written back only when its
    // "displaceAtDock" is set.
    static void DockComponent(Component* component, ComponentVisual* visual, int dock, WorkingBounds& bounds);
    // DistributeH and DistributeV: the first child leftmost (topmost).
    static void DockChildComponentsUniformly(Component* parent, const WorkingBounds& bounds, int dock);
    // DistributeHReverse and DistributeVReverse: the first child rightmost (lowest).
    static void DockChildComponentsUniformlyReverse(Component* parent, const WorkingBounds& bounds, int dock);
    // The largest rectangle of rect's aspect centred in the working area; a rect of no height is
    // left as it is.
    static void DockComponentFillKeepAspect(PlinthRectangleT<float>& rect, const WorkingBounds& bounds);
    static ComponentVisual* GetAsValidDockingComponent(Component* component);
};
} // namespace Lattice
} // namespace Plinth

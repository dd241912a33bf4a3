#pragma once

#include "engine/core/ascii_string.h"

namespace Plinth
{
class Component;

namespace Lattice
{
namespace UIDock
{
// Where a visual component sticks inside its parent's layout area; the names are the text form
// screen and definition files carry.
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

// Values outside the table give "Invalid".
const AsciiString& ToString(UIDock dock);
AsciiString Serialize(UIDock dock);
// Exact, case-sensitive match; any other text gives Invalid.
UIDock Deserialize(const AsciiString& name);
} // namespace UIDock

namespace UIDocking
{
// Places the docked children of the component inside its client-space layout bounds less its
// layout margins: corners, then edges, fills and distributions.
void LayoutComponent(Component* component);
} // namespace UIDocking
} // namespace Lattice
} // namespace Plinth

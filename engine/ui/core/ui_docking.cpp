// Dock names and the docking pass. First cut: the names; the pass places nothing yet.
#include "engine/ui/core/ui_docking.h"

namespace Plinth
{
namespace Lattice
{
namespace UIDock
{
namespace
{
const AsciiString* Names()
{
    static const AsciiString s_names[] = {
        AsciiString("Invalid"),     AsciiString("None"),           AsciiString("Top"),
        AsciiString("Left"),        AsciiString("Right"),          AsciiString("Bottom"),
        AsciiString("TopLeft"),     AsciiString("TopRight"),       AsciiString("BottomLeft"),
        AsciiString("BottomRight"), AsciiString("Fill"),           AsciiString("FillKeepAspect"),
        AsciiString("DistributeH"), AsciiString("DistributeHReverse"), AsciiString("DistributeV"),
        AsciiString("DistributeVReverse"),
    };
    return s_names;
}
} // namespace

const AsciiString& ToString(UIDock dock)
{
    if (dock < None || dock > DistributeVReverse)
        return Names()[0];
    return Names()[dock + 1];
}

AsciiString Serialize(UIDock dock)
{
    return ToString(dock);
}

UIDock Deserialize(const AsciiString& name)
{
    for (int value = None; value <= DistributeVReverse; ++value)
    {
        if (Names()[value + 1] == name)
            return static_cast<UIDock>(value);
    }
    return Invalid;
}
} // namespace UIDock

namespace UIDocking
{
void LayoutComponent(Component*) {}
} // namespace UIDocking
} // namespace Lattice
} // namespace Plinth

/*
 * Keeps the one sprite frame source, replaced by copy and read by reference.
 */
#include "engine/ui/widgets/sprite_frame_source.h"

namespace Plinth
{
namespace Lattice
{
namespace
{
SpriteFrameSource& Source()
{
    // Built on the first call, with both function pointers null.
    static SpriteFrameSource s_source;
    return s_source;
}
} // namespace

void SetSpriteFrameSource(const SpriteFrameSource& source)
{
    Source() = source;
}

const SpriteFrameSource& GetSpriteFrameSource()
{
    return Source();
}
} // namespace Lattice
} // namespace Plinth

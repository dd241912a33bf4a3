#pragma once

// The channel to a connected UI editor: what the running interface tells it. This program connects
// no editor, so its UI manager answers no channel and none of these is ever sent; an editor's
// channel gives them their encoding.

#include "engine/core/ascii_string.h"

#include <cstdint>

namespace Plinth
{
namespace Lattice
{
namespace Comms
{
class LatticeCommsBase
{
public:
    virtual ~LatticeCommsBase() = default;

    // An animation of the component at that path started, at that play position.
    virtual void MessageAnimationPlay(const AsciiString& path, const AsciiString& animation, uint32_t millis) = 0;
    // Its play position after an update.
    virtual void MessageAnimationTimeUpdate(const AsciiString& path, const AsciiString& animation,
                                            uint32_t millis) = 0;
    virtual void MessageAnimationStopped(const AsciiString& path, const AsciiString& animation) = 0;
    // The component at that path is now in the state of that name.
    virtual void MessageSetCurrentState(const AsciiString& path, const AsciiString& state) = 0;
    // A file was saved at that path with those bytes; the channel stamps it with the current
    // seconds since the epoch.
    virtual void MessageFileSaveData(const AsciiString& path, uint32_t flags, const void* data,
                                     uint32_t size) = 0;
};
} // namespace Comms
} // namespace Lattice
} // namespace Plinth

#pragma once

#include "engine/core/ascii_string.h"
#include "engine/ui/core/ui_deferred_work.h"

#include <cstddef>

namespace Plinth
{
namespace Lattice
{
// Raises a component's OnAnimationFinishedEvent from the manager's queue, after the update walk,
// with the finished-animation text set for exactly that long. It holds its component weakly: one
// deleted before the queue reaches it is not raised.
class AnimationFinishedDeferredEvent : public UIDeferredEvent
{
public:
    AnimationFinishedDeferredEvent(Component* component, const AsciiString& name);

    bool Call() override;
    const AsciiString& GetAnimationName() const { return m_name; }

    // An animation ends in the middle of a run's frames, so these come from a pool of blocks that
    // only grows: a deleted one goes back to it. Reserve fills it ahead (the manager's start).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
    static void Reserve(std::size_t count);

private:
    QueuedComponentRef m_component;
    AsciiString m_name;
};
} // namespace Lattice
} // namespace Plinth

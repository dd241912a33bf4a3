#pragma once

#include "engine/core/ascii_string.h"
#include "engine/ui/core/ui_deferred_work.h"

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

private:
    QueuedComponentRef m_component;
    AsciiString m_name;
};
} // namespace Lattice
} // namespace Plinth

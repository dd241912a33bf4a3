/*
 * Adds keyframe events to an animation's shared data, stretching its length to cover them, and
 * holds the one process-wide factory that makes animations.
 */
#include "engine/ui/core/ui_animation.h"

#include <atomic>

namespace Plinth
{
void UIAnimationData::AddKeyframeEvent(float seconds, const std::vector<UIEventCommand>& commands)
{
    std::unique_ptr<UIKeyframeEvent> event(new UIKeyframeEvent());
    event->time.SetTimeSeconds(seconds);
    for (const UIEventCommand& command : commands)
        event->script.AddCommand(command);
    m_keyframeEvents.push_back(std::move(event));
    // Uses the same rounding as the event's own time, so the length reaches the event exactly.
    KeyframeAdded(LatticeUtil::SecondsToMillis(seconds));
}

namespace Lattice
{
namespace
{
// Null until a factory is set; atomic, so setting and getting may happen on different threads.
std::atomic<UIAnimationFactory> s_factory{nullptr};
}

void SetUIAnimationFactory(UIAnimationFactory factory)
{
    s_factory.store(factory);
}

UIAnimationFactory GetUIAnimationFactory()
{
    return s_factory.load();
}
} // namespace Lattice
} // namespace Plinth

// Multi-touch tracking of visual components. First cut: the lookups of tracked touches work; the
// handlers, the per-frame check and dropping take no touch on yet.
#include "engine/ui/core/component_visual.h"

namespace Plinth
{
void ComponentVisual::OnMultiTouchDown(const UITouchInfo&, bool&) {}

void ComponentVisual::OnMultiTouchMoved(const UITouchInfo&, bool&) {}

void ComponentVisual::OnMultiTouchUp(const UITouchInfo&, bool&) {}

void ComponentVisual::OnFirstMultiTouchDown(const UITouchInfo& touch)
{
    m_onFirstMultiTouchDownEvent.Raise(this, touch);
}

void ComponentVisual::OnLastMultiTouchUp(const UITouchInfo& touch)
{
    m_onLastMultiTouchUpEvent.Raise(this, touch);
}

void ComponentVisual::UpdateMultiTouch() {}

void ComponentVisual::DropAllMultiTouches()
{
    m_cachedTouches.clear();
}

const UITouchInfo* ComponentVisual::GetExistingTouchInfo(uint32_t touchId) const
{
    return m_cachedTouches.Find(touchId);
}

bool ComponentVisual::EraseCachedTouchInfo(uint32_t touchId)
{
    return m_cachedTouches.Erase(touchId);
}
} // namespace Plinth

/*
 * Manages the optional script of a UI event: it is made on first request, run for the parent
 * component and deleted with the event. An event without a script lets a raise go on, and one
 * without a parent is never suspended.
 */
#include "engine/ui/core/ui_event_base.h"

#include "engine/ui/core/component.h"

namespace Plinth
{
int UIEventBase::s_isCalling = 0;

UIEventBase::~UIEventBase()
{
    DestroyScript();
}

void UIEventBase::DestroyScript()
{
    // The member is cleared before the delete, so the event no longer points at the script while
    // it is being destroyed.
    Lattice::CRUDScript* script = m_script;
    m_script = nullptr;
    delete script;
}

unsigned int UIEventBase::GetMemoryFootprint() const
{
    return static_cast<unsigned int>(sizeof(*this)) + GetMemoryAllocationsSize();
}

unsigned int UIEventBase::GetMemoryAllocationsSize() const
{
    if (m_script == nullptr)
        return 0;
    return static_cast<unsigned int>(sizeof(Lattice::CRUDScript)) + m_script->GetMemoryAllocationsSize();
}

bool UIEventBase::CallScript()
{
    return m_script == nullptr || m_script->Call(m_parent);
}

bool UIEventBase::AreEventsSuspended() const
{
    return m_parent != nullptr && m_parent->AreEventsSuspended();
}

Lattice::CRUDScript* UIEventBase::GetOrCreateScript()
{
    if (m_script == nullptr)
        m_script = new Lattice::CRUDScript();
    return m_script;
}
} // namespace Plinth

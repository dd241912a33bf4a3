/*
 * Gives the whole process a single record of editor state, built on first request, and draws each
 * record's id from an atomic counter. Wrappers bind to that record lazily, so any two bound
 * wrappers share every mark.
 */
#include "engine/ui/core/entity_header.h"

namespace Plinth
{
namespace GameCore
{
uint64_t EntityHeader::GetNewEntityEditorUID()
{
    static std::atomic<uint64_t> s_next{9};
    return s_next.fetch_add(1);
}

EntityHeader::EntityHeader()
    : m_editorId(GetNewEntityEditorUID()), m_dirty(1), m_flag1(1), m_value1(0), m_headerColour(0xFF535353u),
      m_secondHeaderColour(0xFFCC872Cu), m_unsaved(0), m_flagAfterUnsaved(0), m_value2(0), m_clonedEditorId(0),
      m_selected(0), m_childSelected(0)
{
}

EntityHeader* EntityHeader::Create()
{
    static EntityHeader s_shared;
    return &s_shared;
}

void EntityHeader::CloneFrom(const EntityHeader& other)
{
    // The copy starts dirty and unselected. It keeps its own m_editorId and notes the source's in
    // m_clonedEditorId, so no id occurs twice.
    m_dirty = 1;
    m_flag1 = other.m_flag1.load();
    m_value1 = other.m_value1.load();
    m_headerColour = other.m_headerColour.load();
    m_secondHeaderColour = other.m_secondHeaderColour.load();
    m_unsaved = other.m_unsaved.load();
    m_flagAfterUnsaved = other.m_flagAfterUnsaved.load();
    m_value2 = other.m_value2.load();
    m_clonedEditorId = other.m_editorId.load();
    m_selected = 0;
    m_childSelected = 0;
}

void EntityHeaderWrapper::CloneFrom(EntityHeaderWrapper& other)
{
    if (m_header == nullptr)
    {
        m_header = EntityHeader::Create();
        return;
    }
    if (m_header == EntityHeader::Create())
        return;
    m_header->CloneFrom(*other.Get());
}
} // namespace GameCore
} // namespace Plinth

/*
 * Holds an entity's script events and a mapping entry that ties an id to one event, which it may
 * own or merely refer to. An entry can be moved but not copied, because an owned event must be
 * deleted exactly once.
 */
#pragma once

#include "engine/core/ascii_string.h"
#include "engine/ui/core/id_string.h"

#include <vector>

namespace Plinth
{
namespace GameCore
{
// One named script event of an entity.
class EntityEventBase
{
public:
    virtual ~EntityEventBase() = default;
    virtual void SetText(const AsciiString& text) = 0;
    virtual std::vector<AsciiString> GetEmptyList() const { return {}; }
    virtual const AsciiString& GetText() const = 0;
};

// The event made for loaded and cloned events: only its command text.
class EntityTextEvent : public EntityEventBase
{
public:
    void SetText(const AsciiString& text) override { m_text = text; }
    const AsciiString& GetText() const override { return m_text; }

private:
    AsciiString m_text;
};

class EntityEventMappingInfo
{
public:
    EntityEventMappingInfo() = default;
    EntityEventMappingInfo(EntityEventMappingInfo&& other) noexcept
        : m_ownsEvent(other.m_ownsEvent), m_event(other.m_event), m_id(other.m_id)
    {
        // Without this, both entries would delete the same event. The id stays behind in the
        // source.
        other.m_ownsEvent = 0;
        other.m_event = nullptr;
    }
    EntityEventMappingInfo& operator=(EntityEventMappingInfo&& other) noexcept
    {
        // On a self-move, the lines below would clear the entry's own pointer and leak an owned
        // event.
        if (this != &other)
        {
            SetEventPtr(other.m_event, other.m_ownsEvent != 0);
            m_id = other.m_id;
            other.m_ownsEvent = 0;
            other.m_event = nullptr;
        }
        return *this;
    }
    ~EntityEventMappingInfo()
    {
        if (m_ownsEvent)
            delete m_event;
    }

    void SetEventPtr(EntityEventBase* event, bool owns)
    {
        // Passing the event already held changes only its ownership: with owns false, the caller
        // takes over deleting it.
        if (m_ownsEvent && m_event != event)
            delete m_event;
        m_event = event;
        m_ownsEvent = owns ? 1 : 0;
    }
    EntityEventBase* GetEvent() const { return m_event; }

private:
    unsigned char m_ownsEvent = 0;
    EntityEventBase* m_event = nullptr;
    Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault> m_id;
};
} // namespace GameCore
} // namespace Plinth

#pragma once

#include "engine/ui/core/crud_script.h"

namespace Plinth
{
class Component;

// The base of every typed UI event of a component: it knows its component, owns the optional event
// script, and runs that script before any listener.
class UIEventBase
{
public:
    // 1 while an event's listeners are being called.
    static int s_isCalling;

    UIEventBase() = default;
    explicit UIEventBase(Component* parent) : m_parent(parent) {}
    virtual ~UIEventBase();
    UIEventBase(const UIEventBase&) = delete;
    UIEventBase& operator=(const UIEventBase&) = delete;

    virtual unsigned int GetMemoryFootprint() const;
    virtual unsigned int GetMemoryAllocationsSize() const;
    // True without a script; else the script's run for the parent.
    virtual bool CallScript();
    // What a queued event does when its turn comes: its script, and a typed event's listeners.
    virtual bool Call() { return CallScript(); }

    void SetParent(Component* parent) { m_parent = parent; }
    Component* GetParent() const { return m_parent; }
    bool AreEventsSuspended() const;
    Lattice::CRUDScript* GetScript() const { return m_script; }
    Lattice::CRUDScript* GetOrCreateScript();
    void DestroyScript();

private:
    Component* m_parent = nullptr;
    Lattice::CRUDScript* m_script = nullptr;
};
} // namespace Plinth

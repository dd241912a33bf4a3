#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/delegate.h"
#include "engine/ui/core/ui_event_command.h"

#include <string>
#include <vector>

namespace Plinth
{
class Component;
class ComponentScreen;

// A named script callback: what an event script's command line calls. It answers a verdict: 0 go
// on, 1 skip to the next "else" or "endif", 2 abort the script. The interface sits beside the
// component and the script so that screens and the manager hold callbacks; the typed callbacks
// that convert arguments are built in the definitions library.
class UICallback
{
public:
    using Params = UIEventCommand::Params;

    static const char* const PARAM_TYPE_COMPONENT;
    static const char* const PARAM_TYPE_SCREEN;
    static const char* const PARAM_TYPE_ANIMATION;
    static const char* const PARAM_TYPE_VALUE;
    static const char* const PARAM_TYPE_BOOL;
    static const char* const PARAM_TYPE_STRING;
    static const char* const PARAM_TYPE_NUMBER;

    UICallback() = default;
    virtual ~UICallback() = default;
    UICallback(const UICallback&) = delete;
    UICallback& operator=(const UICallback&) = delete;

    virtual AsciiString GetName() const = 0;
    // Minimum count in the low half, maximum in the high half; 0xFFFF in a half leaves it unchecked.
    virtual unsigned int NumParams() const = 0;
    virtual const AsciiString* ParamTypes(int& count) const = 0;
    virtual unsigned int Call(Component* caller, const Params& params) = 0;
    virtual const std::string& GetDescription() const = 0;

    ComponentScreen* GetScreen() const { return m_screen; }
    void SetScreen(ComponentScreen* screen) { m_screen = screen; }

    // Whether a count of arguments lies inside NumParams.
    bool AcceptsCount(size_t count) const;

    // A component argument relative to the caller: "this", "parent" and "parentscreen", alone or
    // followed by a separator and a path below them; any other path from the root of all screens.
    static Component* GetComponent(Component* caller, const AsciiString& path);

private:
    ComponentScreen* m_screen = nullptr;
};

namespace Lattice
{
// Callbacks by name, compared exactly; the list owns what it took.
class UICallbackList
{
public:
    using Name = UIEventCommand::Name;
    using ListEvent = Delegate<void(UICallbackList*, UICallback*)>;
    using ClearedEvent = Delegate<void(UICallbackList*)>;

    UICallbackList() = default;
    ~UICallbackList();
    UICallbackList(const UICallbackList&) = delete;
    UICallbackList& operator=(const UICallbackList&) = delete;

    // False, leaving the callback the caller's, when the name is taken: the first one stays.
    bool AddUICallback(UICallback* callback);
    // Hands the callback back to the caller; false when the list does not hold it.
    bool RemoveUICallback(UICallback* callback);
    UICallback* Find(const Name& name) const;
    void ClearUICallbacks();
    size_t Size() const { return m_callbacks.size(); }
    // Visits the callbacks in name order; the visitor must not change the list.
    template <typename Visitor>
    void ForEach(Visitor visit) const
    {
        for (const auto& entry : m_callbacks)
            visit(entry.second);
    }

    void SetAddedEvent(const ListEvent& event) { m_added = event; }
    void SetRemovedEvent(const ListEvent& event) { m_removed = event; }
    void SetClearedEvent(const ClearedEvent& event) { m_cleared = event; }

private:
    UIIDStringValueMap<UICallback*, Internal::EventCommandNameTable> m_callbacks;
    ListEvent m_added;
    ListEvent m_removed;
    ClearedEvent m_cleared;
};

// The global callbacks, and the look-up every script line goes through: the caller's screen's own
// callbacks first, then the global ones. Missing names and counts outside a callback's signature
// abort the script.
class UICallbackRegistry
{
public:
    static UICallbackRegistry& GetInstance();

    bool AddUICallback(UICallback* callback) { return m_global.AddUICallback(callback); }
    bool RemoveUICallback(UICallback* callback) { return m_global.RemoveUICallback(callback); }
    UICallback* Find(const UICallbackList::Name& name) const { return m_global.Find(name); }
    void Clear() { m_global.ClearUICallbacks(); }
    const UICallbackList& GetGlobal() const { return m_global; }

    static unsigned int TriggerUICallback(Component* caller, const UIEventCommand::Name& name,
                                          const UIEventCommand::Params& params);

private:
    UICallbackList m_global;
};
} // namespace Lattice
} // namespace Plinth

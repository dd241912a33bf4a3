/*
 * Resolves component paths written in scripts and dispatches script commands by name to callbacks
 * that answer a verdict. TriggerUICallback takes the callback from the caller's screen or else
 * from the global registry, checks the argument count with AcceptsCount and then calls it.
 * GetComponent turns a path into a component, trying the keywords relative to the caller before
 * the scene root. UICallbackList keys a callback by the name it reports when added, owns it until
 * it is removed, and tells its listeners of additions, removals and clearing.
 */
#include "engine/ui/core/ui_callback.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/ui_scene.h"

#include <strings.h>

namespace Plinth
{
const char* const UICallback::PARAM_TYPE_COMPONENT = "Component";
const char* const UICallback::PARAM_TYPE_SCREEN = "Screen";
const char* const UICallback::PARAM_TYPE_ANIMATION = "Animation";
const char* const UICallback::PARAM_TYPE_VALUE = "Value";
const char* const UICallback::PARAM_TYPE_BOOL = "Bool";
const char* const UICallback::PARAM_TYPE_STRING = "String";
const char* const UICallback::PARAM_TYPE_NUMBER = "Number";

namespace
{
bool IsSeparator(char c)
{
    return c == '.' || c == ':' || c == '@' || c == '^';
}

// The path after a keyword and its separator, without the dots that follow the keyword.
Component* ResolveBelow(Component* from, const char* rest)
{
    if (from == nullptr)
        return nullptr;
    while (*rest == '.')
        ++rest;
    // Only dots are skipped above, so "this.a.b" looks up "a.b" while "this:x" keeps its colon and
    // looks up ":x".
    return from->GetComponent(AsciiString(rest));
}

// 0 when the path is not the keyword, 1 when it is the keyword alone, 2 when a separator follows it.
int MatchKeyword(const AsciiString& path, const char* keyword, unsigned int length)
{
    if (path.GetLength() < length || strncasecmp(path._GetPtr(), keyword, length) != 0)
        return 0;
    if (path.GetLength() == length)
        return 1;
    // A longer word is not the keyword: "thisfoo" gives 0 because 'f' is no separator, and the
    // path then goes to the root like any other.
    return IsSeparator(path._GetPtr()[length]) ? 2 : 0;
}
} // namespace

bool UICallback::AcceptsCount(size_t count) const
{
    // For example 0x00030001 accepts one to three arguments, and 0xFFFF0002 accepts two or more.
    const unsigned int packed = NumParams();
    const unsigned int minimum = packed & 0xFFFFu;
    const unsigned int maximum = packed >> 16;
    if (minimum != 0xFFFFu && count < minimum)
        return false;
    return maximum == 0xFFFFu || count <= maximum;
}

Component* UICallback::GetComponent(Component* caller, const AsciiString& path)
{
    // Without a caller the keywords mean nothing, and even "this" is looked up from the root. With
    // one, a keyword whose parent or screen is null answers null and does not fall back to the
    // root.
    if (caller != nullptr)
    {
        switch (MatchKeyword(path, "this", 4))
        {
        case 1:
            return caller;
        case 2:
            return ResolveBelow(caller, path._GetPtr() + 4);
        default:
            break;
        }
        // "parentscreen" is tried first: it begins with "parent" but is never a path below it.
        switch (MatchKeyword(path, "parentscreen", 12))
        {
        case 1:
            return caller->GetParentScreen();
        case 2:
            return ResolveBelow(caller->GetParentScreen(), path._GetPtr() + 12);
        default:
            break;
        }
        switch (MatchKeyword(path, "parent", 6))
        {
        case 1:
            return caller->GetParent();
        case 2:
            return ResolveBelow(caller->GetParent(), path._GetPtr() + 6);
        default:
            break;
        }
    }
    Component* root = Lattice::GetSceneRoot();
    if (root == nullptr || path.IsEmpty())
        return nullptr;
    return root->GetComponent(path);
}

namespace Lattice
{
UICallbackList::~UICallbackList()
{
    ClearUICallbacks();
}

bool UICallbackList::AddUICallback(UICallback* callback)
{
    if (callback == nullptr)
        return false;
    // The name is read once, here. A callback whose GetName() changes later stays filed under the
    // old name.
    const Name name(callback->GetName());
    if (m_callbacks.Find(name) != m_callbacks.end())
        return false;
    m_callbacks[name] = callback;
    if (!m_added.IsEmpty())
        m_added(this, callback);
    return true;
}

bool UICallbackList::RemoveUICallback(UICallback* callback)
{
    // The search goes by pointer, not by name, so another callback that merely shares the name is
    // never taken out.
    for (auto it = m_callbacks.begin(); it != m_callbacks.end(); ++it)
    {
        if (it->second == callback)
        {
            m_callbacks.Erase(it);
            if (!m_removed.IsEmpty())
                m_removed(this, callback);
            return true;
        }
    }
    return false;
}

UICallback* UICallbackList::Find(const Name& name) const
{
    const auto it = m_callbacks.Find(name);
    return it == m_callbacks.end() ? nullptr : it->second;
}

void UICallbackList::ClearUICallbacks()
{
    // Listeners hear of the clearing while the callbacks still exist.
    if (!m_cleared.IsEmpty())
        m_cleared(this);
    // The map still holds the freed pointers until it is emptied below, so a callback's destructor
    // must not look anything up in this list.
    for (auto& entry : m_callbacks)
        delete entry.second;
    m_callbacks.clear();
}

UICallbackRegistry& UICallbackRegistry::GetInstance()
{
    static UICallbackRegistry s_registry;
    return s_registry;
}

unsigned int UICallbackRegistry::TriggerUICallback(Component* caller, const UIEventCommand::Name& name,
                                                   const UIEventCommand::Params& params)
{
    UICallback* callback = nullptr;
    if (caller != nullptr)
    {
        if (const ComponentScreen* screen = static_cast<const ComponentScreen*>(caller->GetParentScreen()))
            callback = screen->FindUICallback(name);
    }
    if (callback == nullptr)
        callback = GetInstance().Find(name);
    // The fallback to the global callbacks depends on the name alone. A screen's callback hides a
    // global one of the same name even when the count does not fit, and the script then aborts.
    if (callback == nullptr || !callback->AcceptsCount(params.size()))
        return 2;
    return callback->Call(caller, params);
}
} // namespace Lattice
} // namespace Plinth

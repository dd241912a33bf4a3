/*
 * Turns a textual path into a live UI component and keeps the answer in a weak reference. Searches
 * go through Find, which asks the current UI manager; get() stores a hit, and the typed getters
 * cast whatever get() returns. The const queries may search the tree but leave the cache as it
 * was.
 */
#include "game/screens/ui_component_path.h"

#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_button.h"
#include "engine/ui/widgets/component_text.h"
#include "engine/ui/widgets/component_texture.h"

#include <cstdio>
#include <string>

using namespace Plinth;

UIComponentPath::UIComponentPath(const char* text) : m_text(text != nullptr ? text : "") {}

UIComponentPath::UIComponentPath(const UIComponentPath& other) : m_text(other.m_text)
{
    m_cached.Set(other.m_cached.Get());
}

UIComponentPath& UIComponentPath::operator=(const UIComponentPath& other)
{
    if (this != &other)
    {
        m_text = other.m_text;
        m_cached.Set(other.m_cached.Get());
    }
    return *this;
}

UIComponentPath& UIComponentPath::operator=(const char* text)
{
    m_text = AsciiString(text != nullptr ? text : "");
    m_cached.Set(nullptr);
    return *this;
}

UIComponentPath UIComponentPath::operator+(const UIComponentPath& other) const
{
    const std::string joined = std::string(m_text._GetPtr()) + other.m_text._GetPtr();
    return UIComponentPath(joined.c_str());
}

UIComponentPath UIComponentPath::operator[](int index) const
{
    // Room for the longest 32-bit value: -2147483648 takes 11 characters plus the terminator.
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", index);
    const std::string joined = std::string(m_text._GetPtr()) + digits;
    return UIComponentPath(joined.c_str());
}

Component* UIComponentPath::Find(const AsciiString& text)
{
    if (text.GetLength() == 0)
        return nullptr;
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    // A path may be asked before the UI has a manager or root; the caller then gets the same null
    // as for a missing component.
    if (manager == nullptr || manager->GetRootComponent() == nullptr)
        return nullptr;
    return manager->FindComponentRequired(text);
}

bool UIComponentPath::isLoaded() const
{
    return Find(m_text) != nullptr;
}

bool UIComponentPath::isValid() const
{
    // An unbound path searches on each call, since a hit is not stored here.
    return m_cached.Get() != nullptr || isLoaded();
}

Component* UIComponentPath::get()
{
    if (Component* bound = m_cached.Get())
        return bound;
    Component* found = Find(m_text);
    if (found != nullptr)
        m_cached.Set(found);
    return m_cached.Get();
}

ComponentVisual* UIComponentPath::getVisual()
{
    // getAs calls get() before casting, so the path stays bound even when the component is of
    // another kind and null comes back.
    return getAs<ComponentVisual>();
}

ComponentButton* UIComponentPath::getButton()
{
    return getAs<ComponentButton>();
}

ComponentText* UIComponentPath::getText()
{
    return getAs<ComponentText>();
}

ComponentTexture* UIComponentPath::getTexture()
{
    return getAs<ComponentTexture>();
}

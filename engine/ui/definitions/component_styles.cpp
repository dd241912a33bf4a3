#include "engine/ui/definitions/component_styles.h"

#include "engine/core/critical_section.h"
#include "engine/core/file.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_instantiation_definition.h"

#include <algorithm>

namespace Plinth
{
namespace
{
// Styles name styles; a chain longer than this loops.
constexpr unsigned int c_maxStyleChain = 32;

bool IsBlank(const char* path)
{
    if (path == nullptr)
        return true;
    for (; *path; ++path)
    {
        if (*path != ' ' && *path != '\t' && *path != '\r' && *path != '\n')
            return false;
    }
    return true;
}

// The manager's style lock when one runs; the library's own lock is taken inside it, never the
// other way round.
class StyleScope
{
public:
    StyleScope() : m_manager(UserInterfaceManager::GetCurrent())
    {
        if (m_manager)
            m_manager->GetStyleLock().Enter();
    }
    ~StyleScope()
    {
        if (m_manager)
            m_manager->GetStyleLock().Leave();
    }
    StyleScope(const StyleScope&) = delete;
    StyleScope& operator=(const StyleScope&) = delete;
    UserInterfaceManager* Manager() const { return m_manager; }

private:
    UserInterfaceManager* m_manager;
};

bool ChainNames(const Component& component, const AsciiString& name)
{
    const ComponentInstantiationDefinition* link = component.GetLoadedData();
    for (unsigned int depth = 0; link && depth < c_maxStyleChain; ++depth)
    {
        if (link->m_style.GetValue().EqualsI(name) || link->m_id.GetValue().EqualsI(name))
            return true;
        if (link->m_style.GetValue().IsEmpty())
            return false;
        const ComponentInstantiationDefinition* next = link->GetStyle();
        if (next == link)
            return false;
        link = next;
    }
    return false;
}
} // namespace

namespace ComponentStyles
{
UIStyleLibrary& GetLibrary()
{
    static UIStyleLibrary s_library;
    return s_library;
}

void LoadComponentStyleSet(const char* path)
{
    StyleScope scope;
    UIStyleLibrary& library = GetLibrary();
    const std::vector<AsciiString> before = library.GetStyleSetIds();
    if (IsBlank(path))
    {
        if (!library.LoadComponentStyleSet(nullptr))
            return;
        for (const AsciiString& id : before)
            NotifyAllComponentsOfStyleReload(id);
        return;
    }
    // Names come from scripts and files.
    if (!IsMountRelativePath(path))
        return;
    if (!library.LoadComponentStyleSet(path))
        return;
    const std::vector<AsciiString> after = library.GetStyleSetIds();
    // The old set is gone: its users fall back to what resolves now. An id of both sets is
    // restyled once, with the new set's style.
    for (const AsciiString& id : before)
    {
        const bool inNew = std::any_of(after.begin(), after.end(), [&](const AsciiString& other) { return other.EqualsI(id); });
        if (!inNew)
            NotifyAllComponentsOfStyleReload(id);
    }
    for (const AsciiString& id : after)
        NotifyAllComponentsOfStyleReload(id);
}

void ReloadComponentStyle(const AsciiString& name)
{
    StyleScope scope;
    GetLibrary().ReloadStyle(name);
    NotifyAllComponentsOfStyleReload(name);
}

void NotifyAllComponentsOfStyleReload(const AsciiString& name)
{
    StyleScope scope;
    UserInterfaceManager* manager = scope.Manager();
    Component* root = manager ? manager->GetRootComponent() : nullptr;
    if (root == nullptr)
        return;
    for (Component* c = root->GetIterateNext(root); c; c = c->GetIterateNext(root))
    {
        if (ChainNames(*c, name))
            c->ResetStylePropertyValues();
    }
}
} // namespace ComponentStyles
} // namespace Plinth

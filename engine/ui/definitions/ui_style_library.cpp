/*
 * Finds component styles by name, reading style files on demand and keeping one replaceable style
 * set in memory. Instantiation definitions reach the installed library through a resolver
 * function, which looks in memory first and then on disk. The two maps own their definitions
 * through raw pointers, so whatever drops or replaces an entry must also delete it. The public
 * methods that touch the maps here hold a scoped lock that takes up to three locks in a fixed
 * order, and they call each other while holding it, so those locks must be re-entrant.
 */
#include "engine/ui/definitions/ui_style_library.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file.h"
#include "engine/platform/platform_log.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_instantiation_definition.h"

#include <tinyxml.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <strings.h>

namespace Plinth
{
namespace
{
constexpr char c_defaultPrefix[] = "~default.";
// Leaves out the terminating zero: 9 characters, so "~default.Button" plus this offset points at
// "Button".
constexpr unsigned int c_defaultPrefixLength = sizeof(c_defaultPrefix) - 1;

std::atomic<UIStyleLibrary*> s_installed{nullptr};

// The resolver hook stays set after the installed library is destroyed, so a null pointer is a
// normal case here and simply means no style.
const ComponentInstantiationDefinition* Resolve(const AsciiString& name)
{
    UIStyleLibrary* library = s_installed.load(std::memory_order_acquire);
    return library ? library->GetOrLoadStyle(name) : nullptr;
}

bool HasDefaultPrefix(const char* name) { return strncmp(name, c_defaultPrefix, c_defaultPrefixLength) == 0; }

// Stricter than the look-up, which knows only the lower-case prefix: this one also keeps ids such
// as "~Default.Button" out of a style set.
bool HasDefaultPrefixAnyCase(const char* name) { return strncasecmp(name, c_defaultPrefix, c_defaultPrefixLength) == 0; }

// Missing and empty files fail silently; only a file that has content and does not parse is
// logged.
bool ReadDocument(const char* path, TiXmlDocument& document)
{
    if (path == nullptr || path[0] == 0 || !File::Exists(path, 0))
        return false;
    File file(path, FileOpenMode::Read, 0);
    if (!file.Load() || file.Size() == 0)
        return false;
    std::string error;
    if (LoadFileFromMemory(document, static_cast<const char*>(file.Data()), file.Size(), error))
        return true;
    // A refused file caches nothing and is read again by the next component that names it: it is
    // reported the first time only, whichever library reads it.
    static std::mutex s_reportedLock;
    static std::set<std::string> s_reported;
    bool first = false;
    {
        std::lock_guard<std::mutex> hold(s_reportedLock);
        first = s_reported.insert(path).second;
    }
    if (first)
        PlatformLog((std::string("UI: the style file ") + path + " is refused: " + error).c_str());
    return false;
}

// Reading a style reads the component definitions its types name, under the manager's
// definitions lock; and a type's template, made under that lock, takes the styles its children
// name. So the definitions lock always comes first, or two threads could each hold the lock the
// other waits for.
class LibraryLock
{
public:
    explicit LibraryLock(CriticalSection& own) : m_manager(UserInterfaceManager::GetCurrent()), m_own(own)
    {
        // The entity lock before the definitions lock, as every holder of the definitions lock
        // that may create entities takes them. Without a manager (a library cleared at exit, after
        // the entity lock is gone) neither is taken.
        if (m_manager)
        {
            GameCore::Internal::GetCriticalSection().Enter();
            m_manager->GetDefinitionLock().Enter();
        }
        m_own.Enter();
    }
    ~LibraryLock()
    {
        m_own.Leave();
        // Uses the manager remembered by the constructor, not the current one, so exactly the
        // locks that were taken are released, in reverse order.
        if (m_manager)
        {
            m_manager->GetDefinitionLock().Leave();
            GameCore::Internal::GetCriticalSection().Leave();
        }
    }
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

private:
    UserInterfaceManager* m_manager;
    CriticalSection& m_own;
};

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
} // namespace

UIStyleLibrary::~UIStyleLibrary()
{
    // A failed exchange overwrites its first argument, hence the copy. Comparing keeps a dying
    // library from uninstalling another one that has since taken its place.
    UIStyleLibrary* self = this;
    s_installed.compare_exchange_strong(self, nullptr);
    Clear();
}

void UIStyleLibrary::Install(UIStyleLibrary* library)
{
    // The pointer is stored before the hook is set, so a resolver call that comes through the new
    // hook finds the library.
    s_installed.store(library, std::memory_order_release);
    ComponentInstantiationDefinition::SetStyleResolver(library ? &Resolve : nullptr);
}

bool UIStyleLibrary::IsPlainStyleName(const AsciiString& name)
{
    const char* text = name._GetPtr();
    if (text == nullptr || text[0] == 0 || text[0] == '/' || text[0] == '\\')
        return false;
    if (strstr(text, "..") != nullptr || strchr(text, ':') != nullptr)
        return false;
    for (const char* c = text; *c; ++c)
    {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, fall
        // below 0x20 and be refused as a control character.
        if (static_cast<unsigned char>(*c) < 0x20)
            return false;
    }
    return true;
}

const ComponentInstantiationDefinition* UIStyleLibrary::GetLoadedStyle(const AsciiString& name)
{
    LibraryLock lock(m_lock);
    const char* text = name._GetPtr();
    if (text == nullptr)
        return nullptr;
    if (HasDefaultPrefix(text))
    {
        auto it = m_styleFiles.Find(Key(text + c_defaultPrefixLength));
        return it == m_styleFiles.end() ? nullptr : it->second;
    }
    // A set entry hides a style file of the same name; the prefixed form above is the way past it.
    auto inSet = m_styleSet.Find(Key(name));
    if (inSet != m_styleSet.end())
        return inSet->second;
    auto it = m_styleFiles.Find(Key(name));
    return it == m_styleFiles.end() ? nullptr : it->second;
}

const ComponentInstantiationDefinition* UIStyleLibrary::GetOrLoadStyle(const AsciiString& name)
{
    LibraryLock lock(m_lock);
    // Takes the locks a second time on this thread. A null result covers both a name never loaded
    // and an entry emptied by ReloadStyle.
    if (const ComponentInstantiationDefinition* loaded = GetLoadedStyle(name))
        return loaded;
    const char* text = name._GetPtr();
    if (text == nullptr)
        return nullptr;
    // The prefix is cut off before the name is checked and stored, so "Button" and
    // "~default.Button" share one file and one entry. With the root "ui" the path is
    // "ui/styles/Button.uistyle".
    const AsciiString key(HasDefaultPrefix(text) ? text + c_defaultPrefixLength : text);
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr || !IsPlainStyleName(key))
        return nullptr;
    AsciiString path = manager->GetConfiguration().m_rootPath;
    path.Append("/styles/");
    path.Append(key);
    path.Append(".uistyle");
    TiXmlDocument document;
    if (!ReadDocument(path._GetPtr(), document))
        return nullptr;
    ComponentInstantiationDefinition* style = ComponentInstantiationDefinition::New();
    if (!style->LoadFromXml(document.FirstChildElement(), false))
    {
        delete style;
        return nullptr;
    }
    // The slot is either new or null at this point, since a filled one would have been returned
    // above; nothing is leaked by overwriting it.
    m_styleFiles[Key(key)] = style;
    return style;
}

bool UIStyleLibrary::LoadComponentStyleSet(const char* path)
{
    LibraryLock lock(m_lock);
    if (IsBlank(path))
    {
        const bool had = !m_styleSetPath.IsEmpty() || !m_styleSet.empty();
        ClearStyleSet();
        return had;
    }
    // The current path is compared without regard to case, and naming it again does not re-read
    // the file. To force that, unload the set with a blank path first.
    if (!m_styleSetPath.IsEmpty() && m_styleSetPath.EqualsI(AsciiString(path)))
        return false;
    TiXmlDocument document;
    if (!ReadDocument(path, document) || document.FirstChildElement() == nullptr)
        return false;
    // The new set is built aside, so a file that cannot be read leaves the current set untouched.
    StyleSet loaded;
    for (const TiXmlElement* child = document.FirstChildElement()->FirstChildElement(); child;
         child = child->NextSiblingElement())
    {
        ComponentInstantiationDefinition* entry = ComponentInstantiationDefinition::New();
        const bool ok = entry->LoadFromXml(child, false);
        const char* id = entry->m_id.c_str();
        // A bad entry is skipped without failing the set. Prefixed ids are refused because a
        // prefixed look-up goes to the style files and would not find them here.
        if (!ok || id[0] == 0 || HasDefaultPrefixAnyCase(id))
        {
            delete entry;
            continue;
        }
        // An entry "Button" without a style gets "~default.Button". The plain name would lead back
        // to this same set entry instead of the style file.
        if (entry->m_style.GetValue().IsEmpty())
        {
            AsciiString style(c_defaultPrefix);
            style.Append(entry->m_id.GetValue());
            entry->m_style = style;
        }
        // When an id occurs twice, also in different letter case, the later entry wins and the
        // earlier one is deleted; deleting a new, null slot does nothing.
        ComponentInstantiationDefinition*& slot = loaded[Key(entry->m_id.GetValue())];
        delete slot;
        slot = entry;
    }
    // The old definitions are deleted before the assignment, which would otherwise drop the only
    // pointers to them.
    ClearStyleSet();
    m_styleSet = loaded;
    m_styleSetPath = path;
    return true;
}

std::vector<AsciiString> UIStyleLibrary::GetStyleSetIds()
{
    LibraryLock lock(m_lock);
    std::vector<AsciiString> ids;
    ids.reserve(m_styleSet.size());
    for (const auto& entry : m_styleSet)
        ids.push_back(entry.first.GetValue());
    return ids;
}

bool UIStyleLibrary::ReloadStyle(const AsciiString& name)
{
    LibraryLock lock(m_lock);
    for (auto& entry : m_styleFiles)
    {
        if (entry.first.GetValue().EqualsI(name))
        {
            delete entry.second;
            // Null instead of erased: GetLoadedStyle then returns null for the entry, and
            // GetOrLoadStyle reads the file and refills the slot.
            entry.second = nullptr;
            return true;
        }
    }
    return false;
}

// Takes no lock itself; both LoadComponentStyleSet and Clear already hold it.
void UIStyleLibrary::ClearStyleSet()
{
    for (auto& entry : m_styleSet)
        delete entry.second;
    m_styleSet.clear();
    m_styleSetPath = AsciiString();
}

void UIStyleLibrary::Clear()
{
    LibraryLock lock(m_lock);
    ClearStyleSet();
    for (auto& entry : m_styleFiles)
        delete entry.second;
    m_styleFiles.clear();
}
} // namespace Plinth

/*
 * Picks the language suffix, loads the string tables for it and tells components when the display
 * language changes. ResolveLanguageSuffix turns a game or default language into a suffix through
 * the configured mappings, and LoadStringTable puts that suffix into the file names it reads, so
 * the suffix has to be settled before tables load. Loaded tables are kept by name in
 * m_stringTables, where look-ups ignore letter case, until DestroyStringTables frees them. A
 * listener on the device's language property forwards changes to DisplayLanguageChanged, which
 * does not reload any table itself.
 */
#include "engine/ui/core/user_interface_manager.h"

#include "engine/core/file.h"
#include "engine/core/string_table.h"
#include "engine/platform/device_properties.h"
#include "engine/ui/core/component.h"

namespace Plinth
{
namespace
{
// One query for the whole process, not one per manager. While it is null, ResolveLanguageSuffix
// goes straight to the configured default language.
UserInterfaceManager::GameLanguageQuery s_gameLanguageQuery = nullptr;

// Table names arrive from the project file and from screens' properties; each becomes part of a
// path, so one that is not a plain name below the table folder is refused before any file opens.
bool IsLoadablePath(const AsciiString& tableName, const AsciiString& path)
{
    return IsMountRelativePath(tableName._GetPtr()) && IsMountRelativePath(path._GetPtr());
}

// Returns the first mapping whose language matches with its letter case, or null. The pointer
// leads into the configuration, so it is good only while the mappings stay unchanged.
const AsciiString* FindMappedSuffix(const LatticeProjectConfiguration& configuration, const char* deviceLanguage)
{
    for (const auto& mapping : configuration.m_languageMappings)
    {
        if (mapping.first.Equals(AsciiString(deviceLanguage)))
            return &mapping.second;
    }
    return nullptr;
}
} // namespace

// Bound to the device facts' LANGUAGE property for as long as the manager lives.
class UserInterfaceManager::DeviceLanguageListener
{
public:
    explicit DeviceLanguageListener(UserInterfaceManager& manager) : m_manager(manager) {}

    void OnChange(DeviceProperties::DevicePropertyName, const std::string&, const std::string&)
    {
        m_manager.DisplayLanguageChanged();
    }
    // Built afresh on each call from the same object and method, so the delegate passed for
    // removal matches the one that was added.
    DeviceProperties::ChangeDelegate GetDelegate() { return {this, &DeviceLanguageListener::OnChange}; }

private:
    UserInterfaceManager& m_manager;
};

// Calls may repeat: a second start finds the listener and returns, and a stop without a listener
// does nothing.
void UserInterfaceManager::ListenToDeviceLanguage(bool listen)
{
    if (listen)
    {
        if (m_deviceLanguageListener != nullptr)
            return;
        // Must come before the listener is added, since m_instance is used below without a null
        // check.
        DeviceProperties::Init();
        m_deviceLanguageListener = new DeviceLanguageListener(*this);
        DeviceProperties::m_instance->AddOnChangeListener(DeviceProperties::LANGUAGE,
                                                          m_deviceLanguageListener->GetDelegate());
        return;
    }
    if (m_deviceLanguageListener == nullptr)
        return;
    // The device facts may be gone at shutdown, and their listeners with them.
    if (DeviceProperties::m_instance != nullptr)
        DeviceProperties::m_instance->RemoveOnChangeListener(DeviceProperties::LANGUAGE,
                                                             m_deviceLanguageListener->GetDelegate());
    // Deleted after the removal above, because the registered delegate points at this object.
    delete m_deviceLanguageListener;
    m_deviceLanguageListener = nullptr;
}

void UserInterfaceManager::SetGameLanguageQuery(GameLanguageQuery query)
{
    s_gameLanguageQuery = query;
}

UserInterfaceManager::GameLanguageQuery UserInterfaceManager::GetGameLanguageQuery()
{
    return s_gameLanguageQuery;
}

// The game's own language wins if it has a mapping; otherwise the configured default is tried.
// With one mapping from "en" to "eng" and a default of "en", a game answering "fr" ends up with
// "eng". If neither is mapped, m_languageSuffix keeps the value it had.
void UserInterfaceManager::ResolveLanguageSuffix()
{
    const char* gameLanguage = s_gameLanguageQuery ? s_gameLanguageQuery() : nullptr;
    if (gameLanguage != nullptr && gameLanguage[0] != 0)
    {
        if (const AsciiString* suffix = FindMappedSuffix(m_configuration, gameLanguage))
        {
            m_languageSuffix = *suffix;
            return;
        }
    }
    if (!m_configuration.m_defaultDeviceLanguage.IsEmpty())
    {
        if (const AsciiString* suffix =
                FindMappedSuffix(m_configuration, m_configuration.m_defaultDeviceLanguage._GetPtr()))
            m_languageSuffix = *suffix;
    }
}

void UserInterfaceManager::LoadStringTables()
{
    StringTable* chosenDefault = nullptr;
    // Kept apart from the pointer because a listed default may fail to load and give null. That
    // null is then stored, whereas a default missing from the list leaves m_defaultStringTable
    // untouched.
    bool defaultFound = false;
    for (const AsciiString& name : m_configuration.m_stringTables)
    {
        StringTable* table = nullptr;
        LoadStringTable(name, table);
        if (!m_configuration.m_defaultStringTable.IsEmpty() && name.EqualsI(m_configuration.m_defaultStringTable))
        {
            chosenDefault = table;
            defaultFound = true;
        }
    }
    if (defaultFound)
        m_defaultStringTable = chosenDefault;
}

// Returns 0 on success and 1 on failure. For root "strings", table "menu" and suffix "fr" the
// files are strings/menu_header.str and strings/menu_fr.str. With language mappings, a failure
// while reading still sets the table to the registered one, so callers must not take a non-null
// table for success.
int UserInterfaceManager::LoadStringTable(const AsciiString& tableName, StringTable*& table)
{
    ScopedLock lock(GetCriticalSectionUpdateScene());
    table = nullptr;
    AsciiString prefix = m_configuration.m_stringTableRoot;
    prefix.Append("/");
    prefix.Append(tableName);
    AsciiString headerPath = prefix;
    headerPath.Append("_header.str");
    if (!IsLoadablePath(tableName, headerPath))
        return 1;

    // A name registered already is that table in either case: without mappings a second load used to
    // make a table nobody kept or freed.
    if (StringTable* existing = GetStringTable(tableName))
    {
        table = existing;
        return 0;
    }

    StringTable* made = new StringTable();
    // Without mappings there is no suffix to choose, so the header path alone is loaded. A failure
    // here deletes the table and registers nothing, so a later call tries the file again.
    if (m_configuration.m_languageMappings.empty())
    {
        if (!made->Load(headerPath._GetPtr(), IFileSystemReference{nullptr, 0}, "en", "en"))
        {
            delete made;
            return 1;
        }
        AddStringTable(tableName, Lattice::UIStringTableReference(made, true));
        table = made;
        return 0;
    }

    int result = 1;
    if (made->LoadHeader(headerPath._GetPtr()))
    {
        AsciiString languagePath = prefix;
        languagePath.Append("_");
        languagePath.Append(m_languageSuffix);
        languagePath.Append(".str");
        bool loaded = made->LoadLanguage(languagePath._GetPtr());
        // A missing translation falls back to the default language's file, and the call still
        // returns 0 if that one loads.
        if (!loaded)
        {
            AsciiString fallbackPath = prefix;
            fallbackPath.Append("_");
            fallbackPath.Append(GetDefaultLanguageSuffix());
            fallbackPath.Append(".str");
            loaded = made->LoadLanguage(fallbackPath._GetPtr());
        }
        result = loaded ? 0 : 1;
    }
    // Registered even when empty, so later look-ups find the name and do not read the files again.
    AddStringTable(tableName, Lattice::UIStringTableReference(made, true));
    table = made;
    return result;
}

// The first table under a name stays; a later one whose name differs at most in letter case is not
// stored.
void UserInterfaceManager::AddStringTable(const AsciiString& tableName, const Lattice::UIStringTableReference& reference)
{
    if (GetStringTable(tableName) != nullptr)
        return;
    m_stringTables.emplace_back(tableName, reference);
}

StringTable* UserInterfaceManager::GetStringTable(const AsciiString& tableName) const
{
    for (const auto& entry : m_stringTables)
    {
        if (entry.first.EqualsI(tableName))
            return const_cast<StringTable*>(static_cast<const StringTable*>(entry.second));
    }
    return nullptr;
}

void UserInterfaceManager::DisplayLanguageChanged()
{
    if (m_rootComponent != nullptr)
    {
        for (Component* component = m_rootComponent; component != nullptr;
             component = component->GetIterateNext(m_rootComponent))
            component->DisplayLanguageChanged();
    }
    // Set even when there is no root, so the change is recorded before any component exists.
    m_displayLanguageChanged = 1;
}

void UserInterfaceManager::DestroyStringTables()
{
    ScopedLock lock(GetCriticalSectionUpdateScene());
    for (auto& entry : m_stringTables)
    {
        StringTable* table = entry.second;
        // Checked before Destroy, while the pointer can still be compared, so the default does not
        // point at a freed table. A table the manager does not own lives on, and so may the
        // default that refers to it.
        if (entry.second.IsOwned() && table == m_defaultStringTable)
            m_defaultStringTable = nullptr;
        entry.second.Destroy();
    }
    m_stringTables.clear();
}
} // namespace Plinth

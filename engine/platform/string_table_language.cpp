/*
 * Connects string tables to the device's language fact. The source reads the current language and,
 * for each registered table, owns a listener that forwards language changes to that table until it
 * is removed.
 */
#include "engine/platform/string_table_language.h"

#include "engine/core/string_table.h"
#include "engine/core/type_info.h"
#include "engine/platform/device_properties.h"

#include <map>
#include <memory>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace
{
// One per listening table: the device facts call it with the name, the old and the new value.
class TableLanguageListener
{
public:
    explicit TableLanguageListener(StringTable* table) : m_table(table) {}

    void OnChange(DeviceProperties::DevicePropertyName name, const std::string& /*oldValue*/,
                  const std::string& newValue)
    {
        m_table->OnLanguageChanged(static_cast<int>(name), newValue);
    }

    DeviceProperties::ChangeDelegate GetDelegate() { return {this, &TableLanguageListener::OnChange}; }

private:
    StringTable* m_table;
};

class DevicePropertiesLanguageSource : public IDeviceLanguageSource
{
public:
    std::string GetDeviceLanguage() override
    {
        // Init comes first because the instance is dereferenced right after.
        DeviceProperties::Init();
        const char* language = DeviceProperties::m_instance->GetProperty(DeviceProperties::LANGUAGE);
        return language != nullptr ? language : "";
    }

    void AddLanguageListener(StringTable* table) override
    {
        DeviceProperties::Init();
        // Indexing adds an empty entry for an unknown table; a filled one means the table is
        // already registered, so a second call does not double its notices.
        auto& listener = m_listeners[table];
        if (listener)
            return;
        // The delegate carries the listener's address, which the unique_ptr keeps fixed until the
        // entry is erased.
        listener = std::make_unique<TableLanguageListener>(table);
        DeviceProperties::m_instance->AddOnChangeListener(DeviceProperties::LANGUAGE,
                                                          listener->GetDelegate());
    }

    void RemoveLanguageListener(StringTable* table) override
    {
        const auto found = m_listeners.find(table);
        if (found == m_listeners.end())
            return;
        // The facts may already be gone at shutdown, and their listeners with them.
        if (DeviceProperties::m_instance != nullptr)
            DeviceProperties::m_instance->RemoveOnChangeListener(DeviceProperties::LANGUAGE,
                                                                 found->second->GetDelegate());
        // Erased last, since the delegate passed for removal is built from this listener.
        m_listeners.erase(found);
    }

private:
    std::map<StringTable*, std::unique_ptr<TableLanguageListener>> m_listeners;
};
} // namespace

void InstallDevicePropertiesLanguageSource()
{
    // A pointer to it is handed over, so it has to outlive this call; later calls hand over the
    // same object with its listeners.
    static DevicePropertiesLanguageSource s_source;
    StringTable::SetDeviceLanguageSource(&s_source);
}
} // namespace Plinth

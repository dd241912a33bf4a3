/*
 * Turns the numbered user data of a delivered notification into named deep-link options and hands
 * them to the registered callbacks. The constructor sets up the default key mapping and whitelist,
 * Initialise lays the provider's configuration over them, and each delivery then reads both.
 * Configuration therefore has to be read before the first delivery for its names to count.
 */
#include "engine/services/providers/localnotify/deep_link_service_local.h"

#include "engine/services/providers/localnotify/provider_local_notify.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

#include <tinyxml.h>

#include <algorithm>

namespace Plinth
{
DeepLinkService_Local::DeepLinkService_Local()
{
    const char* const defaults[] = {IDeepLinkServiceAggregate::OPEN_SCREEN, IDeepLinkServiceAggregate::HIGHLIGHT_ITEM,
                                    IDeepLinkServiceAggregate::GIVE_CURRENCY, IDeepLinkServiceAggregate::GIVE_ITEM};
    // Keys start at 1 but the array at 0, so key 3 takes defaults[2], GIVE_CURRENCY.
    for (int key = 1; key <= 4; ++key)
    {
        m_keyMapping[key] = defaults[key - 1];
        m_whitelist.push_back(defaults[key - 1]);
    }
}

bool DeepLinkService_Local::Initialise()
{
    if (!IDeepLinkService::Initialise())
        return false;
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    const TiXmlElement* provider =
        configuration != nullptr ? configuration->GetProviderConfig(Provider_LocalNotify::GetStaticProviderName())
                                 : nullptr;
    const TiXmlElement* element = provider != nullptr ? provider->FirstChildElement("IDeepLinkService") : nullptr;
    // Without the element the defaults stand, and that counts as success.
    if (element == nullptr)
        return true;
    // A configured key overwrites a default of the same number; an entry lacking either attribute
    // is skipped.
    for (const TiXmlElement* mapping = element->FirstChildElement("keyMapping"); mapping != nullptr;
         mapping = mapping->NextSiblingElement("keyMapping"))
    {
        const char* key = mapping->Attribute("key");
        const char* value = mapping->Attribute("value");
        // Signed, as the user-data keys it translates are.
        if (key != nullptr && value != nullptr)
            m_keyMapping[ReadNotificationKey(key)] = value;
    }
    AppendDeepLinkWhitelist(element, m_whitelist);
    return true;
}

const AsciiString& DeepLinkService_Local::GetProviderName() const
{
    static const AsciiString s_name(Provider_LocalNotify::GetStaticProviderName());
    return s_name;
}

void DeepLinkService_Local::SetDeepLinkActionCallback(const ActionCallback& callback)
{
    m_callbacks.Set(callback);
}

void DeepLinkService_Local::AddDeepLinkActionCallback(const ActionCallback& callback)
{
    m_callbacks.Add(callback);
}

void DeepLinkService_Local::RemoveDeepLinkActionCallback(const ActionCallback& callback)
{
    m_callbacks.Remove(callback);
}

void DeepLinkService_Local::LocalReceivedCallback(const LocalNotificationData& data)
{
    DeepLinkOptions options;
    for (const auto& [key, value] : data.m_userData)
    {
        // Looked up with find, since indexing would add an empty mapping for every unknown number.
        const auto mapped = m_keyMapping.find(key);
        if (mapped == m_keyMapping.end() ||
            std::find(m_whitelist.begin(), m_whitelist.end(), mapped->second) == m_whitelist.end())
            continue;
        options.m_parameters[mapped->second] = std::string(value._GetPtr(), value.GetLength());
    }
    // Written after the loop, so no user-data entry mapped to this name can replace the real
    // source.
    options.m_parameters[IDeepLinkServiceAggregate::ORIGINAL_SOURCE] =
        IDeepLinkServiceAggregate::SourceId::LOCAL_NOTIFICATION;
    m_callbacks.Deliver(options);
}
} // namespace Plinth

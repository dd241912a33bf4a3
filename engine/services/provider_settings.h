#pragma once

// What a provider reads of its own configuration ("xml/Services/<provider>.xml").

#include "engine/platform/platform_log.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

#include <string>
#include <tinyxml.h>

namespace Plinth
{
// The "value" of the provider's first element of that name; null without one.
inline const char* ProviderElementValue(const TiXmlElement* provider, const char* name)
{
    const TiXmlElement* element = provider->FirstChildElement(name);
    return element != nullptr ? element->Attribute("value") : nullptr;
}

// The configuration of a provider that starts only with a value for `key`, that value in `value`.
// Null when the provider has no configuration or no such element, and, said in the log, when the
// element is there without a value: a build left without the setting keeps the provider out.
inline const TiXmlElement* ProviderConfigWithKey(const char* providerName, const char* key, const char* shownName,
                                                 const char** value)
{
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    const TiXmlElement* provider = configuration != nullptr ? configuration->GetProviderConfig(providerName) : nullptr;
    if (provider == nullptr || provider->FirstChildElement(key) == nullptr)
        return nullptr;
    *value = ProviderElementValue(provider, key);
    if (*value == nullptr || (*value)[0] == '\0')
    {
        PlatformLog((std::string(providerName) + ": \"" + key + "\" has no value; " + shownName + " stays out").c_str());
        return nullptr;
    }
    return provider;
}
} // namespace Plinth

#include "engine/services/service.h"

#include "engine/core/os_string.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

#include <tinyxml.h>

#include <cstdio>

namespace Plinth
{
bool IService::Initialise()
{
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    if (configuration == nullptr)
        return true;
    const TiXmlElement* element =
        configuration->GetServiceConfig(GetProviderName()._GetPtr(), ServiceName()._GetPtr());
    const char* enabled = element != nullptr ? element->Attribute("enabled") : nullptr;
    return enabled == nullptr || OS_stricmp(enabled, "false") != 0;
}

const AsciiString& IService::GetCustomName() const
{
    static const AsciiString s_none;
    return s_none;
}

ServiceList& IService::GetServices()
{
    // Plain services have no members; nothing ever adds to this list.
    static ServiceList s_none;
    s_none.clear();
    return s_none;
}

const AsciiString& IService::GetLogData() const
{
    static const AsciiString s_none;
    return s_none;
}

const char* ServiceError::ToString() const
{
    // One buffer per thread rather than one per process, so two threads cannot tear each other's text.
    thread_local std::string s_text;
    char code[16];
    std::snprintf(code, sizeof code, "%d: ", m_code);
    s_text = code;
    s_text += m_description;
    return s_text.c_str();
}
} // namespace Plinth

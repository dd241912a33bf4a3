#include "engine/services/providers/provider_default.h"

#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

namespace Plinth
{
const AsciiString& DefaultVersionService::GetProviderName() const
{
    static const AsciiString s_name(Provider_Default::GetStaticProviderName());
    return s_name;
}

int DefaultVersionService::GetVersionUpdate() const
{
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    return configuration != nullptr ? configuration->GetUpdateValue() : Status_UpToDate;
}

Provider_Default::~Provider_Default()
{
    delete m_versionService;
}

bool Provider_Default::Initialise()
{
    if (m_versionService == nullptr)
        m_versionService = new DefaultVersionService();
    if (!m_versionService->Initialise())
        return false;
    m_backend->AddService<IVersionService>(m_versionService);
    m_versionService->SetInitialised(true);
    return true;
}

namespace ServiceProviders
{
void RegisterProvider_Default()
{
    class Builder : public IProviderBuilder
    {
    public:
        IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_Default(backend); }
        const char* GetProviderName() override { return Provider_Default::GetStaticProviderName(); }
    };
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth

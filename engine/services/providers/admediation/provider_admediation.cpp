/*
 * Registers a static builder for the ad-mediation provider, which creates and owns the service,
 * publishes its raw pointer through the backend only after the service has initialised, and
 * withdraws that pointer before freeing the service.
 */
#include "engine/services/providers/admediation/provider_admediation.h"

#include "engine/services/providers/admediation/ad_mediation_service.h"
#include "engine/services/service_manager.h"

namespace Plinth
{
Provider_AdMediation::Provider_AdMediation(ServiceManagerBackend* backend) : m_backend(backend) {}

Provider_AdMediation::~Provider_AdMediation()
{
    if (m_added)
        m_backend->RemoveService<IAdMediationService>(m_service.get());
}

bool Provider_AdMediation::Initialise()
{
    // A service that failed is kept too, so a second call answers false without trying again.
    if (m_service)
        return m_added;
    m_service = std::make_unique<AdMediationService>();
    if (!m_service->Initialise())
        return false;
    m_backend->AddService<IAdMediationService>(m_service.get());
    m_service->SetInitialised(true);
    m_added = true;
    return true;
}

namespace ServiceProviders
{
void RegisterProvider_AdMediation()
{
    class Builder : public IProviderBuilder
    {
    public:
        IProvider* Create(ServiceManagerBackend* backend) override
        {
            return new Provider_AdMediation(backend);
        }
        const char* GetProviderName() override { return Provider_AdMediation::GetStaticProviderName(); }
    };
    // Static, so the pointer handed to the manager stays valid after this function returns.
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth

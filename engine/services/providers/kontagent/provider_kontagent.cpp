/*
 * Starts one Kontagent analytics service, files it with the backend under IAnalyticsService, and
 * withdraws it before destroying it. Registration gives the service manager a builder, which makes
 * the provider on request.
 */
#include "engine/services/providers/kontagent/provider_kontagent.h"

#include "engine/services/providers/kontagent/analytics_service_kontagent.h"
#include "engine/services/service_manager.h"

namespace Plinth
{
Provider_Kontagent::Provider_Kontagent(ServiceManagerBackend* backend) : m_backend(backend) {}

Provider_Kontagent::~Provider_Kontagent()
{
    // Withdrawn while the object still exists, because the backend was handed its raw pointer.
    if (m_service != nullptr && m_service->IsInitialised())
        m_backend->RemoveService<IAnalyticsService>(m_service.get());
    m_service.reset();
}

bool Provider_Kontagent::Initialise()
{
    if (m_service)
        return true;
    m_service = std::make_unique<AnalyticsService_Kontagent>();
    if (!m_service->Initialise())
    {
        // A service that fails to start is dropped but the provider still reports success; with
        // m_service empty, a later call tries again.
        m_service.reset();
        return true;
    }
    m_backend->AddService<IAnalyticsService>(m_service.get());
    m_service->SetInitialised(true);
    return true;
}

namespace ServiceProviders
{
void RegisterProvider_Kontagent()
{
    class Builder : public IProviderBuilder
    {
    public:
        IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_Kontagent(backend); }
        const char* GetProviderName() override { return Provider_Kontagent::GetStaticProviderName(); }
    };
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth

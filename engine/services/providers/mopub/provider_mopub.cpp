/*
 * Creates the MoPub advertising service, offers it through the service manager's backend and takes
 * it down again. Registration hands the manager a builder whose Create makes the provider;
 * Initialise then publishes the service, and the destructor withdraws it before freeing it. The
 * provider owns the service, while the backend and MoPubImpl are given bare pointers.
 */
#include "engine/services/providers/mopub/provider_mopub.h"

#include "engine/platform/kits/ads/native_ad_request.h"
#include "engine/services/providers/mopub/mopub_advertising_service.h"
#include "engine/services/providers/mopub/mopub_impl.h"
#include "engine/services/service_manager.h"

namespace Plinth
{
namespace
{
class Builder : public IProviderBuilder
{
public:
    IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_MoPub(backend); }
    const char* GetProviderName() override { return Provider_MoPub::GetStaticProviderName(); }
};

// The custom networks' plug-ins are not part of this platform's client: only the conversion
// tracker's report remains.
void InitCustomNetworks(MoPubAdvertisingService& service)
{
    MoPubImpl::Get().SetService(&service);
    if (const char* application = service.GetCustomData("ITUNES_APP_ID"))
        Kits::Ads::ConversionTracker::SharedConversionTracker().ReportApplicationOpenForApplicationID(application);
}
} // namespace

Provider_MoPub::Provider_MoPub(ServiceManagerBackend* backend) : m_backend(backend) {}

Provider_MoPub::~Provider_MoPub()
{
    // A service that failed to start was already reset, so this withdraws just what Initialise
    // added. It must come before the reset below, as the backend was given a bare pointer.
    if (m_service != nullptr && m_service->IsInitialised())
        m_backend->RemoveService<IAdvertisingService>(m_service.get());
    m_service.reset();
    // The textures and views go while the renderer and the host still stand.
    MoPubImpl::Get().Clear();
}

bool Provider_MoPub::Initialise()
{
    m_service = std::make_unique<MoPubAdvertisingService>();
    if (!m_service->Initialise())
    {
        m_service.reset();
        return false;
    }
    m_backend->AddService<IAdvertisingService>(m_service.get());
    // The destructor relies on this flag to know that the service was added.
    m_service->SetInitialised(true);
    InitCustomNetworks(*m_service);
    return true;
}

void Provider_MoPub::OnRemoteConfigChanged()
{
    MoPubImpl::Get().ApplyRemoteConfigTargeting();
}

namespace ServiceProviders
{
void RegisterProvider_MoPub()
{
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth

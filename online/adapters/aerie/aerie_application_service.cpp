#include "online/adapters/aerie/aerie_application_service.h"

#include "engine/services/service_manager.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/client.h"

namespace Plinth
{
namespace
{
const char* StoreNameOf(const IAppStoreService* store)
{
    return store != nullptr ? store->GetStoreName() : nullptr;
}
} // namespace

const char* AerieApplication::GetLocalIdentifier(const IAppStoreService* store) const
{
    const char* name = StoreNameOf(store);
    return name != nullptr ? m_application->GetLocalId(name) : nullptr;
}

const char* AerieApplication::GetStoreIdentifier(const IAppStoreService* store) const
{
    const char* name = StoreNameOf(store);
    return name != nullptr ? m_application->GetStoreId(name) : nullptr;
}

class AerieApplicationService::Listener
    : public AerieServiceListener<Aerie::IApplicationListener, AerieApplicationService>
{
public:
    using AerieServiceListener::AerieServiceListener;
    void OnApplicationListUpdated(Aerie::Error* error, Aerie::ApplicationSystem*) override
    {
        Tell(&AerieApplicationService::Updated, error);
    }
};

AerieApplicationService::AerieApplicationService(Provider_Aerie* provider) : m_provider(provider) {}

AerieApplicationService::~AerieApplicationService()
{
    Listener::StopListening(m_listener, System());
}

const AsciiString& AerieApplicationService::GetProviderName() const
{
    return AerieProviderName();
}

Aerie::ApplicationSystem* AerieApplicationService::System() const
{
    Aerie::Client* client = m_provider->GetClient();
    return client != nullptr ? client->GetApplicationSystem() : nullptr;
}

bool AerieApplicationService::Initialise()
{
    return IApplicationService::Initialise() && Listener::Listen(m_listener, this, System());
}

unsigned int AerieApplicationService::GetApplicationCount() const
{
    const Aerie::ApplicationSystem* applications = System();
    return applications != nullptr ? static_cast<unsigned int>(applications->GetApplicationCount()) : 0;
}

IApplication* AerieApplicationService::GetApplication(unsigned int index) const
{
    const Aerie::ApplicationSystem* applications = System();
    Aerie::Application* application = applications != nullptr && index <= 0x7fffffffu
                                           ? applications->GetApplicationAt(static_cast<int32_t>(index))
                                           : nullptr;
    return m_applications.Keep(Aerie::StrongPtr<Aerie::Application>(application));
}

IApplication* AerieApplicationService::GetApplication(const char* name)
{
    const Aerie::ApplicationSystem* applications = System();
    return m_applications.Keep(
        Aerie::StrongPtr<Aerie::Application>(applications != nullptr ? applications->FindApplication(name) : nullptr));
}

void AerieApplicationService::UpdateApplicationList(const UpdatedCallback& callback)
{
    Aerie::Client* client = m_provider->GetClient();
    Aerie::ApplicationSystem* applications = System();
    if (client == nullptr || applications == nullptr)
    {
        const ServiceError error(1, "no online client");
        callback(&error, this);
        return;
    }
    // The client asks on behalf of its active user; the game's player is the default user.
    if (client->GetActiveUser().Get() == nullptr)
    {
        const Aerie::StrongPtr<Aerie::User> player = m_provider->AerieUserOf(ServiceManager::GetDefaultUser());
        if (player.Get() != nullptr)
            client->SetActiveUser(player.Get());
    }
    m_waiting.push_back(callback);
    applications->UpdateApplicationList();
}

void AerieApplicationService::Updated(const Aerie::Error* error)
{
    const std::vector<UpdatedCallback> waiting = std::move(m_waiting);
    m_waiting.clear();
    const ServiceError failure(error != nullptr ? error->GetCode() : 0, error != nullptr ? error->GetMessage() : "");
    for (const UpdatedCallback& callback : waiting)
        callback(error != nullptr ? &failure : nullptr, this);
}
} // namespace Plinth

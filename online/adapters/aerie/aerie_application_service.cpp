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

class AerieApplicationService::Listener : public Aerie::IApplicationListener
{
public:
    explicit Listener(AerieApplicationService* service) : m_service(service) {}
    void OnApplicationListUpdated(Aerie::Error* error, Aerie::ApplicationSystem*) override
    {
        if (m_service != nullptr)
            m_service->Updated(error);
    }
    void Detach() { m_service = nullptr; }

private:
    AerieApplicationService* m_service;
};

AerieApplicationService::AerieApplicationService(Provider_Aerie* provider) : m_provider(provider) {}

AerieApplicationService::~AerieApplicationService()
{
    if (m_listener.Get() == nullptr)
        return;
    m_listener->Detach();
    if (Aerie::ApplicationSystem* applications = System())
        applications->RemoveListener(m_listener.Get());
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
    Aerie::ApplicationSystem* applications = System();
    if (!IApplicationService::Initialise() || applications == nullptr)
        return false;
    m_listener = Aerie::StrongPtr<Listener>(new Listener(this));
    applications->AddListener(m_listener.Get());
    return true;
}

unsigned int AerieApplicationService::GetApplicationCount() const
{
    const Aerie::ApplicationSystem* applications = System();
    return applications != nullptr ? static_cast<unsigned int>(applications->GetApplicationCount()) : 0;
}

IApplication* AerieApplicationService::GetApplication(unsigned int index) const
{
    const Aerie::ApplicationSystem* applications = System();
    return applications != nullptr && index <= 0x7fffffffu
               ? Keep(applications->GetApplicationAt(static_cast<int32_t>(index)))
               : nullptr;
}

IApplication* AerieApplicationService::GetApplication(const char* name)
{
    const Aerie::ApplicationSystem* applications = System();
    return applications != nullptr ? Keep(applications->FindApplication(name)) : nullptr;
}

IApplication* AerieApplicationService::Keep(Aerie::Application* application) const
{
    if (application == nullptr)
        return nullptr;
    std::unique_ptr<AerieApplication>& kept = m_applications[application];
    if (kept == nullptr)
        kept = std::make_unique<AerieApplication>(Aerie::StrongPtr<Aerie::Application>(application));
    return kept.get();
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

#include "online/adapters/aerie/aerie_object_set_service.h"

#include "online/adapters/aerie/provider_aerie.h"

namespace Plinth
{
class AerieObjectSetService::Listener : public AerieServiceListener<Aerie::IObjectSetListener, AerieObjectSetService>
{
public:
    using AerieServiceListener::AerieServiceListener;
    void OnObjectSetsChanged(Aerie::ObjectSetSystem*) override { Tell(&AerieObjectSetService::Changed); }
};

AerieObjectSetService::AerieObjectSetService(Provider_Aerie* provider) : m_provider(provider) {}

AerieObjectSetService::~AerieObjectSetService()
{
    Listener::StopListening(m_listener, System());
}

const AsciiString& AerieObjectSetService::GetProviderName() const
{
    return AerieProviderName();
}

Aerie::ObjectSetSystem* AerieObjectSetService::System() const
{
    Aerie::Client* client = m_provider->GetClient();
    return client != nullptr ? client->GetObjectSetSystem() : nullptr;
}

bool AerieObjectSetService::Initialise()
{
    return IObjectSetService::Initialise() && Listener::Listen(m_listener, this, System());
}

unsigned int AerieObjectSetService::GetObjectSetCount() const
{
    const Aerie::ObjectSetSystem* sets = System();
    return sets != nullptr ? sets->GetObjectSetCount() : 0;
}

IObjectSet* AerieObjectSetService::GetObjectSet(unsigned int index) const
{
    const Aerie::ObjectSetSystem* sets = System();
    return m_sets.Keep(Aerie::StrongPtr<Aerie::IObjectSet>::Adopt(sets != nullptr ? sets->GetObjectSet(index) : nullptr));
}

IObjectSet* AerieObjectSetService::GetObjectSet(const char* category) const
{
    const Aerie::ObjectSetSystem* sets = System();
    return m_sets.Keep(Aerie::StrongPtr<Aerie::IObjectSet>::Adopt(
        sets != nullptr && category != nullptr ? sets->GetObjectSet(category) : nullptr));
}
} // namespace Plinth

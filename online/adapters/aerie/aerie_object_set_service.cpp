#include "online/adapters/aerie/aerie_object_set_service.h"

#include "online/adapters/aerie/provider_aerie.h"

#include <algorithm>

namespace Plinth
{
class AerieObjectSetService::Listener : public Aerie::IObjectSetListener
{
public:
    explicit Listener(AerieObjectSetService* service) : m_service(service) {}
    void OnObjectSetsChanged(Aerie::ObjectSetSystem*) override
    {
        if (m_service != nullptr)
            m_service->Changed();
    }
    void Detach() { m_service = nullptr; }

private:
    AerieObjectSetService* m_service;
};

AerieObjectSetService::AerieObjectSetService(Provider_Aerie* provider) : m_provider(provider) {}

AerieObjectSetService::~AerieObjectSetService()
{
    if (m_listener.Get() == nullptr)
        return;
    m_listener->Detach();
    if (Aerie::ObjectSetSystem* sets = System())
        sets->RemoveListener(m_listener.Get());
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
    Aerie::ObjectSetSystem* sets = System();
    if (!IObjectSetService::Initialise() || sets == nullptr)
        return false;
    m_listener = Aerie::StrongPtr<Listener>(new Listener(this));
    sets->AddListener(m_listener.Get());
    return true;
}

unsigned int AerieObjectSetService::GetObjectSetCount() const
{
    const Aerie::ObjectSetSystem* sets = System();
    return sets != nullptr ? sets->GetObjectSetCount() : 0;
}

IObjectSet* AerieObjectSetService::GetObjectSet(unsigned int index) const
{
    const Aerie::ObjectSetSystem* sets = System();
    return Keep(Aerie::StrongPtr<Aerie::IObjectSet>::Adopt(sets != nullptr ? sets->GetObjectSet(index) : nullptr));
}

IObjectSet* AerieObjectSetService::GetObjectSet(const char* category) const
{
    const Aerie::ObjectSetSystem* sets = System();
    return Keep(Aerie::StrongPtr<Aerie::IObjectSet>::Adopt(sets != nullptr && category != nullptr
                                                                ? sets->GetObjectSet(category)
                                                                : nullptr));
}

IObjectSet* AerieObjectSetService::Keep(Aerie::StrongPtr<Aerie::IObjectSet> set) const
{
    if (set.Get() == nullptr)
        return nullptr;
    std::unique_ptr<AerieObjectSet>& kept = m_sets[set.Get()];
    if (kept == nullptr)
        kept = std::make_unique<AerieObjectSet>(std::move(set));
    return kept.get();
}

void AerieObjectSetService::RemoveObjectSetsChangedCallback(const Delegate0<void>& callback)
{
    m_changed.erase(std::remove(m_changed.begin(), m_changed.end(), callback), m_changed.end());
}

void AerieObjectSetService::Changed()
{
    // A copy: a callback may remove itself.
    const std::vector<Delegate0<void>> callbacks = m_changed;
    for (const Delegate0<void>& callback : callbacks)
        callback();
}
} // namespace Plinth

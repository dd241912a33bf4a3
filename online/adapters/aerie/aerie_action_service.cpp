#include "online/adapters/aerie/aerie_action_service.h"

#include "online/adapters/aerie/provider_aerie.h"

#include <algorithm>

namespace Plinth
{
class AerieActionService::Listener : public Aerie::IActionListener
{
public:
    explicit Listener(AerieActionService* service) : m_service(service) {}
    void OnActionsChanged(Aerie::ActionSystem*) override
    {
        if (m_service != nullptr)
            m_service->Changed();
    }
    void Detach() { m_service = nullptr; }

private:
    AerieActionService* m_service;
};

AerieActionService::AerieActionService(Provider_Aerie* provider) : m_provider(provider) {}

AerieActionService::~AerieActionService()
{
    if (m_listener.Get() == nullptr)
        return;
    m_listener->Detach();
    if (Aerie::ActionSystem* actions = System())
        actions->RemoveListener(m_listener.Get());
}

const AsciiString& AerieActionService::GetProviderName() const
{
    return AerieProviderName();
}

Aerie::ActionSystem* AerieActionService::System() const
{
    Aerie::Client* client = m_provider->GetClient();
    return client != nullptr ? client->GetActionSystem() : nullptr;
}

bool AerieActionService::Initialise()
{
    Aerie::ActionSystem* actions = System();
    if (!IActionService::Initialise() || actions == nullptr)
        return false;
    m_listener = Aerie::StrongPtr<Listener>(new Listener(this));
    actions->AddListener(m_listener.Get());
    return true;
}

unsigned int AerieActionService::GetActionCount() const
{
    const Aerie::ActionSystem* actions = System();
    return actions != nullptr ? actions->GetActionCount() : 0;
}

IAction* AerieActionService::GetAction(unsigned int index) const
{
    const Aerie::ActionSystem* actions = System();
    Aerie::StrongPtr<Aerie::IAction> action =
        Aerie::StrongPtr<Aerie::IAction>::Adopt(actions != nullptr ? actions->GetAction(index) : nullptr);
    if (action.Get() == nullptr)
        return nullptr;
    std::unique_ptr<AerieAction>& kept = m_actions[action.Get()];
    if (kept == nullptr)
        kept = std::make_unique<AerieAction>(std::move(action));
    return kept.get();
}

void AerieActionService::RemoveActionsChangedCallback(const Delegate0<void>& callback)
{
    m_changed.erase(std::remove(m_changed.begin(), m_changed.end(), callback), m_changed.end());
}

void AerieActionService::Changed()
{
    // A copy: a callback may remove itself.
    const std::vector<Delegate0<void>> callbacks = m_changed;
    for (const Delegate0<void>& callback : callbacks)
        callback();
}
} // namespace Plinth

#include "online/adapters/aerie/aerie_action_service.h"

#include "online/adapters/aerie/provider_aerie.h"

namespace Plinth
{
class AerieActionService::Listener : public AerieServiceListener<Aerie::IActionListener, AerieActionService>
{
public:
    using AerieServiceListener::AerieServiceListener;
    void OnActionsChanged(Aerie::ActionSystem*) override { Tell(&AerieActionService::Changed); }
};

AerieActionService::AerieActionService(Provider_Aerie* provider) : m_provider(provider) {}

AerieActionService::~AerieActionService()
{
    Listener::StopListening(m_listener, System());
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
    return IActionService::Initialise() && Listener::Listen(m_listener, this, System());
}

unsigned int AerieActionService::GetActionCount() const
{
    const Aerie::ActionSystem* actions = System();
    return actions != nullptr ? actions->GetActionCount() : 0;
}

IAction* AerieActionService::GetAction(unsigned int index) const
{
    const Aerie::ActionSystem* actions = System();
    return m_actions.Keep(Aerie::StrongPtr<Aerie::IAction>::Adopt(actions != nullptr ? actions->GetAction(index) : nullptr));
}
} // namespace Plinth

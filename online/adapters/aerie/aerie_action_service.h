#pragma once

// The actions of the online client's static data; its listeners hear of each new set.

#include "engine/services/service_interfaces.h"
#include "online/adapters/aerie/aerie_client_links.h"
#include "online/client/state/static_data_systems.h"

namespace Plinth
{
class Provider_Aerie;

class AerieAction : public IAction
{
public:
    explicit AerieAction(Aerie::StrongPtr<Aerie::IAction> action) : m_action(std::move(action)) {}
    const char* GetActionName() const override { return m_action->GetActionName(); }
    const char* GetObjectName() const override { return m_action->GetObjectName(); }
    const char* GetEndActionName() const override { return m_action->GetEndActionName(); }

private:
    Aerie::StrongPtr<Aerie::IAction> m_action;
};

class AerieActionService : public IActionService
{
public:
    explicit AerieActionService(Provider_Aerie* provider);
    ~AerieActionService() override;

    const AsciiString& GetProviderName() const override;
    bool Initialise() override;
    unsigned int GetActionCount() const override;
    // The service keeps the action while it lives; null past the count.
    IAction* GetAction(unsigned int index) const override;
    void AddActionsChangedCallback(const Delegate0<void>& callback) override { m_changed.AddChanged(callback); }
    void RemoveActionsChangedCallback(const Delegate0<void>& callback) override { m_changed.RemoveChanged(callback); }

private:
    class Listener;
    void Changed() { m_changed.TellChanged(); }
    Aerie::ActionSystem* System() const;

    Provider_Aerie* m_provider;
    Aerie::StrongPtr<Listener> m_listener;
    AerieRecordObjects<Aerie::IAction, AerieAction> m_actions;
    AerieChangeCallbacks m_changed;
};
} // namespace Plinth

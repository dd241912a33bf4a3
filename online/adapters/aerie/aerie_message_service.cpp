#include "online/adapters/aerie/aerie_message_service.h"

#include <algorithm>

#include "engine/services/user.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/adapters/aerie_value.h"
#include "online/client/client.h"
#include "online/client/user/user.h"

namespace Plinth
{
class AerieMessageService::Listener : public Aerie::IMessageSystemListener
{
public:
    explicit Listener(AerieMessageService* service) : m_service(service) {}
    void OnMessageResponse(Aerie::User* user, Aerie::Message* message,
                           Aerie::MessageResponse* response) override
    {
        if (m_service != nullptr)
            m_service->Responded(user, message, response);
    }
    void Detach() { m_service = nullptr; }

private:
    AerieMessageService* m_service;
};

AerieMessageService::AerieMessageService(Provider_Aerie* provider)
    : m_provider(provider), m_listener(new Listener(this))
{
}

AerieMessageService::~AerieMessageService()
{
    m_listener->Detach();
    if (Aerie::MessageSystem* system = System())
        system->RemoveListener(m_listener.Get());
}

const AsciiString& AerieMessageService::GetProviderName() const
{
    return AerieProviderName();
}

Aerie::MessageSystem* AerieMessageService::System() const
{
    Aerie::Client* client = m_provider->GetClient();
    return client != nullptr ? client->GetMessageSystem() : nullptr;
}

bool AerieMessageService::Initialise()
{
    if (!IMessageService::Initialise())
        return false;
    Aerie::MessageSystem* system = System();
    if (system == nullptr)
        return false;
    system->AddListener(m_listener.Get());
    return true;
}

void AerieMessageService::RegisterListener(const char* type, const MessageListener& listener)
{
    if (type != nullptr)
        m_listeners.emplace_back(type, listener);
}

void AerieMessageService::UnregisterListener(const char* type, const MessageListener& listener)
{
    if (type == nullptr)
        return;
    const auto same = [&](const std::pair<std::string, MessageListener>& entry)
    { return entry.first == type && entry.second == listener; };
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(), same), m_listeners.end());
}

void AerieMessageService::SendMessageAsynchronous(User* user, const char* type,
                                                  const SmartConstValue& payload)
{
    Send(user, type, payload, false);
}

void AerieMessageService::SendMessageSynchronous(User* user, const char* type, const SmartConstValue& payload)
{
    Send(user, type, payload, true);
}

void AerieMessageService::Send(User* user, const char* type, const SmartConstValue& payload, bool now)
{
    Aerie::MessageSystem* system = System();
    const Aerie::StrongPtr<Aerie::User> aerieUser = m_provider->AerieUserOf(user);
    if (system == nullptr || aerieUser.Get() == nullptr || type == nullptr)
        return;
    const Aerie::IValue* value = AerieValue::ClientValueOf(payload);
    if (now)
        system->SendMessageNow(aerieUser.Get(), type, value);
    else
        system->SendMessage(aerieUser.Get(), type, value);
}

void AerieMessageService::Responded(Aerie::User* user, Aerie::Message* message,
                                    Aerie::MessageResponse* response)
{
    User* engineUser = user != nullptr ? m_provider->GetEngineUser(user->GetId()) : nullptr;
    if (engineUser == nullptr || message == nullptr)
        return;
    const AerieMessage sent(message);
    AerieMessageResponse answer(response);
    // Walks a copy: a listener may unregister itself.
    const std::vector<std::pair<std::string, MessageListener>> listeners = m_listeners;
    for (const auto& [type, listener] : listeners)
    {
        if (type == message->GetType())
            listener(engineUser, &sent, response != nullptr ? &answer : nullptr);
    }
}
} // namespace Plinth

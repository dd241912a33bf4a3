#pragma once

// Game messages through the online client: each goes with the user's next synchronisation, or
// with one asked for at once, and its response reaches the listeners of the message's type. The
// message and response a listener hears are valid during the call. Main thread only.

#include <string>
#include <utility>
#include <vector>

#include "engine/services/message_interfaces.h"
#include "engine/services/service_interfaces.h"
#include "online/client/core/ref_counted.h"
#include "online/client/messaging/message_system.h"

namespace Plinth
{
class Provider_Aerie;

class AerieMessage : public IMessage
{
public:
    explicit AerieMessage(Aerie::Message* message) : m_message(message) {}
    Aerie::Message* GetAerieMessage() const { return m_message; }

private:
    Aerie::Message* m_message;
};

class AerieMessageResponse : public IMessageResponse
{
public:
    explicit AerieMessageResponse(Aerie::MessageResponse* response) : m_response(response) {}
    Aerie::MessageResponse* GetAerieResponse() const { return m_response; }

private:
    Aerie::MessageResponse* m_response;
};

class AerieMessageService : public IMessageService
{
public:
    explicit AerieMessageService(Provider_Aerie* provider);
    ~AerieMessageService() override;
    AerieMessageService(const AerieMessageService&) = delete;
    AerieMessageService& operator=(const AerieMessageService&) = delete;

    const AsciiString& GetProviderName() const override;
    bool Initialise() override;
    void RegisterListener(const char* type, const MessageListener& listener) override;
    void UnregisterListener(const char* type, const MessageListener& listener) override;
    // Nothing goes without the user's online account. The payload is a value of the provider's
    // value service, or none.
    void SendMessageAsynchronous(User* user, const char* type, const SmartConstValue& payload) override;
    void SendMessageSynchronous(User* user, const char* type, const SmartConstValue& payload) override;

private:
    class Listener;
    Aerie::MessageSystem* System() const;
    void Send(User* user, const char* type, const SmartConstValue& payload, bool now);
    void Responded(Aerie::User* user, Aerie::Message* message, Aerie::MessageResponse* response);

    Provider_Aerie* m_provider;
    Aerie::StrongPtr<Listener> m_listener;
    std::vector<std::pair<std::string, MessageListener>> m_listeners;
};
} // namespace Plinth

#pragma once

// The client's game messages: a message goes to the handler the game registered on the device for
// its type, or else to the service as a "msg" operation of the user's next synchronisation. Either
// way it ends with one response, handed to the message's own listeners and then to the system's.
// Everything runs on the thread that pumps the client.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/ivalue.h"
#include "online/client/social/message.h"

namespace Aerie
{

class Client;
class User;

class IMessageSystemListener : public RefCounted
{
public:
    virtual void OnMessageSent(User*, Message*) {}
    virtual void OnMessageResponse(User*, Message*, MessageResponse*) {}
};

// A handler on the device for one message type. It answers by filling the response and sending
// it, at once or later.
class IMessageHandler : public RefCounted
{
public:
    virtual void OnMessage(User* user, Message* message, MessageResponse* response) = 0;
};

class MessageSystem : public RefCounted
{
public:
    explicit MessageSystem(Client* client);
    ~MessageSystem() override;
    MessageSystem(const MessageSystem&) = delete;
    MessageSystem& operator=(const MessageSystem&) = delete;

    // Listeners are told in the order they were added; adding one twice does nothing.
    void AddListener(IMessageSystemListener* listener);
    void RemoveListener(IMessageSystemListener* listener);
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }

    // Delivers the responses of messages handled on the device since the last update.
    void Update();
    // The new message; null for a null user. The plain send waits for the user's next
    // synchronisation, the immediate one asks for it at once.
    StrongPtr<Message> SendMessage(User* user, const char* type, const IValue* payload);
    StrongPtr<Message> SendMessageNow(User* user, const char* type, const IValue* payload);
    // Sets or replaces the type's handler; unregistering removes it only when it is that handler.
    void RegisterHandler(const char* type, IMessageHandler* handler);
    void UnregisterHandler(const char* type, IMessageHandler* handler);
    void Initialise() {}

    // A response was sent. One of a message handled on the device waits for the next update, so
    // that a handler answering at once does not reach the listeners before its sender has the
    // message; any other is delivered now.
    void DeliverResponse(RefCounted* user, Message* message, MessageResponse* response);

private:
    struct PendingLocal
    {
        WeakPtr<RefCounted> m_user;
        RefCounted* m_userKey = nullptr;
        StrongPtr<Message> m_message;
        StrongPtr<MessageResponse> m_response;
    };

    StrongPtr<Message> Send(User* user, const char* type, const IValue* payload, bool now);
    void Deliver(RefCounted* user, Message* message, MessageResponse* response);
    std::vector<StrongPtr<IMessageSystemListener>> ListenerCopy() const { return m_listeners; }

    std::vector<StrongPtr<IMessageSystemListener>> m_listeners;
    void* m_userData = nullptr;
    Client* m_client;
    std::map<std::string, StrongPtr<IMessageHandler>> m_handlers;
    std::vector<PendingLocal> m_pending;
};

// Waits for the messages of one batch: each registered message reports here once processed, and
// when the last of them has, the batch's listeners get every message and response at once.
class MessageBatchTracker : public IMessageListener
{
public:
    explicit MessageBatchTracker(uint32_t count);
    // The batch is linked weakly: it holds the messages, which hold this tracker.
    void SetBatch(MessageBatch* batch) { m_batch = batch; }
    // Registers the message at the index and listens to it; out-of-range indexes and nulls are
    // ignored.
    void Register(uint32_t index, Message* message);

    void OnMessageProcessed(RefCounted* user, Message* message, MessageResponse* response) override;

private:
    WeakPtr<MessageBatch> m_batch;
    // Weak: the messages hold this tracker, and the batch holds the messages.
    std::vector<WeakPtr<Message>> m_messages;
    std::vector<StrongPtr<MessageResponse>> m_responses;
    uint32_t m_registered = 0;
    uint32_t m_processed = 0;
    bool m_done = false;
};

} // namespace Aerie

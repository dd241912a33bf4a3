#pragma once

// Game messages: typed JSON payloads that travel to the service inside a "msg" operation (or to a
// handler on the device) and come back with a response, which the client's message system hands to
// the message's own listeners and to its system listeners.

#include <cstdint>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"

namespace Aerie
{

class Client;
class Message;
class MessageBatch;
class MessageResponse;
class Transaction;

// Told once a message has been processed: its response has been delivered. The user may be null
// when the user went before the response.
class IMessageListener : public RefCounted
{
public:
    virtual void OnMessageProcessed(RefCounted* user, Message* message, MessageResponse* response) = 0;
};

// Told once every message of a batch that was waited for has been processed; entries the batch
// holds no message for have no response either.
class IMessageBatchListener : public RefCounted
{
public:
    virtual void OnMessageBatchProcessed(MessageBatch* batch, Message* const* messages,
                                         MessageResponse* const* responses, uint32_t count) = 0;
};

class Message : public RefCounted
{
public:
    // An empty message, for the operation reader to fill.
    explicit Message(Client* owner);
    // A copy of the type and payload under a new GUID of 16 random bytes.
    Message(Client* owner, const char* type, const IValue* payload);
    ~Message() override;

    const char* GetGUID() const { return m_guid.c_str(); }
    const char* GetType() const { return m_type.c_str(); }
    IValue* GetPayload() const { return m_payload.Get(); }
    Client* GetOwner() const { return m_owner; }

    // Listeners are told in the order they were added; adding one twice does nothing.
    void AddListener(IMessageListener* listener);
    void RemoveListener(IMessageListener* listener);
    // A copy, each entry with a reference: a listener may remove itself while it is told.
    std::vector<StrongPtr<IMessageListener>> GetListeners() const;
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }

    // {"type", "data", "guid"}; missing members read as empty text and a null payload.
    void ReadJson(IValue* value);
    void WriteJson(IValue* value) const;
    void SetTransaction(Transaction* transaction);
    Transaction* GetTransaction() const;
    // Takes the message's pending batch out of its user's log; false once the batch is gone, was
    // sent or has no user.
    bool TryCancel();

private:
    std::vector<StrongPtr<IMessageListener>> m_listeners;
    void* m_userData = nullptr;
    Client* m_owner = nullptr;
    std::string m_guid;
    std::string m_type;
    StrongPtr<JsonValue> m_payload;
    WeakLink m_transaction;
};

class MessageBatch : public RefCounted
{
public:
    MessageBatch(Client* owner, Message* const* messages, uint32_t count);
    ~MessageBatch() override;

    uint32_t GetMessageCount() const { return static_cast<uint32_t>(m_messages.size()); }
    // No reference added; null past the end.
    Message* GetMessage(uint32_t index) const;

    void AddListener(IMessageBatchListener* listener);
    void RemoveListener(IMessageBatchListener* listener);
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }
    // Cancels the messages in order and stops at the first that cannot be; true when all were (an
    // empty batch included). Empty entries count as cancelled.
    bool TryCancel();
    // Tells the listeners, in the order they were added.
    void NotifyProcessed(Message* const* messages, MessageResponse* const* responses, uint32_t count);

private:
    std::vector<StrongPtr<IMessageBatchListener>> m_listeners;
    void* m_userData = nullptr;
    Client* m_owner = nullptr;
    std::vector<StrongPtr<Message>> m_messages;
};

class MessageResponse : public RefCounted
{
public:
    MessageResponse(Client* owner, RefCounted* user, Message* message);
    MessageResponse(Client* owner, RefCounted* user, Message* message, bool success, const IValue* result);
    ~MessageResponse() override;

    bool GetSuccess() const { return m_success; }
    void SetSuccess(bool success) { m_success = success; }
    IValue* GetResult() const { return m_result.Get(); }
    void SetResult(const IValue& result) { m_result->Assign(result); }
    Message* GetMessage() const;
    RefCounted* GetUser() const { return m_user.GetTarget(); }
    // Once only: marks the response sent and hands it to the client's message system, which
    // delivers it (or, for a message handled on the device, keeps it for the next update).
    void Send();
    bool IsSent() const { return m_sent; }

private:
    Client* m_owner = nullptr;
    WeakLink m_user;
    WeakLink m_message;
    bool m_success = false;
    StrongPtr<JsonValue> m_result;
    bool m_sent = false;
};

} // namespace Aerie

#pragma once

// Game messages: typed JSON payloads that travel to the service inside a "msg" operation and come
// back with a response. The message system that sends them and tells their listeners arrives with
// the client's messaging; until then a response is marked sent and delivered to no one.

#include <cstdint>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"

namespace Aerie
{

class Client;
class Transaction;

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

    // {"type", "data", "guid"}; missing members read as empty text and a null payload.
    void ReadJson(IValue* value);
    void WriteJson(IValue* value) const;
    void SetTransaction(Transaction* transaction);
    Transaction* GetTransaction() const;

private:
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

private:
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
    // Once only.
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

#include "online/client/social/message.h"

#include <algorithm>
#include <cstdio>

#include "online/client/client.h"
#include "online/client/crypto/random.h"
#include "online/client/messaging/message_system.h"
#include "online/client/state/transaction.h"
#include "online/client/state/transaction_batch.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

IValue* Member(IValue* object, const char* name)
{
    if (!object || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

std::string TextMember(IValue* object, const char* name)
{
    IValue* member = Member(object, name);
    return member && member->IsString() ? member->AsString("") : "";
}

} // namespace

Message::Message(Client* owner) : m_owner(owner), m_payload(new JsonValue()) {}

Message::Message(Client* owner, const char* type, const IValue* payload)
    : m_owner(owner)
    , m_type(type ? type : "")
    , m_payload(new JsonValue())
{
    if (payload)
        m_payload->Assign(*payload);
    uint8_t bytes[16];
    FillRandomBytes(bytes, sizeof(bytes));
    for (uint8_t byte : bytes)
    {
        char text[3];
        std::snprintf(text, sizeof(text), "%02x", byte);
        m_guid += text;
    }
}

Message::~Message() = default;

void Message::AddListener(IMessageListener* listener)
{
    if (!listener)
        return;
    for (const StrongPtr<IMessageListener>& present : m_listeners)
    {
        if (present.Get() == listener)
            return;
    }
    m_listeners.emplace_back(listener);
}

void Message::RemoveListener(IMessageListener* listener)
{
    std::erase_if(m_listeners, [listener](const StrongPtr<IMessageListener>& present) { return present.Get() == listener; });
}

std::vector<StrongPtr<IMessageListener>> Message::GetListeners() const
{
    return m_listeners;
}

void Message::ReadJson(IValue* value)
{
    m_type = TextMember(value, "type");
    m_guid = TextMember(value, "guid");
    IValue* data = Member(value, "data");
    if (data)
        m_payload->Assign(*data);
    else
        m_payload->Assign(JsonValue());
}

void Message::WriteJson(IValue* value) const
{
    (*value)["type"] = m_type.c_str();
    (*value)["data"].Assign(*m_payload);
    (*value)["guid"] = m_guid.c_str();
}

void Message::SetTransaction(Transaction* transaction)
{
    m_transaction.Attach(transaction);
}

Transaction* Message::GetTransaction() const
{
    return static_cast<Transaction*>(m_transaction.GetTarget());
}

bool Message::TryCancel()
{
    Transaction* transaction = GetTransaction();
    TransactionBatch* batch = transaction ? transaction->GetBatch() : nullptr;
    RefCounted* owner = batch ? batch->GetUser() : nullptr;
    if (!owner)
        return false;
    // Cancelling drops the batch, and with it the transaction that may hold the last reference.
    StrongPtr<Message> self(this);
    StrongPtr<TransactionBatch> keepBatch(batch);
    User* user = static_cast<User*>(static_cast<IUser*>(owner));
    return user->CancelPendingBatch(batch);
}

MessageBatch::MessageBatch(Client* owner, Message* const* messages, uint32_t count) : m_owner(owner)
{
    for (uint32_t i = 0; messages && i < count; ++i)
        m_messages.emplace_back(messages[i]);
}

MessageBatch::~MessageBatch() = default;

Message* MessageBatch::GetMessage(uint32_t index) const
{
    return index < m_messages.size() ? m_messages[index].Get() : nullptr;
}

void MessageBatch::AddListener(IMessageBatchListener* listener)
{
    if (!listener)
        return;
    for (const StrongPtr<IMessageBatchListener>& present : m_listeners)
    {
        if (present.Get() == listener)
            return;
    }
    m_listeners.emplace_back(listener);
}

void MessageBatch::RemoveListener(IMessageBatchListener* listener)
{
    std::erase_if(m_listeners,
                  [listener](const StrongPtr<IMessageBatchListener>& present) { return present.Get() == listener; });
}

bool MessageBatch::TryCancel()
{
    StrongPtr<MessageBatch> self(this);
    for (const StrongPtr<Message>& message : m_messages)
    {
        if (message && !message->TryCancel())
            return false;
    }
    return true;
}

void MessageBatch::NotifyProcessed(Message* const* messages, MessageResponse* const* responses, uint32_t count)
{
    StrongPtr<MessageBatch> self(this);
    const std::vector<StrongPtr<IMessageBatchListener>> listeners = m_listeners;
    for (const StrongPtr<IMessageBatchListener>& listener : listeners)
        listener->OnMessageBatchProcessed(this, messages, responses, count);
}

MessageResponse::MessageResponse(Client* owner, RefCounted* user, Message* message)
    : m_owner(owner)
    , m_result(new JsonValue())
{
    m_user.Attach(user);
    m_message.Attach(message);
}

MessageResponse::MessageResponse(Client* owner, RefCounted* user, Message* message, bool success,
                                 const IValue* result)
    : MessageResponse(owner, user, message)
{
    m_success = success;
    if (result)
        m_result->Assign(*result);
}

MessageResponse::~MessageResponse() = default;

Message* MessageResponse::GetMessage() const
{
    return static_cast<Message*>(m_message.GetTarget());
}

void MessageResponse::Send()
{
    if (m_sent)
        return;
    m_sent = true;
    MessageSystem* system = m_owner ? m_owner->GetMessageSystem() : nullptr;
    if (system)
        system->DeliverResponse(m_user.GetTarget(), GetMessage(), this);
}

} // namespace Aerie

/*
 * Routes each message to a handler on the device or into the user's queue, and tells the listeners
 * of the sending and of the response. Handled messages are parked in m_pending before their
 * handler runs; DeliverResponse looks there first, and Update empties the list and delivers the
 * responses already sent. The batch tracker listens to several messages and reports to their batch
 * once each registered one has its response.
 */
#include "online/client/messaging/message_system.h"

#include <algorithm>

#include "online/client/client.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{
// The responses' user links are of the base type; every user the system meets is a User.
User* AsUser(RefCounted* user)
{
    // These casts check nothing: a null stays null, but an object that is not a User would be
    // misread, so the rule above has to hold.
    return static_cast<User*>(static_cast<IUser*>(user));
}
} // namespace

MessageSystem::MessageSystem(Client* client) : m_client(client) {}

MessageSystem::~MessageSystem() = default;

void MessageSystem::AddListener(IMessageSystemListener* listener)
{
    if (!listener)
        return;
    for (const StrongPtr<IMessageSystemListener>& present : m_listeners)
    {
        if (present.Get() == listener)
            return;
    }
    m_listeners.emplace_back(listener);
}

void MessageSystem::RemoveListener(IMessageSystemListener* listener)
{
    std::erase_if(m_listeners,
                  [listener](const StrongPtr<IMessageSystemListener>& present) { return present.Get() == listener; });
}

StrongPtr<Message> MessageSystem::SendMessage(User* user, const char* type, const IValue* payload)
{
    return Send(user, type, payload, false);
}

StrongPtr<Message> MessageSystem::SendMessageNow(User* user, const char* type, const IValue* payload)
{
    return Send(user, type, payload, true);
}

StrongPtr<Message> MessageSystem::Send(User* user, const char* type, const IValue* payload, bool now)
{
    if (!user)
        return {};
    StrongPtr<Message> message(new Message(m_client, type, payload));
    // The loop walks a copy, so a listener may add or remove listeners while being told, and the
    // copied pointers keep each one alive for its call.
    for (const StrongPtr<IMessageSystemListener>& listener : ListenerCopy())
        listener->OnMessageSent(user, message.Get());

    const auto handler = m_handlers.find(message->GetType());
    if (handler != m_handlers.end())
    {
        // Held separately because the handler may unregister or replace itself inside OnMessage,
        // which would drop the map's reference during the call.
        StrongPtr<IMessageHandler> local = handler->second;
        StrongPtr<MessageResponse> response(new MessageResponse(m_client, user, message.Get()));
        PendingLocal entry;
        entry.m_user = static_cast<RefCounted*>(user);
        entry.m_userKey = user;
        entry.m_message = message;
        entry.m_response = response;
        // Parked before the handler runs: a handler that answers at once must find its entry in
        // DeliverResponse, or the response would reach the listeners before the sender has the
        // message.
        m_pending.push_back(entry);
        local->OnMessage(user, message.Get(), response.Get());
        return message;
    }
    if (now)
        user->QueueMessageNow(message.Get());
    else
        user->QueueMessage(message.Get());
    return message;
}

void MessageSystem::RegisterHandler(const char* type, IMessageHandler* handler)
{
    if (!type || !handler)
        return;
    m_handlers[type] = handler;
}

void MessageSystem::UnregisterHandler(const char* type, IMessageHandler* handler)
{
    if (!type)
        return;
    const auto found = m_handlers.find(type);
    if (found != m_handlers.end() && found->second.Get() == handler)
        m_handlers.erase(found);
}

void MessageSystem::DeliverResponse(RefCounted* user, Message* message, MessageResponse* response)
{
    for (PendingLocal& entry : m_pending)
    {
        // The plain pointer is used for comparing; the weak link beside it is the one handed to
        // listeners, and is null if the user has gone by then.
        if (entry.m_userKey == user && entry.m_message.Get() == message)
        {
            entry.m_response = response;
            return;
        }
    }
    Deliver(user, message, response);
}

void MessageSystem::Update()
{
    // Taken out first: a listener told here may send another message to a handler, whose response
    // then waits for the next update instead of being cleared unseen.
    std::vector<PendingLocal> pending;
    pending.swap(m_pending);
    for (PendingLocal& entry : pending)
    {
        // An entry not yet answered is dropped here. When its response is sent later,
        // DeliverResponse finds no entry and delivers it directly.
        if (entry.m_response && entry.m_response->IsSent())
            Deliver(entry.m_user.Get(), entry.m_message.Get(), entry.m_response.Get());
    }
}

void MessageSystem::Deliver(RefCounted* user, Message* message, MessageResponse* response)
{
    // Both are held until the last listener has returned, in case one of them releases the owner's
    // reference.
    StrongPtr<Message> heldMessage(message);
    StrongPtr<MessageResponse> heldResponse(response);
    if (message)
    {
        for (const StrongPtr<IMessageListener>& listener : message->GetListeners())
            listener->OnMessageProcessed(user, message, response);
    }
    for (const StrongPtr<IMessageSystemListener>& listener : ListenerCopy())
        listener->OnMessageResponse(AsUser(user), message, response);
}

// ---------------------------------------------------------------------------------------------------
// Batches

MessageBatchTracker::MessageBatchTracker(uint32_t count) : m_messages(count), m_responses(count) {}

void MessageBatchTracker::Register(uint32_t index, Message* message)
{
    // A slot with a live message keeps it, so registering twice at one index does not raise the
    // number to wait for.
    if (!message || index >= m_messages.size() || m_messages[index])
        return;
    m_messages[index].Attach(message);
    ++m_registered;
    message->AddListener(this);
}

void MessageBatchTracker::OnMessageProcessed(RefCounted*, Message* message, MessageResponse* response)
{
    if (m_done || !message)
        return;
    const auto found = std::find_if(m_messages.begin(), m_messages.end(),
                                    [message](const WeakPtr<Message>& link) { return link.Get() == message; });
    if (found == m_messages.end())
        return;
    const size_t index = static_cast<size_t>(found - m_messages.begin());
    // A second response for one message counts once.
    if (!m_responses[index])
        ++m_processed;
    m_responses[index] = response;
    // Compared with the registered messages, not the slots: three slots with one left empty are
    // complete after two responses.
    if (m_processed < m_registered)
        return;
    // Set before the listeners are called, so a report that arrives during the notification
    // returns at the top.
    m_done = true;
    // The messages hold the tracker, and removing it from them below may drop its last reference;
    // this one keeps it alive until the end.
    StrongPtr<IMessageListener> self(this);
    StrongPtr<MessageBatch> batch(m_batch.Get());
    std::vector<Message*> messages(m_messages.size(), nullptr);
    std::vector<MessageResponse*> responses(m_responses.size(), nullptr);
    for (size_t i = 0; i < m_messages.size(); ++i)
    {
        // Slots without a message stay null, so each index matches the position given at
        // registration.
        messages[i] = batch ? batch->GetMessage(static_cast<uint32_t>(i)) : m_messages[i].Get();
        responses[i] = m_responses[i].Get();
    }
    if (batch)
        batch->NotifyProcessed(messages.data(), responses.data(), static_cast<uint32_t>(messages.size()));
    // Done: the messages need not keep the tracker any longer.
    for (const WeakPtr<Message>& link : m_messages)
    {
        if (link)
            link->RemoveListener(this);
    }
}

} // namespace Aerie

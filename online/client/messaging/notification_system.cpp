/*
 * Turns the "notifications" array of a user's working data into Notification objects, keeps one
 * cached list per user and tells listeners when a list changes. GetNotificationCount fills the
 * cache and GetNotification builds on it; OnUserDataChanged drops the user's list, so the next
 * count reads the array afresh. Performing or deleting a notice goes out through the message
 * system or the user and edits no list itself; a single notice leaves its list through
 * RemoveNotification. Notices and lists refer to their user weakly, so neither keeps a user alive.
 */
#include "online/client/messaging/notification_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "online/client/client.h"
#include "online/client/messaging/message_system.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

// Accepts a null object, so the readers below need no check of their own before looking up a
// member.
IValue* Member(IValue* object, const char* name)
{
    if (!object || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

std::string Text(IValue* object, const char* name)
{
    IValue* member = Member(object, name);
    return member && member->IsString() ? member->AsString("") : "";
}

// Kinds are not converted: a number 1 or a string "true" reads as false.
bool Flag(IValue* object, const char* name)
{
    IValue* member = Member(object, name);
    return member && member->IsBool() && member->AsBool(false);
}

// A missing member leaves the target as it was, which for the constructor's fields means
// default-constructed.
void Copy(IValue* object, const char* name, JsonValue& into)
{
    if (IValue* member = Member(object, name))
        into.Assign(*member);
}

// Milliseconds to whole seconds; a value outside the 32-bit range of seconds reads as 0.
int32_t Seconds(IValue* object, const char* name)
{
    IValue* member = Member(object, name);
    if (!member || !member->IsNumber())
        return 0;
    // Truncated before the range check: 1999 gives 1, -1999 gives -1, and 2147483647999 still
    // passes as 2147483647, while one millisecond more gives 0.
    const double seconds = std::trunc(member->AsDouble(0.0) / 1000.0);
    // Written as a negated "in range" so that NaN, which fails both comparisons, is refused too;
    // casting such a value to int32_t would be undefined.
    if (!(seconds >= std::numeric_limits<int32_t>::min() && seconds <= std::numeric_limits<int32_t>::max()))
        return 0;
    return static_cast<int32_t>(seconds);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// One notice

Notification::Notification(Client* client, User* user, IValue* entry) : m_client(client)
{
    m_user = user;
    m_type = Text(entry, "type");
    m_id = Text(entry, "id");
    m_timeStamp = Seconds(entry, "ts");
    Copy(entry, "data", m_data);
    Copy(entry, "metadata", m_metaData);
    Copy(entry, "actions", m_actions);
    m_batchActionable = Flag(entry, "batchActionable");
    m_batchDeletable = Flag(entry, "batchDeletable");
    IValue* collation = Member(entry, "collationCount");
    m_collationCount = collation && collation->IsNumber() ? collation->AsInt(0) : 0;
}

// The first element of the actions names the message to send; further elements are ignored. The
// payload is rebuilt from the fields read at construction, so it does not follow later changes to
// the working data.
StrongPtr<Message> Notification::PerformAction()
{
    User* user = m_user.Get();
    MessageSystem* messages = m_client ? m_client->GetMessageSystem() : nullptr;
    if (!user || !messages || !HasActions())
        return {};
    IValue* action = m_actions.GetAt(0);
    JsonValue payload;
    payload["id"] = m_id.c_str();
    payload["type"] = m_type.c_str();
    // Widened to double before multiplying, as 1700000000 * 1000 would overflow 32 bits. The value
    // is a whole second again: 1500 read from the service goes back as 1000.
    payload["ts"] = static_cast<double>(m_timeStamp) * 1000.0;
    payload["data"].Assign(m_data);
    payload["metadata"].Assign(m_metaData);
    return messages->SendMessageNow(user, action && action->IsString() ? action->AsString("") : "", &payload);
}

// Does nothing once the user is gone. The notice object stays usable for whoever holds it.
void Notification::Delete()
{
    if (User* user = m_user.Get())
        user->DeleteNotification(m_id.c_str());
}

// ---------------------------------------------------------------------------------------------------
// The system

NotificationSystem::NotificationSystem(Client* client) : m_client(client) {}

NotificationSystem::~NotificationSystem() = default;

void NotificationSystem::AddListener(INotificationListener* listener)
{
    if (!listener)
        return;
    for (const StrongPtr<INotificationListener>& present : m_listeners)
    {
        if (present.Get() == listener)
            return;
    }
    m_listeners.emplace_back(listener);
}

void NotificationSystem::RemoveListener(INotificationListener* listener)
{
    std::erase_if(m_listeners,
                  [listener](const StrongPtr<INotificationListener>& present) { return present.Get() == listener; });
}

// Lists of dead users are swept first, which can move the others, so a pointer from an earlier
// call must not be kept. Null means the user has no list yet.
NotificationSystem::CachedList* NotificationSystem::Find(User* user)
{
    std::erase_if(m_cache, [](const CachedList& list) { return !list.m_user; });
    for (CachedList& list : m_cache)
    {
        if (list.m_user.Get() == user)
            return &list;
    }
    return nullptr;
}

// Reads the array on the first request for a user, then answers from the cache. An empty or
// missing array is not cached.
int32_t NotificationSystem::GetNotificationCount(User* user)
{
    if (!user)
        return 0;
    if (CachedList* list = Find(user))
        return static_cast<int32_t>(list->m_notifications.size());
    IValue* entries = Member(&user->GetWorkingData(), "notifications");
    if (!entries || !entries->IsArray() || entries->Size() == 0)
        return 0;
    CachedList list;
    list.m_user = user;
    // Every element gives a notice, even a malformed one, so indices match the array: three
    // elements with a bad second one still count as 3.
    for (uint32_t i = 0; i < entries->Size(); ++i)
        list.m_notifications.emplace_back(new Notification(m_client, user, entries->GetAt(i)));
    m_cache.push_back(list);
    return static_cast<int32_t>(m_cache.back().m_notifications.size());
}

StrongPtr<Notification> NotificationSystem::GetNotification(User* user, int32_t index)
{
    if (index < 0 || index >= GetNotificationCount(user))
        return {};
    // Find cannot return null here: a count above index means the call just made found or stored
    // the list. A null user counts 0 and has already returned.
    return Find(user)->m_notifications[static_cast<size_t>(index)];
}

// Slot i of the batch belongs to notifications[i]. With three notices of which the second is not
// batch-actionable, slots 0 and 2 may hold messages and slot 1 is null.
StrongPtr<MessageBatch> NotificationSystem::PerformBatchAction(Notification* const* notifications, uint32_t count)
{
    if (!notifications || count == 0)
        return {};
    StrongPtr<MessageBatchTracker> tracker(new MessageBatchTracker(count));
    // Holds the references while the raw pointers below are handed to the batch and the tracker.
    std::vector<StrongPtr<Message>> sent(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (notifications[i] && notifications[i]->IsBatchActionable())
            sent[i] = notifications[i]->PerformAction();
    }
    std::vector<Message*> messages(count, nullptr);
    for (uint32_t i = 0; i < count; ++i)
        messages[i] = sent[i].Get();
    StrongPtr<MessageBatch> batch(new MessageBatch(m_client, messages.data(), count));
    tracker->SetBatch(batch.Get());
    // Registered once the batch exists: a response that is delivered at once (a service failure
    // found at dispatch) must find the batch to tell.
    for (uint32_t i = 0; i < count; ++i)
        tracker->Register(i, messages[i]);
    return batch;
}

void NotificationSystem::DeleteBatch(Notification* const* notifications, uint32_t count)
{
    for (uint32_t i = 0; notifications && i < count; ++i)
    {
        if (notifications[i] && notifications[i]->IsBatchDeletable())
            notifications[i]->Delete();
    }
}

void NotificationSystem::OnUserDataChanged(User* user)
{
    std::erase_if(m_cache, [user](const CachedList& list) { return !list.m_user || list.m_user.Get() == user; });
    Notify(user);
}

// Ids are compared as text, list by list in cache order, and the search ends at the first match.
void NotificationSystem::RemoveNotification(const char* id)
{
    if (!id)
        return;
    for (size_t i = 0; i < m_cache.size(); ++i)
    {
        std::vector<StrongPtr<Notification>>& list = m_cache[i].m_notifications;
        const auto found = std::find_if(list.begin(), list.end(), [id](const StrongPtr<Notification>& notification) {
            return std::strcmp(notification->GetId(), id) == 0;
        });
        if (found == list.end())
            continue;
        // A strong reference keeps the user alive while the listeners run.
        StrongPtr<User> user(m_cache[i].m_user.Get());
        // A list emptied this way stays cached, so the count is 0 and the old array is not read
        // again until OnUserDataChanged.
        list.erase(found);
        Notify(user.Get());
        // Leaving at once matters: a listener may have changed the cache during Notify.
        return;
    }
}

void NotificationSystem::Notify(User* user)
{
    // Iterates over a copy, so a listener may add or remove listeners from its callback. One
    // removed meanwhile is kept alive by the copy and still hears this change.
    const std::vector<StrongPtr<INotificationListener>> listeners = m_listeners;
    for (const StrongPtr<INotificationListener>& listener : listeners)
        listener->OnNotificationsChanged(user);
}

} // namespace Aerie

#pragma once

// The service's notices to a user (gifts, requests, friends' news), read from the "notifications"
// of the user's working data. The game performs a notice's action, which sends a game message, or
// deletes it, which queues a "deleteNotification" operation; listeners hear when a user's notices
// change. Everything runs on the thread that pumps the client.

#include <cstdint>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"
#include "online/client/social/message.h"

namespace Aerie
{

class Client;
class User;

class INotificationListener : public RefCounted
{
public:
    virtual void OnNotificationsChanged(User* user) = 0;
};

class Notification : public RefCounted
{
public:
    // Read from one element of the user's "notifications"; what is missing or of another kind
    // reads as "", 0 or false.
    Notification(Client* client, User* user, IValue* entry);

    const char* GetType() const { return m_type.c_str(); }
    const char* GetId() const { return m_id.c_str(); }
    // Seconds: the service sends milliseconds.
    int32_t GetTimeStamp() const { return m_timeStamp; }
    int32_t GetCollationCount() const { return m_collationCount; }
    const IValue& GetData() const { return m_data; }
    const IValue& GetMetaData() const { return m_metaData; }
    bool HasActions() const { return m_actions.IsArray() && m_actions.Size() != 0; }
    bool IsBatchActionable() const { return m_batchActionable; }
    bool IsBatchDeletable() const { return m_batchDeletable; }
    // Sends the first action as a game message at once; null without a live user or actions.
    StrongPtr<Message> PerformAction();
    // Queues the notice's deletion for the user's next synchronisation.
    void Delete();

private:
    Client* m_client;
    WeakPtr<User> m_user;
    std::string m_type;
    std::string m_id;
    int32_t m_timeStamp = 0;
    JsonValue m_data;
    JsonValue m_metaData;
    JsonValue m_actions;
    bool m_batchActionable = false;
    bool m_batchDeletable = false;
    int32_t m_collationCount = 0;
};

class NotificationSystem : public RefCounted
{
public:
    explicit NotificationSystem(Client* client);
    ~NotificationSystem() override;
    NotificationSystem(const NotificationSystem&) = delete;
    NotificationSystem& operator=(const NotificationSystem&) = delete;

    // Listeners are told in the order they were added; adding one twice does nothing.
    void AddListener(INotificationListener* listener);
    void RemoveListener(INotificationListener* listener);
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }
    void Update() {}
    void Initialise() {}

    // A user's notices are read once and kept until the user's working data is rebuilt; a user
    // without any is read again at the next request.
    int32_t GetNotificationCount(User* user);
    // With a reference; null out of range.
    StrongPtr<Notification> GetNotification(User* user, int32_t index);
    // The actions of the batch-actionable notices as one batch of count entries (the others
    // empty), whose listeners hear once every action sent has its response; null for none.
    StrongPtr<MessageBatch> PerformBatchAction(Notification* const* notifications, uint32_t count);
    // Deletes the batch-deletable notices of the list.
    void DeleteBatch(Notification* const* notifications, uint32_t count);

    // The user's working data was rebuilt.
    void OnUserDataChanged(User* user);
    // A deletion went through: the first list holding the id loses it.
    void RemoveNotification(const char* id);

private:
    struct CachedList
    {
        WeakPtr<User> m_user;
        std::vector<StrongPtr<Notification>> m_notifications;
    };

    CachedList* Find(User* user);
    void Notify(User* user);

    std::vector<StrongPtr<INotificationListener>> m_listeners;
    void* m_userData = nullptr;
    Client* m_client;
    // In the order the lists were read; a list whose user went is dropped at the next lookup.
    std::vector<CachedList> m_cache;
};

} // namespace Aerie

// A user's long service calls one at a time: the busy flag, the queue of tasks that wait behind the
// call in flight, and the merge of a guest's progress into an account.

#include <cstring>

#include "online/client/client.h"
#include "online/client/platform/platform.h"
#include "online/client/state/challenges.h"
#include "online/client/user/sync_object_store.h"
#include "online/client/user/user.h"
#include "online/client/user/user_task_kinds.h"

namespace Aerie
{

namespace
{

// Chooses the text that listeners see. A string error is used whole and an array gives its second
// element, so ["x", "token expired"] becomes "token expired". A null pointer, an array of one, or
// a second element that is not a string gives the fixed word "error".
const char* ErrorMessage(IValue* error)
{
    if (!error)
        return "error";
    if (error->IsString())
        return error->AsString("error");
    if (error->IsArray() && error->Size() > 1)
    {
        IValue* text = error->GetAt(1);
        if (text && text->IsString())
            return text->AsString("error");
    }
    return "error";
}

// Gives "" when the client, its platform or the property is missing, so callers can pass the
// result on without a null check.
const char* DeviceId(Client* client)
{
    IPlatform* platform = client ? client->GetPlatform() : nullptr;
    const char* id = platform ? platform->GetDeviceProperty(0) : nullptr;
    return id ? id : "";
}

// Callers pass ListenerCopy(), a list of strong pointers, so a listener may remove itself during
// its callback without upsetting this loop.
void NotifyMerge(User* user, const std::vector<StrongPtr<IUserListener>>& listeners, int32_t error,
                 const char* message)
{
    for (const StrongPtr<IUserListener>& listener : listeners)
        listener->OnMergeUser(user, error, message);
}

void NotifyShouldMerge(User* user, const std::vector<StrongPtr<IUserListener>>& listeners, bool merge,
                       int32_t error, const char* message)
{
    for (const StrongPtr<IUserListener>& listener : listeners)
        listener->OnShouldMergeUser(user, merge, error, message);
}

} // namespace

// The merge call's answer, holding both users until it has been applied.
class MergeReply final : public RefCounted
{
public:
    MergeReply(User* target, User* source) : m_target(target), m_source(source) {}

    void OnReply(ServiceCall& call, IValue* error, IValue* result)
    {
        // Success is an error value that holds JSON null, not a null pointer.
        const bool success = error->IsNull();
        // The guest's local copy is emptied once the service has accepted the merge; after a
        // failure its progress stays where it was.
        if (success && m_source)
            m_source->ResetLocalData();
        if (success)
        {
            // The reply is a synchronisation reply, which also runs the next task: running it here
            // as well would start two busy calls at once.
            m_target->ApplySyncReply(call, error, result);
            NotifyMerge(m_target.Get(), m_target->ListenerCopy(), AERIEERROR_SUCCESS, nullptr);
        }
        else
        {
            // Listeners hear of the failure while the user is still busy, so a merge they ask for
            // here is queued, and the call below can then start it.
            NotifyMerge(m_target.Get(), m_target->ListenerCopy(), AERIEERROR_CALL_FAILED, ErrorMessage(error));
            m_target->FinishTaskAndRunNext();
        }
        // The reply object may outlive this call, so it lets go of both users as soon as the
        // answer has been applied.
        m_target = nullptr;
        m_source = nullptr;
    }

private:
    StrongPtr<User> m_target;
    StrongPtr<User> m_source;
};

namespace
{

// Waits for both users' forced synchronisations before it asks the service whether to merge, then
// hears the answer.
class ShouldMergeWaiter final : public IUserListener
{
public:
    ShouldMergeWaiter(Client* client, User* user, const char* sourceToken, const char* deviceIdText, int count)
        : m_client(client), m_user(user), m_sourceToken(sourceToken ? sourceToken : ""),
          m_deviceIdText(deviceIdText ? deviceIdText : ""), m_count(count)
    {
    }

    // The count starts at 2, or at 1 when the source is locked and so not synchronised. Going from
    // 2 to 1 keeps waiting; reaching 0 asks the service. The error is not looked at, so a failed
    // synchronisation counts as well.
    void OnSynchronize(User* user, int32_t, const char*) override
    {
        // Removing the listener can drop the last reference to this waiter, whose members are
        // still read further down.
        StrongPtr<ShouldMergeWaiter> keep(this);
        if (m_count <= 0)
            return;
        --m_count;
        user->RemoveListener(this);
        if (m_count > 0 || !m_user)
            return;
        ServiceCall call("game", "shouldMerge");
        call.AddParams(m_user->GetAuthTokenString(), DeviceId(m_client), m_client->GetBuildId(), m_sourceToken,
                       m_deviceIdText);
        call.Dispatch(m_client, this, &ShouldMergeWaiter::OnReply, m_user.Get(), 0, 0);
    }

    void OnReply(ServiceCall&, IValue* error, IValue* result)
    {
        // Moving the user out ends the waiter's hold on it when this method returns.
        StrongPtr<User> user = std::move(m_user);
        if (!user)
            return;
        // An answer without an error must still be a bool; a result of another kind is reported as
        // a failed call.
        if (error->IsNull() && result->IsBool())
            NotifyShouldMerge(user.Get(), user->ListenerCopy(), result->AsBool(), AERIEERROR_SUCCESS, nullptr);
        else
            NotifyShouldMerge(user.Get(), user->ListenerCopy(), false, AERIEERROR_CALL_FAILED,
                              error->IsNull() ? "error" : ErrorMessage(error));
    }

private:
    Client* m_client;
    StrongPtr<User> m_user;
    std::string m_sourceToken;
    std::string m_deviceIdText;
    int m_count;
};

} // namespace

void User::QueueTask(UserTask* task)
{
    if (task)
        m_tasks.emplace_back(task);
}

bool User::IsTaskQueued(const char* name) const
{
    if (!name)
        return false;
    for (const StrongPtr<UserTask>& task : m_tasks)
    {
        if (std::strcmp(task->GetName(), name) == 0)
            return true;
    }
    return false;
}

// Ends the call in flight and starts at most one waiting task. While the user is locked the queue
// is left as it is.
void User::FinishTaskAndRunNext()
{
    m_busy = false;
    if (m_locked || m_tasks.empty())
        return;
    // The task leaves the queue before it runs, because Run may queue more tasks or come back
    // here; the local pointer keeps it alive meanwhile.
    StrongPtr<UserTask> task = std::move(m_tasks.front());
    m_tasks.pop_front();
    task->Run();
}

void User::MergeUser(User* source, const char* deviceIdText)
{
    // A listener told below may release the last outside reference to this user.
    StrongPtr<User> keep(this);
    const char* guestToken = source ? source->GetAuthToken() : nullptr;
    if (!guestToken)
    {
        NotifyMerge(this, ListenerCopy(), AERIEERROR_REFUSED, "guest token is null");
        return;
    }
    if (m_locked)
    {
        NotifyMerge(this, ListenerCopy(), AERIEERROR_REFUSED, "user locked");
        return;
    }
    if (m_busy)
    {
        // At most one merge waits behind the call in flight, matched by task name and not by
        // source.
        if (!IsTaskQueued("MergeUser"))
            QueueTask(StrongPtr<UserTask>(new MergeUserTask(this, source, guestToken, deviceIdText)).Get());
        return;
    }
    StrongPtr<MergeReply> reply(new MergeReply(this, source));
    // Set before the call goes out, so a request made from then on queues behind it.
    m_busy = true;
    ServiceCall call("game", "merge");
    call.AddParams(GetAuthTokenString(), DeviceId(m_client), m_client ? m_client->GetBuildId() : "",
                   std::string(guestToken), std::string(deviceIdText ? deviceIdText : ""));
    call.Dispatch(m_client, reply.Get(), &MergeReply::OnReply, this, 0, 0);
}

void User::ShouldMergeUser(const char* sourceAerieId, const char* sourceAuthToken, const char* deviceIdText)
{
    StrongPtr<User> keep(this);
    StrongPtr<User> source =
        m_client && (sourceAerieId || sourceAuthToken) ? m_client->FindUser(sourceAerieId, nullptr, sourceAuthToken)
                                                       : StrongPtr<User>();
    if (!source)
    {
        NotifyShouldMerge(this, ListenerCopy(), false, AERIEERROR_CALL_FAILED, "source user is null");
        return;
    }
    if (m_locked)
    {
        NotifyShouldMerge(this, ListenerCopy(), false, AERIEERROR_REFUSED, "user locked");
        return;
    }
    // Read once, so the count, the listener and the synchronisation below agree even if the lock
    // changes in between.
    const bool sourceLocked = source->IsLocked();
    StrongPtr<ShouldMergeWaiter> waiter(
        new ShouldMergeWaiter(m_client, this, sourceAuthToken, deviceIdText, sourceLocked ? 1 : 2));
    // Listeners are added before either synchronisation starts, so an answer that arrives at once
    // is still counted.
    AddListener(waiter.Get());
    if (!sourceLocked)
        source->AddListener(waiter.Get());
    Synchronize(true);
    if (!sourceLocked)
        source->Synchronize(true);
}

void User::ResetLocalData()
{
    if (ISyncObjectStore* store = m_client ? m_client->GetSyncObjectStore() : nullptr)
        store->ResetUserObjects(this);
    if (ChallengeSystem* challenges = m_client ? m_client->GetChallengeSystem() : nullptr)
        challenges->ResetUserChallenges(this);
    m_userData->GetData().Assign(JsonValue());
    m_userData->Save();
    m_log->AcknowledgeClock(m_log->GetClock());
    m_log->Save();
    // Comes last because the working data is built from the stored data and the log, which have to
    // be emptied first.
    RebuildWorkingData(ChangeSource_Loaded);
}

} // namespace Aerie

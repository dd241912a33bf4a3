// A user's account calls to the "user" service: e-mail, password, name, subscriptions,
// registration, linked accounts, renewed tokens, opting out, platform notifications and the rewards
// service. Each reply lands in the user's files and is told to the user's listeners. Passwords,
// tokens and codes go into the call's parameters and nowhere else: never a log line.

#include <cstring>
#include <string>

#include "online/client/client.h"
#include "online/client/platform/platform.h"
#include "online/client/social/player.h"
#include "online/client/social/profile_pictures.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

// Builds, sends and settles a user's account calls. A public method starts its call with
// AccountCall, adds its own arguments in a fixed order and hands it to SendAccountCall. The reply
// comes back to OnAccountReply, which picks a branch by method name, updates the profile or the
// user data and then tells the listeners. m_busy is shared with the synchronisation: processing
// notifications and the ISM check queue a task while it is set. Profile pictures take another way,
// through the client's picture cache.
const char* Text(const char* text)
{
    return text ? text : "";
}

// The error is read either as plain text or as an array with its text at index 1, so [7, "name
// taken"] gives "name taken". Other shapes, such as a one-element array or an object, give the
// fixed text "error".
const char* FailureMessage(IValue* error)
{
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

// Null for a null object, for a value that is not an object and for a name it lacks, so calls can
// be nested and a reply of the wrong shape reads as one without the member.
IValue* Member(IValue* object, const char* name)
{
    if (!object || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

// A member the source lacks is written as null rather than left alone, so an old value does not
// outlive a reply that omits it.
void CopyMember(IValue& to, IValue* from, const char* name)
{
    IValue* value = Member(from, name);
    if (value)
        to[name].Assign(*value);
    else
        to[name].Assign(JsonValue());
}

// Hands back a member ready to be written into. Whatever stood there that was not an object, null
// included, is replaced by an empty object.
IValue& ObjectMember(IValue& object, const char* name)
{
    IValue& member = object[name];
    if (!member.IsObject())
        member.Parse("{}");
    return member;
}

IValue& LinkedAccountsObject(IValue& profile)
{
    return ObjectMember(profile, "linkedAccounts");
}

// Holds a ProcessNotifications call made while the user was busy. The texts are copied into
// strings because the caller's pointers need only last for the call itself, while the task runs
// later.
class ProcessNotificationsTask final : public UserTask
{
public:
    ProcessNotificationsTask(User* user, const char* provider, const char* accessToken, const char* const* ids,
                             uint32_t count)
        : UserTask(user), m_provider(provider), m_accessToken(accessToken)
    {
        for (uint32_t i = 0; i < count; ++i)
            m_ids.emplace_back(Text(ids[i]));
    }
    void Run() override
    {
        User* user = m_user.Get();
        if (!user)
            return;
        std::vector<const char*> ids;
        for (const std::string& id : m_ids)
            ids.push_back(id.c_str());
        user->ProcessNotifications(m_provider.c_str(), m_accessToken.c_str(), ids.data(),
                                   static_cast<uint32_t>(ids.size()));
    }
    // The same text ProcessNotifications passes to IsTaskQueued; if the two differ, the check for
    // a waiting task finds nothing.
    const char* GetName() const override { return "ProcessNotifications"; }

private:
    std::string m_provider;
    std::string m_accessToken;
    std::vector<std::string> m_ids;
};

// Carries the place of a check that had to wait and repeats CheckForBeintooISM with it if the user
// still exists.
class IsmCheckTask final : public UserTask
{
public:
    IsmCheckTask(User* user, double latitude, double longitude, double altitude, double accuracy)
        : UserTask(user), m_latitude(latitude), m_longitude(longitude), m_altitude(altitude), m_accuracy(accuracy)
    {
    }
    void Run() override
    {
        if (User* user = m_user.Get())
            user->CheckForBeintooISM(m_latitude, m_longitude, m_altitude, m_accuracy);
    }
    const char* GetName() const override { return "ISMCheck"; }

private:
    double m_latitude;
    double m_longitude;
    double m_altitude;
    double m_accuracy;
};

} // namespace

// The token and then the platform's property 0 lead the parameters, so the arguments a method
// pushes start at the third place. With no client, platform or device text, an empty text holds
// the second place.
ServiceCall User::AccountCall(const char* method)
{
    ServiceCall call("user", method);
    IPlatform* platform = m_client ? m_client->GetPlatform() : nullptr;
    const char* device = platform ? platform->GetDeviceProperty(0) : nullptr;
    call.AddParams(GetAuthTokenString(), Text(device));
    return call;
}

// The build id goes last, after the arguments the caller has pushed, so this must be the final
// step. Pass false when the call already carries it, as ProcessNotifications does.
void User::SendAccountCall(ServiceCall& call, bool withBuildId)
{
    if (withBuildId)
        call.GetParams().PushBack(m_client ? m_client->GetBuildId() : "");
    call.Dispatch(m_client, this, &User::OnAccountReply, this, 0, 0);
}

void User::ProcessNotifications(const char* provider, const char* accessToken, const char* const* ids, uint32_t count)
{
    // Missing input ends the call here, before the user is marked busy and without telling the
    // listeners.
    if (!provider || !*provider || !accessToken || !*accessToken || count == 0 || !ids)
        return;
    if (m_busy)
    {
        // At most one such task waits. The temporary StrongPtr owns the new task until QueueTask
        // has returned.
        if (!IsTaskQueued("ProcessNotifications"))
            QueueTask(StrongPtr<UserTask>(new ProcessNotificationsTask(this, provider, accessToken, ids, count)).Get());
        return;
    }
    // Stays set until OnAccountReply reaches FinishTaskAndRunNext in its processNotifications
    // branch; a reply path that skipped it would leave the queue standing.
    m_busy = true;
    ServiceCall call = AccountCall("processNotifications");
    call.GetParams().PushBack(m_client ? m_client->GetBuildId() : "");
    JsonValue request;
    request["provider"] = provider;
    request["accessToken"] = accessToken;
    IValue& list = request["notifications"];
    list.Parse("[]");
    for (uint32_t i = 0; i < count; ++i)
        list.PushBack(Text(ids[i]));
    call.GetParams().PushBack(request);
    SendAccountCall(call, false);
}

// This and the other change, register and link calls neither test nor set m_busy, so several can
// be under way at once; each reply finds its branch by method name. The profile takes the new
// address from the reply, not from the text sent.
void User::ChangeEmail(const char* email)
{
    ServiceCall call = AccountCall("changeEmail");
    call.GetParams().PushBack(Text(email));
    SendAccountCall(call, true);
}

void User::ChangePassword(const char* first, const char* second)
{
    ServiceCall call = AccountCall("changePassword");
    call.GetParams().PushBack(Text(first));
    call.GetParams().PushBack(Text(second));
    SendAccountCall(call, true);
}

void User::ChangeDisplayName(const char* name)
{
    ServiceCall call = AccountCall("changeDisplayName");
    call.GetParams().PushBack(Text(name));
    SendAccountCall(call, true);
}

void User::ChangeEmailSubscriptions(bool first, bool second)
{
    ServiceCall call = AccountCall("changeEmailSubscriptions");
    call.GetParams().PushBack(first);
    call.GetParams().PushBack(second);
    SendAccountCall(call, true);
}

void User::Register(const char* first, const char* second, const char* third, bool firstFlag, bool secondFlag)
{
    ServiceCall call = AccountCall("register");
    call.GetParams().PushBack(Text(first));
    call.GetParams().PushBack(Text(second));
    call.GetParams().PushBack(Text(third));
    call.GetParams().PushBack(firstFlag);
    call.GetParams().PushBack(secondFlag);
    SendAccountCall(call, true);
}

void User::LinkFacebook(const char* accessToken, const char* expiry)
{
    ServiceCall call = AccountCall("linkFacebook");
    call.GetParams().PushBack(Text(accessToken));
    call.GetParams().PushBack(Text(expiry));
    SendAccountCall(call, true);
}

void User::LinkKakao(const char* first, const char* second)
{
    ServiceCall call = AccountCall("linkKakao");
    call.GetParams().PushBack(Text(first));
    call.GetParams().PushBack(Text(second));
    SendAccountCall(call, true);
}

// Shared by linking and renewing, whose parameters are the same; the method name alone decides
// which reply branch runs. A null argument goes as empty text, so those after it keep their
// places.
void User::SendOAuthCall(const char* method, const char* service, const char* token, const char* refreshToken,
                         const char* expiry)
{
    ServiceCall call = AccountCall(method);
    call.GetParams().PushBack(Text(service));
    call.GetParams().PushBack(Text(token));
    call.GetParams().PushBack(Text(refreshToken));
    call.GetParams().PushBack(Text(expiry));
    SendAccountCall(call, true);
}

void User::SendOAuthCodeCall(const char* method, const char* service, const char* code)
{
    ServiceCall call = AccountCall(method);
    call.GetParams().PushBack(Text(service));
    call.GetParams().PushBack(Text(code));
    SendAccountCall(call, true);
}

void User::LinkOAuth(const char* service, const char* token, const char* refreshToken, const char* expiry)
{
    SendOAuthCall("linkOAuth", service, token, refreshToken, expiry);
}

void User::LinkOAuthCode(const char* service, const char* code)
{
    SendOAuthCodeCall("linkOAuthCode", service, code);
}

void User::RenewToken(const char* service, const char* token, const char* refreshToken, const char* expiry)
{
    SendOAuthCall("renewToken", service, token, refreshToken, expiry);
}

void User::RenewTokenWithAuthCode(const char* service, const char* code)
{
    SendOAuthCodeCall("renewTokenWithAuthCode", service, code);
}

void User::OptOutOfService(const char* service)
{
    ServiceCall call = AccountCall("optOutOfService");
    call.GetParams().PushBack(Text(service));
    SendAccountCall(call, true);
}

void User::CheckForBeintooISM(double latitude, double longitude, double altitude, double accuracy)
{
    if (m_busy)
    {
        // One waiting check is enough: a further one made while it is queued is not added.
        if (!IsTaskQueued("ISMCheck"))
            QueueTask(
                StrongPtr<UserTask>(new IsmCheckTask(this, latitude, longitude, altitude, accuracy)).Get());
        return;
    }
    // Without support no call is made, and the listeners hear false and zero numbers before this
    // method returns.
    if (!IsBeintooSupported() || !IsBeintooIsm())
    {
        // ListenerCopy gives a separate list, so a listener may add or remove listeners from
        // inside its callback.
        for (const StrongPtr<IUserListener>& listener : ListenerCopy())
            listener->OnCheckForBeintooISM(this, false, "beintoo ism not supported", 0.0, 0.0);
        return;
    }
    ServiceCall call = AccountCall("checkForBeintooISM");
    JsonValue place;
    place["latitude"] = latitude;
    place["longitude"] = longitude;
    place["altitude"] = altitude;
    place["accuracy"] = accuracy;
    call.GetParams().PushBack(place);
    SendAccountCall(call, true);
}

void User::UpdateBeintooUserDetails()
{
    ServiceCall call = AccountCall("updateBeintooUserDetails");
    SendAccountCall(call, true);
}

// Writes null over the stored check result and leaves the other "beintoo" members. With no such
// object the file is not written.
void User::ClearBeintooIsm()
{
    IValue* beintoo = UserData("beintoo");
    if (!beintoo || !beintoo->IsObject())
        return;
    (*beintoo)["ism"].Assign(JsonValue());
    m_userData->Save();
}

// Settles an account call by method name. Each branch stores first and tells the listeners after,
// so one that reads the user in its callback sees the new values. A failed call leaves the stored
// data as it was.
void User::OnAccountReply(ServiceCall& call, IValue* error, IValue* result)
{
    // A listener may drop the last reference to this user; this one keeps it alive to the end of
    // the method.
    StrongPtr<User> keep(this);
    const std::string& method = call.GetMethodName();
    bool success = error->IsNull();
    const char* message = success ? nullptr : FailureMessage(error);
    IValue& profile = m_profile->GetData();
    const std::vector<StrongPtr<IUserListener>> listeners = ListenerCopy();
    // Taken before the branches look at the result. The processNotifications and
    // updateBeintooUserDetails branches can still turn success to false, so they work their code
    // out again.
    const int32_t code = success ? AERIEERROR_SUCCESS : AERIEERROR_CALL_FAILED;

    if (method == "processNotifications")
    {
        if (success && !result->IsObject())
        {
            success = false;
            message = "error";
        }
        if (success)
        {
            IValue& data = m_userData->GetData();
            // A null or missing time or list keeps what the file holds; only a real value replaces
            // it.
            if (IValue* time = Member(result, "notifications_ts"); time && !time->IsNull())
                data["notifications_ts"].Assign(*time);
            if (IValue* notifications = Member(result, "notifications"); notifications && !notifications->IsNull())
            {
                data["notifications"].Assign(*notifications);
                m_notificationsChanged = true;
            }
            m_userData->Save();
            RebuildWorkingData(ChangeSource_Sync);
        }
        for (const StrongPtr<IUserListener>& listener : listeners)
            listener->OnProcessNotifications(this, success ? AERIEERROR_SUCCESS : AERIEERROR_CALL_FAILED, message);
        // Last, so the listeners have heard of this call before the next queued task starts.
        FinishTaskAndRunNext();
        return;
    }
    if (method == "changeEmail" || method == "changePassword" || method == "changeDisplayName" ||
        method == "changeEmailSubscriptions" || method == "register")
    {
        if (success && method == "changeEmail")
            profile["email"].Assign(*result);
        else if (success && method == "changeDisplayName")
        {
            profile["displayName"].Assign(*result);
            m_profile->Save();
            if (PlayerPoolSystem* pools = m_client ? m_client->GetPlayerPoolSystem() : nullptr)
                pools->UpdateUserPlayer(this);
        }
        else if (success && method == "changeEmailSubscriptions")
            profile["emailSubscriptions"].Assign(*result);
        else if (success && method == "register")
        {
            CopyMember(profile, result, "email");
            CopyMember(profile, result, "displayName");
            CopyMember(profile, result, "emailSubscriptions");
            profile["isMember"] = true;
            LinkedAccountsObject(profile)["aerie"] = 1;
        }
        for (const StrongPtr<IUserListener>& listener : listeners)
        {
            if (method == "changeEmail")
                listener->OnChangeEmail(this, code, message);
            else if (method == "changePassword")
                listener->OnChangePassword(this, code, message);
            else if (method == "changeDisplayName")
                listener->OnChangeDisplayName(this, code, message);
            else if (method == "changeEmailSubscriptions")
                listener->OnChangeEmailSubscriptions(this, code, message);
            else
                listener->OnRegister(this, code, message);
        }
        return;
    }
    if (method == "linkFacebook" || method == "linkKakao" || method == "linkOAuth" || method == "linkOAuthCode")
    {
        if (success)
        {
            // No display name is taken from a Kakao reply, so the one in the profile stays. For
            // the other links a reply without a name sets it to null.
            if (method != "linkKakao")
                CopyMember(profile, result, "displayName");
            CopyMember(profile, result, "preferredProvider");
            profile["isMember"] = true;
            // Two methods fix their provider by themselves. The OAuth pair serves several, so its
            // key comes from the reply: a "service" of "abc" sets linkedAccounts.abc to 1.
            std::string provider = method == "linkFacebook" ? "facebook" : method == "linkKakao" ? "kakao" : "";
            if (provider.empty())
            {
                IValue* service = Member(result, "service");
                provider = service ? Text(service->AsString("")) : "";
            }
            LinkedAccountsObject(profile)[provider.c_str()] = 1;
        }
        // A failure that came with a result is one the caller tells apart from a plain one.
        const int32_t linkCode = success ? AERIEERROR_SUCCESS
                                         : result->IsNull() ? AERIEERROR_CALL_FAILED : AERIEERROR_FAILED_WITH_RESULT;
        for (const StrongPtr<IUserListener>& listener : listeners)
        {
            if (method == "linkFacebook")
                listener->OnLinkFacebook(this, linkCode, message, result);
            else if (method == "linkKakao")
                listener->OnLinkKakao(this, linkCode, message, result);
            else
                listener->OnLinkOAuth(this, linkCode, message, result);
        }
        return;
    }
    if (method == "renewToken" || method == "renewTokenWithAuthCode")
    {
        if (IValue* service = Member(result, "service"); success && service && service->IsString())
            MarkTokenValid(service->AsString(""));
        for (const StrongPtr<IUserListener>& listener : listeners)
            listener->OnRenewToken(this, code, message);
        return;
    }
    if (method == "optOutOfService")
    {
        // An array replaces the whole stored list. Another kind of successful result leaves the
        // list alone, and the file is saved all the same.
        if (success && result->IsArray())
        {
            IValue& data = m_userData->GetData();
            ObjectMember(data, "metaData")["optedOut"].Assign(*result);
        }
        if (success)
            m_userData->Save();
        for (const StrongPtr<IUserListener>& listener : listeners)
            listener->OnOptOutOfService(this, code, message);
        return;
    }
    if (method == "checkForBeintooISM")
    {
        if (!success)
        {
            for (const StrongPtr<IUserListener>& listener : listeners)
                listener->OnCheckForBeintooISM(this, false, message, 0.0, 0.0);
            return;
        }
        IValue& data = m_userData->GetData();
        IValue* ism = Member(result, "ism");
        if (ism)
            ObjectMember(data, "beintoo")["ism"].Assign(*ism);
        else
            ObjectMember(data, "beintoo")["ism"].Assign(JsonValue());
        m_userData->Save();
        IValue* completed = Member(ism, "completed");
        const bool done = completed ? completed->AsBool(false) : false;
        // Both are asked of the call's reply rather than of result. One that is missing or not a
        // number gives way to its default, so a TTL of 300 with no DELTA is told as 300 and 50.
        IValue* ttl = call.GetReplyMember("TTL");
        IValue* delta = call.GetReplyMember("DELTA");
        const double ttlValue = ttl && ttl->IsNumber() ? ttl->AsDouble(120.0) : 120.0;
        const double deltaValue = delta && delta->IsNumber() ? delta->AsDouble(50.0) : 50.0;
        for (const StrongPtr<IUserListener>& listener : listeners)
            listener->OnCheckForBeintooISM(this, done, nullptr, ttlValue, deltaValue);
        return;
    }
    if (method == "updateBeintooUserDetails")
    {
        if (success && !result->IsObject())
        {
            success = false;
            message = "error";
        }
        if (success)
        {
            profile["beintoo"].Assign(*result);
            m_profile->Save();
        }
        for (const StrongPtr<IUserListener>& listener : listeners)
            listener->OnUpdateBeintooUserDetails(this, success ? AERIEERROR_SUCCESS : AERIEERROR_CALL_FAILED,
                                                 message);
    }
}

// The answer comes through OnProfileImage, not as a return value. With no cache it comes at once
// as a failure, with the id the caller passed in, or 0 for a null requestId.
void User::GetProfileImage(const char* provider, int32_t width, int32_t height, bool force, uint32_t* requestId)
{
    ProfilePictureCache* cache = m_client ? m_client->GetProfilePictureCache() : nullptr;
    if (!cache)
    {
        for (const StrongPtr<IUserListener>& listener : ListenerCopy())
            listener->OnProfileImage(this, AERIEERROR_CALL_FAILED, requestId ? *requestId : 0, nullptr);
        return;
    }
    // Weak, so a picture still loading does not keep the user alive; if the user is gone by then,
    // nobody is told.
    WeakPtr<User> self(this);
    cache->GetUserPicture(this, provider, width, height, force, requestId,
                          [self](int32_t status, const char* path, uint32_t request) {
                              User* user = self.Get();
                              if (!user)
                                  return;
                              StrongPtr<User> keep(user);
                              for (const StrongPtr<IUserListener>& listener : user->ListenerCopy())
                                  listener->OnProfileImage(user, status < 2 ? AERIEERROR_SUCCESS : AERIEERROR_CALL_FAILED,
                                                           request, path);
                          });
}

} // namespace Aerie

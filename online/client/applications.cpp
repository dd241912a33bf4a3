/*
 * Keeps the list of applications in memory, in a JSON file and in step with the service. Load
 * applies the stored file; UpdateApplicationList asks the service, and its reply is written to the
 * file and applied from there, so both ways end in ApplyList. Applications are matched by key and
 * updated in place, which keeps borrowed pointers valid. Listeners are told the outcome of an
 * update, but not of a Load.
 */
#include "online/client/applications.h"

#include "online/client/client.h"
#include "online/client/json/json_value.h"
#include "online/client/transport/service_call.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{
IValue* Member(IValue& object, const char* name)
{
    return object.IsObject() && object.HasMember(name) ? object.GetMember(name) : nullptr;
}

const char* Text(IValue* value)
{
    // Accepts null, so it can be wrapped around Member: a missing member and one of the wrong type
    // both come out as null.
    return value != nullptr && value->IsString() ? value->AsString("") : nullptr;
}

// The key of the member at a position when it is text.
const char* KeyAt(IValue& object, uint32_t position)
{
    return Text(object.GetMemberName(position));
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Application

const char* Application::Find(const std::map<std::string, std::string>& ids, const char* store)
{
    // The null check must come first, because the lookup builds a std::string from the name.
    if (store == nullptr || store[0] == '\0')
        return nullptr;
    const auto found = ids.find(store);
    return found != ids.end() ? found->second.c_str() : nullptr;
}

void Application::Parse(IValue& value)
{
    if (!value.IsObject())
        return;
    if (const char* name = Text(Member(value, "name")))
        m_name = name;
    if (const char* referenceId = Text(Member(value, "referenceId")))
        m_referenceId = referenceId;
    // Cleared before the stores are looked at, so an answer without "stores" leaves no store ids,
    // and HasStore is then false for every store.
    m_storeIds.clear();
    IValue* stores = Member(value, "stores");
    if (stores == nullptr || !stores->IsObject())
        return;
    for (uint32_t i = 0; i < stores->Size(); ++i)
    {
        const char* store = KeyAt(*stores, i);
        IValue* entry = stores->GetMemberAt(i);
        // One malformed entry is skipped without losing the others.
        if (store == nullptr || entry == nullptr || !entry->IsObject())
            continue;
        if (const char* localId = Text(Member(*entry, "localId")))
            m_localIds[store] = localId;
        if (const char* storeId = Text(Member(*entry, "storeId")))
            m_storeIds[store] = storeId;
    }
}

// ---------------------------------------------------------------------------------------------------
// System

ApplicationSystem::ApplicationSystem(Client* client) : m_client(client) {}

Application* ApplicationSystem::GetApplicationAt(int32_t index) const
{
    // With 3 applications, 0 to 2 are valid; -1 and 3 give null.
    if (index < 0 || index >= GetApplicationCount())
        return nullptr;
    return m_applications[static_cast<size_t>(index)].Get();
}

Application* ApplicationSystem::FindApplication(const char* key) const
{
    if (key == nullptr || key[0] == '\0')
        return nullptr;
    const auto found = m_byKey.find(key);
    return found != m_byKey.end() ? found->second : nullptr;
}

void ApplicationSystem::Load()
{
    // The file object is created once and shared with the reply handler, whichever of the two runs
    // first.
    if (!m_file)
        m_file = m_client->CreateJsonFile(m_client->GetStoragePath("Applications.json").c_str());
    if (m_file->Load())
        ApplyList(m_file->GetData());
}

void ApplicationSystem::ApplyList(IValue& data)
{
    IValue* applications = Member(data, "applications");
    if (applications == nullptr || !applications->IsObject())
        return;
    for (uint32_t i = 0; i < applications->Size(); ++i)
    {
        const char* key = KeyAt(*applications, i);
        IValue* value = applications->GetMemberAt(i);
        if (key == nullptr || value == nullptr || !value->IsObject())
            continue;
        Application* application = FindApplication(key);
        // FindApplication returns null for an empty key as well as for an unknown one; this check
        // keeps the empty key from becoming a new application.
        if (application == nullptr && key[0] == '\0')
            continue;
        if (application == nullptr)
        {
            StrongPtr<Application> made(new Application(m_client));
            m_applications.push_back(made);
            // The map holds a plain pointer; the reference in m_applications keeps the object
            // alive. Growing the vector moves the references, not the objects.
            m_byKey.emplace(key, made.Get());
            application = made.Get();
        }
        application->Parse(*value);
    }
}

void ApplicationSystem::UpdateApplicationList()
{
    StrongPtr<User> user = m_client->GetActiveUser();
    if (!user)
    {
        // The local reference keeps the error alive while the listeners run; one that needs it
        // longer has to take its own.
        StrongPtr<Error> error(new Error(1, "active user is null"));
        Notify(error.Get());
        return;
    }
    ServiceCall call("system", "getApplicationList");
    call.AddParams(user->GetAuthTokenString(), m_client->GetDeviceId());
    call.Dispatch(m_client, this, &ApplicationSystem::OnApplicationListReply, user.Get(), 0, 0);
}

void ApplicationSystem::OnApplicationListReply(ServiceCall&, IValue* error, IValue* result)
{
    if (error == nullptr || error->IsNull())
    {
        if (!m_file)
            m_file = m_client->CreateJsonFile(m_client->GetStoragePath("Applications.json").c_str());
        // The answer replaces the file's whole content, whereas ApplyList only adds to or updates
        // the list in memory. An application missing from the answer is therefore gone from the
        // file but stays listed until the system is destroyed.
        m_file->GetData().Assign(*result);
        m_file->Save();
        ApplyList(m_file->GetData());
        Notify(nullptr);
        return;
    }
    const char* message = "error";
    // The message is the second element of an error array: [7, "expired"] gives "expired". Any
    // other shape keeps the plain "error".
    if (error->IsArray() && error->Size() > 1 && error->GetAt(1)->IsString())
        message = error->GetAt(1)->AsString("error");
    StrongPtr<Error> failure(new Error(3, message));
    Notify(failure.Get());
}

void ApplicationSystem::Notify(Error* error)
{
    m_listeners.Notify([this, error](IApplicationListener& listener) { listener.OnApplicationListUpdated(error, this); });
}

} // namespace Aerie

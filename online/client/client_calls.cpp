// The calls the client makes for the host itself rather than through a sub-system: the game update
// check and the two device-id calls that move or renew the local users' tokens when the device id
// changes. Their answers reach the host's listeners.

#include <atomic>
#include <string>
#include <vector>

#include "online/client/client.h"
#include "online/client/transport/service_call.h"

namespace Aerie
{

namespace
{
// Process-wide, so that numbers from two clients never meet in one host.
std::atomic<int32_t> s_nextRequestId{0};

// Element 1 of the error array when it is text, otherwise "error".
const char* ErrorMessage(IValue* error)
{
    if (error && error->IsArray() && error->Size() > 1 && error->GetAt(1)->IsString())
        return error->GetAt(1)->AsString("error");
    return "error";
}

const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

IValue* Member(IValue* object, const char* name)
{
    if (!object || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

// A text member, or null when it is missing or of another kind.
const char* TextMember(IValue* object, const char* name)
{
    IValue* member = Member(object, name);
    return member && member->IsString() ? member->AsString("") : nullptr;
}
} // namespace

int32_t NextRequestId(int32_t* out)
{
    const int32_t id = s_nextRequestId.fetch_add(1);
    if (out)
        *out = id;
    return id;
}

std::vector<StrongPtr<IAerieProviderListener>> Client::ListenerCopy() const
{
    return std::vector<StrongPtr<IAerieProviderListener>>(m_listeners.begin(), m_listeners.end());
}

// ---------------------------------------------------------------------------------------------------
// Game update

void Client::RequestGameUpdate()
{
    if (!HasSubsystems())
        return;
    ServiceCall call("game", "update");
    // Plain texts, not a token first: an empty device id must still be asked about.
    call.GetParams().PushBack(TextOrEmpty(GetDeviceId()));
    call.GetParams().PushBack(m_buildId.c_str());
    call.Dispatch(this, this, &Client::OnGameUpdateReply, nullptr, 0, 0);
}

void Client::OnGameUpdateReply(ServiceCall&, IValue* error, IValue* result)
{
    int32_t status = 4;
    const char* message = "error";
    if (!error->IsNull())
        message = ErrorMessage(error);
    else if (result->IsNumber())
    {
        m_versionUpdateStatus = result->AsInt(0);
        status = 0;
        message = nullptr;
    }
    for (const StrongPtr<IAerieProviderListener>& listener : ListenerCopy())
        listener->OnGameUpdate(this, status, message);
}

// ---------------------------------------------------------------------------------------------------
// Device ids

void Client::LinkDeviceId(const char* oldDeviceId, const char* newDeviceId, const IAerieProvider::Token* tokens,
                          int32_t tokenCount, int32_t* callNumber)
{
    SendDeviceIdCall("linkDeviceId", oldDeviceId, newDeviceId, tokens, tokenCount, callNumber);
}

void Client::RegenerateDeviceId(const char* oldDeviceId, const char* newDeviceId, const IAerieProvider::Token* tokens,
                                int32_t tokenCount, int32_t* callNumber)
{
    SendDeviceIdCall("regenerateDeviceId", oldDeviceId, newDeviceId, tokens, tokenCount, callNumber);
}

void Client::SendDeviceIdCall(const char* method, const char* oldDeviceId, const char* newDeviceId,
                              const IAerieProvider::Token* tokens, int32_t tokenCount, int32_t* callNumber)
{
    // A later token of the same account replaces the earlier one.
    JsonValue object;
    object.Parse("{}");
    for (int32_t i = 0; tokens && i < tokenCount; ++i)
    {
        if (!tokens[i].m_aerieId)
            continue;
        object[tokens[i].m_aerieId] = TextOrEmpty(tokens[i].m_authToken);
    }
    const int32_t number = NextRequestId(callNumber);
    if (!HasSubsystems())
        return;
    ServiceCall call("device", method);
    call.GetParams().PushBack(TextOrEmpty(oldDeviceId));
    call.GetParams().PushBack(TextOrEmpty(newDeviceId));
    call.GetParams().PushBack(object);
    if (std::string(method) == "linkDeviceId")
        call.Dispatch(this, this, &Client::OnLinkDeviceIdReply, nullptr, number, 0);
    else
        call.Dispatch(this, this, &Client::OnRegenerateDeviceIdReply, nullptr, number, 0);
}

void Client::OnLinkDeviceIdReply(ServiceCall& call, IValue* error, IValue* result)
{
    OnDeviceIdReply(call, error, result, false);
}

void Client::OnRegenerateDeviceIdReply(ServiceCall& call, IValue* error, IValue* result)
{
    OnDeviceIdReply(call, error, result, true);
}

void Client::OnDeviceIdReply(ServiceCall& call, IValue* error, IValue* result, bool regenerate)
{
    const int32_t number = call.GetTag();
    const auto tell = [&](int32_t status, const char* message, const IAerieProvider::TokenResult* list, int32_t count) {
        for (const StrongPtr<IAerieProviderListener>& listener : ListenerCopy())
        {
            if (regenerate)
                listener->OnRegenerateDeviceId(this, number, status, message, list, count);
            else
                listener->OnLinkDeviceId(this, number, status, message, list, count);
        }
    };
    if (!error->IsNull())
    {
        tell(4, ErrorMessage(error), nullptr, 0);
        return;
    }
    // The texts point into the reply, which outlives the listeners' calls.
    std::vector<IAerieProvider::TokenResult> results;
    IValue* tokens = Member(result, "tokens");
    if (tokens && tokens->IsObject())
    {
        for (uint32_t i = 0; i < tokens->Size(); ++i)
        {
            IValue* name = tokens->GetMemberName(i);
            IValue* value = tokens->GetMemberAt(i);
            if (!name || !name->IsString() || !value)
                continue;
            IAerieProvider::TokenResult entry;
            entry.m_aerieId = name->AsString("");
            if (!regenerate && value->IsString())
            {
                entry.m_authToken = value->AsString("");
                entry.m_newAerieId = entry.m_aerieId;
            }
            else if (regenerate && value->IsObject())
            {
                entry.m_authToken = TextMember(value, "token");
                entry.m_newAerieId = TextMember(value, "aerieId");
            }
            else
                continue;
            results.push_back(entry);
        }
    }
    IValue* invalid = Member(result, "invalid");
    if (invalid && (invalid->IsArray() || invalid->IsObject()))
    {
        for (uint32_t i = 0; i < invalid->Size(); ++i)
        {
            IValue* element = invalid->IsArray() ? invalid->GetAt(i) : invalid->GetMemberAt(i);
            if (!element || !element->IsString())
                continue;
            IAerieProvider::TokenResult entry;
            entry.m_aerieId = element->AsString("");
            entry.m_newAerieId = entry.m_aerieId;
            entry.m_invalid = true;
            results.push_back(entry);
        }
    }
    if (results.empty())
        tell(0, nullptr, nullptr, 0);
    else
        tell(0, nullptr, results.data(), static_cast<int32_t>(results.size()));
}

} // namespace Aerie

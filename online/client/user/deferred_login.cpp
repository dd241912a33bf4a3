#include "online/client/user/deferred_login.h"

#include "online/client/client.h"
#include "online/client/transport/authentication.h"
#include "online/client/transport/service_call.h"

namespace Aerie
{

namespace
{

const uint32_t c_maxAttempts = 20;

} // namespace

DeferredLoginListener::DeferredLoginListener(Client* client, AuthenticationRequest* request, const char* method,
                                             const IValue& params, uint32_t markerClock)
    : m_client(client), m_request(request), m_method(method ? method : ""), m_markerClock(markerClock)
{
    m_params.Assign(params);
}

void DeferredLoginListener::OnSynchronize(User* user, int32_t, const char*)
{
    StrongPtr<DeferredLoginListener> keep(this);
    // A synchronisation asked for while this one runs is refused with "pending sync"; that report is
    // not this one's end, and asking again from it would be refused again at once, burning every
    // attempt before the running one answers.
    if (user->IsSyncInFlight())
        return;
    ++m_attempts;
    if (m_attempts > c_maxAttempts)
    {
        user->RemoveListener(this);
        if (m_request)
            m_request->FailDeferred();
        return;
    }
    // The log's next clock has always passed the marker once it was stamped; what tells that the
    // service has the marker is that no batch stamped at or below it is left.
    if (user->HoldsBatchStampedAtMost(m_markerClock))
    {
        user->Synchronize(true);
        return;
    }
    ServiceCall call("auth", m_method.c_str());
    call.GetParams().PushBack(m_params);
    // Sent once: the parameters hold the password only until then.
    m_params.Assign(JsonValue());
    if (m_request)
        call.Dispatch(m_client, m_request, &AuthenticationRequest::OnReply, user, 0, 0);
    user->RemoveListener(this);
}

} // namespace Aerie

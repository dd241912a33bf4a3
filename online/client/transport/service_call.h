#pragma once

// One call of the online service: a method of a service with positional parameters, posted in the
// request envelope and answered exactly once through its handler. The caller's object may go as
// soon as Dispatch returns: every attempt works on its own copy, and the copies carry the retry
// counters, the handler's reference and the user's weak link from one attempt to the next.

#include <cstdint>
#include <string>

#include "online/client/core/callback.h"
#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"

namespace Aerie
{

class IWebRequest;
class ServiceHost;

// What a call needs of the user it acts for.
class IServiceCallUser : public RefCounted
{
public:
    // Calls for a locked user fail at dispatch with "user locked".
    virtual bool IsLocked() = 0;
    // Forgets the auth token (unless locked) and tells the user's listeners.
    virtual void ClearAuthToken() = 0;
};

class ServiceCall;

// (call, error, result), neither ever a null pointer: success exactly when error->IsNull(). A local
// failure is the text "error", "service unavailable" or "user locked"; otherwise the error is the
// reply's own "error" member, normally [code, text].
using ServiceCallback = Callback<void(ServiceCall&, IValue*, IValue*)>;

class ServiceCall
{
public:
    ServiceCall(const char* service, const char* method);
    ServiceCall(const ServiceCall& other);
    ServiceCall& operator=(const ServiceCall& other);
    ~ServiceCall();

    void CopyFrom(const ServiceCall& other);

    // Positional parameters in the order given; a null text is sent as "". An empty leading token
    // (the user's auth token) marks the call so that it fails at dispatch without being sent.
    void AddParams(const std::string& token, const char* text);
    void AddParams(const std::string& token, const char* first, const char* second);
    void AddParams(const std::string& token, const char* first, const char* second, const char* third);
    void AddParams(const std::string& token, const char* first, const char* second, const IValue& value);
    void AddParams(const std::string& token, const char* first, const char* second, int32_t number, const char* third);
    void AddParams(const std::string& token, const char* first, const char* second, const std::string& third,
                   const std::string& fourth);

    // The only way a call goes out. The handler holds a reference while the call is in flight and
    // `callback` is one of its members. Nothing at all happens without a host, handler or callback.
    template <typename T>
    void Dispatch(ServiceHost* host, T* handler, void (T::*callback)(ServiceCall&, IValue*, IValue*),
                  IServiceCallUser* user, int32_t tag, int32_t retries)
    {
        if (handler == nullptr || callback == nullptr)
            return;
        DispatchTo(host, handler, ServiceCallback(handler, callback), user, tag, retries);
    }

    // The named top-level member of the reply envelope; a shared null before any reply.
    IValue* GetReplyMember(const char* name) const;

    int32_t GetCallNumber() const { return m_callNumber; }
    int32_t GetTag() const { return m_tag; }
    const std::string& GetServiceName() const { return m_service; }
    const std::string& GetMethodName() const { return m_method; }
    const JsonValue& GetParams() const { return m_params; }
    JsonValue& GetParams() { return m_params; }
    int32_t GetRetriesLeft() const { return m_retriesLeft; }
    bool HasMissingToken() const { return m_missingToken; }

private:
    class Attempt;

    void DispatchTo(ServiceHost* host, RefCounted* handler, const ServiceCallback& callback,
                    IServiceCallUser* user, int32_t tag, int32_t retries);
    void Start(ServiceHost* host, RefCounted* handler, const ServiceCallback& callback,
               IServiceCallUser* user);
    void Send(int32_t delay);
    void OnResponse(IWebRequest* request);
    // True when the handler is to hear of the error now; false when the call was sent again.
    bool ApplyErrorPolicy(IValue* error);
    void Complete(IValue* error, IValue* result);
    void Fail(const char* text);
    void AddToken(const std::string& token);
    void AddText(const char* text);

    int32_t m_callNumber = -1;
    int32_t m_tag = 0;
    std::string m_service;
    std::string m_method;
    int32_t m_serverRetries = 0;
    int32_t m_retriesLeft = 0;
    int32_t m_nextDelay = 1;
    JsonValue m_params;
    StrongPtr<JsonValue> m_reply;
    ServiceHost* m_host = nullptr;
    StrongPtr<RefCounted> m_handler;
    ServiceCallback m_callback;
    WeakPtr<IServiceCallUser> m_user;
    bool m_missingToken = false;
    std::string m_deviceId;
};

} // namespace Aerie

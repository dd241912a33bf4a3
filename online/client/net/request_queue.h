#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "online/client/core/callback.h"
#include "online/client/core/ref_counted.h"
#include "online/client/platform/platform.h"

namespace Aerie
{

class Client;

// A send held back until its due time (device clock, whole seconds since 1970): the retry of a
// service call after a delay.
struct DelayedSend
{
    int64_t m_due = 0;
    uint32_t m_length = 0;
    uint8_t* m_body = nullptr;

    DelayedSend(int64_t due, const void* body, uint32_t length);
    ~DelayedSend();
    DelayedSend(const DelayedSend&) = delete;
    DelayedSend& operator=(const DelayedSend&) = delete;
};

using RequestHandler = Callback<void(IWebRequest*)>;

struct PendingRequest
{
    IWebRequest* m_request = nullptr; // one reference held
    RequestHandler m_handler;
};

// Every request of the client waits here until its answer; the client's update polls it once per
// frame. Nothing blocks and nothing runs in the background.
class RequestQueue : public RefCounted
{
public:
    explicit RequestQueue(Client* owner);
    ~RequestQueue() override;

    // Keeps the request (a reference added) with a copy of its handler. A delayed send, when given,
    // belongs to the queue from here on and is sent on the first pass after its due time; otherwise
    // the caller sends the request itself.
    void Add(IWebRequest* request, const RequestHandler& handler, DelayedSend* delayed);

    // One pass: due delayed sends go out; finished requests (state 0 or 2) have their handler called
    // once and leave. Requests a handler adds are polled in the same pass.
    void Update();

    size_t GetPendingCount() const { return m_pending.size(); }

private:
    Client* m_owner;
    std::vector<PendingRequest> m_pending;
    // One reference to each request it keys.
    std::map<IWebRequest*, DelayedSend*> m_delayed;
};

} // namespace Aerie

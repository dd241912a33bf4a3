#include "online/client/net/request_queue.h"

#include "online/client/core/device_clock.h"

#include <cstring>
#include <utility>

namespace Aerie
{

DelayedSend::DelayedSend(int64_t due, const void* body, uint32_t length)
    : m_due(due)
    , m_length(length)
    , m_body(length != 0 ? new uint8_t[length] : nullptr)
{
    if (length != 0)
        std::memcpy(m_body, body, length);
}

DelayedSend::~DelayedSend()
{
    delete[] m_body;
}

RequestQueue::RequestQueue(Client* owner)
    : m_owner(owner)
{
    // Room for a busy frame's requests, so a steady pass never grows the list.
    m_pending.reserve(64);
}

RequestQueue::~RequestQueue()
{
    // Handlers are dropped uncalled: their owners may be gone already.
    for (PendingRequest& entry : m_pending)
    {
        if (entry.m_request != nullptr)
            entry.m_request->Release();
    }
    for (auto& [request, delayed] : m_delayed)
    {
        delete delayed;
        request->Release();
    }
}

void RequestQueue::Add(IWebRequest* request, const RequestHandler& handler, DelayedSend* delayed)
{
    if (request != nullptr)
        request->AddRef();
    m_pending.push_back(PendingRequest{request, handler});
    if (delayed == nullptr)
        return;
    if (request == nullptr)
    {
        delete delayed;
        return;
    }
    auto [at, inserted] = m_delayed.emplace(request, delayed);
    if (inserted)
    {
        request->AddRef();
    }
    else
    {
        // A second delay for the same request replaces the first.
        delete at->second;
        at->second = delayed;
    }
}

void RequestQueue::Update()
{
    const int64_t now = GetDeviceTime();
    // By index: a handler may append, which can move the entries.
    for (size_t i = 0; i < m_pending.size();)
    {
        IWebRequest* request = m_pending[i].m_request;
        if (request == nullptr)
        {
            ++i;
            continue;
        }
        if (!m_delayed.empty())
        {
            const auto found = m_delayed.find(request);
            if (found != m_delayed.end())
            {
                DelayedSend* delayed = found->second;
                if (delayed->m_due < now)
                {
                    request->Send(delayed->m_body, delayed->m_length);
                    delete delayed;
                    m_delayed.erase(found);
                    request->Release();
                }
                ++i;
                continue;
            }
        }
        const int32_t status = request->GetStatus();
        if (status != WEBREQUESTSTATUS_FAILED && status != WEBREQUESTSTATUS_OK)
        {
            ++i;
            continue;
        }
        // Out of the list before the handler runs, so what it adds or finishes cannot meet this entry.
        PendingRequest finished = std::move(m_pending[i]);
        m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i));
        if (finished.m_handler)
            finished.m_handler(request);
        finished.m_handler.Reset();
        request->Release();
    }
    (void)m_owner;
}

} // namespace Aerie

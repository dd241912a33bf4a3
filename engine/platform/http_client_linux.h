#pragma once

#include "engine/platform/http_client.h"
#include "engine/platform/linux/http_transport.h"

#include <cstdint>
#include <vector>

namespace Plinth
{

class HttpResponseLinux : public HttpResponse
{
};

class HttpRequestLinux : public HttpRequest
{
public:
    HttpRequestLinux(const HttpRequest& request, Linux::HttpTransport* transport);
    // A request deleted in flight stops its transfer, so nothing arrives for it later.
    ~HttpRequestLinux() override;

    void Submit() override;
    void CreateResponse() override;

    bool IsDone() const { return m_done; }
    uint64_t GetTransferId() const { return m_transferId; }
    // Takes what the transport delivered for this request's transfer.
    void Finish(Linux::HttpTransportResult&& result);
    // Finishes without the network, from the shared URL cache, when it holds a fresh answer.
    bool FinishFromCache();
    // A GET whose own headers do not refuse stored answers (no-cache) or storing (no-store).
    bool MayAnswerFromCache() const;
    bool MayStoreInCache() const;

private:
    Linux::HttpTransport* m_transport;
    uint64_t m_transferId = 0;
    bool m_done = false;
};

class HttpClientLinux : public HttpClient
{
public:
    ~HttpClientLinux() override;

    void Destroy() override;
    void Update() override;
    void BeginRequest(const HttpRequest& request) override;
    bool HasPendingRequests() override { return !m_requests.empty(); }

private:
    // Declared first so it outlives the requests whose transfers it runs.
    Linux::HttpTransport m_transport;
    std::vector<HttpRequestLinux*> m_requests;
    std::vector<std::pair<uint64_t, Linux::HttpTransportResult>> m_finished;
};

} // namespace Plinth

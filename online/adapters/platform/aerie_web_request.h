#pragma once

// A web request of the online client over the engine's HTTP transport. The platform starts it and
// polls the transport in its Update; a request the client releases before its answer runs to its
// end, because the platform holds a reference while it is in flight.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/linux/http_transport.h"
#include "online/client/core/ref_counted.h"
#include "online/client/platform/platform.h"

namespace Plinth
{

class Aerie_Platform;

class Aerie_WebRequest : public Aerie::IWebRequest
{
public:
    Aerie_WebRequest(Aerie_Platform* platform, std::string url, int32_t mode);
    ~Aerie_WebRequest() override;

    // Refused when a name or value holds a carriage return, line feed or zero byte (a second header
    // could be smuggled in), or the name is empty or holds a colon.
    void SetRequestHeader(const char* name, const char* value) override;
    void Send(const void* body, uint32_t length) override;
    int32_t GetStatus() const override { return m_status; }
    int32_t GetResponseCode() const override { return m_code; }
    const char* GetResponseContentType() const override;
    const char* GetResponseHeader(const char* name) const override;
    uint32_t GetBytesAvailable() const override;
    uint32_t Read(void* buffer, uint32_t size) override;

    // The platform's side.
    uint64_t GetTransferId() const { return m_transferId; }
    void Finish(Linux::HttpTransportResult&& result);

private:
    Aerie::WeakPtr<Aerie_Platform> m_platform;
    std::string m_url;
    int32_t m_mode;
    std::vector<std::pair<std::string, std::string>> m_requestHeaders;
    int32_t m_status = Aerie::WEBREQUESTSTATUS_CREATED;
    int32_t m_code = -1;
    uint64_t m_transferId = 0;
    std::vector<std::pair<std::string, std::string>> m_responseHeaders;
    std::vector<uint8_t> m_body;
    size_t m_read = 0;
};

} // namespace Plinth

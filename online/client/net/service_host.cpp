/*
 * Answers whether a call may go out now and to this address. The first answer compares the derived
 * client's GetServerTime with a stored end time; the second looks at the scheme and then at the
 * host. IsUniverseAllowed adds a log entry to the verdict of IsSecureOrLoopbackUrl, which keeps no
 * state and leaves numeric hosts to IsDottedLoopback.
 */
#include "online/client/net/service_host.h"

#include "online/client/core/log.h"
#include "online/client/platform/platform.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Aerie
{
namespace
{
constexpr uint32_t c_unavailableSeconds = 60;

bool IsDottedLoopback(const std::string& host)
{
    // Four decimal parts of up to three digits, the first 127.
    int parts = 0;
    size_t start = 0;
    // With <=, a trailing dot still gives an empty last part, so "127.0.0.1." is refused.
    while (start <= host.size())
    {
        size_t end = host.find('.', start);
        if (end == std::string::npos)
            end = host.size();
        const std::string part = host.substr(start, end - start);
        if (part.empty() || part.size() > 3)
            return false;
        for (char c : part)
        {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        }
        if (std::atoi(part.c_str()) > 255 || (parts == 0 && part != "127"))
            return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}
} // namespace

ServiceHost::~ServiceHost() = default;

const char* ServiceHost::GetLocale()
{
    IPlatform* platform = GetPlatform();
    const char* locale = platform != nullptr ? platform->GetDeviceProperty(DEVICEPROPERTY_LOCALE) : nullptr;
    return locale != nullptr && locale[0] != '\0' ? locale : "en-US";
}

bool ServiceHost::IsServiceAvailable()
{
    // Marked at 1000, the window ends at 1060: 1059 is refused, 1060 allowed. The initial 0 means
    // available.
    return GetServerTime() >= m_unavailableUntil;
}

void ServiceHost::MarkServiceUnavailable()
{
    m_unavailableUntil = GetServerTime() + c_unavailableSeconds;
}

bool ServiceHost::IsUniverseAllowed(const char* universe)
{
    if (IsSecureOrLoopbackUrl(universe))
        return true;
    const std::string text = universe != nullptr ? universe : "";
    // insert reports true only for a text not yet in the set, which limits the log to once; null
    // counts as "".
    if (m_refusedUniverses.insert(text).second)
        Log("no requests go to %s: only https, or http to this machine, may carry calls", text.c_str());
    return false;
}

bool IsSecureOrLoopbackUrl(const char* url)
{
    if (url == nullptr)
        return false;
    bool secure = false;
    size_t schemeLength = 0;
    if (strncasecmp(url, "https://", 8) == 0)
    {
        secure = true;
        schemeLength = 8;
    }
    else if (strncasecmp(url, "http://", 7) == 0)
    {
        schemeLength = 7;
    }
    else
    {
        return false;
    }
    const char* authority = url + schemeLength;
    const size_t length = std::strcspn(authority, "/?#");
    const std::string hostAndPort(authority, length);
    // Comes before the return for https, so credentials are refused under both schemes. An "@"
    // after the first "/", "?" or "#" does not matter.
    if (hostAndPort.empty() || hostAndPort.find('@') != std::string::npos)
        return false;
    if (secure)
        return true;
    std::string host;
    // An IPv6 host contains colons itself, so cutting at the first ":" would leave only "[".
    if (hostAndPort[0] == '[')
    {
        const size_t close = hostAndPort.find(']');
        if (close == std::string::npos)
            return false;
        host = hostAndPort.substr(0, close + 1);
    }
    else
    {
        host = hostAndPort.substr(0, hostAndPort.find(':'));
    }
    // The whole host must match, so "localhost.example" is refused.
    return strcasecmp(host.c_str(), "localhost") == 0 || host == "[::1]" || IsDottedLoopback(host);
}

} // namespace Aerie

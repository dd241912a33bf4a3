/*
 * Turns a navigation address into a request and back, with one table of names serving both
 * directions. Parsing first checks the scheme, then isolates the name between the scheme and the
 * query or fragment. Parameter lookup repeats the scheme check on its own, so it can be called
 * without parsing the address first.
 */
#include "online/adapters/aerie/aerie_dashboard_bridge.h"

#include "engine/platform/http_url.h"

#include <algorithm>
#include <cstddef>

namespace Plinth
{
namespace
{
constexpr const char c_scheme[] = "aerie-bridge:";

struct Named
{
    const char* name;
    AerieBridgeRequest request;
};
constexpr Named c_requests[] = {
    {"revoke", AerieBridgeRequest::Revoke},
    {"cancel", AerieBridgeRequest::Cancel},
    {"close", AerieBridgeRequest::Close},
    {"log-in", AerieBridgeRequest::LogIn},
};

// Folds only ASCII capitals of the address; the scheme constant has to stay lower case for the
// comparison to hold.
bool HasSchemeNoCase(const std::string& url)
{
    const size_t length = sizeof(c_scheme) - 1;
    if (url.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        char c = url[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != c_scheme[i])
            return false;
    }
    return true;
}
} // namespace

AerieBridgeRequest ParseAerieBridgeNavigation(const std::string& url)
{
    if (!HasSchemeNoCase(url))
        return AerieBridgeRequest::None;
    // The scheme check guarantees that start is at most the length, which compare and
    // find_first_of both accept, so a bare "aerie-bridge:" yields an empty name and ends as
    // Unknown.
    size_t start = sizeof(c_scheme) - 1;
    if (url.compare(start, 2, "//") == 0)
        start += 2;
    size_t end = url.find_first_of("?#", start);
    if (end == std::string::npos)
        end = url.size();
    // "aerie-bridge://revoke/" is how some pages write it.
    if (end > start && url[end - 1] == '/')
        --end;
    for (const Named& named : c_requests)
    {
        if (url.compare(start, end - start, named.name) == 0)
            return named.request;
    }
    return AerieBridgeRequest::Unknown;
}

std::string AerieBridgeParameter(const std::string& url, const char* name)
{
    if (!HasSchemeNoCase(url) || name == nullptr)
        return {};
    const size_t query = url.find_first_of("?#");
    if (query == std::string::npos || url[query] != '?')
        return {};
    const size_t end = std::min(url.find('#', query), url.size());
    const std::string key = std::string(name) + "=";
    // For "aerie-bridge:log-in?a=1&provider=x" the query starts at 19; "a=1" spans 20 to 22, at
    // moves to 24, and the nine characters of "provider=" leave "x" at 33.
    for (size_t at = query + 1; at < end;)
    {
        size_t next = url.find('&', at);
        if (next == std::string::npos || next > end)
            next = end;
        if (url.compare(at, key.size(), key) == 0 && at + key.size() <= next)
        {
            std::string decoded;
            Url::Decode(url.substr(at + key.size(), next - at - key.size()).c_str(), decoded);
            return decoded;
        }
        at = next + 1;
    }
    return {};
}

std::string AerieBridgeAddress(AerieBridgeRequest request)
{
    for (const Named& named : c_requests)
    {
        if (named.request == request)
            return std::string(c_scheme) + named.name;
    }
    return {};
}
} // namespace Plinth

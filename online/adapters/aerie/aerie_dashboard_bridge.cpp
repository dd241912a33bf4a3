#include "online/adapters/aerie/aerie_dashboard_bridge.h"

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
};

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

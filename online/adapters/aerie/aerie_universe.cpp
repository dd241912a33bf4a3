#include "online/adapters/aerie/aerie_universe.h"

#include <cstddef>

namespace Plinth
{
namespace
{

bool StartsWithNoCase(const std::string& text, const char* prefix, size_t& length)
{
    length = 0;
    while (prefix[length] != '\0')
    {
        if (length >= text.size())
            return false;
        char c = text[length];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[length])
            return false;
        ++length;
    }
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Four plain decimal octets, the first 127. The resolver would also take "127.1", "0x7f.0.0.1" or
// "0177.0.0.1", which are refused so that what is checked is what is connected to.
bool IsLoopbackAddress(const std::string& host)
{
    size_t at = 0;
    for (int octet = 0; octet < 4; ++octet)
    {
        if (octet > 0)
        {
            if (at >= host.size() || host[at] != '.')
                return false;
            ++at;
        }
        const size_t start = at;
        int value = 0;
        while (at < host.size() && IsDigit(host[at]) && at - start < 3)
            value = value * 10 + (host[at++] - '0');
        const size_t digits = at - start;
        if (digits == 0 || value > 255 || (digits > 1 && host[start] == '0'))
            return false;
        if (octet == 0 && value != 127)
            return false;
    }
    return at == host.size();
}

bool IsPort(const std::string& port)
{
    if (port.empty() || port.size() > 5 || port[0] == '0')
        return false;
    long value = 0;
    for (char c : port)
    {
        if (!IsDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= 65535;
}

// Letters, digits, '-' and '.', as a DNS name is written.
bool IsHostName(const std::string& host)
{
    if (host.empty() || host.front() == '.' || host.front() == '-')
        return false;
    for (char c : host)
    {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !IsDigit(c) && c != '-' && c != '.')
            return false;
    }
    return true;
}

AerieUniverse Refuse(const char* reason)
{
    AerieUniverse result;
    result.m_check = AerieUniverseCheck::Refused;
    result.m_reason = reason;
    return result;
}

// The parts of an address the provider may talk to; null when it is one, else why not. A query
// or fragment ends the authority; allowQuery refuses neither.
const char* CheckAddress(const std::string& url, bool allowQuery, bool& secure, std::string& host,
                         std::string& port)
{
    for (char c : url)
    {
        // Control bytes would reach the request line; spaces and the rest are not in an address.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || c == '\\')
            return "the address holds a character no address has";
    }
    size_t schemeLength = 0;
    secure = true;
    if (!StartsWithNoCase(url, "https://", schemeLength))
    {
        secure = false;
        if (!StartsWithNoCase(url, "http://", schemeLength))
            return "neither https nor http";
    }
    const size_t authorityEnd = url.find_first_of("/?#", schemeLength);
    const std::string authority = url.substr(
        schemeLength, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - schemeLength);
    if (!allowQuery && url.find_first_of("?#") != std::string::npos)
        return "the address has a query or fragment";
    // Credentials in the address would be logged and sent; "user@host" also hides the real host.
    if (authority.find('@') != std::string::npos)
        return "the address carries credentials";
    host = authority;
    port.clear();
    const size_t colon = authority.find(':');
    if (colon != std::string::npos)
    {
        port = authority.substr(colon + 1);
        if (!IsPort(port))
            return "the port is not a port number";
        host = authority.substr(0, colon);
    }
    if (!IsHostName(host))
        return "the host is not a host name or address";
    if (!secure && !IsLoopbackAddress(host))
        return "plain http is only for 127.0.0.0/8";
    return nullptr;
}

} // namespace

AerieUniverse CheckAerieUniverse(const std::string& url)
{
    if (url.empty())
        return {};
    bool secure = true;
    std::string host;
    std::string port;
    // The client adds service names after the universe: a query or fragment would swallow them.
    if (const char* reason = CheckAddress(url, false, secure, host, port))
        return Refuse(reason);

    AerieUniverse result;
    result.m_check = AerieUniverseCheck::Accepted;
    result.m_url = url;
    if (result.m_url.back() != '/')
        result.m_url += '/';
    return result;
}

std::string AerieTrustedOrigin(const std::string& url)
{
    bool secure = true;
    std::string host;
    std::string port;
    if (url.empty() || CheckAddress(url, true, secure, host, port) != nullptr)
        return {};
    std::string origin = secure ? "https://" : "http://";
    for (char c : host)
        origin += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (!port.empty())
        origin += ":" + port;
    return origin;
}

const std::string& ChooseAerieUniverse(const std::string& option, const std::string& setting,
                                       const std::string& remote)
{
    if (!option.empty())
        return option;
    if (!setting.empty())
        return setting;
    return remote;
}

} // namespace Plinth

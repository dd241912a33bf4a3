#pragma once

#include <string>
#include <string_view>

namespace Plinth
{
namespace Linux
{
// The first IPv4 "nameserver" line of a resolver configuration text. The DNS client only speaks
// IPv4, so IPv6 servers are passed over. False (address untouched) when there is none.
bool FindFirstIPv4Nameserver(std::string_view configText, std::string& address);

// The same, read from a file (normally "/etc/resolv.conf"); false when it cannot be read.
bool ReadFirstIPv4Nameserver(const char* path, std::string& address);
} // namespace Linux
} // namespace Plinth

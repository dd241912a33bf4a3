#pragma once

// Which universe the provider may talk to. Every build shares the wire cipher's key, so over plain
// http anyone on the path reads tokens and data: a universe is used only over https (the transport
// verifies the certificate) or over http to this machine's loopback block 127.0.0.0/8, where the
// tests' service runs. Anything else keeps the game offline.

#include <cstdint>
#include <string>

namespace Plinth
{

enum class AerieUniverseCheck : uint8_t
{
    // No universe: offline, nothing to log.
    Empty,
    // Usable; the normalised address ends in "/".
    Accepted,
    // Refused: offline, and the reason is logged.
    Refused,
};

struct AerieUniverse
{
    AerieUniverseCheck m_check = AerieUniverseCheck::Empty;
    // The address the client gets (Accepted only).
    std::string m_url;
    // Why it was refused; never the address itself, which may carry what the player must not see
    // in a log.
    const char* m_reason = "";
};

AerieUniverse CheckAerieUniverse(const std::string& url);

// "https://host[:port]" or "http://127.x.y.z[:port]", scheme and host in lower case, of an address
// that passes the universe's checks (a query or fragment allowed); empty for any other. Two pages
// of one origin answer the same text.
std::string AerieTrustedOrigin(const std::string& url);

// The universe a run uses: the developer option, else the build's setting, else the remote
// configuration's, each only when not empty.
const std::string& ChooseAerieUniverse(const std::string& option, const std::string& setting,
                                       const std::string& remote);

} // namespace Plinth

#pragma once

// What the dashboard's page asks of the game: it navigates to "aerie-bridge:<request>" (the scheme
// in any case, optionally "//" before the request, and a query or fragment after it, which are
// ignored, but for the parameters a request reads). The request names are lower case as the page
// writes them.

#include <cstdint>
#include <string>

namespace Plinth
{
enum class AerieBridgeRequest : uint8_t
{
    // Not a bridge address: the page loads it as any other.
    None,
    // A bridge address naming no request the game knows: ignored.
    Unknown,
    // Sign the default user out of the services it is linked to.
    Revoke,
    // End the sign-in in flight.
    Cancel,
    // The page is done: it closes.
    Close,
    // Sign the player in with a social network: the query's "provider" names the game's provider
    // of it ("log-in?provider=Provider_Facebook").
    LogIn,
};

AerieBridgeRequest ParseAerieBridgeNavigation(const std::string& url);

// The decoded value of the query parameter of that name in a bridge address; empty when absent.
std::string AerieBridgeParameter(const std::string& url, const char* name);

// The address a page uses for the request; empty for None and Unknown.
std::string AerieBridgeAddress(AerieBridgeRequest request);
} // namespace Plinth

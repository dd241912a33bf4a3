#pragma once

// The pages web view tests load from the HTTP peer: one that arrives, and one for each way a page
// fails (a 404, a reset connection, a server that never answers).

#include "tests/peers/http_peer.h"

namespace Plinth
{
namespace Testing
{
inline void ServeWebViewPages(Peers::HttpPeer& peer)
{
    peer.SetFile("/page", "<html>page</html>", "text/html");
    peer.SetFile("/missing", "", "text/html");
    peer.SetFault("/missing", Peers::HttpPeer::Fault::Status, 404);
    peer.SetFile("/reset", "x", "text/html");
    peer.SetFault("/reset", Peers::HttpPeer::Fault::Reset);
    peer.SetFile("/stall", "x", "text/html");
    peer.SetFault("/stall", Peers::HttpPeer::Fault::Stall);
}
} // namespace Testing
} // namespace Plinth

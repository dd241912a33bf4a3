#pragma once

// What the tests of the whole program against the loopback service share: the service's options
// for a test's folder, and the guest account the program logged in as.

#include "tests/peers/online/online_peer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ProgramPeer
{
// The loopback service's options for a test's folder, serving the static set given and signing
// with the build's key file.
inline Peers::OnlinePeerOptions Options(const std::filesystem::path& folder,
                                        const std::filesystem::path& staticSource,
                                        const std::filesystem::path& signingKey)
{
    std::ifstream key(signingKey, std::ios::binary);
    std::ostringstream pem;
    pem << key.rdbuf();
    Peers::OnlinePeerOptions options;
    options.m_stateDir = (folder / "peer").string();
    options.m_signingKeyPem = pem.str();
    options.m_lifetime = std::chrono::seconds(600);
    options.m_staticSource = staticSource.string();
    return options;
}

// The id the online provider logged for the guest's account; empty when none.
inline std::string GuestAccount(const std::string& output)
{
    const std::string marker = "Provider_Aerie: guest ";
    const size_t at = output.find(marker);
    if (at == std::string::npos)
        return {};
    const size_t start = at + marker.size();
    return output.substr(start, output.find(' ', start) - start);
}
} // namespace ProgramPeer

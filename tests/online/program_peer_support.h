#pragma once

// What the tests of the whole program against the loopback online service share: the service's
// options for a test's folder, and the guest's account as the program logs it.

#include "tests/peers/online/online_peer.h"
#include "tests/run_program.h"

#include <chrono>
#include <filesystem>
#include <string>

// The id the provider logged for the guest's account; empty when none.
inline std::string GuestAccount(const std::string& output)
{
    const std::string marker = "Provider_Aerie: guest ";
    const size_t at = output.find(marker);
    if (at == std::string::npos)
        return {};
    const size_t start = at + marker.size();
    return output.substr(start, output.find(' ', start) - start);
}

// The loopback service's options for a test's folder, serving the static set given. The test
// program defines AERIE_SIGNING_KEY, the file of the key the set is signed with.
inline Peers::OnlinePeerOptions PeerOptions(const std::filesystem::path& folder,
                                            const std::filesystem::path& staticSource)
{
    Peers::OnlinePeerOptions options;
    options.m_stateDir = (folder / "peer").string();
    options.m_signingKeyPem = ReadText(AERIE_SIGNING_KEY);
    options.m_lifetime = std::chrono::seconds(600);
    options.m_staticSource = staticSource.string();
    return options;
}

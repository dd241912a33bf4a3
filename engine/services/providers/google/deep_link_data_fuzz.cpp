// Feeds any bytes as a deep-link id to the Google deep-link service's reading of it.

#include "engine/services/providers/google/google_deep_link_service.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
int s_heard = 0;
bool s_badSource = false;

void Heard(Plinth::DeepLinkOptions options)
{
    ++s_heard;
    // A delivery carries the source mark and at least one whitelisted pair, so fewer than two
    // parameters is as wrong as a missing mark.
    const auto found = options.m_parameters.find("originalSource");
    if (found == options.m_parameters.end() || found->second != "google_request" || options.m_parameters.size() < 2)
        s_badSource = true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Plinth::GoogleDeepLinkService s_service(nullptr);
    // The static initialiser registers the receiver once, however many inputs one process runs; a
    // single receiver is why more than one delivery per id traps.
    static const bool s_listening = [] {
        s_service.SetDeepLinkActionCallback(Plinth::Delegate<void(Plinth::DeepLinkOptions)>(&Heard));
        return true;
    }();
    (void)s_listening;
    const std::string id(reinterpret_cast<const char*>(data), size);
    s_heard = 0;
    s_service.ProcessDeepLinkData(id.c_str());
    if (s_heard > 1 || s_badSource)
        __builtin_trap();
    // Percent decoding shortens and Base64 makes three bytes of four letters, so the text cannot
    // outgrow the id.
    const std::string text = Plinth::GoogleDeepLinkService::DecodeDeepLinkId(id.c_str());
    if (text.size() > size)
        __builtin_trap();
    return 0;
}

// The purchase promotion's outside inputs over arbitrary bytes: the ad's promotion id becoming the
// completion file's name, the server's answer becoming the address to open, and the build's secret
// text. Up to the first zero byte is the id; the rest is the answer and the secret.

#include "game/economy/native_ad_screen.h"

#include "engine/platform/linux/open_url.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
bool Plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

void CheckFileName(const std::string& id)
{
    const std::string name = NativeAdScreen::IapPromoCompletedFileName(id);
    const std::string prefix = "iap_promo_completed";
    if (name.size() != prefix.size() + id.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".txt") != 0)
        __builtin_trap();
    // Nothing of the id may leave the save mount's own folder.
    for (size_t i = prefix.size(); i < name.size() - 4; ++i)
        if (!Plain(name[i]))
            __builtin_trap();
}

void CheckAddress(const std::string& body)
{
    std::string address;
    if (!NativeAdScreen::PromotionAddress(body, address))
        return;
    if (body.find(address) == std::string::npos)
        __builtin_trap();
    if (strncasecmp(address.c_str(), "http://", 7) != 0 && strncasecmp(address.c_str(), "https://", 8) != 0)
        __builtin_trap();
    for (char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) == 0x7F)
            __builtin_trap();
    if (!Plinth::Linux::IsOpenableUrl(address.c_str()))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string id = input.substr(0, split);
    const std::string body = split == std::string::npos ? std::string() : input.substr(split + 1);
    CheckFileName(id);
    CheckAddress(body);
    CheckAddress(input);
    unsigned char secret[32];
    const std::string text = body.substr(0, body.find('\0'));
    if (NativeAdScreen::ParsePromotionSecret(text.c_str(), secret) && text.size() != 64)
        __builtin_trap();
    return 0;
}

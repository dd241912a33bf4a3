/*
 * Picks the web addresses for the game's pages out of the online settings. The four public getters
 * pass their member name and built-in page to one helper, which returns the configured address if
 * it is a string that passes the address check, and the built-in page otherwise. No state is kept,
 * so each call reads the tree it is given.
 */
#include "game/economy/game_links.h"

#include <cstring>

namespace GameLinks
{
namespace
{
constexpr const char* c_scheme = "https://";
constexpr size_t c_longestAddress = 2048;

std::string Link(const Json::Value& settings, const char* name, const char* fallback)
{
    if (!settings.isObject())
        return fallback;
    const Json::Value& links = settings["links"];
    if (!links.isObject() || !links[name].isString())
        return fallback;
    const std::string address = links[name].asString();
    return IsSafeWebAddress(address) ? address : fallback;
}
} // namespace

bool IsSafeWebAddress(const std::string& address)
{
    const size_t schemeLength = std::strlen(c_scheme);
    if (address.size() > c_longestAddress || address.compare(0, schemeLength, c_scheme) != 0)
        return false;
    for (const char c : address)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || std::strchr("\"'<>\\`{}|^@", c) != nullptr)
            return false;
    }
    // A host: something before the path, the query or the fragment begins.
    const size_t host = address.find_first_of("/?#", schemeLength);
    return host != schemeLength && address.size() > schemeLength;
}

std::string PrivacyPageUrl(const Json::Value& settings)
{
    return Link(settings, "privacy", c_defaultPrivacyPage);
}

std::string ReviewPageUrl(const Json::Value& settings)
{
    return Link(settings, "review", c_defaultReviewPage);
}

std::string ShareLinkUrl(const Json::Value& settings)
{
    return Link(settings, "share", c_defaultSharePage);
}

std::string PictureLinkUrl(const Json::Value& settings)
{
    return Link(settings, "picture", c_defaultPicture);
}
} // namespace GameLinks

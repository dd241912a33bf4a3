#pragma once

#include <json/value.h>

#include <string>

// The maker's web pages the game opens in the browser: the privacy policy (from the settings
// screen) and the store's review page (from the rating prompt). Their addresses are online
// settings ("links" "privacy" and "links" "review"), so they can move without a release. What
// arrives there is outside input about to be handed to the system's browser, so only a plain
// https address is taken; anything else, or nothing, gives the built-in page.
namespace GameLinks
{
constexpr const char* c_defaultPrivacyPage = "https://www.corvane.example/grave-runner/privacy";
constexpr const char* c_defaultReviewPage = "https://www.corvane.example/grave-runner/review";
// The legacy end screen's posts: the game's page they link to and the picture they show
// ("links" "share" and "links" "picture").
constexpr const char* c_defaultSharePage = "https://www.corvane.example/grave-runner";
constexpr const char* c_defaultPicture = "https://www.corvane.example/grave-runner/icon.png";

// An https address with a host, at most 2048 bytes of printable ASCII without blanks, quotes,
// angle brackets, backslashes, braces or a user part ("@", which can dress one host as another).
bool IsSafeWebAddress(const std::string& address);

// From the merged online settings tree (AerieSettingsManager::GetSettingsJson); any tree, null
// included, is read safely.
std::string PrivacyPageUrl(const Json::Value& settings);
std::string ReviewPageUrl(const Json::Value& settings);
std::string ShareLinkUrl(const Json::Value& settings);
std::string PictureLinkUrl(const Json::Value& settings);
} // namespace GameLinks

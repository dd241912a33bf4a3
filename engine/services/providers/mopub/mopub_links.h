#pragma once

// What the MoPub delegate reads out of ad content: the link of an ad's HTML, the App Store id in a
// URL and the parameters of a link's query. The content comes from the network, so each is a
// bounded scan: at most c_maxHtmlScan bytes of HTML are looked at, and no step backtracks.

#include <cstddef>
#include <map>
#include <string>

namespace Plinth
{
namespace MoPubLinks
{
constexpr size_t c_maxHtmlScan = 64 * 1024;

// The pattern the link is found by, as the log lines name it.
extern const char* const c_linkPattern;

// The href of the first complete `<a ... href="LINK" ...>...</a>` on one line; false, with the
// no-match line logged, when there is none.
bool GetURLFromHTMLContent(const std::string& html, std::string& url);
// The digits after the first "id" that digits follow, 1 to 19 of them; false otherwise.
bool GetAppStoreIDFromURL(const std::string& url, std::string& id);
// The URL's query (after "?", before "#") split at "&", each part at its first "=": the first
// piece is the key, the rest the value; parts without "=" are skipped, later keys replace earlier.
// With `decodeAmpersands`, every "&amp;" first becomes "&".
void ReadQueryParameters(const std::string& url, bool decodeAmpersands, std::map<std::string, std::string>& out);
} // namespace MoPubLinks
} // namespace Plinth

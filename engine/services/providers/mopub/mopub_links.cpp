#include "engine/services/providers/mopub/mopub_links.h"

#include "engine/platform/platform_log.h"

#include <algorithm>

namespace Plinth
{
namespace MoPubLinks
{
const char* const c_linkPattern = "<a[^>]+href=\"(.*?)\"[^>]*>.*?</a>";

namespace
{
// The first position at or after `from` where `what` starts, within [0, end) and on the line
// `from` lies on; npos for none.
size_t FindOnLine(const std::string& text, size_t end, size_t from, const char* what)
{
    const size_t length = std::char_traits<char>::length(what);
    for (size_t at = from; at + length <= end; ++at)
    {
        if (text[at] == '\n' || text[at] == '\r')
            return std::string::npos;
        if (text.compare(at, length, what) == 0)
            return at;
    }
    return std::string::npos;
}
} // namespace

bool GetURLFromHTMLContent(const std::string& html, std::string& url)
{
    const size_t end = std::min(html.size(), c_maxHtmlScan);
    // A tag is looked at once: an "<a" inside a tag already looked at finds the same href and the
    // same end, so the scan moves on past the tag.
    size_t at = 0;
    while (at + 2 <= end)
    {
        const size_t open = html.find("<a", at);
        if (open == std::string::npos || open + 2 >= end)
            break;
        // "[^>]+": at least one character, and the tag ends at the first ">"; the last href in it.
        size_t tagEnd = open + 2;
        while (tagEnd < end && html[tagEnd] != '>' && html[tagEnd] != '\n' && html[tagEnd] != '\r')
            ++tagEnd;
        if (tagEnd >= end || html[tagEnd] != '>')
        {
            at = tagEnd;
            continue;
        }
        size_t href = std::string::npos;
        for (size_t look = open + 3; look + 6 <= tagEnd; ++look)
            if (html.compare(look, 6, "href=\"") == 0)
                href = look;
        if (href != std::string::npos)
        {
            const size_t start = href + 6;
            const size_t quote = html.find('"', start);
            // The link and what follows it to "</a>" stay on one line.
            if (quote != std::string::npos && quote < end)
            {
                const size_t close = html.find('>', quote);
                const bool sameLine = std::none_of(html.begin() + static_cast<std::ptrdiff_t>(start),
                                                   html.begin() + static_cast<std::ptrdiff_t>(quote),
                                                   [](char c) { return c == '\n' || c == '\r'; });
                if (sameLine && close != std::string::npos && close < end &&
                    FindOnLine(html, end, close + 1, "</a>") != std::string::npos)
                {
                    url = html.substr(start, quote - start);
                    return true;
                }
            }
        }
        at = tagEnd + 1;
    }
    PlatformLog((std::string("Error getting url from html content: no match found for regex - ") + c_linkPattern).c_str());
    return false;
}

bool GetAppStoreIDFromURL(const std::string& url, std::string& id)
{
    for (size_t at = 0; at + 2 < url.size(); ++at)
    {
        if (url[at] != 'i' || url[at + 1] != 'd' || url[at + 2] < '0' || url[at + 2] > '9')
            continue;
        size_t digits = at + 2;
        while (digits < url.size() && url[digits] >= '0' && url[digits] <= '9')
            ++digits;
        const size_t count = digits - (at + 2);
        // An id that does not fit a store's 64-bit number is not one.
        if (count > 19)
            return false;
        id = url.substr(at + 2, count);
        return true;
    }
    return false;
}

void ReadQueryParameters(const std::string& url, bool decodeAmpersands, std::map<std::string, std::string>& out)
{
    const size_t question = url.find('?');
    if (question == std::string::npos)
        return;
    const size_t hash = url.find('#', question);
    std::string query = url.substr(question + 1, hash == std::string::npos ? std::string::npos : hash - question - 1);
    if (decodeAmpersands)
    {
        std::string decoded;
        decoded.reserve(query.size());
        for (size_t at = 0; at < query.size();)
        {
            if (query.compare(at, 5, "&amp;") == 0)
            {
                decoded += '&';
                at += 5;
            }
            else
                decoded += query[at++];
        }
        query.swap(decoded);
    }
    size_t start = 0;
    while (start <= query.size())
    {
        size_t amp = query.find('&', start);
        if (amp == std::string::npos)
            amp = query.size();
        const std::string part = query.substr(start, amp - start);
        const size_t equals = part.find('=');
        if (equals != std::string::npos)
            out[part.substr(0, equals)] = part.substr(equals + 1);
        start = amp + 1;
    }
}
} // namespace MoPubLinks
} // namespace Plinth

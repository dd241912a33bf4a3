/*
 * Answers native ad requests from the sandbox's house ads and logs what becomes of them. A start
 * asks for an ad, and its answer is turned into a content object holding its own copies of the
 * wanted assets, or into an error text. The content then counts its impressions and clicks,
 * whereas the conversion tracker logs an id once.
 */
#include "engine/platform/kits/ads/native_ad_request.h"

#include "engine/platform/kits/ads/ads_sandbox.h"

#include <algorithm>

namespace Plinth
{
namespace Kits
{
namespace Ads
{
void NativeAdContent::TrackImpression()
{
    ++m_impressions;
    AdsSandbox::Get().Log(AdKind::Native, m_adUnitId, "impression");
}

void NativeAdContent::TrackClick()
{
    ++m_clicks;
    AdsSandbox::Get().Log(AdKind::Native, m_adUnitId, "click");
}

NativeAdRequest::~NativeAdRequest()
{
    // The waiting answer captures this and must not run after the request is destroyed.
    if (m_ticket != 0)
        AdsSandbox::Get().Cancel(m_ticket);
}

void NativeAdRequest::StartWithCompletionHandler(Completion completion)
{
    AdsSandbox& sandbox = AdsSandbox::Get();
    if (m_ticket != 0)
        sandbox.Cancel(m_ticket);
    m_ticket = sandbox.Request(AdKind::Native, m_adUnitId, [this, completion](const HouseAd* ad) {
        // Cleared before the completion runs, so the handler may start the same request again
        // without cancelling an answered ticket.
        m_ticket = 0;
        if (ad == nullptr)
        {
            if (completion)
                completion(*this, nullptr, "No ad found for the ad unit " + m_adUnitId);
            return;
        }
        // Only the assets asked for are handed out; an empty list asks for all of them.
        const std::pair<const char*, const std::string*> assets[] = {
            {"title", &ad->title},      {"text", &ad->text},         {"ctatext", &ad->callToAction},
            {"mainimage", &ad->image}, {"iconimage", &ad->icon},
        };
        std::map<std::string, std::string> properties;
        // An asset the ad lacks gets no entry, not an empty one. Asking for title and iconimage
        // from an ad without an icon gives a map with title alone; a name not in the table is
        // ignored.
        for (const auto& [name, value] : assets)
            if (!value->empty() &&
                (m_assets.empty() || std::find(m_assets.begin(), m_assets.end(), name) != m_assets.end()))
                properties[name] = *value;
        if (completion)
            completion(*this, std::make_shared<NativeAdContent>(m_adUnitId, std::move(properties), ad->link), "");
    });
}

ConversionTracker& ConversionTracker::SharedConversionTracker()
{
    static ConversionTracker s_tracker;
    return s_tracker;
}

void ConversionTracker::ReportApplicationOpenForApplicationID(const std::string& applicationId)
{
    // Later reports of the same id leave no second log line.
    if (HasReported(applicationId))
        return;
    m_reported.push_back(applicationId);
    AdsSandbox::Get().Log("conversion", applicationId, "open");
}

bool ConversionTracker::HasReported(const std::string& applicationId) const
{
    return std::find(m_reported.begin(), m_reported.end(), applicationId) != m_reported.end();
}
} // namespace Ads
} // namespace Kits
} // namespace Plinth

#pragma once

// Native ads as the ad network's client hands them out: a request for an ad unit with the assets
// it wants, answered once with the ad's content (its properties by name, text and image URLs, and
// its default action URL) or an error. The content records impressions and clicks. Also the
// client's conversion tracker. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
namespace Ads
{
class NativeAdContent
{
public:
    NativeAdContent(std::string adUnitId, std::map<std::string, std::string> properties, std::string defaultActionUrl)
        : m_adUnitId(std::move(adUnitId)), m_properties(std::move(properties)),
          m_defaultActionUrl(std::move(defaultActionUrl))
    {
    }

    const std::map<std::string, std::string>& GetProperties() const { return m_properties; }
    const std::string& GetDefaultActionUrl() const { return m_defaultActionUrl; }
    void TrackImpression();
    void TrackClick();
    int GetImpressionCount() const { return m_impressions; }
    int GetClickCount() const { return m_clicks; }

private:
    std::string m_adUnitId;
    std::map<std::string, std::string> m_properties;
    std::string m_defaultActionUrl;
    int m_impressions = 0;
    int m_clicks = 0;
};

class NativeAdRequest
{
public:
    // The content, or null and the error's description.
    using Completion =
        std::function<void(NativeAdRequest& request, std::shared_ptr<NativeAdContent> content, const std::string& error)>;

    explicit NativeAdRequest(std::string adUnitId) : m_adUnitId(std::move(adUnitId)) {}
    NativeAdRequest(const NativeAdRequest&) = delete;
    NativeAdRequest& operator=(const NativeAdRequest&) = delete;
    // A request that goes unanswered answers nothing.
    ~NativeAdRequest();

    const std::string& GetAdUnitId() const { return m_adUnitId; }
    void SetDesiredAssets(std::vector<std::string> assets) { m_assets = std::move(assets); }
    // Answers once, after the sandbox's delay; a second start replaces the first.
    void StartWithCompletionHandler(Completion completion);

private:
    std::string m_adUnitId;
    std::vector<std::string> m_assets;
    uint64_t m_ticket = 0;
};

class ConversionTracker
{
public:
    static ConversionTracker& SharedConversionTracker();
    // Tells the network the application opened, once per process for each id.
    void ReportApplicationOpenForApplicationID(const std::string& applicationId);
    bool HasReported(const std::string& applicationId) const;

private:
    std::vector<std::string> m_reported;
};
} // namespace Ads
} // namespace Kits
} // namespace Plinth

/*
 * Bridges interstitial requests to the Chartboost client. A request reports at once when an
 * interstitial is already cached, starts a cache when it is not, and is merely marked as waiting
 * while the client has not started; ResumeWaitingRequest then repeats it. The result of a cache
 * arrives through the Chartboost delegate, which finds the instance through GetCurrent. Before a
 * load is reported, the hashed device id is handed to the client as its custom id.
 */
#include "engine/services/providers/chartboost/chartboost_custom_event.h"

#include "engine/core/security_sha.h"
#include "engine/platform/device_properties.h"
#include "engine/platform/kits/ads/ads_sandbox.h"
#include "engine/platform/kits/ads/rewarded_video_client.h"

#include <cstring>

namespace Plinth
{
namespace
{
// Does not own the instance: the constructor overwrites the pointer and the destructor clears it.
Provider_ChartboostInterstitialCustomEvent*& Current()
{
    static Provider_ChartboostInterstitialCustomEvent* s_current = nullptr;
    return s_current;
}

std::string& StoredCustomId()
{
    static std::string s_id;
    return s_id;
}
} // namespace

void HashedDeviceIdHex(std::string& out)
{
    DeviceProperties* properties = DeviceProperties::m_instance;
    const char* id = properties != nullptr ? properties->GetProperty(DeviceProperties::ADVERTISER_ID) : nullptr;
    // This platform has no advertiser id: the hash is of the empty text.
    if (id == nullptr)
        id = "";
    unsigned char digest[32];
    Security::SHA256 hash;
    hash.Begin();
    hash.HashData(reinterpret_cast<const unsigned char*>(id), static_cast<unsigned int>(std::strlen(id)));
    hash.End(digest);
    static const char c_digits[] = "0123456789abcdef";
    out.clear();
    // Each byte gives two digits, high half first: 0xa7 becomes "a7", so the 32 bytes make 64
    // characters.
    for (unsigned char byte : digest)
    {
        out += c_digits[byte >> 4];
        out += c_digits[byte & 0x0f];
    }
}

std::string SetChartboostCustomId()
{
    HashedDeviceIdHex(StoredCustomId());
    Kits::Ads::RewardedVideoClient::SetCustomId(StoredCustomId());
    return StoredCustomId();
}

Provider_ChartboostInterstitialCustomEvent::Provider_ChartboostInterstitialCustomEvent()
{
    Current() = this;
}

Provider_ChartboostInterstitialCustomEvent::~Provider_ChartboostInterstitialCustomEvent()
{
    // A newer instance may have taken the place: it stays current, or its load never reports.
    if (Current() == this)
        Current() = nullptr;
}

std::unique_ptr<Kits::Ads::InterstitialCustomEvent> Provider_ChartboostInterstitialCustomEvent::Create()
{
    return std::make_unique<Provider_ChartboostInterstitialCustomEvent>();
}

Provider_ChartboostInterstitialCustomEvent* Provider_ChartboostInterstitialCustomEvent::GetCurrent()
{
    return Current();
}

void Provider_ChartboostInterstitialCustomEvent::RequestInterstitialWithCustomEventInfo(
    const std::map<std::string, std::string>&)
{
    using Kits::Ads::RewardedVideoClient;
    // The client ignores a cache asked before its start, so the load would never report.
    m_waitingForStart = !RewardedVideoClient::IsStarted();
    if (m_waitingForStart)
        return;
    if (!RewardedVideoClient::HasInterstitial(RewardedVideoClient::c_defaultLocation))
    {
        // No report is made here; it follows from DidCacheInterstitial or
        // DidFailToLoadInterstitial once the client answers.
        RewardedVideoClient::CacheInterstitial(RewardedVideoClient::c_defaultLocation);
        return;
    }
    SetChartboostCustomId();
    if (GetDelegate() != nullptr)
        GetDelegate()->InterstitialCustomEventDidLoadAd(*this);
}

void Provider_ChartboostInterstitialCustomEvent::ResumeWaitingRequest()
{
    Provider_ChartboostInterstitialCustomEvent* current = Current();
    // The repeated request works out the waiting flag again, so a second call finds it false and
    // does nothing once the client runs. The info map is empty because the request does not read
    // it.
    if (current != nullptr && current->m_waitingForStart)
        current->RequestInterstitialWithCustomEventInfo({});
}

void Provider_ChartboostInterstitialCustomEvent::ShowInterstitialFromRootViewController()
{
    // The delegate hears of the appearance and the impression is counted before the client is
    // asked to show.
    if (GetDelegate() != nullptr)
        GetDelegate()->InterstitialCustomEventWillAppear(*this);
    TrackImpression();
    Kits::Ads::RewardedVideoClient::ShowInterstitial(Kits::Ads::RewardedVideoClient::c_defaultLocation);
}

void Provider_ChartboostInterstitialCustomEvent::TrackImpression()
{
    if (m_impressionTracked)
        return;
    m_impressionTracked = true;
    Kits::Ads::AdsSandbox::Get().Log(Kits::Ads::AdKind::Interstitial, c_className, "impression");
}

void Provider_ChartboostInterstitialCustomEvent::TrackClick()
{
    if (m_clickTracked)
        return;
    m_clickTracked = true;
    Kits::Ads::AdsSandbox::Get().Log(Kits::Ads::AdKind::Interstitial, c_className, "click-tracked");
}
} // namespace Plinth

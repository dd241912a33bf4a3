/*
 * Declares a rewarded-video service that counts its own updates before the client starts, and a
 * process-wide backend that holds the ad spaces and the client's delegate. Queries and shows go
 * from the service to the backend, which finds a space by name; client notifications come back
 * through the delegate. The provider owns the service, while the backend keeps a plain pointer to
 * it. Backend state therefore outlives a service and has to be cleared separately before a new
 * start.
 */
#pragma once

// The Chartboost provider: one rewarded-video service over the ads kit's rewarded-video client,
// started after a delay of updates, and the interstitial custom event through which the MoPub
// provider's full-screen ads may be served by the same client. Main thread only.

#include "engine/platform/kits/ads/rewarded_video_client.h"
#include "engine/services/service.h"
#include "engine/services/service_interfaces.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TiXmlElement;

namespace Plinth
{
class ServiceManagerBackend;
class VideoAd;

struct ChartboostReward
{
    std::string id;
    std::string name;
    // Zero means no amount was given. FillRewardData turns only a positive amount into text: 25
    // gives "25", while 0 and -3 give an empty string.
    int32_t amount = 0;
};

class RewardedAdvertisingService_Chartboost : public IRewardedAdvertisingService
{
public:
    // Counted in updates, not in time: at 60 updates a second it is one minute. It applies when
    // the configuration gives no delay.
    static constexpr int32_t c_defaultStartDelay = 3600;

    RewardedAdvertisingService_Chartboost() = default;
    ~RewardedAdvertisingService_Chartboost() override;

    bool Initialise() override;
    void PostInit() override;
    void Update() override;
    const AsciiString& GetProviderName() const override;

    // Accepted and ignored: there is a single client here, so there is nothing to divide between
    // advertisers.
    void SetAdvertiserMediationPercent(const char*, int) override {}
    // Changes the first reward with this name; later duplicates keep their amounts, and an unknown
    // name changes nothing.
    void SetLocalRewardValue(const char* name, int value) override;
    // One slot only: a second call replaces the earlier callback.
    void SetRewardAvailableCallback(Delegate2<void, bool, RewardData> callback) override { m_available = callback; }
    void SetRewardGivenCallback(Delegate2<void, bool, RewardData> callback) override { m_given = callback; }
    // False until the client has started, whatever the configuration holds.
    bool CheckIfRewardedAdIsAvailable(RewardData& data) override;
    void ShowAd(const AsciiString& name) override;
    void RegisterAdEventCallback(const AsciiString& name, AdEvent event, AdEventCallback callback) override;
    void RemoveAdEventCallback(const AsciiString& name, AdEvent event, AdEventCallback callback) override;
    void RemoveAdEventCallback(const AsciiString& name, AdEventCallback callback) override;
    void TriggerAdEvent(const AsciiString& name, AdEvent event) override;
    AdSpaceMap GetAvailableAdSpaces() const override;
    AdSpace* GetAdSpace(const AsciiString& name) const override;
    AdType GetAdType(const AsciiString& name) const override;
    bool HasAdSpace(const AsciiString& name) const override;
    AdType AdTypeFromString(const AsciiString& word) override;

    // The configuration's element: false without the app id, the signature or the rewards.
    bool ReadConfiguration(const TiXmlElement& element);
    void FillRewardData(RewardData& data) const;
    void NextRewardIndex();
    void TriggerRewardGivenCallback(bool given);
    const std::string& GetAppId() const { return m_appId; }
    const std::string& GetAppSignature() const { return m_appSignature; }
    bool IsStarted() const { return m_started; }
    int32_t GetStartDelay() const { return m_startDelay; }
    // An index into GetRewards(), or -1 when the configuration lists no rewards, so check it
    // before indexing.
    int32_t GetCurrentRewardIndex() const { return m_currentReward; }
    const std::vector<ChartboostReward>& GetRewards() const { return m_rewards; }

private:
    bool m_started = false;
    int32_t m_startDelay = c_defaultStartDelay;
    std::string m_appId;
    std::string m_appSignature;
    std::vector<ChartboostReward> m_rewards;
    int32_t m_currentReward = -1;
    Delegate2<void, bool, RewardData> m_available;
    Delegate2<void, bool, RewardData> m_given;
    std::map<AsciiString, AdType> m_adTypeNames;
};

// The rewarded-video client's delegate: the video notifications for the service, the
// interstitial ones forwarded to the current custom event.
class Provider_ChartboostDelegate : public Kits::Ads::RewardedVideoClientDelegate
{
public:
    Provider_ChartboostDelegate(const std::string& appId, const std::string& appSignature);

    bool IsAvailable();
    void ShowAd(AdSpace* space);
    AdSpace* GetCurrentAdSpace() const { return m_currentAdSpace; }

    void DidCompleteRewardedVideo(const std::string& location, int reward) override;
    void DidDismissRewardedVideo(const std::string& location) override;
    void DidCacheInterstitial(const std::string& location) override;
    void DidFailToLoadInterstitial(const std::string& location, int error) override;
    void DidClickInterstitial(const std::string& location) override;
    void DidCloseInterstitial(const std::string& location) override;
    void DidDismissInterstitial(const std::string& location) override;

private:
    // Not owned. The backend retires replaced spaces instead of handing them back as free, so a
    // pointer held here during a show can stay usable.
    AdSpace* m_currentAdSpace = nullptr;
};

// The constructor is private, so GetInstance is the only way in and all callers share one set of
// spaces and one delegate.
class Provider_ChartboostBackend
{
public:
    static Provider_ChartboostBackend& GetInstance();
    ~Provider_ChartboostBackend();

    void InitialiseBackend(RewardedAdvertisingService_Chartboost* service);
    void UpdateRemoteSettings();
    void SetSettingsObjectName(const std::string& name) { m_settingsObjectName = name; }
    bool CheckIfRewardedAdIsAvailable(RewardData& data);
    void ShowAd(const AsciiString& name);
    AdSpace* GetAdSpace(const AsciiString& name) const;
    bool HasAdSpace(const AsciiString& name) const { return GetAdSpace(name) != nullptr; }
    // A reference to the live map, so later additions and replacements show through it; the
    // service's method of the same name returns a copy.
    const AdSpaceMap& GetAvailableAdSpaces() const { return m_adSpaces; }
    void TriggerAdEvent(const AsciiString& name, AdEvent event);
    // Null without an alias or when the alias is taken.
    VideoAd* CreateAdSpace(const TiXmlElement& element);
    // In place of the space of that name, which is retired (holders may still use it).
    VideoAd* CreateAdSpace(const char* name, const SmartConstValue& value);

    RewardedAdvertisingService_Chartboost* GetService() const { return m_service; }
    void ForgetService(RewardedAdvertisingService_Chartboost* service);
    Provider_ChartboostDelegate* GetDelegate() const { return m_delegate.get(); }
    // Back to a new process's state. For the provider's end and for tests.
    void Clear();

private:
    Provider_ChartboostBackend() = default;

    std::string m_settingsObjectName;
    AdSpaceMap m_adSpaces;
    // Spaces replaced by name are kept here because callers hold the raw pointers that GetAdSpace
    // gave them.
    std::vector<AdSpace*> m_retired;
    std::unique_ptr<Provider_ChartboostDelegate> m_delegate;
    // Not owned: the provider's unique_ptr holds the service. ForgetService exists so that this
    // pointer need not outlast it.
    RewardedAdvertisingService_Chartboost* m_service = nullptr;
};

class Provider_Chartboost : public IProvider
{
public:
    explicit Provider_Chartboost(ServiceManagerBackend* backend) : m_backend(backend) {}
    ~Provider_Chartboost() override;

    static const char* GetStaticProviderName() { return "Provider_Chartboost"; }

    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    // Empty because the start delay is counted in the service's own Update.
    void Update() override {}

    RewardedAdvertisingService_Chartboost* GetService() const { return m_service.get(); }

private:
    // Not owned, so the service manager's backend has to outlive the provider.
    ServiceManagerBackend* m_backend;
    std::unique_ptr<RewardedAdvertisingService_Chartboost> m_service;
    bool m_added = false;
};

namespace ServiceProviders
{
// Call it before the manager initialises its providers; otherwise this one is not among them.
void RegisterProvider_Chartboost();
}
} // namespace Plinth

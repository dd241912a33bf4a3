#pragma once

// The provider-independent model of one advertising unit: a banner, a full-screen interstitial, a
// native ad or a rewarded video. Advertising services make ad spaces from their configuration, move
// their status and fire their events; the aggregates find them by alias; the game listens to their
// events. Main thread only.

#include "engine/core/ascii_string.h"
#include "engine/core/delegate.h"
#include "engine/core/value_handles.h"
#include "engine/services/reward_data.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TiXmlElement;
namespace Json
{
class Value;
}

namespace Plinth
{
class AdMediationState;
class AdSpace;
class IRewardedAdvertisingService;

enum AdType : int32_t
{
    AD_TYPE_NONE = 0,
    AD_TYPE_BANNER = 1,
    AD_TYPE_FULLSCREEN = 2,
    AD_TYPE_NATIVE = 3,
    AD_TYPE_VIDEO = 4,
};

enum AdStatus : int32_t
{
    AD_STATUS_NONE = 0,
    AD_STATUS_LOADING = 1,
    AD_STATUS_LOAD_FAILED = 2,
    AD_STATUS_UNAVAILABLE = 3,
    AD_STATUS_LOADED = 4,
    AD_STATUS_READY = 5,
    AD_STATUS_SHOWN = 6,
    AD_STATUS_BLOCKED = 7,
};

// 7 and 8 are not used.
enum AdEvent : int32_t
{
    AD_EVENT_SHOWN = 0,
    AD_EVENT_DISMISSED = 1,
    AD_EVENT_CLICKED = 2,
    AD_EVENT_CLICK_COMPLETE = 3,
    AD_EVENT_CLICK_FAILED = 4,
    AD_EVENT_LOADED = 5,
    AD_EVENT_LOAD_FAILED = 6,
    AD_EVENT_STATUS_CHANGED = 9,
    AD_EVENT_REWARD_EARNED = 10,
};

// 3 is not used.
enum AdRewardState : int32_t
{
    AD_REWARD_NONE = 0,
    AD_REWARD_IDLE = 1,
    AD_REWARD_PREPARED = 2,
    AD_REWARD_EARNED = 4,
    AD_REWARD_GIVEN = 5,
};

struct AdReward
{
    std::string id;
    std::string name;
    int32_t amount = 1;
};

using AdEventCallback = Delegate1<void, AdSpace*>;
using AdSpaceMap = std::map<AsciiString, AdSpace*>;
// A banner's width and height, or a position's x and y.
using AdPair = std::pair<int32_t, int32_t>;

// Numbers from configuration texts and value trees, kept to 32 bits: a text reads as strtol reads
// it, a tree's number is truncated; what lies past either end reads as that end, NaN and the
// infinities as 0.
int32_t AdNumberFromText(const char* text);
int32_t AdNumberFromDouble(double value);

// A state file's path: the folder, the name as one plain file-name part (each character other than
// an ASCII letter, digit, "-" or "_" as "_") and ".state"; empty for a name that is empty or longer
// than maxLength, whose state then stays in memory.
std::string AdStateFileName(const char* folder, const AsciiString& name, size_t maxLength);

class AdSpace
{
public:
    AdSpace(const AsciiString& alias, const AsciiString& spaceId, AdType type);
    AdSpace(const AdSpace&) = delete;
    AdSpace& operator=(const AdSpace&) = delete;
    virtual ~AdSpace();

    virtual bool Build(const TiXmlElement& element);
    virtual bool Build(const Json::Value& value);
    virtual bool Build(const SmartConstValue& value);
    // Reports a click to the analytics services when the ad names an attribution target.
    virtual void SendTrackingInfo();
    virtual void AddReward(const AdReward& reward);
    // The state, made and loaded from its file on first use; it then counts every shown event.
    virtual AdMediationState* CreateMediationState();
    virtual void SetSpaceID(const char* spaceId);
    virtual void SetStatus(AdStatus status);
    virtual void SetProperty(const AsciiString& name, const AsciiString& value);
    virtual void SetKeyword(const AsciiString& name, const AsciiString& value);
    virtual void SetRewardGiven();
    virtual void SetRewardState(AdRewardState state);
    virtual const AsciiString& GetSpaceAlias() const { return m_alias; }
    virtual const AsciiString& GetSpaceID() const { return m_spaceId; }
    virtual AdType GetAdType() const { return m_adType; }
    virtual AdStatus GetAdStatus() const { return m_status; }
    virtual bool IsPrepared();
    virtual bool IsReady();
    virtual void RegisterAdEventCallback(AdEvent event, const AdEventCallback& callback);
    virtual void RemoveAdEventCallback(AdEvent event, const AdEventCallback& callback);
    virtual void RemoveAdEventCallback(const AdEventCallback& callback);
    virtual bool RespondsToAdEvent(AdEvent event);
    // Calls the event's callbacks in registration order. A callback may remove itself or another:
    // the walk stays inside the list, and an entry moved into a removed one's place waits for the
    // next dispatch.
    virtual void TiggerCallbackEvents(AdEvent event);

    // An empty text when the name is absent.
    const AsciiString& GetProperty(const AsciiString& name) const;
    const AsciiString& GetKeyword(const AsciiString& name) const;
    AdRewardState GetRewardState() const { return m_rewardState; }
    const std::vector<AdReward>& GetRewards() const { return m_rewards; }
    AdMediationState* GetMediationState() const { return m_mediationState; }
    // "advertising/adspace/" + the alias as one plain file-name part + ".state"; empty (no file) for
    // an alias that is empty or longer than c_maxFileAliasLength.
    std::string GetFileName() const;
    static constexpr size_t c_maxFileAliasLength = 64;

protected:
    // Each build first empties the rewards; the XML and value-tree builds then mark them idle.
    void ReadRewards(const TiXmlElement& element);
    void ReadRewards(const SmartConstValue& value);

private:
    AsciiString m_alias;
    AsciiString m_spaceId;
    AdType m_adType;
    AdStatus m_status = AD_STATUS_NONE;
    std::map<AdEvent, std::vector<AdEventCallback>> m_eventCallbacks;
    std::map<AsciiString, AsciiString> m_properties;
    std::map<AsciiString, AsciiString> m_keywords;
    AdRewardState m_rewardState = AD_REWARD_IDLE;
    std::vector<AdReward> m_rewards;
    AdMediationState* m_mediationState = nullptr;
};

class BannerAd : public AdSpace
{
public:
    static constexpr AdType s_adTypeInfo = AD_TYPE_BANNER;
    BannerAd(const AsciiString& alias, const AsciiString& spaceId);

    // False, with nothing of the banner applied, when the width or height is missing or mistyped.
    bool Build(const TiXmlElement& element) override;
    bool Build(const Json::Value& value) override;
    bool Build(const SmartConstValue& value) override;
    void SetProperty(const AsciiString& name, const AsciiString& value) override;

    // "w,h" and "x,y", split at the last comma; a text without both parts changes nothing.
    void SetSize(const char* text);
    void SetPosition(const char* text);
    AdPair& GetSize() { return m_size; }
    AdPair& GetPosition() { return m_position; }
    bool GetCentered() const { return m_centered; }

private:
    AdPair m_size{0, 0};
    AdPair m_position{0, 0};
    bool m_centered = false;
};

class FullscreenAd : public AdSpace
{
public:
    static constexpr AdType s_adTypeInfo = AD_TYPE_FULLSCREEN;
    FullscreenAd(const AsciiString& alias, const AsciiString& spaceId);
};

class VideoAd : public AdSpace
{
public:
    static constexpr AdType s_adTypeInfo = AD_TYPE_VIDEO;
    VideoAd(const AsciiString& alias, const AsciiString& spaceId);

    bool IsReady() override;
    // Asks the rewarded service; without one the video failed to load.
    virtual bool IsVideoCached();

    void SetRewardedAdService(IRewardedAdvertisingService* service) { m_rewardedService = service; }
    IRewardedAdvertisingService* GetRewardedAdService() const { return m_rewardedService; }
    RewardData& GetRewardData() { return m_rewardData; }

private:
    IRewardedAdvertisingService* m_rewardedService = nullptr;
    RewardData m_rewardData;
};
} // namespace Plinth

/*
 * Holds what all ad spaces share and what banners, full-screen ads and rewarded videos add:
 * reading a space from XML, JSON or a value tree, its status and rewards, its event callbacks and
 * its saved mediation state. Build and SetProperty fill a space in. After that, status changes go
 * through SetStatus, which fires the status event, and IsReady turns a loaded space into a ready
 * or a blocked one by asking the mediation rules. A space without a mediation state is refused by
 * no rule. Numbers read from text or a value tree are clamped to 32 bits.
 */
#include "engine/services/ad_space.h"

#include "engine/core/file_manager.h"
#include "engine/services/ad_mediation_state.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_manager.h"

#include <json/value.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Plinth
{
namespace
{
// Lookups return references, so a missing name needs a text that outlives the call; the static
// serves every caller.
const AsciiString& EmptyText()
{
    static const AsciiString s_empty;
    return s_empty;
}

int32_t ClampToInt32(long long value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// "a,b" split at its last comma into two numbers; false when either side is empty.
bool ReadPair(const char* text, AdPair& pair)
{
    // On false the pair is left as it was. "320,50" gives 320 and 50. With more than one comma the
    // last one counts: "1,2,3" leaves "1,2" on the left, which reads as 1 because the number stops
    // at the comma, and 3 on the right.
    if (text == nullptr)
        return false;
    const char* comma = std::strrchr(text, ',');
    if (comma == nullptr || comma == text || comma[1] == '\0')
        return false;
    const std::string left(text, static_cast<size_t>(comma - text));
    pair.first = AdNumberFromText(left.c_str());
    pair.second = AdNumberFromText(comma + 1);
    return true;
}

// The name of a configuration value that is a plain text; null for anything else.
const char* TextOf(const Json::Value& value, const char* name)
{
    // JsonCpp's const lookup by name accepts only an object or null, so callers check value first.
    // The text returned belongs to value and lives no longer than it does.
    const Json::Value& member = value[name];
    return member.isString() ? member.asCString() : nullptr;
}

int32_t TreeNumber(const SmartConstValue& value)
{
    const IValue* node = value.GetPtr();
    return node != nullptr && node->IsNumber() ? AdNumberFromDouble(node->AsDouble(0.0)) : 0;
}
} // namespace

int32_t AdNumberFromText(const char* text)
{
    if (text == nullptr)
        return 0;
    // strtoll saturates where atoi's overflow is undefined; the clamp then keeps the result in 32 bits.
    return ClampToInt32(std::strtoll(text, nullptr, 10));
}

int32_t AdNumberFromDouble(double value)
{
    // Converting a double outside the target's range is undefined in C++, so NaN and the
    // infinities become 0 and the rest is clamped before the cast. The cast drops the fraction:
    // 2.9 gives 2 and -2.9 gives -2.
    if (!std::isfinite(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

AdSpace::AdSpace(const AsciiString& alias, const AsciiString& spaceId, AdType type)
    : m_alias(alias), m_spaceId(spaceId), m_adType(type)
{
    // A state is created here only when a saved file exists for this alias; otherwise it waits for
    // a call to CreateMediationState. The file manager and the storage mount must therefore be set
    // up before a space is made.
    const std::string fileName = GetFileName();
    if (!fileName.empty() && FileManager::GetInstance()->FileExists(
                                 fileName.c_str(), ServiceManager::GetInstance()->GetStorageMount()))
        CreateMediationState();
}

AdSpace::~AdSpace()
{
    delete m_mediationState;
}

bool AdSpace::Build(const TiXmlElement& element)
{
    ReadRewards(element);
    return true;
}

bool AdSpace::Build(const Json::Value&)
{
    m_rewards.clear();
    return true;
}

bool AdSpace::Build(const SmartConstValue& value)
{
    ReadRewards(value);
    // CreateMediationState loads the saved state before the rules from this value are set on it.
    // Without a mediation object the space keeps the state it has, possibly none.
    const SmartConstValue mediation = value["mediation"];
    if (mediation.IsObject())
        CreateMediationState()->SetMediationConditions(mediation);
    return true;
}

void AdSpace::ReadRewards(const TiXmlElement& element)
{
    m_rewards.clear();
    for (const TiXmlElement* child = element.FirstChildElement("reward"); child != nullptr;
         child = child->NextSiblingElement("reward"))
    {
        AdReward reward;
        const char* id = child->Attribute("id");
        const char* name = child->Attribute("name");
        const char* amount = child->Attribute("amount");
        reward.id = id != nullptr ? id : "";
        reward.name = name != nullptr ? name : "";
        // A missing amount means 1, but an amount whose text is not a number reads as 0.
        reward.amount = amount != nullptr ? AdNumberFromText(amount) : 1;
        AddReward(reward);
    }
    // Comes after the rewards are added, because SetRewardState turns the state into
    // AD_REWARD_NONE while the list is empty.
    SetRewardState(AD_REWARD_IDLE);
}

void AdSpace::ReadRewards(const SmartConstValue& value)
{
    m_rewards.clear();
    const SmartConstValue rewards = value["rewards"];
    if (rewards.IsArray())
    {
        const int count = rewards.GetMemberCount();
        for (int i = 0; i < count; ++i)
        {
            const SmartConstValue entry = rewards[i];
            AdReward reward;
            reward.id = entry["id"].AsString("");
            reward.name = entry["name"].AsString("");
            const SmartConstValue amount = entry["amount"];
            reward.amount = amount.IsNumber() ? TreeNumber(amount) : 1;
            AddReward(reward);
        }
        SetRewardState(AD_REWARD_IDLE);
    }
}

void AdSpace::SendTrackingInfo()
{
    const AsciiString& target = GetProperty("attributionTarget");
    if (target.IsEmpty())
        return;
    IAnalyticsServiceAggregate* analytics =
        ServiceManager::GetInstance()->GetServiceAggregate<IAnalyticsService>();
    if (analytics == nullptr)
        return;
    analytics->SendAttributionTrackingClick(target._GetPtr(), GetProperty("provider")._GetPtr(), "nativeAd",
                                            GetProperty("content")._GetPtr());
}

void AdSpace::AddReward(const AdReward& reward)
{
    m_rewards.push_back(reward);
}

AdMediationState* AdSpace::CreateMediationState()
{
    if (m_mediationState != nullptr)
        return m_mediationState;
    // Reached once per space, since later calls return above; registering again would count each
    // show twice. The delegate points at the state, which the space owns and deletes in its
    // destructor.
    m_mediationState = new AdMediationState();
    // Every shown event stamps the show and counts it.
    RegisterAdEventCallback(AD_EVENT_SHOWN, AdEventCallback(m_mediationState, &AdMediationState::WasShown));
    m_mediationState->LoadState(GetFileName());
    return m_mediationState;
}

void AdSpace::SetSpaceID(const char* spaceId)
{
    m_spaceId.Set(spaceId);
}

void AdSpace::SetStatus(AdStatus status)
{
    m_status = status;
    TiggerCallbackEvents(AD_EVENT_STATUS_CHANGED);
}

void AdSpace::SetProperty(const AsciiString& name, const AsciiString& value)
{
    // The space id has its own member, so it is not stored among the properties and GetProperty
    // does not find it.
    if (name.Equals("spaceId"))
        SetSpaceID(value._GetPtr());
    else
        m_properties[name] = value;
}

void AdSpace::SetKeyword(const AsciiString& name, const AsciiString& value)
{
    m_keywords[name] = value;
}

void AdSpace::SetRewardGiven()
{
    if (m_rewardState == AD_REWARD_EARNED)
        SetRewardState(AD_REWARD_GIVEN);
}

void AdSpace::SetRewardState(AdRewardState state)
{
    m_rewardState = m_rewards.empty() ? AD_REWARD_NONE : state;
}

bool AdSpace::IsPrepared()
{
    // Set before the rules are asked, so the reward state starts over even when they refuse.
    SetRewardState(AD_REWARD_PREPARED);
    if (m_mediationState == nullptr)
        return true;
    static const AsciiString s_prepare("prepare");
    return m_mediationState->Mediate(s_prepare);
}

bool AdSpace::IsReady()
{
    // Asking can change the space. READY is kept without asking the rules again, while LOADED is
    // settled here: the show rules make it READY or BLOCKED, and either change fires the status
    // event. Any other status is not ready, so a blocked space stays blocked until its status is
    // set anew.
    if (m_status == AD_STATUS_READY)
        return true;
    if (m_status != AD_STATUS_LOADED)
        return false;
    static const AsciiString s_show("show");
    if (m_mediationState != nullptr && !m_mediationState->Mediate(s_show))
    {
        SetStatus(AD_STATUS_BLOCKED);
        return false;
    }
    SetStatus(AD_STATUS_READY);
    return true;
}

void AdSpace::RegisterAdEventCallback(AdEvent event, const AdEventCallback& callback)
{
    m_eventCallbacks[event].push_back(callback);
}

void AdSpace::RemoveAdEventCallback(AdEvent event, const AdEventCallback& callback)
{
    auto found = m_eventCallbacks.find(event);
    if (found == m_eventCallbacks.end())
        return;
    std::vector<AdEventCallback>& list = found->second;
    // Takes off the first match only. The last entry fills the gap, which saves moving the rest
    // but changes the order: a, b, c without a becomes c, b.
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == callback)
        {
            if (i + 1 != list.size())
                list[i] = list.back();
            list.pop_back();
            return;
        }
    }
}

void AdSpace::RemoveAdEventCallback(const AdEventCallback& callback)
{
    // The inner call may empty a list but leaves its map entry in place, so this walk over the map
    // stays valid.
    for (auto& entry : m_eventCallbacks)
        RemoveAdEventCallback(entry.first, callback);
}

bool AdSpace::RespondsToAdEvent(AdEvent event)
{
    auto found = m_eventCallbacks.find(event);
    return found != m_eventCallbacks.end() && !found->second.empty();
}

void AdSpace::TiggerCallbackEvents(AdEvent event)
{
    auto found = m_eventCallbacks.find(event);
    if (found == m_eventCallbacks.end())
        return;
    // The map's node stays put while callbacks change its list. A delegate reads its callee before
    // calling it and nothing of it after, so the entry may be replaced or moved by the callback it
    // runs; copying it instead would allocate on every dispatch.
    std::vector<AdEventCallback>& list = found->second;
    // Callbacks added during the dispatch do not lengthen it, and the second bound stops it when
    // removals make the list shorter.
    const size_t count = list.size();
    for (size_t i = 0; i < count && i < list.size(); ++i)
        list[i](this);
}

const AsciiString& AdSpace::GetProperty(const AsciiString& name) const
{
    auto found = m_properties.find(name);
    return found != m_properties.end() ? found->second : EmptyText();
}

const AsciiString& AdSpace::GetKeyword(const AsciiString& name) const
{
    auto found = m_keywords.find(name);
    return found != m_keywords.end() ? found->second : EmptyText();
}

std::string AdStateFileName(const char* folder, const AsciiString& name, size_t maxLength)
{
    // Names come from provider files and remote settings: each becomes one plain part of the path.
    const char* text = name._GetPtr();
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length == 0 || length > maxLength)
        return std::string();
    std::string path = folder;
    for (size_t i = 0; i < length; ++i)
    {
        // Each byte gives exactly one character, so "../../x/y" becomes "______x_y", and a letter
        // that takes two bytes in UTF-8 becomes two underscores.
        const char c = text[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
        path += plain ? c : '_';
    }
    path += ".state";
    return path;
}

std::string AdSpace::GetFileName() const
{
    return AdStateFileName("advertising/adspace/", m_alias, c_maxFileAliasLength);
}

// Banners.
BannerAd::BannerAd(const AsciiString& alias, const AsciiString& spaceId)
    : AdSpace(alias, spaceId, s_adTypeInfo)
{
}

bool BannerAd::Build(const TiXmlElement& element)
{
    AdSpace::Build(element);
    const char* width = element.Attribute("width");
    const char* height = element.Attribute("height");
    if (width == nullptr || height == nullptr)
        return false;
    const char* position = element.Attribute("position");
    if (position != nullptr && position[0] != '\0')
        SetPosition(position);
    const char* centered = element.Attribute("centered");
    // XML can only switch centering on; another text or none leaves the current value.
    if (centered != nullptr && std::strcmp(centered, "true") == 0)
        m_centered = true;
    m_size = AdPair(AdNumberFromText(width), AdNumberFromText(height));
    return true;
}

bool BannerAd::Build(const Json::Value& value)
{
    AdSpace::Build(value);
    if (!value.isObject())
        return false;
    const Json::Value& width = value["width"];
    const Json::Value& height = value["height"];
    if (!width.isInt() || !height.isInt())
        return false;
    m_size = AdPair(width.asInt(), height.asInt());
    // A position that is not text comes back from TextOf as null, which ReadPair refuses, so the
    // old position stays.
    if (!value["position"].isNull())
        SetPosition(TextOf(value, "position"));
    const Json::Value& centered = value["centered"];
    if (centered.isBool())
        m_centered = centered.asBool();
    return true;
}

bool BannerAd::Build(const SmartConstValue& value)
{
    AdSpace::Build(value);
    const SmartConstValue width = value["width"];
    const SmartConstValue height = value["height"];
    if (!width.IsNumber() || !height.IsNumber())
        return false;
    m_size = AdPair(TreeNumber(width), TreeNumber(height));
    const SmartConstValue position = value["position"];
    if (position.IsArray())
        m_position = AdPair(TreeNumber(position[0]), TreeNumber(position[1]));
    const SmartConstValue centered = value["centered"];
    if (centered.IsBool())
        m_centered = centered.AsBool(false);
    return true;
}

void BannerAd::SetProperty(const AsciiString& name, const AsciiString& value)
{
    if (name.Equals("size"))
        SetSize(value._GetPtr());
    else if (name.Equals("position"))
        SetPosition(value._GetPtr());
    else if (name.Equals("centered"))
        m_centered = value.Equals("true");
    else
        AdSpace::SetProperty(name, value);
}

void BannerAd::SetSize(const char* text)
{
    ReadPair(text, m_size);
}

void BannerAd::SetPosition(const char* text)
{
    ReadPair(text, m_position);
}

// Full-screen ads.
FullscreenAd::FullscreenAd(const AsciiString& alias, const AsciiString& spaceId)
    : AdSpace(alias, spaceId, s_adTypeInfo)
{
}

// Rewarded videos.
VideoAd::VideoAd(const AsciiString& alias, const AsciiString& spaceId) : AdSpace(alias, spaceId, s_adTypeInfo)
{
}

bool VideoAd::IsVideoCached()
{
    // A missing service and a video that is not cached both give false but leave different
    // statuses, each announced by the status event. When a video is cached, the status is left to
    // the caller.
    if (m_rewardedService == nullptr)
    {
        SetStatus(AD_STATUS_LOAD_FAILED);
        return false;
    }
    if (m_rewardedService->CheckIfRewardedAdIsAvailable(m_rewardData))
        return true;
    SetStatus(AD_STATUS_UNAVAILABLE);
    return false;
}

bool VideoAd::IsReady()
{
    // Until the space is READY, each call asks for the cache again: a cached video goes to LOADED
    // and the base then settles it, so one the rules blocked gets another chance. If none is
    // cached, the status just set makes the base return false. A READY video is not checked for
    // its cache again.
    if (GetAdStatus() != AD_STATUS_READY && IsVideoCached())
        SetStatus(AD_STATUS_LOADED);
    return AdSpace::IsReady();
}
} // namespace Plinth

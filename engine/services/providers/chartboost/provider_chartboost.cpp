/*
 * Runs rewarded videos through the Chartboost client. The provider creates the service, which
 * reads its configuration, counts down a delay in updates and then has the backend create the
 * delegate, whose constructor starts the client. The backend is a process-wide singleton that owns
 * the delegate and the ad spaces, and holds a plain pointer to the service. Client callbacks reach
 * the delegate, which passes them to the current ad space, the service's reward callback or the
 * current interstitial custom event. Ad spaces come from the XML first and from remote settings
 * later.
 */
#include "engine/services/providers/chartboost/provider_chartboost.h"

#include "engine/services/ad_space.h"
#include "engine/services/providers/chartboost/chartboost_custom_event.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>

namespace Plinth
{
using Kits::Ads::RewardedVideoClient;

namespace
{
class Builder : public IProviderBuilder
{
public:
    IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_Chartboost(backend); }
    const char* GetProviderName() override { return Provider_Chartboost::GetStaticProviderName(); }
};

const char* ChildValue(const TiXmlElement& parent, const char* name)
{
    const TiXmlElement* child = parent.FirstChildElement(name);
    return child != nullptr ? child->Attribute("value") : nullptr;
}

int32_t DecimalOrZero(const char* text)
{
    // An absent attribute counts as 0, which FillRewardData later turns into an empty amount.
    return text != nullptr ? AdNumberFromText(text) : 0;
}

// The current custom event's delegate, when there is one.
Kits::Ads::InterstitialCustomEventDelegate* CustomEventDelegate(Provider_ChartboostInterstitialCustomEvent*& event)
{
    // The event is handed out even when it has no delegate. A non-null answer implies a non-null
    // event, so callers may dereference it after testing the answer alone.
    event = Provider_ChartboostInterstitialCustomEvent::GetCurrent();
    return event != nullptr ? event->GetDelegate() : nullptr;
}
} // namespace

// --- The service ---------------------------------------------------------------------------------

RewardedAdvertisingService_Chartboost::~RewardedAdvertisingService_Chartboost()
{
    // The backend is a singleton that may outlive the service, so its own pointer to it must not
    // stay behind.
    Provider_ChartboostBackend::GetInstance().ForgetService(this);
}

const AsciiString& RewardedAdvertisingService_Chartboost::GetProviderName() const
{
    static const AsciiString s_name(Provider_Chartboost::GetStaticProviderName());
    return s_name;
}

bool RewardedAdvertisingService_Chartboost::Initialise()
{
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    const TiXmlElement* element =
        configuration != nullptr
            ? configuration->GetServiceConfig(Provider_Chartboost::GetStaticProviderName(),
                                              IRewardedAdvertisingService::GetServiceName()._GetPtr())
            : nullptr;
    // Without a configuration element the service fails to initialise, and the provider with it.
    return element != nullptr && ReadConfiguration(*element);
}

bool RewardedAdvertisingService_Chartboost::ReadConfiguration(const TiXmlElement& configuration)
{
    // The word has to be in the table before the aliases are read, since AdTypeFromString looks it
    // up there; words not in the table come out as AD_TYPE_NONE.
    m_adTypeNames[AsciiString("video")] = AD_TYPE_VIDEO;
    const TiXmlElement* element = &configuration;
    const TiXmlElement* appId = element->FirstChildElement("appId");
    const TiXmlElement* appSignature = element->FirstChildElement("appSignature");
    const TiXmlElement* rewards = element->FirstChildElement("rewards");
    // The three elements must exist, but a missing value attribute is tolerated and gives an empty
    // text. An empty rewards element is accepted too and leaves no current reward.
    if (appId == nullptr || appSignature == nullptr || rewards == nullptr)
        return false;
    const char* id = appId->Attribute("value");
    const char* signature = appSignature->Attribute("value");
    m_appId = id != nullptr ? id : "";
    m_appSignature = signature != nullptr ? signature : "";
    if (const char* name = ChildValue(*element, "settingsObjectName"))
        Provider_ChartboostBackend::GetInstance().SetSettingsObjectName(name);
    if (const char* delay = ChildValue(*element, "delayToStart"))
        m_startDelay = AdNumberFromText(delay);
    // Every child element counts as a reward, whatever its tag; absent attributes become an empty
    // text or 0.
    for (const TiXmlElement* reward = rewards->FirstChildElement(); reward != nullptr;
         reward = reward->NextSiblingElement())
    {
        const char* rewardId = reward->Attribute("id");
        const char* rewardName = reward->Attribute("name");
        m_rewards.push_back(ChartboostReward{rewardId != nullptr ? rewardId : "", rewardName != nullptr ? rewardName : "",
                                             DecimalOrZero(reward->Attribute("amount"))});
    }
    for (const TiXmlElement* alias = element->FirstChildElement("adSpaceAlias"); alias != nullptr;
         alias = alias->NextSiblingElement("adSpaceAlias"))
    {
        const char* type = alias->Attribute("type");
        // Aliases of other types are skipped. CreateAdSpace answers null for a missing or already
        // used alias, so with two equal aliases the first one stays.
        if (AdTypeFromString(AsciiString(type != nullptr ? type : "")) != AD_TYPE_VIDEO)
            continue;
        if (VideoAd* video = Provider_ChartboostBackend::GetInstance().CreateAdSpace(*alias))
            video->SetRewardedAdService(this);
    }
    // The first draw has to wait until the list is filled; before that it would give -1.
    NextRewardIndex();
    return true;
}

void RewardedAdvertisingService_Chartboost::PostInit()
{
    // The callback is bound to the backend, not to this service. UpdateRemoteSettings returns
    // early while the backend has no service, so changes before the start have no effect and
    // InitialiseBackend reads the settings itself.
    if (ISettingServiceAggregate* settings = ServiceManager::GetInstance()->GetServiceAggregate<ISettingService>())
        settings->AddSettingChangedCallback(
            Delegate0<void>(&Provider_ChartboostBackend::GetInstance(), &Provider_ChartboostBackend::UpdateRemoteSettings));
}

void RewardedAdvertisingService_Chartboost::Update()
{
    if (m_started)
        return;
    // The delay is counted in calls, not in time: 3 goes to 2, 1 and 0, so the client starts on
    // the third update. A delay of 1 or less starts it on the first.
    if (--m_startDelay <= 0)
    {
        Provider_ChartboostBackend::GetInstance().InitialiseBackend(this);
        m_started = true;
    }
}

void RewardedAdvertisingService_Chartboost::SetLocalRewardValue(const char* name, int value)
{
    if (name == nullptr)
        return;
    // Only the first reward of that name changes; an unknown name changes nothing. The new amount
    // counts from the next FillRewardData on, also for the current reward.
    for (ChartboostReward& reward : m_rewards)
        if (reward.name == name)
        {
            reward.amount = value;
            return;
        }
}

bool RewardedAdvertisingService_Chartboost::CheckIfRewardedAdIsAvailable(RewardData& data)
{
    // Before the start the answer is false and data is left untouched.
    if (!m_started)
        return false;
    return Provider_ChartboostBackend::GetInstance().CheckIfRewardedAdIsAvailable(data);
}

void RewardedAdvertisingService_Chartboost::ShowAd(const AsciiString& name)
{
    if (m_started)
        Provider_ChartboostBackend::GetInstance().ShowAd(name);
}

void RewardedAdvertisingService_Chartboost::RegisterAdEventCallback(const AsciiString& name, AdEvent event,
                                                                    AdEventCallback callback)
{
    if (AdSpace* space = GetAdSpace(name))
        space->RegisterAdEventCallback(event, callback);
}

void RewardedAdvertisingService_Chartboost::RemoveAdEventCallback(const AsciiString& name, AdEvent event,
                                                                  AdEventCallback callback)
{
    if (AdSpace* space = GetAdSpace(name))
        space->RemoveAdEventCallback(event, callback);
}

void RewardedAdvertisingService_Chartboost::RemoveAdEventCallback(const AsciiString& name, AdEventCallback callback)
{
    if (AdSpace* space = GetAdSpace(name))
        space->RemoveAdEventCallback(callback);
}

void RewardedAdvertisingService_Chartboost::TriggerAdEvent(const AsciiString& name, AdEvent event)
{
    Provider_ChartboostBackend::GetInstance().TriggerAdEvent(name, event);
}

AdSpaceMap RewardedAdvertisingService_Chartboost::GetAvailableAdSpaces() const
{
    // The map is returned by value, but the ad spaces in it still belong to the backend.
    return Provider_ChartboostBackend::GetInstance().GetAvailableAdSpaces();
}

AdSpace* RewardedAdvertisingService_Chartboost::GetAdSpace(const AsciiString& name) const
{
    return Provider_ChartboostBackend::GetInstance().GetAdSpace(name);
}

AdType RewardedAdvertisingService_Chartboost::GetAdType(const AsciiString& name) const
{
    AdSpace* space = GetAdSpace(name);
    return space != nullptr ? space->GetAdType() : AD_TYPE_NONE;
}

bool RewardedAdvertisingService_Chartboost::HasAdSpace(const AsciiString& name) const
{
    return GetAdSpace(name) != nullptr;
}

AdType RewardedAdvertisingService_Chartboost::AdTypeFromString(const AsciiString& word)
{
    auto found = m_adTypeNames.find(word);
    return found != m_adTypeNames.end() ? found->second : AD_TYPE_NONE;
}

void RewardedAdvertisingService_Chartboost::FillRewardData(RewardData& data) const
{
    // With no current reward, data keeps what the caller put there. Otherwise an amount of 25 is
    // written as "25", while 0 or less becomes an empty text.
    if (m_currentReward < 0 || m_currentReward >= static_cast<int32_t>(m_rewards.size()))
        return;
    const ChartboostReward& reward = m_rewards[static_cast<size_t>(m_currentReward)];
    data.m_rewardName = reward.name;
    data.m_rewardAmount = reward.amount > 0 ? std::to_string(reward.amount) : std::string();
}

void RewardedAdvertisingService_Chartboost::NextRewardIndex()
{
    // A random pick, which may repeat the last one: with 3 rewards a draw of 7 gives 7 % 3 = 1.
    // The empty list is handled apart, since a remainder by zero is undefined.
    m_currentReward = m_rewards.empty() ? -1 : static_cast<int32_t>(std::rand() % static_cast<int>(m_rewards.size()));
}

void RewardedAdvertisingService_Chartboost::TriggerRewardGivenCallback(bool given)
{
    // The data is filled before the next draw, so the callback receives the same current reward
    // that CheckIfRewardedAdIsAvailable reports. The draw follows even when nothing was given or
    // no callback is set.
    RewardData data;
    FillRewardData(data);
    if (!m_given.IsEmpty())
        m_given(given, data);
    NextRewardIndex();
}

// --- The delegate --------------------------------------------------------------------------------

Provider_ChartboostDelegate::Provider_ChartboostDelegate(const std::string& appId, const std::string& appSignature)
{
    RewardedVideoClient::StartWithAppId(appId, appSignature, this);
}

bool Provider_ChartboostDelegate::IsAvailable()
{
    // A negative answer also asks for a video, so a caller that polls can find one once the client
    // has cached it.
    if (RewardedVideoClient::HasRewardedVideo(RewardedVideoClient::c_defaultLocation))
        return true;
    RewardedVideoClient::CacheRewardedVideo(RewardedVideoClient::c_defaultLocation);
    return false;
}

void Provider_ChartboostDelegate::ShowAd(AdSpace* space)
{
    // The space is remembered because the later client callbacks send their events to it. For an
    // unknown name it is null: the video is still requested, but no space gets events.
    m_currentAdSpace = space;
    if (space != nullptr)
        space->TiggerCallbackEvents(AD_EVENT_SHOWN);
    RewardedVideoClient::ShowRewardedVideo(RewardedVideoClient::c_defaultLocation);
}

void Provider_ChartboostDelegate::DidCompleteRewardedVideo(const std::string&, int)
{
    // The service goes first: it reports the current reward and draws the next. The state is set
    // before the event so that callbacks of the space already see the reward as earned.
    if (RewardedAdvertisingService_Chartboost* service = Provider_ChartboostBackend::GetInstance().GetService())
        service->TriggerRewardGivenCallback(true);
    if (m_currentAdSpace != nullptr)
    {
        m_currentAdSpace->SetRewardState(AD_REWARD_EARNED);
        m_currentAdSpace->TiggerCallbackEvents(AD_EVENT_REWARD_EARNED);
    }
}

void Provider_ChartboostDelegate::DidDismissRewardedVideo(const std::string&)
{
    if (m_currentAdSpace != nullptr)
        m_currentAdSpace->TiggerCallbackEvents(AD_EVENT_DISMISSED);
}

void Provider_ChartboostDelegate::DidCacheInterstitial(const std::string&)
{
    // The id is refreshed even when no custom event exists; the report needs both an event and its
    // delegate.
    SetChartboostCustomId();
    Provider_ChartboostInterstitialCustomEvent* event = nullptr;
    if (Kits::Ads::InterstitialCustomEventDelegate* delegate = CustomEventDelegate(event))
        delegate->InterstitialCustomEventDidLoadAd(*event);
}

void Provider_ChartboostDelegate::DidFailToLoadInterstitial(const std::string&, int)
{
    SetChartboostCustomId();
    Provider_ChartboostInterstitialCustomEvent* event = nullptr;
    if (Kits::Ads::InterstitialCustomEventDelegate* delegate = CustomEventDelegate(event))
        delegate->InterstitialCustomEventDidFailToLoadAd(*event);
}

void Provider_ChartboostDelegate::DidClickInterstitial(const std::string&)
{
    if (m_currentAdSpace != nullptr)
        m_currentAdSpace->TiggerCallbackEvents(AD_EVENT_CLICKED);
    SetChartboostCustomId();
    // Not fetched through CustomEventDelegate, because the click is tracked even when the event
    // has no delegate.
    Provider_ChartboostInterstitialCustomEvent* event = Provider_ChartboostInterstitialCustomEvent::GetCurrent();
    if (event == nullptr)
        return;
    event->TrackClick();
    if (event->GetDelegate() != nullptr)
        event->GetDelegate()->InterstitialCustomEventDidReceiveTapEvent(*event);
}

void Provider_ChartboostDelegate::DidCloseInterstitial(const std::string&)
{
    if (m_currentAdSpace != nullptr)
        m_currentAdSpace->TiggerCallbackEvents(AD_EVENT_DISMISSED);
    // Closing reports the reward as not given and draws the next one; DidDismissInterstitial
    // leaves the reward alone.
    if (RewardedAdvertisingService_Chartboost* service = Provider_ChartboostBackend::GetInstance().GetService())
        service->TriggerRewardGivenCallback(false);
    SetChartboostCustomId();
    Provider_ChartboostInterstitialCustomEvent* event = nullptr;
    if (Kits::Ads::InterstitialCustomEventDelegate* delegate = CustomEventDelegate(event))
        delegate->InterstitialCustomEventWillDisappear(*event);
}

void Provider_ChartboostDelegate::DidDismissInterstitial(const std::string&)
{
    if (m_currentAdSpace != nullptr)
        m_currentAdSpace->TiggerCallbackEvents(AD_EVENT_DISMISSED);
    SetChartboostCustomId();
    Provider_ChartboostInterstitialCustomEvent* event = nullptr;
    if (Kits::Ads::InterstitialCustomEventDelegate* delegate = CustomEventDelegate(event))
        delegate->InterstitialCustomEventWillDisappear(*event);
}

// --- The backend ---------------------------------------------------------------------------------

Provider_ChartboostBackend& Provider_ChartboostBackend::GetInstance()
{
    static Provider_ChartboostBackend s_backend;
    return s_backend;
}

Provider_ChartboostBackend::~Provider_ChartboostBackend()
{
    Clear();
}

void Provider_ChartboostBackend::Clear()
{
    // The delegate goes first because it keeps a plain pointer to the current ad space. Live and
    // retired spaces are both owned here and deleted once each, as a space moves to m_retired only
    // when its slot is about to be overwritten.
    m_delegate.reset();
    for (auto& [name, space] : m_adSpaces)
        delete space;
    m_adSpaces.clear();
    for (AdSpace* space : m_retired)
        delete space;
    m_retired.clear();
    m_service = nullptr;
    m_settingsObjectName.clear();
}

void Provider_ChartboostBackend::ForgetService(RewardedAdvertisingService_Chartboost* service)
{
    if (m_service == service)
        m_service = nullptr;
    // The cast holds because both CreateAdSpace overloads store VideoAd objects in the map.
    for (auto& [name, space] : m_adSpaces)
        if (static_cast<VideoAd*>(space)->GetRewardedAdService() == service)
            static_cast<VideoAd*>(space)->SetRewardedAdService(nullptr);
}

void Provider_ChartboostBackend::InitialiseBackend(RewardedAdvertisingService_Chartboost* service)
{
    m_service = service;
    if (m_delegate == nullptr && service != nullptr)
    {
        m_delegate = std::make_unique<Provider_ChartboostDelegate>(service->GetAppId(), service->GetAppSignature());
        // An interstitial request made before the client ran has been marked as waiting and goes
        // on now.
        Provider_ChartboostInterstitialCustomEvent::ResumeWaitingRequest();
    }
    UpdateRemoteSettings();
}

void Provider_ChartboostBackend::UpdateRemoteSettings()
{
    ISettingService* settings = ServiceManager::GetInstance()->GetService<ISettingService>(nullptr);
    if (settings == nullptr || m_service == nullptr)
        return;
    const SmartConstValue values = settings->GetValues();
    const SmartConstValue object = values[m_settingsObjectName.c_str()];
    if (object.IsNull())
        return;
    const SmartConstValue spaces = object["adSpaces"];
    // Anything but an object counts as no entries. For {"adSpaces": {"bonus": {"type": "video"}}}
    // the loop creates one space, named bonus after the member.
    const int count = spaces.IsObject() ? spaces.GetMemberCount() : 0;
    for (int index = 0; index < count; ++index)
    {
        const SmartConstValue entry = spaces.GetMemberAt(static_cast<unsigned>(index));
        const SmartConstValue name = spaces.GetMemberName(static_cast<unsigned>(index));
        const SmartConstValue type = entry["type"];
        const char* text = name.AsString(nullptr);
        if (text == nullptr || m_service->AdTypeFromString(AsciiString(type.AsString(""))) != AD_TYPE_VIDEO)
            continue;
        // A remote entry replaces an existing space of the same name, unlike an XML alias. This
        // overload does not answer null, so the call can be chained.
        CreateAdSpace(text, entry)->SetRewardedAdService(m_service);
    }
}

bool Provider_ChartboostBackend::CheckIfRewardedAdIsAvailable(RewardData& data)
{
    if (m_service == nullptr)
        return false;
    // The reward is filled in even when the answer is then false for want of a video.
    m_service->FillRewardData(data);
    return m_delegate != nullptr && m_delegate->IsAvailable();
}

void Provider_ChartboostBackend::ShowAd(const AsciiString& name)
{
    if (m_delegate != nullptr)
        m_delegate->ShowAd(GetAdSpace(name));
}

AdSpace* Provider_ChartboostBackend::GetAdSpace(const AsciiString& name) const
{
    auto found = m_adSpaces.find(name);
    return found != m_adSpaces.end() ? found->second : nullptr;
}

void Provider_ChartboostBackend::TriggerAdEvent(const AsciiString& name, AdEvent event)
{
    if (AdSpace* space = GetAdSpace(name))
        space->TiggerCallbackEvents(event);
}

VideoAd* Provider_ChartboostBackend::CreateAdSpace(const TiXmlElement& element)
{
    const char* alias = element.Attribute("alias");
    if (alias == nullptr || HasAdSpace(AsciiString(alias)))
        return nullptr;
    VideoAd* video = new VideoAd(AsciiString(alias), AsciiString());
    video->Build(element);
    m_adSpaces[AsciiString(alias)] = video;
    return video;
}

VideoAd* Provider_ChartboostBackend::CreateAdSpace(const char* name, const SmartConstValue& value)
{
    // For a new name the lookup inserts a null slot, so null means that there is nothing to
    // retire. The reference is then used to store the new space.
    AdSpace*& slot = m_adSpaces[AsciiString(name)];
    // The delegate's current space and waterfalls may hold the old one: it stays until exit.
    if (slot != nullptr)
        m_retired.push_back(slot);
    VideoAd* video = new VideoAd(AsciiString(name), AsciiString());
    video->Build(value);
    slot = video;
    return video;
}

// --- The provider --------------------------------------------------------------------------------

Provider_Chartboost::~Provider_Chartboost()
{
    // A service whose Initialise failed exists but was not added, so it is not removed.
    if (m_service != nullptr && m_added)
        m_backend->RemoveService<IRewardedAdvertisingService>(m_service.get());
    m_service.reset();
    Kits::Ads::InterstitialCustomEvent::UnregisterClass(Provider_ChartboostInterstitialCustomEvent::c_className);
    // Comes after the service's destructor, which has ForgetService walk the ad spaces while they
    // are still alive.
    Provider_ChartboostBackend::GetInstance().Clear();
}

bool Provider_Chartboost::Initialise()
{
    m_service = std::make_unique<RewardedAdvertisingService_Chartboost>();
    if (!m_service->Initialise())
        return false;
    m_backend->AddService<IRewardedAdvertisingService>(m_service.get());
    m_added = true;
    // The class is there from the provider's start, not the client's, which comes many updates
    // later: a full-screen load asked meanwhile finds it and waits for the client.
    Kits::Ads::InterstitialCustomEvent::RegisterClass(Provider_ChartboostInterstitialCustomEvent::c_className,
                                                      &Provider_ChartboostInterstitialCustomEvent::Create);
    m_service->SetInitialised(true);
    return true;
}

namespace ServiceProviders
{
void RegisterProvider_Chartboost()
{
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth

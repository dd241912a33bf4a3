/*
 * Builds the aggregate of each service interface and turns a call on it into calls on its members.
 * Commands mostly go out through Broadcast, which reaches just the members that are initialised at
 * that moment, while questions go through Any, First or Combined, or through a hand-written loop
 * where the test for an answer doesn't fit those helpers. Since members are asked in the order
 * they were added, that order decides which one wins when several could answer. Some aggregates
 * also keep state of their own between calls: the mediation list and chosen service for rewarded
 * ads, the merge callbacks, the last version status and the push launch data.
 */
#include "engine/services/service_aggregates.h"

#include "engine/core/event.h"
#include "engine/platform/app_events.h"
#include "engine/services/native_ad.h"
#include "engine/services/service_manager.h"

#include <cstdlib>
#include <map>
#include <string>

namespace Plinth
{
// Each line pastes Aggregate onto the interface name and defines CreateAggregate there:
// IBankService yields IBankServiceAggregate::CreateAggregate, which returns a new
// BankServiceAggregate. The object comes back as a raw pointer from new, so whoever calls the
// factory takes charge of its lifetime. An aggregate class that leaves a pure virtual of its
// interface undefined fails to compile on its line here.
PLINTH_DEFINE_AGGREGATE_FACTORY(IAchievementService, AchievementServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IActionService, ActionServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IAdvertisingService, AdvertisingServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IRewardedAdvertisingService, RewardedAdvertisingServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IAdMediationService, AdMediationServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IAnalyticsService, AnalyticsServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IAppStoreService, AppStoreServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IApplicationService, ApplicationServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IAuthenticationService, AuthenticationServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IBankService, BankServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IChallengeService, ChallengeServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(ICloudService, CloudServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IDashboardService, DashboardServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IDeepLinkService, DeepLinkServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IDeviceIdService, DeviceIdServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IFriendsService, FriendsServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IInventoryService, InventoryServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(ILeaderboardService, LeaderboardServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(ILeaguesService, LeaguesServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(ILocationService, LocationServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(ILoginService, LoginServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IMessageService, MessageServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IMonetizationStatusService, MonetizationStatusServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(INewsService, NewsServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(INotificationService, NotificationServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IObjectSetService, ObjectSetServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IPackageService, PackageServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IPlayerPoolService, PlayerPoolServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IPurchaseService, PurchaseServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(ISettingService, SettingServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IShareService, ShareServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(ISocialNotificationService, SocialNotificationServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(ISocialService, SocialServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(ISplitTestService, SplitTestServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IStoreService, StoreServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(ITimeService, TimeServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IValueService, ValueServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IVersionService, VersionServiceAggregate)
PLINTH_DEFINE_AGGREGATE_FACTORY(IWebViewService, WebViewServiceAggregate)

const AsciiString c_leaderboardOptionAscendingOrder("AscendingOrder");
const AsciiString c_leaderboardOptionTimeSpan("TimeSpan");
const AsciiString c_leaderboardOptionFriendsOnly("FriendsOnly");
const AsciiString c_leaderboardOptionIncludeFriendsWithNoScore("IncludeFriendsWithNoScore");

// A broadcast operation: the same call on every initialised member.
#define PLINTH_BROADCAST(Aggregate, Operation, Parameters, Arguments)                                        \
    void Aggregate::Operation Parameters                                                                     \
    {                                                                                                        \
        Broadcast([&](Service* member) { member->Operation Arguments; });                                    \
    }

// Achievements.
void AchievementServiceAggregate::SetUnlockedCallback(const Delegate1<void, const char*>& callback)
{
    // Kept on the aggregate as well as forwarded, because the broadcast passes over members that
    // are not initialised yet and this field is then the one place here that still holds the
    // callback.
    m_unlockedCallback = callback;
    Broadcast([&](Service* member) { member->SetUnlockedCallback(callback); });
}

// Levels progress between members in two phases: first collect the highest progress per
// achievement id from the master members, then send each result to every initialised member,
// masters included. With one master at 40 and another at 70 for the same id, best ends at 70 and
// all initialised members get SetProgress with 70.
void AchievementServiceAggregate::Sync(User* user)
{
    std::map<std::string, int> best;
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        Service* member = Member(i);
        // Members that are not masters contribute nothing to best; they just receive the outcome
        // below.
        if (!member->IsMaster())
            continue;
        const int count = member->GetAchievementCount();
        for (int index = 0; index < count; ++index)
        {
            IAchievement* achievement = member->GetAchievement(index);
            // A null achievement and a null id end the same way, skipped. The id becomes a
            // std::string key further down, and building one from a null pointer is undefined
            // behaviour.
            const char* id = achievement != nullptr ? achievement->GetID() : nullptr;
            if (id == nullptr)
                continue;
            auto found = best.find(id);
            // An id not seen before counts as 0. Together with the >= below, a progress of 0 is
            // still recorded and sent out, while a negative one never enters the map.
            const int current = found != best.end() ? found->second : 0;
            int progress = 0;
            // When the member returns false, progress is not used, so a failed query can't lower
            // or create an entry.
            if (member->GetAchievementProgress(user, id, progress) && progress >= current)
                best[id] = progress;
        }
    }
    // Sending starts once all masters have been read, so no member's progress is changed by this
    // method while it is still comparing. The id pointer handed over belongs to a key of best and
    // is valid only until Sync returns.
    for (const auto& entry : best)
        Broadcast([&](Service* member) { member->SetProgress(user, entry.first.c_str(), entry.second); });
}

// The parameter list and the argument list each sit in their own parentheses, so the preprocessor
// takes each as one macro argument despite the commas inside. The same operation name is used for
// the aggregate's method and for the call on the member.
PLINTH_BROADCAST(AchievementServiceAggregate, IncreaseProgress, (User * user, const char* id, int amount),
                 (user, id, amount))
PLINTH_BROADCAST(AchievementServiceAggregate, SetProgress, (User * user, const char* id, int progress),
                 (user, id, progress))
PLINTH_BROADCAST(AchievementServiceAggregate, Unlock, (User * user, const char* id, bool show),
                 (user, id, show))
PLINTH_BROADCAST(AchievementServiceAggregate, AddAchievementsChangedCallback,
                 (const Delegate0<void>& callback), (callback))
PLINTH_BROADCAST(AchievementServiceAggregate, RemoveAchievementsChangedCallback,
                 (const Delegate0<void>& callback), (callback))
PLINTH_BROADCAST(AchievementServiceAggregate, RemoveAchievementsUserDataChangeCallback,
                 (const UserDataChangedCallback& callback), (callback))

void AchievementServiceAggregate::AddAchievementsUserDataChangeCallback(
    const UserDataChangedCallback& callback)
{
    // Written out by hand because the member's operation is spelled differently from the
    // aggregate's, and PLINTH_BROADCAST uses a single name for both.
    Broadcast([&](Service* member) { member->AddAchievementUsersDataChangeCallback(callback); });
}

// What both advertising aggregates do alike: the ad-space event operations go to every initialised
// member; the ad-space questions take the union of the members' maps (a name keeps the first
// member's space) or the first answer of any member.
#define PLINTH_AD_SPACE_OPERATIONS(Aggregate)                                                                \
    PLINTH_BROADCAST(Aggregate, RegisterAdEventCallback,                                                     \
                     (const AsciiString& name, AdEvent event, AdEventCallback callback),                     \
                     (name, event, callback))                                                                \
    PLINTH_BROADCAST(Aggregate, RemoveAdEventCallback,                                                       \
                     (const AsciiString& name, AdEvent event, AdEventCallback callback),                     \
                     (name, event, callback))                                                                \
    PLINTH_BROADCAST(Aggregate, RemoveAdEventCallback, (const AsciiString& name, AdEventCallback callback),  \
                     (name, callback))                                                                       \
    PLINTH_BROADCAST(Aggregate, TriggerAdEvent, (const AsciiString& name, AdEvent event), (name, event))     \
    AdSpaceMap Aggregate::GetAvailableAdSpaces() const                                                       \
    {                                                                                                        \
        AdSpaceMap spaces;                                                                                   \
        for (size_t i = 0; i < m_members.size(); ++i)                                                        \
        {                                                                                                    \
            for (const auto& entry : Member(i)->GetAvailableAdSpaces())                                      \
                spaces.insert(entry);                                                                        \
        }                                                                                                    \
        return spaces;                                                                                       \
    }                                                                                                        \
    AdSpace* Aggregate::GetAdSpace(const AsciiString& name) const                                            \
    {                                                                                                        \
        return First<AdSpace*>(nullptr, false, [&](Service* member) { return member->GetAdSpace(name); });   \
    }                                                                                                        \
    AdType Aggregate::GetAdType(const AsciiString& name) const                                               \
    {                                                                                                        \
        return First<AdType>(AD_TYPE_NONE, false, [&](Service* member) { return member->GetAdType(name); }); \
    }                                                                                                        \
    bool Aggregate::HasAdSpace(const AsciiString& name) const                                                \
    {                                                                                                        \
        return Any([&](Service* member) { return member->HasAdSpace(name); });                               \
    }

// Advertising.
PLINTH_BROADCAST(AdvertisingServiceAggregate, LoadFullscreenAd, (const AsciiString& name), (name))
PLINTH_BROADCAST(AdvertisingServiceAggregate, ShowFullscreenAd, (), ())
PLINTH_BROADCAST(AdvertisingServiceAggregate, HideFullscreenAd, (), ())
PLINTH_BROADCAST(AdvertisingServiceAggregate, LoadBannerAd, (const AsciiString& name), (name))
PLINTH_BROADCAST(AdvertisingServiceAggregate, ShowBannerAd,
                 (const AsciiString& name, int x, int y, bool flag, float scale), (name, x, y, flag, scale))
PLINTH_BROADCAST(AdvertisingServiceAggregate, ShowBannerAd,
                 (const AsciiString& name, int x, int y, bool flag, int width, int height),
                 (name, x, y, flag, width, height))
PLINTH_BROADCAST(AdvertisingServiceAggregate, HideBannerAd, (const AsciiString& name), (name))
PLINTH_BROADCAST(AdvertisingServiceAggregate, MoveBannerAd,
                 (const AsciiString& name, int x, int y, bool flag), (name, x, y, flag))
PLINTH_BROADCAST(AdvertisingServiceAggregate, MoveBannerAd,
                 (const AsciiString& name, int x, int y, bool flag, float scale), (name, x, y, flag, scale))
PLINTH_BROADCAST(AdvertisingServiceAggregate, SetBannerAdOpacity, (const AsciiString& name, float opacity),
                 (name, opacity))
PLINTH_BROADCAST(AdvertisingServiceAggregate, LoadNativeAd, (const AsciiString& name), (name))
PLINTH_BROADCAST(AdvertisingServiceAggregate, ShowNativeAd, (const AsciiString& name), (name))
PLINTH_BROADCAST(AdvertisingServiceAggregate, HideNativeAd, (const AsciiString& name), (name))
PLINTH_BROADCAST(AdvertisingServiceAggregate, ClickNativeAd, (const AsciiString& name), (name))
PLINTH_BROADCAST(AdvertisingServiceAggregate, OpenNativeAdURL, (const AsciiString& name), (name))
PLINTH_BROADCAST(AdvertisingServiceAggregate, LoadFullscreenRewardAd, (const AsciiString& name), (name))
PLINTH_BROADCAST(AdvertisingServiceAggregate, ShowFullscreenRewardAd, (const AsciiString& name), (name))
PLINTH_BROADCAST(AdvertisingServiceAggregate, LoadAd, (const AsciiString& name), (name))
PLINTH_BROADCAST(AdvertisingServiceAggregate, ShowAd, (const AsciiString& name), (name))
PLINTH_BROADCAST(AdvertisingServiceAggregate, HideAd, (const AsciiString& name), (name))
PLINTH_BROADCAST(AdvertisingServiceAggregate, SetViewportBounds, (int left, int top, int right, int bottom),
                 (left, top, right, bottom))

bool AdvertisingServiceAggregate::IsFullscreenAdLoaded()
{
    // One loaded member is enough, and the members after it are not asked. The answer doesn't tell
    // which member it was, and ShowFullscreenAd still goes to all initialised ones.
    return Any([&](Service* member) { return member->IsFullscreenAdLoaded(); });
}

// Returns the first size whose two sides are both at least 1. First can't express this, since it
// compares with one default value, whereas here any size with a side below 1 counts as no answer:
// (320, 0) is passed over and a later member's (320, 50) is returned.
AdPair AdvertisingServiceAggregate::GetBannerAdSize(const AsciiString& name)
{
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        const AdPair size = Member(i)->GetBannerAdSize(name);
        if (size.first >= 1 && size.second >= 1)
            return size;
    }
    // No member knows a usable size for the name, or there are no members.
    return AdPair(0, 0);
}

bool AdvertisingServiceAggregate::IsBannerAdLoaded(const AsciiString& name)
{
    // Any also asks members that are not initialised, so each member has to be able to answer this
    // question before its own initialisation.
    return Any([&](Service* member) { return member->IsBannerAdLoaded(name); });
}

bool AdvertisingServiceAggregate::IsAdReady(const AsciiString& name)
{
    // True means that some member is ready for this name. IsNativeAdReady relies on this same
    // answer.
    return Any([&](Service* member) { return member->IsAdReady(name); });
}

// Finds the first member that can supply the banner as a texture. An empty pointer comes back when
// none can, so callers must test the result.
SmartPtr<Texture> AdvertisingServiceAggregate::GetAdAsTexture(const AsciiString& name) const
{
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        Service* member = Member(i);
        // The member is asked for a texture only after it has said that it supports them and that
        // this banner is loaded. Otherwise the search moves on to the next member.
        if (!member->SupportsAdTextures() || !member->IsBannerAdLoaded(name))
            continue;
        SmartPtr<Texture> texture = member->GetAdAsTexture(name);
        // A member can pass both tests and still give an empty texture; that doesn't end the
        // search.
        if (texture)
            return texture;
    }
    return SmartPtr<Texture>();
}

// Expands to the ad-space methods of this class, among them TriggerAdEvent and GetAdSpace, on
// which the native ad methods below are built. Changing the macro changes the rewarded aggregate
// too.
PLINTH_AD_SPACE_OPERATIONS(AdvertisingServiceAggregate)

void AdvertisingServiceAggregate::NativeAdClickComplete(const AsciiString& name)
{
    // The event goes to every initialised member under this name, not just to the member whose ad
    // was clicked.
    TriggerAdEvent(name, AD_EVENT_CLICK_COMPLETE);
}

void AdvertisingServiceAggregate::NativeAdClickFailed(const AsciiString& name)
{
    // Takes the same route as the completed click and differs only in the event sent.
    TriggerAdEvent(name, AD_EVENT_CLICK_FAILED);
}

// Looks the space up by name and hands it out only if it really is a native ad. GetAdSpace stops
// at the first member that has a space of that name, so if that space is of another type the
// result is null, even when a later member has a native ad with the same name.
NativeAd* AdvertisingServiceAggregate::GetNativeAd(const AsciiString& name)
{
    AdSpace* space = GetAdSpace(name);
    // The type comparison is what makes the static_cast valid, as the cast itself checks nothing
    // at run time. The null test has to come first because the comparison calls a method on the
    // space.
    return space != nullptr && space->GetAdType() == NativeAd::s_adTypeInfo ? static_cast<NativeAd*>(space)
                                                                            : nullptr;
}

bool AdvertisingServiceAggregate::IsNativeAdReady(const AsciiString& name)
{
    // Readiness is not tied to the kind of ad: a name that belongs to another kind of space gets
    // the same answer here as from IsAdReady.
    return IsAdReady(name);
}

// Rewarded advertising.
PLINTH_BROADCAST(RewardedAdvertisingServiceAggregate, SetLocalRewardValue, (const char* name, int value),
                 (name, value))
PLINTH_BROADCAST(RewardedAdvertisingServiceAggregate, SetRewardAvailableCallback,
                 (Delegate2<void, bool, RewardData> callback), (callback))
PLINTH_BROADCAST(RewardedAdvertisingServiceAggregate, SetRewardGivenCallback,
                 (Delegate2<void, bool, RewardData> callback), (callback))
PLINTH_BROADCAST(RewardedAdvertisingServiceAggregate, ShowAd, (const AsciiString& name), (name))

PLINTH_AD_SPACE_OPERATIONS(RewardedAdvertisingServiceAggregate)

IRewardedAdvertisingService* RewardedAdvertisingServiceAggregate::GetService(const char* providerName) const
{
    // Converted once before the loop so that each member's provider name can be compared through
    // AsciiString::Equals, the comparison that SetAdvertiserMediationPercent also uses for its
    // list.
    const AsciiString name(providerName);
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        // If two members report the same provider name, the one added first is returned. Whether
        // it is initialised is not looked at here; TryItem checks that itself.
        if (Member(i)->GetProviderName().Equals(name))
            return Member(i);
    }
    return nullptr;
}

// Ad mediation.

void AdMediationServiceAggregate::PreparePlacement(const AsciiString& name)
{
    // Preparation goes to all initialised members, so more than one may hold something for the
    // same placement. ShowPlacement then settles on one of them.
    Broadcast([&](IAdMediationService* member) { member->PreparePlacement(name); });
}

bool AdMediationServiceAggregate::ShowPlacement(const AsciiString& name)
{
    // Stops at the first member that returns true, so a placement already shown by one member is
    // not requested from the next. A member that returns false passes the turn on.
    return Any([&](IAdMediationService* member) { return member->ShowPlacement(name); });
}

void AdMediationServiceAggregate::ResetPlacement(const AsciiString& name)
{
    // Unlike ShowPlacement this doesn't stop early: every initialised member was told to prepare,
    // so every one is told to reset.
    Broadcast([&](IAdMediationService* member) { member->ResetPlacement(name); });
}

bool AdMediationServiceAggregate::IsPlacementReady(const AsciiString& name) const
{
    // Asks in the same order as ShowPlacement, again including members that are not initialised.
    return Any([&](IAdMediationService* member) { return member->IsPlacementReady(name); });
}

void AdMediationServiceAggregate::SetMediationFunction(const AsciiString& name, MediationFunction function)
{
    Broadcast([&](IAdMediationService* member) { member->SetMediationFunction(name, function); });
}

bool AdMediationServiceAggregate::GetMediationResult(SmartConstValue rule, AdMediationState* state)
{
    // The same state pointer is passed to each member asked, one after another, until one returns
    // true. The result is false if none does or if there are no members.
    return Any([&](IAdMediationService* member) { return member->GetMediationResult(rule, state); });
}

// Returns the first template that is not null. It has its own loop because emptiness is tested
// with IsNull rather than by comparing with a default value, as First would do.
SmartConstValue AdMediationServiceAggregate::FindWaterfallTemplate(const AsciiString& name) const
{
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        SmartConstValue found = Member(i)->FindWaterfallTemplate(name);
        if (!found.IsNull())
            return found;
    }
    return SmartConstValue();
}

// Builds a fresh map on each call, but the AdPlacement pointers in it are the ones the members
// gave. The caller gets no ownership from the aggregate, which doesn't own them either.
std::map<AsciiString, AdPlacement*> AdMediationServiceAggregate::GetAvailableAdPlacements() const
{
    std::map<AsciiString, AdPlacement*> all;
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        // insert keeps a name that an earlier member gave.
        const std::map<AsciiString, AdPlacement*> placements = Member(i)->GetAvailableAdPlacements();
        // The member's answer is held in a local so that begin and end are taken from one and the
        // same map.
        all.insert(placements.begin(), placements.end());
    }
    return all;
}

AdSpace* AdMediationServiceAggregate::GetPreparedAdSpace(const AsciiString& name) const
{
    // The false means that members which are not initialised are asked as well. The first non-null
    // space wins, and null means that no member has one prepared.
    return First<AdSpace*>(nullptr, false,
                           [&](IAdMediationService* member) { return member->GetPreparedAdSpace(name); });
}

void AdMediationServiceAggregate::ResetEventCounter(const AsciiString& name)
{
    Broadcast([&](IAdMediationService* member) { member->ResetEventCounter(name); });
}

void AdMediationServiceAggregate::RegisterPlacementEventCallback(const AsciiString& name,
                                                                 AdPlacmentEventType type,
                                                                 Delegate1<void, AdPlacement*> callback)
{
    // Registered separately with each initialised member, so one callback can be run by several
    // members for the same placement name.
    Broadcast([&](IAdMediationService* member)
              { member->RegisterPlacementEventCallback(name, type, callback); });
}

void AdMediationServiceAggregate::UnregisterPlacementEventCallback(const AsciiString& name,
                                                                   AdPlacmentEventType type,
                                                                   Delegate1<void, AdPlacement*> callback)
{
    // Reaches the members that are initialised now, which need not be the same set as when the
    // callback was registered.
    Broadcast([&](IAdMediationService* member)
              { member->UnregisterPlacementEventCallback(name, type, callback); });
}

void AdMediationServiceAggregate::UnregisterPlacementEventCallback(const AsciiString& name,
                                                                   Delegate1<void, AdPlacement*> callback)
{
    Broadcast([&](IAdMediationService* member) { member->UnregisterPlacementEventCallback(name, callback); });
}

// Sets the percent of one provider, adding it to the list if it is new, and then sorts the list
// again. The provider doesn't have to be a member at this point, because its name is looked up
// among the members only when an ad is wanted.
void RewardedAdvertisingServiceAggregate::SetAdvertiserMediationPercent(const char* providerName, int percent)
{
    // A null pointer is replaced first, since constructing a std::string from null is undefined
    // behaviour.
    const std::string name = providerName != nullptr ? providerName : "";
    // Negative values are stored as 0, so -5 becomes 0. An entry at 0 stays in the list but takes
    // no part in the draw or the fallback. This also keeps the sum of percents from being reduced
    // by any entry.
    const int32_t stored = percent < 0 ? 0 : percent;
    const AsciiString key(name.c_str());
    bool found = false;
    for (MediationItem& item : m_mediationList)
    {
        // An existing entry is updated in place, which keeps a provider from appearing twice and
        // getting two shares of the draw.
        if (AsciiString(item.providerName.c_str()).Equals(key))
        {
            item.percent = stored;
            found = true;
            break;
        }
    }
    // Runs after the search has covered the whole list; appending inside the loop would invalidate
    // its iterators.
    if (!found)
        m_mediationList.push_back(MediationItem{name, stored, false});
    // The sorted copy replaces the list, so any pointer or reference to an item is dead after this
    // line. An entry that BuildOrderedList leaves out, such as one at 150, is gone from the list
    // and would be added anew by a later call.
    m_mediationList = BuildOrderedList();
}

// Each pass takes the last item of the highest percent not above the limit that is not taken yet, so
// equal percents come out in reverse order and anything above 100 never does.
RewardedAdvertisingServiceAggregate::MediationList
RewardedAdvertisingServiceAggregate::BuildOrderedList() const
{
    // With A at 20, B at 50 and C at 50, the first pass takes C, because it is the last of the
    // highest, and sets the limit to 50. The second pass takes B and the third takes A at 20,
    // which gives C, B, A.
    MediationList ordered;
    int32_t limit = 100;
    // One pass per item is enough, as a pass adds at most one.
    const size_t passes = m_mediationList.size();
    for (size_t pass = 0; pass < passes; ++pass)
    {
        const MediationItem* best = nullptr;
        int32_t bestPercent = 0;
        for (const MediationItem& item : m_mediationList)
        {
            // Skipping only what is strictly lower than the best so far lets a later item with an
            // equal percent replace an earlier one, which is where the reversed order comes from.
            if (item.percent < bestPercent || item.percent > limit)
                continue;
            bool taken = false;
            for (const MediationItem& done : ordered)
            {
                // The limit is inclusive, so an item already taken still passes the percent test.
                // Without this check by name the same item would be picked on every pass and those
                // below it would never be reached.
                if (done.providerName == item.providerName)
                {
                    taken = true;
                    break;
                }
            }
            if (taken)
                continue;
            // Points into m_mediationList, which this const method doesn't change; the item is
            // copied into the result further down.
            best = &item;
            bestPercent = item.percent;
        }
        // Happens when the remaining items are all above the limit, for example a single entry at
        // 150: its pass finds nothing and the result is shorter than the list.
        if (best == nullptr)
            continue;
        ordered.push_back(*best);
        // Lowered to the percent just taken and not below it, so that other items with the same
        // percent can still follow.
        limit = best->percent;
    }
    return ordered;
}

// Asks one provider for an ad and, if it has one, makes it the chosen service. The aggregate's
// answer then rests on m_chosenService, which both the draw and the fallback read after calling
// this.
bool RewardedAdvertisingServiceAggregate::TryItem(MediationItem& item, RewardData& data)
{
    // Marked before anything can fail, so that a provider that was drawn and had nothing is not
    // asked a second time by the fallback in the same call.
    item.tried = true;
    IRewardedAdvertisingService* service = GetService(item.providerName.c_str());
    // The order matters: the lookup may give null, and a member that is not initialised must not
    // be asked for an ad.
    if (service == nullptr || !service->IsInitialised() || !service->CheckIfRewardedAdIsAvailable(data))
        return false;
    m_chosenService = service;
    return true;
}

// Keeps using the service chosen earlier while it is still a member. Otherwise it draws one
// provider at random, weighted by percent, and if that one has no ad it tries the rest in list
// order. True means that the service in m_chosenService reported an ad.
bool RewardedAdvertisingServiceAggregate::CheckIfRewardedAdIsAvailable(RewardData& data)
{
    if (m_chosenService != nullptr)
    {
        // A chosen service that has left the members (its provider withdrew it or was destroyed) is
        // never called again: the choice starts over.
        for (size_t i = 0; i < m_members.size(); ++i)
        {
            // Only the pointer values are compared, so nothing is called through m_chosenService
            // until it has been found among the members. Once found, its answer is final: even a
            // false doesn't start a new draw or trigger the event.
            if (Member(i) == m_chosenService)
                return m_chosenService->CheckIfRewardedAdIsAvailable(data);
        }
        // Must be cleared before the draw, because the steps below read a non-null value as a
        // successful choice.
        m_chosenService = nullptr;
    }

    // Adds up the weights and, in the same loop, clears the tried marks left by the previous call.
    int32_t sum = 0;
    for (MediationItem& item : m_mediationList)
    {
        sum += item.percent;
        item.tried = false;
    }
    // An empty list or one with only zeros gives a sum of 0, and a remainder by 0 is undefined.
    // The fallback then finds nothing either, and the method returns false.
    if (sum > 0)
    {
        // The draw lies between 0 and sum - 1, and each item owns a stretch as wide as its
        // percent. With 60, 30 and 10 the sum is 100; a draw of 75 is past the first stretch, 0 to
        // 59, and falls in the second, 60 to 89. The percents need not add up to 100, since they
        // are weights relative to their sum.
        const int32_t draw = std::rand() % sum;
        int32_t total = 0;
        for (MediationItem& item : m_mediationList)
        {
            if (draw >= total && draw < total + item.percent)
            {
                // The return value isn't needed: success shows in m_chosenService. The loop ends
                // in both cases, as only one item can own the draw.
                TryItem(item, data);
                break;
            }
            total += item.percent;
        }
    }
    if (m_chosenService == nullptr)
    {
        for (MediationItem& item : m_mediationList)
        {
            // Goes from the highest percent down. Entries at 0 are left out here too, so a percent
            // of 0 keeps a provider from being chosen at all.
            if (!item.tried && item.percent >= 1 && TryItem(item, data))
                break;
        }
    }
    if (m_chosenService == nullptr)
        return false;

    // Reached only when this call made a new choice, so the event is triggered once per choice and
    // not on each later query. The reward amount comes from data, which was passed to the chosen
    // service just before.
    Event available("rewardedVideoAvailable");
    available.SetValue("REWARD_AMOUNT", data.m_rewardAmount.c_str());
    available.Trigger();
    return true;
}

// Analytics.
AnalyticsServiceAggregate::AnalyticsServiceAggregate()
{
    // The delegate holds a pointer to this object, so the registration must not outlive it; the
    // destructor takes it back.
    AppEvents::GetInstance()->OnBecomeActive.Add(
        Delegate0<void>(this, &AnalyticsServiceAggregate::BecameActive));
}

AnalyticsServiceAggregate::~AnalyticsServiceAggregate()
{
    // Built from the same object and method as in the constructor, so that it identifies the
    // delegate added there. Without the removal, the next activation would call into a destroyed
    // aggregate.
    AppEvents::GetInstance()->OnBecomeActive.Remove(
        Delegate0<void>(this, &AnalyticsServiceAggregate::BecameActive));
}

// Runs each time OnBecomeActive fires, and sends nothing while no member is initialised.
void AnalyticsServiceAggregate::BecameActive()
{
    SendUserInformation();
}

// Of these, SendUserInformation is called from inside the class as well, by BecameActive; the
// others run when a caller asks for them.
PLINTH_BROADCAST(AnalyticsServiceAggregate, SendApplicationInstalled, (), ())
PLINTH_BROADCAST(AnalyticsServiceAggregate, SendApplicationUninstalled, (), ())
PLINTH_BROADCAST(AnalyticsServiceAggregate, SendUserInformation, (), ())
PLINTH_BROADCAST(AnalyticsServiceAggregate, SendAttributionTrackingClick,
                 (const char* a, const char* b, const char* c, const char* d), (a, b, c, d))
PLINTH_BROADCAST(AnalyticsServiceAggregate, SendOpenByPush, (const Json::Value& data), (data))
PLINTH_BROADCAST(AnalyticsServiceAggregate, ApplicationAddedConfirmation, (bool added), (added))
PLINTH_BROADCAST(AnalyticsServiceAggregate, SetAttributionOptions,
                 (std::map<std::string, std::string> * options), (options))

// The application store.
bool AppStoreServiceAggregate::IsAppInstalled(const IApplication* application) const
{
    // True if any member reports the application as installed, whichever one it is.
    return Any([&](Service* member) { return member->IsAppInstalled(application); });
}

bool AppStoreServiceAggregate::OpenInstalledApp(const IApplication* application) const
{
    // Ends at the first member that reports success, so one call doesn't open the application
    // through several members.
    return Any([&](Service* member) { return member->OpenInstalledApp(application); });
}

// Authentication.
PLINTH_BROADCAST(AuthenticationServiceAggregate, CancelAuthentication, (int reason), (reason))
PLINTH_BROADCAST(AuthenticationServiceAggregate, RevokeAuthentication,
                 (User * user, const RevokeAuthenticationCallback& completion), (user, completion))

AuthenticationState AuthenticationServiceAggregate::GetAuthenticationState(User* user,
                                                                           const char* serviceName) const
{
    // The first member with an answer other than AuthenticationState_NoAnswer decides, initialised
    // or not. That same value is returned when no member recognises the request or there are no
    // members, so callers have to handle it.
    return First(AuthenticationState_NoAnswer, false,
                 [&](Service* member) { return member->GetAuthenticationState(user, serviceName); });
}

void AuthenticationServiceAggregate::RegisterPreMergeCallback(const PreMergeCallback& callback)
{
    // Stored on the aggregate and not sent to the members. Nothing filters duplicates, so a
    // callback registered twice is called twice.
    m_preMergeCallbacks.push_back(callback);
}

// Gives the registered callbacks the chance to decide about a merge before it happens. With none
// registered the merge is started right here.
void AuthenticationServiceAggregate::CallPreMergeCallbacks(const MergeResultHandler& handler)
{
    if (m_preMergeCallbacks.empty())
    {
        // With nobody to consult, the merge would otherwise never be started by this call.
        handler.DoMerge();
        return;
    }
    // A copy: a callback may register another.
    const std::vector<PreMergeCallback> callbacks = m_preMergeCallbacks;
    // In this branch DoMerge is not called here: each callback gets the handler, and going on with
    // the merge is left to them. They run in the order of registration.
    for (const PreMergeCallback& callback : callbacks)
        callback(handler);
}

void AuthenticationServiceAggregate::RegisterMergeCompleteCallback(const MergeCompleteCallback& callback)
{
    // Kept in a list separate from the pre-merge callbacks, with the same handling of duplicates.
    m_mergeCompleteCallbacks.push_back(callback);
}

void AuthenticationServiceAggregate::CallMergeCompleteCallbacks(User* user, MergeResult result,
                                                                MergeCause cause)
{
    // Copied for the same reason as in CallPreMergeCallbacks: a registration during the loop could
    // reallocate the vector and invalidate the iterators. A callback added that way is first
    // called at the next merge.
    const std::vector<MergeCompleteCallback> callbacks = m_mergeCompleteCallbacks;
    for (const MergeCompleteCallback& callback : callbacks)
        callback(user, result, cause);
}

// The bank.
PLINTH_BROADCAST(BankServiceAggregate, AddBankChangedCallback, (const Delegate0<void>& callback), (callback))
PLINTH_BROADCAST(BankServiceAggregate, AddBankUserDataChangedCallback,
                 (const UserDataChangedCallback& callback), (callback))
PLINTH_BROADCAST(BankServiceAggregate, RemoveBankChangedCallback, (const Delegate0<void>& callback),
                 (callback))
PLINTH_BROADCAST(BankServiceAggregate, RemoveBankUserDataChangedCallback,
                 (const UserDataChangedCallback& callback), (callback))

// Challenges.
PLINTH_BROADCAST(ChallengeServiceAggregate, AddChallengesChangedCallback, (const Delegate0<void>& callback),
                 (callback))
PLINTH_BROADCAST(ChallengeServiceAggregate, AddChallengesUserDataChangedCallback,
                 (const UserDataChangedCallback& callback), (callback))
PLINTH_BROADCAST(ChallengeServiceAggregate, RemoveChallengesChangedCallback,
                 (const Delegate0<void>& callback), (callback))
PLINTH_BROADCAST(ChallengeServiceAggregate, RemoveChallengesUserDataChangedCallback,
                 (const UserDataChangedCallback& callback), (callback))

// Deep links.
PLINTH_BROADCAST(DeepLinkServiceAggregate, SetDeepLinkActionCallback,
                 (const Delegate<void(DeepLinkOptions)>& callback), (callback))
PLINTH_BROADCAST(DeepLinkServiceAggregate, AddDeepLinkActionCallback,
                 (const Delegate<void(DeepLinkOptions)>& callback), (callback))
PLINTH_BROADCAST(DeepLinkServiceAggregate, RemoveDeepLinkActionCallback,
                 (const Delegate<void(DeepLinkOptions)>& callback), (callback))
PLINTH_BROADCAST(DeepLinkServiceAggregate, AddDeepLinkArrayCallbackType,
                 (const Delegate<void(DeepLinkOptions**, unsigned int)>& callback), (callback))
PLINTH_BROADCAST(DeepLinkServiceAggregate, RemoveDeepLinkArrayCallbackType,
                 (const Delegate<void(DeepLinkOptions**, unsigned int)>& callback), (callback))
PLINTH_BROADCAST(DeepLinkServiceAggregate, AddDeepLinkAsynchronousProcessingCallbackType,
                 (const Delegate<void(const char*)>& callback), (callback))
PLINTH_BROADCAST(DeepLinkServiceAggregate, RemoveDeepLinkAsynchronousProcessingCallbackType,
                 (const Delegate<void(const char*)>& callback), (callback))

// The device id.
PLINTH_BROADCAST(DeviceIdServiceAggregate, OnDeviceIdChanged, (), ())
PLINTH_BROADCAST(DeviceIdServiceAggregate, OnUserStoreChangedElsewhere, (), ())

// Inventory.
PLINTH_BROADCAST(InventoryServiceAggregate, AddInventoryChangedCallback, (const Delegate0<void>& callback),
                 (callback))
PLINTH_BROADCAST(InventoryServiceAggregate, AddInventoryUserDataChangedCallback,
                 (const UserDataChangedCallback& callback), (callback))
PLINTH_BROADCAST(InventoryServiceAggregate, RemoveInventoryChangedCallback, (const Delegate0<void>& callback),
                 (callback))
PLINTH_BROADCAST(InventoryServiceAggregate, RemoveInventoryUserDataChangedCallback,
                 (const UserDataChangedCallback& callback), (callback))

// Leaderboards.
void LeaderboardServiceAggregate::SetLeaderboardScore(const User* user, const char* board, long long score,
                                                      const Delegate1<void, LeaderboardErrorType>& completion)
{
    // Every initialised member receives the same completion, so it may run once per member and
    // must tolerate that. If no member is initialised, nothing here calls it.
    Broadcast([&](Service* member) { member->SetLeaderboardScore(user, board, score, completion); });
}

void LeaderboardServiceAggregate::SetLeaderboardScore(const User* user, const char* board, long long score,
                                                      const char* tag,
                                                      const Delegate1<void, LeaderboardErrorType>& completion)
{
    // Differs from the other overload only in passing the tag along; what is said there about the
    // completion holds here too.
    Broadcast([&](Service* member) { member->SetLeaderboardScore(user, board, score, tag, completion); });
}

// Messages.
PLINTH_BROADCAST(MessageServiceAggregate, RegisterListener,
                 (const char* name, const MessageListener& listener), (name, listener))
PLINTH_BROADCAST(MessageServiceAggregate, UnregisterListener,
                 (const char* name, const MessageListener& listener), (name, listener))

// News.
PLINTH_BROADCAST(NewsServiceAggregate, SetNewsLoadedCallback,
                 (const Delegate2<void, const char*, User*>& callback), (callback))
PLINTH_BROADCAST(NewsServiceAggregate, SyncNews, (User * user), (user))
PLINTH_BROADCAST(NewsServiceAggregate, ClearNews, (User * user), (user))
PLINTH_BROADCAST(NewsServiceAggregate, SetLoadCachedCallback,
                 (const Delegate2<void, const char*, User*>& callback), (callback))
PLINTH_BROADCAST(NewsServiceAggregate, LoadNews, (User * user), (user))
PLINTH_BROADCAST(NewsServiceAggregate, PurgeNews, (User * user), (user))

// Local notifications: each member gets its own copy of the delegate.
PLINTH_BROADCAST(NotificationServiceAggregate, SetNotificationReceivedCallback,
                 (Delegate1<void, LocalNotificationData> callback), (callback))

// Packages.
IPackage* PackageServiceAggregate::GetPackage(const char* name) const
{
    // The true limits the search to initialised members. The static_cast gives the null pointer a
    // type from which First can deduce its result.
    return First(static_cast<IPackage*>(nullptr), true,
                 [&](Service* member) { return member->GetPackage(name); });
}

bool PackageServiceAggregate::MountPackages()
{
    // Mounting and applying updates are one operation for this aggregate, so the result has the
    // same meaning as in ApplyPackageUpdates.
    return ApplyPackageUpdates();
}

// Callbacks for packages are handed straight to the members and not recorded here. A member
// therefore has to be initialised before a callback is added, or it won't get it from this call.
PLINTH_BROADCAST(PackageServiceAggregate, AddPackagesChangedCallback, (const Delegate0<void>& callback),
                 (callback))
PLINTH_BROADCAST(PackageServiceAggregate, RemovePackagesChangedCallback, (const Delegate0<void>& callback),
                 (callback))
PLINTH_BROADCAST(PackageServiceAggregate, AddPackagesAvailableToMountCallback,
                 (const Delegate0<void>& callback), (callback))
PLINTH_BROADCAST(PackageServiceAggregate, RemovePackagesAvailableToMountCallback,
                 (const Delegate0<void>& callback), (callback))
PLINTH_BROADCAST(PackageServiceAggregate, SetShouldMountPackageDelegate,
                 (const Delegate1<bool, IPackage*>& callback), (callback))
PLINTH_BROADCAST(PackageServiceAggregate, AddPackagesMountedCallback, (const Delegate0<void>& callback),
                 (callback))
PLINTH_BROADCAST(PackageServiceAggregate, RemovePackagesMountedCallback, (const Delegate0<void>& callback),
                 (callback))
PLINTH_BROADCAST(PackageServiceAggregate, AddPackageUnmountedCallback, (const PackageCallback& callback),
                 (callback))
PLINTH_BROADCAST(PackageServiceAggregate, RemovePackageUnmountedCallback, (const PackageCallback& callback),
                 (callback))

IPackageFile* PackageServiceAggregate::OpenFile(const char* name, int mode) const
{
    // The first initialised member that returns a file wins, so when several have a file of the
    // same name, the one added first hides the others.
    return First(static_cast<IPackageFile*>(nullptr), true,
                 [&](Service* member) { return member->OpenFile(name, mode); });
}

bool PackageServiceAggregate::FileExists(const char* name) const
{
    // With false as the default, First acts like Any but leaves out members that are not
    // initialised, so the answer covers the same members that OpenFile searches.
    return First(false, true, [&](Service* member) { return member->FileExists(name); });
}

// Takes the size from the first initialised member that has the file. Asking First with 0 as the
// default would treat an empty file as no answer and could return the size of a later member's
// file of the same name.
unsigned int PackageServiceAggregate::FileSize(const char* name) const
{
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        if (m_members[i]->IsInitialised() && Member(i)->FileExists(name))
            return Member(i)->FileSize(name);
    }
    // The same value as for an empty file; FileExists tells the two cases apart.
    return 0;
}

bool PackageServiceAggregate::ApplyPackageUpdates()
{
    // Combined and not Any: each initialised member has to apply its updates, even after an
    // earlier one has returned true. The result is true if at least one did.
    return Combined([&](Service* member) { return member->ApplyPackageUpdates(); });
}

PLINTH_BROADCAST(PackageServiceAggregate, Startup, (const char* folder), (folder))

const char* PackageServiceAggregate::GetPackageName(const char* file) const
{
    // Unlike OpenFile and FileExists, this also asks members that are not initialised. First
    // compares the pointer and not the text, so any non-null string ends the search.
    return First(static_cast<const char*>(nullptr), false,
                 [&](Service* member) { return member->GetPackageName(file); });
}

PLINTH_BROADCAST(PackageServiceAggregate, AddFileChangeCallback,
                 (const Delegate1<void, const char*>& callback), (callback))
PLINTH_BROADCAST(PackageServiceAggregate, RemoveFileChangeCallback,
                 (const Delegate1<void, const char*>& callback), (callback))
PLINTH_BROADCAST(PackageServiceAggregate, AddPackageStateChangeCallback, (const PackageCallback& callback),
                 (callback))
PLINTH_BROADCAST(PackageServiceAggregate, RemovePackageStateChangeCallback, (const PackageCallback& callback),
                 (callback))

// Purchases.
IPurchaseService* PurchaseServiceAggregate::FindServiceForCurrency(const char* currency) const
{
    // The loop returns the member itself and not something the member answered, which is why First
    // isn't used. The first member that supports the currency wins.
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        if (Member(i)->SupportsCurrency(currency))
            return Member(i);
    }
    // Null means that no member takes this currency, so callers must check before using the
    // result.
    return nullptr;
}

IPurchaseService* PurchaseServiceAggregate::FindServiceForPaymentMethod(const IPaymentMethod* method) const
{
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        // Works like FindServiceForCurrency, but the two searches are independent: for one
        // purchase they can return different members.
        if (Member(i)->SupportsPaymentMethod(method))
            return Member(i);
    }
    return nullptr;
}

// Settings.
PLINTH_BROADCAST(SettingServiceAggregate, AddSettingChangedCallback, (const Delegate0<void>& callback),
                 (callback))
PLINTH_BROADCAST(SettingServiceAggregate, RemoveSettingChangedCallback, (const Delegate0<void>& callback),
                 (callback))

// Social notifications.
PLINTH_BROADCAST(SocialNotificationServiceAggregate, AddSocialNotificationsChangedCallback,
                 (const Delegate<void(ISocialNotificationService*, User*)>& callback), (callback))
PLINTH_BROADCAST(SocialNotificationServiceAggregate, RemoveSocialNotificationsChangedCallback,
                 (const Delegate<void(ISocialNotificationService*, User*)>& callback), (callback))

// Split tests.
bool SplitTestServiceAggregate::IsFeatureEnabled(const char* test) const
{
    // A single member that says yes enables the feature; a member that says no can't switch it off
    // again.
    return Any([&](Service* member) { return member->IsFeatureEnabled(test); });
}

// The store.
PLINTH_BROADCAST(StoreServiceAggregate, AddStoreChangedCallback, (const Delegate0<void>& callback),
                 (callback))
PLINTH_BROADCAST(StoreServiceAggregate, RemoveStoreChangedCallback, (const Delegate0<void>& callback),
                 (callback))

// Versions.
void VersionServiceAggregate::Sync()
{
    // Member(0) below indexes the list without a bounds check, so an empty list has to leave here.
    if (m_members.empty())
        return;
    Service* first = Member(0);
    // Members are synced only when the first member has lost an answer it had at the previous
    // call. Once m_cachedStatus holds Status_NoAnswer as well, further calls send nothing until
    // the first member has had an answer again.
    if (first->GetVersionUpdate() == Status_NoAnswer && m_cachedStatus != Status_NoAnswer)
        Broadcast([](Service* member) { member->Sync(); });
    // Read again after the broadcast, since a sync may already have given the first member a new
    // status. This is the value the next call compares with.
    m_cachedStatus = first->GetVersionUpdate();
}

// Returns the first real answer of any member, in contrast to Sync, which looks at the first
// member alone.
int VersionServiceAggregate::GetVersionUpdate() const
{
    const int answer = First(static_cast<int>(Status_NoAnswer), false,
                             [](Service* member)
                             {
                                 const int status = member->GetVersionUpdate();
                                 return status;
                             });
    // Callers of the aggregate don't see Status_NoAnswer: without an answer from any member the
    // version counts as up to date.
    return answer == Status_NoAnswer ? Status_UpToDate : answer;
}

const char* VersionServiceAggregate::GetStoreUrl() const
{
    // Returns the member's own pointer without copying the text, so it lasts only as long as that
    // member keeps it. Null means that no member has a URL.
    return First(static_cast<const char*>(nullptr), false,
                 [](Service* member) { return member->GetStoreUrl(); });
}

// Push launches.
bool PushServiceAggregate::s_launchedFromPush = false;
// Static like the flag, so both belong to the class and are shared by all its instances.
PushNotificationData PushServiceAggregate::s_pushLaunchData;

// Records the launch for the class as a whole; no member is told. A second call replaces the data
// of the first, and the flag stays set.
void PushServiceAggregate::SetLaunchedFromPushData(const PushNotificationData& data)
{
    s_launchedFromPush = true;
    s_pushLaunchData = data;
}
} // namespace Plinth

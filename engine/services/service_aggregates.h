/*
 * Gives game and engine code one object per service interface, whose calls are passed on to the
 * services added under that interface. Holding, updating and listing members comes from
 * ServiceAggregate, and a class here declares overrides only where its interface has operations of
 * its own to pass on. Members are asked in the order they were added, but who is asked differs by
 * operation: some calls reach the initialised members, some stop at the first useful answer, and
 * some ignore the initialised flag. Rewarded advertising and version checks also carry state from
 * one call to the next.
 */
#pragma once

// The aggregate of every interface: what game and engine code call instead of one provider's
// service. Each forwards its operations to its members by the rule its interface gives it.

#include "engine/services/service_aggregate.h"
#include "engine/services/service_interfaces.h"

#include <list>
#include <string>

namespace Plinth
{
// Interfaces whose aggregates only hold, update and list their members.
#define PLINTH_PLAIN_AGGREGATE(AggregateClass, Interface)                                                    \
    class AggregateClass : public ServiceAggregate<Interface##Aggregate>                                     \
    {                                                                                                        \
    };
// The macro pastes Aggregate onto its second argument, so this line derives ActionServiceAggregate
// from ServiceAggregate<IActionServiceAggregate>. Pass the bare interface name:
// IActionServiceAggregate here would become IActionServiceAggregateAggregate. The semicolon is
// already in the macro. The generated class body is empty, so an interface that needs forwarding
// rules of its own gets a written class like those below instead of a line here.
PLINTH_PLAIN_AGGREGATE(ActionServiceAggregate, IActionService)
PLINTH_PLAIN_AGGREGATE(ApplicationServiceAggregate, IApplicationService)
PLINTH_PLAIN_AGGREGATE(CloudServiceAggregate, ICloudService)
PLINTH_PLAIN_AGGREGATE(DashboardServiceAggregate, IDashboardService)
PLINTH_PLAIN_AGGREGATE(FriendsServiceAggregate, IFriendsService)
PLINTH_PLAIN_AGGREGATE(LeaguesServiceAggregate, ILeaguesService)
PLINTH_PLAIN_AGGREGATE(LocationServiceAggregate, ILocationService)
PLINTH_PLAIN_AGGREGATE(LoginServiceAggregate, ILoginService)
PLINTH_PLAIN_AGGREGATE(MonetizationStatusServiceAggregate, IMonetizationStatusService)
PLINTH_PLAIN_AGGREGATE(ObjectSetServiceAggregate, IObjectSetService)
PLINTH_PLAIN_AGGREGATE(PlayerPoolServiceAggregate, IPlayerPoolService)
PLINTH_PLAIN_AGGREGATE(ShareServiceAggregate, IShareService)
PLINTH_PLAIN_AGGREGATE(SocialServiceAggregate, ISocialService)
PLINTH_PLAIN_AGGREGATE(TimeServiceAggregate, ITimeService)
PLINTH_PLAIN_AGGREGATE(ValueServiceAggregate, IValueService)
PLINTH_PLAIN_AGGREGATE(WebViewServiceAggregate, IWebViewService)
#undef PLINTH_PLAIN_AGGREGATE

class AchievementServiceAggregate : public ServiceAggregate<IAchievementServiceAggregate>
{
public:
    void SetUnlockedCallback(const Delegate1<void, const char*>& callback) override;
    // Raises every initialised member to the best progress any master service reports.
    void Sync(User* user) override;
    void IncreaseProgress(User* user, const char* id, int amount) override;
    void SetProgress(User* user, const char* id, int progress) override;
    void Unlock(User* user, const char* id, bool show) override;
    void AddAchievementsChangedCallback(const Delegate0<void>& callback) override;
    void AddAchievementsUserDataChangeCallback(const UserDataChangedCallback& callback) override;
    void RemoveAchievementsChangedCallback(const Delegate0<void>& callback) override;
    void RemoveAchievementsUserDataChangeCallback(const UserDataChangedCallback& callback) override;
    // Returns a reference to a field inherited from the bases, so it is valid only while the
    // aggregate lives and shows any later change to that field. Copy the delegate to keep one
    // value.
    const Delegate1<void, const char*>& GetUnlockedCallback() const { return m_unlockedCallback; }
};

// Ads are addressed by name, and more than one member may know the same name, so the order in
// which services were added decides which one answers where the first answer is taken. Adding
// providers in another order can therefore change the size, texture or space a name leads to, with
// no change in the calling code.
class AdvertisingServiceAggregate : public ServiceAggregate<IAdvertisingServiceAggregate>
{
public:
    bool IsFullscreenAdLoaded() override;
    void LoadFullscreenAd(const AsciiString& name) override;
    void ShowFullscreenAd() override;
    void HideFullscreenAd() override;
    // The first member's size with both sides at least 1, asked whatever its initialised flag.
    AdPair GetBannerAdSize(const AsciiString& name) override;
    bool IsBannerAdLoaded(const AsciiString& name) override;
    void LoadBannerAd(const AsciiString& name) override;
    // The two ShowBannerAd overloads are told apart by the number of arguments, not by their
    // types. Ending a call with true, 2 picks this one and turns 2 into a scale of 2.0, while
    // true, 320, 50 picks the other and means a width and a height. Dropping the last argument by
    // mistake still compiles and turns a width into a scale.
    void ShowBannerAd(const AsciiString& name, int x, int y, bool flag, float scale) override;
    void ShowBannerAd(const AsciiString& name, int x, int y, bool flag, int width, int height) override;
    void HideBannerAd(const AsciiString& name) override;
    // This form takes no scale, so a caller that wants to change the scale along with the position
    // has to use the five-argument overload.
    void MoveBannerAd(const AsciiString& name, int x, int y, bool flag) override;
    void MoveBannerAd(const AsciiString& name, int x, int y, bool flag, float scale) override;
    void SetBannerAdOpacity(const AsciiString& name, float opacity) override;
    void LoadNativeAd(const AsciiString& name) override;
    void ShowNativeAd(const AsciiString& name) override;
    void HideNativeAd(const AsciiString& name) override;
    void ClickNativeAd(const AsciiString& name) override;
    void OpenNativeAdURL(const AsciiString& name) override;
    void LoadFullscreenRewardAd(const AsciiString& name) override;
    void ShowFullscreenRewardAd(const AsciiString& name) override;
    bool IsAdReady(const AsciiString& name) override;
    void LoadAd(const AsciiString& name) override;
    void ShowAd(const AsciiString& name) override;
    void HideAd(const AsciiString& name) override;
    void RegisterAdEventCallback(const AsciiString& name, AdEvent event, AdEventCallback callback) override;
    void RemoveAdEventCallback(const AsciiString& name, AdEvent event, AdEventCallback callback) override;
    // With no event in the signature, a caller cannot limit this to one kind of event. Use the
    // overload above to name the single event whose registration should go.
    void RemoveAdEventCallback(const AsciiString& name, AdEventCallback callback) override;
    void TriggerAdEvent(const AsciiString& name, AdEvent event) override;
    void SetViewportBounds(int left, int top, int right, int bottom) override;
    // The first texture of a member that draws ads into textures and has the banner loaded, asked
    // whatever its initialised flag.
    SmartPtr<Texture> GetAdAsTexture(const AsciiString& name) const override;
    // A name several members give keeps the first member's space.
    AdSpaceMap GetAvailableAdSpaces() const override;
    AdSpace* GetAdSpace(const AsciiString& name) const override;
    AdType GetAdType(const AsciiString& name) const override;
    bool HasAdSpace(const AsciiString& name) const override;
    // The full-screen, banner and native callbacks are accepted and dropped: the ad spaces' events
    // carry what they would.
    void NativeAdClickComplete(const AsciiString& name) override;
    void NativeAdClickFailed(const AsciiString& name) override;
    NativeAd* GetNativeAd(const AsciiString& name) override;
    bool IsNativeAdReady(const AsciiString& name) override;
};

// Changes go to the initialised members; questions ask every member and take the first answer.
class AdMediationServiceAggregate : public ServiceAggregate<IAdMediationServiceAggregate>
{
public:
    void PreparePlacement(const AsciiString& name) override;
    bool ShowPlacement(const AsciiString& name) override;
    void ResetPlacement(const AsciiString& name) override;
    bool IsPlacementReady(const AsciiString& name) const override;
    // This is a change, so it reaches only members that are initialised when it is called. A
    // member that initialises later has not received the function from this call, although the
    // questions of this class already ask it. Set functions after the providers have initialised,
    // or set them again.
    void SetMediationFunction(const AsciiString& name, MediationFunction function) override;
    bool GetMediationResult(SmartConstValue rule, AdMediationState* state) override;
    SmartConstValue FindWaterfallTemplate(const AsciiString& name) const override;
    // A name several members hold keeps the first member's placement.
    std::map<AsciiString, AdPlacement*> GetAvailableAdPlacements() const override;
    // A question, so even a member that has not initialised can supply the space. A non-null
    // result does not show that its provider is ready; IsPlacementReady is the call that asks
    // about readiness.
    AdSpace* GetPreparedAdSpace(const AsciiString& name) const override;
    void ResetEventCounter(const AsciiString& name) override;
    void RegisterPlacementEventCallback(const AsciiString& name, AdPlacmentEventType type,
                                        Delegate1<void, AdPlacement*> callback) override;
    void UnregisterPlacementEventCallback(const AsciiString& name, AdPlacmentEventType type,
                                          Delegate1<void, AdPlacement*> callback) override;
    void UnregisterPlacementEventCallback(const AsciiString& name,
                                          Delegate1<void, AdPlacement*> callback) override;
};

// Picks one rewarded ad network among the members and then stays with it. The percentages in
// m_mediationList steer the first draw, and m_chosenService remembers the network that answered
// yes, so later checks skip the draw. Changing the percentages after that has no effect on which
// network is asked until the chosen one stops being a member.
class RewardedAdvertisingServiceAggregate : public ServiceAggregate<IRewardedAdvertisingServiceAggregate>
{
public:
    // One network in the draw. It holds the provider's name rather than a pointer to the service,
    // so an item cannot dangle when a member is removed; the service is looked up by that name
    // with GetService, and a name that differs only in case finds nothing.
    struct MediationItem
    {
        std::string providerName;
        // Stays between 0 and 100: setting -5 stores 0, 100 is kept, and 101 takes the provider
        // off the list. A provider at 0 is still listed, which is different from having been
        // removed.
        int32_t percent = 0;
        // Belongs to one pass over the networks. BuildOrderedList returns its list by value, so a
        // mark set on an item of that list leaves m_mediationList unmarked and the next pass
        // starts fresh.
        bool tried = false;
    };
    using MediationList = std::list<MediationItem>;

    // A negative percent counts as 0; a provider over 100 leaves the list.
    void SetAdvertiserMediationPercent(const char* providerName, int percent) override;
    void SetLocalRewardValue(const char* name, int value) override;
    void SetRewardAvailableCallback(Delegate2<void, bool, RewardData> callback) override;
    void SetRewardGivenCallback(Delegate2<void, bool, RewardData> callback) override;
    // Draws a network by the percentages and falls back to the others in list order; the first
    // that answers yes is asked alone afterwards, for as long as it is still a member.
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

    // The first member whose provider name is the name, case included; null when none.
    IRewardedAdvertisingService* GetService(const char* providerName) const;
    const MediationList& GetMediationList() const { return m_mediationList; }
    // Null at the start, while no network has been chosen. The pointer does not own the service
    // and does not show that it is still a member, so do not keep it across a removal.
    IRewardedAdvertisingService* GetChosenService() const { return m_chosenService; }

private:
    // Works on a copy and, being const, cannot reorder m_mediationList, so the configured order
    // survives each draw. With A at 20, B at 50 and C at 30, a draw that lands on C gives the
    // asking order C, A, B: the drawn network first, then the others as listed.
    MediationList BuildOrderedList() const;
    // Both arguments are non-const references: the item can be marked as tried, and the reward
    // data can be filled in for the caller of CheckIfRewardedAdIsAvailable. A yes ends the search,
    // so the items after it in the order are not asked.
    bool TryItem(MediationItem& item, RewardData& data);

    // The order matters as well as the percentages, because it is the order of the fallback after
    // the drawn network has said no.
    MediationList m_mediationList;
    // A borrowed pointer to a member. It has to be checked against the current members before it
    // is called, since a service may be destroyed once it has been removed; when it is no longer a
    // member the draw takes over again.
    IRewardedAdvertisingService* m_chosenService = nullptr;
};

// Passes analytics events on to the member services and adds one trigger of its own, the
// application becoming active. That trigger is set up with the object, so creating an aggregate is
// enough to get the reports and no caller has to ask for them.
class AnalyticsServiceAggregate : public ServiceAggregate<IAnalyticsServiceAggregate>
{
public:
    // Every initialised service reports the user each time the application becomes active.
    AnalyticsServiceAggregate();
    // The trigger set up by the constructor calls back into this object, so it must not outlive
    // it: an activation after destruction would run BecameActive on freed memory.
    ~AnalyticsServiceAggregate() override;

    void SendApplicationInstalled() override;
    void SendApplicationUninstalled() override;
    void SendUserInformation() override;
    // The four strings share one type and carry no telling names, so the compiler cannot catch two
    // that are swapped. Check the order against the provider that receives them.
    void SendAttributionTrackingClick(const char* a, const char* b, const char* c, const char* d) override;
    void SendOpenByPush(const Json::Value& data) override;
    void ApplicationAddedConfirmation(bool added) override;
    void SetAttributionOptions(std::map<std::string, std::string>* options) override;

    // Runs on each activation, not once per launch. If the application becomes active three times
    // and a service initialises after the second, that service reports the user once by this path,
    // while one initialised from the start reports three times.
    void BecameActive();
};

class AppStoreServiceAggregate : public ServiceAggregate<IAppStoreServiceAggregate>
{
public:
    // Asks the members in order until one says yes, whatever their initialised flags. With answers
    // no, yes, yes the third member is not asked. With no members the result is false.
    bool IsAppInstalled(const IApplication* application) const override;
    bool OpenInstalledApp(const IApplication* application) const override;
};

class BankServiceAggregate : public ServiceAggregate<IBankServiceAggregate>
{
public:
    void AddBankChangedCallback(const Delegate0<void>& callback) override;
    void AddBankUserDataChangedCallback(const UserDataChangedCallback& callback) override;
    void RemoveBankChangedCallback(const Delegate0<void>& callback) override;
    void RemoveBankUserDataChangedCallback(const UserDataChangedCallback& callback) override;
};

class ChallengeServiceAggregate : public ServiceAggregate<IChallengeServiceAggregate>
{
public:
    void AddChallengesChangedCallback(const Delegate0<void>& callback) override;
    void AddChallengesUserDataChangedCallback(const UserDataChangedCallback& callback) override;
    void RemoveChallengesChangedCallback(const Delegate0<void>& callback) override;
    void RemoveChallengesUserDataChangedCallback(const UserDataChangedCallback& callback) override;
};

class DeepLinkServiceAggregate : public ServiceAggregate<IDeepLinkServiceAggregate>
{
public:
    void SetDeepLinkActionCallback(const Delegate<void(DeepLinkOptions)>& callback) override;
    void AddDeepLinkActionCallback(const Delegate<void(DeepLinkOptions)>& callback) override;
    void RemoveDeepLinkActionCallback(const Delegate<void(DeepLinkOptions)>& callback) override;
    // The count is the only bound the signature gives for the array, so a listener must read no
    // further than that many pointers.
    void
    AddDeepLinkArrayCallbackType(const Delegate<void(DeepLinkOptions**, unsigned int)>& callback) override;
    void
    RemoveDeepLinkArrayCallbackType(const Delegate<void(DeepLinkOptions**, unsigned int)>& callback) override;
    void AddDeepLinkAsynchronousProcessingCallbackType(const Delegate<void(const char*)>& callback) override;
    void
    RemoveDeepLinkAsynchronousProcessingCallbackType(const Delegate<void(const char*)>& callback) override;
};

class DeviceIdServiceAggregate : public ServiceAggregate<IDeviceIdServiceAggregate>
{
public:
    void OnDeviceIdChanged() override;
    void OnUserStoreChangedElsewhere() override;
};

class InventoryServiceAggregate : public ServiceAggregate<IInventoryServiceAggregate>
{
public:
    void AddInventoryChangedCallback(const Delegate0<void>& callback) override;
    void AddInventoryUserDataChangedCallback(const UserDataChangedCallback& callback) override;
    void RemoveInventoryChangedCallback(const Delegate0<void>& callback) override;
    void RemoveInventoryUserDataChangedCallback(const UserDataChangedCallback& callback) override;
};

// Submits one score to several leaderboards at once. With two initialised members and one that is
// not, a single submission hands the completion to two services, so a completion must tolerate
// being run more than once and must not release anything a second run needs. With no initialised
// member, no member receives it.
class LeaderboardServiceAggregate : public ServiceAggregate<ILeaderboardServiceAggregate>
{
public:
    // Every initialised member gets the same completion, so it may run once per member.
    void SetLeaderboardScore(const User* user, const char* board, long long score,
                             const Delegate1<void, LeaderboardErrorType>& completion) override;
    // The tag comes before the completion, so the two overloads differ in their number of
    // arguments and a tag cannot be left out by passing the completion in its place.
    void SetLeaderboardScore(const User* user, const char* board, long long score, const char* tag,
                             const Delegate1<void, LeaderboardErrorType>& completion) override;
};

class MessageServiceAggregate : public ServiceAggregate<IMessageServiceAggregate>
{
public:
    void RegisterListener(const char* name, const MessageListener& listener) override;
    void UnregisterListener(const char* name, const MessageListener& listener) override;
};

class NewsServiceAggregate : public ServiceAggregate<INewsServiceAggregate>
{
public:
    void SetNewsLoadedCallback(const Delegate2<void, const char*, User*>& callback) override;
    void SyncNews(User* user) override;
    void ClearNews(User* user) override;
    void SetLoadCachedCallback(const Delegate2<void, const char*, User*>& callback) override;
    void LoadNews(User* user) override;
    void PurgeNews(User* user) override;
};

class NotificationServiceAggregate : public ServiceAggregate<INotificationServiceAggregate>
{
public:
    void SetNotificationReceivedCallback(Delegate1<void, LocalNotificationData> callback) override;
};

// Presents the packages of several providers as one set. Lookups go through the initialised
// members until one has an answer, while GetPackageName takes a different path, so the answers for
// one file need not come from the same member.
class PackageServiceAggregate : public ServiceAggregate<IPackageServiceAggregate>
{
public:
    // Skips members that are not initialised and moves past a null answer. If the first
    // initialised member has no such package and the second has, the second's package is returned.
    IPackage* GetPackage(const char* name) const override;
    // Mounting leads to ApplyPackageUpdates on the initialised members, and one that reports true
    // is enough for a true result. A true result therefore does not mean that every member had
    // something to mount.
    bool MountPackages() override;
    void AddPackagesChangedCallback(const Delegate0<void>& callback) override;
    void RemovePackagesChangedCallback(const Delegate0<void>& callback) override;
    void AddPackagesAvailableToMountCallback(const Delegate0<void>& callback) override;
    void RemovePackagesAvailableToMountCallback(const Delegate0<void>& callback) override;
    void SetShouldMountPackageDelegate(const Delegate1<bool, IPackage*>& callback) override;
    void AddPackagesMountedCallback(const Delegate0<void>& callback) override;
    void RemovePackagesMountedCallback(const Delegate0<void>& callback) override;
    void AddPackageUnmountedCallback(const PackageCallback& callback) override;
    void RemovePackageUnmountedCallback(const PackageCallback& callback) override;
    // Goes on to the next initialised member after a null answer, so the result is null only when
    // none of them could open the file. Check it before use.
    IPackageFile* OpenFile(const char* name, int mode) const override;
    // A member that is not initialised is not asked, so a file that only such a member has counts
    // as absent until that member initialises.
    bool FileExists(const char* name) const override;
    // Asks only a member that has the file.
    unsigned int FileSize(const char* name) const override;
    // A false from one initialised member does not stop the round: with answers false, then true,
    // both are asked and the result is true.
    bool ApplyPackageUpdates() override;
    void Startup(const char* folder) override;
    // Takes the first member's name for the file even when that member is not initialised, unlike
    // the lookups above. The text is a plain pointer that the caller does not own, so copy it if
    // it has to last.
    const char* GetPackageName(const char* file) const override;
    void AddFileChangeCallback(const Delegate1<void, const char*>& callback) override;
    void RemoveFileChangeCallback(const Delegate1<void, const char*>& callback) override;
    void AddPackageStateChangeCallback(const PackageCallback& callback) override;
    void RemovePackageStateChangeCallback(const PackageCallback& callback) override;
};

// Each lookup returns a single service, so the caller goes on with the one provider that handles
// the currency or payment method instead of sending the purchase to several.
class PurchaseServiceAggregate : public ServiceAggregate<IPurchaseServiceAggregate>
{
public:
    IPurchaseService* FindServiceForCurrency(const char* currency) const override;
    IPurchaseService* FindServiceForPaymentMethod(const IPaymentMethod* method) const override;
};

class SettingServiceAggregate : public ServiceAggregate<ISettingServiceAggregate>
{
public:
    // Reaches only the members that are initialised at the time of the call, and the callback is
    // not handed on when another initialises later. Register after the providers have initialised,
    // or changes in a late one go unheard.
    void AddSettingChangedCallback(const Delegate0<void>& callback) override;
    void RemoveSettingChangedCallback(const Delegate0<void>& callback) override;
};

class SocialNotificationServiceAggregate : public ServiceAggregate<ISocialNotificationServiceAggregate>
{
public:
    void AddSocialNotificationsChangedCallback(
        const Delegate<void(ISocialNotificationService*, User*)>& callback) override;
    void RemoveSocialNotificationsChangedCallback(
        const Delegate<void(ISocialNotificationService*, User*)>& callback) override;
};

class SplitTestServiceAggregate : public ServiceAggregate<ISplitTestServiceAggregate>
{
public:
    bool IsFeatureEnabled(const char* test) const override;
};

class StoreServiceAggregate : public ServiceAggregate<IStoreServiceAggregate>
{
public:
    void AddStoreChangedCallback(const Delegate0<void>& callback) override;
    void RemoveStoreChangedCallback(const Delegate0<void>& callback) override;
};

// Combines the members' version answers and starts new checks when they run out. GetVersionUpdate
// is const and only reads, so calling it does not move the state that Sync compares against.
class VersionServiceAggregate : public ServiceAggregate<IVersionServiceAggregate>
{
public:
    // Asks the members to check when the first member's answer turns to "no answer".
    void Sync() override;
    // The first answer other than "no answer"; up to date when there is none.
    int GetVersionUpdate() const override;
    const char* GetStoreUrl() const override;

private:
    // The status Sync compares the first member's new answer with. Sync reacts to the change to
    // "no answer" and not to the answer itself; without the stored value, an answer that stays
    // missing would start another check on each call.
    int m_cachedStatus = 0;
};

// The data of the push notification that launched the application.
class PushServiceAggregate
{
public:
    // Static, so the launch data can be recorded without an object of this class, and without any
    // service having been added.
    static void SetLaunchedFromPushData(const PushNotificationData& data);

    // Read this flag before s_pushLaunchData, because data that was never set looks like any other
    // value. Both are shared by the whole process and open to writing, so code that sets one
    // directly has to keep the other in step.
    static bool s_launchedFromPush;
    static PushNotificationData s_pushLaunchData;
};
} // namespace Plinth

/*
 * Gives game code one set of abstract contracts for platform and online services, with almost no
 * behaviour of its own beyond inert defaults. Each service is a chain of inheritance: IService,
 * then an aggregate interface, then a service interface that a concrete provider derives from, so
 * a provider answers both the forwarded operations and its own. Code holding an aggregate
 * interface can make the forwarded calls; anything that depends on one provider's answer needs a
 * pointer to the service interface. Results that take time come back through delegates rather than
 * return values. The order of the virtual functions is part of the contract, so inserting,
 * removing or moving one shifts those after it, and callers and implementers have to be rebuilt
 * together.
 */
#pragma once

// The service interfaces, each in three classes: the aggregate interface (what an aggregate
// forwards, and the interface's name), the service interface (what only a concrete service
// offers) and, in service_aggregates.h, the aggregate. Operations are in slot order after the
// common slots of IService; an aggregate operation's default does nothing and answers the
// operation's "no answer".

#include "engine/services/ad_space.h"
#include "engine/services/authentication_service.h"
#include "engine/services/service_interface.h"
#include "engine/services/service_types.h"

namespace Plinth
{
using UserDataChangedCallback = Delegate<void(User*, ChangeSource)>;

// Achievements.
PLINTH_FORWARD_SERVICE(IAchievementService, AchievementServiceAggregate)
class IAchievementServiceAggregate : public IService
{
    // Supplies the BaseAggregateType, ServiceType and AggregateType aliases, the name accessors
    // and the declaration of CreateAggregate. The text is a lookup key and not a label, so
    // changing it cuts the interface off from whatever is registered under the old name.
    // CreateAggregate is only declared here, so a new interface also needs its definition beside
    // the aggregate class before anything can link against it.
    PLINTH_SERVICE_INTERFACE(IAchievementService, AchievementServiceAggregate, "IAchievementService")
public:
    // Unlike the other defaults of this class, this one has an effect: it keeps the callback in
    // m_unlockedCallback. One callback is held at a time, so a second call replaces the first. An
    // override that does not call this version leaves the member unset, and code reading the
    // member then finds no receiver.
    virtual void SetUnlockedCallback(const Delegate1<void, const char*>& callback)
    {
        m_unlockedCallback = callback;
    }
    // These defaults let a provider override just the operations it supports; the rest are
    // accepted and dropped without any sign to the caller. A caller therefore cannot conclude from
    // a plain return that progress was stored or an unlock took place.
    virtual void Sync(User*) {}
    virtual void IncreaseProgress(User*, const char*, int) {}
    virtual void SetProgress(User*, const char*, int) {}
    virtual void Unlock(User*, const char*, bool) {}
    // Two kinds of change are reported separately: this delegate carries no arguments, while
    // UserDataChangedCallback tells which user changed and from which source. A receiver
    // interested in both has to register twice and remove twice.
    virtual void AddAchievementsChangedCallback(const Delegate0<void>&) {}
    virtual void AddAchievementsUserDataChangeCallback(const UserDataChangedCallback&) {}
    virtual void RemoveAchievementsChangedCallback(const Delegate0<void>&) {}
    virtual void RemoveAchievementsUserDataChangeCallback(const UserDataChangedCallback&) {}

protected:
    // Protected so that derived classes can invoke what SetUnlockedCallback stored without outside
    // code being able to replace it except through the setter.
    Delegate1<void, const char*> m_unlockedCallback;
};
// Adds the questions that make sense for a single provider. They are pure virtual, so a class
// leaving one out stays abstract and cannot be created, in contrast to the inherited operations,
// which may be left alone.
class IAchievementService : public IAchievementServiceAggregate
{
public:
    virtual bool IsMaster() const = 0;
    virtual int GetAchievementCount() const = 0;
    // True when a progress value was written.
    virtual bool GetAchievementProgress(User*, const char* id, int& progress) const = 0;
    virtual IAchievement* GetAchievement(int index) const = 0;
    // The two lookups are told apart by argument type alone. A literal 0 matches the int version
    // exactly and is an index, whereas nullptr can only be an identifier.
    virtual IAchievement* GetAchievement(const char* id) const = 0;
    virtual float GetPercentageComplete(User*, const char* id) const = 0;
    // A separate slot from the inherited AddAchievementsUserDataChangeCallback, although the names
    // are nearly alike and the parameter is the same. Implementing one does not serve callers of
    // the other; marking implementations with override makes the compiler catch a mix-up.
    virtual void AddAchievementUsersDataChangeCallback(const UserDataChangedCallback&) = 0;
    virtual void CallUnlockedDelegate(const char* id) = 0;
};
// What an achievement service hands out by pointer. The service interface above already uses the
// name, which works because a pointer needs just a declaration of the class; the full definition
// is needed where its methods are called.
class IAchievement
{
public:
    // Virtual so that deleting an implementation through an IAchievement pointer runs the
    // implementation's own destructor.
    virtual ~IAchievement() {}
    virtual const char* GetName() const = 0;
    virtual const char* GetID() const = 0;
    virtual const char* GetProviderID() const = 0;
    virtual SmartConstValue GetMetaData() const = 0;
    virtual int GetMaxProgress() const = 0;
    virtual bool IsVisible() const = 0;
};

// Actions.
// One action of the online service's data: what the player does, to what, and what ends it.
class IAction
{
public:
    // Virtual for the same reason as in the other data interfaces here: an implementation
    // destroyed through this base must release its own members.
    virtual ~IAction() = default;
    virtual const char* GetActionName() const = 0;
    virtual const char* GetObjectName() const = 0;
    virtual const char* GetEndActionName() const = 0;
};

// The forward declarations have to precede the aggregate interface, because its aliases name both
// the service interface and the aggregate class before either is defined. The plain variant then
// writes the whole aggregate interface, so an operation that should be forwarded later means
// replacing that macro with a written-out class.
PLINTH_FORWARD_SERVICE(IActionService, ActionServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(IActionService, ActionServiceAggregate, "IActionService")
class IActionService : public IActionServiceAggregate
{
public:
    // The count and the index are both unsigned. A loop running downwards must not test for an
    // index below zero, since 0 minus 1 wraps to the largest unsigned value and the loop would not
    // end there.
    virtual unsigned int GetActionCount() const = 0;
    virtual IAction* GetAction(unsigned int index) const = 0;
    virtual void AddActionsChangedCallback(const Delegate0<void>&) = 0;
    virtual void RemoveActionsChangedCallback(const Delegate0<void>&) = 0;
};

// Advertising: banner, full-screen, native and video ads by ad-space name.
class NativeAd;
// Forwarded operations identify an ad by its space name, except the full-screen show, hide and
// loaded calls, which take none. The defaults report nothing loaded, nothing ready and no spaces,
// so a provider without some ad format can leave that format's operations alone.
PLINTH_FORWARD_SERVICE(IAdvertisingService, AdvertisingServiceAggregate)
class IAdvertisingServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(IAdvertisingService, AdvertisingServiceAggregate, "IAdvertisingService")
public:
    virtual bool IsFullscreenAdLoaded() { return false; }
    virtual void LoadFullscreenAd(const AsciiString&) {}
    virtual void ShowFullscreenAd() {}
    virtual void HideFullscreenAd() {}
    // Width and height; 0 by 0 when the space has no banner.
    virtual AdPair GetBannerAdSize(const AsciiString&) { return AdPair(0, 0); }
    virtual bool IsBannerAdLoaded(const AsciiString&) { return false; }
    virtual void LoadBannerAd(const AsciiString&) {}
    virtual void ShowBannerAd(const AsciiString&, int, int, bool, float) {}
    // The overloads are chosen by argument count: five arguments end in a float, six end in two
    // ints. A class that overrides one of them hides the other for calls made through that class's
    // own type, unless it brings the name in with a using-declaration; calls through this
    // interface see both.
    virtual void ShowBannerAd(const AsciiString&, int, int, bool, int, int) {}
    virtual void HideBannerAd(const AsciiString&) {}
    virtual void MoveBannerAd(const AsciiString&, int, int, bool) {}
    // With four arguments the version above is called, with five this one. The extra float has no
    // default value, so the short form does not fall through to here, and a provider supporting
    // both has to override both.
    virtual void MoveBannerAd(const AsciiString&, int, int, bool, float) {}
    virtual void SetBannerAdOpacity(const AsciiString&, float) {}
    virtual void LoadNativeAd(const AsciiString&) {}
    virtual void ShowNativeAd(const AsciiString&) {}
    virtual void HideNativeAd(const AsciiString&) {}
    virtual void ClickNativeAd(const AsciiString&) {}
    virtual void OpenNativeAdURL(const AsciiString&) {}
    virtual void LoadFullscreenRewardAd(const AsciiString&) {}
    virtual void ShowFullscreenRewardAd(const AsciiString&) {}
    virtual bool IsAdReady(const AsciiString&) { return false; }
    virtual void LoadAd(const AsciiString&) {}
    virtual void ShowAd(const AsciiString&) {}
    virtual void HideAd(const AsciiString&) {}
    virtual void RegisterAdEventCallback(const AsciiString&, AdEvent, AdEventCallback) {}
    virtual void RemoveAdEventCallback(const AsciiString&, AdEvent, AdEventCallback) {}
    // Without an event argument an implementation has just the space and the callback to match on.
    // The version above also names the event, for a receiver that wants to give up one event and
    // keep others.
    virtual void RemoveAdEventCallback(const AsciiString&, AdEventCallback) {}
    virtual void TriggerAdEvent(const AsciiString&, AdEvent) {}
    virtual void SetViewportBounds(int, int, int, int) {}
    // The default answers with a default-constructed pointer, so a caller has to test the result
    // before using the texture, whatever the readiness queries said.
    virtual SmartPtr<Texture> GetAdAsTexture(const AsciiString&) const { return SmartPtr<Texture>(); }
    // The map is returned by value. A caller owns the container it receives, and changes made to
    // that container do not reach the service.
    virtual AdSpaceMap GetAvailableAdSpaces() const { return AdSpaceMap(); }
    // Null is the answer for a space that is not known here, so the result must be tested, or
    // HasAdSpace asked first.
    virtual AdSpace* GetAdSpace(const AsciiString&) const { return nullptr; }
    virtual AdType GetAdType(const AsciiString&) const { return AD_TYPE_NONE; }
    virtual bool HasAdSpace(const AsciiString&) const { return false; }
    // The dismissal callback is the one in this run that comes with a matching Remove. The load,
    // click, expand and collapse callbacks after it can be added but not withdrawn through this
    // interface, so whatever their delegates refer to should live as long as the service may call
    // them.
    virtual void AddCallbackFullscreenAdWasDismissed(Delegate0<void>) {}
    virtual void RemoveCallbackFullscreenAdWasDismissed(Delegate0<void>) {}
    virtual void AddCallbackFullscreenAdLoadSuccess(Delegate0<void>) {}
    virtual void AddCallbackFullscreenAdLoadFailed(Delegate0<void>) {}
    virtual void AddCallbackBannerAdLoadSuccess(Delegate0<void>) {}
    virtual void AddCallbackBannerAdLoadFailed(Delegate0<void>) {}
    virtual void AddCallbackBannerAdClicked(Delegate0<void>) {}
    virtual void AddCallbackBannerAdExpanded(Delegate0<void>) {}
    virtual void AddCallbackBannerAdCollapsed(Delegate0<void>) {}
    virtual void AddCallbackNativeAdLoadSuccess(Delegate0<void>) {}
    virtual void AddCallbackNativeAdLoadFailed(Delegate0<void>) {}
    virtual void NativeAdClickComplete(const AsciiString&) {}
    virtual void NativeAdClickFailed(const AsciiString&) {}
    virtual NativeAd* GetNativeAd(const AsciiString&) { return nullptr; }
    virtual bool IsNativeAdReady(const AsciiString&) { return false; }
};
// Holds what has to be answered by the provider concerned: whether an ad may be shown under a
// name, whether it can deliver textures, and how it reads the type words of its configuration.
class IAdvertisingService : public IAdvertisingServiceAggregate
{
public:
    virtual bool IsFullscreenAdAllowed(const AsciiString& name) = 0;
    virtual bool IsBannerAdAllowed(const AsciiString& name) = 0;
    // Asked before the service is asked for an ad as a texture.
    virtual bool SupportsAdTextures() const = 0;
    // Pure virtual, so a concrete service must define this and Reserved2 even though they have no
    // parameters and no result. They occupy slots: deleting them would move AdTypeFromString and
    // change which function a separately built caller reaches.
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    // The ad type a configuration's type word names; 0 for a word the service does not know.
    virtual AdType AdTypeFromString(const AsciiString& word) = 0;
};

// Rewarded videos of ad networks, chosen between by percentages.
PLINTH_FORWARD_SERVICE(IRewardedAdvertisingService, RewardedAdvertisingServiceAggregate)
class IRewardedAdvertisingServiceAggregate : public IService
{
    // The ad-event and ad-space operations below repeat signatures of the advertising interface,
    // but the two classes share no base except IService. A change to one signature does not carry
    // over to the other and has to be made in both.
    PLINTH_SERVICE_INTERFACE(IRewardedAdvertisingService, RewardedAdvertisingServiceAggregate,
                             "IRewardedAdvertisingService")
public:
    virtual void SetAdvertiserMediationPercent(const char*, int) {}
    virtual void SetLocalRewardValue(const char*, int) {}
    virtual void SetRewardAvailableCallback(Delegate2<void, bool, RewardData>) {}
    virtual void SetRewardGivenCallback(Delegate2<void, bool, RewardData>) {}
    // The answer has two parts, the return value and the reward written through the reference.
    // This default returns false and leaves the argument as it was, so the reward should be read
    // just after a true result; otherwise it holds whatever the caller put there.
    virtual bool CheckIfRewardedAdIsAvailable(RewardData&) { return false; }
    virtual void ShowAd(const AsciiString&) {}
    virtual void RegisterAdEventCallback(const AsciiString&, AdEvent, AdEventCallback) {}
    virtual void RemoveAdEventCallback(const AsciiString&, AdEvent, AdEventCallback) {}
    virtual void RemoveAdEventCallback(const AsciiString&, AdEventCallback) {}
    virtual void TriggerAdEvent(const AsciiString&, AdEvent) {}
    virtual AdSpaceMap GetAvailableAdSpaces() const { return AdSpaceMap(); }
    virtual AdSpace* GetAdSpace(const AsciiString&) const { return nullptr; }
    virtual AdType GetAdType(const AsciiString&) const { return AD_TYPE_NONE; }
    virtual bool HasAdSpace(const AsciiString&) const { return false; }
};
// Type words are read by the provider here as well, with the same signature as in
// IAdvertisingService. As the classes are unrelated, one object serving both kinds of service
// would have to inherit from both.
class IRewardedAdvertisingService : public IRewardedAdvertisingServiceAggregate
{
public:
    virtual AdType AdTypeFromString(const AsciiString& word) = 0;
};

// Ad placements by name, over the placements, waterfalls and mediation rules of the ad model.
PLINTH_FORWARD_SERVICE(IAdMediationService, AdMediationServiceAggregate)
class AdMediationState;
class AdPlacement;
class MediationCondition;
// An enumeration can be declared ahead of its definition because the underlying type is given. The
// full definition must state int32_t too; a different type there is a compile error. The
// declaration is enough to use the type in signatures, but not to name its enumerators.
enum AdPlacmentEventType : int32_t;
using MediationFunction = Delegate3<bool, MediationCondition*, SmartConstValue, AdMediationState*>;
// Placements are addressed by name throughout, and the defaults amount to a service that has none:
// not ready, not shown, no prepared space. SetMediationFunction takes a MediationFunction, which
// returns a bool from a condition, its values and the mediation state.
class IAdMediationServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(IAdMediationService, AdMediationServiceAggregate, "IAdMediationService")
public:
    virtual void PreparePlacement(const AsciiString&) {}
    // The result matters here: false is what a caller gets when no provider acts on the name, so
    // game flow waiting for a placement to finish must carry on by itself in that case.
    virtual bool ShowPlacement(const AsciiString&) { return false; }
    virtual void ResetPlacement(const AsciiString&) {}
    virtual bool IsPlacementReady(const AsciiString&) const { return false; }
    virtual void SetMediationFunction(const AsciiString&, MediationFunction) {}
    virtual bool GetMediationResult(SmartConstValue, AdMediationState*) { return false; }
    virtual SmartConstValue FindWaterfallTemplate(const AsciiString&) const { return SmartConstValue(); }
    // Returned by value, so a caller gets its own map, but the placements behind the pointers are
    // shared and not copied. A placement added afterwards does not appear in a map taken earlier.
    virtual std::map<AsciiString, AdPlacement*> GetAvailableAdPlacements() const
    {
        return std::map<AsciiString, AdPlacement*>();
    }
    virtual AdSpace* GetPreparedAdSpace(const AsciiString&) const { return nullptr; }
    virtual void ResetEventCounter(const AsciiString&) {}
    virtual void RegisterPlacementEventCallback(const AsciiString&, AdPlacmentEventType,
                                                Delegate1<void, AdPlacement*>)
    {
    }
    virtual void UnregisterPlacementEventCallback(const AsciiString&, AdPlacmentEventType,
                                                  Delegate1<void, AdPlacement*>)
    {
    }
    // Takes no event type, so the name and the delegate are all an implementation can match; the
    // version above narrows the removal to a single event.
    virtual void UnregisterPlacementEventCallback(const AsciiString&, Delegate1<void, AdPlacement*>) {}
};
class IAdMediationService : public IAdMediationServiceAggregate
{
public:
    virtual void SetWaterfallTemplates(const SmartConstValue& templates) = 0;
    // Must be defined by a concrete service, since it is pure virtual, and must keep its place:
    // AddMediationCondition and AddPlacement take the slots after it.
    virtual void Reserved() = 0;
    // Null, with nothing changed, when a condition of that name exists.
    virtual MediationCondition* AddMediationCondition(const AsciiString& name, MediationFunction function,
                                                      unsigned int parameterCount,
                                                      SmartConstValue values) = 0;
    // Null, with nothing changed, when a placement of that name exists.
    virtual AdPlacement* AddPlacement(const AsciiString& name, const AsciiString& waterfallTemplate) = 0;
};

// Analytics.
PLINTH_FORWARD_SERVICE(IAnalyticsService, AnalyticsServiceAggregate)
class IAnalyticsServiceAggregate : public IService
{
    // Reporting calls are one-way: they return nothing, so a caller cannot learn whether any
    // provider recorded the event.
    PLINTH_SERVICE_INTERFACE(IAnalyticsService, AnalyticsServiceAggregate, "IAnalyticsService")
public:
    virtual void SendApplicationInstalled() {}
    virtual void SendApplicationUninstalled() {}
    virtual void SendUserInformation() {}
    virtual void SendAttributionTrackingClick(const char*, const char*, const char*, const char*) {}
    virtual void SendOpenByPush(const Json::Value&) {}
    virtual void ApplicationAddedConfirmation(bool) {}
    // Passed as a plain pointer, and this default neither reads nor frees the map. The signature
    // does not say how long an override may hold it, so check the implementation before passing
    // the address of a local map.
    virtual void SetAttributionOptions(std::map<std::string, std::string>*) {}
};
class IAnalyticsService : public IAnalyticsServiceAggregate
{
public:
    // Sits in the service interface and not among the forwarded operations, so a call sets the
    // data of the one service it is made on. With several analytics providers it has to be
    // repeated for each.
    virtual void SetGlobalData(const Json::Value&) = 0;
};

// The platform's application store.
PLINTH_FORWARD_SERVICE(IAppStoreService, AppStoreServiceAggregate)
class IAppStoreServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(IAppStoreService, AppStoreServiceAggregate, "IAppStoreService")
public:
    // False is the answer both when an application is absent and when the provider leaves this
    // default in place, so it means no more than that no installed copy was found.
    virtual bool IsAppInstalled(const IApplication*) const { return false; }
    // True when the application was opened.
    virtual bool OpenInstalledApp(const IApplication*) const { return false; }
};
// The store side of a pair with IApplication: the application is asked for its identifiers with a
// store as argument, and can tell stores apart by GetStoreName. A store without an identifier for
// an application has nothing to open or show.
class IAppStoreService : public IAppStoreServiceAggregate
{
public:
    // The store's name, which an application is asked its identifiers for.
    virtual const char* GetStoreName() const = 0;
    // True while the application's page in the store is being loaded to be shown.
    virtual bool ShowAppInStore(const IApplication*) = 0;
};

// An application of the publisher, as the online service lists it: what each store knows it by.
class IApplication
{
public:
    // Virtual so that an implementation held as IApplication is destroyed completely.
    virtual ~IApplication() = default;
    // The application's URL scheme on the store's devices; null or empty when it has none there.
    virtual const char* GetLocalIdentifier(const IAppStoreService* store) const = 0;
    // The application's item identifier in the store; null or empty when it is not sold there.
    virtual const char* GetStoreIdentifier(const IAppStoreService* store) const = 0;
};

// Applications of the publisher.
PLINTH_FORWARD_SERVICE(IApplicationService, ApplicationServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(IApplicationService, ApplicationServiceAggregate, "IApplicationService")
class IApplicationService : public IApplicationServiceAggregate
{
public:
    virtual unsigned int GetApplicationCount() const = 0;
    virtual IApplication* GetApplication(unsigned int index) const = 0;
    // Not const, unlike the lookup by index, and that affects overload choice. On a non-const
    // service a literal 0 converts equally well to an unsigned index and to a null name, and the
    // non-const function then wins, so GetApplication(0) becomes a lookup by null name. Write 0u
    // or pass an unsigned variable for the first application.
    virtual IApplication* GetApplication(const char* name) = 0;
    // The delegate receives the service itself next to the error, so a receiver can read the count
    // and the entries from the argument without keeping a pointer of its own. Pointers or indices
    // taken before an update should be fetched again afterwards.
    virtual void UpdateApplicationList(const Delegate<void(const ServiceError*, IApplicationService*)>&) = 0;
};

// The bank of currencies.
PLINTH_FORWARD_SERVICE(IBankService, BankServiceAggregate)
class IBankServiceAggregate : public IService
{
    // The forwarded part consists of notifications alone; balances and changes to them belong to
    // one provider and are therefore in the service interface.
    PLINTH_SERVICE_INTERFACE(IBankService, BankServiceAggregate, "IBankService")
public:
    virtual void AddBankChangedCallback(const Delegate0<void>&) {}
    virtual void AddBankUserDataChangedCallback(const UserDataChangedCallback&) {}
    virtual void RemoveBankChangedCallback(const Delegate0<void>&) {}
    virtual void RemoveBankUserDataChangedCallback(const UserDataChangedCallback&) {}
};
class IBankService : public IBankServiceAggregate
{
public:
    // The results are int64_t while the amounts passed in are long long. Both hold 64 bits, but on
    // some platforms they are different types, so an override must repeat each spelling exactly or
    // it declares a new function and the class stays abstract.
    virtual int64_t GetBankValue(User*, const char* name) const = 0;
    virtual int64_t ModifyBankValue(User*, const char* name, long long delta, TransactionReason) = 0;
    virtual int64_t ModifyBankValueWithClipping(User*, const char* name, long long delta,
                                                TransactionReason) = 0;
    virtual int GetCurrencyCount() const = 0;
    virtual ICurrency* GetCurrency(int index) const = 0;
};

// Challenges.
PLINTH_FORWARD_SERVICE(IChallengeService, ChallengeServiceAggregate)
class IChallengeServiceAggregate : public IService
{
    // As with the bank, just the change notifications are forwarded. Both kinds have a Remove with
    // the same parameter type, so a receiver should keep the delegate it registered in order to
    // hand it back.
    PLINTH_SERVICE_INTERFACE(IChallengeService, ChallengeServiceAggregate, "IChallengeService")
public:
    virtual void AddChallengesChangedCallback(const Delegate0<void>&) {}
    virtual void AddChallengesUserDataChangedCallback(const UserDataChangedCallback&) {}
    virtual void RemoveChallengesChangedCallback(const Delegate0<void>&) {}
    virtual void RemoveChallengesUserDataChangedCallback(const UserDataChangedCallback&) {}
};
class IChallengeService : public IChallengeServiceAggregate
{
public:
    virtual int GetChallengeCount() const = 0;
    virtual IChallenge* GetChallenge(int index) const = 0;
    // Lookup by name next to lookup by int index: a literal 0 is taken as the index, nullptr as a
    // name.
    virtual IChallenge* GetChallenge(const char* name) const = 0;
    virtual IUserChallenges* GetUserChallenges(User*) const = 0;
};

// Cloud objects of users and their friends.
PLINTH_FORWARD_SERVICE(ICloudService, CloudServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(ICloudService, CloudServiceAggregate, "ICloudService")
class ICloudService : public ICloudServiceAggregate
{
public:
    // Inside this class the unqualified name ChangeSource means this enumeration, not the
    // namespace-level type used by UserDataChangedCallback. The two are unrelated types, so a
    // receiver written for one kind of callback cannot be registered for the other without an
    // adapter.
    enum ChangeSource : int
    {
        ChangeSource_Local = 0,
        ChangeSource_Remote = 1,
    };
    using ChangeCallback = Delegate<void(User*, ICloudObject*, ICloudService::ChangeSource)>;

    virtual ICloudObject* GetUserObject(User*, const char* name) = 0;
    virtual ICloudObject* GetFriendObject(User*, IPlayer*, const char* name) = 0;
    // The update returns nothing and reports through the delegate, which names the user and the
    // object again, so one receiver can serve several updates in progress and tell them apart.
    virtual void UpdateObject(User*, ICloudObject*,
                              const Delegate3<void, User*, ICloudObject*, const char*>&) = 0;
    // Takes an array of object pointers and its length. The length is all the callee has to go by,
    // so a count larger than the array makes it read past the end. A single delegate answers for
    // the whole batch and does not name an object.
    virtual void UpdateObjects(User*, ICloudObject**, unsigned int,
                               const Delegate2<void, User*, const char*>&) = 0;
    virtual void UpdatePlayerObject(User*, IPlayer*, const char*,
                                    const Delegate4<void, User*, IPlayer*, ICloudObject*, const char*>&) = 0;
    virtual void UpdateProductFriendsObjects(User*, const char*,
                                             const Delegate2<void, User*, const char*>&) = 0;
    virtual void AddChangeCallback(const ChangeCallback&) = 0;
    virtual void RemoveChangeCallback(const ChangeCallback&) = 0;
};

// Dashboards (the online service's pages, the platform's game centre).
PLINTH_FORWARD_SERVICE(IDashboardService, DashboardServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(IDashboardService, DashboardServiceAggregate, "IDashboardService")
class IDashboardService : public IDashboardServiceAggregate
{
public:
    virtual void Reserved1() = 0;
    virtual void SetLaunchDelegate(Delegate0<void>) = 0;
    virtual void SetDismissDelegate(Delegate0<void>) = 0;
    virtual void SignInDisplay() = 0;
    virtual bool HasDashboard(const AsciiString&) = 0;
    virtual void Launch(const AsciiString& screen, const AsciiString& parameter) = 0;
    virtual void LaunchAtLastScreen() = 0;
    virtual void Dismiss() = 0;
    // First step of the two-step launch: create a context for a screen, then pass it to the Launch
    // overload below. As that overload answers false for a null context, the result can be passed
    // straight on and a single check made at the end.
    virtual IDashboardLaunchContext* CreateLaunchContext(const char* screenName) = 0;
    // False when nothing opens (a null context among the reasons).
    virtual bool Launch(IDashboardLaunchContext*) = 0;
    virtual void Reserved2() = 0;
    virtual void SetMasterLanguageList(const SmartPtr<const AvailableLanguageListing>&) = 0;
    virtual int GetNotificationCount() const = 0;
    virtual void AddNotificationCountChangedDelegate(const Delegate1<void, int>&) = 0;
    virtual void RemoveNotificationCountChangedDelegate(const Delegate1<void, int>&) = 0;
    // The string reaches the receiver as a non-const reference, so the receiver can edit or extend
    // the text in place instead of returning a new one.
    virtual void SetSupportEmailCallback(Delegate1<void, std::string&>) = 0;
};

// Deep links into the application.
PLINTH_FORWARD_SERVICE(IDeepLinkService, DeepLinkServiceAggregate)
class IDeepLinkServiceAggregate : public IService
{
    // The aggregate interface also holds the option names, so code that registers a callback and
    // code that reads the options can share them without needing a concrete service.
    PLINTH_SERVICE_INTERFACE(IDeepLinkService, DeepLinkServiceAggregate, "IDeepLinkService")
public:
    // The option names a deep link's options are filed under.
    static constexpr const char* ORIGINAL_SOURCE = "originalSource";
    // These are character pointers, so a key taken from elsewhere must be compared by its text.
    // Comparing with == tests addresses, and equal texts may be stored at different ones.
    static constexpr const char* OPEN_SCREEN = "openScreen";
    static constexpr const char* HIGHLIGHT_ITEM = "highlightItem";
    static constexpr const char* GIVE_CURRENCY = "giveCurrency";
    static constexpr const char* GIVE_ITEM = "giveItem";
    static constexpr const char* SOCIAL_PROVIDER_ID = "socialProviderId";
    static constexpr const char* SOCIAL_PROVIDER_NAME = "socialProviderName";
    static constexpr const char* CREATED = "createdTime";
    static constexpr const char* ACTION_TYPE = "actionType";
    static constexpr const char* ACTION_OBJECT = "actionObject";
    // What ORIGINAL_SOURCE names.
    struct SourceId
    {
        // Values and not keys: they are what to compare the entry under ORIGINAL_SOURCE with,
        // which is why they sit in a nested struct of their own.
        static constexpr const char* LOCAL_NOTIFICATION = "local_notification";
        static constexpr const char* GOOGLE_REQUEST = "google_request";
    };

    virtual void SetDeepLinkActionCallback(const Delegate<void(DeepLinkOptions)>&) {}
    virtual void AddDeepLinkActionCallback(const Delegate<void(DeepLinkOptions)>&) {}
    virtual void RemoveDeepLinkActionCallback(const Delegate<void(DeepLinkOptions)>&) {}
    // Delivers several links in one call, as an array of pointers with its length, where the
    // callbacks above receive one set of options by value. The delegate types differ, so a
    // receiver for single links has to be written separately from one for arrays.
    virtual void AddDeepLinkArrayCallbackType(const Delegate<void(DeepLinkOptions**, unsigned int)>&) {}
    virtual void RemoveDeepLinkArrayCallbackType(const Delegate<void(DeepLinkOptions**, unsigned int)>&) {}
    virtual void AddDeepLinkAsynchronousProcessingCallbackType(const Delegate<void(const char*)>&) {}
    virtual void RemoveDeepLinkAsynchronousProcessingCallbackType(const Delegate<void(const char*)>&) {}
};
// Adds no operations but cannot be dropped: the ServiceType alias has to name a complete class,
// distinct from the aggregate interface, so that a concrete service and an aggregate remain
// different types.
class IDeepLinkService : public IDeepLinkServiceAggregate
{
};

// The device's identifier.
PLINTH_FORWARD_SERVICE(IDeviceIdService, DeviceIdServiceAggregate)
class IDeviceIdServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(IDeviceIdService, DeviceIdServiceAggregate, "IDeviceIdService")
public:
    virtual void OnDeviceIdChanged() {}
    virtual void OnUserStoreChangedElsewhere() {}
};
// Empty for the same reason as the deep-link service: it marks a concrete provider, whose
// behaviour lies wholly in the inherited operations and those of IService.
class IDeviceIdService : public IDeviceIdServiceAggregate
{
};

// Friends.
PLINTH_FORWARD_SERVICE(IFriendsService, FriendsServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(IFriendsService, FriendsServiceAggregate, "IFriendsService")
class IFriendsService : public IFriendsServiceAggregate
{
public:
    virtual IFriends* GetFriendList(User*) const = 0;
};

// Inventory items.
PLINTH_FORWARD_SERVICE(IInventoryService, InventoryServiceAggregate)
class IInventoryServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(IInventoryService, InventoryServiceAggregate, "IInventoryService")
public:
    virtual void AddInventoryChangedCallback(const Delegate0<void>&) {}
    virtual void AddInventoryUserDataChangedCallback(const UserDataChangedCallback&) {}
    virtual void RemoveInventoryChangedCallback(const Delegate0<void>&) {}
    virtual void RemoveInventoryUserDataChangedCallback(const UserDataChangedCallback&) {}
};
class IInventoryService : public IInventoryServiceAggregate
{
public:
    // Not to be confused with GetInventoryCount: this counts how many of one item a user holds,
    // while the other gives the number of entries to walk with GetInventoryItem. A user holding 5
    // of one item and 2 of another has item counts of 5 and 2, not one figure for both.
    virtual int GetItemCount(User*, const char* id) const = 0;
    virtual int ModifyItemCount(User*, const char* id, int delta) = 0;
    virtual int ModifyItemCountWithClipping(User*, const char* id, int delta) = 0;
    virtual int GetInventoryCount(User*) const = 0;
    virtual const char* GetInventoryItem(User*, int index) const = 0;
};

// Leaderboards. The option names a leaderboard view reads.
extern const AsciiString c_leaderboardOptionAscendingOrder;
// Declared here and defined in one source file, so all users share the same objects. If their
// construction happens at run time, its order relative to globals in other source files is
// unspecified, so they should not be read from another global's initialiser.
extern const AsciiString c_leaderboardOptionTimeSpan;
extern const AsciiString c_leaderboardOptionFriendsOnly;
extern const AsciiString c_leaderboardOptionIncludeFriendsWithNoScore;

PLINTH_FORWARD_SERVICE(ILeaderboardService, LeaderboardServiceAggregate)
class ILeaderboardServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(ILeaderboardService, LeaderboardServiceAggregate, "ILeaderboardService")
public:
    // With this default the score is dropped and the completion is not called. Game flow that
    // waits for the completion needs a provider that overrides the operation or a time limit of
    // its own. The casts to void just keep the named but unused parameters from raising warnings.
    virtual void SetLeaderboardScore(const User*, const char* board, long long score,
                                     const Delegate1<void, LeaderboardErrorType>& completion)
    {
        (void)board, (void)score, (void)completion;
    }
    // The tag travels with the score.
    virtual void SetLeaderboardScore(const User*, const char* board, long long score, const char* tag,
                                     const Delegate1<void, LeaderboardErrorType>& completion)
    {
        (void)board, (void)score, (void)tag, (void)completion;
    }
};
// Reading a board needs the service interface, while writing a score is forwarded. A caller can
// thus submit through the aggregate interface, but has to choose a provider to look up the board
// it wants to show.
class ILeaderboardService : public ILeaderboardServiceAggregate
{
public:
    virtual ILeaderboard* GetLeaderboard(const char* name) const = 0;
};

// Leagues.
PLINTH_FORWARD_SERVICE(ILeaguesService, LeaguesServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(ILeaguesService, LeaguesServiceAggregate, "ILeaguesService")
class ILeaguesService : public ILeaguesServiceAggregate
{
public:
    // Puts the error and the user in front of whatever the operation yields. Completion<> expands
    // to a delegate taking just those two; Completion<const ILeague*> takes a third argument for
    // the league. In a request that was answered with an error, the further arguments should not
    // be relied on.
    template <typename... Results>
    using Completion = Delegate<void(const ServiceError*, const User*, Results...)>;

    virtual bool GetTrophyCount(const User*, ILeagueEntry::TrophyType, unsigned int&) const = 0;
    // Writes its delegate out in full, but the type is the same as Completion<const char*,
    // unsigned int>, so a receiver declared either way fits.
    virtual void
    JoinLeague(User*, const char*,
               const Delegate<void(const ServiceError*, const User*, const char*, unsigned int)>&) = 0;
    virtual void LeaveLeague(User*, const Completion<>&) = 0;
    virtual void RequestUserLeague(User*, const Completion<const ILeague*>&) = 0;
    virtual void UpdateUserScore(const User*, int, const char*, const Completion<>&) = 0;
    virtual void UpdateUserData(const User*, const char*, const Completion<>&) = 0;
    virtual void RequestUserData(User*, const Completion<const ILeagueEntry*>&) = 0;
    virtual void RequestLeagueFeed(const User*, const Completion<const ILeagueFeed*>&) = 0;
    virtual void RequestRecommendedLeague(const User*, const Completion<const ILeague*>&) = 0;
    virtual void RequestTopLeaguesForToday(const User*, const Completion<const ILeaguesList*>&) = 0;
    virtual void RequestTopLeaguesForYesterday(const User*, const Completion<const ILeaguesList*>&) = 0;
    virtual void RequestAllTimeTopLeagues(const User*, const Completion<const ILeaguesList*>&) = 0;
    virtual void AddTrophyCountChangeCallback(
        const Delegate<void(const User*, unsigned int, unsigned int, unsigned int)>&) = 0;
    // The delegate type has to match the one used for adding exactly, with three unsigned counts
    // after the user; one with a different list of arguments does not compile here.
    virtual void RemoveTrophyCountChangeCallback(
        const Delegate<void(const User*, unsigned int, unsigned int, unsigned int)>&) = 0;
};

// The device's location.
PLINTH_FORWARD_SERVICE(ILocationService, LocationServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(ILocationService, LocationServiceAggregate, "ILocationService")
class ILocationService : public ILocationServiceAggregate
{
public:
    // Latitude, longitude, altitude, horizontal accuracy in metres and the fix's age in seconds.
    using LocationCallback = Delegate5<void, double, double, double, double, unsigned long long>;

    // Each starts a tracker of its own name; a name in use (or none) leaves everything as it is.
    virtual void StartTracking(const char* name, const LocationCallback& callback, bool runInBackground) = 0;
    // Watches a fence of the radius (metres) around each accepted fix until the device leaves it.
    virtual void StartGeoFenceTracking(const char* name, double geoFenceRadius, const LocationCallback& callback,
                                       bool runInBackground) = 0;
    // Only fixes within the accuracy (metres) and no older than the age (seconds); the tracker
    // ends the time-out's seconds from now.
    virtual void StartTrackingWithAccuracy(const char* name, double requiredAccuracy, int maxSecondsOld,
                                           int timeoutSeconds, const LocationCallback& callback,
                                           bool runInBackground) = 0;
    // The name is the tracker's handle, as the Start operations return nothing. A caller whose
    // name was already taken is not told, and stopping by that name then ends the tracker that
    // held it first, so names should be unique to their owner. IsTracking does not settle this,
    // since it answers for trackers of any name.
    virtual void StopTracking(const char* name) = 0;
    // Some tracker exists.
    virtual bool IsTracking() = 0;
};

// Sign-in to a platform account.
PLINTH_FORWARD_SERVICE(ILoginService, LoginServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(ILoginService, LoginServiceAggregate, "ILoginService")
class ILoginService : public ILoginServiceAggregate
{
public:
    virtual bool IsLoggedIn(const User*) const = 0;
    virtual bool IsLoggingIn(const User*) const = 0;
    virtual bool IsServiceDisabled(const User*) const = 0;
    // Returns nothing, so the outcome of this form has to be read from IsLoggedIn and IsLoggingIn.
    // The overload with a delegate reports back by itself and suits code that must act once the
    // attempt has ended.
    virtual void Login(User*, bool interactive) = 0;
    virtual void Login(User*, bool interactive, const Delegate<void(const char*)>&) = 0;
    virtual void Logout(User*) = 0;
};

// Messages between the client and the online service.
PLINTH_FORWARD_SERVICE(IMessageService, MessageServiceAggregate)
using MessageListener = Delegate<void(User*, const IMessage*, IMessageResponse*)>;
// A listener receives the message as read-only and the response as a writable object. Both arrive
// as plain pointers, and nothing in the signature promises that they outlive the call, so copy
// what is needed later.
class IMessageServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(IMessageService, MessageServiceAggregate, "IMessageService")
public:
    virtual void RegisterListener(const char*, const MessageListener&) {}
    // Takes the listener as well as the message name, which allows one listener of a name to be
    // withdrawn while others stay. The caller must therefore keep the delegate it registered.
    virtual void UnregisterListener(const char*, const MessageListener&) {}
};
class IMessageService : public IMessageServiceAggregate
{
public:
    // This and the synchronous form differ in name alone: the parameters are the same and neither
    // returns a value, so the compiler cannot point out that the wrong one was chosen.
    virtual void SendMessageAsynchronous(User*, const char*, const SmartConstValue&) = 0;
    virtual void SendMessageSynchronous(User*, const char*, const SmartConstValue&) = 0;
};

// Whether the player pays and sees ads.
PLINTH_FORWARD_SERVICE(IMonetizationStatusService, MonetizationStatusServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(IMonetizationStatusService, MonetizationStatusServiceAggregate,
                                 "IMonetizationStatusService")
class IMonetizationStatusService : public IMonetizationStatusServiceAggregate
{
public:
    virtual int GetIapStatus(User*) const = 0;
    virtual int GetAdStatus(User*) const = 0;
    virtual bool IsAdvertisingEnabled(User*) const = 0;
    virtual bool IsIapCheat(User*) const = 0;
    virtual bool IsIapPaying(User*) const = 0;
    virtual bool IsIapNonPaying(User*) const = 0;
};

// News items.
// One news post as the news service holds it; owned by the service, valid until its next
// synchronisation for the user.
class INews
{
public:
    // What GetContentType answers for a post whose content is text.
    static constexpr int ContentType_Text = 1;

    virtual ~INews() = default;
    // The post's text (for a text post), or null when it has none.
    virtual const char* GetContent() const = 0;
    // Ask this before treating the content as text: the result is an int to compare with
    // ContentType_Text, and other values may occur. Even for a text post GetContent can answer
    // null, so both checks are needed.
    virtual int GetContentType() const = 0;
    virtual bool IsRead() const = 0;
    virtual void Read() = 0;
};

PLINTH_FORWARD_SERVICE(INewsService, NewsServiceAggregate)
class INewsServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(INewsService, NewsServiceAggregate, "INewsService")
public:
    // With this default the callback is not kept, unlike the unlocked callback of achievements. A
    // provider that loads news has to override the setter and store the delegate itself.
    virtual void SetNewsLoadedCallback(const Delegate2<void, const char*, User*>&) {}
    virtual void SyncNews(User*) {}
    virtual void ClearNews(User*) {}
    virtual void SetLoadCachedCallback(const Delegate2<void, const char*, User*>&) {}
    virtual void LoadNews(User*) {}
    virtual void PurgeNews(User*) {}
};
class INewsService : public INewsServiceAggregate
{
public:
    virtual int GetNewsCount(User*) const = 0;
    // The returned post stays the property of the service and becomes invalid with the user's next
    // synchronisation. Read the count and the posts together, without a sync in between, and copy
    // any text that is shown for longer.
    virtual INews* GetNews(User*, int index) = 0;
};

// Local notifications.
PLINTH_FORWARD_SERVICE(INotificationService, NotificationServiceAggregate)
class INotificationServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(INotificationService, NotificationServiceAggregate, "INotificationService")
public:
    virtual void SetNotificationReceivedCallback(Delegate1<void, LocalNotificationData>) {}
};
class INotificationService : public INotificationServiceAggregate
{
public:
    // The data is taken by non-const reference, so an implementation may write into it and a
    // temporary object cannot be passed. Callers should not assume that their structure is
    // unchanged afterwards.
    virtual void ScheduleNotification(LocalNotificationData&) = 0;
    virtual void CancelAllNotifications() = 0;
};

// Object sets.
// A named list of instance names, by category.
class IObjectSet
{
public:
    virtual ~IObjectSet() = default;
    virtual const char* GetCategoryName() const = 0;
    // Because an index at or past the count answers null, indices start at 0: with 3 instances, 0,
    // 1 and 2 give names and 3 gives null. A loop may therefore run to the count or stop at the
    // first null.
    virtual unsigned int GetInstanceCount() const = 0;
    // Null at or past the count.
    virtual const char* GetInstance(unsigned int index) const = 0;
};

PLINTH_FORWARD_SERVICE(IObjectSetService, ObjectSetServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(IObjectSetService, ObjectSetServiceAggregate, "IObjectSetService")
class IObjectSetService : public IObjectSetServiceAggregate
{
public:
    virtual unsigned int GetObjectSetCount() const = 0;
    virtual IObjectSet* GetObjectSet(unsigned int index) const = 0;
    // Both lookups are const and neither takes int, so GetObjectSet(0) is ambiguous and does not
    // compile: 0 converts equally well to an unsigned index and to a null name. Write 0u for the
    // first set.
    virtual IObjectSet* GetObjectSet(const char* name) const = 0;
    virtual void AddObjectSetsChangedCallback(const Delegate0<void>&) = 0;
    virtual void RemoveObjectSetsChangedCallback(const Delegate0<void>&) = 0;
};

// Over-the-air content packages and their files.
PLINTH_FORWARD_SERVICE(IPackageService, PackageServiceAggregate)
class IPackageServiceAggregate : public IService
{
    // Almost all of the package service is forwarded, including lookups and file access, so game
    // code can read packaged files without picking a provider. Just counting and indexing packages
    // is left to the service interface.
    PLINTH_SERVICE_INTERFACE(IPackageService, PackageServiceAggregate, "IPackageService")
public:
    using PackageCallback = Delegate1<void, IPackage*>;

    // Null is the ordinary answer when no provider has the package, so each caller needs a test
    // before using the result.
    virtual IPackage* GetPackage(const char* name) const
    {
        (void)name;
        return nullptr;
    }
    virtual bool MountPackages() { return false; }
    virtual void AddPackagesChangedCallback(const Delegate0<void>&) {}
    virtual void RemovePackagesChangedCallback(const Delegate0<void>&) {}
    virtual void AddPackagesAvailableToMountCallback(const Delegate0<void>&) {}
    virtual void RemovePackagesAvailableToMountCallback(const Delegate0<void>&) {}
    // Answers whether a package is to be mounted.
    virtual void SetShouldMountPackageDelegate(const Delegate1<bool, IPackage*>&) {}
    virtual void AddPackagesMountedCallback(const Delegate0<void>&) {}
    virtual void RemovePackagesMountedCallback(const Delegate0<void>&) {}
    virtual void AddPackageUnmountedCallback(const PackageCallback&) {}
    virtual void RemovePackageUnmountedCallback(const PackageCallback&) {}
    // The default opens nothing, and the null result carries no reason. FileExists can separate a
    // missing file from one that is there but could not be opened, provided the service overrides
    // both.
    virtual IPackageFile* OpenFile(const char* name, int mode) const
    {
        (void)name, (void)mode;
        return nullptr;
    }
    virtual bool FileExists(const char* name) const
    {
        (void)name;
        return false;
    }
    // An answer of 0 is ambiguous, since an empty file and an absent one look the same; ask
    // FileExists to tell them apart. The result is an unsigned int, which with the usual 32 bits
    // cannot express sizes above 4,294,967,295 bytes.
    virtual unsigned int FileSize(const char* name) const
    {
        (void)name;
        return 0;
    }
    virtual bool ApplyPackageUpdates() { return false; }
    virtual void Startup(const char*) {}
    virtual const char* GetPackageName(const char* file) const
    {
        (void)file;
        return nullptr;
    }
    virtual void AddFileChangeCallback(const Delegate1<void, const char*>&) {}
    virtual void RemoveFileChangeCallback(const Delegate1<void, const char*>&) {}
    virtual void AddPackageStateChangeCallback(const PackageCallback&) {}
    virtual void RemovePackageStateChangeCallback(const PackageCallback&) {}
};
class IPackageService : public IPackageServiceAggregate
{
public:
    using IPackageServiceAggregate::GetPackage;
    virtual unsigned int GetPackageCount() const = 0;
    // Declaring this overload would hide the inherited lookup by name, which is why the
    // using-declaration above brings it back. With both visible, GetPackage(0) does not compile,
    // as 0 fits an unsigned index and a null name equally well. Pass 0u, or use GetPackageAt,
    // whose int parameter takes a plain 0.
    virtual IPackage* GetPackage(unsigned int index) const = 0;
    virtual IPackage* GetPackageAt(int index) const = 0;
};

// The pools of players to play against.
PLINTH_FORWARD_SERVICE(IPlayerPoolService, PlayerPoolServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(IPlayerPoolService, PlayerPoolServiceAggregate, "IPlayerPoolService")
class IPlayerPoolService : public IPlayerPoolServiceAggregate
{
public:
    virtual IPlayerPool* GetPlayerPool(User*) const = 0;
};

// Purchases, with the currencies and payment methods each service takes.
PLINTH_FORWARD_SERVICE(IPurchaseService, PurchaseServiceAggregate)
class IPurchaseServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(IPurchaseService, PurchaseServiceAggregate, "IPurchaseService")
public:
    // Answers with the service interface because Purchase and GetDisplayCost exist only there. A
    // purchase thus starts by finding the service for the currency or payment method and then
    // calls that service directly. Null means that no service was found, and there is then nothing
    // to call.
    virtual IPurchaseService* FindServiceForCurrency(const char*) const { return nullptr; }
    virtual IPurchaseService* FindServiceForPaymentMethod(const IPaymentMethod*) const { return nullptr; }
};
class IPurchaseService : public IPurchaseServiceAggregate
{
public:
    // The service, the item and its price as a display text; a null text when there is none.
    using DisplayCostCallback = Delegate<void(const IPurchaseService*, const IStoreItem*, const char* price)>;

    // Kept free for later operations: nothing calls them.
    virtual int ReservedPurchaseOperation1() { return 0; }
    // Has a body, as does the operation before it, so concrete services need not define either,
    // unlike the pure virtual reserved operations of other interfaces. They still take up slots
    // and must stay in place.
    virtual int ReservedPurchaseOperation2() { return 0; }
    // The provider's own statement of what it accepts, as opposed to the Find operations, which
    // are asked for a suitable service. A provider that overrides one side should keep the two
    // consistent, or a purchase may reach a service that does not take the currency.
    virtual bool SupportsCurrency(const char* currency) const = 0;
    virtual bool SupportsPaymentMethod(const IPaymentMethod*) const = 0;
    virtual const char* GetPaymentProviderName() const = 0;
    // Answered at once or later.
    virtual void GetDisplayCost(const IStoreItem*, const DisplayCostCallback&) = 0;
    // The outcome arrives through the purchase's Finish, which lets the purchase go.
    virtual void Purchase(IStorePurchase*) = 0;
    virtual void FinishTransaction(const char* transactionIdentifier) = 0;
    // False when a restore is already running (the callback is then not kept); the callback later
    // hears true (finished) or false (failed).
    virtual bool RestorePurchases(const Delegate1<void, bool>&) = 0;
};

// Settings of the online service.
PLINTH_FORWARD_SERVICE(ISettingService, SettingServiceAggregate)
class ISettingServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(ISettingService, SettingServiceAggregate, "ISettingService")
public:
    virtual void AddSettingChangedCallback(const Delegate0<void>&) {}
    virtual void RemoveSettingChangedCallback(const Delegate0<void>&) {}
};
class ISettingService : public ISettingServiceAggregate
{
public:
    // Change callbacks carry no data, so a receiver has to fetch the values again through this
    // call; a tree obtained earlier should not be expected to reflect the change.
    virtual SmartConstValue GetValues() const = 0;
};

// The platform's share sheet.
class TextureSource;
PLINTH_FORWARD_SERVICE(IShareService, ShareServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(IShareService, ShareServiceAggregate, "IShareService")
class IShareService : public IShareServiceAggregate
{
public:
    // True when the player completed the share; false when it was cancelled or never shown.
    using ShareCallback = Delegate1<void, bool>;
    // The further text is kept for the platforms whose sheets take one; the sheet here has none.
    virtual void ShareImage(const SmartPtr<TextureSource>& image, const char* text, const char* subject,
                            const char* further, const ShareCallback& callback) = 0;
    // Reports through the same callback type as ShareImage. False does not separate a cancelled
    // share from a sheet that was not shown, so a receiver should not treat it as an error.
    virtual void ShareText(const char* text, const char* subject, const char* further,
                           const ShareCallback& callback) = 0;
};

// Notifications from other players.
PLINTH_FORWARD_SERVICE(ISocialNotificationService, SocialNotificationServiceAggregate)
class ISocialNotificationServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(ISocialNotificationService, SocialNotificationServiceAggregate,
                             "ISocialNotificationService")
public:
    // The delegate is handed the service as well as the user, so one receiver can be registered
    // with several providers and then read the count and the notifications from the one that
    // called it.
    virtual void
    AddSocialNotificationsChangedCallback(const Delegate<void(ISocialNotificationService*, User*)>&)
    {
    }
    virtual void
    RemoveSocialNotificationsChangedCallback(const Delegate<void(ISocialNotificationService*, User*)>&)
    {
    }
};
class ISocialNotificationService : public ISocialNotificationServiceAggregate
{
public:
    virtual unsigned int GetNotificationCount(const User*) const = 0;
    virtual ISocialNotification* GetNotification(const User*, unsigned int index) const = 0;
    // The caller supplies an array of notification pointers with its length, and the length must
    // not exceed the array. Nothing is returned, so the result of a batch has to be seen from the
    // notifications themselves.
    virtual void BatchAction(ISocialNotification**, unsigned int) = 0;
    // Pointers in the batch should be treated as unusable afterwards, and indices fetched again,
    // since a deletion can change both the count and the position of the remaining notifications.
    virtual void BatchDelete(ISocialNotification**, unsigned int) = 0;
};

// Social networks' feeds, requests and gifts.
PLINTH_FORWARD_SERVICE(ISocialService, SocialServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(ISocialService, SocialServiceAggregate, "ISocialService")
class ISocialService : public ISocialServiceAggregate
{
public:
    using ProviderIdList = std::vector<std::string>;
    using PostCallback = Delegate1<void, SocialPostStatus>;
    using RequestCallback = Delegate<void(SocialPostStatus, ISocialService::ProviderIdList)>;
    using Parameters = std::map<std::string, std::string>;

    // Six texts of the same type stand in a row, so swapping two of them compiles without
    // complaint. Check the order against the implementation whenever a call is written or changed.
    virtual void FeedPost(const char*, const char*, const char*, const char*, const char*, const char*,
                          const PostCallback&) = 0;
    virtual void FeedPostWithImage(const char*, const char*, const char*, const char*, const char*,
                                   const char*, const PostCallback&) = 0;
    // Differs from the overload above in the third argument alone, a render target in place of a
    // text. A bare nullptr there fits both and does not compile; cast it to the type that is
    // meant.
    virtual void FeedPostWithImage(const char*, const char*, Texture2DRenderTarget*, const char*, const char*,
                                   const char*, const PostCallback&) = 0;
    virtual bool CanPostWithImage() const = 0;
    // Players are given as an array with its length, and the RequestCallback brings back a list of
    // provider identifiers along with the status, so a receiver can learn which friends are
    // concerned and not just whether the request succeeded.
    virtual void SendRequestToFriends(const IPlayer**, int, const char*, const char*, const Parameters*,
                                      SocialPostExtraOptions, const RequestCallback&) = 0;
    virtual void SuggestRequestToFriends(const IPlayer**, int, const char*, const char*, const Parameters*,
                                         SocialPostExtraOptions, const RequestCallback&) = 0;
    virtual void SendGiftToFriends(const IStoreItem*, const char**, int, const char*, const char*,
                                   const Parameters*, SocialPostExtraOptions, const RequestCallback&) = 0;
    // Takes players where the overload above takes an array of strings; the remaining parameters
    // are the same. Passing nullptr for the array is ambiguous and is rejected by the compiler.
    virtual void SendGiftToFriends(const IStoreItem*, const IPlayer**, int, const char*, const char*,
                                   const Parameters*, SocialPostExtraOptions, const RequestCallback&) = 0;
    virtual void RequestGiftFromFriends(const IStoreItem*, const IPlayer**, int, const char*, const char*,
                                        const Parameters*, SocialPostExtraOptions,
                                        const RequestCallback&) = 0;
    virtual void SendRequestToFriend(const char*, const char*, const char*, const Parameters*,
                                     SocialPostExtraOptions, const PostCallback&) = 0;
    // The vector carries its own length, so no count is passed. The callback differs from the
    // array versions as well: a PostCallback receives just the status, so a caller that needs the
    // list of provider identifiers has to use the overload taking players.
    virtual void SendRequestToFriends(const std::vector<std::string>*, const char*, const char*,
                                      const Parameters*, SocialPostExtraOptions, const PostCallback&) = 0;
    virtual void SuggestRequestToFriends(const std::vector<std::string>*, const char*, const char*,
                                         const Parameters*, SocialPostExtraOptions, const PostCallback&) = 0;
};

// A yes-or-no answer per split test; no provider offers it, so its aggregate never exists.
PLINTH_FORWARD_SERVICE(ISplitTestService, SplitTestServiceAggregate)
class ISplitTestServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(ISplitTestService, SplitTestServiceAggregate, "ISplitTestService")
public:
    // The default answers false for whatever test is named, so a feature guarded by it stays off.
    // A misspelt test name gives the same answer and goes unnoticed.
    virtual bool IsFeatureEnabled(const char* test) const
    {
        (void)test;
        return false;
    }
};
// Kept empty so that the interface has the same three-part shape as the others and its aliases
// name a real class.
class ISplitTestService : public ISplitTestServiceAggregate
{
};

// The store's catalogue.
PLINTH_FORWARD_SERVICE(IStoreService, StoreServiceAggregate)
class IStoreServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(IStoreService, StoreServiceAggregate, "IStoreService")
public:
    virtual void AddStoreChangedCallback(const Delegate0<void>&) {}
    virtual void RemoveStoreChangedCallback(const Delegate0<void>&) {}
};
class IStoreService : public IStoreServiceAggregate
{
public:
    virtual int GetItemCount() const = 0;
    virtual IStoreItem* GetItem(int index) const = 0;
    // A name lookup beside an index lookup with an int parameter: a literal 0 selects the index
    // version, nullptr this one.
    virtual IStoreItem* GetItem(const char* name) const = 0;
    virtual int GetItemCountForGroup(const char* group) const = 0;
    // The index counts within the group and not over the whole catalogue, so it goes with
    // GetItemCountForGroup. An item's place in its group says nothing about the index GetItem
    // would need for it.
    virtual IStoreItem* GetItemForGroup(const char* group, int index) const = 0;
    virtual int GetItemGroupCount() const = 0;
    virtual IStoreItemGroup* GetItemGroup(int index) const = 0;
    virtual IStoreItem* FindItemByPaymentProvidersId(const char* provider, const char* id) const = 0;
    virtual bool CanAfford(User*, IStoreItem*, const IPaymentMethod*) const = 0;
    // The delegate returns the text, so one receiver has to supply the answer; this is why it is
    // set and not added to a list as change callbacks are.
    virtual void SetTranslateItemCallback(const Delegate1<std::string, IStoreItem*>&) = 0;
    virtual void UnsolicitedReceipt(const char*, const char*, const char*, const char*) = 0;
    virtual void EnableUnsolicitedCallbacks() = 0;
    virtual void DisableUnsolicitedCallbacks() = 0;
    virtual int GetPendingPurchaseCount() const = 0;
};

// Server time.
PLINTH_FORWARD_SERVICE(ITimeService, TimeServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(ITimeService, TimeServiceAggregate, "ITimeService")
class ITimeService : public ITimeServiceAggregate
{
public:
    virtual uint64_t GetTime() const = 0;
    // GetTime has no separate way to report failure, so this is the check to make before a time is
    // used for anything that depends on it being right, such as timed rewards or expiry.
    virtual bool IsReliable() const = 0;
};

// Value trees.
PLINTH_FORWARD_SERVICE(IValueService, ValueServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(IValueService, ValueServiceAggregate, "IValueService")
class IValueService : public IValueServiceAggregate
{
public:
    virtual SmartValue CreateValue() const = 0;
};

// Whether a newer version of the application exists.
PLINTH_FORWARD_SERVICE(IVersionService, VersionServiceAggregate)
class IVersionServiceAggregate : public IService
{
    PLINTH_SERVICE_INTERFACE(IVersionService, VersionServiceAggregate, "IVersionService")
public:
    // Declared in the aggregate interface so that the constants are available without a concrete
    // service. GetVersionUpdate returns a plain int, so results should be compared with these
    // names and a value outside the list handled as well.
    enum Status : int
    {
        Status_UpToDate = 0,
        Status_Optional = 1,
        Status_OptionalOffline = 2,
        Status_Required = 3,
        Status_NoAnswer = 4,
    };

    // Returns nothing and takes no callback, so whatever it finds out can be read just by asking
    // GetVersionUpdate afterwards.
    virtual void Sync() {}
    // The default is Status_UpToDate, which is 0, and not Status_NoAnswer, which is 4. A provider
    // that leaves this alone therefore does not cause an update prompt, but its answer cannot be
    // told from a confirmed one.
    virtual int GetVersionUpdate() const { return Status_UpToDate; }
    // Null when unknown.
    virtual const char* GetStoreUrl() const { return nullptr; }
};
// Empty, as the status, the sync and the store address are all in the forwarded part; it exists so
// that concrete version services have a type of their own.
class IVersionService : public IVersionServiceAggregate
{
};

// Web views: named sessions, each a web view over the game in a layer (0 to 2, 2 on top) and an
// order within it.
class IWebViewSession
{
public:
    // The session and the URL (UTF-8).
    using URLCallback = Delegate2<void, IWebViewSession*, const char*>;
    using CloseCallback = Delegate0<void>;

    virtual ~IWebViewSession() = default;

    virtual const char* GetName() const = 0;
    // The layer decides first and the order just within it: a session in layer 1 with order 9 lies
    // beneath one in layer 2 with order 0.
    virtual int GetLayer() const = 0;
    virtual int GetOrder() const = 0;
    // Null stores an empty URL and loads nothing.
    virtual void LoadURL(const char* url) = 0;
    // After LoadURL with null this is the empty URL, so an empty text is a normal state and not a
    // sign of a failed load.
    virtual const char* GetURL() const = 0;
    virtual void LoadHTML(const char* html) = 0;
    virtual void SetSize(float width, float height) = 0;
    // The size comes back through the two references and the return value says whether it was
    // obtained; do not use the variables after false. GetPosition works the same way.
    virtual bool GetSize(float& width, float& height) const = 0;
    virtual void SetPosition(float x, float y) = 0;
    virtual bool GetPosition(float& x, float& y) const = 0;
    virtual void ShowCloseButton(const char* imageName, const CloseCallback& onClose, float x, float y, float width,
                                 float height) = 0;
    virtual void HideCloseButton() = 0;
    virtual void SetHorizontalScrollEnabled(bool enabled) = 0;
    virtual bool IsHorizontalScrollEnabled() const = 0;
    virtual void SetVerticalScrollEnabled(bool enabled) = 0;
    virtual bool IsVerticalScrollEnabled() const = 0;
    // Components 0 to 255.
    virtual void SetBackgroundColour(int red, int green, int blue, int alpha) = 0;
    virtual bool Enable() = 0;
    virtual bool Disable() = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetInputEnabled(bool enabled) = 0;
    virtual bool IsInputEnabled() const = 0;
    // Every URL the page is about to load, also those the filters then refuse.
    virtual void AddURLLoadingCallback(const URLCallback& callback) = 0;
    // Needs the same kind of delegate that was added, so keep it for as long as the registration
    // lasts. The loading and loaded lists are separate, and a receiver in both has to be removed
    // from each.
    virtual void RemoveURLLoadingCallback(const URLCallback& callback) = 0;
    // Every page that finished loading.
    virtual void AddURLLoadedCallback(const URLCallback& callback) = 0;
    virtual void RemoveURLLoadedCallback(const URLCallback& callback) = 0;
    // An exact URL, or a prefix when the text holds a "*" (the text before the first one).
    virtual void AddURLToCancelLoad(const char* url) = 0;
    // Filters are identified by their text. In that text "app:*" covers URLs beginning with
    // "app:", and "app:*x" covers the same ones, since what follows the first star is ignored; a
    // lone "*" leaves an empty prefix, which fits any URL. Without a star the whole URL has to
    // match.
    virtual void RemoveURLToCancelLoad(const char* url) = 0;
    virtual void RunJavascript(const char* script) = 0;
};

// The service creates, finds and destroys sessions, and the work on a page is done through
// IWebViewSession. The aggregate interface forwards nothing, so creating a session requires a
// concrete service.
PLINTH_FORWARD_SERVICE(IWebViewService, WebViewServiceAggregate)
PLINTH_PLAIN_AGGREGATE_INTERFACE(IWebViewService, WebViewServiceAggregate, "IWebViewService")
class IWebViewService : public IWebViewServiceAggregate
{
public:
    // Null for a null name or one in use.
    virtual IWebViewSession* CreateSession(const char* name, int layer, int order) = 0;
    // The counterpart of CreateSession and the way to give a session back. Treat the pointer as
    // invalid afterwards and drop copies of it; deleting the session directly would bypass the
    // service that still lists it.
    virtual void DestroySession(IWebViewSession* session) = 0;
    // The view's size in points for the interface's orientation; false without a root view.
    virtual bool GetViewSize(float& width, float& height) const = 0;
    // Pure virtual, so an implementation has to define it to be usable, and it has to stay between
    // GetViewSize and GetSessionCount to keep the later slots where they are.
    virtual int Reserved() const = 0;
    virtual int GetSessionCount() const = 0;
    virtual IWebViewSession* GetSession(int index) const = 0;
    // Finds a session by the name given at its creation; as a name in use is refused there, at
    // most one session can match. A literal 0 selects the index version above, nullptr this one.
    virtual IWebViewSession* GetSession(const char* name) const = 0;
};
} // namespace Plinth

#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/ui_screen.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Plinth
{
class Component;
class ComponentScreen;
class ComponentSwipie;
class ComponentTrigger;
class IPurchaseService;
class IStoreItem;
} // namespace Plinth

class PowerUp;
class StoreItem;
class StoreManager;

// The store's five screens, owned by the store manager and loaded when first displayed. Their
// layouts and scripts are screen files; the names here are where code and screens meet. Main thread
// only.

// The store: one page of "@StorePagesSwipie" per store group, each with a top, a bottom and a
// large product. Taps become purchase questions; a pending rebuild (the connectivity lock-out
// changed) holds every purchase back until the next frame has rebuilt the pages.
class UIStoreScreen : public Plinth::Lattice::UIScreen
{
public:
    explicit UIStoreScreen(StoreManager* manager);

    void Update(float dt) override;
    void SetRebuildRequest() { m_rebuildRequest = true; }
    bool IsRebuildRequested() const { return m_rebuildRequest; }
    // Null until the screen is bound, and after its page control went.
    Plinth::ComponentSwipie* GetPageControl() const;
    // The page control on a page at once, then the page-changed step.
    void JumpToPage(int page);
    void HighlightTopItem();
    void HighlightBottomItem();

    unsigned int OnBuyTopItem(Plinth::Component* caller) { return BuyFromPage(caller, 0); }
    unsigned int OnBuyBottomItem(Plinth::Component* caller) { return BuyFromPage(caller, 1); }
    unsigned int OnBuyLargeItem(Plinth::Component* caller) { return BuyFromPage(caller, 2); }
    unsigned int OnShowStoreItemInfo(Plinth::Component* caller);
    void OnStorePageChanged();

protected:
    void OnScreenPtrBound() override;

private:
    unsigned int BuyFromPage(Plinth::Component* caller, int slot);
    void OnTrigger(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void InvokeOnCurrentPage(const char* trigger);

    StoreManager* m_manager;
    Plinth::GameCore::GameCoreEntityWeakPtr<Plinth::Component> m_pageControl;
    bool m_rebuildRequest = false;
    // The page asked for while the screen has no page control.
    int m_page = 0;
};

// The one dialog of every purchase question, success, failure, information and restore: filled
// through "Store" "Confirmation" and up to three button actions.
class UIPurchaseConfirmationScreen : public Plinth::Lattice::UIScreen
{
public:
    UIPurchaseConfirmationScreen();

    // Button 1 to 3; an empty action makes its button do nothing.
    void SetButtonAction(int button, std::function<void()> action);
    bool HasButtonAction(int button) const;
    // Runs the button's action (the screen's "Button<n>Pressed" triggers come here).
    void PressButton(int button);
    // The dismiss action runs once the dialog has gone: after its transition out, or at the next
    // frame when it is not showing. Either way the main menu's next back press does not quit.
    void HideScreenWithCallback(std::function<void()> action);
    void DoDismissCallback();
    // Shown again, a transition out in progress stopped (its completion dropped).
    void ShowDialog();

protected:
    void OnScreenPtrBound() override;
    void OnScreenPtrUnbound() override;

private:
    void OnTrigger(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void OnScreenTransitionedOut(Plinth::ComponentScreen* screen, const Plinth::ComponentScreenTransitionDelegate::Params& params);
    void DismissLater();

    std::function<void()> m_actions[3];
    std::function<void()> m_dismiss;
};

// Gems converted into coins or energy at the rate of the store's own packs, or a rewarded
// advertisement in place of the gems when the cost is small.
class UIConvertGemsPromptScreen : public Plinth::Lattice::UIScreen
{
public:
    explicit UIConvertGemsPromptScreen(StoreManager* manager);

    void SetCurrencyType(int type, int amountRequired, const std::string& placement);
    void SetCompletion(std::function<void()> completion) { m_completion = std::move(completion); }
    // The gem cost in the low 32 bits, the amount awarded in the high 32 bits; 0 (and a log line)
    // when the group has no gem-priced pack.
    static uint64_t GetScalingGemCostForCurrency(int amountRequired, const char* group);
    void ConvertCurrency();
    unsigned int OnConvertCurrency(Plinth::Component* caller);
    unsigned int OnShowRewardedAd(Plinth::Component* caller);
    void TransitionOutShowNotEnoughGems();
    void NotEnoughGemsPromptRemoved();

    int GetType() const { return m_type; }
    int GetAmountAwarded() const { return m_amountAwarded; }
    int GetGemCost() const { return m_gemCost; }
    const std::string& GetPlacement() const { return m_placement; }
    // Whether the last SetCurrencyType found a rate to offer: without one the prompt does not show.
    bool HasOffer() const { return m_gemCost > 0; }

private:
    // The advertisement watched: the award granted, no gems taken.
    void GrantAdReward();
    void Grant(int gemsSpent);
    void OnTransitionedOutForGems(Plinth::ComponentScreen* screen,
                                  const Plinth::ComponentScreenTransitionDelegate::Params& params);

    StoreManager* m_manager;
    int32_t m_type = 0;
    std::function<void()> m_completion;
    std::string m_placement;
    int32_t m_amountAwarded = 0;
    int32_t m_gemCost = 0;
};

// Too few gems: the way to the gem packs.
class UINotEnoughGemsPromptScreen : public Plinth::Lattice::UIScreen
{
public:
    explicit UINotEnoughGemsPromptScreen(StoreManager* manager);

    // onDeleted, when given, runs when the prompt's screen is deleted.
    void AddDeletionAction(std::function<void()> onDeleted);
    unsigned int OnEnterStore(Plinth::Component* caller);
    void TransitionOutShowStore();

protected:
    void OnScreenPtrBound() override;

private:
    void OnScreenRemoved(Plinth::ComponentScreen* screen);
    void OnTransitionedOut(Plinth::ComponentScreen* screen, const Plinth::ComponentScreenTransitionDelegate::Params& params);

    StoreManager* m_manager;
    std::vector<std::function<void()>> m_onDeleted;
};

// One product offered outside the store, bought at once from the prompt.
class UIPurchasePowerupPromptScreen : public Plinth::Lattice::UIScreen
{
public:
    explicit UIPurchasePowerupPromptScreen(StoreManager* manager);

    void SetPowerUp(const PowerUp& powerUp);
    void SetStoreItem(const Plinth::SmartPtr<StoreItem>& item);
    void OnDisplayCostReceived(const Plinth::IPurchaseService* service, const Plinth::IStoreItem* entry,
                               const char* price);
    unsigned int OnPurchasePowerup(Plinth::Component* caller);
    void OnScreenTransitionedOut();
    const Plinth::SmartPtr<StoreItem>& GetItem() const { return m_item; }

protected:
    void OnScreenPtrBound() override;

private:
    void Offer(const Plinth::SmartPtr<StoreItem>& item, const std::string& name, bool expired,
               const std::string& icon, const std::string& description);
    void OnTrigger(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void OnTransitionedOut(Plinth::ComponentScreen* screen, const Plinth::ComponentScreenTransitionDelegate::Params& params);

    StoreManager* m_manager;
    Plinth::SmartPtr<StoreItem> m_item;
};

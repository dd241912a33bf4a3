/*
 * Runs the store screen and the prompts around it: the purchase confirmation dialog, the gem
 * conversion, the shortage of gems and the offer of a single product. Taps arrive as named UI
 * callbacks or as code triggers, and the handlers pass the purchase itself to the StoreManager,
 * while gem conversion changes the installed database here. Text, prices and flags reach the
 * screens through named data sources rather than direct widget calls. Work that must follow a
 * closing screen hangs on its transition-out or removal event, so one prompt can lead to the next,
 * as conversion leads to the gem shortage prompt and that to the store.
 */
#include "game/economy/store_screens.h"

#include "engine/platform/platform_log.h"
#include "engine/services/service_manager.h"
#include "engine/services/store_item.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/ui_callback_custom.h"
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/component_swipie_page.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/game_economy.h"
#include "game/economy/internal_database.h"
#include "game/economy/power_up_manager.h"
#include "game/economy/rewarded_ad_manager.h"
#include "game/economy/store_manager.h"
#include "game/economy/store_support.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

using namespace Plinth;

namespace
{
using Callback = UICallbackCustom<>;

SmartPtr<Lattice::DataSource>& Source(const char* name)
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString(name));
}

// Hooks one handler to each named trigger the screen has. A name the screen lacks is passed over
// without a log line, so a layout may leave out buttons, but a misspelt name shows up only as a
// button that does nothing.
void BindTriggers(Lattice::UIScreen& screen, const char* const* names, size_t count,
                  const ComponentTrigger::FiredByEvent::DelegateType& handler)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (ComponentTrigger* trigger = screen.GetCodeTrigger(AsciiString(names[i])))
        {
            // Binding can happen again for triggers that already carry this handler. Removing it
            // before adding keeps a single registration, so one press does not run the handler
            // twice.
            trigger->GetOnFiredEvent().Remove(handler);
            trigger->GetOnFiredEvent().Add(handler);
        }
    }
}

// A null trigger or a null id becomes the empty string, which matches no branch in the OnTrigger
// methods, so such an event is ignored.
std::string TriggerId(const ComponentTrigger* trigger)
{
    const char* id = trigger != nullptr ? trigger->GetId()._GetPtr() : nullptr;
    return id != nullptr ? id : "";
}

// The screen's transition out, then the completion; at once for a screen that has no transition.
template <typename T>
void TransitionOutThen(Lattice::UIScreen& handle, T* object,
                       void (T::*method)(ComponentScreen*, const ComponentScreenTransitionDelegate::Params&))
{
    // Without a transition the method runs inside this call, before the caller continues, and its
    // screen argument may then be null. Completions passed here must work both ways.
    ComponentScreenWidget* widget = Component::TryCast<ComponentScreenWidget>(handle.GetScreenPtr());
    if (widget != nullptr && handle.IsEnabled())
    {
        widget->TransitionOut(object, method);
        return;
    }
    (object->*method)(handle.GetScreenPtr(), ComponentScreenTransitionDelegate::Params());
}

void Show(Lattice::UIScreen& screen)
{
    if (!screen.IsLoaded())
        screen.Load(true, false);
    else
        screen.Display();
}

void RemoveScreen(Lattice::UIScreen& screen)
{
    if (UserInterfaceManager* ui = UserInterfaceManager::GetCurrent())
        ui->RemoveActiveScreen(screen.GetId());
}

int Clamp32(int64_t value)
{
    return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A float amount truncated toward zero, within 32 bits.
int TruncateAmount(float value)
{
    // The negated comparison also catches NaN, which fails every ordered comparison. NaN then
    // gives 0, while a value at or below -2147483648 gives INT32_MIN.
    if (!(value > -2147483648.0f))
        return value < 0 ? INT32_MIN : 0;
    // Converting a float outside the int range is undefined, so large values stop here. 2147483520
    // is the largest float below 2^31, and that value or a greater one gives INT32_MAX.
    if (!(value < 2147483520.0f))
        return INT32_MAX;
    return int(value);
}
} // namespace

// --- The store --------------------------------------------------------------------------------------

UIStoreScreen::UIStoreScreen(StoreManager* manager) : UIScreen(AsciiString("Store")), m_manager(manager)
{
    // The buy actions can be reached both through these callbacks and through code triggers of the
    // same names, which OnTrigger sends to the same methods.
    GetCallbacks().AddUICallback(new Callback(AsciiString("BuyLargeItem"), Callback::DelegateType(this, &UIStoreScreen::OnBuyLargeItem),
                                              "@Function: BuyLargeItem()@Description: Buys the large product of the caller's page.\n\n"));
    GetCallbacks().AddUICallback(new Callback(AsciiString("BuyTopItem"), Callback::DelegateType(this, &UIStoreScreen::OnBuyTopItem),
                                              "@Function: BuyTopItem()@Description: Buys the top product of the caller's page.\n\n"));
    GetCallbacks().AddUICallback(new Callback(AsciiString("BuyBottomItem"), Callback::DelegateType(this, &UIStoreScreen::OnBuyBottomItem),
                                              "@Function: BuyBottomItem()@Description: Buys the bottom product of the caller's page.\n\n"));
    GetCallbacks().AddUICallback(new Callback(AsciiString("ShowStoreItemInfo"),
                                              Callback::DelegateType(this, &UIStoreScreen::OnShowStoreItemInfo),
                                              "@Function: ShowStoreItemInfo()@Description: Describes the product named in the "
                                              "caller's comment.\n\n"));
}

// Null until a screen is bound, and also when the bound component is not a swipie, so callers
// check the result before use.
ComponentSwipie* UIStoreScreen::GetPageControl() const
{
    return Component::TryCast<ComponentSwipie>(m_pageControl.Get());
}

void UIStoreScreen::OnScreenPtrBound()
{
    static const char* const s_triggers[] = {"BuyLargeItem",        "BuyTopItem",        "BuyBottomItem",   "StorePageChanged",
                                             "EnergyBucketPressed", "CoinBucketPressed", "GemBucketPressed"};
    BindTriggers(*this, s_triggers, std::size(s_triggers),
                 ComponentTrigger::FiredByEvent::DelegateType(this, &UIStoreScreen::OnTrigger));
    ComponentScreen* screen = GetScreenPtr();
    m_pageControl.Set(screen != nullptr ? screen->GetComponent(AsciiString("@StorePagesSwipie")) : nullptr);
    // The title starts from the first group in the list, so a first GroupName of "Coins" gives
    // "store heading Coins". A missing or empty list leaves the group part blank instead of
    // indexing into nothing.
    const Json::Value& list = Source("Store")->GetData()["List"];
    Source("Store")->GetModifier()["CurrentPageTitle"] =
        Json::Value("store heading " + (list.isArray() && !list.empty() ? list[0u]["GroupName"].asString() : std::string()));
    if (GameContext* game = GameContext::GetInstance())
        game->CheckAndSetConnectedState();
}

void UIStoreScreen::OnTrigger(ComponentTrigger* trigger, Component*)
{
    // The bucket triggers open pages by fixed number: 0 for energy, 1 for coins and 2 for gems.
    // OnStorePageChanged relies on the same order for its discovery names, so the two must change
    // together.
    const std::string id = TriggerId(trigger);
    if (id == "BuyLargeItem")
        OnBuyLargeItem(trigger);
    else if (id == "BuyTopItem")
        OnBuyTopItem(trigger);
    else if (id == "BuyBottomItem")
        OnBuyBottomItem(trigger);
    else if (id == "StorePageChanged")
        OnStorePageChanged();
    else if (id == "EnergyBucketPressed")
        m_manager->ShowStore(0);
    else if (id == "CoinBucketPressed")
        m_manager->ShowStore(1);
    else if (id == "GemBucketPressed")
        m_manager->ShowStore(2);
}

void UIStoreScreen::Update(float)
{
    // BuyFromPage only raises the request and the rebuild happens here, so the pages are not
    // rebuilt from within a tap on one of their own components.
    if (!m_rebuildRequest)
        return;
    if (ComponentSwipie* pages = GetPageControl())
        pages->RebuildNow();
    // The request is cleared even when there was no page control to rebuild. Left set, it would
    // keep BuyFromPage from confirming purchases.
    m_rebuildRequest = false;
}

// With no page control the number is kept in m_page, which OnStorePageChanged falls back on. The
// direct call afterwards updates the title and the discovery event in both cases.
void UIStoreScreen::JumpToPage(int page)
{
    if (ComponentSwipie* pages = GetPageControl())
        pages->SetCurrentPage(page, true);
    else
        m_page = page;
    OnStorePageChanged();
}

// Shared path for a tap on a product: find the pages around the caller, make sure its page is the
// current one, look up the product by page and slot, then ask for confirmation. The return value
// is 0 on each path and says nothing about success.
unsigned int UIStoreScreen::BuyFromPage(Component* caller, int slot)
{
    ComponentSwipie* pages = nullptr;
    // Climbs from the caller's parent to the nearest enclosing swipie. A null caller, or one
    // outside the pages, ends with no swipie and buys nothing.
    for (Component* at = caller != nullptr ? caller->GetParent() : nullptr; at != nullptr && pages == nullptr; at = at->GetParent())
        pages = Component::TryCast<ComponentSwipie>(at);
    if (pages == nullptr)
        return 0;
    const int page = pages->GetParentSwipiePageIndex(caller);
    if (page != pages->GetCurrentPage())
    {
        // A tap on a neighbouring page only brings it into view.
        pages->SetCurrentPage(page, false);
        return 0;
    }
    // The page index doubles as the group index, so the order of the pages must match the
    // manager's order of groups.
    const SmartPtr<StoreItem> item = m_manager->GetStoreItemFromGroup(page, slot);
    if (!item || item->GetEntry() == nullptr)
    {
        StoreSupport::Log("a tap on an empty row does nothing");
        return 0;
    }
    GameContext* game = GameContext::GetInstance();
    const bool connected = game != nullptr && game->CheckAndSetConnectedState();
    // A real-money product tapped while disconnected, with the screen enabled, asks for a page
    // rebuild in place of a purchase. Products paid for otherwise do not raise the request when
    // there is no connection.
    if (item->IsRealMoney() && !connected && IsEnabled())
        m_rebuildRequest = true;
    // A request still waiting from an earlier tap holds this purchase back too, until Update has
    // cleared it.
    if (!m_rebuildRequest)
        m_manager->ConfirmPurchaseForItem(item);
    return 0;
}

unsigned int UIStoreScreen::OnShowStoreItemInfo(Component* caller)
{
    const UIPropertyMapEntry<AsciiString>* comment =
        caller != nullptr ? caller->GetPropertyMap().GetProperty<AsciiString>(AsciiString("comment")) : nullptr;
    // The product name travels in the tapped component's "comment" property, so that layout text
    // has to match a name GetStoreItem knows. An absent property or an unknown name shows nothing.
    const char* name = comment != nullptr ? comment->GetValue()._GetPtr() : nullptr;
    if (name == nullptr)
        return 0;
    if (const SmartPtr<StoreItem> item = m_manager->GetStoreItem(name))
        m_manager->ShowInfo(item);
    return 0;
}

// Works from the page control when there is one, else from the stored m_page. A page outside the
// list yields a heading with no group name.
void UIStoreScreen::OnStorePageChanged()
{
    const ComponentSwipie* pages = GetPageControl();
    const int page = pages != nullptr ? pages->GetCurrentPage() : m_page;
    const Json::Value& list = Source("Store")->GetData()["List"];
    std::string group;
    if (list.isArray() && page >= 0 && unsigned(page) < list.size())
        group = list[unsigned(page)]["GroupName"].asString();
    Source("Store")->GetModifier()["CurrentPageTitle"] = Json::Value("store heading " + group);
    static const char* const s_discoveries[] = {"first_energy_screen", "first_coin_screen", "first_gem_screen"};
    if (page >= 0 && page < int(std::size(s_discoveries)))
    {
        // Finds the discovery flag by its name instead of a fixed bit. Page 1, for instance, looks
        // for "first_coin_screen" among the 32 single-bit flags and posts the bit whose name is
        // equal. Renaming a discovery in the bridge without changing the table above would
        // silently stop its event.
        for (uint32_t i = 0; i < 32; ++i)
        {
            if (std::strcmp(AnalyticsBridge::DiscoveryName(1u << i), s_discoveries[page]) == 0)
                Singleton<AnalyticsBridge>::Create()->PostFirstDiscoveryEvent(1u << i);
        }
    }
}

void UIStoreScreen::InvokeOnCurrentPage(const char* trigger)
{
    ComponentSwipie* pages = GetPageControl();
    ComponentSwipiePage* page = pages != nullptr ? pages->GetPage(pages->GetCurrentPage()) : nullptr;
    if (page != nullptr)
        page->InvokeTrigger(AsciiString(trigger));
}

void UIStoreScreen::HighlightTopItem()
{
    InvokeOnCurrentPage("@triggers@HighlightTopItem");
}

void UIStoreScreen::HighlightBottomItem()
{
    InvokeOnCurrentPage("@triggers@HighlightBottomItem");
}

// --- The dialog -------------------------------------------------------------------------------------

UIPurchaseConfirmationScreen::UIPurchaseConfirmationScreen() : UIScreen(AsciiString("PurchaseConfirmation")) {}

// Buttons count from 1 to 3 and sit at index 0 to 2. Other numbers are ignored, and an empty
// function takes the button's action away, after which a press does nothing.
void UIPurchaseConfirmationScreen::SetButtonAction(int button, std::function<void()> action)
{
    if (button >= 1 && button <= 3)
        m_actions[button - 1] = std::move(action);
}

bool UIPurchaseConfirmationScreen::HasButtonAction(int button) const
{
    return button >= 1 && button <= 3 && static_cast<bool>(m_actions[button - 1]);
}

void UIPurchaseConfirmationScreen::PressButton(int button)
{
    if (!HasButtonAction(button))
        return;
    // A copy: the action may set the dialog's actions anew.
    const std::function<void()> action = m_actions[button - 1];
    action();
}

void UIPurchaseConfirmationScreen::OnScreenPtrBound()
{
    static const char* const s_triggers[] = {"Button1Pressed", "Button2Pressed", "Button3Pressed"};
    BindTriggers(*this, s_triggers, std::size(s_triggers),
                 ComponentTrigger::FiredByEvent::DelegateType(this, &UIPurchaseConfirmationScreen::OnTrigger));
}

void UIPurchaseConfirmationScreen::OnScreenPtrUnbound()
{
    // Drops the actions together with whatever they captured, so a later showing does not inherit
    // the buttons of an earlier purchase. Actions therefore have to be set again after an unbind.
    for (std::function<void()>& action : m_actions)
        action = nullptr;
}

void UIPurchaseConfirmationScreen::OnTrigger(ComponentTrigger* trigger, Component*)
{
    const std::string id = TriggerId(trigger);
    if (id == "Button1Pressed")
        PressButton(1);
    else if (id == "Button2Pressed")
        PressButton(2);
    else if (id == "Button3Pressed")
        PressButton(3);
}

// Closes the dialog and runs the action once it is gone. There is one slot for the action, so a
// second call before the first has run replaces it.
void UIPurchaseConfirmationScreen::HideScreenWithCallback(std::function<void()> action)
{
    m_dismiss = std::move(action);
    ComponentScreenWidget* widget = Component::TryCast<ComponentScreenWidget>(GetScreenPtr());
    if (IsEnabled() && widget != nullptr)
        widget->TransitionOut(this, &UIPurchaseConfirmationScreen::OnScreenTransitionedOut);
    else
    {
        // Nothing to wait for: a dialog that is down (or has no transition) still runs the
        // action, a frame later as a transition's end would.
        if (IsEnabled())
            SetEnabled(false);
        DismissLater();
    }
    GetGameScreens().SuppressMainMenuBack();
}

void UIPurchaseConfirmationScreen::OnScreenTransitionedOut(ComponentScreen*, const ComponentScreenTransitionDelegate::Params&)
{
    DismissLater();
}

// Puts the action off through the UI manager, so it does not run inside the transition's own
// event. With no manager there is nothing to queue on, and it runs at once.
void UIPurchaseConfirmationScreen::DismissLater()
{
    if (UserInterfaceManager* ui = UserInterfaceManager::GetCurrent())
        ui->InvokeLater(Delegate<void()>(this, &UIPurchaseConfirmationScreen::DoDismissCallback));
    else
        DoDismissCallback();
}

void UIPurchaseConfirmationScreen::DoDismissCallback()
{
    // The slot is emptied before the action runs, because the action may hide the dialog again and
    // store a new one, which a later reset would wipe out. It also means that a second queued call
    // finds nothing and does no harm.
    std::function<void()> action = std::move(m_dismiss);
    m_dismiss = nullptr;
    if (action)
        action();
}

void UIPurchaseConfirmationScreen::ShowDialog()
{
    ComponentScreenWidget* widget = Component::TryCast<ComponentScreenWidget>(GetScreenPtr());
    // The dialog may be wanted again while it is still on its way out. That transition is stopped
    // first, so the old closing does not carry on over the new showing.
    if (IsEnabled() && widget != nullptr && widget->IsTransitioningOut())
    {
        widget->StopAllAnimations(true);
        widget->StopTransitionOut();
    }
    Show(*this);
}

// --- Gem conversion ---------------------------------------------------------------------------------

UIConvertGemsPromptScreen::UIConvertGemsPromptScreen(StoreManager* manager)
    : UIScreen(AsciiString("ConvertGemsPrompt")), m_manager(manager)
{
    GetCallbacks().AddUICallback(new Callback(AsciiString("ConvertCurrency"),
                                              Callback::DelegateType(this, &UIConvertGemsPromptScreen::OnConvertCurrency),
                                              "@Function: ConvertCurrency()@Description: Converts the prompt's gems.\n\n"));
    GetCallbacks().AddUICallback(new Callback(AsciiString("ConvertGemsShowRewardedAd"),
                                              Callback::DelegateType(this, &UIConvertGemsPromptScreen::OnShowRewardedAd),
                                              "@Function: ConvertGemsShowRewardedAd()@Description: Shows the prompt's "
                                              "advertisement in place of the gems.\n\n"));
}

// Finds how many gems cover the required amount and returns two 32-bit values in one: gems in the
// low half, amount awarded in the high half. The packs are joined by straight lines from (0, 0),
// so each whole gem count has an amount. With packs of 10 gems for 1000 and 50 for 6000, a need of
// 1050 gives 11 gems for 1125. A result of 0 means that no conversion is possible.
uint64_t UIConvertGemsPromptScreen::GetScalingGemCostForCurrency(int amountRequired, const char* group)
{
    // A gem price beyond this is no pack of this game's: taken as no gem price, so a wild catalogue
    // cannot make the table endless.
    constexpr int c_maxGemPrice = 100000;
    struct Point
    {
        int gems;
        int amount;
    };
    // The first point is the origin, which leaves room for three packs; further packs in the group
    // are not read.
    Point points[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    int count = 1;
    IStoreService* store = ServiceManager::GetInstance()->GetService<IStoreService>(static_cast<const char*>(nullptr));
    const int packs = store != nullptr && group != nullptr ? store->GetItemCountForGroup(group) : 0;
    for (int i = 0; i < packs && count < 4; ++i)
    {
        const IStoreItem* entry = store->GetItemForGroup(group, i);
        if (entry == nullptr)
            continue;
        const IPaymentMethod* method = entry->GetPaymentMethod(0);
        const char* currency = method != nullptr && method->GetCurrencyCount() > 0 ? method->GetCurrency(0) : nullptr;
        double price = 0.0;
        // The negated test also rejects NaN. A price that is missing, negative or too large
        // becomes 0, and such a point is passed over in the walk below.
        if (currency == nullptr || !method->GetAmountNeeded(currency, price) || !(price >= 0.0) || price > c_maxGemPrice)
            price = 0.0;
        points[count++] = {int(price), entry->GetMetaData()["amount"].AsInt(0)};
    }

    // Walks the table of (gems, amount) entries without keeping it: the first entry above the
    // requirement answers, else the last entry's rate does.
    int next = 1;
    bool any = false;
    Point last = {0, 0};
    for (int k = 1; k < count; ++k)
    {
        // Skips a point whose gem price the walk has already covered, such as a zero or repeated
        // price. As next is thus above the previous point's gems too, the divisor of the slope
        // below is at least 1.
        if (next > points[k].gems)
            continue;
        // The subtraction is done in 64 bits, since two 32-bit amounts far apart could overflow an
        // int.
        const float slope = float(int64_t(points[k].amount) - points[k - 1].amount) / float(points[k].gems - points[k - 1].gems);
        float running = float(points[k - 1].amount);
        for (int gems = next; gems <= points[k].gems; ++gems)
        {
            running += slope;
            const Point entry = {gems, TruncateAmount(running)};
            // The comparison is strict: with the packs of the example above, a need of exactly
            // 1000 is not met by the 10-gem entry of 1000 and gets 11 gems for 1125.
            if (entry.amount > amountRequired)
                return uint64_t(uint32_t(entry.gems)) | (uint64_t(uint32_t(entry.amount)) << 32);
            last = entry;
            any = true;
        }
        next = points[k].gems + 1;
    }
    if (!any)
    {
        StoreSupport::Log(std::string("no gem-priced pack in \"") + (group != nullptr ? group : "") + "\": no conversion");
        return 0;
    }
    // Beyond the largest pack its average rate applies, rounded up to a whole amount per gem. The
    // divisor cannot be 0, because entries start at 1 gem.
    const int64_t rate = int64_t(std::ceil(float(last.amount) / float(last.gems)));
    if (rate <= 0)
    {
        StoreSupport::Log(std::string("the packs of \"") + (group != nullptr ? group : "") + "\" award nothing: no conversion");
        return 0;
    }
    // Rounds the gems up so that the award covers the need. At 6000 for 50 gems the rate is 120,
    // and a need of 10000 costs (10000 + 119) / 120 = 84 gems and awards 10080. The 64-bit
    // arithmetic holds the product before it is clamped.
    const int64_t cost = amountRequired > 0 ? (int64_t(amountRequired) + rate - 1) / rate : 0;
    const int gemCost = Clamp32(cost);
    const int awarded = Clamp32(rate * cost);
    return uint64_t(uint32_t(gemCost)) | (uint64_t(uint32_t(awarded)) << 32);
}

// Prepares the prompt for a currency, 0 for coins and 1 for energy, and keeps the cost, award and
// placement that the later handlers use. It has to run before the prompt's buttons can give the
// right award.
void UIConvertGemsPromptScreen::SetCurrencyType(int type, int amountRequired, const std::string& placement)
{
    m_type = type;
    m_placement = placement;
    const uint64_t packed = GetScalingGemCostForCurrency(amountRequired, type != StoreManager::ConvertToCoins ? "Energy" : "Coins");
    // Splits the packed result in the order it was built; the casts through uint32_t bring back a
    // negative amount with its sign.
    m_gemCost = int32_t(uint32_t(packed & 0xFFFFFFFFu));
    m_amountAwarded = int32_t(uint32_t(packed >> 32));
    SmartPtr<Lattice::DataSource>& source = Source("ConvertGemsPrompt");
    Lattice::DataSourceModifier root = source->GetModifier();
    root["GemsCost"] = Json::Value(m_gemCost);
    if (type == 0 || type == 1)
    {
        const bool energy = type == 1;
        // The sign is set aside because the formatter takes an unsigned value: -1500 is formatted
        // as 1500 and gets its minus back. Negating in 64 bits keeps the lowest int from
        // overflowing.
        const auto format = [](int value) {
            const std::string digits = PrettifyInteger(uint64_t(value < 0 ? -int64_t(value) : value), ',');
            return value < 0 ? "-" + digits : digits;
        };
        std::string prompt = StoreText::Translate(energy ? "more_energy_desc" : "more_coin_desc");
        prompt = StoreText::ReplaceAll(prompt, "{AMOUNT_REQUIRED}", format(amountRequired));
        prompt = StoreText::ReplaceAll(prompt, "{AMOUNT_AWARDED}", format(m_amountAwarded));
        root["Title"] = Json::Value(energy ? "MoreEnergyTitle" : "MoreCoinTitle");
        root["Prompt"] = Json::Value(prompt);
    }
    const Json::Value& settings = GameOnlineSettings();
    const Json::Value* maxGemValue = settings.isObject() && settings["rewardedAd"].isObject() ? &settings["rewardedAd"]["maxGemValue"] : nullptr;
    // The online settings can limit which conversions an advertisement may replace. If the value
    // is missing or not an integer, the limit is 15 gems, so a cost of 15 can be offered and one
    // of 16 cannot.
    const int maximum = maxGemValue != nullptr && maxGemValue->isInt() ? maxGemValue->asInt() : 15;
    const bool offered = m_gemCost <= maximum && !placement.empty() && RewardedAdManager::GetInstance().IsPlacementReady(placement);
    root["IsRewardedAdAvailable"] = Json::Value(offered);
    if (offered)
        Singleton<AnalyticsBridge>::Create()->AdMediationEvent(placement.c_str(), false);
}

// Shared end of both ways to pay: a gem conversion passes its cost, an advertisement passes 0 and
// leaves the gems alone. The balance changes come before the save, so the saved game holds the
// payment and the award together.
void UIConvertGemsPromptScreen::Grant(int gemsSpent)
{
    InternalDatabase* database = GameInstalledDatabase();
    if (database != nullptr && gemsSpent > 0)
    {
        database->SpendGems(gemsSpent);
        database->AddGems(-gemsSpent);
    }
    if (m_type == 1)
    {
        // The database takes energy in thousandths of the unit the prompt shows, so an award of 5
        // is added as 5000.
        if (database != nullptr)
            database->AddEnergy(m_amountAwarded * 1000);
        Singleton<AnalyticsBridge>::Create()->PostEconomyTransaction(1, AnalyticsBridge::Transaction_EnergyDialog, -gemsSpent, "");
    }
    else if (m_type == 0)
    {
        if (database != nullptr)
            database->AddCoins(m_amountAwarded);
        Singleton<AnalyticsBridge>::Create()->PostEconomyTransaction(1, AnalyticsBridge::Transaction_CoinDialog, -gemsSpent, "");
    }
    GameSaveGame(true);
    StoreSupport::PlayBuySound();
    // A copy: the completion may open the prompt again with a new one.
    const std::function<void()> completion = m_completion;
    if (completion)
        completion();
    UnloadTransitionOut();
}

void UIConvertGemsPromptScreen::ConvertCurrency()
{
    // The gems are taken in the same step as they are checked, so the balance never goes below 0.
    if (GameGetBalance(1) < m_gemCost)
    {
        StoreSupport::Log("too few gems to convert");
        return;
    }
    Grant(m_gemCost);
}

void UIConvertGemsPromptScreen::GrantAdReward()
{
    Grant(0);
}

unsigned int UIConvertGemsPromptScreen::OnConvertCurrency(Component*)
{
    if (GameGetBalance(1) < m_gemCost)
    {
        // When gems are short this prompt closes first and the shortage prompt follows. This
        // screen is removed from the active ones only when that second prompt is gone, through
        // NotEnoughGemsPromptRemoved.
        TransitionOutThen(*this, this, &UIConvertGemsPromptScreen::OnTransitionedOutForGems);
        return 0;
    }
    ConvertCurrency();
    return 0;
}

void UIConvertGemsPromptScreen::OnTransitionedOutForGems(ComponentScreen*, const ComponentScreenTransitionDelegate::Params&)
{
    TransitionOutShowNotEnoughGems();
}

unsigned int UIConvertGemsPromptScreen::OnShowRewardedAd(Component*)
{
    // The callback carries its own copy of the placement. Granting the award can open the prompt
    // again for another placement, and the calls after it must still name the one that was played.
    const std::string placement = m_placement;
    RewardedAdManager::GetInstance().ShowPlacement(placement, [this, placement](bool shown) {
        // The advertisement stands in for the gems: it grants the award and takes none.
        if (shown)
            GrantAdReward();
        // Runs whether or not the advertisement was shown, so the placement is made ready for a
        // later offer in both cases.
        RewardedAdManager::GetInstance().PreparePlacement(placement);
        Singleton<AnalyticsBridge>::Create()->AdMediationEvent(placement.c_str(), true);
    });
    return 0;
}

void UIConvertGemsPromptScreen::TransitionOutShowNotEnoughGems()
{
    // The callback holds this screen by plain pointer, so the screen object has to outlive the
    // shortage prompt.
    m_manager->ShowNotEnoughGemsPrompt([this] { NotEnoughGemsPromptRemoved(); });
}

void UIConvertGemsPromptScreen::NotEnoughGemsPromptRemoved()
{
    RemoveScreen(*this);
}

// --- Not enough gems --------------------------------------------------------------------------------

UINotEnoughGemsPromptScreen::UINotEnoughGemsPromptScreen(StoreManager* manager)
    : UIScreen(AsciiString("NotEnoughGemsPrompt")), m_manager(manager)
{
    GetCallbacks().AddUICallback(new Callback(AsciiString("GoToStore"), Callback::DelegateType(this, &UINotEnoughGemsPromptScreen::OnEnterStore),
                                              "@Function: GoToStore()@Description: Opens the store on the gem packs.\n\n"));
}

void UINotEnoughGemsPromptScreen::OnScreenPtrBound()
{
    if (ComponentScreenWidget* widget = Component::TryCast<ComponentScreenWidget>(GetScreenPtr()))
    {
        const ComponentScreenWidget::ScreenEvent::DelegateType removed(this, &UINotEnoughGemsPromptScreen::OnScreenRemoved);
        widget->GetOnScreenRemovedEvent().RemoveDelegate(removed);
        widget->GetOnScreenRemovedEvent().AddDelegate(removed);
    }
}

// Registers work for when the prompt goes away. Call it after the prompt has been shown: with no
// screen bound yet the action runs immediately, so that a caller waiting on it is not left
// hanging.
void UINotEnoughGemsPromptScreen::AddDeletionAction(std::function<void()> onDeleted)
{
    if (!onDeleted)
        return;
    if (GetScreenPtr() == nullptr)
    {
        // No prompt could show, so it is gone already.
        StoreSupport::Log("no screen \"NotEnoughGemsPrompt\"");
        onDeleted();
        return;
    }
    m_onDeleted.push_back(std::move(onDeleted));
}

void UINotEnoughGemsPromptScreen::OnScreenRemoved(ComponentScreen*)
{
    std::vector<std::function<void()>> actions;
    // Taking the list out first makes each action run once. It also lets an action register a new
    // one without changing the vector being walked; the new one waits for the next removal.
    actions.swap(m_onDeleted);
    for (const std::function<void()>& action : actions)
        action();
}

unsigned int UINotEnoughGemsPromptScreen::OnEnterStore(Component*)
{
    TransitionOutThen(*this, this, &UINotEnoughGemsPromptScreen::OnTransitionedOut);
    return 0;
}

void UINotEnoughGemsPromptScreen::OnTransitionedOut(ComponentScreen*, const ComponentScreenTransitionDelegate::Params&)
{
    TransitionOutShowStore();
}

void UINotEnoughGemsPromptScreen::TransitionOutShowStore()
{
    // This prompt leaves the active screens before the store opens on page 2, the gem packs.
    RemoveScreen(*this);
    m_manager->ShowStore(2);
}

// --- The power-up prompt ----------------------------------------------------------------------------

UIPurchasePowerupPromptScreen::UIPurchasePowerupPromptScreen(StoreManager* manager)
    : UIScreen(AsciiString("PurchasePowerupPrompt")), m_manager(manager)
{
    GetCallbacks().AddUICallback(new Callback(AsciiString("PurchasePowerup"),
                                              Callback::DelegateType(this, &UIPurchasePowerupPromptScreen::OnPurchasePowerup),
                                              "@Function: PurchasePowerup()@Description: Buys the offered product.\n\n"));
}

void UIPurchasePowerupPromptScreen::OnScreenPtrBound()
{
    static const char* const s_triggers[] = {"ExitPressed"};
    BindTriggers(*this, s_triggers, std::size(s_triggers),
                 ComponentTrigger::FiredByEvent::DelegateType(this, &UIPurchasePowerupPromptScreen::OnTrigger));
}

void UIPurchasePowerupPromptScreen::OnTrigger(ComponentTrigger* trigger, Component*)
{
    if (TriggerId(trigger) == "ExitPressed")
        GetGameScreens().SuppressMainMenuBack();
}

// Offers the product behind a power-up, looked up by its inventory name, and marks it expired when
// no uses are left.
void UIPurchasePowerupPromptScreen::SetPowerUp(const PowerUp& powerUp)
{
    Offer(m_manager->GetStoreItem(powerUp.inventoryName), powerUp.inventoryName, powerUp.UsesLeft() == 0, powerUp.icon,
          "MagnetPromptPurchase");
}

void UIPurchasePowerupPromptScreen::SetStoreItem(const SmartPtr<StoreItem>& item)
{
    const std::string name = item ? item->GetName() : "";
    // The description key is built from the product name in lower case, so "Shield" looks for
    // "shield_description".
    Offer(item, name, false, item ? item->GetIcon() : "", StoreSupport::Lower(name + "_description"));
}

void UIPurchasePowerupPromptScreen::Offer(const SmartPtr<StoreItem>& item, const std::string& name, bool expired,
                                          const std::string& icon, const std::string& description)
{
    m_item = item;
    {
        // The price fields start blank so that the previous product's price is not shown while the
        // new one is on its way. The braces end this modifier before the price is asked for, since
        // the answer opens another on the same source and might come within the call.
        Lattice::DataSourceModifier root = Source("PurchasePowerupPrompt")->GetModifier();
        root["Name"] = Json::Value(name);
        root["Price"] = Json::Value("");
        root["PriceIcon"] = Json::Value("");
        root["Expired"] = Json::Value(expired);
        root["Icon"] = Json::Value(icon);
        root["ActionColor"] = Json::Value(GetColourForTag(item ? item->GetFirstTag() : "", 0));
        root["description"] = Json::Value(description);
        root["item"] = item ? item->ToJson() : Json::Value(Json::objectValue);
    }
    IStoreItem* entry = item ? item->GetEntry() : nullptr;
    if (entry == nullptr)
        return;
    const std::string currency = item->GetFirstCurrency();
    entry->GetDisplayCost(currency.c_str(), IPurchaseService::DisplayCostCallback(
                                                this, &UIPurchasePowerupPromptScreen::OnDisplayCostReceived));
}

void UIPurchasePowerupPromptScreen::OnDisplayCostReceived(const IPurchaseService*, const IStoreItem* entry, const char* price)
{
    // A late answer for the product offered before this one is dropped.
    if (price == nullptr || !m_item || entry != m_item->GetEntry() || entry == nullptr)
        return;
    Lattice::DataSourceModifier root = Source("PurchasePowerupPrompt")->GetModifier();
    const char* name = entry->GetName();
    root["Name"] = Json::Value(name != nullptr ? name : "");
    // A real-money price stays as the store's own text, currency sign included. Other prices are
    // turned into a number, so "250" becomes 250.
    if (m_item->IsRealMoney())
        root["Price"] = Json::Value(price);
    else
        root["Price"] = Json::Value(std::atoi(price));
    root["PriceIcon"] = Json::Value(StoreItem::PriceIconFor(m_item->GetFirstCurrency()));
}

unsigned int UIPurchasePowerupPromptScreen::OnPurchasePowerup(Component*)
{
    TransitionOutThen(*this, this, &UIPurchasePowerupPromptScreen::OnTransitionedOut);
    return 0;
}

void UIPurchasePowerupPromptScreen::OnTransitionedOut(ComponentScreen*, const ComponentScreenTransitionDelegate::Params&)
{
    OnScreenTransitionedOut();
}

// Completes the purchase after the prompt has closed, so the shortage prompt or the purchase flow
// does not open on top of it.
void UIPurchasePowerupPromptScreen::OnScreenTransitionedOut()
{
    RemoveScreen(*this);
    if (!m_item || m_item->GetEntry() == nullptr)
    {
        StoreSupport::Log("the prompt offers nothing to buy");
        return;
    }
    double price = 0.0;
    // Only a gem price is compared with the balance; other products go straight to BuyItem. A
    // price equal to the balance passes: 100 gems buy a product that costs 100.
    if (m_item->GetGemPrice(price) && price > double(GameGetBalance(1)))
    {
        m_manager->ShowNotEnoughGemsPrompt({});
        return;
    }
    m_manager->BuyItem(m_item);
}

// The character screen ("RufusScreen"): the characters as pages of a swipe list, the current one's
// level and stats with what the next level adds ("CharLevel"), the table of every stat at every
// level ("StatsData"), the level-up paid in coins and the characters the store sells in its group
// "Characters". Page i of the list, entry i of the purchasable list and character index i are the
// same character.
#include "game/screens/character_screen.h"

#include "engine/audio/sound_manager.h"
#include "engine/platform/platform_log.h"
#include "engine/services/service_manager.h"
#include "engine/services/store_item.h"
#include "engine/services/user.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/property_map_entry.h"
#include "engine/ui/core/ui_animation_time.h"
#include "engine/ui/core/ui_event_base.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/ui_callback_custom.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/game_context.h"
#include "game/core/game_sound.h"
#include "game/core/singleton.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/economy/player_cosmetics.h"
#include "game/economy/store_manager.h"
#include "game/run/actors/weapon.h"
#include "game/screens/main_menu.h"
#include "game/screens/tutorial.h"

#include <json/value.h>

#include <algorithm>
#include <string>

using namespace Plinth;

namespace
{
constexpr const char* c_screenName = "RufusScreen";
constexpr const char* c_charactersGroup = "Characters";
constexpr const char* c_defaultName = "RUFUS TALLOWBY";
constexpr const char* c_defaultPortrait = "profile_head_rufus";
constexpr const char* c_defaultTorso = "profile_torso_rufus";
// The tie-in pack's purchase funnel step "change_character".
constexpr int c_changeCharacterStep = 0;
// The game's effect "uiBuy".
constexpr int c_buySound = 144;
// SlotForWeapon turns this type into slot 5, which AnnounceGrantedWeapon selects in the menu.
constexpr int c_weaponQuasarPack = 7;
constexpr const char* c_oddRowColour = "211,203,151,255";
constexpr const char* c_evenRowColour = "184,175,118,255";
constexpr const char* c_currentRowColour = "34, 174,88,255";

Lattice::DataSourceModifier Source(const char* name)
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString(name))->GetModifier();
}

// Null while there is no game context; the helpers below answer with fallbacks then, so the screen
// can still fill its data.
GameServices* Services()
{
    const GameContext* game = GameContext::GetInstance();
    return game != nullptr ? game->FindServices() : nullptr;
}

int HeroLevel()
{
    const GameServices* services = Services();
    return services != nullptr ? services->GetCharacterLevel() : 1;
}

// The fallback cost of 0 makes the next level look affordable, which is why OnRufusLevelUpPressed
// checks for the services itself before it charges.
int NextLevelCost()
{
    const GameServices* services = Services();
    return services != nullptr ? services->GetNextLevelCost(0) : 0;
}

// Without services the key comes back with an asterisk in front, so "BUY" shows as "*BUY".
std::string Translate(const char* key)
{
    const GameServices* services = Services();
    return services != nullptr ? services->Translate(key) : std::string("*") + key;
}

IStoreService* Store()
{
    return ServiceManager::GetInstance()->GetService<IStoreService>(static_cast<const char*>(nullptr));
}

IBankService* Bank()
{
    return ServiceManager::GetInstance()->GetService<IBankService>(static_cast<const char*>(nullptr));
}

Tutorial* TheTutorial()
{
    return Singleton<Tutorial>::Create();
}

// A stat's shown value: hearts are kept in tenths.
int Shown(int kind, int value)
{
    // Whole-number division drops the remainder: 30 tenths show as 3 hearts, and so do 35.
    return kind == PlayerCosmetics::STAT_HP ? value / 10 : value;
}

// The stats table's column of a stat kind.
const char* ColumnOf(int kind)
{
    // Kinds 2 and 4 share column v3, so when a character table has both, the one written later in
    // OnStatPressed's loop stays.
    static const char* const s_columns[] = {"v1", "v2", "v3", "v4", "v3"};
    return kind >= 0 && kind < 5 ? s_columns[kind] : nullptr;
}

// A character or stat whose fields do not read shows what does and blanks the rest; the log hears of
// it once, not at every rewrite.
void LogBlankOnce(const std::string& what)
{
    // One flag serves all callers: after the first blank field, blanks in other fields are not
    // logged either.
    static bool s_logged = false;
    if (s_logged)
        return;
    s_logged = true;
    PlatformLog(("RufusScreen: " + what + " does not read; shown blank").c_str());
}

// Passes the text through unchanged, so it can wrap a value on its way into the data source.
std::string Checked(std::string text, const char* field)
{
    if (text.empty())
        LogBlankOnce(std::string("the current character's ") + field);
    return text;
}

// Changes the property where the component already has it; a missing component or property is left
// alone.
void SetBlocksInputFromGame(Component* component, bool value)
{
    if (component == nullptr)
        return;
    if (UIPropertyMapEntry<bool>* entry = component->GetPropertyMap().GetProperty<bool>(AsciiString("blocksinputfromgame")))
        entry->SetValue(value);
}
} // namespace

// --- The purchase of one character -----------------------------------------------------------------

CharacterPurchaseCallback::CharacterPurchaseCallback(const IStoreItem* item, int storeIndex, CharacterScreen& screen)
    : m_item(item), m_storeIndex(storeIndex), m_screen(screen)
{
}

// Notes the application's activation count along with taking the input lock, so that Update can
// later tell whether the game has been away and come back since the purchase began.
void CharacterPurchaseCallback::BeginPurchase()
{
    m_begun = true;
    m_lockHeld = true;
    GameContext* game = GameContext::GetInstance();
    m_activationsAtBegin = game != nullptr ? game->GetActivationCount() : 0;
    m_waitedSinceActive = 0.0f;
    if (game != nullptr)
        game->LockUserInput(c_purchaseLock);
}

// Safe to call repeatedly: the flag is cleared before the unlock, so one BeginPurchase leads to at
// most one UnlockUserInput from here. Both EndPurchase and the timeout in Update come through this
// method.
void CharacterPurchaseCallback::ReleaseLock()
{
    if (!m_lockHeld)
        return;
    m_lockHeld = false;
    if (GameContext* game = GameContext::GetInstance())
        game->UnlockUserInput(c_purchaseLock);
}

// A watchdog for the input lock. It gives up the lock but does not end the purchase, so an
// EndPurchase that arrives later is still handled in full.
void CharacterPurchaseCallback::Update(float dt)
{
    if (!IsWaiting() || !m_lockHeld)
        return;
    // The platform's purchase sheet takes the application away; its answer is due once it is back.
    const GameContext* game = GameContext::GetInstance();
    // The clock stands still until the activation count changes, so a player may spend any length
    // of time on the purchase sheet without running into the timeout.
    if (game == nullptr || game->GetActivationCount() == m_activationsAtBegin)
        return;
    m_waitedSinceActive += dt;
    if (m_waitedSinceActive < c_endTimeout)
        return;
    PlatformLog(("RufusScreen: the purchase of character store item " + std::to_string(m_storeIndex) +
                 " has not ended 30 s after the game came back; the input lock is released")
                    .c_str());
    ReleaseLock();
}

// Returns false for the three outcomes it deals with and true for any other, which gets no message
// and changes nothing but the ended flag and the lock.
bool CharacterPurchaseCallback::EndPurchase(int outcome, const char*, const char*)
{
    m_ended = true;
    // A lock already given up may since have been taken by another purchase: a late end leaves it.
    ReleaseLock();
    switch (outcome)
    {
    case PURCHASE_FAILED:
    {
        const int index = m_storeIndex;
        // The retry captures the screen and the index rather than this callback object, because
        // BuyCharacter makes a new callback for each attempt.
        CharacterScreen* screen = &m_screen;
        Singleton<StoreManager>::Create()->ShowFailure([screen, index] { screen->RetryPurchase(index); });
        return false;
    }
    case PURCHASE_CANCELLED:
        Singleton<StoreManager>::Create()->ShowCancel();
        return false;
    case PURCHASE_SUCCEEDED:
        GameSaveGame(false);
        // Shows the stinger and notes the granted weapon; the weapon is not announced until
        // OnScreenPtrUnbound runs.
        m_screen.UnlockCharacter();
        m_screen.UpdateCharacterScreen();
        Singleton<AnalyticsBridge>::Create()->WraithwardenPurchase();
        if (GameContext* game = GameContext::GetInstance(); game != nullptr && game->GetGameSound() != nullptr)
            game->GetGameSound()->PlayEffect(c_buySound, 0);
        return false;
    default:
        return true;
    }
}

// --- The screen ------------------------------------------------------------------------------------

CharacterScreen::CharacterScreen(MainMenu* owner) : UIScreen(AsciiString(c_screenName)), m_owner(owner)
{
    using Callback = UICallbackCustom<>;
    GetCallbacks().AddUICallback(new Callback(AsciiString("IfHasCoinsForLevelUp"),
                                              Callback::DelegateType(this, &CharacterScreen::HasCoinsForLevelUpCallback),
                                              "@Function: IfHasCoinsForLevelUp()@Description:  Skips the guarded "
                                              "commands when the player cannot pay for the next level.\n\n"));
}

CharacterScreen::~CharacterScreen() = default;

// Maps a weapon type to its slot in the menu, or to -1 when it has none. Type 4 gives slot 3 and
// type 7 gives slot 5, while types 3 and 5, negative values and values past the table give -1.
int CharacterScreen::SlotForWeapon(int weaponType)
{
    static const int s_slots[] = {0, 1, 2, -1, 3, -1, 4, 5};
    return weaponType >= 0 && weaponType < int(std::size(s_slots)) ? s_slots[weaponType] : -1;
}

// Null when the screen has no such component or it is of another type, so callers test the result
// each time.
ComponentSwipie* CharacterScreen::Swipie()
{
    return Component::TryCast<ComponentSwipie>(m_selectionSwipie.Get());
}

// Looks at both the transition state and the "TransitionOut" animation, as either can mark a
// screen on its way out. Without a bound screen the answer is false.
bool CharacterScreen::IsLeaving() const
{
    const ComponentScreen* screen = GetScreenPtr();
    return screen != nullptr &&
           (screen->IsTransitioningOut() || screen->IsAnimationPlaying(AsciiString("TransitionOut"), false));
}

// Sets the screen up at each show. The order matters: the character list is loaded before
// UpdateCharacterScreen publishes it, and the data is published before the swipe list is moved to
// the current character's page.
void CharacterScreen::OnScreenPtrBound()
{
    static const char* const s_triggers[] = {
        "LevelUpStart",       "LevelUpFinish",          "AwardHealthBonus",   "AwardJackpotBonus",
        "AwardFuelBonus",     "AwardJetpackBonus",      "ExitPressed",        "LevelUpWindowDismissed",
        "LevelUpPressed",     "SwapCharacter",          "BuyCurrentCharacter", "ProfileSelectionChanged",
        "NextProfilePressed", "PrevProfilePressed",     "RestorePurchasesPressed", "ScreenClosed",
        "PlayStat1Sound",     "PlayStat2Sound",         "PlayStat3Sound",     "PlayStat4Sound",
        "Stat1Pressed",       "Stat2Pressed",           "Stat3Pressed",       "Stat4Pressed",
        "EnableCharacterSelection"};
    for (const char* name : s_triggers)
    {
        // A layout without one of these triggers is accepted; that trigger is skipped.
        if (ComponentTrigger* trigger = GetCodeTrigger(AsciiString(name)))
            trigger->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(this, &CharacterScreen::OnTrigger));
    }
    m_selectionEnabled = true;
    ComponentScreen* screen = GetScreenPtr();
    m_selectionSwipie.Set(screen != nullptr ? screen->GetComponent(AsciiString("@SelectionSwipie")) : nullptr);
    // Cleared here so that Update looks once per show whether the level-up lesson is due.
    m_tutorialChecked = false;
    // Lets UpdateCharacterScreen write the stats again, even if an earlier level-up sequence never
    // reached OnLevelUpFinish.
    m_stingerCurrent = true;
    m_statsPopupPath.ForceRefresh();
    m_barrierPath.ForceRefresh();
    m_menuPath.ForceRefresh();

    LoadPurchasableCharacters();
    UpdateCharacterScreen();

    if (ComponentSwipie* swipie = Swipie())
    {
        const int page = PlayerCosmetics::GetCharacterIndex();
        // Character index and page number are the same, so the index is used as the page directly.
        swipie->SwapToPageWithoutAffectingInteraction(page);
        if (ComponentSwipiePage* shown = swipie->GetPage(page))
            shown->AnimationScrubTo(AsciiString("pageHighlight_In"), true, UIAnimationTime::Infinity);
        // Bound at every show: the screen listens once, however often it has been shown.
        const ComponentSwipie::PageTappedEvent::DelegateType tapped(this, &CharacterScreen::OnPageTapped);
        swipie->GetOnPageTappedEvent().RemoveDelegate(tapped);
        swipie->GetOnPageTappedEvent().AddDelegate(tapped);
    }
    // Forgets a weapon from an earlier show, so that closing the screen announces just what was
    // bought during this one.
    m_grantedWeapon = -1;
    // ProfileSelectionChanged ignores page changes while this is false, so pages that move as the
    // screen opens do not count as the player's choice. The "EnableCharacterSelection" trigger
    // leads to the method that ends this phase.
    m_selectionEnabled = false;
}

// Undoes what the show set up. The weapon from a purchase is announced at this point, when the
// character screen no longer covers the menu, and the preview override is dropped so that the
// chosen character counts again.
void CharacterScreen::OnScreenPtrUnbound()
{
    UpdateCharacterScreen();
    if (m_grantedWeapon >= 0)
        AnnounceGrantedWeapon();
    m_selectionEnabled = false;
    PlayerCosmetics::SetOverrideCharacterIndex(-1);
    if (Component* menu = m_menuPath.get())
        menu->SetInputEnabled(true);
}

// Routes the layout's triggers to their methods by id. The numbered ones are recognised by prefix
// and length, and their digit becomes a position from zero: "PlayStat3Sound" has '3' at index 8
// and gives 2, and "Stat1Pressed" has '1' at index 4 and gives 0. An id that matches nothing is
// ignored.
void CharacterScreen::OnTrigger(ComponentTrigger* trigger, Component*)
{
    if (trigger == nullptr)
        return;
    const std::string id = trigger->GetId()._GetPtr();
    if (id == "LevelUpStart")
        OnLevelUpStart();
    else if (id == "LevelUpFinish")
        OnLevelUpFinish();
    else if (id == "AwardHealthBonus")
        UpdateStatBonusForIndex(0);
    else if (id == "AwardJackpotBonus")
        UpdateStatBonusForIndex(1);
    else if (id == "AwardFuelBonus")
        UpdateStatBonusForIndex(2);
    else if (id == "AwardJetpackBonus")
        UpdateStatBonusForIndex(3);
    else if (id == "ExitPressed")
        OnRufusExitPressed();
    else if (id == "LevelUpWindowDismissed")
        OnRufusLevelUpWindowDismissed();
    else if (id == "LevelUpPressed")
        OnRufusLevelUpPressed();
    else if (id == "SwapCharacter")
        OnSwapCharacterPressed();
    else if (id == "BuyCurrentCharacter")
        OnBuyCurrentCharacterPressed();
    else if (id == "ProfileSelectionChanged")
        ProfileSelectionChanged();
    else if (id == "NextProfilePressed")
        NextProfilePressed();
    else if (id == "PrevProfilePressed")
        PrevProfilePressed();
    else if (id == "RestorePurchasesPressed")
        RestorePurchasesPressed();
    else if (id == "ScreenClosed")
        OnScreenClosed();
    else if (id.rfind("PlayStat", 0) == 0 && id.size() == std::string("PlayStat1Sound").size())
        PlayStatSound(unsigned(id[8] - '1'));
    else if (id.rfind("Stat", 0) == 0 && id.size() == std::string("Stat1Pressed").size())
        OnStatPressed(id[4] - '1');
    else if (id == "EnableCharacterSelection")
        EnableCharacterSelection();
}

void CharacterScreen::Update(float dt)
{
    // Runs ahead of the loaded check, so the timeout of a purchase still counts when the screen
    // itself is not loaded.
    for (const std::unique_ptr<CharacterPurchaseCallback>& purchase : m_purchases)
        purchase->Update(dt);
    if (!IsLoaded() || m_tutorialChecked)
        return;
    m_tutorialChecked = true;
    // The lesson is for a player who has unlocked level 2, still has a hero at level 1 and can pay
    // for the next level.
    if (GameHighestUnlockedLevel() == 2 && HeroLevel() == 1 && GameGetBalance(0) >= NextLevelCost())
        TheTutorial()->ShowStep("tutorial_levelup2");
}

// Rewrites the "CharLevel" source from the current state. It keeps nothing between calls, so any
// method that changes the character, level, price or ownership can call it again; the stats are
// the one part that may be held back, through m_stingerCurrent.
void CharacterScreen::UpdateCharacterScreen()
{
    const std::string current = PlayerCosmetics::GetCurrentCharacterName();
    // The entry is found by name and is needed for the price alone. When none matches, the price
    // is written as an empty text.
    const CharacterPurchaseData* found = nullptr;
    for (const CharacterPurchaseData& entry : m_purchasable)
    {
        if (entry.name == current)
        {
            found = &entry;
            break;
        }
    }
    Lattice::DataSourceModifier data = Source("CharLevel");
    Json::Value list(Json::arrayValue);
    for (size_t i = 0; i < m_purchasable.size(); ++i)
    {
        Json::Value entry(Json::objectValue);
        entry["profileImage"] = m_purchasable[i].portrait;
        // The first character is never marked new. The others stay marked until
        // ProfileSelectionChanged sets the attribute made of their name and "Viewed".
        entry["isNew"] = i != 0 && GameGetAttr((m_purchasable[i].name + "Viewed").c_str()) == 0;
        list.append(entry);
    }
    data["CharacterList"] = list;
    const int level = HeroLevel();
    const int cost = NextLevelCost();
    data["Level"] = level;
    data["LevelCost"] = cost;
    data["CanLevel"] = level < c_maxLevel && GameGetBalance(0) >= cost;
    // "MaxLevel" is true while there are levels left to gain, the reverse of "AtMaxLevel" below;
    // bindings in the layout depend on that sense.
    data["MaxLevel"] = level < c_maxLevel;
    data["AtMaxLevel"] = level >= c_maxLevel;
    data["showGems"] = true;
    data["characterName"] = Checked(current, "name");
    data["portraitImage"] = Checked(PlayerCosmetics::GetCurrentCharacterPortraitSpriteName(), "portrait");
    const std::string torso = Checked(PlayerCosmetics::GetCurrentCharacterTorsoSpriteName(), "torso");
    data["torsoImage"] = torso;
    data["torsoImage2"] = torso;
    const bool purchased = HasPurchasedCurrentCharacter();
    data["hasPurchased"] = purchased;
    data["canPurchase"] = !purchased;
    // Empty until the store answers through OnDisplayCostReceived, which fills the entry and calls
    // this method again.
    data["purchasePrice"] = found != nullptr ? found->price : std::string();
    data["canScroll"] = m_purchasable.size() >= 2;
    // Between a level-up and OnLevelUpFinish the flag is false, so a refresh in that time does not
    // reveal the new stats before the award triggers have shown them one by one.
    if (m_stingerCurrent)
        UpdateCharacterStinger();
}

// Asks the inventory at each call rather than using the flag stored in the list, so a purchase
// made since the list was loaded counts at once. Index 0 is owned without asking, and an empty
// list means nothing else is.
bool CharacterScreen::HasPurchasedCurrentCharacter() const
{
    const int index = PlayerCosmetics::GetCharacterIndex();
    if (index == 0)
        return true;
    if (m_purchasable.empty())
        return false;
    return GameHasInventoryItem(PlayerCosmetics::GetCharacterId(index));
}

// Writes the current character's stats and what the next level adds. A stat whose value does not
// change at the next level still appears in "Stats" but has no entry in "Bonus".
void CharacterScreen::UpdateCharacterStinger()
{
    const int level = HeroLevel();
    const std::vector<int> stats = PlayerCosmetics::GetStatListForCharacter(PlayerCosmetics::GetCharacterIndex());
    Json::Value shown(Json::arrayValue);
    Json::Value bonus(Json::arrayValue);
    for (int kind : stats)
    {
        const int now = PlayerCosmetics::GetStatForLevel(kind, level);
        const int next = PlayerCosmetics::GetStatForLevel(kind, level + 1);
        const std::string name = PlayerCosmetics::GetNameForStat(kind);
        const std::string icon = PlayerCosmetics::GetIconForStat(kind);
        if (name.empty() || icon.empty())
            LogBlankOnce("stat " + std::to_string(kind));
        Json::Value stat(Json::objectValue);
        stat["Name"] = name;
        stat["Icon"] = icon;
        stat["Value"] = Shown(kind, now);
        stat["HasBonus"] = now != next;
        shown.append(stat);
        if (now != next)
        {
            Json::Value rise(Json::objectValue);
            rise["Icon"] = icon;
            // The rise is taken between the shown values, not the stored ones: hearts going from
            // 30 to 40 tenths give "+1".
            rise["Value"] = "+" + std::to_string(Shown(kind, next) - Shown(kind, now));
            bonus.append(rise);
        }
    }
    Lattice::DataSourceModifier data = Source("CharLevel");
    data["NextLevel"] = level + 1;
    if (stats.size() == 3)
    {
        // Pads three stats to four entries, the fourth being false instead of an object, and the
        // panel gets a smaller height and another position to match.
        shown.append(false);
        data["statsHeight"] = 200;
        data["statsPos"] = "-367, -100, 0";
    }
    else
    {
        data["statsHeight"] = 266;
        data["statsPos"] = "-367, -127, 0";
    }
    // A single bonus is padded to two entries in the same way; an empty list stays empty.
    if (bonus.size() == 1)
        bonus.append(false);
    data["Stats"] = shown;
    data["Bonus"] = bonus;
}

// Called by the award triggers to raise one displayed stat at a time during the level-up sequence.
// The position counts within the character's own stat list, so the same trigger can stand for
// different kinds with different characters.
void CharacterScreen::UpdateStatBonusForIndex(unsigned position)
{
    const std::vector<int> stats = PlayerCosmetics::GetStatListForCharacter(PlayerCosmetics::GetCharacterIndex());
    const GameServices* services = Services();
    // Characters can have fewer stats than there are award triggers, so a position past the end is
    // normal and does nothing.
    if (position >= stats.size() || services == nullptr)
        return;
    int value = 0;
    switch (stats[position])
    {
    // The services hold lives in tenths as well, so this division matches the one in Shown.
    case PlayerCosmetics::STAT_HP: value = services->GetMaxLivesByLevel(0) / 10; break;
    case PlayerCosmetics::STAT_BONUS_COIN: value = services->GetBonusCoinsByLevel(0); break;
    case PlayerCosmetics::STAT_HOG_FUEL: value = services->GetHogFuelByLevel(0); break;
    case PlayerCosmetics::STAT_JETPACK_FUEL: value = services->GetJetpackFuelByLevel(0); break;
    case PlayerCosmetics::STAT_QUASAR_POWER: value = services->GetQuasarPowerByLevel(0); break;
    default: return;
    }
    // Overwrites one value in the array that UpdateCharacterStinger wrote. Both take their order
    // from GetStatListForCharacter, which keeps the position pointing at the same stat.
    Source("CharLevel")["Stats"][position]["Value"] = value;
}

// Fills and opens the table of all levels. The pressed stat's number is not used: any of the four
// opens the same table.
void CharacterScreen::OnStatPressed(int)
{
    const std::vector<int> stats = PlayerCosmetics::GetStatListForCharacter(PlayerCosmetics::GetCharacterIndex());
    Lattice::DataSourceModifier data = Source("StatsData");
    for (int i = 0; i < 4; ++i)
    {
        const std::string key = "Icon" + std::to_string(i + 1);
        // Columns without a stat get an empty icon, so one left from another character does not
        // stay on show.
        data[key.c_str()] = size_t(i) < stats.size() ? PlayerCosmetics::GetIconForStat(stats[size_t(i)]) : std::string();
    }
    const int level = HeroLevel();
    // Level 1 is row 0. The clamp keeps a row marked when the level lies outside the table: level
    // 25 would mark row 19.
    const int currentRow = std::clamp(level - 1, 0, 19);
    Json::Value lists[2] = {Json::Value(Json::arrayValue), Json::Value(Json::arrayValue)};
    for (int row = 0; row < 20; ++row)
    {
        const int r = row % 10;
        const int rowLevel = row + 1;
        Json::Value entry(Json::objectValue);
        // Gives the column a value even when no stat writes to it below.
        entry["v4"] = 0;
        entry["Level"] = rowLevel;
        entry["On"] = true;
        entry["Colour"] = row == currentRow ? c_currentRowColour : (r % 2 == 1 ? c_oddRowColour : c_evenRowColour);
        for (int kind = 0; kind < 5; ++kind)
        {
            if (!PlayerCosmetics::HasStat(kind))
                continue;
            const int here = Shown(kind, PlayerCosmetics::GetStatForLevel(kind, rowLevel));
            const int before = rowLevel > 1 ? Shown(kind, PlayerCosmetics::GetStatForLevel(kind, rowLevel - 1)) : 0;
            // A cell holds its value only at the first level and where the shown value rises;
            // elsewhere it is 0. Hearts of 30, 30 and 40 tenths at levels 1 to 3 give 3, 0 and 4.
            entry[ColumnOf(kind)] = rowLevel == 1 || here > before ? here : 0;
        }
        // Rows 0 to 9, for levels 1 to 10, go to the first list and the rest to the second.
        lists[row / 10].append(entry);
    }
    data["List1"] = lists[0];
    data["List2"] = lists[1];
    // Opened after both lists are written, so the popup does not come up with the previous
    // character's rows.
    if (Component* popup = m_statsPopupPath.get())
        popup->SetEnabled(true);
    data["Height3"] = 400;
    data["Height2"] = 510;
    data["Height1"] = 560;
}

// The unsigned position lets one comparison reject both ends: a trigger digit of '0' would wrap
// round to a huge number and fail it too.
void CharacterScreen::PlayStatSound(unsigned position)
{
    const std::vector<int> stats = PlayerCosmetics::GetStatListForCharacter(PlayerCosmetics::GetCharacterIndex());
    if (position >= stats.size())
        return;
    if (UserInterfaceManager* ui = UserInterfaceManager::GetCurrent())
        ui->PlaySound(AsciiString(PlayerCosmetics::GetSoundForStat(stats[position]).c_str()));
}

// The result is an answer to the interface's script: 0 lets the guarded commands run and 1 skips
// them. It looks at the coins alone, not at the maximum level.
unsigned int CharacterScreen::HasCoinsForLevelUpCallback(Component*)
{
    return GameGetBalance(0) >= NextLevelCost() ? 0u : 1u;
}

// --- Levelling up ----------------------------------------------------------------------------------

bool CharacterScreen::OnRufusLevelUpPressed()
{
    // LEVEL UP is no push button, which the tutorial's highlight cannot hear: its lesson's step
    // ends here, or the blackout would stay over the screen.
    Tutorial::FinishStepHighlighting(".RufusScreen@LevelUpButton");
    if (!IsEnabled())
        return false;
    // Level, cost and coins are read once, so the sum charged is the sum that was checked, even
    // though the level changes further down.
    const int level = HeroLevel();
    const int cost = NextLevelCost();
    const int coins = GameGetBalance(0);
    // The screen's script asks first, yet nothing else stops a trigger fired past it: past the cost
    // table every level would come free, and short of the cost the bank would go below zero.
    if (level >= c_maxLevel)
    {
        PlatformLog(("RufusScreen: level-up refused at level " + std::to_string(level)).c_str());
        return false;
    }
    if (coins < cost)
    {
        PlatformLog(("RufusScreen: level-up refused: " + std::to_string(coins) + " coins, the level costs " +
                     std::to_string(cost))
                        .c_str());
        return false;
    }
    IBankService* bank = Bank();
    GameServices* services = Services();
    if (bank == nullptr || services == nullptr)
    {
        PlatformLog("RufusScreen: level-up refused: no bank");
        return false;
    }
    SoundManagerPAM::GetInstance().SongStop();
    // Refreshes the screen while the old level still holds; with m_stingerCurrent cleared at the
    // end, those old stats stay as the starting point for the award triggers.
    UpdateCharacterScreen();

    User* user = ServiceManager::GetDefaultUser();
    // Groups the two currency changes and the new level into one transaction. Without a user there
    // is no transaction, but the changes are still made.
    if (user != nullptr)
        user->BeginTransaction();
    bank->ModifyBankValue(user, "coins", -static_cast<long long>(cost), TransactionReason(0));
    // The player's copy of the balance follows the bank.
    GameAddCoins(0);
    // The coins spent are credited as experience one for one: a level costing 500 takes 500 coins
    // and adds 500 to this currency.
    bank->ModifyBankValue(user, PlayerCosmetics::GetXPCurrency(-1).c_str(), cost, TransactionReason(0));
    services->SetCharacterLevel(level + 1);
    if (user != nullptr)
        user->EndTransaction();

    AnalyticsBridge* analytics = Singleton<AnalyticsBridge>::Create();
    analytics->PostEconomyTransaction(0, 1, -cost, PlayerCosmetics::GetCurrentCharacterName().c_str());
    analytics->PostPlayerLevelUp();
    if (UserInterfaceManager* ui = UserInterfaceManager::GetCurrent())
        ui->DisplayScreen(AsciiString(PlayerCosmetics::GetCurrentCharacterLevelUpStinger().c_str()));
    // Saved after the bank and the level have both changed, so the save holds the payment together
    // with what it paid for.
    GameSaveGame(true);
    // Holds back the stats until OnLevelUpFinish. It must follow the UpdateCharacterScreen call
    // above, which would otherwise leave them out.
    m_stingerCurrent = false;
    return true;
}

// Changes the level number alone; the stats follow through the award triggers and the rest at
// OnLevelUpFinish.
void CharacterScreen::OnLevelUpStart()
{
    Source("CharLevel")["Level"] = HeroLevel();
}

// Lets input reach the game again once a stinger is done. The path is resolved anew first, as the
// component found earlier may no longer be the one in place.
void CharacterScreen::ReleaseTutorialBarrier()
{
    m_barrierPath.ForceRefresh();
    SetBlocksInputFromGame(m_barrierPath.get(), false);
}

void CharacterScreen::OnLevelUpFinish()
{
    // Must come before the refresh, which leaves the stats out while this is false.
    m_stingerCurrent = true;
    UpdateCharacterScreen();
    ReleaseTutorialBarrier();
    // Continues the lesson begun in Update, for a player who has just taken the hero from level 1
    // to 2.
    if (HeroLevel() == 2 && GameHighestUnlockedLevel() == 2)
        TheTutorial()->ShowStep("tutorial_levelledup");
}

void CharacterScreen::OnRufusLevelUpWindowDismissed()
{
    if (m_owner != nullptr)
        m_owner->OnShowMainMenu();
}

// --- Choosing a character --------------------------------------------------------------------------

void CharacterScreen::ProfileSelectionChanged()
{
    ComponentSwipie* swipie = Swipie();
    if (swipie == nullptr || !m_selectionEnabled)
        return;
    const int page = swipie->GetCurrentPage();
    // The page is a preview: the override makes the other methods treat this character as current,
    // and OnRufusExitPressed decides whether it becomes the real choice.
    PlayerCosmetics::SetOverrideCharacterIndex(page);
    // Marked as viewed before the refresh, so the "new" mark goes away in the same update. The
    // range check also covers a page of -1.
    if (page >= 0 && size_t(page) < m_purchasable.size())
        GameSetAttr((m_purchasable[size_t(page)].name + "Viewed").c_str(), 1);
    UpdateCharacterScreen();
}

void CharacterScreen::NextProfilePressed()
{
    ComponentSwipie* swipie = Swipie();
    if (swipie == nullptr)
        return;
    const int page = swipie->GetCurrentPage();
    // The last page is the end of the list; it does not wrap round to the first.
    if (page + 1 >= swipie->GetNumPages())
        return;
    swipie->SetCurrentPage(page + 1, false);
    // Leaving page 0 forwards means arriving at page 1. PrevProfilePressed reports the same step
    // when it comes from page 2, and OnPageTapped when page 1 is tapped, so the three ways of
    // reaching that page are counted alike.
    if (page == 0)
        Singleton<AnalyticsBridge>::Create()->WraithwardenPurchaseFunnel(c_changeCharacterStep);
}

void CharacterScreen::PrevProfilePressed()
{
    ComponentSwipie* swipie = Swipie();
    if (swipie == nullptr)
        return;
    const int page = swipie->GetCurrentPage();
    // Covers the first page as well as -1, where there is nothing to go back to.
    if (page <= 0)
        return;
    swipie->SetCurrentPage(page - 1, false);
    if (page == 2)
        Singleton<AnalyticsBridge>::Create()->WraithwardenPurchaseFunnel(c_changeCharacterStep);
}

void CharacterScreen::OnPageTapped(Component*, int& page, bool&)
{
    if (page == 1)
        Singleton<AnalyticsBridge>::Create()->WraithwardenPurchaseFunnel(c_changeCharacterStep);
}

void CharacterScreen::OnSwapCharacterPressed()
{
    // The swap goes between the first two characters: with one alone it would choose a character
    // that does not exist, and the screen would show no stats at all.
    if (PlayerCosmetics::GetNumberOfCharacters() < 2)
        return;
    PlayerCosmetics::SwapCharacters();
    UpdateCharacterScreen();
}

// Opens the screen on a given character. The list is loaded first because UpdateCharacterScreen
// looks up the price in it, and the override is set before the data is written so that the texts
// and pictures are this character's from the start.
void CharacterScreen::DisplayWithCharacter(int characterIndex)
{
    LoadPurchasableCharacters();
    PlayerCosmetics::SetOverrideCharacterIndex(characterIndex);
    UpdateCharacterScreen();
    if (UserInterfaceManager* ui = UserInterfaceManager::GetCurrent())
        ui->DisplayScreen(GetId());
}

// --- Leaving ---------------------------------------------------------------------------------------

void CharacterScreen::OnRufusExitPressed()
{
    // A second press while the screen is going out would otherwise run the whole exit again,
    // including the choice of character.
    if (IsLeaving())
        return;
    m_statsPopupPath.ForceRefresh();
    // With the stats table open, the exit button closes just the table; leaving the screen takes
    // another press.
    if (Component* popup = m_statsPopupPath.get(); popup != nullptr && popup->IsEnabled())
    {
        popup->SetEnabled(false);
        return;
    }
    // The screen cannot be left while the tutorial highlights a component, so a lesson is not cut
    // off halfway.
    if (Tutorial::IsComponentHighLighted())
        return;
    ComponentSwipie* swipie = Swipie();
    // Makes the previewed character the real choice, provided the player owns it. This has to
    // happen before the override is cleared below, as the ownership check concerns the character
    // on show; one that is not owned simply lapses.
    if (HasPurchasedCurrentCharacter() && swipie != nullptr && swipie->GetCurrentPage() != -1)
        PlayerCosmetics::SetCharacterIndex(swipie->GetCurrentPage());
    PlayerCosmetics::SetOverrideCharacterIndex(-1);
    UnloadTransitionOut();
    // Leads on to the gems lesson for a player who leaves with the hero at level 2 and level 2 as
    // the highest unlocked.
    if (HeroLevel() == 2 && GameHighestUnlockedLevel() == 2)
    {
        Tutorial* tutorial = TheTutorial();
        tutorial->PulseGems();
        tutorial->ShowStep("tutorial_gems");
    }
    if (m_owner != nullptr)
        m_owner->SuppressBack();
}

void CharacterScreen::OnScreenClosed()
{
    // Cleared before the torso is read, so the picture left in the data source is that of the
    // chosen character and not of the last one previewed.
    PlayerCosmetics::SetOverrideCharacterIndex(-1);
    const std::string torso = PlayerCosmetics::GetCurrentCharacterTorsoSpriteName();
    Lattice::DataSourceModifier data = Source("CharLevel");
    data["torsoImage"] = torso;
    data["torsoImage2"] = torso;
}

// --- Buying characters -----------------------------------------------------------------------------

void CharacterScreen::LoadPurchasableCharacters()
{
    IStoreService* store = Store();
    // No store, or a negative count, is treated as an empty group; the count is converted to an
    // unsigned size below, where a negative one would become enormous.
    const int count = store != nullptr ? std::max(0, store->GetItemCountForGroup(c_charactersGroup)) : 0;
    m_purchasable.clear();
    m_purchasable.reserve(size_t(count) + 1);
    // The default hero does not come from the store and is added first, which gives him index 0
    // and keeps the list from being empty when the store has nothing.
    m_purchasable.push_back({true, c_defaultName, c_defaultPortrait, c_defaultTorso, "", ""});
    for (int i = 0; i < count; ++i)
    {
        IStoreItem* item = store->GetItemForGroup(c_charactersGroup, i);
        if (item == nullptr || item->GetReferenceId() == nullptr)
            continue;
        const std::string id = item->GetReferenceId();
        const bool owned = GameHasInventoryItem(id);
        const int character = PlayerCosmetics::GetCharacterIndexForId(id);
        // An item whose id belongs to no known character gets no page.
        if (character == -1)
            continue;
        // The entry goes in before its cost is requested, because OnDisplayCostReceived searches
        // this list by name and would find nothing if the answer came back at once.
        m_purchasable.push_back({owned, PlayerCosmetics::GetCharacterName(character),
                                 PlayerCosmetics::GetCharacterPortraitSprite(character),
                                 PlayerCosmetics::GetCharacterTorsoSprite(character), "", ""});
        // An item without a payment method still asks for its cost, with a null currency.
        const IPaymentMethod* method = item->GetPaymentMethodCount() > 0 ? item->GetPaymentMethod(0) : nullptr;
        const char* currency = method != nullptr ? method->GetCurrency(0) : nullptr;
        item->GetDisplayCost(currency, IPurchaseService::DisplayCostCallback(this, &CharacterScreen::OnDisplayCostReceived));
    }
}

void CharacterScreen::OnDisplayCostReceived(const IPurchaseService*, const IStoreItem* item, const char* cost)
{
    if (cost == nullptr || item == nullptr || item->GetReferenceId() == nullptr)
        return;
    // The entry is looked up afresh from the item's id instead of being remembered from the
    // request, since the list may have been rebuilt before the answer arrives. An answer with no
    // cost, or for an unknown character, leaves the price blank.
    const int character = PlayerCosmetics::GetCharacterIndexForId(item->GetReferenceId());
    if (character == -1)
        return;
    const std::string name = PlayerCosmetics::GetCharacterName(character);
    for (CharacterPurchaseData& entry : m_purchasable)
    {
        if (entry.name != name)
            continue;
        // The button's whole text is stored, not the bare sum: a cost of "$0.99" becomes the
        // translated "BUY", a space and "$0.99".
        entry.price = Translate("BUY") + " " + cost;
        UpdateCharacterScreen();
        return;
    }
}

void CharacterScreen::OnBuyCurrentCharacterPressed()
{
    GameContext* game = GameContext::GetInstance();
    // Nothing is bought without a connection, and a press during the closing animation is ignored
    // too.
    if (game == nullptr || !game->CheckAndSetConnectedState())
        return;
    if (const ComponentScreen* screen = GetScreenPtr();
        screen != nullptr && screen->IsAnimationPlaying(AsciiString("TransitionOut"), false))
        return;
    // The store's list does not include the default hero, so it runs one behind the characters:
    // character 1 is store item 0, and the hero gives -1, which BuyCharacter turns down.
    BuyCharacter(PlayerCosmetics::GetCharacterIndex() - 1);
}

// Returns true once the purchase has been handed over, not when it has succeeded; the outcome
// arrives later in CharacterPurchaseCallback::EndPurchase.
bool CharacterScreen::BuyCharacter(int storeIndex)
{
    IStoreService* store = Store();
    // The default hero's -1, or a character the store does not list, has nothing to buy: the purchase
    // service must not be handed a null item.
    const int count = store != nullptr ? store->GetItemCountForGroup(c_charactersGroup) : 0;
    IStoreItem* item = storeIndex >= 0 && storeIndex < count ? store->GetItemForGroup(c_charactersGroup, storeIndex)
                                                             : nullptr;
    if (item == nullptr)
    {
        PlatformLog(("RufusScreen: no character at store index " + std::to_string(storeIndex) + "; nothing bought")
                        .c_str());
        return false;
    }
    User* user = ServiceManager::GetDefaultUser();
    std::unique_ptr<IStorePurchaseDeliverables> deliverables(item->GenerateDeliverables(user));
    if (deliverables == nullptr)
        return false;
    // The screen owns the callback object through this list, because the two delegates below hold
    // just its address and may be called after this method has returned. Update also steps it from
    // here for the lock's timeout.
    m_purchases.push_back(std::make_unique<CharacterPurchaseCallback>(item, storeIndex, *this));
    CharacterPurchaseCallback* callback = m_purchases.back().get();
    const IPaymentMethod* method = item->GetPaymentMethodCount() > 0 ? item->GetPaymentMethod(0) : nullptr;
    deliverables->Purchase(user, method,
                           IStorePurchaseDeliverables::BeginCallback(callback, &CharacterPurchaseCallback::BeginPurchase),
                           IStorePurchaseDeliverables::EndCallback(callback, &CharacterPurchaseCallback::EndPurchase));
    return true;
}

// Waits for the failure message to be hidden before it buys again, so the new attempt does not
// start beneath it.
void CharacterScreen::RetryPurchase(int storeIndex)
{
    Singleton<StoreManager>::Create()->HideConfirmationWithCallback([this, storeIndex] { BuyCharacter(storeIndex); });
}

// Celebrates a bought character with the same stinger a level-up uses, switched to its other form
// by a trigger. If the stinger cannot be shown, the weapon is still noted for the announcement.
void CharacterScreen::UnlockCharacter()
{
    SoundManagerPAM::GetInstance().SongStop();
    UserInterfaceManager* ui = UserInterfaceManager::GetCurrent();
    Component* stinger =
        ui != nullptr ? ui->DisplayScreen(AsciiString(PlayerCosmetics::GetCurrentCharacterLevelUpStinger().c_str())) : nullptr;
    if (stinger != nullptr)
    {
        stinger->InvokeCodeTrigger(AsciiString("UnlockedNewCharacter"));
        if (ComponentScreenWidget* widget = Component::TryCast<ComponentScreenWidget>(stinger))
        {
            const ComponentScreenWidget::ScreenEvent::DelegateType removed(this, &CharacterScreen::OnStingerRemoved);
            // Removing the delegate before adding it keeps a single subscription if the same
            // widget is shown again.
            widget->GetOnScreenRemovedEvent().RemoveDelegate(removed);
            widget->GetOnScreenRemovedEvent().AddDelegate(removed);
        }
        // A purchase raises no level, so the stinger's part about level bonuses is taken out.
        if (Component* bonuses = stinger->GetComponent(AsciiString("@ShowLevelUpBonuses")))
            ui->DeleteComponent(bonuses);
    }
    // Kept until the screen closes, when OnScreenPtrUnbound passes it on to AnnounceGrantedWeapon.
    m_grantedWeapon = c_weaponQuasarPack;
}

void CharacterScreen::OnStingerRemoved(ComponentScreen*)
{
    ReleaseTutorialBarrier();
}

void CharacterScreen::AnnounceGrantedWeapon()
{
    const WeaponInfo* weapon = Weapon::FindWeaponInfo(m_grantedWeapon);
    const int slot = SlotForWeapon(m_grantedWeapon);
    // Cleared once weapon and slot have been looked up, so the same purchase is not announced
    // again at the next close.
    m_grantedWeapon = -1;
    Tutorial* tutorial = TheTutorial();
    // The texts must be in place before ShowStep starts the step that uses them; an unknown weapon
    // leaves both empty.
    tutorial->m_replaceStrings[0] = weapon != nullptr ? Translate(weapon->displayName.c_str()) : std::string();
    tutorial->m_replaceStrings[1] = weapon != nullptr ? weapon->displayImage : std::string();
    tutorial->ShowStep("WeaponBought");
    // A weapon without a slot is announced but not selected.
    if (m_owner != nullptr && slot >= 0)
        m_owner->SelectWeapon(slot);
}

void CharacterScreen::RestorePurchasesPressed()
{
    // A refresh is enough to show restored characters, because ownership is read from the
    // inventory each time.
    Singleton<StoreManager>::Create()->RestorePurchases([this] { UpdateCharacterScreen(); });
}

/*
 * Turns moments of the game into named engine events, fills them with keyed values and triggers
 * them. A caller uses a posting method directly or comes through `PostByName`, which finds the
 * method in a table by text. The values come from `m_facts`, the player's attributes and balances,
 * and the ladder that `Events` finds, so the game must refresh the facts before it posts. An event
 * is a local object that is delivered on `Trigger`, which is why the values are set first. Between
 * calls the bridge remembers the funnel's origin and the unknown names it has logged, while
 * `FirstRun` and `PostEnergyEmpty` keep their marks in the player's attributes.
 */
#include "game/economy/analytics_bridge.h"

#include "engine/core/event.h"
#include "engine/platform/platform_log.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "game/core/game_interfaces.h"
#include "game/core/singleton.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_economy.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Indexed by the `EventMedal` values 0 to 3, so the order here must follow that enum.
const char* const c_medalNames[] = {"none", "bronze", "silver", "gold"};

// Null for a medal outside 0 to 3; the callers then leave the "n" key out, so a medal of 4 sends
// an event with no medal name.
const char* MedalName(int medal)
{
    return medal >= 0 && medal <= 3 ? c_medalNames[medal] : nullptr;
}

// Joins the two without padding: "level" and 6 give "level6".
std::string Numbered(const char* prefix, int value)
{
    return prefix + std::to_string(value);
}

// The game's moments by the name its generic entry gives them.
struct NamedPost
{
    const char* name;
    // A plain function pointer, so a lambda in the table cannot capture anything and works from
    // the bridge and the value alone.
    void (*post)(AnalyticsBridge& bridge, int value);
};

// The generic entry carries one number, so an entry that needs more, such as a currency and a
// transaction type, fixes the rest here. A new moment needs a name that is not yet in the table,
// because the search stops at the first match.
const NamedPost c_namedPosts[] = {
    {"tutorial", [](AnalyticsBridge& bridge, int value) { bridge.PostTutorialEvent(value); }},
    {"gamesPlayed", [](AnalyticsBridge& bridge, int value) { bridge.PostGamesPlayedMilestone(value); }},
    {"cogling_pickup", [](AnalyticsBridge& bridge, int) { bridge.PostCoglingPickup(); }},
    // The step of the tie-in pack's purchase funnel the player came by (1 the menu's sticker, 3
    // the content pop-up).
    {"WraithwardenPackFunnel", [](AnalyticsBridge& bridge, int value) { bridge.WraithwardenPurchaseFunnel(value); }},
    // A revive is paid in gems; the game hands over the change, a negative amount.
    {"revive",
     [](AnalyticsBridge& bridge, int value)
     {
         // The sign is dropped further on: a change of -250 is sent as an amount of 250.
         bridge.PostEconomyTransaction(AnalyticsBridge::Currency_Gems, AnalyticsBridge::Transaction_Revive,
                                       value, "");
     }},
    // Special ammunition bought in a run, paid in coins; the change, a negative amount.
    {"ammo",
     [](AnalyticsBridge& bridge, int value)
     {
         // The weapon sent with the ammunition is `m_facts.runWeaponName`, which must already name
         // this run's weapon.
         bridge.PostEconomyTransaction(AnalyticsBridge::Currency_Coins, AnalyticsBridge::Transaction_SpecialAmmo,
                                       value, "ammo");
     }},
};

// Counts are compared for equality, so a count that jumps from 9 to 11 posts nothing for 10.
const int c_milestones[] = {1, 2, 3, 4, 5, 10, 20, 50, 75, 100, 150, 200, 300, 400, 500};

// Indexed by the funnel step. `WraithwardenPurchaseFunnel` checks the step against a literal 4, so
// a longer list needs that bound changed too.
const char* const c_funnelSteps[] = {"change_character", "home_promo_sticker", "sprint_promo_sticker",
                                     "initial_popup"};

// The closing null ends the walk in `SetParameters`. A name added here is sent once that method
// has a branch for it.
const char* const c_funnelParameters[] = {"energy_balance", "event",        "sprint",
                                          "total_distance", "sprints",      "player_level",
                                          "gem_balance",    "coin_balance", nullptr};
} // namespace

// A ladder given through `SetDailyEvents` wins over the game's own. The singleton is read on every
// call, so one created later is picked up. The result may be null, and the callers check for that.
DailyEventManager* AnalyticsBridge::Events() const
{
    return m_events != nullptr ? m_events : Singleton<DailyEventManager>::instance;
}

// Empty when there is no ladder, which `FirstRun` treats the same as having no current event.
std::string AnalyticsBridge::EventName() const
{
    const DailyEventManager* events = Events();
    return events != nullptr ? events->GetCurrentName() : std::string();
}

// Without a ladder this is -1, not 0, and the events that carry it send that -1 as their
// "game_level".
int AnalyticsBridge::GetGameLevel() const
{
    DailyEventManager* events = Events();
    return events != nullptr ? events->GetCurrentEventIndex() : -1;
}

// The highest level unlocked, not the current one. Without a ladder it is 0, unlike the -1 of
// `GetGameLevel`.
int AnalyticsBridge::GetMaxGameLevel() const
{
    const DailyEventManager* events = Events();
    return events != nullptr ? events->GetHighestUnlockedLevel() : 0;
}

// Compares the text exactly, case included. True means that the name was known, not that an event
// went out: "gamesPlayed" with 6 returns true and sends nothing.
bool AnalyticsBridge::PostByName(const char* name, int value)
{
    if (name == nullptr)
        return false;
    for (const NamedPost& named : c_namedPosts)
    {
        if (std::strcmp(named.name, name) == 0)
        {
            named.post(*this, value);
            return true;
        }
    }
    // `insert` reports true for a name not yet in the set, so a moment posted every frame under a
    // wrong name logs one line. The null check above must stay ahead of this, since a string
    // cannot be built from null.
    if (m_loggedUnknown.insert(name).second)
        Plinth::PlatformLog(
            (std::string("Analytics: no event is known by the name \"") + name + "\"").c_str());
    return false;
}

void AnalyticsBridge::SetCommonValues(Plinth::Event& event) const
{
    event.SetValue("end_distance", m_facts.currentDistance);
    event.SetValue("event_name", EventName().c_str());
    event.SetValue("distance", m_facts.totalDistance);
    // The balance indices match `CurrencyType`: 0 is coins and 1 is gems.
    event.SetValue("coins", GameGetBalance(0));
    event.SetValue("gems", GameGetBalance(1));
    event.SetValue("language", m_facts.language.c_str());
    event.SetValue("rufus_level", m_facts.heroLevel);
    event.SetValue("weapons", GetGameActors().GetWeaponCount());
    event.SetValue("sprint", m_facts.eventRun ? "event" : "classic");
}

// Adds the values in the order of the list. A null list adds nothing, and a list without its
// closing null would be read past its end.
void AnalyticsBridge::SetParameters(Plinth::Event& event, const char* const* names)
{
    for (; names != nullptr && *names != nullptr; ++names)
    {
        // Made a string so that the comparisons below look at the text and not at the pointers.
        const std::string name = *names;
        // Whole-number division drops the remainder: 2500 is sent as 2, and 999 as 0.
        if (name == "energy_balance")
            event.SetValue("energy_balance", GameEnergy() / 1000);
        else if (name == "event")
            event.SetValue("event", EventName().c_str());
        else if (name == "sprint")
            event.SetValue("sprint", m_facts.eventRun ? "event" : "classic");
        else if (name == "total_distance")
            event.SetValue("total_distance", m_facts.currentDistance);
        else if (name == "sprints")
            event.SetValue("sprints", GameGetAttr("gameCount"));
        else if (name == "player_level")
            event.SetValue("player_level", std::to_string(m_facts.heroLevel).c_str());
        else if (name == "gem_balance")
            event.SetValue("gem_balance", GameGetBalance(1));
        else if (name == "coin_balance")
            event.SetValue("coin_balance", GameGetBalance(0));
    }
}

// Takes the level from `m_facts`, so the new level must be stored there before the call.
void AnalyticsBridge::PostPlayerLevelUp()
{
    Plinth::Event event("player_levelup");
    event.SetValue("levelname", Numbered("level", m_facts.heroLevel).c_str());
    event.SetValue("max_game_level", GetMaxGameLevel());
    event.Trigger();
}

// "install_event_name" is both the record of the arrival and the mark that it has been made.
// Returning while the event name is empty leaves the mark unset, so a later call under a current
// event can still record the arrival.
void AnalyticsBridge::FirstRun()
{
    const std::string eventName = EventName();
    if (!GameGetStringAttr("install_event_name").empty() || eventName.empty())
        return;
    // Only a synchronised clock dates the install; before that it is left undated.
    const Plinth::ITimeService* time =
        Plinth::ServiceManager::GetInstance()->GetService<Plinth::ITimeService>(static_cast<const char*>(nullptr));
    // A missing time service counts as an unsynchronised clock; both give 0.
    const int64_t now = time != nullptr && time->IsReliable() ? static_cast<int64_t>(time->GetTime()) : 0;
    // The attribute is an int, so the 64-bit time is limited first: 1700000000 fits and is kept,
    // while a time beyond `INT_MAX` is stored as `INT_MAX` and does not wrap to a negative number.
    GameSetAttr("install_time", static_cast<int>(std::clamp<int64_t>(now, 0, INT_MAX)));
    GameSetStringAttr("install_event_name", eventName);
    GameSetAttr("firstLoad", 1);
    // Comes after the three attributes so that they are in place when the game is saved, and
    // before the event, whose listeners run at once.
    GameSaveGame(true);
    PostPlayerLevelUp();
}

void AnalyticsBridge::PostTutorialEvent(int step)
{
    char code[16];
    // Pads to at least three digits: 7 gives "T007" and 1234 gives "T1234". The longest int with
    // its sign takes 11 characters, so 16 bytes hold every step.
    std::snprintf(code, sizeof(code), "T%03d", step);
    Plinth::Event event("tutorial");
    event.SetValue("tutorial", code);
    event.SetValue("total_sprints", GameGetAttr("gameCount"));
    event.Trigger();
}

void AnalyticsBridge::PostEventMedalCollected(int value, int medal)
{
    Plinth::Event event("event_medal_collected");
    if (const char* name = MedalName(medal))
        event.SetValue("n", name);
    // The same kind of argument goes out as "player_level" here and as "game_level" in
    // `PostMedalCollected`.
    event.SetValue("player_level", value);
    event.Trigger();
}

void AnalyticsBridge::PostMedalCollected(int value, int medal)
{
    Plinth::Event event("medal");
    if (const char* name = MedalName(medal))
        event.SetValue("n", name);
    DailyEventManager* events = Events();
    const bool armour = events != nullptr && events->HasArmour();
    // The key is sent either way; no armour, or no ladder to ask, gives an empty value.
    event.SetValue("armor", armour ? "armor" : "");
    event.SetValue("game_level", value);
    event.Trigger();
}

void AnalyticsBridge::PostLevelUnlocked(int level)
{
    Plinth::Event event("level_unlocked");
    // The level comes from the caller and not from `m_facts.heroLevel`.
    event.SetValue("levelname", Numbered("level", level).c_str());
    event.SetValue("total_sprints", GameGetAttr("gameCount"));
    event.Trigger();
}

void AnalyticsBridge::PostSprint()
{
    Plinth::Event event("sprint");
    event.SetValue("n", m_facts.eventRun ? "challenge" : "arcade");
    event.SetValue("game_level", GetGameLevel());
    event.Trigger();
}

// Builds one event from a currency, a kind and an amount of either sign. An unknown currency
// leaves out "st1" and an unknown type leaves out "st2" and "n", but the event is still sent with
// its amount and balances.
void AnalyticsBridge::PostEconomyTransaction(int currency, int type, int amount, const char* text)
{
    // The level-up, coin and energy kinds pass the text on as a value, so null becomes an empty
    // string first.
    const char* const argument = text != nullptr ? text : "";
    Plinth::Event event("economy_transaction");
    if (currency == Currency_Coins)
        event.SetValue("st1", "coin_spend");
    else if (currency == Currency_Gems)
        event.SetValue("st1", "gem_spend");
    switch (type)
    {
    case Transaction_Weapon:
        event.SetValue("st2", "weapon");
        event.SetValue("n", m_facts.defaultWeaponName.c_str());
        break;
    case Transaction_LevelUp:
        event.SetValue("st2", "level_up");
        // The text and the hero's level travel separately: "Lvl7" with a hero at level 6 sends
        // "st3" as Lvl7 and "n" as 6.
        event.SetValue("st3", argument);
        event.SetValue("n", std::to_string(m_facts.heroLevel).c_str());
        break;
    case Transaction_SpecialAmmo:
        event.SetValue("st2", "special_ammo");
        event.SetValue("n", m_facts.runWeaponName.c_str());
        break;
    case Transaction_Coin:
        event.SetValue("st2", "coin");
        event.SetValue("n", argument);
        break;
    case Transaction_CoinDialog:
        // Shares "st2" with `Transaction_Coin`; the fixed "dialog" in "n" tells the two apart, and
        // the caller's text is not used. The energy pair below works the same way.
        event.SetValue("st2", "coin");
        event.SetValue("n", "dialog");
        break;
    case Transaction_Revive:
        event.SetValue("st2", "revive");
        event.SetValue("n", "revive");
        break;
    case Transaction_Energy:
        event.SetValue("st2", "energy");
        event.SetValue("n", argument);
        break;
    case Transaction_EnergyDialog:
        event.SetValue("st2", "energy");
        event.SetValue("n", "dialog");
        break;
    default:
        break;
    }
    // In 64 bits: the smallest int has no positive counterpart in 32.
    const long long magnitude = std::llabs(static_cast<long long>(amount));
    // The smallest int has a magnitude of 2147483648, one more than an int holds, and is sent as
    // 2147483647.
    event.SetValue("amount", static_cast<int>(magnitude > INT32_MAX ? INT32_MAX : magnitude));
    event.SetValue("game_level", GetGameLevel());
    // Balances are read at this moment, so they include the transaction if the caller has already
    // applied it.
    event.SetValue("coin_balance", GameGetBalance(0));
    event.SetValue("gem_balance", GameGetBalance(1));
    event.Trigger();
}

void AnalyticsBridge::PostEnergyEmpty()
{
    // Read before the mark is set below, because the answer decides whether "n" is "first" or
    // "other".
    const bool first = GameGetAttr("firstEnergyLost") == 0;
    if (first)
    {
        GameSetAttr("firstEnergyLost", 1);
        // Saved on its own at once, so that a later session does not report a first loss again.
        GameSaveAttribute("firstEnergyLost");
    }
    Plinth::Event event("energy_empty");
    event.SetValue("n", first ? "first" : "other");
    event.SetValue("game_level", GetGameLevel());
    event.Trigger();
}

// The name at position i belongs to bit i: 0x80 is bit 7, "first_death", and 0x800 is bit 11,
// "first_signin". Players hold these bits in an attribute, so a name inserted in the middle would
// shift the meaning of the bits after it; new names go at the end.
const char* AnalyticsBridge::DiscoveryName(uint32_t bit)
{
    static const char* const c_names[] = {
        "first_settings_screen",
        "first_sprint_start",
        "first_banner_dismissed",
        "first_controls_tutorial",
        "first_coin_goal_presented",
        "first_coin_goal_dismissed",
        "first_classic_sprint_button",
        "first_death",
        "first_sprint_end",
        "first_level_up_forced",
        "first_credit_screen",
        "first_signin",
        "first_privacy_policy",
        "first_news_screen",
        "first_achievement_screen",
        "first_gem_screen",
        "first_event_sprint_button",
        "first_energy_empty",
        "first_support",
        "first_game_open",
        "first_energy_screen",
        "first_coin_screen",
        "first_weapon_change_button",
        "first_key_binding_change",
        "first_movie_screen",
        "first_sword_equiped",
        "first_sword_special_charged",
        "first_sword_special_used",
        "first_sword_purchased",
        "first_special_ammo_used",
    };
    for (uint32_t i = 0; i < sizeof(c_names) / sizeof(c_names[0]); ++i)
    {
        // Matches one whole bit. Zero or a combination such as 0x3 finds no name and falls through
        // to the empty string. The shift needs the list to stay within 32 names.
        if (bit == (1u << i))
            return c_names[i];
    }
    return "";
}

void AnalyticsBridge::PostFirstDiscoveryEvent(uint32_t bit)
{
    // The test also marks the bit, so it is called once per post and before the event is built. An
    // unset test is checked first because calling an empty `std::function` throws.
    if (!m_firstTimeTest || !m_firstTimeTest("discoveryEvent", bit))
        return;
    Plinth::Event event("game_discovery");
    event.SetValue("n", DiscoveryName(bit));
    event.SetValue("st2", DiscoveryName(bit));
    event.SetValue("number_of_sprints", GameGetAttr("gameCount"));
    SetCommonValues(event);
    event.Trigger();
}

void AnalyticsBridge::PostGamesPlayedMilestone(int count)
{
    bool milestone = false;
    for (int value : c_milestones)
        milestone = milestone || value == count;
    if (!milestone)
        return;
    Plinth::Event event("games_played_milestone");
    event.SetValue("sprints_milestone", (std::to_string(count) + "_games").c_str());
    SetCommonValues(event);
    event.Trigger();
}

void AnalyticsBridge::WraithwardenPurchaseFunnel(int step)
{
    // A step outside 0 to 3 keeps the earlier origin, so a later stage of the funnel still reports
    // where the player came in.
    if (step >= 0 && step < 4)
        m_funnelOrigin = c_funnelSteps[step];
    Plinth::Event event("Wraithwarden_funnel");
    event.SetValue("n", m_funnelOrigin.c_str());
    event.SetValue("number_of_sprints", GameGetAttr("gameCount"));
    SetParameters(event, c_funnelParameters);
    event.Trigger();
}

void AnalyticsBridge::WraithwardenPurchase()
{
    Plinth::Event event("Wraithwarden_purchase");
    // The origin is not cleared by a purchase; it stays until another valid step replaces it.
    event.SetValue("origin", m_funnelOrigin.empty() ? "unknown" : m_funnelOrigin.c_str());
    event.SetValue("number_of_sprints", GameGetAttr("gameCount"));
    SetParameters(event, c_funnelParameters);
    event.Trigger();
}

void AnalyticsBridge::PostCoglingPickup()
{
    const DailyEventManager* events = Events();
    Plinth::Event event("cogling_pickup");
    // Sends the ladder's count of coglings, not the value given to the generic entry. Without a
    // ladder it reads "cogling0".
    event.SetValue("cogling", Numbered("cogling", events != nullptr ? events->GetNumCoglings() : 0).c_str());
    event.SetValue("game_level", GetMaxGameLevel());
    event.Trigger();
}

void AnalyticsBridge::AdMediationEvent(const char* placement, bool watched)
{
    Plinth::Event event("ad_mediation");
    event.SetValue("placement", placement != nullptr ? placement : "");
    event.SetValue("action", watched ? "watched" : "presented");
    // The highest unlocked level, so it does not vary with the event being played.
    event.SetValue("game_level", GetMaxGameLevel());
    event.SetValue("gems", GameGetBalance(1));
    event.Trigger();
}

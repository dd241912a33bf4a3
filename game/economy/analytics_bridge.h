#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace Plinth
{
class Event;
} // namespace Plinth

class DailyEventManager;

// Game moments as named engine events with keyed values. The bridge knows no analytics provider:
// the engine delivers each event to its listeners at once, and the service framework's mapping
// turns the ones it knows into provider calls. It adds the game's common facts to each event and
// sends each first-discovery event once per player. Main thread only.
class AnalyticsBridge
{
public:
    enum EventMedal
    {
        Medal_None = 0,
        Medal_Bronze = 1,
        Medal_Silver = 2,
        Medal_Gold = 3,
    };
    enum CurrencyType
    {
        Currency_Coins = 0,
        Currency_Gems = 1,
    };
    enum TransactionType
    {
        Transaction_Weapon = 0,
        Transaction_LevelUp = 1,
        Transaction_SpecialAmmo = 2,
        Transaction_Coin = 3,
        Transaction_CoinDialog = 4,
        Transaction_Revive = 5,
        Transaction_Energy = 6,
        Transaction_EnergyDialog = 7,
    };

    // Decides whether a discovery bit is new for the attribute, and marks it.
    using FirstTimeTest = std::function<bool(const char* attribute, uint32_t bit)>;

    // What the run and the hero know, kept up to date by the game.
    struct GameFacts
    {
        int currentDistance = 0;
        int totalDistance = 0;
        int heroLevel = 1;
        bool eventRun = false;
        // The hero's default weapon's name, and the run's (the forced one in an event run).
        std::string defaultWeaponName;
        std::string runWeaponName;
        // The interface's default language suffix.
        std::string language;
    };

    void SetFirstTimeTest(FirstTimeTest test) { m_firstTimeTest = std::move(test); }
    // The ladder that gives the current event; null reads the game's ladder when there is one.
    void SetDailyEvents(DailyEventManager* events) { m_events = events; }
    GameFacts& Facts() { return m_facts; }

    // The game's generic entry: a moment by its name and one value, reaching the posting below
    // through one table. An unknown name sends nothing and is logged once. False for an unknown or
    // null name.
    bool PostByName(const char* name, int value);

    void PostPlayerLevelUp();
    void PostTutorialEvent(int step);
    void PostEventMedalCollected(int value, int medal);
    void PostMedalCollected(int value, int medal);
    void PostLevelUnlocked(int level);
    void PostSprint();
    void PostEconomyTransaction(int currency, int type, int amount, const char* text);
    void PostEnergyEmpty();
    void PostFirstDiscoveryEvent(uint32_t bit);
    // The discovery bits the player database posts itself.
    static constexpr uint32_t Discovery_FirstSignIn = 0x800u;
    static constexpr uint32_t Discovery_FirstGameOpen = 0x80000u;
    // A fresh install's first load: notes when and under which daily event the player arrived,
    // once per player, then posts the player's level. Nothing while no event is current.
    void FirstRun();
    void PostGamesPlayedMilestone(int count);
    void WraithwardenPurchaseFunnel(int step);
    void WraithwardenPurchase();
    void PostCoglingPickup();
    void AdMediationEvent(const char* placement, bool watched);
    // Adds the named parameters (a null-ended list); unknown names are skipped.
    void SetParameters(Plinth::Event& event, const char* const* names);

    int GetGameLevel() const;
    int GetMaxGameLevel() const;

    void SetWeapon(const std::string& name) { m_weapon = name; }
    const std::string& GetWeapon() const { return m_weapon; }
    void SessionStart() {}
    void PostSessionEnd() {}

    static const char* DiscoveryName(uint32_t bit);

private:
    DailyEventManager* Events() const;
    std::string EventName() const;
    void SetCommonValues(Plinth::Event& event) const;

    FirstTimeTest m_firstTimeTest;
    DailyEventManager* m_events = nullptr;
    GameFacts m_facts;
    std::string m_funnelOrigin;
    std::string m_weapon;
    std::set<std::string> m_loggedUnknown;
};

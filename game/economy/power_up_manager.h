#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

class AerieSettingsManager;
class GameServices;
class InternalDatabase;
class InventoryItemsManager;

enum PowerupType : int
{
    POWERUP_COIN_MAGNET = 0,
    POWERUP_INCREDIBUBBLE = 1,
};

class PowerUpManager;

// One power-up a run can offer. A free one has a few uses per recharge: the last one stamps the
// server time at which the spent uses come back; a bought one (an inventory item) has no limit. The
// counters are player attributes named after the short name ("magnetUsed", "magnetClearTime",
// "magnetUses"), so they survive restarts and follow the player's cloud save.
class PowerUp
{
public:
    static constexpr int c_defaultUsesPerRecharge = 3;
    static constexpr int c_defaultRechargeSeconds = 160;
    static constexpr int c_defaultOfferPercent = 60;

    PowerUp(const PowerUpManager& owner, PowerupType type, const char* inventoryName, const char* shortName,
            const char* icon);

    bool IsPurchased() const;
    // Free uses spent since the last recharge, as stored.
    int GetUses() const;
    // "numPerRecharge".
    int MaxUses() const;
    // MaxUses when bought; else what is left of it, never below 0. A count stored below 0 (another
    // device's damage) leaves none, until the recharge clears it.
    int UsesLeft() const;
    // The settings' "powerups" member of the short name; null when there is none.
    const Json::Value& GetSettings() const;
    // "rechargeTime" and "pct"; each setting that is missing, not a number or out of its range
    // (numPerRecharge 1 to 1000, rechargeTime 0 to a year, pct 0 to 100) reads its default.
    int RechargeSeconds() const;
    int OfferPercent() const;
    // The clear time less the server time: negative once it has passed.
    int SecondsUntilRecharge() const;
    // Clears the spent uses of a free power-up whose recharge time has come. The time is not used.
    void Update(float seconds);
    void Reset();
    // Counts a free use (even past the last, so the count may exceed MaxUses); the last one stamps
    // the clear time. A bought one counts nothing.
    void Use();

    PowerupType type;
    std::string inventoryName;
    std::string shortName;
    std::string icon;
    bool forcedNextRun = false;

private:
    friend class PowerUpManager;

    int Attribute(const std::string& name) const;
    void SetAttribute(const std::string& name, int value);
    int SettingInt(const char* key, int fallback, int lowest, int highest) const;

    const PowerUpManager* m_owner;
    // Made once: the per-frame update asks them without building a name.
    std::string m_usedName;
    std::string m_clearTimeName;
    std::string m_usesName;
};

// The run's two power-ups, the coin magnet and the bubble: which one a run offers, the use a crate
// spends, the recharge that brings free uses back, the panel's data source "PowerUps" and the
// recharge notifications. It reads and writes through the player database it is given, asks the
// inventory copy whether one was bought, and reads the online settings; without a database no
// counter is kept and every one reads 0, without an inventory nothing is bought, and without
// settings every value is its default. Reached through Singleton<PowerUpManager>. Main thread.
class PowerUpManager
{
public:
    PowerUpManager();
    PowerUpManager(const PowerUpManager&) = delete;
    PowerUpManager& operator=(const PowerUpManager&) = delete;

    // What the counters, purchases and settings come from; each may be null.
    void SetPlayerProgress(InternalDatabase* database, AerieSettingsManager* settings,
                           InventoryItemsManager* inventory);
    // Where the panel's and the notifications' texts are translated; without it they show as
    // missing keys.
    void SetGameServices(GameServices* services) { m_services = services; }

    PowerUp* GetPowerUp(const std::string& shortName);
    PowerUp* GetPowerUpByInventoryName(const std::string& inventoryName);
    // Null for a type outside the list.
    PowerUp* GetPowerUpByType(int type);
    const std::vector<PowerUp>& GetPowerUps() const { return m_powerUps; }

    // Whether the run being built offers it: never a free one without uses left; a bought one in its
    // first three offers and then on the generator's roll against "pct", unless it is forced. Every
    // offer of a bought one is counted, whatever the roll. False for a type outside the list.
    bool IsPowerUpAvailable(int type);
    // Every frame, with the measured time.
    void Update(float seconds);
    // A crate's pick-up: counts the use, clears the force, and answers whether uses remain. False,
    // and nothing changed, for a type outside the list.
    bool UsePowerUp(int type);
    // After a store purchase: the next run offers it without the roll.
    void ForcePowerUpNextRun(int type);
    void ResetPowerUps();
    // The panel's list "List" in the data source "PowerUps", one element per power-up.
    void RefreshDataSource();
    // When the game goes to the background: one notification per free power-up without uses,
    // at its recharge, but never sooner than 300 seconds.
    void ScheduleNotifications() const;

    // The roll of one 31-bit draw: its integer part of draw / 2^31 * 100 in single precision,
    // 0 to 99 and 100 for the few largest draws, which the float conversion rounds up to 2^31.
    static int RollFromDraw(int32_t draw);
    // "%02d:%02d:%02d"; a time already past reads 00:00:00.
    static std::string FormatCountdown(int seconds);

    InternalDatabase* GetDatabase() const { return m_database; }
    int64_t ServerTime() const;
    const Json::Value& GetSettingsTree() const;
    bool HasItem(const std::string& id) const;
    std::string Translate(const char* key) const;

private:
    std::vector<PowerUp> m_powerUps;
    InternalDatabase* m_database = nullptr;
    AerieSettingsManager* m_settings = nullptr;
    InventoryItemsManager* m_inventory = nullptr;
    GameServices* m_services = nullptr;
};

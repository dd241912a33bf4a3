#pragma once

#include "engine/services/service_interfaces.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GameServices;
namespace Plinth
{
class ICloudObject;
class User;
} // namespace Plinth

// The value of one integer attribute and the value last written to the cloud (the base from which
// a counter's increase is measured).
struct BufferedInt
{
    int32_t m_value = 0;
    int32_t m_syncedValue = 0;
    // Made ahead by ReserveAttr and neither loaded nor set since: a save leaves the cloud's member
    // as it is, whatever it holds.
    bool m_reserved = false;
};

// The store of the player's progress: named integer and text attributes, kept in memory and
// written into the default user's cloud objects "save" and "strings" with each name's merge kind,
// so that progress made on several devices combines; and the three currencies, coins, gems and
// energy, which are bank values. Energy regenerates with the clock and the currencies feed the
// interface's "Globals" source. Without a cloud or a bank service nothing is read from or written
// to it (logged once each). Main thread only.
class InternalDatabase
{
public:
    // Thousandths of a pip.
    static constexpr int c_energyPerPip = 1000;

    InternalDatabase();
    ~InternalDatabase();
    InternalDatabase(const InternalDatabase&) = delete;
    InternalDatabase& operator=(const InternalDatabase&) = delete;

    void Init();
    // The level costs and the character level the experience step reads and sets; without them
    // that step is skipped.
    void SetGameServices(GameServices* services) { m_services = services; }
    GameServices* GetGameServices() const { return m_services; }

    int32_t getAttr(const char* name) const;
    int32_t getAttr(const std::string& name) const { return getAttr(name.c_str()); }
    void setAttr(const char* name, int32_t value);
    void setAttr(const std::string& name, int32_t value) { setAttr(name.c_str(), value); }
    // Makes the entry of an attribute that is not there yet, at 0, so that a later setAttr in a
    // run's frame only changes a value. It saves nothing until it is set.
    void ReserveAttr(const std::string& name);
    void setStringAttr(const std::string& name, const std::string& value);
    // Made empty when missing: the name counts as a text attribute from then on.
    std::string& getStringAttr(const std::string& name);
    void SaveAttribute(const char* name);
    void SaveAttribute(const std::string& name) { SaveAttribute(name.c_str()); }

    static void SetIntValue(Plinth::ICloudObject* object, const char* name, BufferedInt* entry,
                            const int32_t* valueIfMissing = nullptr);
    static void SetStrValue(Plinth::ICloudObject* object, const char* name, const char* value);
    static int32_t GetIntValue(Plinth::ICloudObject* object, const char* name, int32_t fallback);
    static std::string GetStrValue(Plinth::ICloudObject* object, const char* name);
    // 2 keeps the greatest ("max..." names, "distOnHog", "..._free_ammo_count"), 1 adds the local
    // increase (counters), 0 the newest value.
    static int GetVariableType(const std::string& name);

    void ClearAttributes();
    void LoadGame();
    void SaveGame(bool sync);
    void SynchEnergyAndTime();
    // Every frame: the energy regenerated since the last synchronisation, up to the maximum.
    void UpdateEnergy();

    void AddEnergy(int32_t amount);
    void AddCoins(int32_t amount);
    void AddGems(int32_t amount);
    void SpendCoins(int32_t amount);
    void SpendGems(int32_t amount);
    void RefreshCurrencyDataSource();

    // Changes this device made itself (source 1) are ignored; any other reloads the attributes.
    void CloudObjectDataChangedCallback(Plinth::User* user, Plinth::ICloudObject* object,
                                        Plinth::ICloudService::ChangeSource source);
    // Listens to the first cloud service's changes (once), and stops.
    void RegisterCloudCallback();
    void ReleaseCloudCallback();
    // The reload flag, also set when the player changes.
    void SetReloadAttributes() { m_reloadAttributes = true; }

    // Free special-ammo uses left with a weapon: the online settings' "free_ammo_max" (3 without
    // it) less those used, not below 0.
    int GetFreeAmmoCount(int weapon);
    bool IncrementFreeAmmoCount(int weapon);
    // The collectible feature's switch, which this game leaves off: the menu and the tutorial
    // write it into "Globals" "IsCoglingAvailable".
    static bool IsCoglingEnabled() { return false; }
    // The ladder's rungs that hide a Cogling, and those found; 0 without a ladder.
    static int GetMaxCoglings();
    static int GetCoglingCount();
    // The current event's Cogling found in the run (kept with the event's progress).
    static void IncrementCoglingCount();
    // Every Cogling hidden again and the collectibles' lesson back at its start.
    void DebugResetCoglings();
    // Raises the attribute only in an event run whose statistic is that name (any letter case).
    void IncrementCurrentAttr(const std::string& name, int32_t amount, bool eventRun);

    void AddNewPurchase(const std::string& itemId) { m_newPurchases.push_back(itemId); }
    void ClearNewPurchases() { m_newPurchases.clear(); }
    const std::vector<std::string>& GetNewPurchases() const { return m_newPurchases; }

    int32_t GetCoins() const { return m_coins; }
    int32_t GetGems() const { return m_gems; }
    int32_t GetShards() const { return m_shards; }
    void SetShards(int32_t shards) { m_shards = shards; }
    int32_t GetEnergy() const { return m_energy; }
    int32_t& RunCoins() { return m_runCoins; }
    int32_t& RunGems() { return m_runGems; }
    bool IsEconomyBonusGiven() const { return m_economyBonusGiven; }
    const std::map<std::string, BufferedInt>& GetAttributes() const { return m_attributes; }
    const std::map<std::string, std::string>& GetStringAttributes() const { return m_stringAttributes; }
    // The energy maximum in thousandths, and the regeneration per second (0 for a recovery time
    // that is not above 0).
    static int32_t MaxEnergy();
    static float EnergyPerSecond();

    // Each cloud write as "object member kind value" ("save gameCount add 3"), for tests; null
    // stops it.
    static void SetWriteRecorder(std::vector<std::string>* recorder);

private:
    Plinth::ICloudObject* SaveObject() const;
    Plinth::ICloudObject* StringsObject() const;
    Plinth::IBankService* Bank() const;
    int64_t BankValue(const std::string& name) const;
    int32_t ModifyBank(const char* name, int64_t delta, bool clip);
    void CopyCountersToAttributes();
    void CopyAttributesToCounters();
    void RefundExperience();
    bool Available(bool wantCloud, bool wantBank) const;

    std::map<std::string, BufferedInt> m_attributes;
    std::map<std::string, std::string> m_stringAttributes;
    int32_t m_runCoins = 0;
    int32_t m_coins = -1;
    int32_t m_shards = 0;
    int32_t m_runGems = 0;
    int32_t m_gems = 0;
    int32_t m_energy = -1;
    int32_t m_energyTime = 0;
    int32_t m_energyAtTime = 0;
    bool m_firstLoadPending = true;
    bool m_reloadAttributes = true;
    bool m_economyBonusGiven = false;
    bool m_loading = false;
    std::vector<std::string> m_newPurchases;
    GameServices* m_services = nullptr;
    Plinth::ICloudService* m_cloudListened = nullptr;
    mutable bool m_loggedNoCloud = false;
    mutable bool m_loggedNoBank = false;
};

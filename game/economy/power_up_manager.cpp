/*
 * Keeps the free uses of the run's power-ups, restores them after a wait, decides which ones a run
 * offers, and fills the panel and the background notices from the same state. A PowerUp stores no
 * count itself: it reads and writes attributes through its owner's database, and holds only the
 * forced flag. A use that leaves nothing stamps a clear time, and the frame update zeroes the
 * count once the server clock reaches it. SetPlayerProgress has to come first, or uses are not
 * remembered.
 */
#include "game/economy/power_up_manager.h"

#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/ui/core/data_source.h"
#include "game/core/mersenne_twister.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/game_services.h"
#include "game/economy/internal_database.h"
#include "game/economy/inventory_items_manager.h"
#include "game/economy/local_notifications.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace
{
// A bought power-up is offered unconditionally this many times before the roll decides.
constexpr int c_freeOffers = 3;
// The soonest a recharge notice is worth sending.
constexpr int c_notificationFloor = 300;
constexpr int c_secondsPerYear = 365 * 24 * 3600;

// Times are worked out in 64 bits and narrowed here. A clear time of INT_MIN less a clock of
// 1700000000 is about -3.8 billion: it becomes INT_MIN, where wrapping would give a positive wait.
int ClampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Works on its own copy of the text, which comes back unchanged when the placeholder is not in it.
std::string ReplaceFirst(std::string text, const char* placeholder, const std::string& with)
{
    const size_t at = text.find(placeholder);
    if (at != std::string::npos)
        text.replace(at, std::char_traits<char>::length(placeholder), with);
    return text;
}
} // namespace

// One power-up.

PowerUp::PowerUp(const PowerUpManager& owner, PowerupType type_, const char* inventoryName_,
                 const char* shortName_, const char* icon_)
    : type(type_), inventoryName(inventoryName_), shortName(shortName_), icon(icon_), m_owner(&owner),
      m_usedName(shortName + "Used"), m_clearTimeName(shortName + "ClearTime"), m_usesName(shortName + "Uses")
{
}

bool PowerUp::IsPurchased() const
{
    return m_owner->HasItem(inventoryName);
}

int PowerUp::GetUses() const
{
    return Attribute(m_usedName);
}

int PowerUp::MaxUses() const
{
    return SettingInt("numPerRecharge", c_defaultUsesPerRecharge, 1, 1000);
}

int PowerUp::UsesLeft() const
{
    const int maxUses = MaxUses();
    if (IsPurchased())
        return maxUses;
    // Without this test a count of -4 would leave 3 + 4 = 7 uses, and INT_MIN would overflow the
    // subtraction.
    const int used = GetUses();
    if (used < 0)
        return 0;
    return std::max(maxUses - used, 0);
}

const Json::Value& PowerUp::GetSettings() const
{
    // Members of anything but an object are never asked for: the JSON library throws on those.
    const Json::Value& settings = m_owner->GetSettingsTree();
    const Json::Value& all = settings.isObject() ? settings["powerups"] : Json::Value::nullSingleton();
    // The const lookup adds nothing to the tree: a missing member reads as the shared null value.
    return all.isObject() ? all[shortName] : Json::Value::nullSingleton();
}

int PowerUp::RechargeSeconds() const
{
    return SettingInt("rechargeTime", c_defaultRechargeSeconds, 0, c_secondsPerYear);
}

int PowerUp::OfferPercent() const
{
    return SettingInt("pct", c_defaultOfferPercent, 0, 100);
}

int PowerUp::SecondsUntilRecharge() const
{
    // A clear time never stamped is 0 and so reads as long past.
    return ClampToInt(int64_t{Attribute(m_clearTimeName)} - m_owner->ServerTime());
}

// A partly spent power-up, say 1 use of 3, keeps its count however long it waits: only one with
// nothing left is reset.
void PowerUp::Update(float)
{
    // Nothing spent is nothing to reset: most frames end at this first, cheapest test. While one
    // recharges, the clock ends the frame's work before the settings and the inventory are asked;
    // a bought one always has uses left, so it is never reset.
    if (GetUses() == 0 || SecondsUntilRecharge() > 0 || UsesLeft() > 0)
        return;
    // A negative count gets here too, because UsesLeft answers 0 for it. The clear time stays
    // stored, and the count of 0 ends the next frame's check at the first test.
    Reset();
}

void PowerUp::Reset()
{
    SetAttribute(m_usedName, 0);
}

void PowerUp::Use()
{
    if (IsPurchased())
        return;
    const int used = GetUses();
    SetAttribute(m_usedName, used < INT_MAX ? used + 1 : used);
    // Asked after the count is stored, since UsesLeft reads it back: of 3 uses the third gives 3 -
    // 3 = 0 and stamps. A further use stamps again and so moves the recharge later.
    if (UsesLeft() == 0)
        SetAttribute(m_clearTimeName, ClampToInt(m_owner->ServerTime() + RechargeSeconds()));
}

int PowerUp::Attribute(const std::string& name) const
{
    const InternalDatabase* database = m_owner->GetDatabase();
    return database != nullptr ? database->getAttr(name) : 0;
}

void PowerUp::SetAttribute(const std::string& name, int value)
{
    if (InternalDatabase* database = m_owner->GetDatabase())
        database->setAttr(name, value);
}

int PowerUp::SettingInt(const char* key, int fallback, int lowest, int highest) const
{
    const Json::Value& settings = GetSettings();
    if (!settings.isObject())
        return fallback;
    const Json::Value& value = settings[key];
    if (!value.isNumeric() || value.isBool())
        return fallback;
    const double number = value.asDouble();
    // The range is checked before the cast, which is undefined for a double an int cannot hold.
    // For pct, 100.9 passes and is cut to 100, 101 falls back, and -0.5 falls back where a cast
    // would have made it 0.
    if (!std::isfinite(number) || number < lowest || number >= static_cast<double>(highest) + 1.0)
        return fallback;
    return static_cast<int>(number);
}

// The manager.

PowerUpManager::PowerUpManager()
{
    // The list does not grow after this, so the pointers the look-ups return stay valid as long as
    // the manager. Its order is also that of the panel and the notices.
    m_powerUps.reserve(2);
    m_powerUps.emplace_back(*this, POWERUP_COIN_MAGNET, "CoinMagnet", "magnet", "icon_magnet.png");
    m_powerUps.emplace_back(*this, POWERUP_INCREDIBUBBLE, "Incredibubble", "bubble", "icon_incredibubble.png");
}

void PowerUpManager::SetPlayerProgress(InternalDatabase* database, AerieSettingsManager* settings,
                                       InventoryItemsManager* inventory)
{
    m_database = database;
    m_settings = settings;
    m_inventory = inventory;
}

PowerUp* PowerUpManager::GetPowerUp(const std::string& shortName)
{
    for (PowerUp& p : m_powerUps)
    {
        if (p.shortName == shortName)
            return &p;
    }
    return nullptr;
}

PowerUp* PowerUpManager::GetPowerUpByInventoryName(const std::string& inventoryName)
{
    for (PowerUp& p : m_powerUps)
    {
        if (p.inventoryName == inventoryName)
            return &p;
    }
    return nullptr;
}

PowerUp* PowerUpManager::GetPowerUpByType(int type)
{
    for (PowerUp& p : m_powerUps)
    {
        if (p.type == type)
            return &p;
    }
    return nullptr;
}

bool PowerUpManager::IsPowerUpAvailable(int type)
{
    PowerUp* p = GetPowerUpByType(type);
    if (p == nullptr)
        return false;
    // Asked as a run is built, where making things is allowed: the use a crate books later in the
    // run then finds its attributes already there.
    if (InternalDatabase* database = GetDatabase())
    {
        database->ReserveAttr(p->m_usedName);
        database->ReserveAttr(p->m_clearTimeName);
    }
    const bool purchased = p->IsPurchased();
    if (!purchased && p->UsesLeft() <= 0)
        return false;
    bool available = true;
    const int offers = p->Attribute(p->m_usesName);
    // The count is the one before this offer: 0, 1 and 2 pass freely and 3 is the first to roll.
    // The shared generator is drawn from only when the roll decides, so other offers leave its
    // sequence alone. With pct 60, a roll of 60 still offers.
    if (offers >= c_freeOffers && !p->forcedNextRun)
        available = RollFromDraw(MathHelper::mt.genrand_int31()) <= p->OfferPercent();
    if (purchased)
        p->SetAttribute(p->m_usesName, offers < INT_MAX ? offers + 1 : offers);
    return available;
}

void PowerUpManager::Update(float seconds)
{
    for (PowerUp& p : m_powerUps)
        p.Update(seconds);
}

bool PowerUpManager::UsePowerUp(int type)
{
    PowerUp* p = GetPowerUpByType(type);
    if (p == nullptr)
        return false;
    p->Use();
    p->forcedNextRun = false;
    // Answered after the use is booked: of three free uses the first two give true and the third
    // false.
    return p->UsesLeft() > 0;
}

void PowerUpManager::ForcePowerUpNextRun(int type)
{
    if (PowerUp* p = GetPowerUpByType(type))
        p->forcedNextRun = true;
}

void PowerUpManager::ResetPowerUps()
{
    for (PowerUp& p : m_powerUps)
        p.Reset();
}

void PowerUpManager::RefreshDataSource()
{
    Plinth::Lattice::DataSourceModifier root =
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource("PowerUps")->GetModifier();
    Plinth::Lattice::DataSourceModifier list = root["List"];
    // A null value empties the list: the elements follow in list order.
    list = Json::Value();
    for (const PowerUp& p : m_powerUps)
    {
        const bool purchased = p.IsPurchased();
        const int left = p.UsesLeft();
        std::string remaining;
        // Bought is tested first: UsesLeft answers the maximum for it, which would print as 3/3.
        if (purchased)
            remaining = Translate("UNLIMITED");
        else if (left <= 0)
            remaining = FormatCountdown(p.SecondsUntilRecharge());
        else
            remaining = std::to_string(left) + "/" + std::to_string(p.MaxUses());
        Plinth::Lattice::DataSourceModifier element = list.Append(Json::Value(Json::objectValue));
        element["item"] = Json::Value(p.shortName);
        element["timeremaining"] = Json::Value(remaining);
        element["icon"] = Json::Value(p.icon);
        element["notPurchased"] = Json::Value(!purchased);
        element["purchased"] = Json::Value(purchased);
    }
}

void PowerUpManager::ScheduleNotifications() const
{
    for (const PowerUp& p : m_powerUps)
    {
        if (p.IsPurchased() || p.UsesLeft() > 0)
            continue;
        const int until = p.SecondsUntilRecharge();
        // A wait of 300 or less gives 300, and 301 stays 301. A recharge that has passed but that
        // Update has not yet reset, say -50, also gets 300.
        const int delay = until < c_notificationFloor + 1 ? c_notificationFloor : until;
        const std::string text =
            ReplaceFirst(Translate("NotifyRetainPowerUp"), "[POWERUP]", Translate(p.inventoryName.c_str()));
        ScheduleProviderNotification(p.inventoryName.c_str(), text, delay, "Hooray!");
    }
}

int PowerUpManager::RollFromDraw(int32_t draw)
{
    // Scaling by 2^-31 is exact, so only the conversion of the draw and the product with 100 can
    // round. A draw of 1073741824 gives 0.5, then 50.
    const float scaled = static_cast<float>(draw) * (1.0f / 2147483648.0f) * 100.0f;
    return static_cast<int>(scaled);
}

std::string PowerUpManager::FormatCountdown(int seconds)
{
    const int shown = std::max(seconds, 0);
    char text[40];
    // The hours are not wrapped at a day or at two digits: 3661 gives 01:01:01 and 360000 gives
    // 100:00:00. INT_MAX needs six digits of hours, which the buffer holds.
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", shown / 3600, shown / 60 % 60, shown % 60);
    return text;
}

int64_t PowerUpManager::ServerTime() const
{
    // The device's clock is good enough for a recharge: an unreliable time is still taken.
    const Plinth::ITimeService* time =
        Plinth::ServiceManager::GetInstance()->GetService<Plinth::ITimeService>(static_cast<const char*>(nullptr));
    // Without a time service the clock reads 0, so a clear time stamped earlier looks decades away
    // and nothing recharges.
    return time != nullptr ? static_cast<int64_t>(time->GetTime()) : 0;
}

const Json::Value& PowerUpManager::GetSettingsTree() const
{
    return m_settings != nullptr ? m_settings->GetSettingsJson() : Json::Value::nullSingleton();
}

bool PowerUpManager::HasItem(const std::string& id) const
{
    return m_inventory != nullptr && m_inventory->HasItem(id);
}

std::string PowerUpManager::Translate(const char* key) const
{
    // A null key becomes an empty string first, since a std::string must not be built from null.
    return m_services != nullptr ? m_services->Translate(key) : "*" + std::string(key != nullptr ? key : "");
}

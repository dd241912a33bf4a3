/*
 * Runs the main menu's gift from the tap on its sticker to the opened box. ShowRewardedAdGift
 * mutes the music and passes a GiftRewardClosure to the ad manager; when that is called, GrantGift
 * draws an entry of "giftRewards" by weight, shows it, credits the balances and prepares the next
 * box and video. m_showing spans that round trip and keeps a second video from starting inside it.
 * On the screen, taps then advance the opening animations until a stage with no next step closes
 * it.
 */
#include "game/economy/rewarded_ad_gift_manager.h"

#include "engine/audio/sound_manager.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_sound.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/game_economy.h"
#include "game/economy/internal_database.h"
#include "game/economy/rewarded_ad_manager.h"

#include <json/value.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Plinth;

namespace
{
// "tap_prize_open".
constexpr int c_tapPrizeOpen = 182;
constexpr const char* c_rootAnchor = "RootAnchor";

// The menu's sticker ("GiftBoxButton") and the opened screen share this one source, so a new key
// must not clash with those of the other.
SmartPtr<Lattice::DataSource>& GiftSource()
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString(RewardedAdGift::c_screenName));
}

// The pattern must hold exactly one %d. Style 2 turns "gift-box_0%d_big.png" into
// "gift-box_02_big.png", well within the 48 bytes; a longer name would be cut, not overrun.
std::string BoxFrame(const char* pattern, int style)
{
    char name[48];
    std::snprintf(name, sizeof(name), pattern, style);
    return name;
}

// A whole number from the settings within [0, maximum]; anything else is 0.
int64_t Clamped(const Json::Value& value, int64_t maximum)
{
    if (value.isIntegral())
    {
        // asInt64 throws on a number above INT64_MAX, so one that fits only the unsigned type,
        // such as 18446744073709551615, is answered before it is read.
        if (value.isUInt64() && !value.isInt64())
            return maximum;
        const int64_t number = value.asInt64();
        return number < 0 ? 0 : number > maximum ? maximum : number;
    }
    if (value.isDouble())
    {
        const double number = value.asDouble();
        if (!std::isfinite(number) || number <= 0.0)
            return 0;
        // The limit is tested before the cast because converting a double outside the int64 range
        // is undefined: 1e300 becomes the maximum, while 2.9 is cut to 2.
        return number >= static_cast<double>(maximum) ? maximum : static_cast<int64_t>(number);
    }
    return 0;
}

int32_t Amount(const Json::Value& entry, const char* key, int32_t maximum)
{
    // isMember may be asked of objects only, so an entry like [1] or a bare number stops here and
    // grants 0. The cast below cannot lose anything, since the result never exceeds an int32
    // maximum.
    if (!entry.isObject() || !entry.isMember(key))
        return 0;
    return static_cast<int32_t>(Clamped(entry[key], maximum));
}

int RandomBoxStyle()
{
    return std::rand() % 3 + 1;
}
} // namespace

// --- The table ------------------------------------------------------------------------------------

GiftReward GiftReward::Of(const Json::Value& entry)
{
    GiftReward reward;
    reward.coins = Amount(entry, "coins", INT32_MAX);
    reward.gems = Amount(entry, "gems", INT32_MAX);
    reward.energy = Amount(entry, "energy", c_maxEnergy);
    return reward;
}

// A missing weight and a bad one differ: {} weighs 10, {"p": "3"} weighs 0. An entry that is no
// object also weighs 10, so it can be drawn, and then grants nothing.
int64_t GiftReward::WeightOf(const Json::Value& entry)
{
    if (!entry.isObject() || !entry.isMember("p"))
        return c_defaultWeight;
    return Clamped(entry["p"], INT32_MAX);
}

uint64_t GiftReward::TotalWeight(const Json::Value& rewards)
{
    if (!rewards.isArray())
        return 0;
    uint64_t total = 0;
    for (Json::ArrayIndex i = 0; i < rewards.size(); ++i)
        total += static_cast<uint64_t>(WeightOf(rewards[i]));
    return total;
}

// The comparison is strict, so weights 2, 1, 3 give rolls 0-1 to entry 0, roll 2 to entry 1, rolls
// 3-5 to entry 2, and roll 6 gets -1. An entry of weight 0 leaves the sum unchanged and can never
// be the one that passes the roll. TotalWeight must count weights the same way, or rolls and
// entries would drift apart.
int GiftReward::Choose(const Json::Value& rewards, uint64_t roll)
{
    if (!rewards.isArray())
        return -1;
    uint64_t sum = 0;
    for (Json::ArrayIndex i = 0; i < rewards.size(); ++i)
    {
        sum += static_cast<uint64_t>(WeightOf(rewards[i]));
        if (sum > roll)
            return static_cast<int>(i);
    }
    return -1;
}

GiftReward GiftReward::Draw(const Json::Value& rewards, uint64_t roll)
{
    const int chosen = Choose(rewards, roll);
    return chosen >= 0 ? Of(rewards[static_cast<Json::ArrayIndex>(chosen)]) : GiftReward();
}

// --- The screen -----------------------------------------------------------------------------------

RewardedAdGift::RewardedAdGift() : UIScreen(AsciiString(c_screenName)) {}

// The cache may already be gone when the game shuts down, hence the Exists test. After an
// unbinding m_sheet is 0 and there is nothing left to give back.
RewardedAdGift::~RewardedAdGift()
{
    if (m_sheet != 0 && Singleton<Kelm::SpriteFrameCache>::Exists())
        Singleton<Kelm::SpriteFrameCache>::instance->removeSpritesheet(m_sheet);
    m_sheet = 0;
}

// A non-zero m_sheet means a handle is already held, so binding again takes no second one for the
// single release that follows.
void RewardedAdGift::OnScreenPtrBound()
{
    Kelm::SpriteFrameCache* cache = Singleton<Kelm::SpriteFrameCache>::Create();
    if (m_sheet == 0)
    {
        m_sheet = cache->addSpriteFramesWithFile(AsciiString(c_sheet));
        // Already loaded by someone else: that load's handle, which the unbinding gives back.
        if (m_sheet == 0)
            m_sheet = cache->getSpriteSheetHandle(AsciiString(c_sheet));
    }
    if (ComponentTrigger* trigger = GetCodeTrigger(AsciiString("TapGift")))
    {
        const ComponentTrigger::FiredByEvent::DelegateType handler(this, &RewardedAdGift::OnGiftTapped);
        // Removing first keeps one registration when the same trigger is bound again; two would
        // advance the box two stages on one tap.
        trigger->GetOnFiredEvent().Remove(handler);
        trigger->GetOnFiredEvent().Add(handler);
    }
}

void RewardedAdGift::OnScreenPtrUnbound()
{
    if (m_sheet != 0 && Singleton<Kelm::SpriteFrameCache>::Exists())
        Singleton<Kelm::SpriteFrameCache>::instance->removeSpritesheet(m_sheet);
    // Zeroing stops the destructor from releasing the same handle again and lets the next binding
    // load the sheet anew.
    m_sheet = 0;
}

// The modifier lives in the inner block, so the data is completely written before the screen is
// displayed or loaded.
void RewardedAdGift::DisplayGift(int boxStyle, int coins, int gems, int energy)
{
    {
        Lattice::DataSourceModifier root = GiftSource()->GetModifier();
        root["GiftBox"] = Json::Value(BoxFrame("gift-box_0%d_big.png", boxStyle));
        root["HasCoinReward"] = Json::Value(coins > 0);
        root["HasGemReward"] = Json::Value(gems > 0);
        root["HasEnergyReward"] = Json::Value(energy > 0);
        Json::Value rewards(Json::arrayValue);
        const struct
        {
            const char* icon;
            int amount;
        } slots[] = {{"coin", coins}, {"gem", gems}, {"energy", energy}};
        // Amounts of 0 are skipped, so the rewards close up to the left: with 7 gems alone, the
        // gem takes the first place and two empty ones follow.
        for (const auto& slot : slots)
        {
            if (slot.amount == 0)
                continue;
            Json::Value reward(Json::objectValue);
            reward["Icon"] = slot.icon;
            reward["Amount"] = slot.amount;
            rewards.append(reward);
        }
        // The screen has three places for rewards: the ones left over stay empty.
        while (rewards.size() <= 2)
        {
            Json::Value empty(Json::objectValue);
            empty["Amount"] = 0;
            rewards.append(empty);
        }
        root["Rewards"] = rewards;
    }
    if (IsLoaded())
        Display();
    else
        Load(true, false);
}

// No stage counter is kept here: the stage is read from the root's "comment" property at each tap,
// so the layout decides how far the box has opened. A missing screen, root or property reads as a
// null stage.
void RewardedAdGift::OnGiftTapped(ComponentTrigger*, Component*)
{
    if (GameContext* game = GameContext::GetInstance(); game != nullptr && game->GetGameSound() != nullptr)
        game->GetGameSound()->PlayEffect(c_tapPrizeOpen, 0);
    ComponentScreen* screen = GetScreenPtr();
    Component* root = screen != nullptr ? Component::ComponentSearchByIdRecursive(screen, AsciiString(c_rootAnchor))
                                        : nullptr;
    const UIPropertyMapEntry<AsciiString>* comment =
        root != nullptr ? root->GetPropertyMap().GetProperty<AsciiString>(AsciiString("comment")) : nullptr;
    const TapStep step = StepAt(comment != nullptr ? comment->GetValue()._GetPtr() : nullptr);
    // Passing this test also proves that root is not null, since without a root the stage is null
    // and StepAt gives no animation; the calls below rely on that.
    if (step.play == nullptr)
    {
        UnloadTransitionOut();
        return;
    }
    if (step.stop != nullptr)
        root->StopAnimation(AsciiString(step.stop), true);
    root->PlayAnimation(AsciiString(step.play), true);
}

// Stage names double as animation names and must match exactly, case included. "Touch2" stops
// "Touch1" and plays "Touch2"; "Touch1" has nothing before it to stop. The null test comes first
// because strcmp cannot take null.
RewardedAdGift::TapStep RewardedAdGift::StepAt(const char* stage)
{
    if (stage == nullptr)
        return {};
    if (std::strcmp(stage, "Touch1") == 0)
        return {nullptr, "Touch1"};
    if (std::strcmp(stage, "Touch2") == 0)
        return {"Touch1", "Touch2"};
    if (std::strcmp(stage, "Touch3") == 0)
        return {"Touch2", "Touch3"};
    return {};
}

// --- The manager ----------------------------------------------------------------------------------

RewardedAdGiftManager::RewardedAdGiftManager() : m_screen(std::make_unique<RewardedAdGift>())
{
    NewBoxStyle();
}

RewardedAdGiftManager::~RewardedAdGiftManager() = default;

// Called by the constructor too, so the rewarded-video manager must be usable by then. The sticker
// is not touched here: IsGiftAvailable sees that the style differs from the one last written.
void RewardedAdGiftManager::NewBoxStyle()
{
    m_boxStyle = RandomBoxStyle();
    RewardedAdManager::GetInstance().PreparePlacement(RewardedAdPlacement::Gift);
}

void RewardedAdGiftManager::PrepareGift()
{
    NewBoxStyle();
}

// The sticker is updated before the answer is worked out, so it is right even while no gift is
// offered. The written style is mutable to allow this in a const query.
bool RewardedAdGiftManager::IsGiftAvailable() const
{
    if (m_writtenBoxStyle != m_boxStyle)
    {
        m_writtenBoxStyle = m_boxStyle;
        GiftSource()->GetModifier()["GiftBoxButton"] = Json::Value(BoxFrame("btn_gift-box_0%d.png", m_boxStyle));
    }
    return GetGameScreens().IsMainMenuGiftAllowed() &&
           RewardedAdManager::GetInstance().IsPlacementReady(RewardedAdPlacement::Gift);
}

void RewardedAdGiftManager::ShowRewardedAdGift()
{
    if (m_showing)
        return;
    // Set before ShowPlacement so that a completion called from within it can clear the flag; set
    // afterwards, it would stay true and block later gifts.
    m_showing = true;
    SoundManagerPAM& sound = SoundManagerPAM::GetInstance();
    // Read before muting and carried in the closure, since nothing else remembers it. The
    // m_showing test above matters here too: a second pass would record 0 as the volume to
    // restore.
    const float volume = sound.GetMusicVolume();
    sound.SetMusicVolume(0.0f);
    RewardedAdManager::GetInstance().ShowPlacement(RewardedAdPlacement::Gift, GiftRewardClosure(this, volume));
}

void RewardedAdGiftManager::GrantGift(float musicVolume)
{
    m_showing = false;
    const Json::Value& settings = GameOnlineSettings();
    // A missing "giftRewards" reads as null, which TotalWeight counts as 0, so missing settings
    // and a missing table end the same way.
    const Json::Value& table = settings.isObject() ? settings["giftRewards"] : Json::Value::nullSingleton();
    const uint64_t total = GiftReward::TotalWeight(table);
    // A table whose weights add up to nothing grants nothing: the box opens on three empty places.
    const GiftReward reward =
        total > 0 ? GiftReward::Draw(table, static_cast<uint64_t>(std::rand()) % total) : GiftReward();
    // Shown before NewBoxStyle below picks another style, so the box that opens is the one the
    // sticker offered.
    m_screen->DisplayGift(m_boxStyle, reward.coins, reward.gems, reward.energy);
    // Without a database the gift is still displayed, but nothing is credited.
    if (InternalDatabase* database = GameInstalledDatabase())
    {
        if (reward.coins > 0)
            database->AddCoins(reward.coins);
        if (reward.gems > 0)
            database->AddGems(reward.gems);
        if (reward.energy > 0)
            database->AddEnergy(reward.energy * 1000);
    }
    Singleton<AnalyticsBridge>::Create()->AdMediationEvent(RewardedAdPlacement::Gift, true);
    GetGameScreens().ClearMainMenuGiftAllowed();
    NewBoxStyle();
    SoundManagerPAM::GetInstance().SetMusicVolume(musicVolume);
}

// The kept pointer is compared with the live singleton before it is used, because the ad manager
// may hold this closure longer than the gift manager exists.
void GiftRewardClosure::operator()(bool) const
{
    // A manager gone with the game has nothing left to grant into.
    if (m_manager != nullptr && Singleton<RewardedAdGiftManager>::instance == m_manager)
        m_manager->GrantGift(m_volume);
}

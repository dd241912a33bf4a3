/*
 * Connects the in-game screen to the run: each frame it writes distance, score, coins and life
 * pips into the "InGame" data, and the screen's code triggers call back into its handlers. Showing
 * the event banner stores which medals the earlier best already earned, and the per-frame medal
 * check reads those flags, so the banner has to come first for toasts to skip medals already held.
 * Animations are started by firing triggers by name, while texts and pictures travel as data. The
 * level keeps the flags that make the ammunition button appear once.
 */
#include "game/screens/in_game_screen.h"

#include "engine/core/data_change_scope.h"
#include "engine/platform/platform_log.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/widgets/component_text.h"
#include "engine/ui/widgets/component_texture.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/game_context.h"
#include "game/core/game_sound.h"
#include "game/core/settings.h"
#include "game/core/singleton.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/hero.h"
#include "game/run/actors/player.h"
#include "game/run/level.h"
#include "game/run/run_scores.h"
#include "game/screens/components/component_actor.h"
#include "game/screens/screen_data.h"
#include "game/screens/ui_component_path.h"

#include <json/value.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

using namespace Plinth;

namespace
{
// With no second name this addresses the "InGame" data itself, while the weapon read-out in
// hud.cpp writes to its "HUD" part.
ScreenData& Root()
{
    static ScreenData s_root("InGame", nullptr);
    return s_root;
}

// Only the path is kept between calls. The component is looked up at each use, and callers check
// it for null.
UIComponentPath& CoglingCountPath()
{
    static UIComponentPath s_path(UIComponentPath(".InGame") + UIComponentPath("@CoglingCountText"));
    return s_path;
}

UIComponentPath& PlayerAnchorPath()
{
    static UIComponentPath s_path(".InGame@PlayerAnchor");
    return s_path;
}

DailyEventManager* Ladder()
{
    return Singleton<DailyEventManager>::instance;
}

// The best result stored for the current event, 0 when there is none.
int CurrentEventBest()
{
    // A negative stored result counts as 0, so it can't upset the comparisons with the medal
    // targets.
    return std::max(0, GameEventBest());
}
} // namespace

InGameScreen::InGameScreen(Level& level) : UIScreen(AsciiString("InGame")), m_level(&level)
{
    // Pips start as full, so hearts that are full at the first update play no slam-in, while empty
    // ones switch to the empty look then.
    for (bool& state : m_heartStates)
        state = true;
}

InGameScreen::~InGameScreen() = default;

// Decides whether extra ammunition may be offered. Types 3 and 5 are the ones hud.cpp calls
// jetpack and bike, 0 and -1 are turned down as well, and a nonzero SINGLE_SHOT rules out every
// weapon.
bool InGameScreen::RunWeaponQualifies(GameContext& game)
{
    const int weapon = game.GetServices().GetRunWeapon();
    return weapon != 0 && weapon != 5 && weapon != 3 && weapon != -1 && Settings::SINGLE_SHOT == 0.0f;
}

void InGameScreen::Invoke(const char* trigger)
{
    InvokeCodeTrigger(AsciiString(trigger));
}

void InGameScreen::OnScreenPtrBound()
{
    using Handler = void (InGameScreen::*)(ComponentTrigger*, Component*);
    // The handlers share one member signature so that a single table can hold them all, and each
    // of them ignores both arguments.
    struct Binding
    {
        const char* trigger;
        Handler handler;
    };
    static const Binding c_bindings[] = {
        {"BuyAmmoPressed", &InGameScreen::OnBuyAmmoTriggered},
        {"CanShowAmmoButton", &InGameScreen::CanShowAmmoButtonCallback},
        {"PauseGame", &InGameScreen::PauseGameTriggered},
        {"HideBanner", &InGameScreen::HideEventBanner},
        {"UpdateGemCount", &InGameScreen::UpdateGemCount},
        {"SpecialAttack", &InGameScreen::OnSpecialAttack},
        {"DisplayPreviousCoglingCount", &InGameScreen::DisplayPreviousCoglingCount},
        {"DisplayCurrentCoglingCount", &InGameScreen::DisplayCurrentCoglingCount},
    };
    for (const Binding& binding : c_bindings)
    {
        // A trigger that the bound screen lacks is skipped, so its handler is simply never called
        // from there.
        if (ComponentTrigger* trigger = GetCodeTrigger(AsciiString(binding.trigger)))
            trigger->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(this, binding.handler));
    }
    // The actor is looked up at binding and not each frame, so it must already exist when the
    // screen is bound.
    if (ComponentActor* anchor = PlayerAnchorPath().getAs<ComponentActor>())
        anchor->SetActor(ActorManager::GetActor(1, -1, 0));
}

// --- Every frame --------------------------------------------------------------------------------

void InGameScreen::UpdateScreen(GameContext& game)
{
    ScreenData& root = Root();
    root.SetInt("Distance", m_level->GetAbsoluteDistance());
    root.SetBool("IsLevelNYC", m_level->GetEnvironment() == 5);
    const int score = GetCurrentScore(game);
    char text[32];
    std::snprintf(text, sizeof text, "%i", score);
    root.SetText("CurrentScore", text);
    // The offset is doubled and its vertical sign flipped, then cut to whole numbers: an offset of
    // (3.0, 1.5) is written as "6, -3".
    std::snprintf(text, sizeof text, "%i, %i", static_cast<int>(game.m_screenOffset.x * 2.0f),
                  static_cast<int>(game.m_screenOffset.y * -2.0f));
    root.SetText("HudOffset", text);
    root.SetInt("CoinsCollected", static_cast<int>(Coin::runTotals.coins));
    const Player* hero = Player::GetCurrent();
    // Without a hero the life shown is 0, which empties every pip up to the maximum.
    UpdatePips(game, game.GetServices().GetMaxLivesByLevel(0), hero != nullptr ? hero->runLives : 0);
    root.SetText("ScoreColour", "0,0,0,255");
    // Outside an event the label is rewritten every frame and there are no medals to check. In an
    // event the label set by ShowEventBanner is left alone.
    if (!game.IsEventRun())
    {
        root.SetText("ScoreText", "DISTANCE");
        return;
    }
    MedalToasts(game, score, GameEventTarget(1), GameEventTarget(2), GameEventTarget(3));
}

// One pip stands for 10 life, and a remainder earns none. A maximum of 35 with 25 shown enables
// three pips, the first two full and the third empty.
void InGameScreen::UpdatePips(GameContext& game, int maximumLife, int shown)
{
    int enabled = 0;
    for (int i = 0; 10 * (i + 1) <= maximumLife; ++i)
    {
        SetHeartState(game, i, shown >= 10 * (i + 1));
        enabled = i + 1;
    }
    // A maximum above the pips' count writes its entries too; only ten pips exist to show them.
    const int total = enabled > c_pipCount ? enabled : c_pipCount;
    SmartPtr<Lattice::DataSource>& source = Root().Source();
    const Json::Value& data = source->GetData();
    const Json::Value* pips = FindMember(data, "Pips");
    // The list is compared first and written only when an entry is missing, is not a boolean or
    // differs, so an unchanged maximum causes no data change each frame. Comparing up to total and
    // not just enabled also catches pips that must be switched off after the maximum drops.
    bool same = pips != nullptr && pips->isArray() && pips->size() >= static_cast<Json::ArrayIndex>(total);
    for (int i = 0; same && i < total; ++i)
    {
        const Json::Value& entry = (*pips)[static_cast<Json::ArrayIndex>(i)];
        const Json::Value* old = FindMember(entry, "IsEnabled");
        same = old != nullptr && old->isBool() && old->asBool() == (i < enabled);
    }
    if (same)
        return;
    const DataChangeScope change;
    Lattice::DataSourceModifier list = source->GetModifier()["Pips"];
    for (int i = 0; i < total; ++i)
        list[static_cast<unsigned>(i)]["IsEnabled"] = Json::Value(i < enabled);
}

// Targets are tested from gold down, so they must rise from bronze to gold. Only the highest medal
// reached gets a toast: a score that jumps from below bronze to above silver shows silver alone.
void InGameScreen::MedalToasts(GameContext& game, int score, int bronze, int silver, int gold)
{
    // Done before the transition test, so reaching bronze clears this setting even while the level
    // is transitioning.
    if (score >= bronze)
        Settings::TRAINING_WHEELS = 0.0f;
    // No toast is lost by leaving here: its held flag is still false, so it appears on the first
    // later frame outside a transition if the score still qualifies.
    if (m_level->IsTransitioning())
        return;
    ScreenData& root = Root();
    auto toast = [&](const char* next, const char* medal, bool& held) {
        // The flag lives in the game context and limits each medal to one toast until
        // ShowEventBanner sets the flags again. This runs every frame, so without it the popup
        // would be fired continually.
        if (held)
            return;
        Invoke("MedalToastPopup");
        Invoke("HideMedalTargets");
        if (next != nullptr)
            Invoke(next);
        const Json::Value* current = root.Find("ToastMedalNew");
        // The last medal is copied out before ToastMedalNew is overwritten. After a bronze toast,
        // the silver one therefore has bronze as previous and silver as new.
        const std::string previous = current != nullptr && current->isString() ? current->asString() : std::string();
        root.SetText("ToastMedalPrevious", previous.c_str());
        root.SetText("ToastMedalNew", medal);
        held = true;
    };
    if (score >= gold)
        toast(nullptr, "medal_gold.png", game.m_goldHeld);
    else if (score >= silver)
        toast("ShowGoldTarget", "medal_silver.png", game.m_silverHeld);
    else if (score >= bronze)
        toast("ShowSilverTarget", "medal_bronze.png", game.m_bronzeHeld);
    else
        root.SetText("ScoreColour", "0,0,0,255");
}

void InGameScreen::SetHeartState(GameContext& game, int index, bool full)
{
    // UpdatePips may pass an index beyond the last pip when the maximum life is large. Stopping
    // here keeps m_heartStates from being read or written out of bounds.
    if (index < 0 || index >= c_pipCount || GetScreenPtr() == nullptr)
        return;
    static const AsciiString s_container("@PipContainer");
    Component* container = GetScreenPtr()->GetComponent(s_container);
    if (container == nullptr)
        return;
    char path[16];
    std::snprintf(path, sizeof path, "@%i", index);
    Component* pip = container->GetComponent(AsciiString(path));
    if (pip == nullptr)
        return;
    static const AsciiString s_heart("Heart");
    const Player* hero = Player::GetCurrent();
    // The picture depends on the hero's lives, while full was worked out by the caller from
    // runLives. The two are independent, so the picture is refreshed even when the pip stays full
    // or empty.
    const char* picture = HeartPicture(index, game.GetServices().GetMaxLivesByLevel(0), hero != nullptr ? hero->lives : 0);
    if (ComponentTexture* heart = Component::TryCast<ComponentTexture>(Component::ComponentSearchByIdRecursive(pip, s_heart)))
    {
        static const AsciiString s_frameProperty("SpriteFrameName");
        if (UIPropertyMapEntry<AsciiString>* frame = heart->GetPropertyMap().GetProperty<AsciiString>(s_frameProperty))
        {
            // This is reached every frame, so the sprite is touched only when its name really
            // changes.
            if (std::strcmp(frame->GetValue()._GetPtr(), picture) != 0)
            {
                // The pip's picture follows the life shown: a change of shown data.
                const DataChangeScope change;
                frame->SetValue(AsciiString(picture));
                heart->updateSpriteFrame();
            }
        }
    }
    if (full == m_heartStates[index])
        return;
    // The previous animation is stopped first so that a slam-in and an emptying on the same pip
    // don't run into each other.
    pip->StopAllAnimations(true);
    std::snprintf(path, sizeof path, "@%i@Heart", index);
    Component* heart = container->GetComponent(AsciiString(path));
    if (full)
    {
        if (heart != nullptr)
        {
            // Emptying disables the heart, so it has to be enabled again before its animation
            // plays. The empty animation plays on the pip instead, because the heart is off by
            // then.
            heart->SetEnabled(true);
            heart->PlayAnimation(AsciiString("slamin"), true);
        }
    }
    else
    {
        if (heart != nullptr)
            heart->SetEnabled(false);
        pip->PlayAnimation(AsciiString("heart_empty"), true);
    }
    // Recorded last: if the container or the pip wasn't found above, the change stays pending and
    // is tried again on the next update.
    m_heartStates[index] = full;
}

// Life above the maximum turns hearts into armour from the right. With a maximum of 50 and a life
// of 70 the limit is 2 * 5 - 7 = 3, so hearts 0 to 2 are plain and 3 and 4 are armour. At or below
// the maximum all enabled hearts are plain.
const char* InGameScreen::HeartPicture(int index, int maximumLife, int life)
{
    // Compared signed: with more life than twice the maximum every heart is armour, where an
    // unsigned test showed none.
    const int maximum = maximumLife / 10;
    const int hearts = life / 10;
    return index < 2 * maximum - hearts ? "heart_sml.jpg" : "heart_sml_armour.png";
}

// --- A run's start ------------------------------------------------------------------------------

const char* InGameScreen::ScoreTextFor(const char* statistic)
{
    const std::string s = statistic != nullptr ? statistic : "";
    if (s == "maxKillsOneShot")
        return "SINGLE SHOT KILLS";
    if (s == "maxKills" || s == "specialKills" || s == "maxSpecialKills")
    {
        const int tracked = static_cast<int>(Settings::MONSTER_TYPE_TO_TRACK);
        // With -1 no single monster type is tracked, so the label is a general one and
        // FORCE_BIGHEAD_TYPE plays no part.
        if (tracked == -1)
            return Settings::BIGHEAD_PROBABILITY == 100.0f ? "SPECIAL KILLS" : "MONSTERS KILLED";
        const bool special = Settings::BIGHEAD_PROBABILITY == 100.0f ||
                             Settings::FORCE_BIGHEAD_TYPE == Settings::MONSTER_TYPE_TO_TRACK;
        switch (tracked)
        {
        case 6:
            return special ? "STINKY MUMMIES KILLED" : "MUMMIES KILLED";
        case 5:
            return special ? "FLYING VAMPIRES KILLED" : "VAMPIRES KILLED";
        case 4:
            return special ? "FLAMING DEMONS KILLED" : "DEMONS KILLED";
        default:
            // Null means there is no label for this monster type, and ShowEventBanner then leaves
            // the current ScoreText in place.
            return nullptr;
        }
    }
    if (s == "distOnHog")
        return "DISTANCE ON HOG";
    if (s == "highFives" || s == "maxHighFives")
        return "HIGH FIVES";
    if (s == "shardsCollected")
        return "GEM SHARDS";
    return "DISTANCE";
}

void InGameScreen::ShowEventBanner(GameContext& game)
{
    Invoke("ShowGameControls");
    const int bronze = GameEventTarget(1);
    const int silver = GameEventTarget(2);
    const int gold = GameEventTarget(3);
    const int best = CurrentEventBest();
    // Only the best medal is highlighted, whereas the held flags below are set for each target
    // reached. An earlier silver thus suppresses the bronze and silver toasts and leaves only gold
    // to win.
    if (best >= gold)
        Invoke("HighlightGold");
    else if (best >= silver)
        Invoke("HighlightSilver");
    else if (best >= bronze)
        Invoke("HighlightBronze");
    ScreenData& root = Root();
    root.SetInt("bronzeMedalTarget", bronze);
    root.SetInt("silverMedalTarget", silver);
    root.SetInt("goldMedalTarget", gold);
    game.m_goldHeld = best >= gold;
    game.m_silverHeld = best >= silver;
    game.m_bronzeHeld = best >= bronze;
    const std::string statistic = GameEventStatistic();
    if (const char* label = ScoreTextFor(statistic.c_str()))
        root.SetText("ScoreText", label);
    root.SetText("ScoreIcon", GameEventIcon().c_str());

    DailyEventManager* ladder = Ladder();
    const DailyEvent* current = ladder != nullptr ? ladder->GetCurrentEvent() : nullptr;
    const std::string id = current != nullptr ? current->name : std::string();
    std::string icon = "icon_event_";
    // The cast to unsigned char is required because tolower is undefined for negative values,
    // which a plain char may hold.
    for (char c : id)
        icon += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    icon += ".png";
    root.SetText("ScoreEventIcon", icon.c_str());
    root.SetText("GemIcon", "null.png");
    root.SetText("ScoreEventIcon", DailyEventManager::GetBadgeIconForEvent(id).c_str());
    if (RunWeaponQualifies(game))
        ShowBuyAmmoButton(game);
}

// The start of a run without medals: no targets and no held flags, just the controls, the distance
// label and icon, and the ammunition offer if the weapon qualifies.
void InGameScreen::ShowClassicSprint(GameContext& game)
{
    Invoke("ShowGameControls");
    if (RunWeaponQualifies(game))
        ShowBuyAmmoButton(game);
    Root().SetText("ScoreText", "DISTANCE");
    Root().SetText("ScoreIcon", "icon_score_metre.png");
}

void InGameScreen::ShowBuyAmmoButton(GameContext&)
{
    // The run's start and the CanShowAmmoButton trigger can both lead here. The flag on the level
    // lets only the first one through, so the button isn't shown twice in the same level.
    if (m_level->IsAmmoButtonShown())
        return;
    Invoke("ShowAmmoButton");
    if (GameFreeAmmoCount(Hero::GetWeapon()) >= 1)
        Invoke("SlamFreeAmmoSticker");
    m_level->SetAmmoButtonShown();
    if (!m_level->IsTutorial())
        Invoke("HideAmmoButtons");
}

// Marks the purchase on the level, which also switches the weapon read-out in hud.cpp to its "02"
// icon, and hands out the run's weapon again. Sound is optional, so a missing GameSound doesn't
// stop the rest.
void InGameScreen::OnBuyAmmoPressed(GameContext& game)
{
    m_level->SetAmmoBought();
    if (GameSound* sound = game.GetGameSound())
        sound->PlayEffect(144, -1);
    Hero::GiveWeaponInitial(game.GetServices().GetRunWeapon());
    Invoke("HideAmmoButtons2");
}

// --- Triggers -------------------------------------------------------------------------------------

void InGameScreen::OnBuyAmmoTriggered(ComponentTrigger*, Component*)
{
    // The press goes to the level, not straight to this class's own OnBuyAmmoPressed.
    if (GameContext* game = GameContext::GetInstance())
        m_level->OnBuyAmmoPressed(*game);
}

void InGameScreen::CanShowAmmoButtonCallback(ComponentTrigger*, Component*)
{
    GameContext* game = GameContext::GetInstance();
    if (game != nullptr && RunWeaponQualifies(*game))
        ShowBuyAmmoButton(*game);
}

void InGameScreen::PauseGameTriggered(ComponentTrigger*, Component*)
{
    if (GameContext* game = GameContext::GetInstance())
        game->RequestPause();
}

void InGameScreen::HideEventBanner(ComponentTrigger*, Component*)
{
    GamePostFirstDiscoveryEvent(0x4u);
    Invoke("ShowGameControls");
}

void InGameScreen::UpdateGemCount(ComponentTrigger*, Component*)
{
    GameRefreshCurrencyDataSource();
}

void InGameScreen::OnSpecialAttack(ComponentTrigger*, Component*) {}

// Shows the count as it stood one Cogling ago, so the screen can go on to the current one: with 4
// found among 12 events this shows "3/12" and the next handler "4/12".
void InGameScreen::DisplayPreviousCoglingCount(ComponentTrigger*, Component*)
{
    DailyEventManager* ladder = Ladder();
    ShowCoglingCount(ladder != nullptr ? ladder->GetNumCoglings() - 1 : -1);
}

void InGameScreen::DisplayCurrentCoglingCount(ComponentTrigger*, Component*)
{
    DailyEventManager* ladder = Ladder();
    ShowCoglingCount(ladder != nullptr ? ladder->GetNumCoglings() : 0);
}

void InGameScreen::ShowCoglingCount(int count)
{
    // The text is looked up on every call, and nothing happens when the screen doesn't have it.
    ComponentText* text = CoglingCountPath().getText();
    if (text == nullptr)
        return;
    DailyEventManager* ladder = Ladder();
    char value[32];
    // One Cogling hides in each event of the ladder.
    const int maximum = ladder != nullptr ? static_cast<int>(ladder->GetEvents().size()) : 0;
    std::snprintf(value, sizeof value, "%i/%i", count, maximum);
    text->SetText(AsciiString(value));
}

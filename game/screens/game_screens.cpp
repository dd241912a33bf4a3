/*
 * Turns the game's requests into work on screens, the HUD, the main menu, the tutorial and
 * components found by path. Path requests go through Keep, which binds a path text once and hands
 * back the same entry later, and then through Resolve or a typed lookup that logs a miss a single
 * time. Run and splash screens are owned objects that must be created before they are shown, and
 * calls made without them do nothing or give a neutral answer. Menu calls stay without effect
 * until DeclareMainMenuState has set the flag they share. At start-up ScreensInstall publishes the
 * one static object, while the free registration functions add script callbacks and component
 * types to the interface.
 */
#include "game/screens/game_screens.h"

#include "engine/core/critical_section.h"
#include "engine/core/event.h"
#include "engine/platform/platform_log.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/ui_callback_custom.h"
#include "game/screens/achievement_notification.h"
#include "game/screens/action.h"
#include "game/screens/end_run_screen.h"
#include "game/screens/loading_mask_screen.h"
#include "game/screens/pause_screen.h"
#include "game/screens/rate_prompt.h"
#include "game/screens/components/component_actor.h"
#include "game/screens/components/component_arc.h"
#include "game/screens/components/component_button_push.h"
#include "game/screens/components/component_capped_sprite.h"
#include "game/screens/components/component_mesh_outline.h"
#include "game/screens/components/component_particle_emitter.h"
#include "game/screens/components/component_rolling_text.h"
// The web image and the video player.
#include "game/screens/components/component_http_image.h"
#include "game/screens/components/component_video_player.h"
#include "game/screens/hud.h"
#include "game/screens/in_game_screen.h"
#include "game/screens/legacy/about.h"
#include "game/screens/legacy/end_screen.h"
#include "game/screens/legacy/splash_screens.h"
#include "game/screens/legacy/statistics.h"
#include "game/screens/main_menu.h"
#include "game/screens/tutorial.h"
#include "game/economy/achievement_manager.h"
#include "game/economy/inventory_items_manager.h"
#include "game/run/level.h"
#include "game/core/game_context.h"
#include "game/core/task_manager.h"

#include <json/value.h>

#include <cstdio>
#include <cstring>

using namespace Plinth;

namespace
{
// Paths the run names are few and fixed; a miss beyond this many is still answered, unkept.
constexpr size_t c_keptPathLimit = 256;

// A function-local static is built on the first call, so the path does not depend on the order in
// which global objects of different source files are constructed.
const AsciiString& MenuScreenPath()
{
    static const AsciiString s_path(".MainMenu");
    return s_path;
}

// --- The screens' script callbacks ------------------------------------------------------------
// Each answers 2, which ends the script, for a missing or non-visual component.

unsigned int AddActionCallback(Component*, Component* object, Component* from, Component* to, float time)
{
    // TryCast gives null for a component of another kind, so one null test per argument covers
    // both the absent and the wrong-kind case before anything is queued.
    ComponentVisual* o = Component::TryCast<ComponentVisual>(object);
    ComponentVisual* f = Component::TryCast<ComponentVisual>(from);
    ComponentVisual* t = Component::TryCast<ComponentVisual>(to);
    if (o == nullptr || f == nullptr || t == nullptr)
        return 2;
    Action::AddAction(o, f, t, time, Action::Callable(), true);
    return 0;
}

unsigned int SendToComponentCallback(Component*, Component* object, Component* target, float time)
{
    ComponentVisual* o = Component::TryCast<ComponentVisual>(object);
    ComponentVisual* t = Component::TryCast<ComponentVisual>(target);
    if (o == nullptr || t == nullptr)
        return 2;
    Action::AddFollowAction(o, t, time, Action::Callable());
    return 0;
}

// Being visual is required of both sides, as Action works on ComponentVisual pointers. The unnamed
// first parameter, which these callbacks share, is not used.
unsigned int MakeComponentChildOfCallback(Component*, Component* object, Component* parent)
{
    ComponentVisual* o = Component::TryCast<ComponentVisual>(object);
    ComponentVisual* p = Component::TryCast<ComponentVisual>(parent);
    if (o == nullptr || p == nullptr)
        return 2;
    Action::AddMakeChildAction(o, p);
    return 0;
}

// Takes any kind of component, so there is no cast to ComponentVisual. It also answers 2 when no
// interface is running, since the manager holds the deletion until the frame ends and a script may
// still be using the target now.
unsigned int MarkComponentForDeleteCallback(Component*, Component* target)
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (target == nullptr || manager == nullptr)
        return 2;
    manager->MarkComponentForDelete(target);
    return 0;
}

// A missing target is passed over and the answer is still 0, so the script carries on, unlike the
// callbacks above that end it.
unsigned int ScrubToZeroCallback(Component*, Component* target, bool recursive)
{
    if (target != nullptr)
        target->AnimationScrubToZero(recursive);
    return 0;
}

// Settles who owns the callback. When the manager accepts it, the pointer stays with the manager;
// when it refuses, the object is still ours and is freed here. Calling this again for a registered
// name therefore neither leaks nor replaces the first callback.
template <typename Callback>
void AddCallback(UserInterfaceManager& manager, Callback* callback)
{
    // A name taken already (a second start-up) keeps the first.
    if (!manager.AddUICallback(callback))
        delete callback;
}
} // namespace

// False means that no interface was running and nothing was registered. True means the callbacks
// were offered, even if their names were already taken, so a repeated call also succeeds.
bool RegisterScreensCallbacks()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return false;
    // The template arguments list what the script passes, which is the function's parameters
    // without the leading Component pointer: AddActionCallback takes five, so four are named here.
    // The two lists must be changed together.
    AddCallback(*manager, new UICallbackCustom<Component*, Component*, Component*, float>(
                              AsciiString("AddAction"), &AddActionCallback,
                              "Flies a component from one component to another along a curve"));
    AddCallback(*manager, new UICallbackCustom<Component*, Component*, float>(
                              AsciiString("SendToComponent"), &SendToComponentCallback,
                              "Flies a component to a target, following it as it moves"));
    AddCallback(*manager, new UICallbackCustom<Component*, Component*>(
                              AsciiString("MakeComponentChildOf"), &MakeComponentChildOfCallback,
                              "Moves a component under a new parent without moving it on screen"));
    AddCallback(*manager, new UICallbackCustom<Component*>(AsciiString("MarkComponentForDelete"),
                                                           &MarkComponentForDeleteCallback,
                                                           "Deletes a component once the frame is over"));
    AddCallback(*manager, new UICallbackCustom<Component*, bool>(AsciiString("KQVAnimationScrubToZero"),
                                                                 &ScrubToZeroCallback,
                                                                 "Scrubs a component's animations to their start"));
    return true;
}

// --- Paths ------------------------------------------------------------------------------------

ScreensInterface::Kept& ScreensInterface::Keep(const char* path)
{
    // A linear search by text is enough for a list capped at 256 entries. Comparing against the
    // inline text means a path already kept is found without building a string.
    for (Kept& kept : m_paths)
    {
        if (std::strcmp(kept.text, path) == 0)
            return kept;
    }
    const size_t length = std::strlen(path);
    // A text of 127 characters still fits with its terminator in the 128-byte buffer; one of 128
    // does not and takes the spare.
    if (m_paths.size() >= c_keptPathLimit || length >= Kept::c_textSize)
    {
        // The spare is one static entry rewritten by each call that lands here, so the returned
        // reference holds good only until the next such call. Use it at once and do not store it.
        static Kept s_spare;
        std::snprintf(s_spare.text, sizeof s_spare.text, "%s", path);
        // The bound path is made from the full argument, so a long path still resolves correctly
        // even though the text copy above is cut to fit.
        s_spare.path = UIComponentPath(path);
        // Marked as reported beforehand because the entry is rebuilt on each use: it cannot
        // remember an earlier miss, and a path asked for in each frame would otherwise be logged
        // in each frame.
        s_spare.reported = true;
        return s_spare;
    }
    // Room for the whole limit is taken with the first path. The list does not grow past that, so
    // emplace_back never moves the entries, and references handed out earlier stay valid while
    // further paths are added.
    if (m_paths.capacity() < c_keptPathLimit)
        m_paths.reserve(c_keptPathLimit);
    Kept& kept = m_paths.emplace_back();
    // The extra byte copies the terminator; the length test above guarantees that it fits.
    std::memcpy(kept.text, path, length + 1);
    kept.path = UIComponentPath(path);
    return kept;
}

// The flag belongs to the path and not to the reason: once a path has been logged for one cause, a
// later miss for another cause stays silent, and nothing here clears the flag if the component
// appears in between.
void ScreensInterface::ReportMiss(Kept& kept, const char* why)
{
    if (kept.reported)
        return;
    kept.reported = true;
    // Formatted in place: the first miss often comes in a run's frame (the first coin's counter).
    char line[Kept::c_textSize + 64];
    // The longest reason in use has 18 characters, the fixed wording 15 and the kept text at most
    // 127, which makes 160 and fits the 192 bytes. A longer reason would be cut by snprintf and
    // not overrun the buffer.
    std::snprintf(line, sizeof(line), "Screens: %s at \"%s\"", why, kept.text);
    PlatformLog(line);
}

// The entry is kept but the component is asked for anew on each call, so a path that found nothing
// before its screen was loaded can succeed later. A quiet miss does not set the reported flag, so
// the first miss that is not quiet still gets logged. The pointer is for immediate use.
Component* ScreensInterface::Resolve(const char* path, bool quiet)
{
    if (path == nullptr)
        return nullptr;
    Kept& kept = Keep(path);
    Component* component = kept.path.get();
    if (component == nullptr && !quiet)
        ReportMiss(kept, "no component");
    return component;
}

// --- The run's questions ----------------------------------------------------------------------

// The mask is made with the screens, before the game starts: a lock may come at any time.
ScreensInterface::ScreensInterface() : m_loadingMask(std::make_unique<LoadingMaskUIScreen>()) {}
// Defined here because the header only forward-declares the screen classes: unique_ptr needs the
// complete types to delete them, and those are included in this file.
ScreensInterface::~ScreensInterface() = default;

// --- The run's screens and the HUD ----------------------------------------------------------------

AchievementBanner* ScreensInterface::CreateAchievementBanner(const std::string& name, int score,
                                                             const SmartPtr<Texture2D>& icon)
{
    // The notification class shares one game pointer, filled in before the first banner is built
    // and left alone afterwards. The new banner is not kept here; the caller receives it to look
    // after.
    if (AchievementNotification::s_game == nullptr)
        AchievementNotification::s_game = GameContext::GetInstance();
    return new AchievementNotification(name, score, icon);
}

// The level is remembered along with the screen so that DestroyInGameScreen can tell whose screen
// it is. A second call replaces the first screen and its level.
void ScreensInterface::CreateInGameScreen(Level& level)
{
    m_inGame = std::make_unique<InGameScreen>(level);
    m_inGameLevel = &level;
}

// Works only for the level that made the current screen. If level A creates one and level B then
// creates another, destroying A is ignored and B's screen stays. The screen is unloaded before it
// is freed, and the level pointer is cleared so that it cannot dangle.
void ScreensInterface::DestroyInGameScreen(Level& level)
{
    if (m_inGameLevel != &level)
        return;
    if (m_inGame)
        m_inGame->Unload();
    m_inGame.reset();
    m_inGameLevel = nullptr;
}

// Begins the build ahead of the run; ShowInGameScreen then finishes whatever is still undone. A
// screen already loaded is left as it is.
void ScreensInterface::PrepareInGameScreen()
{
    if (m_inGame && !m_inGame->IsLoaded())
        m_inGame->Load(false, true);
}

// The order matters: pending builds are finished first, then the screen is loaded and displayed,
// then the parts that depend on the kind of run are set, and last the screen is updated within
// this same frame. Components under .InGame can be found only once the screen is there.
void ScreensInterface::ShowInGameScreen(GameContext& game)
{
    if (!m_inGame)
        return;
    m_tutorialAnchorShown = false;
    // A build started behind the fade is taken over where it stands: waiting for the worker costs
    // the run's first frame only what the fade's frames left undone.
    if (!m_inGame->IsLoaded())
        if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
            manager->FinishScreenLoad(m_inGame->GetId());
    // So is the end screen's, built beside it: its announcement must not wait for a frame of the run.
    if (m_endRunScreen != nullptr && !m_endRunScreen->IsLoaded())
        if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
            manager->FinishScreenLoad(m_endRunScreen->GetId());
    m_inGame->Load(true, false);
    m_inGame->Display();
    // A failed load is logged under the path .InGame and the rest still runs. It shares that
    // path's single report, so a miss already logged for .InGame keeps this one quiet.
    if (!m_inGame->IsLoaded())
        ReportMiss(Keep(".InGame"), "no screen");
    if (game.IsEventRun())
        m_inGame->ShowEventBanner(game);
    else
        m_inGame->ShowClassicSprint(game);
    // Joined once and kept for later runs. Resolve takes the joined text, which gives this path an
    // entry in the kept list like any other.
    static const UIComponentPath s_eventIcon =
        UIComponentPath(".InGame") + UIComponentPath("@HUDOffsetAnchor") + UIComponentPath("@ScoreHUDEventIcon");
    if (Component* icon = Resolve(s_eventIcon.c_str()))
        icon->SetEnabled(game.IsEventRun());
    SmartPtr<Lattice::DataSource>& source = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("InGame"));
    Lattice::DataSourceModifier root = source->GetModifier();
    root["HUDBucketType"] = Json::Value(game.IsEventRun() ? "bucket_score_event.png" : "bucket_score_classic.png");
    root["ToastMedalNew"] = Json::Value("");
    root["ToastMedalPrevious"] = Json::Value("");
    // The run starts in a frame whose interface update has gone by: the screen is brought into
    // this frame, with room for every part of it, so that what its first show and draw make is
    // the start's and the run's own frames make nothing.
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->UpdateScreenNow(m_inGame->GetScreenPtr());
}

void ScreensInterface::UpdateInGameScreen(GameContext& game)
{
    if (!m_inGame || !m_inGame->IsLoaded())
        return;
    m_inGame->UpdateScreen(game);
    // The anchor is looked up until it is found and then enabled once per show, as
    // ShowInGameScreen resets the flag. The lookup is quiet because a miss here simply means
    // trying again at the next update.
    if (!m_tutorialAnchorShown && m_inGameLevel != nullptr && m_inGameLevel->IsTutorial())
    {
        if (Component* anchor = Resolve(".InGame@HUDOffsetAnchor", true))
        {
            anchor->SetEnabled(true);
            m_tutorialAnchorShown = true;
        }
    }
}

// Unloads the content but keeps the object and its level, so PrepareInGameScreen or
// ShowInGameScreen can load it again without a new CreateInGameScreen.
void ScreensInterface::UnloadInGameScreen()
{
    if (m_inGame)
        m_inGame->Unload();
}

void ScreensInterface::OnBuyAmmoPaid(GameContext& game)
{
    if (m_inGame)
        m_inGame->OnBuyAmmoPressed(game);
}

// The tests run from left to right, so the trigger text is turned into a string only once a loaded
// screen and a non-null name are certain. False covers those failures as well as the screen's own
// refusal.
bool ScreensInterface::InvokeInGameTrigger(const char* trigger)
{
    return m_inGame && m_inGame->IsLoaded() && trigger != nullptr && m_inGame->InvokeCodeTrigger(AsciiString(trigger));
}

// Makes the HUD on first need, so this never returns a null reference. ClearHUD, UpdateHUD,
// DrawHUD and ResetHUD test the pointer instead and do not create one.
HUD& ScreensInterface::GetHUD()
{
    if (!m_hud)
        m_hud = std::make_unique<HUD>();
    return *m_hud;
}

void ScreensInterface::StartHUD()
{
    HUD& hud = GetHUD();
    hud.Add(new HUDElement_Weapon(hud));
    hud.m_updateEnabled = true;
    hud.m_drawEnabled = true;
}

// Empties the HUD and switches it off but keeps the object, so a reference taken from GetHUD
// remains valid. StartHUD switches both flags on again.
void ScreensInterface::ClearHUD()
{
    if (!m_hud)
        return;
    m_hud->Clear();
    m_hud->m_updateEnabled = false;
    m_hud->m_drawEnabled = false;
}

void ScreensInterface::UpdateHUD(GameContext& game)
{
    if (m_hud)
        m_hud->Update(game);
}

void ScreensInterface::DrawHUD(GameContext& game)
{
    if (m_hud)
        m_hud->Draw(game);
}

void ScreensInterface::ResetHUD()
{
    if (m_hud)
        m_hud->Reset();
}

// Touches updating alone: with false the HUD stands still but goes on being drawn. It goes through
// GetHUD, so the setting is held even if it comes before StartHUD, which then turns updating on.
void ScreensInterface::SetHUDUpdateEnabled(bool enabled)
{
    GetHUD().m_updateEnabled = enabled;
}

void ScreensInterface::CreateSplashScreens()
{
    m_splash = std::make_unique<SplashScreens>();
}

// True means the splash is over, which includes there being none, so a caller may keep asking. The
// title screen is displayed once, before the splash's own update, and needs the menu to be
// declared. When the splash finishes, the title's transition plays, the event fires and the splash
// is freed, in that order.
bool ScreensInterface::UpdateSplashScreens(GameContext& game)
{
    if (!m_splash)
        return true;
    if (m_menuDeclared && !m_titleDisplayed)
    {
        m_titleDisplayed = true;
        Singleton<MainMenu>::Create()->DisplayTitleScreen();
    }
    if (!m_splash->Update(game))
        return false;
    // The title screen was loaded beneath the splash; the services hear the menu has been reached.
    PlayComponentAnimation(".TitleScreen", "transitionIn", false);
    Event("OnMainMenu").Trigger();
    m_splash.reset();
    return true;
}

bool ScreensInterface::IsSplashHolding()
{
    return m_splash != nullptr && m_splash->IsHolding();
}

// The answer tells the caller whether a splash took this frame's drawing; false leaves the frame
// to others.
bool ScreensInterface::DrawSplashScreens(GameContext& game)
{
    if (!m_splash)
        return false;
    m_splash->Draw(game);
    return true;
}

void ScreensInterface::DestroySplashScreens()
{
    m_splash.reset();
}

// --- The frame's own screens ---------------------------------------------------------------------

void ScreensInterface::CreatePauseScreen()
{
    if (m_pauseScreen == nullptr)
        m_pauseScreen = std::make_unique<PauseScreen>();
}

void ScreensInterface::DisplayPauseScreen()
{
    if (m_pauseScreen != nullptr)
        m_pauseScreen->Display();
}

void ScreensInterface::ClosePauseMenu()
{
    if (m_pauseScreen != nullptr)
        m_pauseScreen->ClosePauseMenu();
}

void ScreensInterface::SetPauseScreenLayer(int layer)
{
    if (m_pauseScreen != nullptr)
        m_pauseScreen->SetLayer(layer);
}

// No null test is needed here or in HideLoadingMask, as the constructor makes the mask and nothing
// in this class releases it.
void ScreensInterface::ShowLoadingMask()
{
    m_loadingMask->Display();
}

void ScreensInterface::HideLoadingMask()
{
    m_loadingMask->UnloadTransitionOut();
}

// The leading colons in the body choose the free function of the same name. Without them the
// method would call itself without end; the same goes for RejectCallback.
void ScreensInterface::AcceptCallback(int button)
{
    ::AcceptCallback(button);
}

void ScreensInterface::RejectCallback(int button)
{
    ::RejectCallback(button);
}

void ScreensInterface::PlayComponentAnimation(const char* path, const char* animation, bool)
{
    // How often an animation repeats is the screen's to say: the flag names the looping ones.
    if (Component* component = Resolve(path))
        component->PlayAnimation(AsciiString(animation), true);
}

void ScreensInterface::StopComponentAnimation(const char* path, const char* animation)
{
    if (Component* component = Resolve(path))
        component->StopAnimation(AsciiString(animation), true);
}

// A missing component counts as not playing, so a caller waiting for an animation to end is not
// held up by a wrong path; the miss is logged.
bool ScreensInterface::IsComponentAnimationPlaying(const char* path, const char* animation)
{
    Component* component = Resolve(path);
    return component != nullptr && component->IsAnimationPlaying(AsciiString(animation), true);
}

bool ScreensInterface::HasComponent(const char* path)
{
    return Resolve(path, true) != nullptr;
}

bool ScreensInterface::IsComponentEnabled(const char* path)
{
    Component* component = Resolve(path);
    return component != nullptr && component->IsEnabled();
}

void ScreensInterface::EnableComponent(const char* path)
{
    if (Component* component = Resolve(path))
        component->SetEnabled(true);
}

// Both ends must be visual components, otherwise nothing moves. Each path is resolved and used
// before the next lookup, so even two paths served by the spare entry do not disturb each other.
void ScreensInterface::MoveComponentToAnchor(const char* path, const char* anchorPath)
{
    ComponentVisual* component = Component::TryCast<ComponentVisual>(Resolve(path));
    ComponentVisual* anchor = Component::TryCast<ComponentVisual>(Resolve(anchorPath));
    if (component == nullptr || anchor == nullptr)
        return;
    component->SetAbsolutePosition(anchor->GetAbsolutePosition());
    // A step of zero seconds lets the component take up its new position now instead of at its
    // next regular update. The colour that follows has all four channels at 255.
    component->Update(0.0f);
    component->SetColour(Colour(0xFFFFFFFFu));
}

void ScreensInterface::FireComponentTrigger(const char* path, const char* trigger)
{
    if (Component* component = Resolve(path))
        component->InvokeCodeTrigger(AsciiString(trigger));
}

// The anchor path is relative to the menu: @Slot becomes .MainMenu@Slot. The typed lookup gives
// null both for no component and for one of another kind, so the two share one message. False
// tells the caller that the actor was not bound.
bool ScreensInterface::BindMenuActor(const char* anchorPath, Actor* actor)
{
    if (anchorPath == nullptr)
        return false;
    const std::string full = std::string(MenuScreenPath()._GetPtr()) + anchorPath;
    Kept& kept = Keep(full.c_str());
    ComponentActor* anchor = kept.path.getAs<ComponentActor>();
    if (anchor == nullptr)
    {
        ReportMiss(kept, "no actor component");
        return false;
    }
    anchor->SetActor(actor);
    return true;
}

void ScreensInterface::ShowActorInComponent(const char* path, Actor* actor, int trail)
{
    if (path == nullptr)
        return;
    Kept& kept = Keep(path);
    ComponentActor* anchor = kept.path.getAs<ComponentActor>();
    if (anchor == nullptr)
    {
        ReportMiss(kept, "no actor component");
        return;
    }
    anchor->SetActor(actor);
    static const AsciiString s_trail("Trail");
    // A negative value leaves the trail child as it is, 1 shows it, and 0 or anything above 1
    // hides it. An anchor without such a child is accepted silently.
    if (trail >= 0)
    {
        if (Component* child = anchor->FindChildComponent(s_trail))
            child->SetEnabled(trail == 1);
    }
}

void ScreensInterface::RegisterScriptCallbacks()
{
    if (!RegisterScreensCallbacks())
        PlatformLog("Screens: no interface runs for the screens' script callbacks");
}

void ScreensInterface::UpdateActions()
{
    Action::UpdateAll();
}

// --- The run's screens ------------------------------------------------------------------------------

void ScreensInterface::CreateEndRunScreen(Level& level)
{
    m_endRunScreen = std::make_unique<EndRunScreen>(level);
    m_endRunLevel = &level;
}

void ScreensInterface::DestroyEndRunScreen(Level& level)
{
    // Only the level that made the screen takes it away (a test's second level leaves it be).
    if (m_endRunLevel != &level)
        return;
    if (m_endRunScreen != nullptr)
        m_endRunScreen->Unload();
    m_endRunScreen.reset();
    m_endRunLevel = nullptr;
}

void ScreensInterface::PrepareEndRunScreen()
{
    if (m_endRunScreen != nullptr)
        m_endRunScreen->Prepare();
}

// Needs CreateEndRunScreen first. Load and BeforeShow must stay ahead of Display.
void ScreensInterface::DisplayEndRunScreen()
{
    if (m_endRunScreen == nullptr)
        return;
    // Bound first, so that the death's work sees the screen before it shows, as a build here did.
    m_endRunScreen->Load(false, false);
    m_endRunScreen->BeforeShow();
    m_endRunScreen->Display();
}

void ScreensInterface::UnloadEndRunScreen()
{
    if (m_endRunScreen != nullptr)
        m_endRunScreen->Unload();
}

void ScreensInterface::UpdateEndRunScreen(GameContext& game)
{
    if (m_endRunScreen != nullptr)
        m_endRunScreen->Update(game);
}

// Unlike InvokeInGameTrigger, this does not ask whether the screen is loaded; it passes the
// trigger on and returns the screen's own answer.
bool ScreensInterface::InvokeEndRunTrigger(const char* trigger)
{
    return m_endRunScreen != nullptr && trigger != nullptr && m_endRunScreen->InvokeCodeTrigger(AsciiString(trigger));
}

bool ScreensInterface::PlayEndRunCollect()
{
    return m_endRunScreen != nullptr && m_endRunScreen->PlayCollect();
}

void ScreensInterface::DisableComponent(const char* path)
{
    if (Component* component = Resolve(path))
        component->SetEnabled(false);
}

// --- The main menu --------------------------------------------------------------------------------

namespace
{
// The gate for the menu calls below. Create makes the menu if there is none, so it must not be
// reached before the state is declared; until then callers get null and skip their work.
MainMenu* DeclaredMenu(bool declared)
{
    return declared ? Singleton<MainMenu>::Create() : nullptr;
}
} // namespace

// The key reaches the menu only while the game is in the main menu state, so a press during a run
// does not act on a menu that is merely declared.
void ScreensInterface::BackButtonPressed()
{
    GameContext* game = GameContext::GetInstance();
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared);
        menu != nullptr && game != nullptr && game->GetCurrentState() == GameContext::StateMainMenu)
        menu->BackButton();
}

bool ScreensInterface::AreEffectsReady()
{
    // Without the menu nothing holds the effects back.
    return !m_menuDeclared || Singleton<MainMenu>::Create()->AreEffectsReady();
}

// One way: nothing in this class sets the flag back. From here on menu calls may create the menu,
// and AreEffectsReady starts to ask it instead of answering true.
void ScreensInterface::DeclareMainMenuState()
{
    m_menuDeclared = true;
    TaskManager::DeclareState<MainMenu>(GameContext::StateMainMenu);
}

void ScreensInterface::LoadMainMenuContent(GameContext& game)
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->LoadContent(game);
}

void ScreensInterface::LoadTitleScreen()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->LoadTitleScreen();
}

// Writes a static member, so it needs neither the declared flag nor a menu object.
void ScreensInterface::ClearMainMenuAction()
{
    MainMenu::mainMenuAction = 0;
}

void ScreensInterface::UnloadMainMenuContent()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->UnloadContent();
}

void ScreensInterface::ChangeBackground()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->ChangeBackground();
}

void ScreensInterface::RunLeft(bool newClassicBest, int powerUpFailures)
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->RunLeft(newClassicBest, powerUpFailures);
}

void ScreensInterface::ShowSyncStarted()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->ShowSyncStarted();
}

void ScreensInterface::ShowSyncComplete()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->ShowSyncComplete();
}

void ScreensInterface::ShowSyncFailed()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->ShowSyncFailed();
}

void ScreensInterface::OnAccountChanged()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->OnAccountChanged();
}

void ScreensInterface::DisplayClassicOrEventLeaderboard()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->DisplayClassicOrEventLeaderboard();
}

void ScreensInterface::ScrollToLatestEvent()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->ScrollToLatestEvent();
}

void ScreensInterface::RefreshEventPages()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->RefreshEventPages();
}

// The daily events' goals reach the tutorial's texts whenever the ladder is read, before the menu
// may have made the tutorial: it is made for them.
void ScreensInterface::SetTutorialToken(const char* placeholder, const std::string& text)
{
    if (placeholder != nullptr)
        Singleton<Tutorial>::Create()->m_tokens[placeholder] = text;
}

// The tutorial is made with the menu's content; a prompt asked for before then waits for nothing.
void ScreensInterface::ShowTutorialStep(const char* step)
{
    if (step != nullptr)
        Singleton<Tutorial>::Create()->ShowStep(step);
}

// Hiding, clearing and updating act on an existing tutorial and do not make one, in contrast to
// SetTutorialToken and ShowTutorialStep.
void ScreensInterface::HideTutorial()
{
    if (Singleton<Tutorial>::Exists())
        Singleton<Tutorial>::instance->HideTutorial();
}

void ScreensInterface::ClearTutorialFlag()
{
    if (Singleton<Tutorial>::Exists())
        Singleton<Tutorial>::instance->ClearTutorialFlag();
}

void ScreensInterface::UpdateTutorial(float dt)
{
    if (Singleton<Tutorial>::Exists())
        Singleton<Tutorial>::instance->Update(dt);
}

// The popup query is static and could be called without an object; the Exists test makes the
// answer false until a tutorial has been made.
bool ScreensInterface::IsLessonShowing()
{
    return Singleton<Tutorial>::Exists() && Tutorial::IsRufusPopupUp();
}

void ScreensInterface::OnShowMainMenu()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->OnShowMainMenu();
}

void ScreensInterface::InitNewsService()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->InitNewsService();
}

void ScreensInterface::UpdateRufusScreen()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->UpdateRufusScreen();
}

void ScreensInterface::SuppressMainMenuBack()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->SuppressBack();
}

bool ScreensInterface::IsMainMenuGiftAllowed()
{
    const MainMenu* menu = DeclaredMenu(m_menuDeclared);
    return menu != nullptr && menu->IsGiftAllowed();
}

void ScreensInterface::ClearMainMenuGiftAllowed()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->ClearGiftAllowed();
}

void ScreensInterface::BuyCharacter(int storeIndex)
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->BuyCharacter(storeIndex);
}

void ScreensInterface::UpdateWeaponList()
{
    if (MainMenu* menu = DeclaredMenu(m_menuDeclared))
        menu->UpdateWeaponList();
}

// Gives 0 when the menu is not declared or the item id is null, so the id passed on to the menu is
// never null.
int ScreensInterface::GetWeaponPrice(const char* itemId)
{
    MainMenu* menu = DeclaredMenu(m_menuDeclared);
    return menu != nullptr && itemId != nullptr ? menu->GetWeaponPrice(itemId) : 0;
}

// --- Start-up -----------------------------------------------------------------------------------

void ScreensInstall()
{
    // Built on the first call and alive until the program exits, so the pointer handed out below
    // does not dangle while the game runs. A further call installs the same object again.
    static ScreensInterface s_screens;
    SetGameScreens(&s_screens);
    // The lambda captures nothing and looks the tutorial up for each line, so it may be set before
    // a tutorial exists; lines arriving until then are dropped.
    InventoryItemsManager::SetChangeNotes(
        [](const std::string& line)
        {
            if (Singleton<Tutorial>::Exists())
                Singleton<Tutorial>::instance->AddExtraData(line);
        });
}

void ScreensRegisterComponentBuilders()
{
    const UIComponentTypeInfo* types[] = {&Kelm::ComponentCappedSprite::TypeInfo, &ComponentButtonPush::TypeInfo,
                                          &ComponentActor::TypeInfo, &ComponentRollingText::TypeInfo,
                                          &ComponentParticleEmitter::TypeInfo, &ComponentArc::TypeInfo,
                                          &ComponentMeshOutline::TypeInfo,
                                          // The web image, and the video player (named so that the
                                          // program links it).
                                          &ComponentHTTPImage::TypeInfo, &ComponentVideoPlayer::TypeInfo};
    // The lock is held across the whole loop, so another thread using the same lock sees either
    // none or all of these registrations. Enter and Leave are paired by hand: an early return
    // added between them would leave it locked.
    CriticalSection& lock = GameCore::Internal::GetCriticalSection();
    lock.Enter();
    for (const UIComponentTypeInfo* type : types)
        type->GetBuilder()->Register();
    lock.Leave();
}

// --- The older immediate-mode states ---------------------------------------------------------------

void ScreensInterface::DeclareLegacyStates()
{
    TaskManager::RegisterState<EndScreen>(GameContext::StateEndScreen);
    TaskManager::RegisterState<About>(GameContext::StateAbout);
    TaskManager::RegisterState<Statistics>(GameContext::StateStatistics);
}

// Of the three states registered above, EndScreen alone has content loaded here. The calls are
// static, so no state object is needed, and UnloadLegacyContent is the counterpart.
void ScreensInterface::LoadLegacyContent()
{
    EndScreen::LoadContent();
}

void ScreensInterface::UnloadLegacyContent()
{
    EndScreen::UnloadContent();
}

/*
 * Runs the pause menu from the moment its screen is bound until a button closes it. Binding hooks
 * up the two buttons and then adjusts the in-game screen behind the menu. Either button first
 * tells the game what comes next, then goes through the shared closing path. What opening found,
 * an event run or a buy button being hidden, is remembered in flags so that closing undoes only
 * what applies.
 */
#include "game/screens/pause_screen.h"

#include "engine/ui/core/ui_animation_time.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/game_context.h"

#include <utility>

using namespace Plinth;

namespace
{
// The animations of the in-game screen that the menu plays.
const AsciiString& BannerOut()
{
    static const AsciiString s_name("bannerOut");
    return s_name;
}
const AsciiString& BannerIn()
{
    static const AsciiString s_name("bannerIn");
    return s_name;
}
const AsciiString& FadeOut()
{
    static const AsciiString s_name("fade_out");
    return s_name;
}
const AsciiString& HideBuyButton()
{
    static const AsciiString s_name("HideBuyButton");
    return s_name;
}
} // namespace

PauseScreen::PauseScreen(GameContext* game) : UIScreen(AsciiString(c_screenName)), m_game(game) {}

PauseScreen::~PauseScreen() = default;

GameContext* PauseScreen::Game() const
{
    return m_game != nullptr ? m_game : GameContext::GetInstance();
}

void PauseScreen::Update(float)
{
    // The screen pointer may be null while nothing is bound; the stored layer then waits until a
    // screen is there to take it.
    ComponentScreen* screen = GetScreenPtr();
    if (screen != nullptr && screen->GetLayer() != m_layer)
        screen->SetLayer(m_layer);
}

void PauseScreen::SetLayer(int32_t layer)
{
    // Stored first, since Update copies the stored value: SetLayer(8) on a bound screen moves it
    // to 8 at once.
    m_layer = layer;
    Update(0.0f);
}


void PauseScreen::OnScreenPtrBound()
{
    using Handler = void (PauseScreen::*)(ComponentTrigger*, Component*);
    const std::pair<const char*, Handler> bindings[] = {{"ResumeButtonPressed", &PauseScreen::OnResumePressed},
                                                        {"QuitButtonPressed", &PauseScreen::OnQuitPressed}};
    for (const auto& [id, handler] : bindings)
    {
        if (ComponentTrigger* trigger = GetCodeTrigger(AsciiString(id)))
            trigger->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(this, handler));
    }
    Opened();
}

void PauseScreen::Opened()
{
    GameContext* game = Game();
    if (game != nullptr)
        game->SetPauseMenuReady(true);
    // The run's own picture fades under the menu, its banner gone at once.
    if (Component* inGame = m_inGame.get())
    {
        inGame->AnimationJumpToEnd(BannerOut(), true);
        inGame->PlayAnimation(FadeOut(), true);
    }
    // Kept for the closing, which sends the banner out by this flag and not by asking the game
    // again.
    m_eventRun = game != nullptr && game->IsEventRun();
    if (m_eventRun)
    {
        if (Component* banner = m_eventBanner.get())
        {
            banner->SetEnabled(true);
            banner->PlayAnimation(BannerIn(), true);
        }
    }
    // A buy button on its way out waits behind the menu and goes on once it closes.
    if (Component* buy = m_buyButton.get())
    {
        // Asked before the stop below, which would otherwise make the answer false and lose the
        // hiding.
        m_buyButtonHiding = buy->IsAnimationPlaying(HideBuyButton(), true);
        buy->StopAnimation(HideBuyButton(), true);
    }
    // Gives the newly bound screen the stored layer now, without waiting for the next update.
    Update(0.0f);
}

void PauseScreen::OnScreenPtrUnbound() {}

void PauseScreen::OnResumePressed(ComponentTrigger*, Component*)
{
    ResumeGame();
}

void PauseScreen::OnQuitPressed(ComponentTrigger*, Component*)
{
    QuitGame();
}

void PauseScreen::ResumeGame()
{
    if (GameContext* game = Game())
        game->StartResumeCountdown();
    ClosePauseMenu();
}

void PauseScreen::QuitGame()
{
    if (GameContext* game = Game())
        game->SetPauseStep(GameContext::PauseExitRun);
    ClosePauseMenu();
}

void PauseScreen::ClosePauseMenu()
{
    if (Component* barrier = m_barrier.get())
        barrier->SetEnabled(false);
    if (Component* button = m_continueButton.get())
        button->SetEnabled(false);
    if (m_eventRun)
    {
        if (Component* banner = m_eventBanner.get())
            banner->PlayAnimation(BannerOut(), true);
    }
    UnloadTransitionOut();
    if (m_buyButtonHiding)
    {
        // Picks up at a fixed 200 ms, not at the point where opening stopped it.
        if (Component* buy = m_buyButton.get())
            buy->PlayAnimationFromTo(HideBuyButton(), UIAnimationTime::FromMillis(200),
                                     UIAnimationTime::Infinity, true);
        // Cleared even when the button is gone, so a second close does not play the hiding again.
        m_buyButtonHiding = false;
    }
    if (GameContext* game = Game())
        game->SetPauseMenuReady(false);
    // Only the stored value changes here; a screen still bound takes it at the next Update.
    m_layer = c_defaultLayer;
}

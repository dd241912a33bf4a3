/*
 * Connects the title screen's three code triggers to the main menu and the settings, and hands
 * over when the screen goes. Binding looks the triggers up by name from a table of member
 * handlers, which forward to m_menu or to the current UserInterfaceManager. Unbinding drops the
 * splash sprite sheet, shows the main menu and then asks the dashboard service, if there is one,
 * for its sign-in display. The menu is held by reference, so it must outlive this screen.
 */
#include "game/screens/title_screen.h"

#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/ui_event_base.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/screens/main_menu.h"
#include "game/screens/settings_screen.h"

using namespace Plinth;

TitleScreen::TitleScreen(MainMenu& menu) : UIScreen(AsciiString("TitleScreen")), m_menu(menu) {}

TitleScreen::~TitleScreen() = default;

void TitleScreen::OnScreenPtrBound()
{
    using Handler = void (TitleScreen::*)(ComponentTrigger*, Component*);
    struct Binding
    {
        const char* trigger;
        Handler handler;
    };
    const Binding bindings[] = {{"TitleWillTransitionOut", &TitleScreen::OnTitleWillTransitionOut},
                                {"SettingsPressed", &TitleScreen::OnSettingsPressed},
                                {"SignInPressed", &TitleScreen::OnSignInPressed}};
    for (const Binding& binding : bindings)
    {
        // A trigger that the screen lacks is skipped, and the other bindings still take effect.
        if (ComponentTrigger* trigger = GetCodeTrigger(AsciiString(binding.trigger)))
            trigger->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(this, binding.handler));
    }
}

void TitleScreen::OnScreenPtrUnbound()
{
    Kelm::SpriteFrameCache* cache = Singleton<Kelm::SpriteFrameCache>::Create();
    const uint32_t sheet = cache->getSpriteSheetHandle(AsciiString("spritesheets/ui_splash.plist"));
    if (cache->IsSheetLoaded(sheet))
        cache->removeSpritesheet(sheet);
    m_menu.OnShowMainMenu();
    if (IDashboardService* dashboard =
            ServiceManager::GetInstance()->GetService<IDashboardService>("Provider_AerieWebview"))
        dashboard->SignInDisplay();
}

void TitleScreen::OnTitleWillTransitionOut(ComponentTrigger*, Component*)
{
    m_menu.ScrollToLatestEvent();
}

void TitleScreen::OnSettingsPressed(ComponentTrigger*, Component*)
{
    UserInterfaceManager* ui = UserInterfaceManager::GetCurrent();
    // With no current interface manager the press does nothing, BeforeShow included.
    if (ui == nullptr)
        return;
    // BeforeShow has to run ahead of DisplayScreen; without a handle the screen is displayed all
    // the same.
    if (SettingsScreen* handle = m_menu.GetSettingsScreen())
        handle->BeforeShow();
    Component* settings = ui->DisplayScreen(AsciiString("SettingsScreen"));
    // Closing the settings opened from here must not run what their removal held before.
    if (settings != nullptr)
    {
        if (UIEventBase* removed = settings->GetEvent(AsciiString("OnScreenRemoved")))
            removed->DestroyScript();
    }
}

void TitleScreen::OnSignInPressed(ComponentTrigger*, Component*)
{
    m_menu.ShowAeui();
}

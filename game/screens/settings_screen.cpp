#include "game/screens/settings_screen.h"

#include "engine/platform/platform_log.h"
#include "engine/platform/web_helpers.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/local_settings.h"
#include "game/core/settings.h"
#include "game/core/singleton.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_links.h"
#include "game/economy/notice_dialog.h"
#include "game/economy/store_manager.h"
#include "game/screens/main_menu.h"
#include "game/screens/tutorial.h"
#include "game/screens/ui_component_path.h"

#include <json/value.h>

using namespace Plinth;

namespace
{
void WriteSettingsGlobal(const char* key, const char* value)
{
    static const AsciiString s_globals("Globals");
    SmartPtr<Lattice::DataSource>& source = Lattice::DataSourceManager::GetInstance().GetSource(s_globals);
    source->GetModifier()["Settings"][key] = value;
}
} // namespace

SettingsScreen::SettingsScreen(MainMenu& menu) : PreparedScreen(AsciiString("SettingsScreen")), m_menu(menu) {}

SettingsScreen::~SettingsScreen() = default;

std::string SettingsScreen::BuildString(const char* version)
{
    return std::string("Build ") + (version != nullptr ? version : "");
}

bool SettingsScreen::IsLeaving() const
{
    const ComponentScreen* screen = GetScreenPtr();
    return screen != nullptr &&
           (screen->IsTransitioningOut() || screen->IsAnimationPlaying(AsciiString("TransitionOut"), false));
}

void SettingsScreen::OnScreenPtrBound()
{
    static const char* const s_triggers[] = {"ExitPressed",    "MusicPressed",   "AudioPressed",
                                             "NewsPressed",    "PrivacyPressed", "RestorePressed",
                                             "SupportPressed", "CreditsPressed", "AccountPressed",
                                             "ControlsPressed", "SettingsClosed"};
    for (const char* name : s_triggers)
    {
        if (ComponentTrigger* trigger = GetCodeTrigger(AsciiString(name)))
            trigger->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(this, &SettingsScreen::OnTrigger));
    }
    const GameContext* game = GameContext::GetInstance();
    static const AsciiString s_globals("Globals");
    SmartPtr<Lattice::DataSource>& source = Lattice::DataSourceManager::GetInstance().GetSource(s_globals);
    source->GetModifier()["BuildString"] = BuildString(game != nullptr ? game->GetVersionText() : "");
    WriteSettingsGlobal("MusicIcon", Settings::MUSIC_ENABLED ? "icon_music_on" : "icon_music_off");
    WriteSettingsGlobal("AudioIcon", Settings::AUDIO_ENABLED ? "icon_fx_on" : "icon_fx_off");
    // The account button signs a guest in, and lets a signed-in player manage the account.
    const User* user = ServiceManager::GetDefaultUser();
    WriteSettingsGlobal("AeuiText", user != nullptr && user->IsSignedIn() ? "MANAGE ACCOUNT" : "SIGN IN");
    // The screen opens showing the layout in force, whatever changed it meanwhile.
    BindForShow();
}

void SettingsScreen::OnTrigger(ComponentTrigger* trigger, Component*)
{
    if (trigger == nullptr)
        return;
    const std::string id = trigger->GetId()._GetPtr();
    if (id == "ExitPressed")
        OnExitPressed();
    else if (id == "MusicPressed")
        OnMusicPressed();
    else if (id == "AudioPressed")
        OnAudioPressed();
    else if (id == "ControlsPressed")
        OnControlsPressed();
    else if (id == "CreditsPressed")
        OnCreditsPressed();
    else if (id == "AccountPressed")
        OnAccountPressed();
    else if (id == "SettingsClosed")
        OnSettingsClosed();
    else if (id == "NewsPressed")
    {
        m_menu.ShowNews();
        GamePostFirstDiscoveryEvent(8192u);
    }
    else if (id == "PrivacyPressed")
    {
        // Without a browser to hand it to, the player is given the address instead.
        const std::string address = GameLinks::PrivacyPageUrl(GameOnlineSettings());
        if (!Web::OpenUrl(address.c_str()))
            ShowNoticeDialog("LinkNotOpened", "LinkNotOpenedDesc", address);
        GamePostFirstDiscoveryEvent(4096u);
    }
    else if (id == "SupportPressed")
        OnSupportPressed();
    else if (id == "RestorePressed")
        Singleton<StoreManager>::Create()->RestorePurchases({});
}

void SettingsScreen::OnExitPressed()
{
    if (ComponentScreen* screen = GetScreenPtr())
        screen->PlayAnimation(AsciiString("TransitionOut"), true);
    UnloadTransitionOut();
    m_menu.SuppressBack();
}

void SettingsScreen::OnMusicPressed()
{
    Singleton<Kelm::LocalSettings>::Create()->setBool("MUSIC_ENABLED", !Settings::MUSIC_ENABLED);
}

void SettingsScreen::OnAudioPressed()
{
    Singleton<Kelm::LocalSettings>::Create()->setBool("AUDIO_ENABLED", !Settings::AUDIO_ENABLED);
}

void SettingsScreen::OnControlsPressed()
{
    Settings::ALTERNATE_CONTROLS = Settings::ALTERNATE_CONTROLS == 0.0f ? 1.0f : 0.0f;
    ShowControlLayout();
    GamePostFirstDiscoveryEvent(0x800000u);
}

void SettingsScreen::OnScreenLoaded()
{
    ShowControlLayout();
}

void SettingsScreen::ShowControlLayout()
{
    InvokeCodeTrigger(AsciiString(Settings::ALTERNATE_CONTROLS != 0.0f ? "SetAlternateControlLayout"
                                                                       : "SetDefaultControlLayout"));
}

void SettingsScreen::OnCreditsPressed()
{
    GamePostFirstDiscoveryEvent(1024u);
    if (UserInterfaceManager* ui = UserInterfaceManager::GetCurrent())
        ui->DisplayScreen(AsciiString(CreditsScreen::c_screenName));
}

void SettingsScreen::OnAccountPressed()
{
    // The account's web view needs the online service's dashboard; without a connection the
    // player is told so, and without the dashboard the menu says it is missing. The tutorial's
    // connection prompt would wait behind these settings (no step shows over them), so its texts
    // come in the platform's dialog, which does.
    GameContext* game = GameContext::GetInstance();
    if (game != nullptr && game->CheckAndSetConnectedState())
        m_menu.ShowAeui();
    else
        ShowNoticeDialog("ConnectionError", "ConnectionErrorDesc");
}

void SettingsScreen::OnSupportPressed()
{
    // The support mail is the online service's provider's to compose; without it the player is
    // told support cannot be reached instead of the button doing nothing.
    ServiceManager* services = ServiceManager::GetInstance();
    if (services == nullptr || !services->IsProviderRegistered("Provider_Aerie"))
        ShowNoticeDialog("SupportUnavailable", "SupportUnavailableDesc");
    else
        GetGameNetwork().ComposeSupportEmail();
    GamePostFirstDiscoveryEvent(0x40000u);
}

void SettingsScreen::OnSettingsClosed()
{
    // Under the title the menu's tutorial waits for the menu.
    UIComponentPath title(".TitleScreen");
    if (MainMenu::menuLessons && title.get() == nullptr)
        Singleton<Tutorial>::Create()->DoTutorialMainScreen(0, 0, true);
}

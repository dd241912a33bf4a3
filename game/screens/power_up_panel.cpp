#include "game/screens/power_up_panel.h"

#include "engine/platform/platform_log.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/ui_callback_custom.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/singleton.h"
#include "game/economy/power_up_manager.h"
#include "game/economy/store_manager.h"

#include <string>

using namespace Plinth;

namespace
{
// The interface keeps the callback for as long as it runs, which may outlast a panel: the callback
// reaches whichever panel is alive, and with none the script stops.
PowerUpPanel* s_livePanel = nullptr;

unsigned int PowerUpTimerPressedCallback(Component* caller)
{
    return s_livePanel != nullptr ? s_livePanel->OnPowerUpTimerPressed(caller) : 2u;
}
} // namespace

PowerUpPanel::PowerUpPanel() : UIScreen(AsciiString(c_screenName))
{
    s_livePanel = this;
    UserInterfaceManager* ui = UserInterfaceManager::GetCurrent();
    if (ui == nullptr)
    {
        PlatformLog("Power-up panel: no interface runs, so no timer can be pressed");
        return;
    }
    // A second panel over the same interface finds the name taken; the first one's stays.
    auto* callback = new UICallbackCustom<>(AsciiString("PowerUpTimerPressed"), &PowerUpTimerPressedCallback, "");
    if (!ui->AddUICallback(callback))
        delete callback;
}

PowerUpPanel::~PowerUpPanel()
{
    if (s_livePanel == this)
        s_livePanel = nullptr;
}

void PowerUpPanel::Update(float)
{
    Singleton<PowerUpManager>::Create()->RefreshDataSource();
}

unsigned int PowerUpPanel::OnPowerUpTimerPressed(Component* caller)
{
    const ComponentTrigger* trigger = caller != nullptr ? Component::TryCast<ComponentTrigger>(caller) : nullptr;
    if (trigger == nullptr)
        return 2;
    Singleton<StoreManager>::Create()->ShowPurchasePowerupPrompt(trigger->GetTriggerPacket()._GetPtr());
    return 0;
}

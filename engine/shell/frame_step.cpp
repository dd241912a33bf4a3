#include "engine/shell/frame_step.h"

#include "engine/core/reporting_manager.h"
#include "engine/core/timing.h"
#include "engine/core/type_info.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/render/display_manager.h"
#include "engine/shell/plinth_app_delegate.h"
#include "engine/shell/plinth_game.h"
#include "engine/shell/system_manager.h"

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace Main
{
bool s_insidePrePostStep = false;

bool PlinthFrameStepUpdate()
{
    // An update whose frame was never rendered must not be followed by another: the game would
    // step twice for one picture.
    if (s_insidePrePostStep)
        return false;
    s_insidePrePostStep = true;

    float dt = 0.0f;
    if (!SystemManager::m_instance.Update(&dt))
        return false;

    Timing::Update();
    // The platform kits' answers arrive on the main thread, before the game looks at anything.
    Kits::PumpSandboxes();
    if (PlinthAppDelegate* application = PlinthAppDelegate::sharedInstance())
        application->deliverLocalNotifications();
    PlinthGame* game = PlinthGame::GetInstancePtr();
    game->UpdateBundleManager(dt);
    game->Update(dt);
    return true;
}

void PlinthFrameStepRender()
{
    if (!s_insidePrePostStep)
        return;
    if (SystemManager::m_instance.IsRunning())
    {
        PlinthRender(SystemManager::m_instance.GetLastStep());
        DisplayManager::GetInstance()->SwapBuffers();
        if (SystemManager::m_instance.IsRunning())
            Profiling::Internal::ReportingManager::PerformEndFrameActions();
    }
    s_insidePrePostStep = false;
}

bool IsInsideStep()
{
    return s_insidePrePostStep;
}

void PlinthRender(float dt)
{
    PlinthGame* game = PlinthGame::GetInstancePtr();
    DisplayManager* display = DisplayManager::GetInstance();
    display->BeginFrame();
    game->Draw(dt);
    display->EndFrame();
}
} // namespace Main
} // namespace Plinth

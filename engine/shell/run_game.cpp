#include "engine/shell/run_game.h"

#include "engine/core/type_info.h"
#include "engine/platform/linux/application.h"
#include "engine/shell/plinth_app_delegate.h"
#include "engine/shell/plinth_game.h"
#include "engine/shell/plinth_host_events.h"
#include "engine/shell/plinth_view_controller.h"

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
int RunGame(PlinthGame* game, int argc, char** argv, const char* programUsage)
{
    PlinthGame::SetInstance(game);
    PlinthAppDelegate delegate;
    PlinthViewController controller;
    // The view controller wakes before the host loads its view, as from an interface file.
    controller.awakeFromNib();
    PlinthHostEvents events(delegate, controller);
    return Linux::ApplicationMain(argc, argv, events, programUsage);
}
} // namespace Plinth

#include "game/core/logical_window.h"

// The workspace of the base layout until start-up measures the display.
LogicalWindowSize g_logicalWindowSize = {480.0f, 320.0f};

#pragma once

#include "engine/platform/linux/host_events.h"
#include "engine/platform/linux/view.h"

// The platform's GL view and touch record as the view controller sees them.
using PlinthView = Plinth::Linux::View;
using PlinthTouch = Plinth::Linux::Touch;

#pragma once

#include "engine/ui/widgets/ui_screen.h"

// The game's handle on "LoadingMaskScreen": a full-screen blocker with a spinner, shown while the
// game's input is locked (a purchase under way) and leaving with its transition when the lock
// ends. The screen file is all there is to it. Main thread only.
class LoadingMaskUIScreen : public Plinth::Lattice::UIScreen
{
public:
    static constexpr const char* c_screenName = "LoadingMaskScreen";

    LoadingMaskUIScreen() : UIScreen(Plinth::AsciiString(c_screenName)) {}
};


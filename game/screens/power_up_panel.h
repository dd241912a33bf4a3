#pragma once

#include "engine/ui/widgets/ui_screen.h"

namespace Plinth
{
class Component;
}

// The main menu's power-up timers ("PowerUpPanel"): each update rewrites the power-ups' data
// source, so the uses and countdowns it shows are the manager's of this frame, and a pressed timer
// (a code trigger whose "triggerPacket" names the power-up) opens the store's purchase prompt for
// it through the script callback "PowerUpTimerPressed". The menu owns it. Main thread only.
class PowerUpPanel : public Plinth::Lattice::UIScreen
{
public:
    static constexpr const char* c_screenName = "PowerUpPanel";

    PowerUpPanel();
    ~PowerUpPanel() override;

    void Update(float dt) override;
    // The script verdict: 0 the prompt was asked for, 2 (the script stops) when the caller is no
    // code trigger.
    unsigned int OnPowerUpTimerPressed(Plinth::Component* caller);
};

#pragma once

// What the tests of kits whose sandbox leaves the game for a while share: the sandboxes pumped, the
// host's alert answered, and the focus changes the sandbox asked for.

#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/linux/app_switch.h"
#include "engine/platform/linux/dialog_presenter.h"

#include <vector>

namespace Plinth
{
namespace Testing
{
// The button of the dialog up; false when none is.
inline bool PressSandboxDialog(int button)
{
    return Linux::DialogPresenter::Get().Answer(button);
}

inline void PumpSandboxesTimes(int times)
{
    for (int i = 0; i < times; ++i)
        Kits::PumpSandboxes();
}

// The focus changes asked so far, oldest first: true for away.
inline std::vector<bool> TakeAppSwitches()
{
    std::vector<bool> taken;
    for (bool away = false; Linux::TakeAppSwitch(away);)
        taken.push_back(away);
    return taken;
}
} // namespace Testing
} // namespace Plinth

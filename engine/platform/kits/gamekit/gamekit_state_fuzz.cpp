// Feeds any bytes to the game network sandbox's reader of "gamekit.json"; what it accepts must write
// back to a text it accepts again.

#include "engine/platform/kits/gamekit/gamekit_sandbox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth::Kits::GameKit;
    SandboxState state;
    if (!ParseSandboxState(std::string(reinterpret_cast<const char*>(data), size), 1767000000, state))
        return 0;
    SandboxState again;
    if (!ParseSandboxState(WriteSandboxState(state), 0, again) || again.scores.size() != state.scores.size())
        std::abort();
    return 0;
}

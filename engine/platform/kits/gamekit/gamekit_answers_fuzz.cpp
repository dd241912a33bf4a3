// Feeds any bytes to the sandbox answers' reader (--platform-sandbox) and reads its "gamekit"
// member as the game network does.

#include "engine/platform/kits/gamekit/gamekit_sandbox.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth::Kits;
    std::string error;
    SandboxAnswers::Get().Clear();
    if (SandboxAnswers::Get().Parse(std::string(reinterpret_cast<const char*>(data), size), error))
        (void)GameKit::ReadAnswers(SandboxAnswers::Get().Member("gamekit"));
    return 0;
}

// Feeds any bytes to the sandbox answers' reader and reads its "views" member as the views kit does.

#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/views/views_sandbox.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth::Kits;
    std::string error;
    SandboxAnswers::Get().Clear();
    if (SandboxAnswers::Get().Parse(std::string(reinterpret_cast<const char*>(data), size), error))
        (void)ReadViewsAnswers(SandboxAnswers::Get().Member("views"));
    return 0;
}

// Feeds any bytes to the sandbox answers' reader and reads its "location" member as the location
// kit does.

#include "engine/platform/kits/location/location_sandbox.h"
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
    {
        const LocationAnswers answers = ReadLocationAnswers(SandboxAnswers::Get().Member("location"));
        if (answers.fixEveryFrames < 1)
            __builtin_trap();
    }
    return 0;
}

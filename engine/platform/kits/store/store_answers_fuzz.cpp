// Feeds any bytes to the sandbox answers' reader and reads its "store" member as the store does.

#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/store/store_sandbox.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth::Kits;
    std::string error;
    SandboxAnswers::Get().Clear();
    if (SandboxAnswers::Get().Parse(std::string(reinterpret_cast<const char*>(data), size), error))
        (void)ReadStoreAnswers(SandboxAnswers::Get().Member("store"));
    return 0;
}

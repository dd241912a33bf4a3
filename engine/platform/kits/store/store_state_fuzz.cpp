// Feeds any bytes to the sandbox store's reader of "store.json"; what it accepts must write back
// to a text it accepts again.

#include "engine/platform/kits/store/store_sandbox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth::Kits;
    StoreState state;
    if (!ParseStoreState(std::string(reinterpret_cast<const char*>(data), size), state))
        return 0;
    StoreState again;
    if (!ParseStoreState(WriteStoreState(state), again))
        std::abort();
    return 0;
}

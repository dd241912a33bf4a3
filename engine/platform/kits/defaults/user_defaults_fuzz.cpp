// Feeds any bytes to the reader of "defaults.json".

#include "engine/platform/kits/defaults/user_defaults.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::map<std::string, int> integers;
    (void)Plinth::Kits::ParseUserDefaults(std::string(reinterpret_cast<const char*>(data), size), integers);
    return 0;
}

// Drives the stand-in economy's profile reader over any text.

#include "game/economy/economy_stand_in.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    EconomyStandIn& economy = EconomyStandIn::GetInstance();
    economy.Reset();
    if (economy.LoadProfile(text))
        economy.GetAttr("coins");
    return 0;
}

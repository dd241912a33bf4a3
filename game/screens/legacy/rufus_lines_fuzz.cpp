// Drives the hero's lines reader with arbitrary documents, then picks a line from every list for
// every cause and monster, filling the monster lines' token.

#include "game/screens/legacy/end_screen.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!EndScreen::ParseLinesText(text.data(), text.size()))
        return 0;
    size_t total = 0;
    for (int cause = 0; cause < 3; ++cause)
        for (int monster = -1; monster < 6; ++monster)
            for (uint32_t choice : {0u, 99u})
                total += EndScreen::PickLine(choice, static_cast<uint32_t>(size), cause, monster % 2 == 0, monster).size();
    return total > 0 ? 0 : 0;
}

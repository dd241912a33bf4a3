// The coin-picture reader over arbitrary bytes: lines of any length, no line ends at all, headers
// with numbers past the int range, NUL bytes.

#include "game/run/coin_patterns.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoinPatternTable table;
    ReadCoinPatterns(reinterpret_cast<const char*>(data), size, table);
    // Every stored cell comes from the input, so no table can hold more than it.
    size_t cells = 0;
    for (const auto& entry : table)
        for (const std::string& row : entry.second.rows)
            cells += row.size();
    if (cells > size)
        __builtin_trap();
    return 0;
}

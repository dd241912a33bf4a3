// The store over a catalogue made from arbitrary bytes: each line is one product, in group order
// three a group, as "<currency letter><price>|<metadata JSON>" (g gems, c coins, r real, anything
// else an unknown currency), the price read as strtod reads it (so infinities, NaN, huge and
// negative prices come too), the metadata of any shape. The rows are loaded, and the gem rate of
// both groups asked for requirements across the int range: nothing may crash or hang, and a rate
// is never negative.

#include "engine/ui/core/data_source.h"
#include "game/economy/store_manager.h"
#include "game/economy/store_screens.h"
#include "game/economy/store_test_support.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
constexpr size_t c_maxInput = 8 * 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    StoreTest::Catalogue catalogue;
    size_t at = 0;
    for (int index = 0; index < 15 && at <= text.size(); ++index)
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t bar = line.find('|');
        const std::string price = line.substr(line.empty() ? 0 : 1, bar == std::string::npos ? std::string::npos : bar - 1);
        const char kind = line.empty() ? 'g' : line[0];
        const char* currency = kind == 'g' ? "gems" : kind == 'c' ? "coins" : kind == 'r' ? "real" : "other";
        catalogue.Add(StoreManager::GroupName(index / StoreManager::c_slotCount), "P" + std::to_string(index), {"coin"},
                      bar == std::string::npos ? std::string() : line.substr(bar + 1), 1, currency,
                      std::strtod(price.c_str(), nullptr));
    }
    {
        StoreManager store;
        store.LoadStoreItems();
        for (const char* group : {"Coins", "Energy"})
        {
            for (int required : {INT_MIN, -1, 0, 1, 999, 1000, 7000, 1000000, INT_MAX})
            {
                const uint64_t packed = UIConvertGemsPromptScreen::GetScalingGemCostForCurrency(required, group);
                const int gems = int(uint32_t(packed));
                const int awarded = int(uint32_t(packed >> 32));
                if (gems < 0 || (gems > 0 && required > 0 && awarded <= 0))
                    __builtin_trap();
            }
        }
    }
    Plinth::Lattice::DataSourceManager::GetInstance().Destroy();
    return 0;
}

// Feeds any bytes to the sandbox store's reader of "store_products.json".

#include "engine/platform/kits/store/store_sandbox.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Plinth::Kits::Product> products;
    Plinth::Kits::ParseStoreProducts(std::string(reinterpret_cast<const char*>(data), size), products);
    return 0;
}

// The bundle list is read from the asset archive at start-up: any bytes give a list of names and
// nothing else.

#include "engine/bundles/bundle_manager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<Plinth::AsciiString> names =
        Plinth::Bundle::BundleManager::ReadBundleList(reinterpret_cast<const char*>(data), size);
    size_t total = 0;
    for (const Plinth::AsciiString& name : names)
        total += name.GetLength();
    return total > size ? 1 : 0;
}

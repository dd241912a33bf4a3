// Feeds a key-store override (after the key, see remote_fuzz_harness.h) through its decoding,
// verification, decryption and merge over a small remote configuration.

#include "engine/services/remote_fuzz_harness.h"
#include "engine/services/service_configuration.h"

#include <json/json.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Plinth;
    if (!FuzzHarness::TakeKey(data, size))
        return 0;
    const std::string stored(reinterpret_cast<const char*>(data), size);
    std::vector<unsigned char> signature, bytes;
    if (!ServiceConfiguration::DecodeOverride(stored, signature, bytes))
        return 0;
    Json::Value value;
    if (!ServiceConfiguration::OpenOverride(signature, bytes, value))
        return 0;
    Json::Value merged;
    merged["a"]["b"] = 0;
    merged["list"].append(1);
    ServiceConfiguration::DeepMerge(merged, value);
    return 0;
}

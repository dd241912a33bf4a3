// Feeds a cache pair (after the key, see remote_fuzz_harness.h: two bytes of the ".dat" length,
// big-endian, the ".dat" bytes, then the ".sig" bytes) to the start-up load on a memory mount.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/services/remote_fuzz_harness.h"
#include "engine/services/service_configuration.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Plinth;
    if (!FuzzHarness::TakeKey(data, size) || size < 2)
        return 0;
    const std::size_t datLength = std::min<std::size_t>((std::size_t(data[0]) << 8) | data[1], size - 2);
    FileManager::GetInstance()->ClearSystems();
    auto* files = new FileSystem_BasicMemFS();
    const std::string address = "cfg.example.test.";
    const struct
    {
        std::string name;
        const std::uint8_t* bytes;
        std::size_t length;
    } pieces[] = {{address + ".dat", data + 2, datLength},
                  {address + ".sig", data + 2 + datLength, size - 2 - datLength}};
    for (const auto& piece : pieces)
    {
        if (void* buffer = files->CreateFile(piece.name.c_str(), static_cast<int>(piece.length)))
            std::memcpy(buffer, piece.bytes, piece.length);
    }
    FileManager::GetInstance()->AddSystem(files, StringHash("save", 4), 2);
    ServiceConfiguration configuration("xml/Services/", nullptr);
    configuration.LoadRemoteConfigCache(address);
    if (configuration.HasRemoteConfig())
        configuration.GetRemoteConfig("version");
    FileManager::GetInstance()->ClearSystems();
    return 0;
}

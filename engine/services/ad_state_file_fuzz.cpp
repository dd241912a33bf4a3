// Feeds one input as a placement's and an ad space's state file: whatever the save folder holds
// under those names, loading reads at most the state's 24 bytes, takes the fields only behind the
// magic, and a save afterwards writes exactly 24 bytes that load back as they were.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/services/ad_mediation_state.h"
#include "engine/services/ad_placement.h"
#include "engine/services/service_manager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr unsigned int c_mount = 0x73617665u;

Plinth::FileSystem_BasicMemFS& Folder()
{
    static Plinth::FileSystem_BasicMemFS* s_folder = []
    {
        auto* folder = new Plinth::FileSystem_BasicMemFS();
        FileManager::GetInstance()->ClearSystems();
        FileManager::GetInstance()->AddSystem(folder, c_mount, 2);
        Plinth::ServiceManager::GetInstance()->SetStorageMount(c_mount);
        return folder;
    }();
    return *s_folder;
}

void Plant(const char* name, const std::uint8_t* data, std::size_t size)
{
    if (void* buffer = Folder().CreateFile(name, static_cast<int>(size)))
        std::memcpy(buffer, data, size);
}

bool Same(const Plinth::AdMediationStateData& a, const Plinth::AdMediationStateData& b)
{
    return a.lastMediationTime == b.lastMediationTime && a.lastShownTime == b.lastShownTime &&
           a.shownCount == b.shownCount;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Plinth;
    if (size > (1u << 20))
        return 0;
    Folder();
    Plant("advertising/placement/fuzz.state", data, size);
    Plant("advertising/adspace/fuzz.state", data, size);

    AdPlacement placement("fuzz");
    FullscreenAd space("fuzz", "");
    AdMediationState* state = placement.GetMediationState();
    if (space.GetMediationState() == nullptr || !Same(space.GetMediationState()->GetData(), state->GetData()))
        std::abort();
    const bool magic = size >= 4 && data[0] == 0xFF && data[1] == 0xFF && data[2] == 0x00 && data[3] == 0x01;
    const AdMediationStateData zero;
    if (!magic && !Same(state->GetData(), zero))
        std::abort();

    state->WasShown(nullptr);
    const AdMediationStateData shown = state->GetData();
    if (!state->SaveState(placement.GetFileName()))
        std::abort();
    if (Folder().FileSize("advertising/placement/fuzz.state") != AdMediationState::c_fileSize)
        std::abort();
    AdMediationState again;
    again.LoadState(placement.GetFileName());
    if (!Same(again.GetData(), shown))
        std::abort();
    return 0;
}

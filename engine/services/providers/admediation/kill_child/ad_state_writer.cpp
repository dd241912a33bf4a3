// A child program of the placement state's kill test: one placement over the real file layer,
// counting a show and saving through its update in a loop, printing each count once its save has
// completed. The test kills it at random moments and checks that the state file is whole.
//
// Usage: ad_state_writer DOCUMENTS_FOLDER

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/services/ad_mediation_state.h"
#include "engine/services/ad_placement.h"
#include "engine/services/service_manager.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ad_state_writer DOCUMENTS_FOLDER\n");
        return 2;
    }
    auto* save = new Plinth::FileSystem_Direct();
    save->Initialise(argv[1], false);
    const unsigned int mount = StringHash("save", 4);
    FileManager::GetInstance()->AddSystem(save, mount, 2);
    Plinth::ServiceManager::GetInstance()->SetStorageMount(mount);

    // The placement loads what a killed writer left and counts on from it.
    Plinth::AdPlacement placement("ReviveVideo");
    for (;;)
    {
        placement.GetMediationState()->WasShown(nullptr);
        placement.Update(1.0f / 60.0f);
        if (placement.GetMediationState()->HasStateChanged())
        {
            std::fprintf(stderr, "ad_state_writer: a save failed\n");
            return 1;
        }
        std::printf("%u\n", placement.GetMediationState()->GetData().shownCount);
        std::fflush(stdout);
    }
}

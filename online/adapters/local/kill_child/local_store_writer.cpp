// A child program of the local provider's kill test: the real provider over the real file layer,
// writing a new state in a loop and printing each step once its write has completed. The test
// kills it at random moments and checks that the file holds a whole state.
//
// Usage: local_store_writer CONTENT_FOLDER DOCUMENTS_FOLDER

#include "engine/services/service_manager.h"
#include "engine/services/services_child_support.h"
#include "engine/services/user.h"
#include "online/adapters/local/provider_local.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: local_store_writer CONTENT_FOLDER DOCUMENTS_FOLDER\n");
        return 2;
    }
    using namespace Plinth;
    const unsigned int mount = Testing::MountProgramFolders(argv[1], argv[2]);

    ServiceManager* services = ServiceManager::GetInstance();
    const ServiceManager::FilterMap filters;
    services->Initialise("xml/Services/", "1.0", &filters);
    services->SetStorageMount(mount);
    ServiceProviders::RegisterProvider_Local();
    services->InitialiseProviders();
    User* user = ServiceManager::GetDefaultUser();
    auto* cloud = services->GetService<ICloudService>(static_cast<const char*>(nullptr));
    auto* bank = services->GetService<IBankService>(static_cast<const char*>(nullptr));
    auto* inventory = services->GetService<IInventoryService>(static_cast<const char*>(nullptr));
    if (user == nullptr || cloud == nullptr || bank == nullptr || inventory == nullptr)
    {
        std::fprintf(stderr, "local_store_writer: the provider did not start\n");
        return 1;
    }
    ICloudObject* object = cloud->GetUserObject(user, "save");
    // Goes on from the stored step, so the states of one run and the next stay apart.
    long long step = object->GetValue()["step"].AsInt(0);
    for (;;)
    {
        ++step;
        // The three change together: the bank's and the inventory's changes wait for the
        // transaction's end, and the save writes them all at once.
        user->BeginTransaction();
        object->ConditionalSetNewer("step", step);
        bank->ModifyBankValue(user, "coins", 1, TransactionReason_None);
        inventory->ModifyItemCount(user, "magnet", 1);
        user->EndTransaction();
        if (!object->SaveLocalChanges())
        {
            std::fprintf(stderr, "local_store_writer: a write failed\n");
            return 1;
        }
        std::printf("%lld\n", step);
        std::fflush(stdout);
    }
}

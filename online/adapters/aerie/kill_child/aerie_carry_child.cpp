// A child program of the carry-over's kill test: the real online provider over the real file
// layer and the client's files, started as the program starts it, so that its start-up carries the
// local store over. It prints the guest's state once started, then keeps pumping until killed; with
// "once" it exits after printing.
//
// Usage: aerie_carry_child CONTENT_FOLDER DOCUMENTS_FOLDER [once]
// Prints: "state <guid> <coins> <energy> <magnet> <mark or -> <log batches>"

#include "engine/services/service_manager.h"
#include "engine/services/services_child_support.h"
#include "engine/services/user.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/state/transaction_log.h"
#include "online/client/user/user.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: aerie_carry_child CONTENT_FOLDER DOCUMENTS_FOLDER [once]\n");
        return 2;
    }
    using namespace Plinth;
    const unsigned int mount = Testing::MountProgramFolders(argv[1], argv[2]);

    Aerie_Platform::Options options;
    options.m_storageRoot = argv[2];
    options.m_applicationFolder = std::string(argv[1]) + "/aerie/";
    options.m_deviceId = "device-1";
    Provider_Aerie::SetPlatformOptions(options);

    ServiceManager* services = ServiceManager::GetInstance();
    const ServiceManager::FilterMap filters;
    services->Initialise("xml/Services/", "1.0", &filters);
    services->SetStorageMount(mount);
    ServiceProviders::RegisterProvider_Aerie();
    services->InitialiseProviders();
    User* user = ServiceManager::GetDefaultUser();
    Provider_Aerie* provider = services->GetProvider<Provider_Aerie>();
    auto* bank = services->GetService<IBankService>(Provider_Aerie::GetStaticProviderName());
    auto* inventory = services->GetService<IInventoryService>(Provider_Aerie::GetStaticProviderName());
    const Aerie::StrongPtr<Aerie::User> guest = provider != nullptr ? provider->AerieUserOf(user) : nullptr;
    if (user == nullptr || bank == nullptr || inventory == nullptr || !guest)
    {
        std::fprintf(stderr, "aerie_carry_child: the provider did not start\n");
        return 1;
    }
    const char* mark = guest->GetMetaData("localStoreCarriedOver");
    std::printf("state %s %lld %lld %d %s %zu\n", user->GetLocalGUID(),
                static_cast<long long>(bank->GetBankValue(user, "coins")),
                static_cast<long long>(bank->GetBankValue(user, "energy")), inventory->GetItemCount(user, "magnet"),
                mark[0] != '\0' ? mark : "-", guest->GetTransactionLog()->GetBatches().size());
    std::fflush(stdout);
    if (argc == 4 && std::strcmp(argv[3], "once") == 0)
        return 0;
    for (;;)
    {
        services->Update(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

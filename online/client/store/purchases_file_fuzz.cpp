// Reads a fuzzed "Purchases.json": the input is the file's data (when it parses as JSON) or the
// file's raw bytes. Nothing may crash, every order read has its item reference, the pending count
// is the number of orders waiting to be finished, and what is saved reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/state/state_test_fixture.h"
#include "online/client/store/purchase_system.h"

namespace
{

void Quiet(const char*) {}

int32_t Finishing(Aerie::PurchaseSystem& purchases)
{
    int32_t count = 0;
    for (Aerie::PurchaseOrder* order : purchases.GetOrders())
        count += order->GetStatus() == Aerie::PurchaseSystem::c_finishing ? 1 : 0;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Aerie::SetLogHook(&Quiet);
    if (size > (64u << 10))
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    Aerie::StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "fuzz");
    client->Initialise();
    const std::string path = client->GetStoragePath("Purchases.json");
    Aerie::JsonValue parsed;
    if (parsed.Parse(input.c_str()))
    {
        Aerie::StrongPtr<Aerie::EncryptedJsonFile> file = client->CreateJsonFile(path.c_str());
        file->GetData().Assign(parsed);
        file->Save();
    }
    else
        platform->Files()[path] = input;

    Aerie::Testing::StateServices services(client.Get());
    Aerie::StrongPtr<Aerie::PurchaseSystem> purchases = new Aerie::PurchaseSystem(client.Get(), &services);
    purchases->Load();
    for (Aerie::PurchaseOrder* order : purchases->GetOrders())
    {
        if (order->GetItemReferenceId().empty() && order->GetItem())
            abort();
    }
    if (purchases->GetPendingPurchaseCount() != Finishing(*purchases))
        abort();
    Aerie::StrongPtr<Aerie::User> user = client->GetUser("fuzz");
    purchases->EnableUnsolicitedCallbacks();
    for (int frame = 0; frame < 4; ++frame)
        purchases->Update();
    purchases->UnsolicitedReceipt(user.Get(), "gem_pack_small", "appstore", "tx", "receipt");
    if (purchases->GetPendingPurchaseCount() != Finishing(*purchases))
        abort();

    // What one system saved, another reads back as it was.
    purchases->UnsolicitedReceipt(user.Get(), "magnet", "appstore", "tx2", "receipt2");
    Aerie::StrongPtr<Aerie::EncryptedJsonFile> saved = client->CreateJsonFile(path.c_str());
    if (!saved->Load())
        return 0;
    Aerie::StrongPtr<Aerie::PurchaseSystem> again = new Aerie::PurchaseSystem(client.Get(), &services);
    again->Load();
    if (again->GetOrders().size() != purchases->GetOrders().size() ||
        again->GetPendingPurchaseCount() != purchases->GetPendingPurchaseCount())
        abort();
    return 0;
}

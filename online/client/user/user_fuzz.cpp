// Feeds five texts (split at zero bytes) to a user as the contents of its four files and its log,
// sealed as the library seals them, then makes the user, changes something and makes it again:
// nothing may crash, and the second construction must load what the first one saved.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/crypto/cipher.h"
#include "online/client/json/istring.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/state/record_transactions.h"
#include "online/client/user/user.h"

namespace
{

// Loads a user from arbitrary file contents and checks that what it saves can be loaded again. The
// input is cut into at most five texts, which go to these names in this order, encrypted, in the
// scripted platform's file map. One user is made from them, read, given a logged batch and a token
// and let go; a second must then find the same number of batches.
const char* const c_files[] = {"UserLocalData.json", "UserProfileData.json", "UserAnalyticData.json",
                               "UserData.json", "UserTransactions.json"};

struct Fixture
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;

    Fixture()
    {
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "fuzz");
    }
};

void Quiet(const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once and shared by all inputs; clearing the file map below keeps one input's files from
    // reaching the next.
    static Fixture fixture;
    Aerie::SetLogHook(&Quiet);
    const std::string input(reinterpret_cast<const char*>(data), size);
    auto& files = fixture.m_platform->Files();
    files.clear();
    size_t start = 0;
    for (const char* name : c_files)
    {
        // The input a, zero, b gives "a" to the first file and "b" to the second; start then lies
        // past the end and the other three are not written. A zero at the very end still gives the
        // next file an empty text.
        if (start > input.size())
            break;
        const size_t end = input.find('\0', start);
        const std::string text =
            input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string sealed;
        Aerie::GetFileCipher().EncryptPadded(text.data(), static_cast<uint32_t>(text.size()), sealed);
        files[fixture.m_client->GetUserFilePath(name, "fuzz")] = sealed;
        start = end == std::string::npos ? input.size() + 1 : end + 1;
    }

    Aerie::StrongPtr<Aerie::User> user(new Aerie::User(fixture.m_client.Get(), "fuzz"));
    user->GetAerieId();
    user->GetLinkedAccountCount();
    user->GetLinkedAccount(0);
    user->GetIapStatus();
    user->GetMetaData("a.b");
    user->BeginTransaction();
    Aerie::StrongPtr<Aerie::BankTransaction> coins(new Aerie::BankTransaction(fixture.m_client.Get()));
    coins->Set("add", "coins", 1);
    user->AddTransaction(coins.Get(), false);
    user->EndTransaction();
    user->SetAuthToken("token", "fuzz-id", false);
    const size_t batches = user->GetTransactionLog()->GetBatches().size();
    // The first user is let go before the second is made, so the second starts from the files
    // alone.
    user = nullptr;

    Aerie::StrongPtr<Aerie::User> again(new Aerie::User(fixture.m_client.Get(), "fuzz"));
    if (again->GetTransactionLog()->GetBatches().size() != batches)
        std::abort();
    return 0;
}

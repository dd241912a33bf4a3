// Reads fuzzed legacy files: the input, taken as the file's bytes and also encrypted as the older
// game did (so that the JSON reader sees it), stands in for every user file. Nothing may crash, a
// refused file reports "no guest" without a call, and a read file is queued as one operation.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/crypto/cipher.h"
#include "online/client/json/json_value.h"
#include "online/client/legacy_data_importer.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/state/transaction_log.h"
#include "online/client/user/user.h"

namespace
{
void Quiet(const char*) {}

class Listener : public Aerie::ILegacyDataImporterListener
{
public:
    void OnLegacyUpload(Aerie::LegacyDataImporter*, int32_t, int32_t status, const char*) override
    {
        ++m_told;
        m_status = status;
    }
    int m_told = 0;
    // Starts at -1, a status the importer does not report, so a missing notification cannot pass
    // for a real one.
    int32_t m_status = -1;
};

const char* const c_files[] = {"User.json", "AchievementsUp.json", "Inventory.json", "MetaData.json", "Bank.json"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Aerie::SetLogHook(&Quiet);
    // Inputs above 64 KiB (65536 bytes) are skipped, so the reader's own limit of 16 MiB is not
    // reached here.
    if (size > (64u << 10))
        return 0;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    std::string sealed;
    Aerie::GetFileCipher().EncryptPadded(raw.data(), static_cast<uint32_t>(raw.size()), sealed);
    for (const std::string* bytes : {&raw, static_cast<const std::string*>(&sealed)})
    {
        // A fresh platform and client for each round keep the first round's requests and batches
        // out of the second's counts.
        Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
        for (const char* name : c_files)
            platform->Files()[std::string("legacy/") + name] = *bytes;
        platform->Files()["device/Device.json"] = *bytes;
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "fuzz";
        settings.m_universe = "https://service.example/aerie/";
        settings.m_buildId = "fuzz-build";
        Aerie::StrongPtr<Aerie::Client> client =
            Aerie::StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, platform.Get()));
        client->Initialise();
        Aerie::LegacyDataImporter& importer = *client->GetLegacyDataImporter();
        Aerie::JsonValue target;
        // All six files hold the same bytes, so whether this one can be read settles the outcome
        // of the whole upload and import.
        const bool readable = importer.ReadFile("legacy/", "User.json", target);

        Aerie::StrongPtr<Listener> listener(new Listener());
        importer.AddListener(listener.Get());
        const size_t requests = platform->Requests().size();
        importer.Upload("legacy/", "device/", nullptr);
        // A readable set must add exactly one request and a refused set none. Counting from just
        // before the upload leaves out requests made while the client started.
        if (readable != (platform->Requests().size() == requests + 1))
            std::abort();
        // Only the refusal can be checked at this point: it arrives inside Upload, while a sent
        // call still waits for its answer.
        if (!readable && (listener->m_told != 1 || listener->m_status != 3))
            std::abort();

        Aerie::StrongPtr<Aerie::User> user = client->CreateUser(nullptr);
        const size_t batches = user->GetTransactionLog()->GetBatches().size();
        const bool imported = importer.ImportFiles(user.Get(), "legacy/");
        // The batch count is compared with the one taken before the import, so batches the new
        // user already holds do not matter.
        if (imported != readable || user->GetTransactionLog()->GetBatches().size() != batches + (imported ? 1 : 0))
            std::abort();
        // The text ends at the input's first zero byte. The result is not compared; the call only
        // has to return.
        importer.ImportJson(user.Get(), raw.c_str());
    }
    return 0;
}

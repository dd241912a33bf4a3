// Feeds a log file's text and a user data text (split at the first zero byte) to the log reader, then
// applies every batch it read to the data and saves the log. A batch that fails must leave the data's
// text as it found it unless it holds an operation that does not revert; the saved log must load again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/client.h"
#include "online/client/crypto/cipher.h"
#include "online/client/json/istring.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/state/transaction_log.h"

namespace
{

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

std::string Text(const Aerie::IValue& value)
{
    Aerie::StrongPtr<Aerie::IString> text = Aerie::StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return std::string(text->GetString(), text->GetLength());
}

bool RevertsFully(const Aerie::TransactionBatch& batch)
{
    for (const auto& transaction : batch.GetTransactions())
    {
        Aerie::JsonValue entry;
        transaction->Write(&entry);
        const std::string type = entry["type"].AsString("");
        if (type == "clearData" || type == "deleteNotification")
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture s_fixture;
    if (size > 1u << 16)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string logText = input.substr(0, split);
    const std::string dataText = split == std::string::npos ? std::string() : input.substr(split + 1);

    std::string encrypted;
    Aerie::GetFileCipher().EncryptPadded(logText.data(), static_cast<uint32_t>(logText.size()), encrypted);
    auto& files = s_fixture.m_platform->Files();
    files.clear();
    const char* path = "save/Game/fuzz/Users/u/UserTransactions.json";
    files[path] = encrypted;

    Aerie::StrongPtr<Aerie::TransactionLog> log = new Aerie::TransactionLog(s_fixture.m_client.Get(), path);
    log->Load();

    Aerie::JsonValue userData;
    userData.Parse(dataText.c_str());
    for (const auto& batch : log->GetBatches())
    {
        const std::string before = Text(userData);
        if (!batch->Apply(&userData) && RevertsFully(*batch) && Text(userData) != before)
            std::abort();
    }
    if (!log->Save())
        std::abort();
    Aerie::StrongPtr<Aerie::TransactionLog> again = new Aerie::TransactionLog(s_fixture.m_client.Get(), path);
    if (!again->Load() || again->GetBatches().size() != log->GetBatches().size())
        std::abort();
    return 0;
}

// Feeds stored bytes to the encrypted-file loader, both as they come and encrypted with the file
// key (so the parser sees the fuzzer's text): a refused file leaves the root as made, and a loaded
// one saves exactly its root's text, which loads again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/client.h"
#include "online/client/crypto/cipher.h"
#include "online/client/json/istring.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"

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

std::string RootText(Aerie::JsonFile& file)
{
    Aerie::StrongPtr<Aerie::IString> text = Aerie::StrongPtr<Aerie::IString>::Adopt(file.GetRoot().ToString());
    return text->GetString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture s_fixture;
    if (size < 1 || size > 1u << 16)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1)
    {
        std::string encrypted;
        Aerie::GetFileCipher().EncryptPadded(bytes.data(), static_cast<uint32_t>(bytes.size()), encrypted);
        bytes = encrypted;
    }
    s_fixture.m_platform->Files()["save/fuzz.json"] = bytes;

    Aerie::EncryptedJsonFile file(s_fixture.m_client.Get(), "save/fuzz.json");
    const std::string before = RootText(file);
    if (!file.Load())
    {
        if (RootText(file) != before)
            std::abort();
        return 0;
    }
    if (!file.Save())
        std::abort();
    // What was stored is exactly the root's text, and it loads again.
    const std::string& stored = s_fixture.m_platform->Files()["save/fuzz.json"];
    std::string decrypted;
    Aerie::GetFileCipher().DecryptPadded(stored.data(), static_cast<uint32_t>(stored.size()), decrypted);
    if (std::string(decrypted.c_str()) != RootText(file))
        std::abort();
    Aerie::EncryptedJsonFile again(s_fixture.m_client.Get(), "save/fuzz.json");
    if (!again.Load())
        std::abort();
    return 0;
}

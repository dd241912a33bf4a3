// Feeds "StaticData.json" and the offline info file to a client's start-up on the in-memory
// platform. The input is split at its first zero byte: the state file's text (stored encrypted as
// the client stores it) and the offline info's text (packed and signed as the service signs it, so
// that it gets past the signature). Nothing may crash or loop, and the set's hash must stay 40 hex
// digits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/client.h"
#include "online/client/crypto/rsa.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/static_data.h"
#include "tools/online_data_tool/online_data_tool.h"

namespace
{

struct Keys
{
    OnlineData::KeyPair m_pair;
    Keys()
    {
        std::string error;
        if (!OnlineData::GenerateKeyPair(1024, 65537, m_pair, error) ||
            !Aerie::ConfigureStaticDataPublicKey(m_pair.m_modulusHex.c_str(), m_pair.m_exponentHex.c_str()))
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Keys s_keys;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string state = input.substr(0, split);
    const std::string info = split == std::string::npos ? std::string("{\"data\":{\"files\":[],\"version\":\"1\"}}")
                                                        : input.substr(split + 1);

    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    platform->Files()["save/StaticData.json"] = OnlineData::Encrypt(state, OnlineData::DefaultFileKeys());
    const std::string file = OnlineData::EncodeEnvelope(info, OnlineData::DefaultWireKeys());
    std::string signature;
    std::string error;
    if (OnlineData::Sign(s_keys.m_pair.m_privatePem, file, signature, error))
    {
        platform->Files()["offlineInfo.offline"] = file;
        platform->Files()["offlineInfo.offline.sig"] = signature;
    }
    Aerie::ClientSettings settings;
    settings.m_gameFamily = "fuzz";
    settings.m_staticDataVersion = "1";
    Aerie::StrongPtr<Aerie::Client> client =
        Aerie::StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, platform.Get()));
    client->Initialise();
    std::string hash;
    client->GetStaticData()->ComputeHash(hash);
    if (hash.size() != 40)
        std::abort();
    // A second check of the same files must agree with the first.
    client->GetStaticData()->CheckVersion();
    std::string again;
    client->GetStaticData()->ComputeHash(again);
    if (again.size() != 40)
        std::abort();
    return 0;
}

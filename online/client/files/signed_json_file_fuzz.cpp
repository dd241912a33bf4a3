// Feeds signed static-data files to their loader. The first byte picks how the input becomes the
// data file and its ".sig": both taken as they come (the signature check must refuse them without
// reading past either), or a plaintext (header and stream as given, or a header over the zlib
// stream of the input's text) encrypted and properly signed, so that decryption, the header's
// lengths, bounded inflation and the parse see every shape the fuzzer finds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "online/client/client.h"
#include "online/client/crypto/rsa.h"
#include "online/client/json/istring.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "tools/online_data_tool/online_data_tool.h"

namespace
{

struct Fixture
{
    OnlineData::KeyPair m_pair;
    std::unique_ptr<Aerie::RsaPublicKey> m_key;
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;

    Fixture()
    {
        std::string error;
        if (!OnlineData::GenerateKeyPair(1024, 3, m_pair, error))
            std::abort();
        std::vector<uint8_t> modulus;
        std::vector<uint8_t> exponent;
        for (size_t i = 0; i + 1 < m_pair.m_modulusHex.size(); i += 2)
            modulus.push_back(static_cast<uint8_t>(std::stoi(m_pair.m_modulusHex.substr(i, 2), nullptr, 16)));
        for (size_t i = 0; i + 1 < m_pair.m_exponentHex.size(); i += 2)
            exponent.push_back(static_cast<uint8_t>(std::stoi(m_pair.m_exponentHex.substr(i, 2), nullptr, 16)));
        m_key = std::make_unique<Aerie::RsaPublicKey>(modulus.data(), static_cast<uint32_t>(modulus.size()),
                                                      exponent.data(), static_cast<uint32_t>(exponent.size()));
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "fuzz");
    }
};

std::string Le32(uint32_t value)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
    return out;
}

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
    const uint8_t mode = data[0] % 3;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string file;
    std::string signature;
    if (mode == 0)
    {
        // The last 128 bytes, or whatever there is, are the signature.
        const size_t split = rest.size() > 128 ? rest.size() - 128 : 0;
        file = rest.substr(0, split);
        signature = rest.substr(split);
    }
    else
    {
        std::string plain = rest;
        if (mode == 2 && rest.size() >= 4)
        {
            // A raw-length hint from the input over a real stream of the remaining text.
            const std::string text = rest.substr(4);
            uLongf length = compressBound(static_cast<uLong>(text.size()));
            std::string stream(length, '\0');
            compress2(reinterpret_cast<Bytef*>(stream.data()), &length, reinterpret_cast<const Bytef*>(text.data()),
                      static_cast<uLong>(text.size()), 6);
            stream.resize(length);
            plain = Le32(static_cast<uint32_t>(stream.size())) + rest.substr(0, 4) + stream;
        }
        file = OnlineData::Encrypt(plain, OnlineData::DefaultWireKeys());
        std::string error;
        if (!OnlineData::Sign(s_fixture.m_pair.m_privatePem, file, signature, error))
            std::abort();
    }
    s_fixture.m_platform->Files()["save/fuzz.json"] = file;
    s_fixture.m_platform->Files()["save/fuzz.json.sig"] = signature;

    Aerie::SignedJsonFile loaded(s_fixture.m_client.Get(), "save/fuzz.json", s_fixture.m_key.get());
    const std::string before = RootText(loaded);
    if (loaded.Load())
    {
        if (std::strlen(loaded.GetHash()) != 40)
            std::abort();
    }
    else if (loaded.GetHash()[0] != '\0' || RootText(loaded) != before)
    {
        std::abort();
    }
    return 0;
}

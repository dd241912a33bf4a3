// The online data tool against files made once with the openssl command line, and its own output
// read back by OpenSSL and by the tool's other half.
//
// The golden files in testdata/ and how they were checked (K and IV: the shipped wire key and IV as
// hex, K=$(printf E4F29A0C7B3D6E15 | xxd -p) IV=$(printf 3F0E6C2B9D4A7E60 | xxd -p)):
//   request_16.bin, the empty text (C = 8, R = 0: no padding):
//     printf '\x08\0\0\0\0\0\0\0\x78\xda\x03\0\0\0\0\x01' | openssl enc -aes-128-cbc -nopad -K $K -iv $IV
//   request_32.bin, the text "0" (C = 9, R = 1, 15 zero bytes of padding):
//     printf '\x09\0\0\0\x01\0\0\0\x78\xda\x33\0\0\0\x31\0\x31' + 15 zero bytes | openssl enc -aes-128-cbc -nopad ...
//   signed.bin and signed.bin.sig, signed.json packed under a key whose private half was thrown away:
//     openssl dgst -sha512 -verify signed_public.pem -signature signed.bin.sig signed.bin   → Verified OK
//     openssl pkeyutl -verifyrecover -pubin -inkey signed_public.pem -pkeyopt rsa_padding_mode:none
//       -in signed.bin.sig   → 00 01, 42 × FF, 00, the SHA-512 DigestInfo, the digest
// No non-empty text compresses to 8 bytes, so the 16-byte body is the empty text's.
#include "tools/online_data_tool/online_data_tool.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const fs::path c_golden = ONLINE_DATA_GOLDEN;
const fs::path c_keys = ONLINE_TEST_KEYS;

class TempDir
{
public:
    TempDir() : m_path(fs::temp_directory_path() / ("online-data-" + std::to_string(::getpid()) + "-" + std::to_string(s_next++)))
    {
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempDir() { fs::remove_all(m_path); }
    const fs::path& Path() const { return m_path; }

private:
    static inline int s_next = 0;
    fs::path m_path;
};

int RunTool(const std::string& arguments, std::string* output = nullptr)
{
    const std::string out = (fs::temp_directory_path() / ("online-data-out-" + std::to_string(::getpid()))).string();
    const int status = std::system((std::string(ONLINE_DATA_TOOL) + " " + arguments + " >" + out + " 2>&1").c_str());
    if (output != nullptr)
        *output = Read(out);
    fs::remove(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OnlineDataTool, EnvelopesMatchTheGoldenBodiesAndDecodeBack)
{
    const auto keys = OnlineData::DefaultWireKeys();
    struct Row
    {
        std::string text;
        const char* file;
        size_t size;
    };
    for (const Row& row : {Row{"", "request_16.bin", 16}, Row{"0", "request_32.bin", 32}})
    {
        SCOPED_TRACE(row.file);
        const std::string golden = Read(c_golden / row.file);
        ASSERT_EQ(golden.size(), row.size);
        EXPECT_EQ(OnlineData::EncodeEnvelope(row.text, keys), golden);
        std::string text, reason;
        EXPECT_TRUE(OnlineData::DecodeEnvelope(golden, keys, text, reason)) << reason;
        EXPECT_EQ(text, row.text);
    }
    // The same text twice is the same body: every message starts its chaining from the IV.
    const std::string json = R"({"method":"guest","id":0})";
    EXPECT_EQ(OnlineData::EncodeEnvelope(json, keys), OnlineData::EncodeEnvelope(json, keys));
}

TEST(OnlineDataTool, TheGoldenSignedFileVerifiesAndItsSignatureDecodesToTheDigestBlock)
{
    const std::string file = Read(c_golden / "signed.bin");
    const std::string signature = Read(c_golden / "signed.bin.sig");
    const std::string publicPem = Read(c_golden / "signed_public.pem");
    std::string text, error;
    ASSERT_TRUE(OnlineData::Unpack(file, signature, publicPem, OnlineData::DefaultWireKeys(), text, error)) << error;
    EXPECT_EQ(text, Read(c_golden / "signed.json"));

    // The public operation alone: 127 bytes once the leading zero goes.
    BIO* bio = BIO_new_mem_buf(publicPem.data(), static_cast<int>(publicPem.size()));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(key, nullptr);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
    unsigned char block[256];
    size_t length = sizeof block;
    ASSERT_EQ(EVP_PKEY_verify_recover_init(context), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(context, RSA_NO_PADDING), 1);
    ASSERT_EQ(EVP_PKEY_verify_recover(context, block, &length, reinterpret_cast<const unsigned char*>(signature.data()),
                                      signature.size()),
              1);
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(key);
    ASSERT_EQ(length, 128u);
    const std::string decoded(reinterpret_cast<char*>(block) + 1, 127);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(decoded[0], '\x01');
    EXPECT_EQ(decoded.substr(1, 42), std::string(42, '\xFF'));
    EXPECT_EQ(decoded[43], '\0');
    EXPECT_EQ(OnlineData::Hex(decoded.substr(44, 19)), "3051300d060960864801650304020305000440");
    unsigned char digest[64];
    EVP_Digest(file.data(), file.size(), digest, nullptr, EVP_sha512(), nullptr);
    EXPECT_EQ(decoded.substr(63, 64), std::string(reinterpret_cast<char*>(digest), 64));

    // One changed byte in the file or its signature, or a signature of the wrong size, is refused.
    std::string changed = file;
    changed[20] = static_cast<char>(changed[20] ^ 1);
    EXPECT_FALSE(OnlineData::Unpack(changed, signature, publicPem, OnlineData::DefaultWireKeys(), text, error));
    changed = signature;
    changed[5] = static_cast<char>(changed[5] ^ 1);
    EXPECT_FALSE(OnlineData::Unpack(file, changed, publicPem, OnlineData::DefaultWireKeys(), text, error));
    EXPECT_FALSE(OnlineData::Unpack(file, signature + "x", publicPem, OnlineData::DefaultWireKeys(), text, error));
}

TEST(OnlineDataTool, KeygenWritesTheKeyPairAndTheClientsHexValues)
{
    for (const char* exponent : {"3", "65537"})
    {
        SCOPED_TRACE(exponent);
        TempDir dir;
        std::string output;
        ASSERT_EQ(RunTool(std::string("keygen --bits 1024 --exponent ") + exponent + " --out " + dir.Path().string(), &output), 0)
            << output;
        const std::string modulus = Read(dir.Path() / "modulus.hex");
        const std::string e = Read(dir.Path() / "exponent.hex");
        EXPECT_EQ(modulus.size(), 258u + 1);
        EXPECT_EQ(modulus.substr(0, 2), "00");
        EXPECT_EQ(e, std::string(exponent) == "3" ? "000003\n" : "010001\n");
        EXPECT_NE(output.find("modulus " + modulus.substr(0, 258)), std::string::npos);
        EXPECT_NE(Read(dir.Path() / "private.pem").find("PRIVATE KEY"), std::string::npos);
        std::string m, x, error;
        ASSERT_TRUE(OnlineData::PublicValues(Read(dir.Path() / "public.pem"), m, x, error));
        EXPECT_EQ(m + "\n", modulus);
    }
    EXPECT_EQ(RunTool("keygen --bits 1024 --exponent 5 --out /tmp/never-made"), 1);
    EXPECT_EQ(RunTool("keygen --bits 1024"), 2);
}

TEST(OnlineDataTool, PackedFilesVerifyWithOpensslAndUnpackBack)
{
    TempDir dir;
    Write(dir.Path() / "in.json", "{ \"b\": [true, null], \"a\": \"text\" }");
    const std::string key = (c_keys / "private.pem").string();
    const std::string publicKey = (c_keys / "public.pem").string();
    const std::string out = (dir.Path() / "out").string();
    ASSERT_EQ(RunTool("pack --key " + key + " " + (dir.Path() / "in.json").string() + " " + out), 0);
    EXPECT_EQ(Read(out + ".sig").size(), 128u);
    // OpenSSL's own verify, when the command is installed.
    if (fs::exists("/usr/bin/openssl"))
    {
        EXPECT_EQ(std::system(("/usr/bin/openssl dgst -sha512 -verify " + publicKey + " -signature " + out + ".sig " + out +
                               " >/dev/null")
                                  .c_str()),
                  0);
    }
    std::string output;
    EXPECT_EQ(RunTool("unpack --key " + publicKey + " " + out, &output), 0);
    EXPECT_EQ(output, "{\"a\":\"text\",\"b\":[true,null]}\n");

    // Refused input: not JSON, a signature from another key, a missing file.
    Write(dir.Path() / "bad.json", "{\"a\": ");
    EXPECT_EQ(RunTool("pack --key " + key + " " + (dir.Path() / "bad.json").string() + " " + out + "2", &output), 1);
    EXPECT_NE(output.find("not JSON"), std::string::npos);
    EXPECT_EQ(RunTool("unpack --key " + (c_golden / "signed_public.pem").string() + " " + out, &output), 1);
    EXPECT_NE(output.find("signature"), std::string::npos);
    EXPECT_EQ(RunTool("unpack --key " + publicKey + " " + out + ".missing"), 1);
    EXPECT_EQ(RunTool("pack " + out), 2);
    EXPECT_EQ(RunTool("frobnicate"), 2);
}

TEST(OnlineDataTool, PackSetSignsEveryKindWithTheOfflineInfoAndHashesTheSet)
{
    TempDir dir;
    const fs::path source = dir.Path() / "src";
    fs::create_directories(source);
    Write(source / "System.json", "{\"data\": {\"a\": 1}}");
    Write(source / "settings.json", "{\"data\": {\"b\": 2}}");
    const std::string privatePem = Read(c_keys / "private.pem");
    const std::string publicPem = Read(c_keys / "public.pem");
    OnlineData::PackedSet set;
    std::string error;
    ASSERT_TRUE(OnlineData::PackSet(source.string(), (dir.Path() / "out").string(), "7", privatePem,
                                    OnlineData::DefaultWireKeys(), false, set, error))
        << error;
    ASSERT_EQ(set.m_hashTable.size(), 3u);
    std::vector<std::string> hashes;
    for (const auto& [member, name] : set.m_hashTable)
    {
        SCOPED_TRACE(member);
        std::string text;
        ASSERT_TRUE(OnlineData::Unpack(Read(dir.Path() / "out" / name), Read(dir.Path() / "out" / (name + ".sig")),
                                       publicPem, OnlineData::DefaultWireKeys(), text, error))
            << error;
        EXPECT_EQ(OnlineData::Sha1Hex(text), set.m_contentHashes[member]);
        EXPECT_EQ(name, member + "." + set.m_contentHashes[member]);
        if (member == "offlineInfo")
        {
            EXPECT_EQ(text, "{\"data\":{\"files\":[\"settings\",\"system\"],\"version\":\"7\"}}");
        }
        else
        {
            // The sources' documents whole, compacted: the client reads their "data".
            EXPECT_EQ(text, member == "system" ? "{\"data\":{\"a\":1}}" : "{\"data\":{\"b\":2}}");
        }
        hashes.push_back(set.m_contentHashes[member]);
    }
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(set.m_hash, OnlineData::Sha1Hex(hashes[0] + hashes[1] + hashes[2]));
    EXPECT_EQ(OnlineData::SetHash({}), OnlineData::Sha1Hex(""));

    // The shipped form: "<member>.offline", and the command prints nothing to announce.
    std::string output;
    ASSERT_EQ(RunTool("pack-set --key " + (c_keys / "private.pem").string() + " --version 7 " + source.string() + " " +
                      (dir.Path() / "offline").string() + " --offline",
                  &output),
              0);
    EXPECT_EQ(output, "");
    for (const char* name : {"offlineInfo.offline", "system.offline", "settings.offline.sig"})
        EXPECT_TRUE(fs::exists(dir.Path() / "offline" / name)) << name;
    ASSERT_EQ(RunTool("pack-set --key " + (c_keys / "private.pem").string() + " --version 7 " + source.string() + " " +
                      (dir.Path() / "online").string(),
                  &output),
              0);
    EXPECT_NE(output.find("\"hash\":\"" + set.m_hash + "\""), std::string::npos);

    // A source that names no kind, or the info file the tool makes itself, is refused.
    Write(source / "Weather.json", "{}");
    EXPECT_FALSE(OnlineData::PackSet(source.string(), (dir.Path() / "x").string(), "7", privatePem,
                                     OnlineData::DefaultWireKeys(), false, set, error));
    EXPECT_NE(error.find("Weather"), std::string::npos);
    EXPECT_EQ(OnlineData::MemberName("PAYMENTproviders"), "paymentProviders");
}

TEST(OnlineDataTool, SealAndEnvelopeCommandsUndoEachOther)
{
    TempDir dir;
    const std::string in = (dir.Path() / "in.json").string();
    Write(in, "{\"coins\": 12, \"names\": [\"a\", \"b\"]}");
    const std::string compact = "{\"coins\":12,\"names\":[\"a\",\"b\"]}\n";
    std::string output;
    for (const char* bare : {"", " --bare"})
    {
        SCOPED_TRACE(bare);
        const std::string sealed = (dir.Path() / "sealed").string();
        ASSERT_EQ(RunTool(std::string("seal") + bare + " " + in + " " + sealed), 0);
        EXPECT_EQ(Read(sealed).size() % 16, 0u);
        ASSERT_EQ(RunTool(std::string("unseal") + bare + " " + sealed, &output), 0);
        EXPECT_EQ(output, compact);
        // Under another key the text does not come back.
        EXPECT_EQ(RunTool(std::string("unseal") + bare + " --file-key 0123456789abcdef " + sealed), 1);
    }
    // The container holds the value under "data" beside a random "+".
    std::string plain;
    ASSERT_TRUE(OnlineData::Decrypt(Read(dir.Path() / "sealed"), OnlineData::DefaultFileKeys(), plain));
    std::string container;
    ASSERT_TRUE(OnlineData::Seal("[1]", OnlineData::DefaultFileKeys(), false, container, output));
    ASSERT_TRUE(OnlineData::Decrypt(container, OnlineData::DefaultFileKeys(), plain));
    EXPECT_EQ(plain.rfind("{\"+\":\"", 0), 0u) << plain;
    EXPECT_NE(plain.find("\"data\":[1]}"), std::string::npos);

    const std::string body = (dir.Path() / "body").string();
    ASSERT_EQ(RunTool("envelope encode " + in + " " + body), 0);
    ASSERT_EQ(RunTool("envelope decode " + body, &output), 0);
    EXPECT_EQ(output, Read(in) + "\n");
    Write(body, Read(body).substr(1));
    EXPECT_EQ(RunTool("envelope decode " + body, &output), 1);
    EXPECT_NE(output.find("multiple of 16"), std::string::npos);
    EXPECT_EQ(RunTool("envelope frob " + body), 2);
}
} // namespace

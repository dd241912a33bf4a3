#include "online/client/files/json_file.h"

#include "online/client/client.h"
#include "online/client/crypto/rsa.h"
#include "online/client/json/istring.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;

std::string ToText(const Aerie::IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

using BnPtr = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
BnPtr NewBn()
{
    return BnPtr(BN_new(), BN_free);
}

std::string BnBytes(const BIGNUM* value, int size)
{
    std::string out(static_cast<size_t>(size), '\0');
    BN_bn2binpad(value, reinterpret_cast<unsigned char*>(out.data()), size);
    return out;
}

// A signing key made by OpenSSL, and the raw private operation for blocks of our own making.
struct SigningKey
{
    OnlineData::KeyPair m_pair;
    std::unique_ptr<Aerie::RsaPublicKey> m_public;

    explicit SigningKey(unsigned long exponent)
    {
        std::string error;
        EXPECT_TRUE(OnlineData::GenerateKeyPair(1024, exponent, m_pair, error)) << error;
        const std::vector<uint8_t> modulus = FromHex(m_pair.m_modulusHex);
        const std::vector<uint8_t> e = FromHex(m_pair.m_exponentHex);
        m_public = std::make_unique<Aerie::RsaPublicKey>(modulus.data(), static_cast<uint32_t>(modulus.size()),
                                                         e.data(), static_cast<uint32_t>(e.size()));
    }

    std::string Sign(const std::string& data) const
    {
        std::string signature;
        std::string error;
        EXPECT_TRUE(OnlineData::Sign(m_pair.m_privatePem, data, signature, error)) << error;
        return signature;
    }

    // block^d mod n as 128 bytes: a "signature" whose recovered block is whatever we choose.
    std::string RawSign(const std::string& block) const
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(m_pair.m_privatePem.data(),
                                                                      static_cast<int>(m_pair.m_privatePem.size())),
                                                      BIO_free);
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
            PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
        BIGNUM* n = nullptr;
        BIGNUM* d = nullptr;
        EXPECT_EQ(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_N, &n), 1);
        EXPECT_EQ(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_D, &d), 1);
        BnPtr nHolder(n, BN_free);
        BnPtr dHolder(d, BN_free);
        BnPtr m(BN_bin2bn(reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size()), nullptr),
                BN_free);
        BnPtr s = NewBn();
        std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context(BN_CTX_new(), BN_CTX_free);
        BN_mod_exp(s.get(), m.get(), d, n, context.get());
        return BnBytes(s.get(), 128);
    }
};

const SigningKey& KeyE65537()
{
    static const SigningKey s_key(65537);
    return s_key;
}
const SigningKey& KeyE3()
{
    static const SigningKey s_key(3);
    return s_key;
}
const SigningKey& OtherKey()
{
    static const SigningKey s_key(65537);
    return s_key;
}

std::string Sha512(const std::string& bytes)
{
    unsigned char digest[64];
    SHA512(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return std::string(reinterpret_cast<char*>(digest), 64);
}

std::string Sha1Hex(const std::string& bytes)
{
    unsigned char digest[20];
    SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : digest)
    {
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

// The PKCS#1 v1.5 block of SHA-512 over data as the 128 bytes a signer raises to d.
std::string GoodBlock(const std::string& data)
{
    static const char info[] = "\x30\x51\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x03\x05\x00\x04\x40";
    std::string block("\x00\x01", 2);
    block += std::string(42, '\xff');
    block += std::string(1, '\0');
    block += std::string(info, 19);
    block += Sha512(data);
    return block;
}

std::string Zlib(const std::string& text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), 9);
    out.resize(size);
    return out;
}

std::string Le32(uint32_t value)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
    return out;
}

// A data file as the service stores it: header and zlib stream, wire-encrypted.
std::string DataFile(const std::string& text, uint32_t compressedDelta = 0, int64_t raw = -1)
{
    const std::string stream = Zlib(text);
    const uint32_t m = static_cast<uint32_t>(stream.size()) + compressedDelta;
    const uint32_t r = raw < 0 ? static_cast<uint32_t>(text.size()) : static_cast<uint32_t>(raw);
    return OnlineData::Encrypt(Le32(m) + Le32(r) + stream, OnlineData::DefaultWireKeys());
}

const char* const c_source = "{\"items\":[{\"id\":\"sword\",\"price\":120},{\"id\":\"shield\",\"price\":80}],\"version\":\"7\"}";

class JsonFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_platform = new ScriptedPlatform();
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
    }

    std::map<std::string, std::string>& Files() { return m_platform->Files(); }

    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
};

// ---------------------------------------------------------------------------------------------------
// Signed files

struct SignedCase
{
    const char* name;
    // Writes the data file and its signature; answers the key that checks them.
    std::function<const Aerie::RsaPublicKey*(std::string& data, std::string& signature)> make;
    bool loads;
};

// Keys with exponents OpenSSL will not make: 1, where every block is its own signature, and 2,
// where n = s² − block makes s a perfect "signature" of block.
struct HandMadeKey
{
    std::unique_ptr<Aerie::RsaPublicKey> m_key;
    std::string m_signature;
};

HandMadeKey ExponentOneKey(const std::string& block)
{
    const std::vector<uint8_t> modulus = FromHex(KeyE65537().m_pair.m_modulusHex);
    const uint8_t one = 1;
    return {std::make_unique<Aerie::RsaPublicKey>(modulus.data(), static_cast<uint32_t>(modulus.size()), &one, 1u),
            block};
}

HandMadeKey ExponentTwoKey(const std::string& block)
{
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context(BN_CTX_new(), BN_CTX_free);
    BnPtr s = NewBn();
    BN_rand(s.get(), 512, BN_RAND_TOP_TWO, BN_RAND_BOTTOM_ANY);
    BnPtr square = NewBn();
    BN_sqr(square.get(), s.get(), context.get());
    BnPtr m(BN_bin2bn(reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size()), nullptr),
            BN_free);
    BnPtr n = NewBn();
    BN_sub(n.get(), square.get(), m.get());
    const std::string modulus = BnBytes(n.get(), 128);
    const uint8_t two = 2;
    return {std::make_unique<Aerie::RsaPublicKey>(reinterpret_cast<const uint8_t*>(modulus.data()), 128u, &two, 1u),
            BnBytes(s.get(), 128)};
}

TEST_F(JsonFileTest, SignedFilesLoadOnlyWithAWholeValidSignatureAndABoundedStream)
{
    const SigningKey& key = KeyE65537();
    HandMadeKey handMade;
    // Each row signs text of its own: bytes verified once are trusted by their digest alone.
    std::string src;
    const std::vector<SignedCase> cases = {
        {"good file", [&](std::string& d, std::string& s) { d = DataFile(src); s = key.Sign(d); return key.m_public.get(); }, true},
        {"127-byte signature", [&](std::string& d, std::string& s) { d = DataFile(src); s = key.Sign(d).substr(1); return key.m_public.get(); }, false},
        {"129-byte signature", [&](std::string& d, std::string& s) { d = DataFile(src); s = std::string(1, '\0') + key.Sign(d); return key.m_public.get(); }, false},
        {"flipped data bit", [&](std::string& d, std::string& s) { d = DataFile(src); s = key.Sign(d); d[20] ^= 0x04; return key.m_public.get(); }, false},
        {"flipped signature bit", [&](std::string& d, std::string& s) { d = DataFile(src); s = key.Sign(d); s[77] ^= 0x10; return key.m_public.get(); }, false},
        {"another key", [&](std::string& d, std::string& s) { d = DataFile(src); s = OtherKey().Sign(d); return key.m_public.get(); }, false},
        {"fewer than 8 bytes", [&](std::string& d, std::string& s) { d = "\x05\x00\x00\x00\x05"; s = key.Sign(d); return key.m_public.get(); }, false},
        {"M past the end", [&](std::string& d, std::string& s) { d = DataFile(src, 64); s = key.Sign(d); return key.m_public.get(); }, false},
        {"L too small", [&](std::string& d, std::string& s) { d = DataFile(src, 0, 3); s = key.Sign(d); return key.m_public.get(); }, true},
        {"L of zero", [&](std::string& d, std::string& s) { d = DataFile(src, 0, 0); s = key.Sign(d); return key.m_public.get(); }, true},
        {"L far beyond the stream", [&](std::string& d, std::string& s) { d = DataFile(src, 0, 0xfffffff0); s = key.Sign(d); return key.m_public.get(); }, false},
        {"corrupt zlib stream", [&](std::string& d, std::string& s) {
             std::string stream = Zlib(src);
             stream[stream.size() / 2] ^= 0x55;
             d = OnlineData::Encrypt(Le32(static_cast<uint32_t>(stream.size())) + Le32(100) + stream, OnlineData::DefaultWireKeys());
             s = key.Sign(d);
             return key.m_public.get(); }, false},
        {"text that is not JSON", [&](std::string& d, std::string& s) { d = DataFile("{\"items\": [1, 2"); s = key.Sign(d); return key.m_public.get(); }, false},
        {"block right only at 63-126", [&](std::string& d, std::string& s) {
             d = DataFile(src);
             std::string block = GoodBlock(d);
             // The padding a partial check never reads: garbage where the FF bytes belong.
             for (size_t i = 2; i < 44; ++i)
                 block[i] = static_cast<char>(0x5a + i);
             s = key.RawSign(block);
             return key.m_public.get(); }, false},
        {"exponent 1", [&](std::string& d, std::string& s) { d = DataFile(src); handMade = ExponentOneKey(GoodBlock(d)); s = handMade.m_signature; return handMade.m_key.get(); }, false},
        {"exponent 2", [&](std::string& d, std::string& s) { d = DataFile(src); handMade = ExponentTwoKey(GoodBlock(d)); s = handMade.m_signature; return handMade.m_key.get(); }, false},
        {"exponent 3", [&](std::string& d, std::string& s) { d = DataFile(src); s = KeyE3().Sign(d); return KeyE3().m_public.get(); }, true},
        {"exponent 3, hand-made block", [&](std::string& d, std::string& s) { d = DataFile(src); s = KeyE3().RawSign(GoodBlock(d)); return KeyE3().m_public.get(); }, true},
    };
    for (const SignedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        src = std::string("{\"case\":\"") + c.name + "\",\"items\":[{\"id\":\"sword\",\"price\":120}]}";
        std::string data;
        std::string signature;
        const Aerie::RsaPublicKey* verifier = c.make(data, signature);
        // A fresh path each time: the data differ, and so must what the cache has seen.
        const std::string path = std::string("save/static/") + c.name;
        Files()[path] = data;
        Files()[path + ".sig"] = signature;
        Aerie::SignedJsonFile file(m_client.Get(), path.c_str(), verifier);
        const std::string before = ToText(file.GetRoot());
        const bool loaded = file.Load();
        EXPECT_EQ(loaded, c.loads);
        if (loaded != c.loads)
            continue;
        if (c.loads)
        {
            EXPECT_EQ(file.GetHash(), Sha1Hex(src));
            Aerie::JsonValue expected;
            ASSERT_TRUE(expected.Parse(src.c_str()));
            EXPECT_TRUE(file.GetRoot() == expected) << ToText(file.GetRoot());
            // The reference verifier agrees with every file we accept.
            EXPECT_TRUE(OnlineData::Verify(verifier == KeyE3().m_public.get() ? KeyE3().m_pair.m_publicPem
                                                                             : key.m_pair.m_publicPem,
                                           data, signature));
        }
        else
        {
            EXPECT_STREQ(file.GetHash(), "");
            EXPECT_EQ(ToText(file.GetRoot()), before);
        }
    }
}

TEST_F(JsonFileTest, SignedFileWithoutItsSignatureOrDataDoesNotLoad)
{
    const SigningKey& key = KeyE65537();
    const std::string data = DataFile(c_source);
    Files()["save/a.json"] = data;
    Aerie::SignedJsonFile noSignature(m_client.Get(), "save/a.json", key.m_public.get());
    EXPECT_FALSE(noSignature.Load());
    Files()["save/b.json.sig"] = key.Sign(data);
    Aerie::SignedJsonFile noData(m_client.Get(), "save/b.json", key.m_public.get());
    EXPECT_FALSE(noData.Load());
    // Never written by the library.
    Files()["save/a.json.sig"] = key.Sign(data);
    Aerie::SignedJsonFile file(m_client.Get(), "save/a.json", key.m_public.get());
    ASSERT_TRUE(file.Load());
    EXPECT_FALSE(file.Save());
    EXPECT_EQ(Files()["save/a.json"], data);
}

TEST_F(JsonFileTest, VerifiedBytesAreNotCheckedAgainButChangedBytesAndOtherKeysAre)
{
    const SigningKey& key = KeyE65537();
    const std::string text = "{\"cache\":\"first\"}";
    const std::string data = DataFile(text);
    Files()["save/cached.json"] = data;
    Files()["save/cached.json.sig"] = key.Sign(data);

    const uint32_t start = Aerie::SignedJsonFile::GetSignatureCheckCount();
    Aerie::SignedJsonFile first(m_client.Get(), "save/cached.json", key.m_public.get());
    ASSERT_TRUE(first.Load());
    EXPECT_EQ(Aerie::SignedJsonFile::GetSignatureCheckCount(), start + 1);
    Aerie::SignedJsonFile second(m_client.Get(), "save/cached.json", key.m_public.get());
    ASSERT_TRUE(second.Load());
    EXPECT_EQ(Aerie::SignedJsonFile::GetSignatureCheckCount(), start + 1);
    EXPECT_STREQ(second.GetHash(), first.GetHash());

    // The same bytes under a key that never signed them are not taken from the cache. Whether that
    // refusal needs an RSA operation depends on the keys, which are made afresh each run: a
    // signature at or above the other key's modulus is refused before any.
    Aerie::SignedJsonFile otherKey(m_client.Get(), "save/cached.json", OtherKey().m_public.get());
    EXPECT_FALSE(otherKey.Load());
    const uint32_t afterOtherKey = Aerie::SignedJsonFile::GetSignatureCheckCount();
    EXPECT_LE(afterOtherKey, start + 2);

    const std::string changed = DataFile("{\"cache\":\"second\"}");
    Files()["save/cached.json"] = changed;
    Files()["save/cached.json.sig"] = key.Sign(changed);
    Aerie::SignedJsonFile third(m_client.Get(), "save/cached.json", key.m_public.get());
    ASSERT_TRUE(third.Load());
    EXPECT_EQ(Aerie::SignedJsonFile::GetSignatureCheckCount(), afterOtherKey + 1);
    EXPECT_EQ(third.GetHash(), Sha1Hex("{\"cache\":\"second\"}"));
}

// ---------------------------------------------------------------------------------------------------
// Encrypted files

std::string DecryptFile(const std::string& bytes)
{
    std::string plain;
    EXPECT_TRUE(OnlineData::Decrypt(bytes, OnlineData::DefaultFileKeys(), plain));
    return std::string(plain.c_str());
}

TEST_F(JsonFileTest, MissingFileLoadsNothingAndSavesPlusAndNullData)
{
    StrongPtr<Aerie::EncryptedJsonFile> file = m_client->CreateJsonFile("save/New.json");
    EXPECT_FALSE(file->Load());
    EXPECT_TRUE(file->GetData().IsNull());
    ASSERT_TRUE(file->Save());
    const std::string text = DecryptFile(Files()["save/New.json"]);
    Aerie::JsonValue stored;
    ASSERT_TRUE(stored.Parse(text.c_str()));
    EXPECT_EQ(stored.Size(), 2u);
    EXPECT_TRUE(stored.GetMember("+")->IsString());
    EXPECT_TRUE(stored.HasMember("data"));
    EXPECT_TRUE(stored.GetMember("data")->IsNull());
}

TEST_F(JsonFileTest, SaveAndLoadKeepEveryTypeAndEachFileItsOwnCiphertext)
{
    const char* const data = "{\"a\":[1,-2,3.5,true,false,null,\"x\\u00e9\\n\"],\"o\":{\"k\":{}},\"n\":4294967295}";
    StrongPtr<Aerie::EncryptedJsonFile> one = m_client->CreateJsonFile("save/One.json");
    StrongPtr<Aerie::EncryptedJsonFile> two = m_client->CreateJsonFile("save/Two.json");
    for (Aerie::EncryptedJsonFile* file : {one.Get(), two.Get()})
    {
        ASSERT_TRUE(file->GetData().Parse(data));
        ASSERT_TRUE(file->Save());
    }
    EXPECT_NE(Files()["save/One.json"], Files()["save/Two.json"]);

    Aerie::EncryptedJsonFile back(m_client.Get(), "save/One.json");
    ASSERT_TRUE(back.Load());
    EXPECT_TRUE(back.GetData() == one->GetData());
    // The stored "+" is the file's own, not the one the reader was made with.
    EXPECT_STREQ(back.GetRoot().GetMember("+")->AsString(), one->GetRoot().GetMember("+")->AsString());
    // The reference reader sees the same data.
    std::string reference;
    std::string error;
    ASSERT_TRUE(OnlineData::Unseal(Files()["save/One.json"], OnlineData::DefaultFileKeys(), false, reference, error))
        << error;
    Aerie::JsonValue parsed;
    ASSERT_TRUE(parsed.Parse(reference.c_str()));
    EXPECT_TRUE(parsed == one->GetData());
}

TEST_F(JsonFileTest, TextsOfWholeBlocksGetNoPaddingBlock)
{
    for (const uint32_t wanted : {32u, 33u, 48u})
    {
        SCOPED_TRACE(wanted);
        Aerie::EncryptedJsonFile file(m_client.Get(), "save/Size.json");
        file.GetRoot()["+"] = "1";
        std::string filler;
        while (ToText(file.GetRoot()).size() < wanted)
        {
            filler += 'x';
            file.GetData() = filler.c_str();
        }
        ASSERT_EQ(ToText(file.GetRoot()).size(), wanted);
        ASSERT_TRUE(file.Save());
        EXPECT_EQ(Files()["save/Size.json"].size(), (wanted + 15) / 16 * 16);
    }
}

TEST_F(JsonFileTest, DamagedFilesAndFailedSavesKeepWhatWasThere)
{
    Aerie::EncryptedJsonFile file(m_client.Get(), "save/Keep.json");
    file.GetData() = "kept";
    ASSERT_TRUE(file.Save());
    const std::string good = Files()["save/Keep.json"];
    const std::string before = ToText(file.GetRoot());

    struct Damage
    {
        const char* name;
        std::string bytes;
    };
    // The files carry no MAC, so damage is only refused when what it decrypts to does not parse. Each
    // row is made so that it cannot: the byte flipped is in the last block, which holds the object's
    // end (the first block would begin the text with garbage that the reader may take for a whole
    // value), and the other key's file is sealed bare, without the random member, so that what it
    // decrypts to under our key is the same every run.
    std::string flipped = good;
    flipped[flipped.size() - 3] ^= 0x01;
    std::string otherKey;
    std::string error;
    ASSERT_TRUE(OnlineData::Seal("\"x\"", {"0123456789abcdef", "fedcba9876543210"}, true, otherKey, error)) << error;
    for (const Damage& d : {Damage{"flipped byte", flipped}, Damage{"truncated", good.substr(0, 16)},
                            Damage{"empty", ""}, Damage{"other key", otherKey}, Damage{"not whole blocks", good.substr(0, 21)}})
    {
        SCOPED_TRACE(d.name);
        Files()["save/Keep.json"] = d.bytes;
        EXPECT_FALSE(file.Load());
        EXPECT_EQ(ToText(file.GetRoot()), before);
    }

    Files()["save/Keep.json"] = good;
    file.GetData() = "changed";
    m_platform->FailNextWrite();
    EXPECT_FALSE(file.Save());
    EXPECT_EQ(Files()["save/Keep.json"], good);
    EXPECT_STREQ(file.GetData().AsString(), "changed");

    // Clear reports the save it makes, and leaves null rather than an empty object.
    m_platform->FailNextWrite();
    EXPECT_FALSE(file.Clear());
    EXPECT_TRUE(file.Clear());
    EXPECT_TRUE(file.GetData().IsNull());
    EXPECT_EQ(DecryptFile(Files()["save/Keep.json"]).find("\"data\":null") != std::string::npos, true);
}

// A login and a sync used to write eight files twice with the same bytes; a save only writes when
// what it would write is not already the file's.
TEST_F(JsonFileTest, SavingTheBytesAlreadyThereWritesNothing)
{
    const char* const path = "save/Same.json";
    Aerie::EncryptedJsonFile file(m_client.Get(), path);
    file.GetData() = "one";
    ASSERT_TRUE(file.Save());
    const int first = m_platform->GetWriteCount();
    EXPECT_TRUE(file.Save());
    EXPECT_EQ(m_platform->GetWriteCount(), first) << "unchanged bytes were written again";

    file.GetData() = "two";
    EXPECT_TRUE(file.Save());
    EXPECT_EQ(m_platform->GetWriteCount(), first + 1);
    const std::string two = Files()[path];

    // The file changed under this object since its last save: deleted, or replaced by another
    // object of the same path with bytes of the same length. Either is written over.
    Files().erase(path);
    EXPECT_TRUE(file.Save());
    EXPECT_EQ(Files()[path], two);
    Aerie::EncryptedJsonFile other(m_client.Get(), path);
    other.GetData() = "six";
    ASSERT_TRUE(other.Save());
    ASSERT_EQ(Files()[path].size(), two.size());
    const int beforeOverwrite = m_platform->GetWriteCount();
    EXPECT_TRUE(file.Save());
    EXPECT_EQ(m_platform->GetWriteCount(), beforeOverwrite + 1);
    EXPECT_EQ(Files()[path], two);

    // Bytes just loaded are the file's: saving them as they are writes nothing.
    Aerie::EncryptedJsonFile loaded(m_client.Get(), path);
    ASSERT_TRUE(loaded.Load());
    const int afterLoad = m_platform->GetWriteCount();
    EXPECT_TRUE(loaded.Save());
    EXPECT_EQ(m_platform->GetWriteCount(), afterLoad);
    EXPECT_EQ(Files()[path], two);
}

TEST_F(JsonFileTest, ReplaceStringChangesMatchingValuesAtAnyDepthButNeverKeys)
{
    struct Case
    {
        const char* root;
        const char* expected;
    };
    const Case cases[] = {
        {"{\"a\":\"old\",\"b\":[\"old\",1,{\"c\":\"old\"}],\"old\":\"keep-key\"}",
         "{\"a\":\"new\",\"b\":[\"new\",1,{\"c\":\"new\"}],\"old\":\"keep-key\"}"},
        {"[\"OLD\",\"old \",\"old\"]", "[\"OLD\",\"old \",\"new\"]"},
        {"\"old\"", "\"old\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.root);
        Aerie::EncryptedJsonFile file(m_client.Get(), "save/R.json");
        ASSERT_TRUE(file.GetRoot().Parse(c.root));
        file.ReplaceString("old", "new");
        Aerie::JsonValue expected;
        ASSERT_TRUE(expected.Parse(c.expected));
        EXPECT_TRUE(file.GetRoot() == expected) << ToText(file.GetRoot());
    }
}

TEST(ValuePath, SplitKeepsInnerAndLeadingEmptyPiecesButNoTrailingOne)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a.b.c", {"a", "b", "c"}}, {"a..b", {"a", "", "b"}}, {"a.b.", {"a", "b"}},
        {"", {}},                   {".a", {"", "a"}},       {"single", {"single"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> pieces{"kept"};
        Aerie::SplitPath(c.name, pieces);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(pieces, expected);
    }
}

TEST(ValuePath, WalksForcingObjectsAndStopsAtNull)
{
    Aerie::JsonValue null;
    EXPECT_TRUE(Aerie::GetValueByPath(null, "a.b", "c").IsNull());
    EXPECT_TRUE(null.IsNull());

    Aerie::JsonValue root;
    ASSERT_TRUE(root.Parse("{\"a\":{},\"x\":{\"y\":{\"z\":5}},\"s\":\"text\"}"));
    EXPECT_TRUE(Aerie::GetValueByPath(root, "a.b", nullptr).IsNull());
    EXPECT_TRUE(root.GetMember("a")->HasMember("b"));
    EXPECT_EQ(Aerie::GetValueByPath(root, "x.y", "z").AsInt(), 5);
    // The last key is one piece, dots and all.
    EXPECT_TRUE(Aerie::GetValueByPath(root, "x", "y.z").IsNull());
    // A step through a scalar turns it into an object.
    EXPECT_TRUE(Aerie::GetValueByPath(root, "s.t", nullptr).IsNull());
    EXPECT_TRUE(root.GetMember("s")->IsObject());
}

} // namespace

/*
 * Checks and opens the signed, encrypted envelope a remote configuration arrives in. SignedPayload
 * decodes the Base64 texts, asks its caller whether the signature is new, verifies it in slices
 * through SteppedVerification and decrypts only once the signature matches; ReadConfiguration then
 * parses the text as JSON. Verify makes the same check in one call, and both ways end in
 * IsSignatureBlockOf. The public key, the cipher and the clock are process-wide statics, so an
 * override or restore changes them for every user at once.
 */
#include "engine/services/remote_configuration.h"

#include "engine/core/aes.h"
#include "engine/core/base64.h"
#include "engine/core/hex_text.h"
#include "engine/core/rsa.h"
#include "engine/core/security_sha.h"
#include "engine/platform/platform_log.h"

#include <json/json.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace Plinth
{
// The build's settings, from remote_configuration_keys.cpp: the only source that sees them.
namespace RemoteConfigBuildSettings
{
const char* EncryptionKey();
const char* EncryptionIv();
// Hexadecimal texts; empty when the build carries no key.
const char* RsaModulus();
const char* RsaExponent();
} // namespace RemoteConfigBuildSettings

namespace
{
// Fixes the engine's AES wrapper to CBC in both directions. It holds no key of its own: Init
// supplies key and IV, and can be called again to replace them.
class RemoteConfigCipher : public AESEncryption
{
public:
    int GetBlockMode() const override { return 1; }
    AESLib::AesCryptFunction GetEncryptFunction() const override { return &AESLib::AesEncryptCBC; }
    AESLib::AesCryptFunction GetDecryptFunction() const override { return &AESLib::AesDecryptCBC; }
};

// The DER prefix of a SHA-512 DigestInfo (RFC 8017, 9.2 note 1).
const unsigned char c_sha512DigestInfo[19] = {0x30, 0x51, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                              0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40};

// Keeps the build's key and an override side by side, so that dropping the override brings the
// build's key back without decoding it again.
struct KeyHolder
{
    std::unique_ptr<Security::RSA> m_build;
    // Set after the first attempt, successful or not, so a build without a usable key is decoded
    // and logged once.
    bool m_buildRead = false;
    std::unique_ptr<Security::RSA> m_override;
    // Separate from the pointer because an override can be null on purpose: a refused key must
    // hide the build's key, not fall back to it.
    bool m_overridden = false;
};

KeyHolder& Keys()
{
    // Built on first use, so callers do not depend on the order in which static objects of
    // different sources are initialised.
    static KeyHolder s_keys;
    return s_keys;
}

std::unique_ptr<Security::RSA> MakeKey(const unsigned char* modulus, unsigned int modulusLength,
                                       const unsigned char* exponent, unsigned int exponentLength)
{
    // Both the build's key and overrides are made here, so neither can skip the usability test;
    // null stands for no key.
    if (!RemoteConfigEnvelope::IsUsableKey(modulus, modulusLength, exponent, exponentLength))
        return nullptr;
    return std::make_unique<Security::RSA>(modulus, modulusLength, exponent, exponentLength);
}

long long SystemClock()
{
    return static_cast<long long>(std::time(nullptr));
}

RemoteConfigClock& Clock()
{
    // Returned by reference so SetRemoteConfigClock can assign to it. It is never null, which lets
    // RemoteConfigNow call it unchecked.
    static RemoteConfigClock s_clock = &SystemClock;
    return s_clock;
}

// jsoncpp throws past its own nesting limit; configurations nest a few levels, so deeper text is
// refused before it reaches the reader.
bool NestsWithin(const std::string& text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            // Skips the escaped character, so in "a\"[" the quote does not end the string and the
            // bracket is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
        {
            // Counts before comparing: with a limit of 64 the 64th open bracket passes and the
            // 65th is refused.
            if (++depth > limit)
                return false;
        }
        else if (c == '}' || c == ']')
            --depth;
    }
    return true;
}
} // namespace

AESEncryption* GetRemoteConfigEncryptionKey()
{
    // Created once with the build's settings and never deleted. The override and restore functions
    // call Init on this same object, so pointers handed out earlier stay valid and see the new
    // key.
    static RemoteConfigCipher* s_cipher = []
    {
        auto* cipher = new RemoteConfigCipher();
        cipher->Init(RemoteConfigBuildSettings::EncryptionKey(), RemoteConfigBuildSettings::EncryptionIv());
        return cipher;
    }();
    return s_cipher;
}

const Security::RSA* GetRemoteConfigRSAKey()
{
    KeyHolder& keys = Keys();
    // An override wins even when it is null, and the build's key is then not even read.
    if (keys.m_overridden)
        return keys.m_override.get();
    if (!keys.m_buildRead)
    {
        keys.m_buildRead = true;
        std::vector<unsigned char> modulus, exponent;
        const bool read = HexToBytes(RemoteConfigBuildSettings::RsaModulus(), modulus) &&
                          HexToBytes(RemoteConfigBuildSettings::RsaExponent(), exponent);
        if (read && !modulus.empty())
            keys.m_build = MakeKey(modulus.data(), static_cast<unsigned int>(modulus.size()), exponent.data(),
                                   static_cast<unsigned int>(exponent.size()));
        // An empty modulus that decoded without error means no key was configured; every other
        // failure is reported as an unusable key.
        if (keys.m_build == nullptr)
            PlatformLog(modulus.empty() && read ? "Remote configuration: this build carries no public key; "
                                                  "no configuration will verify"
                                                : "Remote configuration: the build's public key is not usable "
                                                  "(1024-bit modulus, exponent at least 3); no configuration "
                                                  "will verify");
    }
    return keys.m_build.get();
}

void SetRemoteConfigClock(RemoteConfigClock clock)
{
    Clock() = clock != nullptr ? clock : &SystemClock;
}

long long RemoteConfigNow()
{
    return Clock()();
}

namespace RemoteConfigEnvelope
{
bool IsUsableKey(const unsigned char* modulus, unsigned int modulusLength, const unsigned char* exponent,
                 unsigned int exponentLength)
{
    if (modulus == nullptr || exponent == nullptr || exponentLength == 0)
        return false;
    // A big-endian integer whose top bit is set is often written with a zero byte in front to keep
    // it positive. 00 C1 .. of 129 bytes becomes C1 .. of 128; only the local pointer and length
    // move.
    if (modulusLength == c_remoteConfigSignatureLength + 1 && modulus[0] == 0)
    {
        ++modulus;
        --modulusLength;
    }
    if (modulusLength != c_remoteConfigSignatureLength || (modulus[0] & 0x80) == 0)
        return false;
    // Leading zero bytes do not count; anything from 3 up is a real exponent.
    unsigned long long value = 0;
    for (unsigned int i = 0; i < exponentLength; ++i)
    {
        // Past 2^48 the answer is already known. Stopping here also keeps the shift below within
        // 64 bits, however long the exponent is.
        if (value > (1ull << 48))
            return true;
        value = (value << 8) | exponent[i];
    }
    // The bytes 01 00 01 accumulate as 1, 256, 65537 and pass; 00 02 gives 2 and is refused.
    return value >= 3;
}

void OverrideRSAKey(const unsigned char* modulus, unsigned int modulusLength, const unsigned char* exponent,
                    unsigned int exponentLength)
{
    KeyHolder& keys = Keys();
    keys.m_overridden = true;
    // Destroys the previous override. A SteppedVerification keeps a plain pointer to its key, so
    // none may be in flight when the key is replaced or restored.
    keys.m_override = MakeKey(modulus, modulusLength, exponent, exponentLength);
    if (keys.m_override == nullptr)
        PlatformLog("Remote configuration: the given public key is not usable; no configuration will verify");
}

void OverrideCipher(const char* key, const char* iv)
{
    GetRemoteConfigEncryptionKey()->Init(key, iv);
}

void RestoreBuildCipher()
{
    GetRemoteConfigEncryptionKey()->Init(RemoteConfigBuildSettings::EncryptionKey(),
                                         RemoteConfigBuildSettings::EncryptionIv());
}

void RestoreBuildRSAKey()
{
    KeyHolder& keys = Keys();
    keys.m_overridden = false;
    keys.m_override.reset();
}

bool IsSignatureBlockOf(const unsigned char* recovered, unsigned int length, const unsigned char* data,
                        unsigned int dataLength)
{
    // The block is 00 01 FF..FF 00 DigestInfo digest over 128 bytes; the recovered number drops the
    // leading zero, so 127 bytes remain and every one of them is compared.
    constexpr unsigned int blockLength = c_remoteConfigSignatureLength - 1;
    constexpr unsigned int digestLength = 64;
    // 127 - 1 - 1 - 19 - 64 leaves 42 bytes of FF, so the parts written below fill the block
    // exactly.
    constexpr unsigned int padding = blockLength - 1 - 1 - sizeof c_sha512DigestInfo - digestLength;
    if (recovered == nullptr || length != blockLength || data == nullptr || dataLength == 0)
        return false;
    unsigned char digest[digestLength];
    if (!Security::SHA512::GetHash(data, dataLength, digest))
        return false;
    // The whole expected block is built and compared instead of parsing the recovered one, so
    // there is no room for shorter padding or for extra bytes after the digest.
    unsigned char expected[blockLength];
    unsigned int at = 0;
    expected[at++] = 0x01;
    std::memset(expected + at, 0xFF, padding);
    at += padding;
    expected[at++] = 0x00;
    std::memcpy(expected + at, c_sha512DigestInfo, sizeof c_sha512DigestInfo);
    at += sizeof c_sha512DigestInfo;
    std::memcpy(expected + at, digest, digestLength);
    // Every byte is looked at, whatever the first difference.
    unsigned char difference = 0;
    for (unsigned int i = 0; i < blockLength; ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ recovered[i]);
    return difference == 0;
}

bool Verify(const unsigned char* signature, unsigned int signatureLength, const unsigned char* data,
            unsigned int dataLength)
{
    const Security::RSA* key = GetRemoteConfigRSAKey();
    if (key == nullptr || signature == nullptr || signatureLength != c_remoteConfigSignatureLength ||
        data == nullptr || dataLength == 0)
        return false;
    // Zeroed, so a short result can only meet zeros, never what an earlier check left behind.
    unsigned char block[c_remoteConfigSignatureLength] = {};
    const unsigned int written = key->Crypt(signature, signatureLength, block, sizeof block);
    // A result of any length but 127 bytes is refused inside, so the count from Crypt needs no
    // test of its own.
    return IsSignatureBlockOf(block, written, data, dataLength);
}

// Keeps the data pointer without copying: the bytes must stay alive and unchanged until the last
// Step, which hashes them. The signature has no length parameter and must be 128 bytes.
SteppedVerification::SteppedVerification(const unsigned char* signature, const unsigned char* data,
                                         unsigned int dataLength)
    : m_key(GetRemoteConfigRSAKey()), m_data(data), m_dataLength(dataLength)
{
    // Missing input counts as finished but not verified, so the first Step returns true and the
    // caller sees a rejection.
    if (m_key == nullptr || signature == nullptr || data == nullptr || dataLength == 0)
        m_finished = true;
    else
        m_state = m_key->Begin(signature, c_remoteConfigSignatureLength);
}

SteppedVerification::~SteppedVerification()
{
    // A state remains only when the verification was abandoned before its last Step; End is called
    // to release it and the block is discarded.
    if (m_state != nullptr)
    {
        unsigned char block[c_remoteConfigSignatureLength];
        m_key->End(m_state, block, sizeof block);
    }
}

bool SteppedVerification::Step(unsigned int budgetMicroseconds)
{
    if (m_finished)
        return true;
    if (!m_key->Crypt(m_state, budgetMicroseconds))
        return false;
    unsigned char block[c_remoteConfigSignatureLength] = {};
    const unsigned int written = m_key->End(m_state, block, sizeof block);
    // Cleared so the destructor does not end the same state a second time.
    m_state = nullptr;
    m_finished = true;
    m_verified = IsSignatureBlockOf(block, written, m_data, m_dataLength);
    return true;
}

namespace
{
bool DecodeBase64(const std::string& text, std::string& out)
{
    // Decoded Base64 is shorter than its text, so this size is enough, and the extra byte keeps
    // the buffer from being empty. "QUJD" gets 5 bytes, 3 are written, and the resize leaves
    // "ABC".
    out.assign(text.size() + 1, '\0');
    const long written =
        Base64::Decode(text.c_str(), reinterpret_cast<unsigned char*>(out.data()), static_cast<unsigned long>(out.size()));
    if (written < 0)
        return false;
    out.resize(static_cast<size_t>(written));
    return true;
}
} // namespace

bool SignedPayload::Take(const std::string& dataText, const std::string& signatureText)
{
    // A running verification points into m_data, so it has to go before the buffer is rewritten.
    m_verification.reset();
    // The length test matters later: SteppedVerification takes the signature as a bare pointer.
    // After a false result the buffers may hold partial content and must not be used.
    return DecodeBase64(dataText, m_data) && DecodeBase64(signatureText, m_signature) && !m_data.empty() &&
           m_signature.size() == c_remoteConfigSignatureLength;
}

bool SignedPayload::BeginIfChanged(const RemoteConfigCheckChangeDelegate& checkChange)
{
    // The delegate answers true when the signature is new to the caller. Call this only after a
    // Take that returned true.
    if (!checkChange(Signature()))
        return false;
    m_verification = std::make_unique<SteppedVerification>(Signature(), Data(), static_cast<unsigned int>(m_data.size()));
    return true;
}

SignedPayload::Progress SignedPayload::Step(std::string& text)
{
    if (m_verification == nullptr)
        return Progress::Idle;
    if (!m_verification->Step(500))
        return Progress::Pending;
    const bool verified = m_verification->Verified();
    // The verdict is read first because this destroys its holder. From here on IsVerifying is
    // false and a further Step answers Idle.
    m_verification.reset();
    // Decryption runs only after a good signature, so a failed one leaves the text untouched.
    return verified && Decrypt(Data(), static_cast<unsigned int>(m_data.size()), text) ? Progress::Accepted
                                                                                      : Progress::Rejected;
}

bool Decrypt(const unsigned char* data, unsigned int dataLength, std::string& text)
{
    // CBC works on whole 16-byte blocks: 4096 bytes pass, 4100 do not.
    if (data == nullptr || dataLength == 0 || dataLength % 16 != 0)
        return false;
    std::vector<unsigned char> plain(dataLength);
    if (!GetRemoteConfigEncryptionKey()->DecryptBytes(data, dataLength, plain.data()))
        return false;
    // Cut at the first zero within the plaintext, never past its end.
    const void* zero = std::memchr(plain.data(), 0, plain.size());
    // A plaintext of "{}" followed by 14 zero bytes gives length 2, which removes zero padding.
    const size_t length =
        zero != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - plain.data()) : plain.size();
    text.assign(reinterpret_cast<const char*>(plain.data()), length);
    return true;
}

bool ReadConfiguration(const std::string& text, Json::Value& out)
{
    // Scans the whole text, including whatever follows the first object, before the parser sees
    // any of it.
    if (!NestsWithin(text, 64))
        return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["failIfExtra"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    // Parsed into a local value and swapped out only on success. A valid array or plain number is
    // refused too, since callers expect named members.
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors) || !value.isObject())
        return false;
    out.swap(value);
    return true;
}
} // namespace RemoteConfigEnvelope
} // namespace Plinth

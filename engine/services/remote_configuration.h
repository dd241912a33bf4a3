#pragma once

// The remote configuration's envelope: AES-128-CBC ciphertext signed with RSA over its SHA-512
// digest. What every route shares: the keys, the checks an envelope must pass before anything of
// it is used, the resolver shape and the clock the schedule reads.

#include "engine/core/delegate.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Json
{
class Value;
}

namespace Plinth
{
class AESEncryption;

namespace Security
{
class RSA;
struct RSAState;
} // namespace Security

enum REMOTECONFIG_STATUS : int
{
    REMOTECONFIG_UNCHANGED = 0,
    REMOTECONFIG_SUCCESS = 1,
    REMOTECONFIG_FAILED = 2,
};

// Signature bytes of a 1024-bit key.
constexpr unsigned int c_remoteConfigSignatureLength = 128;

using RemoteConfigCheckChangeDelegate = Delegate1<bool, const unsigned char*>;
// (status, address, configuration text, signature, data, data length, expiry in epoch seconds)
using RemoteConfigResolvedDelegate = Delegate7<void, REMOTECONFIG_STATUS, const char*, const char*,
                                               const unsigned char*, const unsigned char*, int,
                                               unsigned long long>;

class IRemoteConfigurationResolver
{
public:
    virtual ~IRemoteConfigurationResolver() = default;
    virtual void Resolve(const char* address, const RemoteConfigCheckChangeDelegate& checkChange,
                         const RemoteConfigResolvedDelegate& resolved) = 0;
    virtual void Update() = 0;
};

// The configuration's cipher: the key and IV build settings, 16 characters each taken as bytes.
AESEncryption* GetRemoteConfigEncryptionKey();
// The publisher's public key from the modulus and exponent build settings. Null when the build
// carries none or the key cannot be used (logged once): then nothing verifies.
const Security::RSA* GetRemoteConfigRSAKey();

// Seconds since the epoch as the schedule sees them. Tests step their own clock; null restores the
// system's.
using RemoteConfigClock = long long (*)();
void SetRemoteConfigClock(RemoteConfigClock clock);
long long RemoteConfigNow();

namespace RemoteConfigEnvelope
{
// Whether a big-endian 1024-bit modulus and exponent make a key that can verify: the modulus 128
// bytes with its top bit set (a 129th leading zero byte allowed), the exponent at least 3. A small
// exponent is what makes forging a loosely checked block easy, so 1 and 2 are refused outright.
bool IsUsableKey(const unsigned char* modulus, unsigned int modulusLength, const unsigned char* exponent,
                 unsigned int exponentLength);

// Replaces the key GetRemoteConfigRSAKey answers (tests make theirs at run time). A key that is not
// usable leaves none, so nothing verifies. Null restores the build's.
void OverrideRSAKey(const unsigned char* modulus, unsigned int modulusLength, const unsigned char* exponent,
                    unsigned int exponentLength);
void RestoreBuildRSAKey();
// The same for the cipher's key and IV (16 characters each).
void OverrideCipher(const char* key, const char* iv);
void RestoreBuildCipher();

// True when the block the public key recovered from a signature (written big-endian from out[0]
// without leading zeros, `length` bytes) is the whole PKCS#1 v1.5 block of a SHA-512 signature over
// the data: 00 01, FF padding, 00, the SHA-512 DigestInfo, then the data's digest.
bool IsSignatureBlockOf(const unsigned char* recovered, unsigned int length, const unsigned char* data,
                        unsigned int dataLength);

// Verification in one call: a non-empty data, a 128-byte signature, a usable key and a block that
// checks.
bool Verify(const unsigned char* signature, unsigned int signatureLength, const unsigned char* data,
            unsigned int dataLength);

// The same check spread over frames, for the resolvers: Begin, then Step once per frame until it
// reports finished, then the result. Destroying it mid-way frees the computation.
class SteppedVerification
{
public:
    SteppedVerification(const unsigned char* signature, const unsigned char* data, unsigned int dataLength);
    ~SteppedVerification();
    SteppedVerification(const SteppedVerification&) = delete;
    SteppedVerification& operator=(const SteppedVerification&) = delete;

    // Advances by one slice of at most the budget; true when the verdict is known.
    bool Step(unsigned int budgetMicroseconds = 500);
    bool Verified() const { return m_verified; }

private:
    const Security::RSA* m_key;
    Security::RSAState* m_state = nullptr;
    const unsigned char* m_data;
    unsigned int m_dataLength;
    bool m_finished = false;
    bool m_verified = false;
};

// What both resolvers fetch and check: the data and signature decoded from their Base64 texts, then
// verified a slice per frame and decrypted. The bytes stay until the next Take or Clear, since the
// resolved callback hands them on.
class SignedPayload
{
public:
    enum class Progress
    {
        Idle,      // nothing is being verified
        Pending,   // verification goes on at the next Step
        Accepted,  // verified and decrypted: the text holds the configuration
        Rejected,  // the signature did not verify or the data did not decrypt
    };

    // False when either text is not Base64, the data is empty or the signature is not one
    // signature long.
    bool Take(const std::string& dataText, const std::string& signatureText);
    // Starts the verification when the caller does not already hold this signature; false when it
    // does, and nothing more is to be done.
    bool BeginIfChanged(const RemoteConfigCheckChangeDelegate& checkChange);
    Progress Step(std::string& text);
    bool IsVerifying() const { return m_verification != nullptr; }
    // Stops a verification in flight.
    void Clear() { m_verification.reset(); }

    const unsigned char* Signature() const { return reinterpret_cast<const unsigned char*>(m_signature.data()); }
    const unsigned char* Data() const { return reinterpret_cast<const unsigned char*>(m_data.data()); }
    int DataLength() const { return static_cast<int>(m_data.size()); }

private:
    std::string m_signature;
    std::string m_data;
    std::unique_ptr<SteppedVerification> m_verification;
};

// Decrypts whole blocks with the configuration key. The text is the plaintext up to its first zero
// byte, or all of it when it has none. False for an empty or partial-block ciphertext.
bool Decrypt(const unsigned char* data, unsigned int dataLength, std::string& text);

// Reads one JSON object from the start of the text; what follows it is ignored. False (out left
// alone) when the text does not start with an object.
bool ReadConfiguration(const std::string& text, Json::Value& out);
} // namespace RemoteConfigEnvelope
} // namespace Plinth

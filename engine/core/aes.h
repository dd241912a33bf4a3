#pragma once

#include <cstdint>

// AES-128 (FIPS-197) in CBC mode. The remote configuration and the online envelope exchange CBC
// ciphertext with servers we do not control, so the block layout and chaining must match the published
// cipher bit for bit. Cipher functions take the context first, then the output, then the input.
namespace AESLib
{

struct _AesCtx_
{
    uint32_t m_encryptKeys[44]; // 11 round keys, each word holding four key bytes big-endian
    uint32_t m_decryptKeys[44]; // equivalent inverse cipher: reversed order, InvMixColumns on 1..9
    unsigned char m_chain[16];  // the IV, then the last ciphertext block processed
    uint32_t m_blockLength;     // always 16
};

// The signature shared by the CBC routines, so key holders can hand out the routine to use.
// False when the arguments cannot be processed (null buffers, or a decryption of partial blocks).
typedef bool (*AesCryptFunction)(_AesCtx_* ctx, unsigned char* out, const unsigned char* in,
                                 unsigned int length);

void KeyExpansion(const unsigned char key[16], uint32_t roundKeys[44]);

// InvMixColumns of one round key: turns an encryption round key into the equivalent inverse cipher's.
void InvMixColumnsDecKey(uint32_t out[4], const uint32_t in[4]);

// Mode 2 or below also prepares decryption; a higher mode prepares encryption only (the decryption
// keys are then zero). A null IV starts the chain from sixteen zero bytes. False for a null ctx or key.
bool AesSetKey(_AesCtx_* ctx, int mode, const unsigned char key[16], const unsigned char iv[16]);

// A length that is not a multiple of 16 encrypts the input followed by zero bytes up to the next
// multiple, and that many bytes are written to out. Consecutive calls continue one CBC stream.
bool AesEncryptCBC(_AesCtx_* ctx, unsigned char* out, const unsigned char* in, unsigned int length);

// Whole blocks only: a length that is not a multiple of 16 is refused with nothing written and the
// chain unchanged. out may be in itself (decrypted in place) or a separate buffer that does not overlap.
// No padding is removed or checked; that is the caller's format.
bool AesDecryptCBC(_AesCtx_* ctx, unsigned char* out, const unsigned char* in, unsigned int length);
bool AesDecryptCBC_InPlace(_AesCtx_* ctx, unsigned char* buffer, unsigned int length);
bool AesDecryptCBC_Normal(_AesCtx_* ctx, unsigned char* out, const unsigned char* in, unsigned int length);

} // namespace AESLib

namespace Plinth
{

// A fixed key and IV plus the cipher variant that uses them. Subclasses choose the variant; the key
// values come from their callers.
class AESEncryption
{
public:
    AESEncryption();
    virtual ~AESEncryption();

    // The mode passed to AesSetKey, then the routines to encrypt and decrypt with.
    virtual int GetBlockMode() const = 0;
    virtual AESLib::AesCryptFunction GetEncryptFunction() const = 0;
    virtual AESLib::AesCryptFunction GetDecryptFunction() const = 0;

    // Copies 16 raw bytes from each (callers pass 16-character texts); null gives zero bytes.
    void Init(const char* key, const char* iv);

    // Every call starts again from the stored IV. Whole blocks only: a length that is not a multiple
    // of 16 (or a null buffer) is refused with out untouched. out may equal in.
    bool DecryptBytes(const unsigned char* in, unsigned int length, unsigned char* out) const;

protected:
    unsigned char m_key[16];
    unsigned char m_iv[16];

private:
    AESEncryption(const AESEncryption&) = delete;
    AESEncryption& operator=(const AESEncryption&) = delete;
};

} // namespace Plinth

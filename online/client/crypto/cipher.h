#pragma once

#include <cstdint>
#include <string>

namespace Aerie
{

// The AES-128 key schedule and CBC chaining of one operation. Every encryption or decryption builds
// a fresh one from the cipher's key and IV, so every message starts its chaining from the same IV:
// the service and the stored files rely on that.
struct AesContext
{
    uint32_t m_encryptKeys[44];
    uint32_t m_decryptKeys[44];
    uint32_t m_blockSize = 16;
    uint8_t m_chain[16];

    // Key-size code 1 is AES-128; a null IV chains from zeros. False for any other code.
    bool Init(int keySizeCode, const uint8_t key[16], const uint8_t* iv);
};

using CipherRoutine = void (*)(AesContext& context, const uint8_t* source, uint8_t* destination, uint32_t blocks);

// CBC over whole blocks; source and destination may be the same buffer.
void AesCbcEncrypt(AesContext& context, const uint8_t* source, uint8_t* destination, uint32_t blocks);
void AesCbcDecrypt(AesContext& context, const uint8_t* source, uint8_t* destination, uint32_t blocks);

// (n + 15) with the low four bits cleared.
inline uint32_t RoundUp16(uint32_t n)
{
    return (n + 15u) & ~15u;
}

class Cipher
{
public:
    virtual ~Cipher() = default;
    virtual int GetKeySizeCode() const = 0;
    virtual CipherRoutine GetEncryptRoutine() const = 0;
    virtual CipherRoutine GetDecryptRoutine() const = 0;

    // The characters' byte values are the key and IV bytes; both texts must hold 16 characters.
    void SetKeyAndIv(const char* key, const char* iv);

    // Zero padding only, no length marker: the formats that use the cipher carry their own lengths.
    void EncryptPadded(const void* bytes, uint32_t length, std::string& output) const;
    void EncryptString(const char* text, std::string& output) const;
    // Holds the padded length of plaintext, zero padding included, and a NUL after it, so JSON text
    // can be read from it directly.
    void DecryptPadded(const void* bytes, uint32_t length, std::string& output) const;
    // The output holds RoundUp16(length) bytes. A partial last block is encrypted from a padded copy,
    // never by reading past the input.
    void EncryptBlocks(const void* bytes, uint32_t length, void* output) const;
    // Whole blocks only; a partial tail is left out.
    void DecryptBlocks(const void* bytes, uint32_t length, void* output) const;

protected:
    uint8_t m_key[16] = {};
    uint8_t m_iv[16] = {};
};

class Aes128CbcCipher : public Cipher
{
public:
    int GetKeySizeCode() const override { return 1; }
    CipherRoutine GetEncryptRoutine() const override { return &AesCbcEncrypt; }
    CipherRoutine GetDecryptRoutine() const override { return &AesCbcDecrypt; }
};

// Request and reply bodies, the support upload and the signed static data.
Cipher& GetWireCipher();
// The library's encrypted JSON files and the legacy per-user files.
Cipher& GetFileCipher();

// Replaces the build's key and IV texts (16 characters each, null keeps a text) before the cipher's
// first use; false once that cipher is in use, because stored files and the service depend on the
// values never changing during a run.
bool ConfigureWireCipher(const char* key, const char* iv);
bool ConfigureFileCipher(const char* key, const char* iv);

} // namespace Aerie
